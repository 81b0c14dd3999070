// The JSON release feed: strict about its frame, lenient about everything inside it.

#include <tovrin_json/json.hpp>

#include <algorithm>
#include <set>

#include "palevo_launcher_core/feed.hpp"
#include "palevo_launcher_core/time.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::feed {
namespace {

using nlohmann::json;

constexpr std::size_t MAX_RENAME_NAME = 80;
constexpr std::size_t MAX_RENAME_DESCRIPTION = 4000;
// Has to stay lower-case, because own_repo_name lowers only the text it compares with this.
constexpr std::string_view OWN_ORGANISATION = "wendmoor";
// The order matters: in the array form of the document, a member's position is its index here, and
// Feed::parse uses the same indices.
constexpr std::string_view TOP_KEYS[] = {"release_info", "app_renames", "repo_renames"};

// One record's members, by key from an object or by position from an array.
class Fields {
 public:
  // None when the value cannot be read as a record of `count` keys.
  static std::optional<Fields> of(const json& value, std::size_t count) {
    // Extra keys in an object are ignored, but an array longer than count is refused because its
    // surplus positions have no meaning. A shorter array is fine; its missing tail reads as
    // absent.
    if (value.is_object()) return Fields(value, false);
    if (value.is_array() && value.size() <= count) return Fields(value, true);
    return std::nullopt;
  }

  // Returns null for an absent member. Position and key must name the same member, since only one
  // of them is used for a given record.
  const json* get(std::size_t position, const char* key) const {
    if (by_position_) return position < value_->size() ? &(*value_)[position] : nullptr;
    const auto it = value_->find(key);
    return it == value_->end() ? nullptr : &*it;
  }

 private:
  Fields(const json& value, bool by_position) : value_(&value), by_position_(by_position) {}
  // Not owned: the JSON value has to outlive this object and each pointer that get returns.
  const json* value_;
  bool by_position_;
};

// A value of the wrong type, null included, is treated just like a missing one.
std::optional<std::string> lenient_text(const json* v) {
  if (v && v->is_string()) return v->get<std::string>();
  return std::nullopt;
}

std::string lenient_plain_text(const json* v) { return lenient_text(v).value_or(std::string()); }

// Only a real true counts; 1 or "true" reads as false.
bool lenient_flag(const json* v) { return v && v->is_boolean() && v->get<bool>(); }

// Negative numbers, fractions and text all become 0, so a size of 0 can also mean unknown.
std::uint64_t lenient_u64(const json* v) {
  if (!v) return 0;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return 0;
}

std::optional<RawAsset> read_asset(const json& v) {
  const auto f = Fields::of(v, 4);
  if (!f) return std::nullopt;
  return RawAsset{lenient_text(f->get(0, "name")), lenient_u64(f->get(1, "size_bytes")),
                  lenient_text(f->get(2, "download_url")), lenient_text(f->get(3, "sha256"))};
}

// Keeps the readable elements in their order and drops the rest, so one broken element does not
// cost the whole list. Anything but an array gives an empty list.
template <typename T, typename Read>
std::vector<T> lenient_vec(const json* v, Read read) {
  std::vector<T> out;
  if (!v || !v->is_array()) return out;
  for (const json& element : *v) {
    if (auto item = read(element)) out.push_back(std::move(*item));
  }
  return out;
}

std::optional<RawRelease> read_release(const json& v) {
  const auto f = Fields::of(v, 7);
  if (!f) return std::nullopt;
  RawRelease r;
  r.tag = lenient_text(f->get(0, "tag"));
  r.name = lenient_text(f->get(1, "name"));
  r.published_at = lenient_text(f->get(2, "published_at"));
  r.html_url = lenient_text(f->get(3, "html_url"));
  r.prerelease = lenient_flag(f->get(4, "prerelease"));
  r.notes_markdown = lenient_text(f->get(5, "notes_markdown"));
  r.assets = lenient_vec<RawAsset>(f->get(6, "assets"), read_asset);
  return r;
}

// Fails only if the value is no record at all. An unreadable latest_release leaves that member
// empty and the app remains.
std::optional<RawApp> read_app(const json& v) {
  const auto f = Fields::of(v, 3);
  if (!f) return std::nullopt;
  RawApp app;
  app.repo = lenient_text(f->get(0, "repo"));
  if (const json* r = f->get(1, "latest_release")) app.latest_release = read_release(*r);
  app.app_last_fetched = lenient_text(f->get(2, "app_last_fetched"));
  return app;
}

// Members in ascending byte order of their keys, as the generic value keeps them.
std::vector<std::pair<std::string, RawApp>> lenient_map(const json* v) {
  std::vector<std::pair<std::string, RawApp>> out;
  if (!v || !v->is_object()) return out;
  // A plain object is required here, since the app ids are its keys. Entries that cannot be read
  // are dropped one by one.
  for (const auto& [key, value] : v->items()) {
    if (auto app = read_app(value)) out.emplace_back(key, std::move(*app));
  }
  return out;
}

RawReleaseInfo read_release_info(const json* v) {
  RawReleaseInfo info;
  if (!v) return info;
  const auto f = Fields::of(*v, 2);
  if (!f) return info;
  info.last_fetched = lenient_text(f->get(0, "last_fetched"));
  info.apps = lenient_map(f->get(1, "apps"));
  return info;
}

std::optional<RawAppRename> read_app_rename(const json& v) {
  const auto f = Fields::of(v, 6);
  if (!f) return std::nullopt;
  return RawAppRename{lenient_plain_text(f->get(0, "old_name")),     lenient_plain_text(f->get(1, "old_name_lower")),
                      lenient_plain_text(f->get(2, "new_name")),     lenient_plain_text(f->get(3, "new_name_lower")),
                      lenient_plain_text(f->get(4, "description")), lenient_text(f->get(5, "renamed_at"))};
}

std::optional<RawRepoRename> read_repo_rename(const json& v) {
  const auto f = Fields::of(v, 3);
  if (!f) return std::nullopt;
  return RawRepoRename{lenient_plain_text(f->get(0, "old_name")), lenient_plain_text(f->get(1, "new_name")),
                       lenient_text(f->get(2, "renamed_at"))};
}

// Missing text and text that cannot be read as a time both give nullopt.
std::optional<std::int64_t> instant(const std::optional<std::string>& text) {
  return text ? time::parse_rfc3339(*text) : std::nullopt;
}

// Accepts only "owner/name" under the own organisation, in any ASCII case. "Wendmoor/tabulo"
// passes; "wendmoor/a b" fails on the space, and a name of "." or ".." is refused.
bool own_repo_name(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) return false;
  const auto owner = text.substr(0, slash);
  const auto name = text.substr(slash + 1);
  const bool owner_ok = owner.size() == OWN_ORGANISATION.size() &&
                        std::equal(owner.begin(), owner.end(), OWN_ORGANISATION.begin(), [](char a, char b) {
                          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                        });
  if (!owner_ok || name.empty() || name == "." || name == "..") return false;
  // Runs over the whole text, which is why the slash is in the allowed set; the earlier test has
  // already limited it to one.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '/';
  });
}

