/*
 * Turns the entries of a parsed feed into releases and answers which stable, prerelease or nightly
 * release an app has at a given time. Each of the three answer methods first asks fresh_entry for
 * a usable entry and the repository it belongs to, then has to_release check the tag and filter
 * links against that repository. Renames are resolved before the entry's repository is compared,
 * so an app whose repository moved still matches. The methods are const and take the current time
 * as an argument, so they keep nothing between calls.
 */
#include "palevo_launcher_core/feed.hpp"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "palevo_launcher_core/catalog.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::feed {
namespace {

constexpr std::size_t MAX_RELEASE_NAME = 120;
constexpr std::size_t MAX_NOTES = 65536;
constexpr int MAX_RENAME_STEPS = 8;

// Changes only A to Z and ignores the locale, so bytes of multi-byte UTF-8 characters pass through
// untouched.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A SHA-256 digest is 32 bytes, thus 64 hex digits. Anything else counts as no digest at all, and
// a good one is lowered so that digests can be compared as plain strings.
std::optional<std::string> digest_of(const std::optional<std::string>& text) {
  if (!text || text->size() != 64 || !std::all_of(text->begin(), text->end(), hex_digit)) return std::nullopt;
  std::string out = *text;
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  // A difference overflows only when the signs differ, so the sign of b tells the direction:
  // INT64_MAX - (-1) is held at INT64_MAX. An extreme timestamp thus reads as very old or very new
  // instead of wrapping round.
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

// Lowers plain ASCII byte by byte and hands anything else to ICU. If ICU reports a failure, the
// text comes back unchanged, so callers always get a usable string.
std::string lower_case(std::string_view text) {
  // Most ids are plain ASCII; ICU is only needed past it.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale selects ICU's root rules, so the result does not depend on the user's
  // language.
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(text);
  std::string out(text.size() * 3 + 4, '\0');
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t written = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                              text.data(), length, &status);
  // On overflow ICU returns the length it needs. The status must be reset first, because ICU
  // functions do nothing when they are given a failed status.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(written), '\0');
    written = ucasemap_utf8ToLower(map.get(), out.data(), written, text.data(), length, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// Accepts exactly one slash with a real name on both sides: "a/b" passes, while "a", "a/b/c", "/b"
// and "a/.." do not.
bool owner_name_repo(std::string_view repo) {
  const auto slash = repo.find('/');
  if (slash == std::string_view::npos || repo.find('/', slash + 1) != std::string_view::npos) return false;
  const auto owner = repo.substr(0, slash);
  const auto name = repo.substr(slash + 1);
  const auto part_ok = [](std::string_view p) { return !p.empty() && p != "." && p != ".."; };
  return part_ok(owner) && part_ok(name);
}

// Returns nullopt only for a bad tag. A bad asset is just left out, so a release may come back
// with an empty asset list.
std::optional<release::Release> FeedRelease::to_release(std::string_view repo,
                                                        const std::optional<std::string>& mirror) const {
  auto version = version::parse(tag);
  if (!version || !release::valid_tag(tag)) return std::nullopt;
  release::Release out;
  out.version = std::move(version);
  out.tag = tag;
  out.name = name.empty() ? tag : detail::cut_text(name, MAX_RELEASE_NAME);
  // Tries the feed's own link, then the tag page built from the repository, then the general
  // releases page, so html_url always gets a value.
  if (auto page = release::safe_release_html_url(repo, html_url)) {
    out.html_url = std::move(*page);
  } else if (auto tag_page = release::safe_release_html_url(repo, release::tag_page_prefix(repo) + tag)) {
    out.html_url = std::move(*tag_page);
  } else {
    out.html_url = release::releases_page(repo);
  }
  out.notes = detail::cut_text(notes_markdown, MAX_NOTES);
  out.published_at = published_at;
  out.prerelease = prerelease;
  const std::string base = release::download_base(repo);
  for (const FeedAsset& asset : assets) {
    if (!release::valid_file_name(asset.name)) continue;
    const std::string_view link = asset.download_url;
    // An exact match ties the link to this repository, tag and file name; a link to another
    // release of the same repository is dropped. Mirror links are checked only by
    // download_url_under_mirror.
    const bool in_repo = release::download_url_under(link, base) && link == base + tag + "/" + asset.name;
    const bool in_mirror = !in_repo && mirror && release::download_url_under_mirror(link, *mirror);
    if (!in_repo && !in_mirror) continue;
    out.assets.push_back(release::Asset{asset.name, asset.size_bytes, asset.download_url, digest_of(asset.sha256)});
  }
  return out;
}

// Follows renames as a chain: with a/x to a/y and a/y to a/z, an app listed under a/x ends at a/z.
// The step limit makes a circular list end too, and the first matching rename wins.
std::string Feed::repo_for(const catalog::TovrinApp& app) const {
  std::string current(app.repo);
  for (int step = 0; step < MAX_RENAME_STEPS; ++step) {
    const auto it = std::find_if(repo_renames.begin(), repo_renames.end(),
                                 [&](const RepoRename& r) { return ascii_iequals(r.old_name, current); });
    if (it == repo_renames.end() || ascii_iequals(it->new_name, current)) break;
    current = it->new_name;
  }
  return current;
}

// The returned pointer refers into apps, so it is valid only while this Feed lives and the entry
// stays in place. The id is looked up as given, and Feed::parse stores lowered keys.
std::optional<FreshEntry> Feed::fresh_entry(const catalog::TovrinApp& app, std::int64_t now) const {
  const auto it = apps.find(std::string(app.id));
  if (it == apps.end() || !it->second.fetched_at) return std::nullopt;
  const FeedApp& entry = it->second;
  // The age limit applies only without a mirror; a mirrored feed is used however old it is.
  if (!mirror && saturating_sub(now, *entry.fetched_at) > FRESH_SECONDS) return std::nullopt;
  std::string repo = repo_for(app);
  // An entry that names no repository is accepted as it is. One that names a different repository
  // counts only if it is the app's alternative, and links are then checked against that one.
  if (entry.repo && !ascii_iequals(*entry.repo, repo)) {
    if (!app.alt_repo || !ascii_iequals(*entry.repo, *app.alt_repo)) return std::nullopt;
    repo = std::string(*app.alt_repo);
  }
  return FreshEntry{&entry, std::move(repo)};
}

FeedAnswer Feed::answer(const catalog::TovrinApp& app, std::int64_t now) const {
  const auto fresh = fresh_entry(app, now);
  if (!fresh) return {};
  if (!fresh->app->stable) {
    // With an alternative repository, a missing stable entry proves nothing about the other place,
    // so the answer stays open.
    return FeedAnswer{app.alt_repo ? FeedAnswer::Kind::NoAnswer : FeedAnswer::Kind::NoStableRelease, std::nullopt};
  }
  auto found = fresh->app->stable->to_release(fresh->repo, mirror);
  if (!found) return {};
  return FeedAnswer{FeedAnswer::Kind::Found, std::move(found)};
}

std::optional<release::Release> Feed::answer_prerelease(const catalog::TovrinApp& app, std::int64_t now) const {
  const auto fresh = fresh_entry(app, now);
  if (!fresh) return std::nullopt;
  const auto convert = [&](const std::optional<FeedRelease>& r) {
    return r ? r->to_release(fresh->repo, mirror) : std::nullopt;
  };
  auto stable = convert(fresh->app->stable);
  auto pre = convert(fresh->app->prerelease);
  if (!stable) return pre;
  if (!pre) return stable;
  // Reading both versions is sound because to_release returns a release only after parsing its
  // version. On a tie the stable release wins.
  return version::is_newer(*pre->version, *stable->version) ? pre : stable;
}

std::optional<release::Release> Feed::answer_nightly(const catalog::TovrinApp& app, std::int64_t now) const {
  const auto fresh = fresh_entry(app, now);
  if (!fresh || !fresh->app->nightly) return std::nullopt;
  auto nightly = fresh->app->nightly->to_release(fresh->repo, mirror);
  if (!nightly || !release::is_nightly(*nightly)) return std::nullopt;
  // A nightly needs something to verify a download by: a checksum file or at least one asset with
  // a valid digest.
  const bool evidence = std::any_of(nightly->assets.begin(), nightly->assets.end(), [](const release::Asset& a) {
    return a.name == release::SUMS_FILE_NAME || a.sha256.has_value();
  });
  if (!evidence) return std::nullopt;
  return nightly;
}

}  // namespace palevo_launcher_core::feed
