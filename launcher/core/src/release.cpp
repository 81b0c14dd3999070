/*
 * Builds Release values from GitHub's JSON and moves them to and from the stored cache form.
 * GitHub's answers are read leniently: an asset or list element that doesn't fit is skipped, and
 * missing optional fields get a fallback. Stored JSON is read strictly, so one malformed part
 * refuses the whole value. Both list parsers share one walk, which hands them versioned releases
 * through a callback. Digests come from GitHub's asset data first, and apply_sums can fill the
 * gaps afterwards from a parsed sums file.
 */
#include <algorithm>

#include <tovrin_json/json.hpp>

#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/time.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::release {
namespace {

constexpr std::size_t MAX_MESSAGE = 200;
constexpr std::size_t MAX_NAME = 120;
constexpr std::size_t MAX_NOTES = 65536;
constexpr std::string_view DIGEST_PREFIX = "sha256:";

using json = nlohmann::json;

// Code-host answers are advisory JSON: a member given twice is not worth refusing the answer for.
const tovrin_json::Options CODE_HOST_JSON{.allow_duplicate_members = true, .max_depth = 128};

// A value that isn't an object gives null just like a missing key, so callers can look up fields
// without checking the type first. The pointer refers into `object` and lasts no longer than it.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const json& object, std::string_view key) {
  const json* v = member(object, key);
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The JSON library keeps signed and unsigned integers as separate kinds, so both are tried.
// Negative numbers and floating-point ones, even 5.0, give nullopt.
std::optional<std::uint64_t> unsigned_value(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::int64_t> signed_value(const json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  // A number above INT64_MAX is refused here; the cast would otherwise turn it into a negative
  // one.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;
}

std::optional<Asset> asset_from_code_host(const json& element, std::string_view tag, std::string_view base) {
  const std::string* name = string_member(element, "name");
  if (!name || !valid_file_name(*name)) return std::nullopt;
  const std::string* url = string_member(element, "browser_download_url");
  if (!url || !download_url_under(*url, base)) return std::nullopt;
  // The address must be exactly the one this tag and name lead to. With tag v1.2.0 and name
  // app.zip, only base followed by v1.2.0/app.zip passes, so an asset can't point into another
  // release.
  if (*url != std::string(base) + std::string(tag) + "/" + *name) return std::nullopt;
  Asset asset{.name = *name, .size = 0, .url = *url, .sha256 = std::nullopt};
  // The digest must be the 7-character prefix and 64 hex digits, 71 in all. Anything else leaves
  // sha256 empty but keeps the asset, so a sums file can still supply one.
  if (const std::string* digest = string_member(element, "digest");
      digest && digest->size() == DIGEST_PREFIX.size() + 64 && digest->starts_with(DIGEST_PREFIX) &&
      std::all_of(digest->begin() + DIGEST_PREFIX.size(), digest->end(), is_hex)) {
    // Lower case matches the form parse_sha256sums produces, so digests from both sources can be
    // compared as text.
    asset.sha256 = lower_ascii(std::string_view(*digest).substr(DIGEST_PREFIX.size()));
  }
  // A missing, negative or fractional size becomes 0 and doesn't cost the asset its place.
  if (const json* size = member(element, "size")) asset.size = unsigned_value(*size).value_or(0);
  return asset;
}

Error unreadable(const tovrin_json::ParseError& e) {
  return Error(ErrorKind::Unreadable, "unreadable answer from GitHub (" + e.to_string() + ")");
}

}  // namespace

void Release::apply_sums(const std::vector<SumEntry>& sums) {
  if (assets.empty() || sums.empty()) return;
  for (Asset& asset : assets) {
    // A digest GitHub gave is never replaced by one from the sums file. An asset found in neither
    // stays without a digest.
    if (asset.sha256) continue;
    const auto it = std::find_if(sums.begin(), sums.end(), [&](const SumEntry& e) { return e.file_name == asset.name; });
    if (it != sums.end()) asset.sha256 = it->digest;
  }
}

std::string Release::version_label() const { return version ? version->to_string() : tag; }

std::expected<Release, Error> release_from_value(const json& value, std::string_view repo) {
  // GitHub's error answers are objects with a message, so this comes before the tag is looked for;
  // otherwise a refusal would be reported as a missing release.
  if (const std::string* message = string_member(value, "message")) {
    if (*message == "Not Found") return std::unexpected(Error(ErrorKind::NoReleases, "no releases yet"));
    return std::unexpected(Error(ErrorKind::Refused, "GitHub says: " + detail::cut_text(*message, MAX_MESSAGE)));
  }
  const std::string* tag = string_member(value, "tag_name");
  // The tag is validated before it is used to build the asset addresses below.
  if (!tag || !valid_tag(*tag)) return std::unexpected(Error(ErrorKind::NoRelease, "no release found"));

  Release r;
  r.tag = *tag;
  const std::string* html = string_member(value, "html_url");
  // A page address that is missing or not accepted for this repo is replaced by the repo's general
  // releases page, so html_url is filled either way.
  auto safe_html = html ? safe_release_html_url(repo, *html) : std::nullopt;
  r.html_url = safe_html ? std::move(*safe_html) : releases_page(repo);
  if (const json* assets = member(value, "assets"); assets && assets->is_array()) {
    const std::string base = download_base(repo);
    for (const json& element : *assets) {
      // Rejected assets are left out without an error, so a release may end up with fewer assets
      // than GitHub listed, or none.
      if (auto asset = asset_from_code_host(element, r.tag, base)) r.assets.push_back(std::move(*asset));
    }
  }
  // A tag that isn't a version leaves this empty. parse_github_release still returns such a
  // release, and version_label() then shows the tag.
  r.version = version::parse(r.tag);
  const std::string* name = string_member(value, "name");
  r.name = name ? detail::cut_text(*name, MAX_NAME) : std::string{};
  // Covers both a missing name and one given as empty text.
  if (r.name.empty()) r.name = r.tag;
  if (const std::string* published = string_member(value, "published_at")) r.published_at = time::parse_rfc3339(*published);
  if (const std::string* body = string_member(value, "body")) r.notes = detail::cut_text(*body, MAX_NOTES);
  if (const json* pre = member(value, "prerelease"); pre && pre->is_boolean()) r.prerelease = pre->get<bool>();
  return r;
}

std::expected<Release, Error> parse_github_release(std::string_view text, std::string_view repo) {
  auto value = tovrin_json::parse(text, CODE_HOST_JSON);
  if (!value) return std::unexpected(unreadable(value.error()));
  return release_from_value(*value, repo);
}

namespace detail_list {
// Walks a code-host release list, handing every non-draft release that reads to `take`.
template <typename F>
std::expected<void, Error> walk(std::string_view text, std::string_view repo, F take) {
  auto value = tovrin_json::parse(text, CODE_HOST_JSON);
  if (!value) return std::unexpected(unreadable(value.error()));
  if (!value->is_array()) return std::unexpected(Error(ErrorKind::Unexpected, "unexpected answer from GitHub"));
  for (const json& element : *value) {
    // Only a literal true marks a draft; a missing or non-boolean member lets the element through.
    if (const json* draft = member(element, "draft"); draft && draft->is_boolean() && draft->get<bool>()) continue;
    auto r = release_from_value(element, repo);
    // Elements that don't read are passed over, so one bad entry doesn't spoil the list. Dropping
    // those without a version is what lets `take` dereference r.version.
    if (!r || !r->version) continue;
    // `take` returns false to end the walk early, which still counts as success.
    if (!take(std::move(*r))) break;
  }
  return {};
}
}  // namespace detail_list

std::expected<std::vector<Release>, Error> parse_github_versions(std::string_view text, std::string_view repo) {
  std::vector<Release> out;
  auto walked = detail_list::walk(text, repo, [&](Release&& r) {
    // The release is added before the count is tested, so the one that reaches MAX_LISTED_RELEASES
    // is kept and the walk stops right after it.
    out.push_back(std::move(r));
    return out.size() < MAX_LISTED_RELEASES;
  });
  if (!walked) return std::unexpected(walked.error());
  return out;
}

std::expected<std::optional<Release>, Error> parse_github_release_list(std::string_view text,
                                                                       std::string_view repo) {
  std::optional<Release> kept;
  auto walked = detail_list::walk(text, repo, [&](Release&& r) {
    // Nightlies are recognised by the release itself or by its version; either is enough to pass
    // over it. Returning true keeps the walk going.
    if (is_nightly(r) || nightly_version(*r.version)) return true;
    // Picks by version and not by place in the list: 1.2.0 listed after 1.10.0 doesn't replace it.
    if (!kept || version::is_newer(*r.version, *kept->version)) kept = std::move(r);
    return true;
  });
  if (!walked) return std::unexpected(walked.error());
  // An empty optional here is a success: the list was readable but held no ordinary release.
  return kept;
}

// Everything after the repo's tag page prefix has to be a valid tag by itself; a location on
// another page or repo gives nullopt.
std::optional<std::string> tag_from_redirect(std::string_view location, std::string_view repo) {
  const std::string prefix = tag_page_prefix(repo);
  if (!location.starts_with(prefix)) return std::nullopt;
  const auto rest = location.substr(prefix.size());
  if (!valid_tag(rest)) return std::nullopt;
  return std::string(rest);
}

// Returns all matches, so a caller can tell a duplicated name from a unique one. The pointers
// refer into `assets` and stop being valid once that vector is changed or destroyed.
std::vector<const Asset*> assets_named(const std::vector<Asset>& assets, std::string_view name) {
  std::vector<const Asset*> out;
  for (const Asset& a : assets) {
    if (a.name == name) out.push_back(&a);
  }
  return out;
}

// An asset can be checked if it has its own digest or if the release carries a sums file that may
// list it. The second case is only a possibility: the sums still have to be fetched and applied.
bool checkable_download(const Release& release, const Asset& asset) {
  if (!valid_file_name(asset.name)) return false;
  if (asset.sha256) return true;
  return std::ranges::any_of(release.assets, [](const Asset& a) { return a.name == SUMS_FILE_NAME; });
}

// --- stored JSON form ---

nlohmann::ordered_json to_json(const Asset& asset) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["name"] = asset.name;
  out["size"] = asset.size;
  out["url"] = asset.url;
  // An absent digest is written as null, which asset_from_json reads back as absent.
  out["sha256"] = asset.sha256 ? nlohmann::ordered_json(*asset.sha256) : nlohmann::ordered_json(nullptr);
  return out;
}