// Takes the raw release by value so its strings can be moved out. Without a usable tag the whole
// release is dropped; other missing texts become empty.
std::optional<FeedRelease> convert_release(RawRelease raw) {
  if (!raw.tag || raw.tag->empty() || raw.tag->size() > MAX_FEED_TAG) return std::nullopt;
  FeedRelease out;
  out.tag = std::move(*raw.tag);
  out.name = raw.name.value_or(std::string());
  out.html_url = raw.html_url.value_or(std::string());
  out.notes_markdown = raw.notes_markdown.value_or(std::string());
  out.published_at = instant(raw.published_at);
  out.prerelease = raw.prerelease;
  for (RawAsset& asset : raw.assets) {
    // Counts the assets kept, not those seen, so entries skipped for a missing name or link do not
    // use up the limit.
    if (out.assets.size() == MAX_FEED_ASSETS) break;
    if (!asset.name || !asset.download_url) continue;
    out.assets.push_back(FeedAsset{std::move(*asset.name), asset.size_bytes, std::move(*asset.download_url),
                                   std::move(asset.sha256)});
  }
  return out;
}

// Finds one of the three top-level keys given twice in a document that is otherwise well-formed.
class TopLevelKeys : public nlohmann::json_sax<json> {
 public:
  bool repeated = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // The comma expression adjusts the depth and returns true, which tells the parser to go on.
  bool start_object(std::size_t) override { return ++depth_, true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool key(string_t& key) override {
    const bool watched = std::find(std::begin(TOP_KEYS), std::end(TOP_KEYS), key) != std::end(TOP_KEYS);
    // Depth 1 is the inside of the outermost container, so the same key in a nested object is
    // ignored. The insert runs only for watched keys at that depth, and its result shows whether
    // the key was there before.
    if (depth_ == 1 && watched && !seen_.insert(key).second) {
      repeated = true;
      // Returning false ends the scan early; the answer lies in repeated, not in the parser's
      // return value.
      return false;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  int depth_ = 0;
  std::set<std::string> seen_;
};

// Parses strictly first and falls back to a tolerant parse only when a duplicate member was the
// reason for failure. A separate scan then refuses the text if the duplicate was one of the
// watched top-level keys.
std::optional<json> read_document(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  // Only an object or array can be a feed, so empty text and bare values are turned away before
  // parsing.
  if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) return std::nullopt;
  auto strict = tovrin_json::parse(text, {.allow_duplicate_members = false, .max_depth = 128});
  if (strict) return std::move(*strict);
  if (strict.error().kind != tovrin_json::ErrorKind::DuplicateMember) return std::nullopt;
  // Below the top level a repeated member counts once, with its last value.
  auto relaxed = tovrin_json::parse(text, {.allow_duplicate_members = true, .max_depth = 128});
  if (!relaxed) return std::nullopt;
  TopLevelKeys scan;
  json::sax_parse(text.begin(), text.end(), &scan);
  if (scan.repeated) return std::nullopt;
  return std::move(*relaxed);
}

}  // namespace

std::optional<AppRename> RawAppRename::into_rename() && {
  // The lowered names are required because they also stand in for missing display names.
  if (old_name_lower.empty() || new_name_lower.empty()) return std::nullopt;
  AppRename out;
  out.old_name = old_name.empty() ? old_name_lower : detail::cut_text(old_name, MAX_RENAME_NAME);
  // Lowered again, so the stored form does not rely on the feed having done it.
  out.old_name_lower = lower_case(old_name_lower);
  out.new_name = new_name.empty() ? new_name_lower : detail::cut_text(new_name, MAX_RENAME_NAME);
  out.new_name_lower = lower_case(new_name_lower);
  out.description = detail::cut_text(description, MAX_RENAME_DESCRIPTION);
  out.renamed_at = instant(renamed_at);
  return out;
}

std::optional<RepoRename> RawRepoRename::into_rename() && {
  // Both ends must belong to the own organisation, so a rename in the feed cannot lead repo_for to
  // a foreign repository.
  if (!own_repo_name(old_name) || !own_repo_name(new_name)) return std::nullopt;
  return RepoRename{instant(renamed_at), std::move(old_name), std::move(new_name)};
}

// Fails only if the text is no acceptable document or its array form has more than three members.
// Everything inside that frame is read leniently, so an empty object gives an empty feed. The
// mirror is not taken from the text.
std::optional<Feed> Feed::parse(std::string_view text) {
  const auto doc = read_document(text);
  if (!doc) return std::nullopt;
  // These point into doc, which has to stay alive until the last of them is read.
  const json* members[3] = {nullptr, nullptr, nullptr};
  if (doc->is_array()) {
    if (doc->size() > 3) return std::nullopt;
    for (std::size_t i = 0; i < doc->size(); ++i) members[i] = &(*doc)[i];
  } else {
    for (std::size_t i = 0; i < 3; ++i) {
      const auto it = doc->find(std::string(TOP_KEYS[i]));
      if (it != doc->end()) members[i] = &*it;
    }
  }
  RawReleaseInfo info = read_release_info(members[0]);

  Feed feed;
  feed.fetched_at = instant(info.last_fetched);
  std::vector<std::pair<std::string, FeedApp>> apps;
  apps.reserve(info.apps.size());
  for (auto& [key, raw] : info.apps) {
    FeedApp app;
    // A malformed repository name is treated as not given, and fresh_entry accepts such an entry.
    if (raw.repo && owner_name_repo(*raw.repo)) app.repo = std::move(raw.repo);
    // Only the stable release is filled from the document; the prerelease and nightly members are
    // not set here.
    if (raw.latest_release) app.stable = convert_release(std::move(*raw.latest_release));
    app.fetched_at = instant(raw.app_last_fetched);
    apps.emplace_back(lower_case(key), std::move(app));
  }
  // Lowering can make two keys equal. The input is in byte order, so "Tabulo" comes before
  // "tabulo"; the stable sort keeps that order and insert_or_assign lets the later one, "tabulo",
  // win. An unstable sort would leave the winner open.
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, app] : apps) feed.apps.insert_or_assign(std::move(key), std::move(app));

  // The order of the feed is kept for both rename lists, and repo_for depends on it because it
  // takes the first match.
  for (auto& raw : lenient_vec<RawAppRename>(members[1], read_app_rename)) {
    if (auto rename = std::move(raw).into_rename()) feed.app_renames.push_back(std::move(*rename));
  }
  for (auto& raw : lenient_vec<RawRepoRename>(members[2], read_repo_rename)) {
    if (auto rename = std::move(raw).into_rename()) feed.repo_renames.push_back(std::move(*rename));
  }
  return feed;
}

}  // namespace palevo_launcher_core::feed
