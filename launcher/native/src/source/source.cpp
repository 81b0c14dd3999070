/*
 * Finds releases on GitHub and remembers them. A request for the newest release goes to the API
 * first; without an answer there, plain requests turn to the web site's latest-release redirect
 * and then to the cache, while requests that admit pre-releases go straight to the cache. Version
 * lists come from the API and are reused by age. The cache, the pauses and the file writes have
 * separate mutexes, so network and disk work runs without the cache lock. Answers change the cache
 * in memory, and save writes it to disk.
 */
#include "palevo_launcher_native/source/source.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <variant>

#include <fmt/format.h>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/host/process.hpp"

namespace palevo_launcher_native::source {
namespace {

namespace release = palevo_launcher_core::release;
using json = nlohmann::json;
using ordered = nlohmann::ordered_json;
using Found = LatestRelease::Found;
using NoRelease = LatestRelease::NoRelease;
using Failed = LatestRelease::Failed;

tovrin_log::Logger LOG{"palevo_launcher_native::source"};

constexpr std::string_view PAGES_RECENTLY_DOWN = "GitHub's web site couldn't be reached a moment ago";
constexpr std::string_view PAGES_ELSEWHERE =
    "the latest-release redirect went somewhere other than GitHub's own release pages";

// Stops at the largest or smallest 64-bit value instead of overflowing, so a pause computed from
// an extreme time stays a valid time.
std::int64_t add(std::int64_t t, std::int64_t d) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(t, d, &out)) {
    return d > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// A repo can hold two entries, one for each kind of request: for "a/b" the keys are "a/b" and
// "a/b+pre".
std::string key_for(std::string_view repo, bool prereleases) {
  return prereleases ? fmt::format("{}+pre", repo) : std::string(repo);
}

bool is_nightly_build(const Release& r) { return !release::ordinary_release_allowed(r); }

// No release is an answer of its own here, distinct from Failed, and it can be cached and returned
// like a found one.
LatestRelease latest_of(const std::optional<Release>& r) {
  if (r) return LatestRelease{Found{*r}};
  return LatestRelease{NoRelease{}};
}

// False both for an empty optional and for a remembered NoRelease, so callers go on to the
// alternate repo in either case.
bool found(const std::optional<LatestRelease>& l) { return l && std::holds_alternative<Found>(l->value); }

// Works on a copy, so the priority and the other settings carry over to the alternate repo and the
// caller's query stays as it was.
ReleaseQuery for_repo(ReleaseQuery query, const std::string& repo) {
  query.repo = repo;
  return query;
}

// The library counts unsigned numbers as integers too, hence the separate tests. Fractions, and
// unsigned values that don't fit in a signed 64-bit integer, give nothing.
std::optional<std::int64_t> integer(const json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;
}

// The etag and release members may be absent, but prereleases and fetched_at are required, since
// an entry can't be matched to its kind of request or dated without them.
std::optional<Entry> entry_from_json(const json& v) {
  if (!v.is_object()) return std::nullopt;
  Entry e;
  if (auto it = v.find("etag"); it != v.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    e.etag = it->get<std::string>();
  }
  if (auto it = v.find("release"); it != v.end()) {
    // Two layers: the outer one tells whether the JSON was readable, the inner one whether it
    // names a release.
    auto r = release::optional_release_from_json(*it);
    if (!r) return std::nullopt;
    e.release = std::move(*r);
  }
  auto pre = v.find("prereleases");
  auto at = v.find("fetched_at");
  if (pre == v.end() || !pre->is_boolean() || at == v.end()) return std::nullopt;
  auto t = integer(*at);
  if (!t) return std::nullopt;
  e.prereleases = pre->get<bool>();
  e.fetched_at = *t;
  return e;
}

}  // namespace

// --- the cache file ---

std::expected<std::string, Error> encode(const CacheFile& cache) {
  ordered entries = ordered::object();
  for (const auto& [key, e] : cache.entries) {
    ordered o = ordered::object();
    o["etag"] = e.etag ? ordered(*e.etag) : ordered(nullptr);
    o["release"] = release::to_json(e.release);
    o["prereleases"] = e.prereleases;
    o["fetched_at"] = e.fetched_at;
    entries[key] = std::move(o);
  }
  ordered out = ordered::object();
  out["entries"] = std::move(entries);
  out["versions"] = release::cache_to_json(cache.versions);
  try {
    return out.dump();
  } catch (const json::exception& e) {  // text from the code host that is not UTF-8
    return std::unexpected(Error(ErrorKind::Unwritable, e.what()));
  }
}

// One bad entry refuses the whole file, and the constructor then keeps its empty cache. Only the
// versions member may be absent.
std::optional<CacheFile> decode(std::string_view text) {
  auto value = tovrin_json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  auto entries = value->find("entries");
  if (entries == value->end() || !entries->is_object()) return std::nullopt;
  CacheFile out;
  for (const auto& [key, v] : entries->items()) {
    auto e = entry_from_json(v);
    if (!e) return std::nullopt;
    out.entries.emplace(key, std::move(*e));
  }
  if (auto versions = value->find("versions"); versions != value->end()) {
    auto map = release::cache_from_json(*versions);
    if (!map) return std::nullopt;
    out.versions = std::move(*map);
  }
  return out;
}

// Rounds up to whole minutes and says at least 1: 60 seconds ahead gives 1, 61 gives 2, and a time
// already past gives 1. Testing the remainder avoids adding 59 to a value that may be at the
// 64-bit maximum.
std::string over_budget_why(std::int64_t until, std::int64_t now) {
  std::int64_t ahead = 0;
  if (__builtin_sub_overflow(until, now, &ahead)) {
    ahead = until > now ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  const std::int64_t minutes = ahead <= 0 ? 1 : std::max<std::int64_t>(1, ahead / 60 + (ahead % 60 != 0));
  return fmt::format("The launcher has used its GitHub requests for now; try again in {} min.", minutes);
}

// Counts the raw elements of the page, nightly builds included. Callers compare this with the page
// size they asked for, and a shorter page is the last one; a count of the releases left after
// parsing couldn't show that.
std::expected<std::size_t, Error> page_len(std::string_view body) {
  auto value = tovrin_json::parse(body);
  if (!value)
    return std::unexpected(
        Error(ErrorKind::Unreadable, fmt::format("unreadable answer from GitHub ({})", value.error().to_string())));
  if (!value->is_array()) return std::unexpected(Error(ErrorKind::Unreadable, "unexpected answer from GitHub"));
  return value->size();
}

// --- the source ---

GitHubSource::GitHubSource(github_api::Api api, std::filesystem::path cache_path, Endpoints endpoints,
                           std::function<std::int64_t()> now)
    : api_(std::move(api)),
      path_(std::move(cache_path)),
      endpoints_(std::move(endpoints)),
      now_(now ? std::move(now) : [] { return palevo_launcher_native::now(); }) {
  // Never waits on a FIFO put in the cache's place. The cache holds what the code host answered,
  // so one answer's cap holds it too.
  auto text = paths::read_file(path_, github_api::ANSWER_CAP);
  // With no readable cache file the source starts empty, and its first requests carry no tag.
  if (!text) return;
  if (auto cache = decode(*text)) cache_ = std::move(*cache);
}

// Clamps a clock before the epoch to 0, so stored times and pauses never start from a negative
// time.
std::int64_t GitHubSource::now() const { return std::max<std::int64_t>(0, now_()); }

CacheFile GitHubSource::snapshot() const {
  std::lock_guard lock(cache_mutex_);
  return cache_;
}

// An entry under the plain key may still hold an answer with pre-releases, and a held release may
// be a nightly build; neither is given out. The result is a copy, so callers can use it after the
// lock is gone.
std::optional<Entry> GitHubSource::entry(const ReleaseQuery& query, bool prereleases) const {
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.entries.find(key_for(query.repo, prereleases));
  if (it == cache_.entries.end()) return std::nullopt;
  const Entry& e = it->second;
  if (e.prereleases != prereleases || (e.release && is_nightly_build(*e.release))) return std::nullopt;
  return e;
}

void GitHubSource::store(const std::string& repo, Entry entry) {
  std::lock_guard lock(cache_mutex_);
  auto plain = cache_.entries.find(repo);
  if (plain != cache_.entries.end() && plain->second.prereleases) {
    // An answer with pre-releases left under the plain key moves to its own key before a plain
    // answer takes the place, and gives way to a newer answer of its own kind.
    if (entry.prereleases) cache_.entries.erase(plain);
    else cache_.entries[key_for(repo, true)] = plain->second;
  }
  // std::move is only a cast here: the key is worked out from entry.prereleases before the
  // assignment takes the contents.
  cache_.entries[key_for(repo, entry.prereleases)] = std::move(entry);
}

// The field is passed by reference so that it is read under the lock; m must be the mutex that
// guards it. A pause that ends exactly now counts as over.
std::optional<std::int64_t> GitHubSource::ahead(std::mutex& m, const std::optional<std::int64_t>& at) const {
  std::lock_guard lock(m);
  if (at && *at > now()) return at;
  return std::nullopt;
}

// Looks at the server's pause alone. A used-up local budget doesn't stop the call here; it shows
// up as OverBudget in the API's answer.
bool GitHubSource::limited() const { return ahead(server_mutex_, server_pause_).has_value(); }

void GitHubSource::note_over_budget(std::int64_t until) {
  std::lock_guard lock(budget_mutex_);
  budget_pause_ = until;
}

void GitHubSource::pause_for_rate_limit(std::optional<std::int64_t> until) {
  const std::int64_t t = now();
  // Without a time from the server the pause lasts RATE_LIMIT_PAUSE, and a time far ahead is cut
  // to RATE_LIMIT_PAUSE_CAP from now. There is no lower bound, so a time already past leaves a
  // pause that is over at once, a case latest_one handles.
  const std::int64_t pause = std::min(until.value_or(add(t, RATE_LIMIT_PAUSE)), add(t, RATE_LIMIT_PAUSE_CAP));
  std::lock_guard lock(server_mutex_);
  server_pause_ = pause;
}

// Takes the two locks one after the other and never holds both, so their order can't cause a
// deadlock.
std::optional<std::int64_t> GitHubSource::rate_limited_until() {
  std::optional<std::int64_t> server, budget;
  {
    std::lock_guard lock(server_mutex_);
    server = server_pause_;
  }
  {
    std::lock_guard lock(budget_mutex_);
    budget = budget_pause_;
  }
  const auto later = std::max(server, budget);  // an empty pause orders before any time
  if (later && *later > now()) return later;
  return std::nullopt;
}

void GitHubSource::save() {
  // save_mutex_ is held through the write, so an older snapshot can't land on top of a newer one.
  // cache_mutex_ is held just for the encoding, which keeps readers from waiting on the disk.
  // Callers must not hold cache_mutex_, as it is locked again here.
  std::lock_guard saving(save_mutex_);
  std::expected<std::string, Error> text;
  {
    std::lock_guard lock(cache_mutex_);
    text = encode(cache_);
  }
  // Text that can't be encoded leaves the file on disk as it was.
  if (!text) {
    LOG.warn("release cache: {}", text.error().message());
    return;
  }
  if (auto written = paths::write_atomic(path_, *text); !written)
    LOG.warn("release cache: {}", written.error().message());
}

// --- newest release ---

Answer GitHubSource::latest(const ReleaseQuery& query, bool prereleases) {
  Answer first = latest_one(query, prereleases);
  // The alternate repo is tried only after a definite NoRelease. A failure doesn't show that the
  // first repo is empty, so it is returned as it is.
  if (std::holds_alternative<NoRelease>(first.latest.value) && query.alt_repo) {
    return latest_one(for_repo(query, *query.alt_repo), prereleases);
  }
  return first;
}

// What the API steps leave: an answer, a reason to look elsewhere, or neither (rate-limited).
struct GitHubSource::Outcome {
  std::optional<Answer> answer;
  std::optional<std::string> reason;
};

Answer GitHubSource::latest_one(const ReleaseQuery& query, bool prereleases) {
  const std::string& repo = query.repo;
  // During a server pause no API request is sent. The release pages stand in for plain requests,
  // but requests that admit pre-releases have just the cache to turn to.
  if (limited()) {
    if (prereleases) return cached_fallback(query, true, std::string(REQUEST_LIMIT_REACHED));
    return release_pages(query, std::nullopt);
  }
  const std::size_t page_size = query.own_suite_app ? WIDE_PAGE : NARROW_PAGE;
  const std::string first_url = prereleases
                                    ? fmt::format("{}/repos/{}/releases?per_page={}", endpoints_.api, repo, page_size)
                                    : fmt::format("{}/repos/{}/releases/latest", endpoints_.api, repo);
  // Kept for the whole call: its tag makes the request conditional, and a NotModified answer is
  // then served from this same copy, even if another thread has changed the cache meanwhile.
  const std::optional<Entry> saved = entry(query, prereleases);
  const auto asked = api_.get(first_url, saved ? saved->etag : std::nullopt, query.priority);

  // A release (or none) that the code host gave, with the tag to keep.
  auto answered = [&](std::optional<Release> r, std::optional<std::string> etag) -> Outcome {
    // A nightly build is turned into a reason rather than an answer and isn't stored, so the
    // fallbacks run and an earlier ordinary entry stays in place.
    if (r && is_nightly_build(*r)) return {std::nullopt, std::string(NIGHTLY_NOT_CACHED)};
    store(repo, Entry{r, std::move(etag), now(), prereleases});
    return {Answer{latest_of(r), AnswerOrigin::Api}, std::nullopt};
  };
  auto over_budget = [&](std::int64_t until) -> Outcome {
    note_over_budget(until);
    return {std::nullopt, over_budget_why(until, now())};
  };
  auto rate_limited = [&](std::optional<std::int64_t> until) -> Outcome {
    pause_for_rate_limit(until);
    // Both members stay empty while the server's pause holds; the code after scan then puts the
    // request-limit text in the reason's place.
    if (limited()) return {};
    // A pause already over is no reason to wait; the local budget may still be one.
    if (auto b = ahead(budget_mutex_, budget_pause_)) return {std::nullopt, over_budget_why(*b, now())};
    return {};
  };

  auto scan = [&]() -> Outcome {
    if (!asked) return {std::nullopt, asked.error().text};
    return std::visit(
        [&](const auto& a) -> Outcome {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, github_api::Fresh>) {
            if (!prereleases) {
              auto r = release::parse_github_release(a.body, repo);
              if (!r) return {std::nullopt, std::move(r.error().text)};
              return answered(std::move(*r), a.etag);
            }
            auto best = release::parse_github_release_list(a.body, repo);
            if (!best) return {std::nullopt, std::move(best.error().text)};
            if (*best) return answered(std::move(*best), a.etag);
            // A full page without an ordinary release says nothing about older ones. If page_size
            // were 30 and page one held 30 nightly builds, page two is asked; 12 more nightly
            // builds there would end the list, and the answer is NoRelease.
            auto n = page_len(a.body);
            if (!n) return {std::nullopt, n.error().text};
            if (*n < page_size) return answered(std::nullopt, std::nullopt);
            for (int page = 2; page <= MAX_PAGES; ++page) {
              const auto more = api_.get(fmt::format("{}&page={}", first_url, page), std::nullopt, query.priority);
              if (!more) return {std::nullopt, more.error().text};
              // Page one was just read and this request carried no tag, so neither answer fits a
              // list that stayed the same; the scan gives up rather than mix two states of it.
              if (std::holds_alternative<github_api::NotModified>(*more) ||
                  std::holds_alternative<github_api::NotFound>(*more)) {
                return {std::nullopt, std::string(LIST_CHANGED)};
              }
              if (auto* r = std::get_if<github_api::RateLimited>(&*more)) return rate_limited(r->until);
              if (auto* o = std::get_if<github_api::OverBudget>(&*more)) return over_budget(o->until);
              const auto& body = std::get<github_api::Fresh>(*more).body;
              auto found_here = release::parse_github_release_list(body, repo);
              if (!found_here) return {std::nullopt, std::move(found_here.error().text)};
              // Stored without a tag: the saved tag is sent with first_url next time, and a tag
              // for a later page doesn't belong to that address.
              if (*found_here) return answered(std::move(*found_here), std::nullopt);
              auto len = page_len(body);
              if (!len) return {std::nullopt, len.error().text};
              if (*len < page_size) return answered(std::nullopt, std::nullopt);
            }
            // Stores nothing, because an ordinary release may lie beyond the last page read and a
            // stored NoRelease would hide it.
            return {std::nullopt, fmt::format("Nightly builds fill the first {} release pages; the newest ordinary "
                                              "release is unknown and nothing was cached.",
                                              MAX_PAGES)};
          } else if constexpr (std::is_same_v<A, github_api::NotModified>) {
            if (!saved) return {std::nullopt, std::string(NOTHING_SAVED)};
            // The release and its tag stay and only the time is renewed, so the next request can
            // be conditional again.
            Entry again = *saved;
            again.fetched_at = now();
            store(repo, again);
            return {Answer{latest_of(again.release), AnswerOrigin::Api}, std::nullopt};
          } else if constexpr (std::is_same_v<A, github_api::NotFound>) {
            // Replaces a release remembered under this key, so a later fallback doesn't bring back
            // one that GitHub no longer gives.
            store(repo, Entry{std::nullopt, std::nullopt, now(), prereleases});
            return {Answer{LatestRelease{NoRelease{}}, AnswerOrigin::Api}, std::nullopt};
          } else if constexpr (std::is_same_v<A, github_api::RateLimited>) {
            return rate_limited(a.until);
          } else {
            return over_budget(a.until);
          }
        },
        *asked);
  };

  Outcome out = scan();
  if (out.answer) return std::move(*out.answer);
  // The release pages are of no use here, since their redirect leads to the newest ordinary
  // release and would pass over a newer pre-release.
  if (prereleases) return cached_fallback(query, true, out.reason.value_or(std::string(REQUEST_LIMIT_REACHED)));
  if (out.reason) LOG.info("{}: the GitHub API didn't answer ({}); trying the release pages", repo, *out.reason);
  return release_pages(query, std::move(out.reason));
}

Answer GitHubSource::release_pages(const ReleaseQuery& query, std::optional<std::string> reason) {
  const std::string& repo = query.repo;
  // The reason from the API steps becomes the failure text; what went wrong with the pages is only
  // logged. Either way a cached answer is preferred to a failure.
  auto fail = [&](std::string_view why) {
    LOG.warn("{}: release pages: {}", repo, why);
    return cached_fallback(query, false, reason.value_or(std::string(REQUEST_LIMIT_REACHED)));
  };
  if (ahead(pages_mutex_, pages_pause_)) return fail(PAGES_RECENTLY_DOWN);

  auto location = api_.http().redirect_target(fmt::format("{}/{}/releases/latest", endpoints_.web, repo));
  if (!location) {
    const std::string& e = location.error().text;
    // Only an unreachable site starts the pause, which spares the next calls another wait on a
    // dead connection. The block releases pages_mutex_ before the cache is consulted.
    if (location.error().kind == http::ErrorKind::Unreachable) {
      std::lock_guard lock(pages_mutex_);
      pages_pause_ = add(now(), PAGES_PAUSE);
    }
    return fail(e);
  }
  const std::string list_page = release::releases_page(repo);
  // With no release to point at, the site gives no redirect or one to the list page, with or
  // without a final slash. This answer isn't stored, so a cached entry stays.
  if (!*location || **location == list_page || **location == list_page + "/") {
    return Answer{LatestRelease{NoRelease{}}, AnswerOrigin::Pages};
  }
  const auto tag = release::tag_from_redirect(**location, repo);
  if (!tag) return fail(PAGES_ELSEWHERE);

  // The redirect names the tag already held, so the cached release is returned without downloading
  // the checksum file.
  if (auto plain = entry(query, false); plain && plain->release && plain->release->tag == *tag) {
    return Answer{LatestRelease{Found{std::move(*plain->release)}}, AnswerOrigin::Pages};
  }
  auto sums = api_.http().get_text(
      fmt::format("{}/{}/releases/download/{}/{}", endpoints_.web, repo, *tag, release::SUMS_FILE_NAME));
  if (!sums) return fail(sums.error().text);
  // A release without a checksum file is still a release: it is then built from the repo and tag
  // with an empty list.
  const auto listed = *sums ? release::parse_sha256sums(**sums) : std::vector<release::SumEntry>{};
  Release r = release::release_from_sums(repo, *tag, listed);
  if (!release::ordinary_release_allowed(r)) return fail(PAGES_NIGHTLY);
  // No tag is stored, as this answer didn't come from the API; the next API request is therefore
  // unconditional.
  store(repo, Entry{r, std::nullopt, now(), false});
  return Answer{LatestRelease{Found{std::move(r)}}, AnswerOrigin::Pages};
}

// A remembered NoRelease counts as an answer too, so Failed is returned only when the cache gives
// nothing.
Answer GitHubSource::cached_fallback(const ReleaseQuery& query, bool prereleases, std::string reason) {
  if (auto remembered = cached(query, prereleases)) return Answer{std::move(*remembered), AnswerOrigin::Cache};
  return Answer{LatestRelease{Failed{std::move(reason)}}, AnswerOrigin::Cache};
}

// Unlike latest, this goes to the alternate repo also when the first has no entry at all, and
// returns what it finds there even if that is nothing. A fallback for the first repo can therefore
// give the alternate's release.
std::optional<LatestRelease> GitHubSource::cached(const ReleaseQuery& query, bool prereleases) {
  auto one = [&](const ReleaseQuery& q) -> std::optional<LatestRelease> {
    auto e = entry(q, prereleases);
    if (!e) return std::nullopt;
    return latest_of(e->release);
  };
  auto first = one(query);
  if (!found(first) && query.alt_repo) return one(for_repo(query, *query.alt_repo));
  return first;
}

// Asks the web site, not the API, and neither reads nor changes the cache or the pauses. A failed
// request and a repo without releases both give nothing; only the failure is logged.
std::optional<std::string> GitHubSource::newest_tag(std::string_view repo) {
  auto location = api_.http().redirect_target(fmt::format("{}/{}/releases/latest", endpoints_.web, repo));
  if (!location) {
    LOG.debug("{}: couldn't read the latest-release redirect: {}", repo, location.error().message());
    return std::nullopt;
  }
  if (!*location) return std::nullopt;
  return release::tag_from_redirect(**location, repo);
}

// --- version lists ---

std::expected<std::vector<Release>, Error> GitHubSource::versions_within(const ReleaseQuery& query,
                                                                         std::int64_t max_age) {
  auto first = versions_one(query, max_age);
  // An empty list leads on to the alternate repo, while an error is returned at once because the
  // first repo's versions are then unknown.
  if (first && first->empty() && query.alt_repo) return versions_one(for_repo(query, *query.alt_repo), max_age);
  return first;
}

std::expected<std::vector<Release>, Error> GitHubSource::versions_one(const ReleaseQuery& query, std::int64_t max_age) {
  const std::string& repo = query.repo;
  {
    std::lock_guard lock(cache_mutex_);
    if (auto it = cache_.versions.find(repo); it != cache_.versions.end()) {
      std::int64_t age = 0;
      // With a max_age of 300, a list 299 seconds old is reused and one 300 seconds old is fetched
      // again; 0 always fetches. A negative age, after the clock was set back, also fetches.
      if (!__builtin_sub_overflow(now(), it->second.first, &age) && age >= 0 && age < max_age) {
        return it->second.second;
      }
    }
  }
  if (limited()) return std::unexpected(Error(ErrorKind::Limited, std::string(REQUEST_LIMIT_TRY_LATER)));

  const std::string first_url = fmt::format("{}/repos/{}/releases?per_page={}", endpoints_.api, repo, WIDE_PAGE);
  std::vector<Release> list;
  bool complete = false;
  for (int page = 1; page <= MAX_PAGES && !complete; ++page) {
    const std::string url = page == 1 ? first_url : fmt::format("{}&page={}", first_url, page);
    const auto got = api_.get(url, std::nullopt, query.priority);
    if (!got) return std::unexpected(Error(ErrorKind::Fetch, std::move(got.error().text)));
    // NotFound on page one means there are no versions: the empty list counts as complete and is
    // cached. On a later page it is an error, and the pages gathered so far are dropped.
    if (std::holds_alternative<github_api::NotFound>(*got) && page == 1) {
      complete = true;
      break;
    }
    if (std::holds_alternative<github_api::NotFound>(*got) || std::holds_alternative<github_api::NotModified>(*got)) {
      return std::unexpected(Error(ErrorKind::NoList, std::string(NO_VERSION_LIST)));
    }
    if (auto* r = std::get_if<github_api::RateLimited>(&*got)) {
      pause_for_rate_limit(r->until);
      return std::unexpected(Error(ErrorKind::Limited, std::string(REQUEST_LIMIT_TRY_LATER)));
    }
    if (auto* o = std::get_if<github_api::OverBudget>(&*got)) {
      note_over_budget(o->until);
      return std::unexpected(Error(ErrorKind::Limited, over_budget_why(o->until, now())));
    }
    const auto& body = std::get<github_api::Fresh>(*got).body;
    auto releases = release::parse_github_versions(body, repo);
    if (!releases) return std::unexpected(Error(ErrorKind::Unreadable, std::move(releases.error().text)));
    std::move(releases->begin(), releases->end(), std::back_inserter(list));
    auto n = page_len(body);
    if (!n) return std::unexpected(std::move(n.error()));
    const bool last = *n < WIDE_PAGE;
    // Stops at a short page or as soon as the list holds an ordinary version. If page one is full
    // of nightly builds and page two has one ordinary version, the result is both pages, nightly
    // builds included, and older pages are left unread.
    complete = last || std::any_of(list.begin(), list.end(), [](const Release& r) { return !is_nightly_build(r); });
  }
  if (!complete) {
    return std::unexpected(
        Error(ErrorKind::Incomplete, fmt::format("Nightly builds fill the first {} release pages; ordinary versions "
                                                 "could not be listed.",
                                                 MAX_PAGES)));
  }
  {
    // The block frees cache_mutex_ before save() locks it again; without it this thread would
    // deadlock.
    std::lock_guard lock(cache_mutex_);
    cache_.versions[repo] = {now(), list};
  }
  save();
  return list;
}

// --- choices ---

std::optional<LatestRelease> GitHubSource::saved_one(const std::string& repo, const VersionTrack& track,
                                                     bool wide) const {
  // Uses the held list whatever its age, and sends no request. Nothing comes back when no list is
  // held, NoRelease when the list has no version that suits the track.
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.versions.find(repo);
  if (it == cache_.versions.end()) return std::nullopt;
  return latest_of(release::choose_version_with_policy(it->second.second, track, !wide));
}

std::optional<LatestRelease> GitHubSource::saved_choice(const ReleaseQuery& query, const VersionTrack& track) {
  auto first = saved_one(query.repo, track, query.own_suite_app);
  if (!found(first) && query.alt_repo) return saved_one(*query.alt_repo, track, query.own_suite_app);
  return first;
}

Answer GitHubSource::chosen_within(const ReleaseQuery& query, const VersionTrack& track, std::int64_t max_age) {
  if (track.is_stable()) return latest(query, false);
  // A pinned track is served from a held list of any age, so max_age applies only when the version
  // isn't found there.
  if (track.pinned()) {
    if (auto saved = saved_choice(query, track); found(saved)) return Answer{std::move(*saved), AnswerOrigin::Cache};
  }
  auto list = versions_within(query, max_age);
  if (!list) return Answer{LatestRelease{Failed{std::move(list.error().text)}}, AnswerOrigin::Api};
  // The origin is Api for a list within max_age, whether it was fetched just now or taken from the
  // cache.
  return Answer{latest_of(release::choose_version_with_policy(*list, track, !query.own_suite_app)), AnswerOrigin::Api};
}

}  // namespace palevo_launcher_native::source