nlohmann::ordered_json to_json(const Release& r) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["tag"] = r.tag;
  // Written as text that release_from_json gives to parse_strict, so to_string must keep to a form
  // the strict parser accepts, or the cache stops reading.
  out["version"] = r.version ? nlohmann::ordered_json(r.version->to_string()) : nlohmann::ordered_json(nullptr);
  out["name"] = r.name;
  out["published_at"] = r.published_at ? nlohmann::ordered_json(*r.published_at) : nlohmann::ordered_json(nullptr);
  out["html_url"] = r.html_url;
  out["notes"] = r.notes;
  out["prerelease"] = r.prerelease;
  auto assets = nlohmann::ordered_json::array();
  for (const Asset& a : r.assets) assets.push_back(to_json(a));
  out["assets"] = std::move(assets);
  return out;
}

nlohmann::ordered_json to_json(const std::optional<Release>& release) {
  return release ? to_json(*release) : nlohmann::ordered_json(nullptr);
}

std::optional<Asset> asset_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* name = string_member(value, "name");
  const std::string* url = string_member(value, "url");
  const json* size = member(value, "size");
  if (!name || !url || !size) return std::nullopt;
  // Unlike the reading of GitHub's assets, a size that isn't a non-negative integer refuses the
  // asset instead of becoming 0.
  const auto size_value = unsigned_value(*size);
  if (!size_value) return std::nullopt;
  Asset a{.name = *name, .size = *size_value, .url = *url, .sha256 = std::nullopt};
  // Missing and null both mean no digest; any other value that isn't a string refuses the asset.
  if (const json* sha = member(value, "sha256"); sha && !sha->is_null()) {
    if (!sha->is_string()) return std::nullopt;
    a.sha256 = sha->get<std::string>();
  }
  return a;
}

