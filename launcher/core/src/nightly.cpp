/*
 * Reads a nightly descriptor and accepts it only if it agrees with the release that published it.
 * Control runs from parse, which checks the raw bytes against the release's size, checksum and
 * URL, through read and Reader, which turn the JSON into a Descriptor, and back to parse for the
 * meaning of the fields. Reader judges shape and number ranges alone, so a Descriptor from read
 * has not been compared with a release. The first failed check ends the work with an Error that
 * holds a kind and a sentence.
 */
#include "palevo_launcher_core/nightly.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>
#include <tovrin_json/json.hpp>

namespace palevo_launcher_core::nightly {
namespace {

using ojson = nlohmann::ordered_json;

constexpr std::string_view OSES[] = {"macos", "linux", "windows", "freebsd"};
constexpr std::string_view ARCHES[] = {"x86", "x86_64", "aarch64"};
constexpr std::string_view FORMATS[] = {"dmg", "msi", "deb", "rpm", "tar_gz", "flatpak", "appimage", "arch_pkg",
                                        "portable_zip"};
// The formats a Linux artifact may have, a subset of FORMATS. A Linux target with portable_zip
// passes the FORMATS test in parse and is then refused by signature_rule.
constexpr std::string_view SIGNED_FORMATS[] = {"deb", "rpm", "tar_gz", "flatpak", "appimage", "arch_pkg"};

template <std::size_t N>
bool one_of(std::string_view v, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), v) != std::end(set);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool hex_digits(std::string_view s, std::size_t n) { return s.size() == n && std::all_of(s.begin(), s.end(), is_hex); }
// Folds A to Z only, so the checksums "AB12" and "ab12" are equal while other bytes must match
// exactly. hex_digits takes both cases, which is why checksums are compared through this function.
bool iequals_ascii(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string out;
  out.reserve(length * 2);
  // The zero padding keeps two digits for a small byte: 0x0a gives "0a". Without it the text could
  // be shorter than the 64 digits it is compared with.
  for (unsigned int i = 0; i < length; ++i) fmt::format_to(std::back_inserter(out), "{:02x}", digest[i]);
  return out;
}

// Holds the state of one read: the text, the parsed tree and the message of the failure. The
// methods return false on the first fault and their callers pass that straight up, so error_
// describes the fault that stopped the read. The text is a view, so the caller's bytes must
// outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::expected<Descriptor, Error> run() {
    // Duplicate members are refused here because record keeps one slot for a key, and a second
    // value would silently replace the first.
    auto read = tovrin_json::parse_ordered_located(text_, {.allow_duplicate_members = false, .max_depth = 128});
    if (!read) return std::unexpected(Error(ErrorKind::Unreadable, read.error().to_string()));
    // The tree must be stored before descriptor walks it: fail looks up a node's position in
    // located_, and record hands out pointers into the same tree.
    located_ = std::move(*read);
    Descriptor d;
    if (!descriptor(located_.doc, d)) return std::unexpected(Error(ErrorKind::Unreadable, error_));
    return d;
  }

 private:
  // Stores the message with its line and column, and returns false so that a caller can fail and
  // return in one statement. With at_end the position is the end of the node, which suits
  // something missing from it. A node without a known span is reported at the end of the text.
  bool fail(const ojson& node, std::string message, bool at_end = false) {
    const auto span = located_.span(node);
    const std::size_t offset = !span ? text_.size() : (at_end ? span->end : span->at);
    const auto [line, column] = tovrin_json::line_column(text_, offset);
    error_ = fmt::format("{} at line {} column {}", message, line, column);
    return false;
  }

  static std::string kind(const ojson& v) {
    switch (v.type()) {
      case ojson::value_t::null: return "null";
      case ojson::value_t::boolean: return "a boolean";
      case ojson::value_t::string: return "a string";
      case ojson::value_t::array: return "an array";
      case ojson::value_t::object: return "an object";
      case ojson::value_t::number_float: return "a floating-point number";
      // Signed and unsigned integers are separate types in the library and both end here.
      default: return "an integer";
    }
  }

  // The values of a record's keys, in key order; null pointers for an absent optional key.
  bool record(const ojson& node, std::string_view what, std::span<const std::string_view> keys,
              std::string_view optional_key, std::vector<const ojson*>& out) {
    // Slot i belongs to keys[i], whatever the order of members in the document. The pointers lead
    // into the parsed tree and are valid as long as it is.
    out.assign(keys.size(), nullptr);
    // A record may also be written as a bare array of values in key order. No value can be left
    // out in this form, so an artifact without a signature needs null in its third place; three
    // values instead of four are refused.
    if (node.is_array()) {
      if (node.size() != keys.size()) {
        return fail(node, fmt::format("{} needs {} values, not {}", what, keys.size(), node.size()), true);
      }
      for (std::size_t i = 0; i < keys.size(); ++i) out[i] = &node[i];
      return true;
    }
    if (!node.is_object()) return fail(node, fmt::format("{} must be an object, not {}", what, kind(node)));
    for (const auto& [k, v] : node.items()) {
      const auto pos = std::find(keys.begin(), keys.end(), k);
      // Unknown members are an error, not ignored, so a new field in the document needs its key
      // added to the list first.
      if (pos == keys.end()) return fail(v, fmt::format("unknown member \"{}\" in {}", k, what));
      out[static_cast<std::size_t>(pos - keys.begin())] = &v;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!out[i] && keys[i] != optional_key) {
        return fail(node, fmt::format("missing member \"{}\" in {}", keys[i], what), true);
      }
    }
    return true;
  }

  bool text(const ojson* v, std::string_view key, std::string& out) {
    if (!v->is_string()) return fail(*v, fmt::format("\"{}\" must be a string, not {}", key, kind(*v)));
    out = v->get<std::string>();
    return true;
  }

  // Takes integers from 0 to max, whether the library stored them as signed or unsigned. A
  // negative number, a value above max or a number written as 1.0 fails with the same message, and
  // out is left as it was.
  bool unsigned_int(const ojson* v, std::string_view key, std::uint64_t max, std::uint64_t& out) {
    if (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0)) {
      const auto value = v->is_number_unsigned() ? v->get<std::uint64_t>() : static_cast<std::uint64_t>(v->get<std::int64_t>());
      if (value <= max) {
        out = value;
        return true;
      }
    }
    return fail(*v, fmt::format("\"{}\" must be an integer from 0 to {}", key, max));
  }

  bool signed_int(const ojson* v, std::string_view key, std::int64_t& out) {
    // The library stores large positive numbers as unsigned. 9223372036854775807 passes, while
    // 9223372036854775808 is refused here because the cast would make it negative.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
      out = static_cast<std::int64_t>(v->get<std::uint64_t>());
      return true;
    }
    // is_number_integer is also true for unsigned values, so they are excluded here; otherwise one
    // that was too large above would slip through this branch.
    if (v->is_number_integer() && !v->is_number_unsigned()) {
      out = v->get<std::int64_t>();
      return true;
    }
    return fail(*v, fmt::format("\"{}\" must be a signed 64-bit integer", key));
  }

  bool download(const ojson& node, std::string_view what, Download& d) {
    // The order of KEYS is used twice, for the indexes into f below and for the array form of a
    // record. Moving a key means changing both the indexes and the documents written as arrays.
    // The same holds for the other key lists in this class.
    static constexpr std::string_view KEYS[] = {"name", "url", "size", "sha256"};
    std::vector<const ojson*> f;
    return record(node, what, KEYS, {}, f) && text(f[0], "name", d.name) && text(f[1], "url", d.url) &&
           unsigned_int(f[2], "size", UINT64_MAX, d.size) && text(f[3], "sha256", d.sha256);
  }

  bool artifact(const ojson& node, Artifact& a) {
    static constexpr std::string_view KEYS[] = {"target", "asset", "signature", "isolation"};
    static constexpr std::string_view TARGET_KEYS[] = {"os", "arch", "format"};
    static constexpr std::string_view ISOLATION_KEYS[] = {"package_identity", "profile_contract", "profile_version",
                                                          "associations"};
    std::vector<const ojson*> f;
    if (!record(node, "an artifact", KEYS, "signature", f)) return false;
    std::vector<const ojson*> t;
    if (!record(*f[0], "a target", TARGET_KEYS, {}, t) || !text(t[0], "os", a.target.os) ||
        !text(t[1], "arch", a.target.arch) || !text(t[2], "format", a.target.format)) {
      return false;
    }
    if (!download(*f[1], "an asset", a.asset)) return false;
    // The pointer is null when an object leaves the member out, and the node is null when the
    // array form fills its place. Both mean that there is no signature.
    if (f[2] && !f[2]->is_null()) {
      a.signature.emplace();
      if (!download(*f[2], "a signature", *a.signature)) return false;
    }
    std::vector<const ojson*> i;
    std::uint64_t profile_version = 0;
    if (!record(*f[3], "an isolation", ISOLATION_KEYS, {}, i) ||
        !text(i[0], "package_identity", a.isolation.package_identity) ||
        !text(i[1], "profile_contract", a.isolation.profile_contract) ||
        !unsigned_int(i[2], "profile_version", UINT32_MAX, profile_version) ||
        !text(i[3], "associations", a.isolation.associations)) {
      return false;
    }
    // The cast loses nothing, since unsigned_int has already limited the value to UINT32_MAX.
    a.isolation.profile_version = static_cast<std::uint32_t>(profile_version);
    return true;
  }

  bool descriptor(const ojson& node, Descriptor& d) {
    static constexpr std::string_view KEYS[] = {"schema", "channel", "app", "repository", "tag", "source_commit",
                                                "published_at", "artifacts"};
    std::vector<const ojson*> f;
    if (!record(node, "the descriptor", KEYS, {}, f) || !text(f[0], "schema", d.schema) ||
        !text(f[1], "channel", d.channel) || !text(f[2], "app", d.app) || !text(f[3], "repository", d.repository) ||
        !text(f[4], "tag", d.tag) || !text(f[5], "source_commit", d.source_commit) ||
        !signed_int(f[6], "published_at", d.published_at)) {
      return false;
    }
    if (!f[7]->is_array()) return fail(*f[7], fmt::format("\"artifacts\" must be an array, not {}", kind(*f[7])));
    d.artifacts.reserve(f[7]->size());
    for (const ojson& element : *f[7]) {
      // The new element is filled in place. If it fails halfway, run returns the error and drops
      // the whole Descriptor, so a partly filled artifact is not handed out.
      if (!artifact(element, d.artifacts.emplace_back())) return false;
    }
    return true;
  }

  std::string_view text_;
  tovrin_json::Located<ojson> located_;
  std::string error_;
};

