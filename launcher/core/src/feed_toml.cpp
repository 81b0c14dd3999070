// The release side of the signed catalog document. Types are strict: a value of the wrong type
// anywhere refuses the whole document, since its signature vouches for all of it.

#include <fmt/format.h>
#include <toml++/toml.h>

#include <set>

#include "palevo_launcher_core/feed.hpp"
#include "palevo_launcher_core/time.hpp"
#include "toml_text.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::feed {
namespace {

constexpr std::string_view TOML_ERROR = "invalid catalog TOML: ";

// Collects the first type fault; later reads are still harmless.
class Reader {
 public:
  // Empty means no fault so far. read_catalog tests it once, after the whole document has been
  // read.
  std::string error;

  // The first fault wins, so the message names the place where reading first went wrong, not a
  // later one.
  void fail(const toml::node& node, std::string_view key, std::string_view wanted) {
    if (error.empty()) error = detail::toml_fault(node, key, wanted);
  }

  // A record's members by key from a table, or by position from an array.
  class Fields {
   public:
    // Both forms fill the same members: {tag = "v1"} and ["v1"] each give "v1" for get(0, "tag").
    // A short array is no fault, because the positions past its end read as absent members.
    const toml::node* get(std::size_t position, std::string_view key) const {
      if (table) return table->get(key);
      if (array && position < array->size()) return array->get(position);
      // Also the answer for a Fields with neither pointer set, which is how a date-time comes to
      // have no members.
      return nullptr;
    }
    const toml::table* table = nullptr;
    const toml::array* array = nullptr;
  };

  // None when the value is of no record type (and that was reported).
  std::optional<Fields> record(const toml::node& node, std::string_view key) {
    if (const auto* t = node.as_table()) return Fields{t, nullptr};
    if (const auto* a = node.as_array()) return Fields{nullptr, a};
    // A date-time where a table belongs reads as a table without the listed keys.
    if (node.is_date() || node.is_time() || node.is_date_time()) return Fields{};
    fail(node, key, "a table");
    return std::nullopt;
  }

  // None stands for both an absent value and a mistyped one; only the mistyped one sets error. A
  // caller therefore cannot judge the document by the result alone.
  std::optional<std::string> text(const toml::node* node, std::string_view key) {
    if (!node) return std::nullopt;
    if (const auto* s = node->as_string()) return s->get();
    fail(*node, key, "a string");
    return std::nullopt;
  }

  bool flag(const toml::node* node, std::string_view key) {
    if (!node) return false;
    if (const auto* b = node->as_boolean()) return b->get();
    fail(*node, key, "a boolean");
    return false;
  }

  std::uint64_t size(const toml::node* node, std::string_view key) {
    if (!node) return 0;
    const auto* i = node->as_integer();
    // TOML integers are signed 64-bit, so once negatives are ruled out the cast cannot change the
    // value. An absent size has already become 0, the same as a written 0.
    if (i && i->get() >= 0) return static_cast<std::uint64_t>(i->get());
    fail(*node, key, "a non-negative integer");
    return 0;
  }

  // Read is a pointer to a Reader method that takes an element and a key. Elements get the key of
  // their list, so a fault in the third asset's record type is reported under "assets".
  template <typename T, typename Read>
  std::vector<T> list(const toml::node* node, std::string_view key, Read read) {
    std::vector<T> out;
    if (!node) return out;
    const auto* a = node->as_array();
    if (!a) {
      fail(*node, key, "an array of tables");
      return out;
    }
    for (const toml::node& element : *a) {
      // An element that gives none has already set error, so leaving it out here never lets a
      // shortened list through: read_catalog refuses the document.
      if (auto item = (this->*read)(element, key)) out.push_back(std::move(*item));
    }
    return out;
  }

  std::optional<CatalogAsset> asset(const toml::node& node, std::string_view key) {
    const auto f = record(node, key);
    if (!f) return std::nullopt;
    CatalogAsset a;
    a.name = text(f->get(0, "name"), "name");
    a.size_bytes = size(f->get(1, "size_bytes"), "size_bytes");
    a.download_url = text(f->get(2, "download_url"), "download_url");
    a.sha256 = text(f->get(3, "sha256"), "sha256");
    return a;
  }