std::optional<Release> release_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* tag = string_member(value, "tag");
  const std::string* name = string_member(value, "name");
  const std::string* html = string_member(value, "html_url");
  const std::string* notes = string_member(value, "notes");
  const json* pre = member(value, "prerelease");
  const json* assets = member(value, "assets");
  if (!tag || !name || !html || !notes || !pre || !pre->is_boolean() || !assets || !assets->is_array()) {
    return std::nullopt;
  }
  Release r;
  r.tag = *tag;
  r.name = *name;
  r.html_url = *html;
  r.notes = *notes;
  r.prerelease = pre->get<bool>();
  // No version is a legitimate stored state, but text that doesn't parse is damage and refuses the
  // release. published_at below follows the same rule.
  if (const json* v = member(value, "version"); v && !v->is_null()) {
    if (!v->is_string()) return std::nullopt;
    r.version = version::parse_strict(v->get_ref<const std::string&>());
    if (!r.version) return std::nullopt;
  }
  if (const json* p = member(value, "published_at"); p && !p->is_null()) {
    r.published_at = signed_value(*p);
    if (!r.published_at) return std::nullopt;
  }
  for (const json& a : *assets) {
    auto asset = asset_from_json(a);
    if (!asset) return std::nullopt;
    r.assets.push_back(std::move(*asset));
  }
  return r;
}

