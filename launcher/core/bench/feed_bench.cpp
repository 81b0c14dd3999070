/*
 * Times the readers of the two feed formats, the JSON release feed and the signed catalog
 * document, on inputs built in memory. The catalog is measured twice: once through
 * `VerifiedCatalog` and once through `Feed`, which ends in a converted feed. `signed_catalog`
 * generates a new key pair on each call, so a document, its signature and its key fit together
 * only when they come from the same call.
 */
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "palevo_launcher_core/feed.hpp"
#include "palevo_launcher_core/hosted_catalog.hpp"

namespace {

using namespace palevo_launcher_core;

// About 5 MiB: 64 apps, each with long notes and 100 assets.
std::string json_feed() {
  nlohmann::json apps = nlohmann::json::object();
  for (int i = 0; i < 64; ++i) {
    const std::string id = "app" + std::to_string(i);
    const std::string repo = "wendmoor/" + id;
    nlohmann::json assets = nlohmann::json::array();
    for (int a = 0; a < 100; ++a) {
      const std::string name = id + "-1.2." + std::to_string(a) + "-macos-aarch64.dmg";
      assets.push_back({{"name", name},
                        {"size_bytes", 48213344},
                        {"download_url", "https://github.com/" + repo + "/releases/download/v1.2.0/" + name},
                        {"sha256", std::string(64, 'a')}});
    }
    // The notes make up 3.75 MiB of the feed (64 times 60 KiB), and the 6,400 assets most of the
    // rest.
    apps[id] = {{"repo", repo},
                {"app_last_fetched", "2027-01-15T09:00:00Z"},
                {"latest_release",
                 {{"tag", "v1.2.0"},
                  {"name", id + " 1.2.0"},
                  {"published_at", "2027-01-10T00:00:00Z"},
                  {"notes_markdown", std::string(60 * 1024, 'n')},
                  {"assets", assets}}}};
  }
  return nlohmann::json{{"release_info", {{"last_fetched", "2027-01-15T10:00:00Z"}, {"apps", apps}}}}.dump();
}

void read_json_feed_5mib(benchmark::State& state) {
  const std::string text = json_feed();
  for (auto _ : state) benchmark::DoNotOptimize(feed::Feed::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(read_json_feed_5mib)->Unit(benchmark::kMillisecond);

struct Signed {
  std::string document;
  // Base64 text followed by a line end, not the raw 64 bytes.
  std::string signature;
  hosted_catalog::PublicKey key;
};

// A catalog of 64 apps padded with release assets to just under 1 MiB, signed in process.
Signed signed_catalog() {
  std::string doc = "generated_at = \"2027-01-01T00:00:00Z\"\n";
  for (int i = 0; i < 64; ++i) {
    const std::string id = "app" + std::to_string(i);
    const std::string sha(64, 'a');
    doc += "[[apps]]\nid = \"" + id + "\"\nname = \"App\"\ntagline = \"t\"\ncolor = [1, 2, 3]\nink_light = [1, 2, 3]\n"
           "ink_dark = [1, 2, 3]\nrepo = \"wendmoor/" + id + "\"\nkind = \"official\"\npublisher = \"Palevo\"\n"
           "mac_team = \"W7DM2PLV4K\"\nicon_url = \"" + std::string(hosted_catalog::SITE_ORIGIN) +
           "/launcher-app-icons/" + id + "-" + sha + ".png\"\nicon_sha256 = \"" + sha +
           "\"\ndesktop_categories = [\"Graphics\"]\nstartup_wm_class = \"" + id + "\"\n[apps.releases.stable]\ntag = \"v1.0.0\"\n";
    // An app gets up to 60 assets, fewer once the document has reached 16,000 bytes for each app
    // so far. That bound is 16,000 during the first app and 1,024,000 during the last, which stays
    // below 1 MiB (1,048,576).
    for (int a = 0; a < 60 && doc.size() < (i + 1) * 16000u; ++a) {
      doc += "[[apps.releases.stable.assets]]\nname = \"" + id + "-" + std::to_string(a) +
             ".dmg\"\nsize_bytes = 1000\ndownload_url = \"https://github.com/wendmoor/" + id +
             "/releases/download/v1.0.0/" + id + "-" + std::to_string(a) + ".dmg\"\nsha256 = \"" + sha + "\"\n";
    }
  }
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> kctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   EVP_PKEY_CTX_free);
  // Must start as null, so that EVP_PKEY_keygen allocates the key; `pkey` then owns it and frees
  // it.
  EVP_PKEY* raw = nullptr;
  EVP_PKEY_keygen_init(kctx.get());
  EVP_PKEY_keygen(kctx.get(), &raw);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(raw, EVP_PKEY_free);
  Signed out{doc, {}, {}};
  // Goes in as the size of the buffer and comes back as the number of bytes written.
  std::size_t key_len = out.key.bytes.size();
  EVP_PKEY_get_raw_public_key(pkey.get(), out.key.bytes.data(), &key_len);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest type stays null because Ed25519 does its own hashing. For the same reason the whole
  // document goes into a single EVP_DigestSign call instead of being fed in pieces.
  EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, pkey.get());
  unsigned char sig[64];
  std::size_t sig_len = sizeof sig;
  EVP_DigestSign(md.get(), sig, &sig_len, reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
  // 64 bytes encode to 22 groups of 4 characters, which is 88, and EVP_EncodeBlock appends a NUL.
  // The string below takes 88 characters and so leaves the NUL out.
  unsigned char b64[89];
  EVP_EncodeBlock(b64, sig, 64);
  out.signature = std::string(reinterpret_cast<char*>(b64), 88) + "\n";
  return out;
}

void verify_hosted_catalog_1mib(benchmark::State& state) {
  const Signed s = signed_catalog();
  // Checked once before the loop, because a refused document could return early and make the
  // figures meaningless.
  if (!hosted_catalog::VerifiedCatalog::verify_with_key(s.document, s.signature, s.key)) {
    state.SkipWithError("the catalog does not verify");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(hosted_catalog::VerifiedCatalog::verify_with_key(s.document, s.signature, s.key));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.document.size()));
}
BENCHMARK(verify_hosted_catalog_1mib)->Unit(benchmark::kMillisecond);

void read_signed_catalog_1mib(benchmark::State& state) {
  const Signed s = signed_catalog();
  // Each pass repeats the signature check as well as the conversion, so the figure covers the
  // whole way from signed text to `Feed`. Key generation and signing stay outside the loop.
  for (auto _ : state) {
    benchmark::DoNotOptimize(feed::Feed::parse_signed_catalog_with_key(s.document, s.signature, s.key));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.document.size()));
}
BENCHMARK(read_signed_catalog_1mib)->Unit(benchmark::kMillisecond);

}  // namespace