  // Takes a pointer, unlike asset and app, because a channel may be missing from its parent
  // without that being a fault.
  std::optional<CatalogRelease> release(const toml::node* node, std::string_view key) {
    if (!node) return std::nullopt;
    const auto f = record(*node, key);
    if (!f) return std::nullopt;
    CatalogRelease r;
    r.tag = text(f->get(0, "tag"), "tag");
    r.name = text(f->get(1, "name"), "name");
    r.published_at = text(f->get(2, "published_at"), "published_at");
    r.reconciled_at = text(f->get(3, "reconciled_at"), "reconciled_at");
    r.html_url = text(f->get(4, "html_url"), "html_url");
    r.prerelease = flag(f->get(5, "prerelease"), "prerelease");
    r.notes_markdown = text(f->get(6, "notes_markdown"), "notes_markdown");
    r.assets = list<CatalogAsset>(f->get(7, "assets"), "assets", &Reader::asset);
    return r;
  }

  std::optional<CatalogReleases> releases(const toml::node* node) {
    if (!node) return std::nullopt;
    const auto f = record(*node, "releases");
    if (!f) return std::nullopt;
    CatalogReleases r;
    r.stable = release(f->get(0, "stable"), "stable");
    r.prerelease = release(f->get(1, "prerelease"), "prerelease");
    r.nightly = release(f->get(2, "nightly"), "nightly");
    return r;
  }

  std::optional<CatalogApp> app(const toml::node& node, std::string_view key) {
    const auto f = record(node, key);
    if (!f) return std::nullopt;
    CatalogApp a;
    a.id = text(f->get(0, "id"), "id");
    a.repo = text(f->get(1, "repo"), "repo");
    a.releases = releases(f->get(2, "releases"));
    return a;
  }

  // The top level is read by key only, and the positional form starts with the records below it.
  // Absent members are accepted here; missing_member is what insists on them for signed documents.
  CatalogDocument document(const toml::table& top) {
    CatalogDocument doc;
    doc.generated_at = text(top.get("generated_at"), "generated_at");
    if (const toml::node* launcher = top.get("launcher")) doc.launcher = app(*launcher, "launcher");
    doc.apps = list<CatalogApp>(top.get("apps"), "apps", &Reader::app);
    return doc;
  }
};

// Text that does not parse as a time gives none and no fault, so a malformed date costs only the
// date, while a date of the wrong type has already refused the document.
std::optional<std::int64_t> instant(const std::optional<std::string>& text) {
  return text ? time::parse_rfc3339(*text) : std::nullopt;
}

}  // namespace

// Consumes the release: its strings are moved out, so it must not be read afterwards. Only the tag
// can refuse a release, when it is missing, empty or longer than MAX_FEED_TAG bytes; the other
// texts fall back to empty.
std::optional<FeedRelease> CatalogRelease::into_feed_release() && {
  if (!tag || tag->empty() || tag->size() > MAX_FEED_TAG) return std::nullopt;
  FeedRelease out;
  out.tag = std::move(*tag);
  out.published_at = instant(published_at);
  out.reconciled_at = instant(reconciled_at);
  out.name = name.value_or(std::string());
  out.html_url = html_url.value_or(std::string());
  out.notes_markdown = notes_markdown.value_or(std::string());
  for (CatalogAsset& asset : assets) {
    // The limit counts kept assets, not listed ones. The entries skipped below for lack of a name
    // or URL take no slot, and once the limit is reached the rest are dropped without an error.
    if (out.assets.size() == MAX_FEED_ASSETS) break;
    if (!asset.name || !asset.download_url) continue;
    // The hash is handed on whether or not it is present, and its form is not examined here.
    out.assets.push_back(FeedAsset{std::move(*asset.name), asset.size_bytes, std::move(*asset.download_url),
                                   std::move(asset.sha256)});
  }
  out.prerelease = prerelease;
  return out;
}

std::optional<FeedApp> CatalogReleases::into_feed_app(std::optional<std::string> repo,
                                                      std::optional<std::int64_t> catalog_time) && {
  const auto convert = [](std::optional<CatalogRelease>& r) {
    // The parameter is a non-const reference because the release is moved from. A refused release
    // looks the same as a channel that was never listed.
    return r ? std::move(*r).into_feed_release() : std::nullopt;
  };
  FeedApp app;
  app.stable = convert(stable);
  app.prerelease = convert(prerelease);
  app.nightly = convert(nightly);
  // One usable channel is enough to keep the app; with none there is no entry at all.
  if (!app.stable && !app.prerelease && !app.nightly) return std::nullopt;
  // A repo that owner_name_repo rejects is left out, and the app keeps its releases.
  if (repo && owner_name_repo(*repo)) app.repo = std::move(repo);
  app.fetched_at = catalog_time;
  return app;
}