// Two layers keep two answers apart: an outer nullopt means the value couldn't be read, while an
// inner one means that no release was stored.
std::optional<std::optional<Release>> optional_release_from_json(const json& value) {
  if (value.is_null()) return std::optional<Release>{};
  auto r = release_from_json(value);
  if (!r) return std::nullopt;
  return std::optional<Release>(std::move(*r));
}

nlohmann::ordered_json cache_to_json(const CacheMap& cache) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, entry] : cache) {
    auto releases = nlohmann::ordered_json::array();
    for (const Release& r : entry.second) releases.push_back(to_json(r));
    // Each key maps to a two-element array of number and releases, the exact shape cache_from_json
    // insists on.
    out[key] = nlohmann::ordered_json::array({entry.first, std::move(releases)});
  }
  return out;
}

// One bad entry refuses the whole cache, so a caller gets either every stored entry or nothing.
std::optional<CacheMap> cache_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  CacheMap out;
  for (const auto& [key, entry] : value.items()) {
    if (!entry.is_array() || entry.size() != 2 || !entry[1].is_array()) return std::nullopt;
    const auto number = signed_value(entry[0]);
    if (!number) return std::nullopt;
    std::vector<Release> releases;
    for (const json& r : entry[1]) {
      auto release = release_from_json(r);
      if (!release) return std::nullopt;
      releases.push_back(std::move(*release));
    }
    out.emplace(key, std::pair{*number, std::move(releases)});
  }
  return out;
}

std::optional<CacheMap> parse_cache(std::string_view text) {
  // Parses with the parser's default options, not with the looser ones used for GitHub's answers.
  auto value = tovrin_json::parse(text);
  if (!value) return std::nullopt;
  return cache_from_json(*value);
}

}  // namespace palevo_launcher_core::release
