/*
 * Builds a matching pair in memory: a release with its assets, and a JSON descriptor that names
 * the same files, addresses, sizes and digests. Tests change either side to break one rule at a
 * time. The publish step comes last, because it records the size and digest of the descriptor's
 * bytes as they are at that moment.
 */
#pragma once
// A published nightly build whose descriptor is bound to its release, for tests and benchmarks.

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <array>
#include <string>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::fixtures {

// Returns lower-case hex, high half of each byte first, so byte 0xab becomes "ab" and 32 bytes
// become 64 characters.
inline std::string sha256(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> d{};
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d.data(), &n, EVP_sha256(), nullptr);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += HEX[d[i] >> 4];
    out += HEX[d[i] & 15];
  }
  return out;
}

struct NightlyBuild {
  catalog::TovrinApp app{};
  release::Release release;
  // The ordered type keeps members in insertion order, which tests rely on when they turn records
  // into arrays.
  nlohmann::ordered_json descriptor;
  static constexpr std::string_view REPO = "wendmoor/nodric";
  static constexpr std::string_view COMMIT = "0123456789abcdef0123456789abcdef01234567";
  // The part after "g" repeats the first twelve characters of COMMIT; change one and the other
  // must follow.
  static constexpr std::string_view TAG = "v1.4.0-nightly.20250612.3.1.g0123456789ab";
  static constexpr std::int64_t PUBLISHED = 1750000000;

  NightlyBuild() {
    app.id = "nodric";
    app.repo = REPO;
    release.tag = TAG;
    release.version = version::parse(TAG);
    release.name = std::string(TAG);
    release.prerelease = true;
    release.published_at = PUBLISHED;
    descriptor = {
        {"schema", "tovrin-nightly/v2"}, {"channel", "nightly"},       {"app", "nodric"},
        {"repository", REPO},            {"tag", TAG},                 {"source_commit", COMMIT},
        {"published_at", PUBLISHED - 60}, {"artifacts", nlohmann::ordered_json::array()},
    };
    // Needs the tag and the artifacts array set above, since it builds addresses from the tag and
    // appends to the array.
    add_artifact("macos", "aarch64", "dmg", "nodric-1.4.0-macos-aarch64.dmg");
    add_artifact("linux", "x86_64", "deb", "nodric-1.4.0-linux-x86_64.deb", ".asc");
  }

  std::string url(std::string_view name) const {
    return release::download_base(REPO) + release.tag + "/" + std::string(name);
  }

  // The digest is taken from the file name, as no real content exists. With published set to false
  // the descriptor entry is returned but the release gets no such asset.
  nlohmann::ordered_json download(const std::string& name, std::uint64_t size, bool published = true) {
    const std::string digest = sha256(name);
    if (published) release.assets.push_back(release::Asset{name, size, url(name), digest});
    return {{"name", name}, {"url", url(name)}, {"size", size}, {"sha256", digest}};
  }

  void add_artifact(const std::string& os, const std::string& arch, const std::string& format, const std::string& name,
                    const std::string& signature_ext = "", bool published = true) {
    nlohmann::ordered_json a = {
        {"target", {{"os", os}, {"arch", arch}, {"format", format}}},
        {"asset", download(name, 1000 + name.size(), published)},
    };
    if (!signature_ext.empty()) a["signature"] = download(name + signature_ext, 833, published);
    a["isolation"] = {{"package_identity", "ai.brevant.nodric.nightly"},
                      {"profile_contract", "nodric-profile"},
                      {"profile_version", 2},
                      {"associations", "none"}};
    descriptor["artifacts"].push_back(std::move(a));
  }

  // Publishes the bytes as the release's one NIGHTLY.json and returns them.
  std::string publish(std::string bytes) {
    // Drops the earlier entry first, so publishing again still leaves exactly one descriptor
    // asset.
    std::erase_if(release.assets, [](const release::Asset& a) { return a.name == "NIGHTLY.json"; });
    release.assets.push_back(release::Asset{"NIGHTLY.json", bytes.size(), url("NIGHTLY.json"), sha256(bytes)});
    return bytes;
  }
  std::string publish() { return publish(descriptor.dump(2)); }
};

}  // namespace palevo_launcher_core::fixtures