// A Linux artifact must declare a signature and have a format from SIGNED_FORMATS; an artifact for
// another system must declare none. So linux with deb and a signature passes, linux with dmg
// fails, and macos with a signature fails.
bool signature_rule(const Artifact& a) {
  const bool linux_os = a.target.os == "linux";
  if (linux_os != a.signature.has_value()) return false;
  return !linux_os || one_of(a.target.format, SIGNED_FORMATS);
}

}  // namespace

// Accepts 1 to 128 ASCII letters, digits, '-', '.' and '_', starting with a letter or digit.
// "app.nightly" passes; ".app" and "a/b" do not.
bool name(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  const auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alnum(text[0])) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return alnum(c) || c == '-' || c == '.' || c == '_'; });
}

// Checks that a tag carries five prerelease identifiers that tie it to one commit. For a commit
// that starts with 0123456789ab, the identifiers nightly.12345678.3.1.g0123456789ab pass. The word
// must be in lower case, the second piece must be eight digits, and the last must be "g" with the
// first 12 characters of the commit.
bool immutable_tag(std::string_view tag, std::string_view commit) {
  const auto v = version::parse(tag);
  if (!v || v->pre.size() != 5) return false;
  const auto& p = v->pre;
  if (p[0] != "nightly") return false;
  if (p[1].size() != 8 || !std::all_of(p[1].begin(), p[1].end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  for (const std::string& piece : {p[2], p[3]}) {
    std::uint64_t n = 0;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // from_chars stops at the first character it can't use, so the end pointer has to be checked
    // too: "3a" parses as 3 but leaves the "a". Zero and numbers beyond 64 bits are refused as
    // well.
    if (ec != std::errc{} || ptr != piece.data() + piece.size() || n == 0) return false;
  }
  return commit.size() >= 12 && p[4] == "g" + std::string(commit.substr(0, 12));
}

bool exact_asset_url(std::string_view repo, std::string_view tag, std::string_view file_name, std::string_view url) {
  const std::string base = release::download_base(repo);
  if (!release::download_url_under(url, base)) return false;
  // The URL must be exactly the one built from repository, tag and file name, so a file of another
  // release in the same repository fails. The tag follows the base directly, so the separator
  // between them has to come from download_base.
  return url == base + std::string(tag) + "/" + std::string(file_name);
}

// Requires exactly one asset of that name in the release, with the same size, URL and SHA-256. An
// asset without a published checksum fails, since there is nothing to compare with. parse uses
// this for detached signatures and makes the comparisons for artifacts itself, to report them
// under other error kinds.
bool published_download(const Download& d, std::string_view repo, const release::Release& r) {
  const auto found = release::assets_named(r.assets, d.name);
  if (found.size() != 1) return false;
  const release::Asset& a = *found.front();
  if (d.size != a.size || d.url != a.url) return false;
  if (!exact_asset_url(repo, r.tag, d.name, d.url)) return false;
  if (!hex_digits(d.sha256, 64)) return false;
  return a.sha256 && a.sha256->size() == 64 && iequals_ascii(*a.sha256, d.sha256);
}

std::expected<Descriptor, Error> read(std::string_view bytes) { return Reader(bytes).run(); }

std::expected<Descriptor, Error> parse(std::string_view bytes, const catalog::TovrinApp& app,
                                       const release::Release& r) {
  const auto refuse = [](ErrorKind kind, std::string sentence) {
    return std::unexpected(Error(kind, std::move(sentence)));
  };
  using enum ErrorKind;
  // The limit is applied before the bytes are hashed or parsed, so an oversized document costs
  // neither.
  if (bytes.empty() || bytes.size() > MAX_DESCRIPTOR_BYTES) {
    return refuse(TooLarge, "the nightly descriptor is empty or exceeds its size limit");
  }
  if (app.community || !app.repo.starts_with(OFFICIAL_REPO_PREFIX) || !release::is_nightly(r)) {
    return refuse(NotNightly, "the selected release is not an official published nightly");
  }
  const auto descriptors = release::assets_named(r.assets, DESCRIPTOR_NAME);
  if (descriptors.size() != 1)
    return refuse(NoDescriptor, "the nightly must publish exactly one NIGHTLY.json descriptor");
  const release::Asset& published = *descriptors.front();
  if (published.size < 1 || published.size > MAX_DESCRIPTOR_BYTES || published.size != bytes.size()) {
    return refuse(Size, "the nightly descriptor's published size does not match");
  }
  if (!published.sha256 || !hex_digits(*published.sha256, 64)) {
    return refuse(NoChecksum, "the nightly descriptor has no published SHA-256");
  }
  if (!iequals_ascii(sha256_hex(bytes), *published.sha256)) {
    return refuse(Checksum, "the nightly descriptor does not match its published SHA-256");
  }
  if (!exact_asset_url(app.repo, r.tag, DESCRIPTOR_NAME, published.url)) {
    return refuse(Outside, "the nightly descriptor is outside the selected release");
  }

  // Parsing waits until the bytes have matched the published checksum and the asset's URL has been
  // checked, so the JSON reader gets only the document that the release lists.
  auto read_result = read(bytes);
  if (!read_result) return refuse(Unreadable, "unreadable nightly descriptor (" + read_result.error().text + ")");
  Descriptor& d = *read_result;

  // Ties the descriptor to this app and release, so one copied from another app or tag fails. The
  // test of r.published_at must stay before its dereference. The descriptor may not be later than
  // its release: for a release at 1000, a value of 1000 passes and 1001 does not.
  const bool bound = d.schema == SCHEMA && d.channel == "nightly" && d.app == app.id && d.repository == app.repo &&
                     d.tag == r.tag && hex_digits(d.source_commit, 40) && immutable_tag(d.tag, d.source_commit) &&
                     d.source_commit != std::string(40, '0') && r.published_at && d.published_at >= 1 &&
                     d.published_at <= *r.published_at;
  if (!bound) return refuse(Unbound, "the nightly descriptor does not match the selected app, channel or release");
  if (d.artifacts.empty() || d.artifacts.size() > MAX_ARTIFACTS) {
    return refuse(Artifacts, "the nightly descriptor's artifact count is outside its limit");
  }

  // Both sets hold views into the strings of d.artifacts, so the artifacts must not be changed or
  // moved while the loop runs. names takes asset and signature names alike, so a signature can't
  // share a name with an artifact, whichever comes first.
  std::set<std::tuple<std::string_view, std::string_view, std::string_view>> targets;
  std::set<std::string_view> names;
  for (const Artifact& a : d.artifacts) {
    const bool new_target = targets.emplace(a.target.os, a.target.arch, a.target.format).second;
    const bool new_name = names.insert(a.asset.name).second;
    if (!new_target || !new_name) return refuse(Repeats, "the nightly descriptor repeats a target or artifact name");

    const bool supported = one_of(a.target.os, OSES) && one_of(a.target.arch, ARCHES) &&
                           one_of(a.target.format, FORMATS) && name(a.isolation.package_identity) &&
                           a.isolation.package_identity.ends_with(".nightly") && name(a.isolation.profile_contract) &&
                           a.isolation.profile_version != 0 && a.isolation.associations == "none";
    if (!supported)
      return refuse(Unsupported, "the nightly descriptor has an unsupported target or isolation declaration");
    if (!signature_rule(a)) {
      return refuse(Signature, "the nightly has a missing or unsupported detached signature declaration");
    }
    if (a.signature) {
      const Download& sig = *a.signature;
      // The signature is named after its archive: "a.deb" needs "a.deb.asc", while an arch_pkg
      // named "a.zst" needs "a.zst.sig".
      const std::string expected = a.asset.name + (a.target.format == "arch_pkg" ? ".sig" : ".asc");
      // The insert has a side effect and runs only once the name is right, so the name is claimed
      // for later artifacts as well.
      const bool ok = sig.name == expected && names.insert(sig.name).second && sig.size >= 1 &&
                      sig.size <= MAX_SIGNATURE_BYTES && published_download(sig, app.repo, r);
      if (!ok)
        return refuse(Signature,
                      "the nightly detached signature does not match its bounded published archive identity");
    }
    const auto found = release::assets_named(r.assets, a.asset.name);
    if (found.size() != 1)
      return refuse(NotUnique, "the nightly artifact is not uniquely published in the selected release");
    const release::Asset& p = *found.front();
    // The descriptor and the checksum list can be assets of the release too, so they are ruled out
    // by name; otherwise one of them could be declared as an artifact.
    const bool matches = a.asset.name != DESCRIPTOR_NAME && a.asset.name != release::SUMS_FILE_NAME &&
                         a.asset.size > 0 && a.asset.size == p.size && a.asset.url == p.url &&
                         exact_asset_url(app.repo, r.tag, a.asset.name, a.asset.url) && hex_digits(a.asset.sha256, 64) &&
                         p.sha256 && p.sha256->size() == 64 && iequals_ascii(*p.sha256, a.asset.sha256);
    if (!matches)
      return refuse(ArtifactMismatch, "the nightly artifact does not match its published identity and checksum");
  }
  // read_result is an expected, not the return value itself, so the explicit move avoids copying
  // the descriptor with its artifacts. d and the views in the sets must not be used after it.
  return std::move(*read_result);
}

}  // namespace palevo_launcher_core::nightly
