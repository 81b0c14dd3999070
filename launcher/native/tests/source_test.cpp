#include "palevo_launcher_native/source/source.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "code_host_peer.hpp"
#include "http_peers.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace source_test {

namespace {

namespace fs = std::filesystem;
namespace http = palevo_launcher_native::http;
namespace github_api = palevo_launcher_native::github_api;
namespace source = palevo_launcher_native::source;
namespace release = palevo_launcher_core::release;
using code_host_peer::CodeHost;
using palevo_launcher_core::protocol::LatestRelease;
using palevo_launcher_core::protocol::Nightly;
using palevo_launcher_core::protocol::Pinned;
using palevo_launcher_core::protocol::Stable;
using source::AnswerOrigin;

// The clock starts here and moves only when a test moves it, so expected times such as NOW + 900
// can be compared exactly.
constexpr std::int64_t NOW = 1'750'000'000;
const std::string APP = "wendmoor/nodric";

std::string tag_of(const source::Answer& a) {
  if (auto* f = std::get_if<LatestRelease::Found>(&a.latest.value)) return f->release.tag;
  if (std::holds_alternative<LatestRelease::NoRelease>(a.latest.value)) return "<none>";
  return "<failed: " + std::get<LatestRelease::Failed>(a.latest.value).reason + ">";
}

// Must stay in step with the text tag_of builds for a failure, since the two are compared
// directly.
std::string failed(const std::string& reason) { return "<failed: " + reason + ">"; }

// Leaves the assets empty; the version comes from the tag, so a tag such as v3.0.0-rc.1 carries
// its pre-release part into it.
release::Release plain_release(const std::string& tag, bool pre = false) {
  release::Release r;
  r.tag = tag;
  r.version = palevo_launcher_core::version::parse(tag);
  r.name = tag;
  r.html_url = "https://github.com/" + APP + "/releases/tag/" + tag;
  r.prerelease = pre;
  return r;
}

// Accepts connections and drops them at once: a web site that can't be reached, counting visits.
class Refuser {
 public:
  Refuser() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        // accept returns an error after the shutdown in the destructor; stop_ also ends the loop
        // if a connection arrives just then, and that one isn't counted as a visit.
        if (c < 0 || stop_) break;
        ++visits;
        ::close(c);
      }
    });
  }
  ~Refuser() {
    // Set before the shutdown, so the thread finds it set however accept returns. The descriptor
    // is closed after the join because the thread uses it until then.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  // The address says https, but connections are dropped before any TLS exchange, so a visit always
  // ends in a connection failure.
  std::string origin() const { return fmt::format("https://127.0.0.1:{}", port_); }
  std::atomic<int> visits{0};

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Source : public ::testing::Test {
 protected:
  // Without a working certificate authority the host's https can't be trusted by the client, so a
  // test stops here rather than failing later for unrelated reasons.
  void SetUp() override { ASSERT_TRUE(ca.ok); }

  // A source on the in-process host, with its own budget of `budget` requests an hour.
  std::unique_ptr<source::GitHubSource> make(std::int64_t budget = 1000, std::optional<std::string> web = {}) {
    http_peers::CleanEnv env;
    http::Options o;
    o.ca_file = ca.ca_cert;
    // The API client and the source read the same clock through this, so moving it ages the cache,
    // the rate-limit pause and the budget window together. A source must not outlive the fixture
    // for the same reason.
    auto api = github_api::Api::create(http::Http::create(std::move(o)),
                                       {.origin = host.origin(), .now = [this] { return clock.load(); }});
    auto client = github_api::Api::with_budget(std::move(api), {std::nullopt, budget});
    // The web pages live on the same host as the API unless a test names another origin, which is
    // how the site is made unreachable while the API still answers.
    return std::make_unique<source::GitHubSource>(std::move(client), cache_path,
                                                  source::Endpoints{host.origin(), web.value_or(host.origin())},
                                                  [this] { return clock.load(); });
  }

  // Replaces the repository's whole list, newest release first. The lock is needed because the
  // host may be answering requests on its own threads.
  void serve(const std::string& repo, std::vector<nlohmann::json> releases) {
    std::lock_guard lock(host.mutex);
    host.repos[repo].releases = std::move(releases);
  }

  static release::ReleaseQuery query(std::string repo = APP, bool wide = false,
                                     std::optional<std::string> alt = std::nullopt) {
    return {std::move(repo), std::move(alt), wide, release::RequestPriority::UserWaiting};
  }

  // The cache file as an independent reader sees it.
  std::string python(const std::string& program) {
    // The cache path reaches the program as sys.argv[1]. If Python fails, its error text is
    // returned in place of the output, so the comparison in the test shows it.
    auto out = palevo_launcher_native::process::run("python3", {"-c", program, cache_path.string()},
                                                    std::chrono::seconds(30));
    return out ? *out : out.error().text;
  }

  // One certificate authority for every case: making keys is the slow part.
  static const http_peers::TestCa& authority() {
    static const http_peers::TestCa made;
    return made;
  }
  const http_peers::TestCa& ca = authority();
  // Built from ca, so it has to be declared after it: members are initialised in the order they
  // are declared.
  CodeHost host{ca};
  tovrin_test_support::TempDir dir;
  // The "cache" folder isn't made by the fixture, so a source starts with no file and saving has
  // to create the folder.
  fs::path cache_path = dir / "cache" / "releases.json";
  std::atomic<std::int64_t> clock{NOW};
};

// --- the cache file ---

TEST(SourceCacheFile, ReadsWhatItWritesAndRefusesWholeFilesOnAnyFault) {
  source::CacheFile cache;
  // One entry has both a release and an entity tag and the other has neither, so the round trip
  // covers present and absent optional values and both flags.
  cache.entries[APP] = {plain_release("v1.2.0"), "W/\"abc\"", NOW, false};
  cache.entries[APP + "+pre"] = {std::nullopt, std::nullopt, NOW - 5, true};
  cache.versions[APP] = {NOW, {plain_release("v1.2.0"), plain_release("v1.1.0")}};
  const auto text = source::encode(cache);
  ASSERT_TRUE(text);
  // None of the sample values contains a blank, so any blank found would come from the layout.
  EXPECT_EQ(text->find_first_of(" \n"), std::string::npos) << "compact";
  EXPECT_TRUE(text->starts_with(R"({"entries":{"wendmoor/nodric":{"etag":"W/\"abc\"","release":{"tag":"v1.2.0")"))
      << *text;
  EXPECT_EQ(source::decode(*text), cache);

  const std::string entry = R"({"etag":null,"release":null,"prereleases":false,"fetched_at":5})";
  struct Case {
    std::string text;
    bool readable;
  };
  // Optional values may be null or left out, unknown keys and trailing blanks are ignored, and a
  // negative time is read as it is. A required field left out, a wrong type, a key given twice or
  // text after the end spoils the whole file, not just its entry. The time 18446744073709551615 is
  // too large for a signed 64-bit number.
  const std::vector<Case> cases = {
      {R"({"entries":{"a/b":{"prereleases":false,"fetched_at":5}}})", true},  // no etag, release or versions
      {R"({"entries":{"a/b":{"etag":"x","prereleases":true,"fetched_at":-3,"other":1}},"versions":{}})" "\n ", true},
      {R"({"entries":{},"versions":{"a/b":[7,[]]},"more":[]})", true},
      {R"({"entries":{"a/b":{"etag":null,"release":null,"prereleases":false}}})", false},  // no fetched_at
      {R"({"entries":{"a/b":{"etag":null,"release":null,"fetched_at":5}}})", false},       // no prereleases
      {R"({"entries":{"a/b":{"etag":7,"prereleases":false,"fetched_at":5}}})", false},
      {R"({"entries":{"a/b":{"release":{"tag":"v1"},"prereleases":false,"fetched_at":5}}})", false},
      {R"({"entries":{"a/b":{"prereleases":false,"fetched_at":1.5}}})", false},
      {R"({"entries":{"a/b":{"prereleases":false,"fetched_at":18446744073709551615}}})", false},
      {R"({"versions":{}})", false},
      {R"({"entries":{},"versions":{"a/b":[7]}})", false},
      {R"({"entries":{"a/b":)" + entry + R"(,"a/b":)" + entry + "}}", false},  // a key given twice
      {R"({"entries":{}} x)", false},
      {R"([])", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(source::decode(c.text).has_value(), c.readable) << c.text;
}

TEST(SourceCacheFile, OverBudgetMinutesAndPageLengths) {
  // Seconds are rounded up to whole minutes and never shown below 1: 60 s gives 1, 61 s gives 2,
  // 3601 s gives 61, and a time already past gives 1.
  const std::vector<std::pair<std::int64_t, std::string>> minutes = {
      {0, "1"}, {60, "1"}, {61, "2"}, {-500, "1"}, {3600, "60"}, {3601, "61"}};
  for (const auto& [ahead, m] : minutes) {
    EXPECT_EQ(source::over_budget_why(NOW + ahead, NOW),
              "The launcher has used its GitHub requests for now; try again in " + m + " min.")
        << ahead;
  }
  // Subtracting -5 from the largest value would overflow, so the difference has to stop at
  // 9223372036854775807 s, which is 153722867280912931 min rounded up. The reverse case must come
  // out as 1 min instead of wrapping to a huge wait.
  EXPECT_EQ(source::over_budget_why(std::numeric_limits<std::int64_t>::max(), -5),
            "The launcher has used its GitHub requests for now; try again in 153722867280912931 min.");
  EXPECT_EQ(source::over_budget_why(std::numeric_limits<std::int64_t>::min(), 5),
            "The launcher has used its GitHub requests for now; try again in 1 min.");
  // Only top-level elements count, so the nested empty list is one of three. Valid JSON that isn't
  // a list and JSON that can't be parsed get different messages but the same kind.
  EXPECT_EQ(source::page_len("[1,{},[]]"), 3u);
  EXPECT_EQ(source::page_len("{}").error().text, "unexpected answer from GitHub");
  EXPECT_TRUE(source::page_len("[1,").error().text.starts_with("unreadable answer from GitHub ("));
  EXPECT_EQ(source::page_len("{}").error().kind, source::ErrorKind::Unreadable);
}

TEST_F(Source, CorruptCacheFileGivesAnEmptyCacheAndIsReplacedOnSave) {
  // The entry lacks both prereleases and fetched_at, so the file is refused as a whole and the
  // source starts empty.
  dir.write("cache/releases.json", R"({"entries":{"wendmoor/nodric":{"etag":null,"release":null}}})");
  auto s = make();
  EXPECT_EQ(s->snapshot(), source::CacheFile{});
  EXPECT_EQ(s->cached(query(), false), std::nullopt);
  serve(APP, {code_host_peer::release(APP, "v2.0.0")});
  ASSERT_EQ(tag_of(s->latest(query(), false)), "v2.0.0");
  s->save();
  // Python's dictionaries keep the order of the file, so printing the key lists checks the order
  // of the fields as well as their names.
  EXPECT_EQ(python("import json,sys; d=json.load(open(sys.argv[1])); "
                   "e=d[\"entries\"][\"wendmoor/nodric\"]; "
                   "print(list(d), list(e), e[\"release\"][\"tag\"], e[\"fetched_at\"], e[\"etag\"][:3])"),
            "['entries', 'versions'] ['etag', 'release', 'prereleases', 'fetched_at'] v2.0.0 1750000000 W/\"\n");
  auto again = make();
  EXPECT_EQ(again->snapshot(), s->snapshot());
}

TEST_F(Source, FailedSaveKeepsTheListAndTheOldFile) {
  serve(APP, {code_host_peer::release(APP, "v2.0.0")});
  // A plain file where the folder belongs makes every save fail. The list must still be returned
  // and kept in memory, and the file in the way must stay untouched.
  dir.write("cache", "a file where the cache folder should be");
  auto s = make();
  auto list = s->versions(query());
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(s->snapshot().versions.at(APP).second, *list);
  EXPECT_EQ(tovrin_test_support::read_file(dir / "cache"), "a file where the cache folder should be");
  EXPECT_EQ(source::Endpoints{}.web, "https://github.com");
}

// --- remembered answers ---

TEST_F(Source, EntryKeysKeepTheirFlagsApart) {
  auto s = make();
  {
    // A plain key holding an answer with pre-releases, as older files have it.
    source::CacheFile old;
    old.entries[APP] = {plain_release("v3.0.0-rc.1", true), std::nullopt, NOW, true};
    const auto text = source::encode(old);
    dir.write("cache/releases.json", *text);
    s = make();
  }
  // The entry sits under the plain key but is marked as including pre-releases. It fits neither
  // question as it stands: the plain one wants the flag off, the other looks under the "+pre" key.
  EXPECT_EQ(s->entry(query(), false), std::nullopt);
  EXPECT_EQ(s->entry(query(), true), std::nullopt);  // only its own key serves an answer

  // Storing the ordinary answer needs the plain key, so the misplaced answer is moved to its own
  // "+pre" key instead of being overwritten. Afterwards both questions are served.
  s->store(APP, {plain_release("v2.0.0"), std::nullopt, NOW, false});
  auto snap = s->snapshot();
  ASSERT_EQ(snap.entries.size(), 2u);
  EXPECT_EQ(snap.entries.at(APP + "+pre").release->tag, "v3.0.0-rc.1");
  EXPECT_EQ(s->entry(query(), true)->release->tag, "v3.0.0-rc.1");
  EXPECT_EQ(s->entry(query(), false)->release->tag, "v2.0.0");

  source::CacheFile again;
  again.entries[APP] = {plain_release("v3.0.0-rc.1", true), std::nullopt, NOW, true};
  dir.write("cache/releases.json", *source::encode(again));
  s = make();
  // Here the new answer belongs under "+pre" itself. The misplaced older one is dropped rather
  // than left beside it, which leaves one entry.
  s->store(APP, {plain_release("v3.0.0-rc.2", true), std::nullopt, NOW, true});
  snap = s->snapshot();
  ASSERT_EQ(snap.entries.size(), 1u);
  EXPECT_EQ(snap.entries.begin()->first, APP + "+pre");

  // A nightly build is never handed out, not even when nothing changed on the host.
  s->store(APP, {plain_release("v9.0.0-nightly.3", true), "W/\"n\"", NOW, false});
  // The entry was stored under the right key with the right flag, so only the nightly tag can be
  // the reason it is held back.
  EXPECT_EQ(s->entry(query(), false), std::nullopt);
  EXPECT_EQ(s->cached(query(), false), std::nullopt);
}

// --- newest release through the API ---

TEST_F(Source, EntityTagsMakeTheSecondAskCheap) {
  serve(APP, {code_host_peer::release(APP, "v2.1.0-beta.1", true), code_host_peer::release(APP, "v2.0.0"),
              code_host_peer::release(APP, "v1.0.0")});
  auto s = make();
  auto first = s->latest(query(), false);
  EXPECT_EQ(tag_of(first), "v2.0.0");
  EXPECT_EQ(first.origin, AnswerOrigin::Api);
  const auto e = s->entry(query(), false);
  ASSERT_TRUE(e && e->etag);
  EXPECT_EQ(e->fetched_at, NOW);
  EXPECT_EQ(e->release->assets.at(0).name, "App-v2.0.0.dmg");

  clock += 100;
  // Read after the first request, so any cost of the second one would show as a difference.
  const auto remaining = host.left();
  auto second = s->latest(query(), false);
  // An answer confirmed by a 304 counts as coming from the API, just like the first one, although
  // the release itself was the remembered one.
  EXPECT_EQ(second, first);
  EXPECT_EQ(host.left(), remaining) << "a 304 costs no rate limit";
  EXPECT_EQ(host.requests(), 2u);
  // A confirmation renews the fetch time too, so the entry counts as 100 s younger than its
  // content.
  EXPECT_EQ(s->entry(query(), false)->fetched_at, NOW + 100);

  auto pre = s->latest(query(), true);
  EXPECT_EQ(tag_of(pre), "v2.1.0-beta.1");
  // With pre-releases wanted, the source reads the release list, 30 to a page, and keeps the
  // answer and its entity tag under a separate key.
  EXPECT_EQ(host.requests_seen().back(), "/repos/wendmoor/nodric/releases?per_page=30");
  EXPECT_TRUE(s->entry(query(), true)->etag);
  EXPECT_EQ(s->latest(query(), true), pre);

  // The host changed: a fresh answer replaces the remembered one.
  serve(APP, {code_host_peer::release(APP, "v2.2.0"), code_host_peer::release(APP, "v2.0.0")});
  // The remembered entity tag no longer matches, so the host sends a full answer.
  EXPECT_EQ(tag_of(s->latest(query(), false)), "v2.2.0");
  EXPECT_EQ(host.requests_to("/wendmoor"), 0u) << "the web pages were never needed";
}

TEST_F(Source, ScanReadsFurtherPagesOnlyPastFullPagesOfNightlies) {
  struct Case {
    bool wide;
    int nightlies;
    std::optional<std::string> ordinary;  // after the nightlies
    std::string expected;
    std::vector<std::string> pages;
  };
  const std::string list = "/repos/wendmoor/nodric/releases?per_page=";
  // A page is 100 long for a wide query and 30 otherwise. With 140 nightlies, page 2 holds only 40
  // and ends the list; 30 fill page 1 exactly, so an empty page 2 is read; 29 leave page 1 short
  // and one request is enough. With 45, page 2 holds 15 nightlies and then v1.4.0. With 150, five
  // full pages use up the limit and v1.4.0 on a sixth is never reached.
  const std::vector<Case> cases = {
      {true, 140, std::nullopt, "<none>", {list + "100", list + "100&page=2"}},
      {false, 30, std::nullopt, "<none>", {list + "30", list + "30&page=2"}},
      {false, 29, std::nullopt, "<none>", {list + "30"}},
      {false, 45, "v1.4.0", "v1.4.0", {list + "30", list + "30&page=2"}},
      {false, 150, "v1.4.0", failed("Nightly builds fill the first 5 release pages; the newest ordinary release is "
                                    "unknown and nothing was cached."),
       {list + "30", list + "30&page=2", list + "30&page=3", list + "30&page=4", list + "30&page=5"}},
  };
  for (const auto& c : cases) {
    std::vector<nlohmann::json> rs;
    // Counting down puts the newest nightly first, as the host lists them, and the ordinary
    // release goes behind them all.
    for (int i = c.nightlies; i > 0; --i) rs.push_back(code_host_peer::nightly(APP, i));
    if (c.ordinary) rs.push_back(code_host_peer::release(APP, *c.ordinary));
    serve(APP, rs);
    host.forget_requests();
    // A cache file would give the new source a remembered answer to fall back on, and the failing
    // case needs none.
    std::filesystem::remove(cache_path);
    auto s = make();
    auto got = s->latest(query(APP, c.wide), true);
    EXPECT_EQ(tag_of(got), c.expected) << c.nightlies;
    EXPECT_EQ(host.requests_seen(), c.pages) << c.nightlies;
    // Asked without the wide flag even for the wide case: the page size isn't part of the key, so
    // both kinds of query share one entry.
    const auto e = s->entry(query(), true);
    if (c.expected.starts_with("<failed")) {
      EXPECT_EQ(e, std::nullopt);
      // A failure is reported with origin Cache, because the cache is the last place that was
      // tried.
      EXPECT_EQ(got.origin, AnswerOrigin::Cache);
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->etag, std::nullopt) << "only a first page that held the answer keeps its tag";
      EXPECT_EQ(got.origin, AnswerOrigin::Api);
    }
  }
}

TEST_F(Source, ListChangingDuringTheScanFallsBackToTheRememberedAnswer) {
  std::vector<nlohmann::json> rs;
  // 100 nightlies fill the first three pages of 30, so the scan is certain to reach page 3, where
  // the 304 waits.
  for (int i = 100; i > 0; --i) rs.push_back(code_host_peer::nightly(APP, i));
  serve(APP, rs);
  host.answer_with([](const httplib::Request& q, httplib::Response& res) {
    // Returning false leaves the request to the host's normal answer; only page 3 is changed.
    if (q.get_param_value("page") != "3") return false;
    res.status = 304;
    return true;
  });
  auto s = make();
  const std::string changed =
      "GitHub's release list changed while it was read; the newest ordinary release is unknown.";
  EXPECT_EQ(tag_of(s->latest(query(), true)), failed(changed));

  // The saved answer is more than a day old and is still used: age doesn't matter when the host
  // gives nothing usable.
  s->store(APP, {plain_release("v1.9.0-rc.1", true), std::nullopt, NOW - 99999, true});
  auto got = s->latest(query(), true);
  EXPECT_EQ(tag_of(got), "v1.9.0-rc.1");
  EXPECT_EQ(got.origin, AnswerOrigin::Cache);
}

TEST_F(Source, NotModifiedWithoutASavedAnswerAndNotFound) {
  // The source has no saved entry at this point, so a 304 has nothing it could confirm and must
  // become an error, not an empty answer.
  host.answer_with([](const httplib::Request&, httplib::Response& res) {
    res.status = 304;
    return true;
  });
  auto s = make(1000, "https://127.0.0.1:1");
  EXPECT_EQ(tag_of(s->latest(query(), true)),
            failed("GitHub said nothing changed, but there's no saved answer"));
  // Removes the handler, so the host answers from its own repositories again.
  host.answer_with(nullptr);
  // A repository the host doesn't know: no release, remembered as such.
  auto none = s->latest(query("wendmoor/gone"), true);
  EXPECT_EQ(tag_of(none), "<none>");
  EXPECT_EQ(none.origin, AnswerOrigin::Api);
  // "No release" is a remembered answer of its own; an empty optional would mean the question had
  // never been answered.
  EXPECT_EQ(s->cached(query("wendmoor/gone"), true), LatestRelease{LatestRelease::NoRelease{}});
}

TEST_F(Source, SecondRepositoryAnswersWhenTheFirstHasNoRelease) {
  serve("wendmoor/old-name", {code_host_peer::release("wendmoor/old-name", "v0.9.0")});
  // The first repository has only a pre-release. An ordinary query finds nothing there and goes on
  // to the second repository, while a query that allows pre-releases stops at the first.
  serve(APP, {code_host_peer::release(APP, "v1.0.0-rc.1", true)});
  auto s = make();
  const auto q = query(APP, false, "wendmoor/old-name");
  EXPECT_EQ(tag_of(s->latest(q, false)), "v0.9.0");
  EXPECT_EQ(tag_of(s->latest(q, true)), "v1.0.0-rc.1");
  // The cached lookup follows the same path as the live one: no release in the first repository,
  // then the second repository's entry.
  EXPECT_EQ(s->cached(q, false), (LatestRelease{LatestRelease::Found{s->entry(query("wendmoor/old-name"), false)->release.value()}}));
}

// --- newest release through the web pages ---

TEST_F(Source, ReleasePagesAnswerWhenTheApiCannot) {
  serve(APP, {code_host_peer::release(APP, "v3.1.0")});
  {
    std::lock_guard lock(host.mutex);
    // One checksum line that can be read and one that can't; the second is skipped without losing
    // the first.
    host.repos[APP].sums["v3.1.0"] = std::string(64, 'a') + "  App-v3.1.0.dmg\nnot a line\n";
  }
  host.answer_with([](const httplib::Request& q, httplib::Response& res) {
    // Only API paths fail, so the web pages on the same host still answer.
    if (!q.path.starts_with("/repos/")) return false;
    res.status = 502;
    return true;
  });
  auto s = make();
  auto got = s->latest(query(), false);
  ASSERT_EQ(tag_of(got), "v3.1.0");
  EXPECT_EQ(got.origin, AnswerOrigin::Pages);
  const auto& r = std::get<LatestRelease::Found>(got.latest.value).release;
  // One asset comes from the checksum line and the other is the checksum list itself. Their links
  // are built on github.com although the pages were read from the test host.
  ASSERT_EQ(r.assets.size(), 2u);
  EXPECT_EQ(r.assets[0].url, "https://github.com/wendmoor/nodric/releases/download/v3.1.0/App-v3.1.0.dmg");
  EXPECT_EQ(r.assets[0].sha256, std::string(64, 'a'));
  // The entity tag belongs to the API's answer, so a release read from the pages is stored without
  // one and the next API request can't be conditional on it.
  EXPECT_EQ(s->entry(query(), false)->etag, std::nullopt);

  // The same tag again: the remembered release answers without the checksum list.
  const auto sums_before = host.requests_to("/wendmoor/nodric/releases/download/");
  EXPECT_EQ(s->latest(query(), false), got);
  EXPECT_EQ(host.requests_to("/wendmoor/nodric/releases/download/"), sums_before);

  // Without a checksum list the release still stands, with the list's own asset only.
  {
    std::lock_guard lock(host.mutex);
    // Goes to the front as the newest release. sums has no entry for v3.2.0, so the host has no
    // checksum list to give for it.
    host.repos[APP].releases.insert(host.repos[APP].releases.begin(), code_host_peer::release(APP, "v3.2.0"));
  }
  auto bare = s->latest(query(), false);
  ASSERT_EQ(tag_of(bare), "v3.2.0");
  EXPECT_EQ(std::get<LatestRelease::Found>(bare.latest.value).release.assets.size(), 1u);
}

TEST_F(Source, ReleasePagesRedirects) {
  struct Case {
    std::string location;
    std::string expected;
    AnswerOrigin origin;
  };
  const std::string api_reason = "GitHub answered HTTP 500";
  // A redirect to the release list, with or without the final slash, means there is no release. A
  // redirect to another owner, a tag starting with a dot or a nightly tag is refused, and then the
  // API's own failure is reported, since it came first.
  const std::vector<Case> cases = {
      {"https://github.com/wendmoor/nodric/releases", "<none>", AnswerOrigin::Pages},
      {"https://github.com/wendmoor/nodric/releases/", "<none>", AnswerOrigin::Pages},
      {"https://github.com/elsewhere/nodric/releases/tag/v1.0.0", failed(api_reason), AnswerOrigin::Cache},
      {"https://github.com/wendmoor/nodric/releases/tag/.hidden", failed(api_reason), AnswerOrigin::Cache},
      {"https://github.com/wendmoor/nodric/releases/tag/v4.0.0-nightly.7", failed(api_reason), AnswerOrigin::Cache},
  };
  serve(APP, {});
  host.answer_with([](const httplib::Request& q, httplib::Response& res) {
    if (!q.path.starts_with("/repos/")) return false;
    res.status = 500;
    return true;
  });
  for (const auto& c : cases) {
    {
      std::lock_guard lock(host.mutex);
      host.repos[APP].latest_location = c.location;
    }
    auto s = make();
    auto got = s->latest(query(), false);
    EXPECT_EQ(tag_of(got), c.expected) << c.location;
    EXPECT_EQ(got.origin, c.origin) << c.location;
    // Nothing read here is stored, not even "no release", unlike the same answer from the API.
    EXPECT_TRUE(s->snapshot().entries.empty()) << c.location;
  }
  // When the pages fail, a remembered answer of any age stands in.
  auto s = make();
  // A fetch time of 0 is as old as an entry can reasonably be, and it still beats a failure.
  s->store(APP, {plain_release("v0.5.0"), std::nullopt, 0, false});
  auto got = s->latest(query(), false);
  EXPECT_EQ(tag_of(got), "v0.5.0");
  EXPECT_EQ(got.origin, AnswerOrigin::Cache);
}

TEST_F(Source, ANightlyPublishedAsLatestIsNeverRemembered) {
  // The nightly isn't marked as a pre-release, so the host names it as its latest. The API's
  // answer is refused, then the pages redirect to the same tag and are refused as well. The source
  // doesn't search on for v1.0.0.
  serve(APP, {code_host_peer::release(APP, "v9.0.0-nightly.4", false), code_host_peer::release(APP, "v1.0.0")});
  auto s = make();
  auto got = s->latest(query(), false);
  EXPECT_EQ(tag_of(got), failed("A Nightly is not an ordinary release, so it was not cached here."));
  EXPECT_EQ(got.origin, AnswerOrigin::Cache);
  EXPECT_EQ(host.requests_to("/wendmoor/nodric/releases/latest"), 1u) << "the pages were asked too";
  EXPECT_TRUE(s->snapshot().entries.empty());
}

TEST_F(Source, UnreachableWebSiteIsLeftAloneForAMinute) {
  Refuser web;
  // The API fails on every request, so each question turns to the web site, and the visits show
  // whether it was really contacted.
  host.answer_with([](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    return true;
  });
  auto s = make(1000, web.origin());
  EXPECT_EQ(tag_of(s->latest(query(), false)), failed("GitHub answered HTTP 500"));
  EXPECT_EQ(web.visits.load(), 1);
  // The pause is counted from the failed visit: at 59 s the site is still left alone, at 60 s it
  // is tried again.
  clock += 59;
  EXPECT_EQ(tag_of(s->latest(query(), false)), failed("GitHub answered HTTP 500"));
  EXPECT_EQ(web.visits.load(), 1);
  clock += 1;
  s->latest(query(), false);
  EXPECT_EQ(web.visits.load(), 2);
  // Asking for the newest tag ignores the pause and contacts the site straight after another
  // failure.
  EXPECT_EQ(s->newest_tag(APP), std::nullopt);  // no pause applies to the tag question
  EXPECT_EQ(web.visits.load(), 3);
}

TEST_F(Source, NewestTagReadsTheRedirect) {
  serve(APP, {code_host_peer::release(APP, "v5.0.0-rc.1", true), code_host_peer::release(APP, "v4.2.1")});
  serve("wendmoor/empty", {});
  auto s = make();
  EXPECT_EQ(s->newest_tag(APP), "v4.2.1");
  EXPECT_EQ(s->newest_tag("wendmoor/empty"), std::nullopt);
  EXPECT_EQ(s->newest_tag("wendmoor/unknown"), std::nullopt);
  // The tag is read from the redirect of the web pages, so the question uses up no API requests.
  // Pre-releases are passed over because the latest-release page doesn't point to them.
  EXPECT_EQ(host.requests_to("/repos/"), 0u);
}

// --- the code host's rate limit and the local budget ---

TEST_F(Source, RateLimitPausesTheApiUntilItsResetAtMostAnHour) {
  serve(APP, {code_host_peer::release(APP, "v2.0.0")});
  struct Case {
    std::optional<std::int64_t> reset;
    std::int64_t until;
  };
  // With no reset time the pause is 900 s. A reset 10,000 s ahead is cut to 3600 s, and one 120 s
  // ahead is used as it is.
  for (const auto& c : std::vector<Case>{{std::nullopt, NOW + 900}, {NOW + 10'000, NOW + 3600}, {NOW + 120, NOW + 120}}) {
    {
      std::lock_guard lock(host.mutex);
      host.remaining = 0;
      host.reset_at = c.reset;
      host.log.clear();
    }
    clock = NOW;
    // A new source starts without the previous case's pause. The answer with pre-releases at the
    // end of each round stays in memory only, so the next round can again expect a failure for
    // that question.
    auto s = make();
    // Without pre-releases the web pages answer; with them nothing is remembered.
    EXPECT_EQ(tag_of(s->latest(query(), false)), "v2.0.0");
    EXPECT_EQ(s->rate_limited_until(), c.until);
    EXPECT_TRUE(s->limited());
    EXPECT_EQ(tag_of(s->latest(query(), true)), failed("GitHub's request limit was reached"));
    const auto paused = s->versions(query());
    EXPECT_EQ(paused.error().text, "GitHub's request limit was reached. Try again later.");
    EXPECT_EQ(paused.error().kind, source::ErrorKind::Limited);
    // The one request is the refused one that started the pause. The second question and the
    // version list are turned away without reaching the host.
    EXPECT_EQ(host.requests_to("/repos/"), 1u) << "no API request while paused";

    // The host's window resets and the pause runs out: the API is asked again.
    {
      std::lock_guard lock(host.mutex);
      host.remaining = 60;
    }
    // The pause ends exactly at the given time, not a second later.
    clock = c.until;
    EXPECT_FALSE(s->limited());
    EXPECT_EQ(s->rate_limited_until(), std::nullopt);
    auto fresh = s->latest(query(), true);
    EXPECT_EQ(tag_of(fresh), "v2.0.0");
    EXPECT_EQ(fresh.origin, AnswerOrigin::Api);
  }
}

TEST_F(Source, ExhaustedBudgetSpeaksInMinutesAndRecovers) {
  serve(APP, {code_host_peer::release(APP, "v2.0.0")});
  auto s = make(2);
  EXPECT_EQ(tag_of(s->latest(query(), true)), "v2.0.0");
  EXPECT_EQ(tag_of(s->latest(query(), true)), "v2.0.0");  // a 304, but the budget counted it
  clock += 30;
  // The wide flag differs from the first two asks, but the entry is the same one, so the
  // remembered answer can stand in when the budget is spent.
  auto refused = s->latest(query(APP, true), true);
  EXPECT_EQ(tag_of(refused), "v2.0.0");
  EXPECT_EQ(refused.origin, AnswerOrigin::Cache);
  // The window runs from the first request at NOW, not from the refusal 30 s later. From that
  // moment 3570 s remain, which is 59.5 min and is shown as 60.
  EXPECT_EQ(s->rate_limited_until(), NOW + 3600);
  EXPECT_FALSE(s->limited()) << "the host itself never refused";
  EXPECT_EQ(s->versions(query()).error().text,
            "The launcher has used its GitHub requests for now; try again in 60 min.");
  // This repository was never asked about, so there is nothing to fall back on and the budget
  // message itself becomes the reason.
  EXPECT_EQ(tag_of(s->latest(query("wendmoor/other"), true)),
            failed("The launcher has used its GitHub requests for now; try again in 60 min."));
  EXPECT_EQ(host.requests_to("/repos/"), 2u);

  // At the very end of the window the budget is whole again, and the next question goes to the
  // host.
  clock = NOW + 3600;
  EXPECT_EQ(s->rate_limited_until(), std::nullopt);
  auto again = s->latest(query(), true);
  EXPECT_EQ(again.origin, AnswerOrigin::Api);
  EXPECT_EQ(host.requests_to("/repos/"), 3u);
}

// --- version lists and choices ---

TEST_F(Source, VersionListsArePagedCachedAndSaved) {
  // A first page of nightly builds only leads to the next page; a page with an ordinary release
  // completes the list.
  std::vector<nlohmann::json> rs;
  for (int i = 100; i > 0; --i) rs.push_back(code_host_peer::nightly(APP, i));
  // Page 1 is filled by the 100 nightlies. Page 2 holds v1.150.0 down to v1.51.0 and completes the
  // list, so the last 50 releases are never read and 200 remain.
  for (int i = 150; i > 0; --i) rs.push_back(code_host_peer::release(APP, fmt::format("v1.{}.0", i)));
  serve(APP, rs);
  auto s = make();
  auto list = s->versions(query());
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 200u);
  EXPECT_EQ(list->front().tag, "v9.0.0-nightly.100");
  EXPECT_EQ(list->back().tag, "v1.51.0");
  EXPECT_EQ(host.requests_seen(), (std::vector<std::string>{"/repos/wendmoor/nodric/releases?per_page=100",
                                                "/repos/wendmoor/nodric/releases?per_page=100&page=2"}));
  // There is no save() call before this: reading a version list writes the cache file by itself.
  EXPECT_EQ(python("import json,sys; v=json.load(open(sys.argv[1]))[\"versions\"][\"wendmoor/nodric\"]; "
                   "print(v[0], len(v[1]), v[1][0][\"tag\"], v[1][0][\"assets\"][0][\"name\"])"),
            "1750000000 200 v9.0.0-nightly.100 App-v9.0.0-nightly.100.dmg\n");

  clock += 3599;
  EXPECT_EQ(s->versions(query()), list);
  EXPECT_EQ(host.requests(), 2u);
  // The list is exactly 3599 s old and the limit is 3599, so an age equal to the limit is already
  // too old. Fetching again takes two pages.
  EXPECT_EQ(s->versions_within(query(), 3599)->size(), 200u);
  EXPECT_EQ(host.requests(), 4u) << "older than allowed: fetched again";

  // A fetch time in the future is no fresh list.
  clock = NOW;
  // The clock has gone back, so the list fetched at NOW + 3599 now lies in the future and is read
  // again.
  EXPECT_TRUE(s->versions(query()));
  EXPECT_EQ(host.requests(), 6u);
}

TEST_F(Source, VersionListEdges) {
  std::vector<nlohmann::json> nightlies;
  // Five pages of 100 hold only nightlies, so the scan stops at its limit with an error. The
  // nightlies it did read are neither returned nor stored.
  for (int i = 600; i > 0; --i) nightlies.push_back(code_host_peer::nightly(APP, i));
  serve(APP, nightlies);
  serve("wendmoor/old", {code_host_peer::release("wendmoor/old", "v0.1.0")});
  auto s = make();
  EXPECT_EQ(s->versions(query()).error().text,
            "Nightly builds fill the first 5 release pages; ordinary versions could not be listed.");
  EXPECT_EQ(host.requests(), 5u);
  EXPECT_TRUE(s->snapshot().versions.empty());

  // A repository the host doesn't know has no versions; the second repository is asked then.
  auto unknown = s->versions(query("wendmoor/unknown"));
  // An unknown repository gives an empty list, not an error, and that empty list is remembered
  // too.
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->empty());
  EXPECT_TRUE(s->snapshot().versions.contains("wendmoor/unknown"));
  auto other = s->versions(query("wendmoor/unknown", false, "wendmoor/old"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->at(0).tag, "v0.1.0");

  // A later page vanishing mid-read leaves no list.
  std::vector<nlohmann::json> many;
  // Exactly 100 nightlies fill page 1 and force a second request. A 404 there is an error, while a
  // 404 on the first page only means that the repository has no versions.
  for (int i = 100; i > 0; --i) many.push_back(code_host_peer::nightly("wendmoor/busy", i));
  serve("wendmoor/busy", many);
  host.answer_with([](const httplib::Request& q, httplib::Response& res) {
    if (q.get_param_value("page") != "2") return false;
    res.status = 404;
    return true;
  });
  EXPECT_EQ(s->versions(query("wendmoor/busy")).error().text, "GitHub returned no version list. Try again.");
}

TEST_F(Source, ChoicesByTrack) {
  serve(APP, {code_host_peer::release(APP, "v2.0.0"), code_host_peer::release(APP, "v1.5.0")});
  auto s = make();
  // Stable asks for the newest release and never lists versions.
  EXPECT_EQ(tag_of(s->chosen(query(), Stable{})), "v2.0.0");
  EXPECT_TRUE(s->snapshot().versions.empty());
  // With no list remembered yet the answer is empty, which means "not known", not "no such
  // release".
  EXPECT_EQ(s->saved_choice(query(), Pinned{"v1.5.0"}), std::nullopt);

  auto pinned = s->chosen(query(), Pinned{"v1.5.0"});
  EXPECT_EQ(tag_of(pinned), "v1.5.0");
  EXPECT_EQ(pinned.origin, AnswerOrigin::Api);
  // A remembered list of any age that holds the pin answers without asking.
  clock += 10 * 86400;
  const auto asked = host.requests();
  auto again = s->chosen(query(), Pinned{"v1.5.0"});
  EXPECT_EQ(tag_of(again), "v1.5.0");
  EXPECT_EQ(again.origin, AnswerOrigin::Cache);
  EXPECT_EQ(host.requests(), asked);
  // The remembered list doesn't hold this pin, but being old it may simply lack a newer release.
  // So it is fetched once more before the answer becomes "no release".
  EXPECT_EQ(tag_of(s->chosen(query(), Pinned{"v0.1.0"})), "<none>");
  EXPECT_EQ(host.requests(), asked + 1);
  EXPECT_EQ(s->saved_choice(query(), Pinned{"v0.1.0"}), LatestRelease{LatestRelease::NoRelease{}});
  // The list was fetched a moment ago on the same clock time, so it is fresh enough and no request
  // is made. An age limit of 0 forces one even then.
  EXPECT_EQ(tag_of(s->chosen(query(), Nightly{})), "<none>");
  EXPECT_EQ(host.requests(), asked + 1);
  EXPECT_EQ(tag_of(s->chosen_within(query(), Nightly{}, 0)), "<none>");
  EXPECT_EQ(host.requests(), asked + 2);

  {
    std::lock_guard lock(host.mutex);
    host.remaining = 0;
  }
  // The limit of 0 rules out the remembered list, so the host's refusal is passed on as a failure
  // with origin Api instead of an older choice.
  auto refused = s->chosen_within(query(), Nightly{}, 0);
  EXPECT_EQ(tag_of(refused), failed("GitHub's request limit was reached. Try again later."));
  EXPECT_EQ(refused.origin, AnswerOrigin::Api);
}

TEST_F(Source, NightlyTrackPicksTheNewestDeveloperBuildWithChecksums) {
  auto n1 = code_host_peer::nightly(APP, 1);
  auto n2 = code_host_peer::nightly(APP, 2);
  for (auto* n : {&n1, &n2}) {
    (*n)["assets"].push_back(palevo_launcher_core::fixtures::github_asset(
        APP, (*n)["tag_name"].get<std::string>(), "SHA256SUMS.txt", 120));
  }
  // The older nightly is listed first, so the choice has to compare versions and can't simply take
  // the first nightly. at(1) below is the second entry, nightly 2.
  serve(APP, {n1, n2, code_host_peer::release(APP, "v1.0.0")});
  auto s = make();
  EXPECT_EQ(tag_of(s->chosen(query(APP, true), Nightly{})), "v9.0.0-nightly.2");
  EXPECT_EQ(s->saved_choice(query(APP, true), Nightly{}),
            (LatestRelease{LatestRelease::Found{s->versions(query())->at(1)}}));
}

TEST_F(Source, ManyThreadsShareOneSource) {
  for (int a = 0; a < 8; ++a) {
    const std::string repo = fmt::format("wendmoor/app{}", a);
    serve(repo, {code_host_peer::release(repo, "v1.0.0"), code_host_peer::release(repo, "v0.9.0")});
  }
  auto s = make();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int a = 0; a < 8; ++a) {
        // Each thread starts one repository further on, so the threads work on different
        // repositories at one moment and still all visit the same eight.
        const auto q = query(fmt::format("wendmoor/app{}", (a + t) % 8));
        // Even-numbered threads ask with pre-releases and odd ones without, so both keys of a
        // repository are written while other threads read and save.
        EXPECT_EQ(tag_of(s->latest(q, t % 2 == 0)), "v1.0.0");
        EXPECT_EQ(s->versions(q)->size(), 2u);
        s->save();
      }
    });
  }
  for (auto& t : threads) t.join();
  auto reread = make();
  // All threads have ended, so the file left by the last save must hold everything any of them
  // stored, with no half-written or lost entries.
  EXPECT_EQ(reread->snapshot(), s->snapshot());
  EXPECT_EQ(reread->snapshot().versions.size(), 8u);
}

}  // namespace

}  // namespace source_test