namespace {

// A signed catalog must say it is one: the maker signs other documents with the same key, and
// those must not pass for a catalog with no apps.
std::optional<std::string> missing_member(const toml::table& top) {
  // Tests presence only. The types are checked later by Reader, and an empty "apps" array passes.
  for (std::string_view key : {"generated_at", "apps"})
    if (!top.contains(key)) return fmt::format("missing \"{}\"", key);
  return std::nullopt;
}

std::unexpected<hosted_catalog::Error> refuse(hosted_catalog::ErrorKind kind, std::string sentence) {
  return std::unexpected(hosted_catalog::Error(kind, std::move(sentence)));
}

std::expected<Feed, hosted_catalog::Error> read_catalog(std::string_view text, bool signed_document) {
  using enum hosted_catalog::ErrorKind;
  auto top = detail::parse_toml(text);
  if (!top) return refuse(Toml, std::string(TOML_ERROR) + top.error());
  if (signed_document)
    if (auto missing = missing_member(*top)) return refuse(Toml, std::string(TOML_ERROR) + *missing);
  Reader reader;
  CatalogDocument doc = reader.document(*top);
  // Must come before doc is used, since a mistyped value looks like an absent one in it.
  if (!reader.error.empty()) return refuse(Toml, std::string(TOML_ERROR) + reader.error);

  Feed feed;
  feed.signed_catalog = true;
  feed.fetched_at = instant(doc.generated_at);
  // Holds the lower-cased IDs met so far, including those of apps that end up with no entry in the
  // feed.
  std::set<std::string> reserved;
  if (doc.launcher) {
    const std::string key = lower_case(doc.launcher->id.value_or(std::string(catalog::LAUNCHER_APP_ID)));
    // Reserved before the releases are looked at, so an app cannot take the launcher's ID even
    // when the launcher lists no release.
    reserved.insert(key);
    if (doc.launcher->releases) {
      if (auto entry = std::move(*doc.launcher->releases).into_feed_app(doc.launcher->repo, feed.fetched_at)) {
        feed.apps.insert_or_assign(key, std::move(*entry));
      }
    }
  }
  for (CatalogApp& app : doc.apps) {
    // Entries without an ID are passed over before the duplicate test, so several of them do not
    // clash.
    if (!app.id || app.id->empty()) continue;
    std::string key = lower_case(*app.id);
    // "Notes" and "notes" both become "notes", and the second one refuses the whole catalog
    // instead of replacing the first.
    if (!reserved.insert(key).second) return refuse(Duplicate, "duplicate normalized catalog app ID: " + key);
    if (!app.releases) continue;
    // Has to run before app.repo is moved below. It looks at what the catalog lists: a nightly
    // that is listed but later refused for its tag is not an omission. An app can be noted here
    // and still get no feed entry.
    if (!app.releases->nightly && app.repo) feed.nightly_omissions.insert_or_assign(key, *app.repo);
    if (auto entry = std::move(*app.releases).into_feed_app(std::move(app.repo), feed.fetched_at)) {
      feed.apps.insert_or_assign(std::move(key), std::move(*entry));
    }
  }
  return feed;
}

}  // namespace

// Checks no signature and demands no members, so a document without "apps" gives a feed with no
// apps.
std::expected<Feed, hosted_catalog::Error> Feed::parse_catalog_toml(std::string_view text) {
  return read_catalog(text, false);
}

std::expected<Feed, hosted_catalog::Error> Feed::parse_signed_catalog(std::string_view document,
                                                                    std::string_view signature) {
  const auto key = hosted_catalog::pinned_key();
  if (!key) return std::unexpected(key.error());
  return parse_signed_catalog_with_key(document, signature, *key);
}

std::expected<Feed, hosted_catalog::Error> Feed::parse_signed_catalog_with_key(std::string_view document,
                                                                               std::string_view signature,
                                                                               const hosted_catalog::PublicKey& key) {
  // The signature covers the raw bytes, so it is checked before anything interprets them. The
  // UTF-8 test follows, and only then does the parser see the text.
  if (auto checked = hosted_catalog::check_signature(document, signature, hosted_catalog::CATALOG_LIMIT, key);
      !checked) {
    return std::unexpected(checked.error());
  }
  if (!tovrin_i18n::utf8::valid(document)) return refuse(hosted_catalog::ErrorKind::NotUtf8, "catalog is not UTF-8");
  return read_catalog(document, true);
}

}  // namespace palevo_launcher_core::feed
