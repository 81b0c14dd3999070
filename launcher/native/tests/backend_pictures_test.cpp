// The details page's pictures and the replanning after new options, played from the window's side.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/ranges.h>

#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>
#include <tovrin_log/log.hpp>

#include "backend_fixture.hpp"
#include "picture_fixture.hpp"
#include "tovrin_test_support/log_capture.hpp"

namespace backend_pictures_test {

namespace {

using namespace backend_fixture;
using be::NativeBackend;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::details::AppDetails;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_core::status::Installed;
using picture_fixture::jpeg;
namespace cmd = proto::commands;

// One site serving pictures under its folder on loopback; it records what it was asked and can
// hold every answer until released.
class PictureSite {
 public:
  // The handler runs on the server's own threads, while the tests read and change the same files,
  // record and hold flag from theirs, so both sides go through mutex_.
  PictureSite(const http_peers::TestCa& ca, std::string folder) : server_(ca), folder_(std::move(folder)) {
    // The pattern takes every path that starts with a slash, so a request for a picture nobody put
    // here is recorded too before it gets its 404.
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Recorded before the wait below, so a test can count requests whose answers are still held.
      asked_.push_back(req.path);
      asked_changed_.notify_all();
      // The wait lets go of mutex_ while it blocks, so further requests can be recorded and held
      // side by side. When nothing is held the predicate is true at once and the answer goes out
      // without a pause.
      released_.wait(lock, [this] { return !held_; });
      // Looked up only after the wait, so a picture put here while the answers are held is still
      // served.
      const auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "image/jpeg");
    });
    // Started last, when the handler is registered and the members it uses exist.
    server_.start();
  }
  // A handler still blocked on released_ would never return by itself, so the hold ends before the
  // members go.
  ~PictureSite() { release(); }

  std::string base() const { return server_.url(folder_); }
  void put(std::string_view app, std::string_view key, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[path_of(app, key)] = std::move(bytes);
  }
  // Returns a copy, so the caller can walk through it while new requests are being recorded.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  // Whether `count` requests have come within a few seconds.
  bool wait_asked(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Counts the requests since the site was created, not since this call. After the time limit it
    // returns false unless the count has been reached by then.
    return asked_changed_.wait_for(lock, std::chrono::seconds(10), [&] { return asked_.size() >= count; });
  }
  int asked_for(std::string_view app, std::string_view key) {
    // asked() takes the mutex itself; holding it here as well would deadlock, since std::mutex
    // can't be locked twice by one thread.
    const auto all = asked();
    return static_cast<int>(std::count(all.begin(), all.end(), path_of(app, key)));
  }
  // Stops the requests that reach the wait from now on; one that is already past it is still
  // answered.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    // The flag changes under the mutex, so a handler that has just found it set can't miss the
    // notification.
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }

 private:
  // For the folder "/launcher-screenshots", app "lumetto" and key "k" this gives
  // "/launcher-screenshots/v1/lumetto/k.jpg". put() and asked_for() share it, so the stored names
  // and the counted ones can't differ.
  std::string path_of(std::string_view app, std::string_view key) const {
    return fmt::format("{}/v1/{}/{}.jpg", folder_, app, key);
  }

  http_peers::Server server_;
  std::string folder_;
  std::mutex mutex_;
  // Two conditions, so a new request wakes only a waiting test and a release wakes only the held
  // handlers.
  std::condition_variable released_;
  std::condition_variable asked_changed_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> asked_;
  bool held_ = false;
};

// The app must have details, as the result of by_id is used without a check. The views copy no
// text and hold only while the details do.
std::vector<std::string_view> keys_of(std::string_view app) {
  std::vector<std::string_view> keys;
  for (const auto& shot : AppDetails::by_id(app)->shots) keys.push_back(shot.key);
  return keys;
}

// Each picture of an app gets its own size, so the bytes tell where a picture came from.
std::string picture(std::size_t index, bool fallback = false) {
  // Index 3 gives 103 with 100 from the primary site and 103 with 200 from the fallback, so both
  // the place in the list and the site can be read from the bytes.
  return jpeg(static_cast<std::uint16_t>(100 + index), fallback ? 200 : 100);
}

// Two iterators can't be turned into bytes, so the braces choose the vector's range constructor
// and not a list of two elements.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// The order of the members matters: both sites are built from ca, window refers into
// shared_window, and the back end comes last so that it is destroyed first, while the tasks,
// folders and sites it works with still exist.
struct PicturesTest : ::testing::Test {
  http_peers::TestCa ca;
  PictureSite primary{ca, "/launcher-screenshots"};
  PictureSite fallback{ca, "/wendmoor/tovrin-launcher-assets"};
  tovrin_test_support::TempDir dir;
  std::shared_ptr<Window> shared_window = std::make_shared<Window>();
  Window& window = *shared_window;
  Tasks tasks;
  std::unique_ptr<NativeBackend> backend;

  void SetUp() override { backend = open(true); }
  void TearDown() override {
    // Held answers are let go first; otherwise a picture task would still be waiting for its site
    // and freed() below could not see the tasks end.
    primary.release();
    fallback.release();
    // Empty if SetUp threw before the back end was made.
    if (backend) {
      EXPECT_TRUE(freed(*backend, "lumetto") && freed(*backend, "nodric"));
    }
  }

  // Each call uses the same folders, sites, window and tasks, so a second back end finds the
  // pictures that the first one kept.
  std::unique_ptr<NativeBackend> open(bool with_client) {
    be::Settings s;
    s.paths = {dir / "data", dir / "cache"};
    // When left out, a picture that isn't kept ends with the error "HTTPS isn't available".
    if (with_client) s.client = client_for(ca);
    s.screenshot_primary = primary.base();
    s.screenshot_fallback = fallback.base();
    s.platform = {Os::MacOs, Arch::Arm64};
    // The callback holds the window as well as its waker, so a task that wakes late still finds
    // the window alive.
    s.wake = [window = shared_window, wake = shared_window->waker()] { wake(); };
    // Work goes through tasks, which is how wait_idle() can tell that it has ended.
    s.spawn = tasks.spawner();
    // Loads nothing, so the app table stays as it was.
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    return std::make_unique<NativeBackend>(std::move(s));
  }

  // The app's next `count` pictures as the window receives them.
  std::vector<ev::Screenshot> pictures(NativeBackend& from, std::string_view app, std::size_t count) {
    std::vector<ev::Screenshot> got;
    // The result of the wait is dropped: when time runs out the list is simply shorter, so callers
    // check its size before they index it.
    window.wait_for(from, [&](const proto::Event& e) {
      // Pictures of other apps are passed over and don't count towards the number asked for.
      if (const auto* shot = std::get_if<ev::Screenshot>(&e); shot && shot->app == app) got.push_back(*shot);
      return got.size() == count;
    });
    return got;
  }

  // Whether the app's task let go of it once the back ends' tasks have ended.
  bool freed(NativeBackend& b, const std::string& app) {
    // The wait comes first because running() may rightly be true while a task is still at work. If
    // the tasks don't end in time the answer is false and the probe isn't asked.
    return tasks.wait_idle() &&
           !be::TestProbe::screenshots(*be::TestProbe::shared(b)).running(app);
  }

  // Built with the launcher's own Paths from the two folders that open() uses, so the tests look
  // exactly where the back end keeps its pictures.
  std::filesystem::path cached(std::string_view app, std::string_view key) const {
    return palevo_launcher_native::paths::Paths{dir / "data", dir / "cache"}.screenshot(app, key);
  }
  void keep(std::string_view app, std::string_view key, std::string_view bytes) const {
    // The path from cached() lies under the temporary folder, but write() is given names relative
    // to it.
    dir.write(std::filesystem::relative(cached(app, key), dir.path()), bytes);
  }
};

TEST_F(PicturesTest, PicturesComeFromTheMakersSiteInListOrderAndAreKeptForNextTime) {
  const auto keys = keys_of("lumetto");
  ASSERT_GE(keys.size(), 2u);
  // Put on the primary site only, so a needless question to the fallback would show in its record
  // below.
  for (std::size_t i = 0; i < keys.size(); ++i) primary.put("lumetto", keys[i], picture(i));

  backend->send(cmd::FetchScreenshots{"lumetto"});
  const auto got = pictures(*backend, "lumetto", keys.size());
  ASSERT_EQ(got.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Compared index by index, so the pictures must arrive in the order of the app's list.
    EXPECT_EQ(got[i].key, keys[i]);
    ASSERT_TRUE(got[i].result) << got[i].result.error();
    EXPECT_EQ(*got[i].result, bytes_of(picture(i)));
    // The kept file holds the very bytes the site sent.
    EXPECT_EQ(tovrin_test_support::read_file(cached("lumetto", keys[i])), picture(i));
  }
  EXPECT_TRUE(fallback.asked().empty());
  // A fetch sent while the app's task still runs is dropped, so the next one has to wait until the
  // app is free again.
  ASSERT_TRUE(freed(*backend, "lumetto"));

  // The next visit of the page is served from the kept copies, without a request, and so is a
  // back end that has no HTTP client at all.
  const std::size_t requests = primary.asked().size();
  backend->send(cmd::FetchScreenshots{"lumetto"});
  auto again = pictures(*backend, "lumetto", keys.size());
  ASSERT_EQ(again.size(), keys.size());
  EXPECT_EQ(again, got);
  EXPECT_EQ(primary.asked().size(), requests);

  // This back end shares the folders of the first one, so what it delivers can only be the kept
  // copies.
  auto offline = open(false);
  offline->send(cmd::FetchScreenshots{"lumetto"});
  again = pictures(*offline, "lumetto", keys.size());
  EXPECT_EQ(again, got);
  EXPECT_EQ(primary.asked().size(), requests);
  // TearDown checks only the fixture's own back end, so this one is checked before it goes out of
  // scope.
  EXPECT_TRUE(freed(*offline, "lumetto"));
}

TEST_F(PicturesTest, EachPictureFindsItsOwnWayAndAMissingOneIsReportedAlone) {
  // Set up before the command is sent, so the warning logged by the picture task is caught.
  tovrin_test_support::LogCapture log(tovrin_log::Level::Warn);
  const auto keys = keys_of("nodric");
  // Each of the first four keys plays one case below. A fifth would be found nowhere and add a
  // request and a warning, so the counts at the end go with a list of four.
  ASSERT_GE(keys.size(), 4u);
  // On the maker's site.
  primary.put("nodric", keys[0], picture(0));
  // Only among the code host's raw files.
  fallback.put("nodric", keys[1], picture(1, true));
  // Nowhere: keys[2].
  // Something that is no picture on the maker's site, a good one on the code host; the broken
  // copy kept from before is not shown.
  primary.put("nodric", keys[3], "<html>moved</html>");
  fallback.put("nodric", keys[3], picture(3, true));
  // Begins with the bytes of a JPEG but breaks off there, so a look at the start alone would take
  // it for a picture.
  keep("nodric", keys[3], "\xFF\xD8\xFF truncated");

  backend->send(cmd::FetchScreenshots{"nodric"});
  const auto got = pictures(*backend, "nodric", keys.size());
  ASSERT_EQ(got.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(got[i].key, keys[i]);
  // Comparing the whole expected with the bytes also fails when an error arrived instead.
  EXPECT_EQ(got[0].result, bytes_of(picture(0)));
  EXPECT_EQ(got[1].result, bytes_of(picture(1, true)));
  EXPECT_EQ(got[2].result, std::unexpected(std::string("this picture isn't published")));
  EXPECT_EQ(got[3].result, bytes_of(picture(3, true)));
  // The good picture from the fallback has replaced the broken copy on disk.
  EXPECT_EQ(tovrin_test_support::read_file(cached("nodric", keys[3])), picture(3, true));
  // A picture that failed leaves no file for a later visit to find.
  EXPECT_FALSE(std::filesystem::exists(cached("nodric", keys[2])));
  // The maker's site is asked first for every picture; the code host only for those it lacks.
  for (const auto key : keys) EXPECT_EQ(primary.asked_for("nodric", key), 1) << key;
  EXPECT_EQ(fallback.asked_for("nodric", keys[0]), 0);
  // keys[1], keys[2] and keys[3]: the one only the fallback has, the one nobody has and the one
  // that was no picture on the primary site.
  EXPECT_EQ(fallback.asked().size(), 3u);
  // One warning for the one picture that never came; the two that the fallback supplied are not
  // logged here.
  EXPECT_EQ(log.messages("palevo_launcher_native::screenshots"),
            std::vector<std::string>{fmt::format("picture nodric/{} unavailable: this picture isn't published", keys[2])});
}

TEST_F(PicturesTest, WithoutAClientOnlyKeptPicturesArrive) {
  const auto keys = keys_of("lumetto");
  ASSERT_GE(keys.size(), 3u);
  // The first and the third are kept and the second is not, so a picture that fails must not end
  // the delivery of those after it.
  for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) keep("lumetto", keys[i], picture(i));
  // The site does have this picture, so its absence below comes from the missing client alone.
  primary.put("lumetto", keys[1], picture(1));
  // The new back end is built before the old one is destroyed; the kept files are already in place
  // by then.
  backend = open(false);
  backend->send(cmd::FetchScreenshots{"lumetto"});
  const auto got = pictures(*backend, "lumetto", keys.size());
  ASSERT_EQ(got.size(), keys.size());
  const std::expected<std::vector<std::uint8_t>, std::string> no_https =
      std::unexpected(std::string("HTTPS isn't available"));
  EXPECT_EQ(got[0].result, bytes_of(picture(0)));
  EXPECT_EQ(got[1].result, no_https);
  EXPECT_EQ(got[2].result, bytes_of(picture(2)));
  for (std::size_t i = 3; i < keys.size(); ++i) EXPECT_EQ(got[i].result, no_https);
  EXPECT_TRUE(primary.asked().empty());
}

TEST_F(PicturesTest, OneTaskPerAppAtATimeAndAppsSideBySide) {
  const auto lumetto = keys_of("lumetto");
  const auto nodric = keys_of("nodric");
  for (std::size_t i = 0; i < lumetto.size(); ++i) primary.put("lumetto", lumetto[i], picture(i));
  for (std::size_t i = 0; i < nodric.size(); ++i) primary.put("nodric", nodric[i], picture(i));
  // With the answers held, the first task is sure to be running still when the second fetch for
  // the same app arrives.
  primary.hold();
  backend->send(cmd::FetchScreenshots{"lumetto"});
  backend->send(cmd::FetchScreenshots{"lumetto"});
  backend->send(cmd::FetchScreenshots{"nodric"});
  // Both apps' first pictures are asked for while neither has an answer.
  ASSERT_TRUE(primary.wait_asked(2));
  EXPECT_EQ(primary.asked_for("lumetto", lumetto[0]), 1);
  EXPECT_EQ(primary.asked_for("nodric", nodric[0]), 1);
  // Also sent while the first picture is unanswered, so it is dropped like the one before.
  backend->send(cmd::FetchScreenshots{"lumetto"});
  primary.release();

  EXPECT_EQ(pictures(*backend, "lumetto", lumetto.size()).size(), lumetto.size());
  // Both tasks must be over before the events are counted, or a late picture could be missed.
  ASSERT_TRUE(freed(*backend, "lumetto"));
  ASSERT_TRUE(freed(*backend, "nodric"));
  // Takes in whatever the window has not collected yet, so that the count below is final.
  for (auto& e : backend->poll()) window.seen.push_back(std::move(e));
  // One event for each picture of both apps; a repeated fetch that was not dropped would add to
  // it.
  EXPECT_EQ(window.all<ev::Screenshot>().size(), lumetto.size() + nodric.size());
  for (const auto key : lumetto) EXPECT_EQ(primary.asked_for("lumetto", key), 1) << key;

  // Once the task is over the app may ask again; the kept copies answer.
  window.forget();
  backend->send(cmd::FetchScreenshots{"lumetto"});
  const auto again = pictures(*backend, "lumetto", lumetto.size());
  ASSERT_EQ(again.size(), lumetto.size());
  for (const auto& shot : again) EXPECT_TRUE(shot.result) << shot.key;
  // Still one request for each key, so the second visit was answered from disk.
  for (const auto key : lumetto) EXPECT_EQ(primary.asked_for("lumetto", key), 1) << key;
}

TEST_F(PicturesTest, AnAppWithoutPicturesOrUnknownGetsNothing) {
  ASSERT_NE(AppDetails::by_id("folivo"), nullptr);
  // Makes sure that the app is known but has an empty list, which is a different case from the
  // unknown id further down.
  ASSERT_TRUE(AppDetails::by_id("folivo")->shots.empty());
  backend->send(cmd::FetchScreenshots{"folivo"});
  EXPECT_TRUE(freed(*backend, "folivo"));
  backend->send(cmd::FetchScreenshots{"no-such-app"});
  EXPECT_TRUE(freed(*backend, "no-such-app"));
  // Expected to run out of time: neither command may lead to a picture event.
  EXPECT_FALSE(window.wait_for_kind<ev::Screenshot>(*backend, std::chrono::milliseconds(200)));
  EXPECT_TRUE(primary.asked().empty());
}

// --- replanning after new options ---

// A back end with no client and no source on the given system; its window outlives its threads.
struct Replan {
  // Declared first and so destroyed last, after the back end that keeps its files there.
  tovrin_test_support::TempDir dir;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  Tasks tasks;
  std::unique_ptr<NativeBackend> backend;

  explicit Replan(Os os) {
    be::Settings s;
    s.paths = {dir / "data", dir / "cache"};
    s.platform = {os, Arch::Arm64};
    s.wake = [window = window, wake = window->waker()] { wake(); };
    s.spawn = tasks.spawner();
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    // Finds nothing installed, so the plan doesn't depend on the machine the test runs on.
    s.detect = [](const TovrinApp&, const palevo_launcher_native::manifest::Manifest&) {
      return std::optional<Installed>();
    };
    backend = std::make_unique<NativeBackend>(std::move(s));
  }
  ~Replan() {
    // A check that new options started ends before the folders go.
    EXPECT_TRUE(tasks.wait_idle());
  }

  // Sends the options and returns the partial-download reports up to the last app of the table.
  std::vector<ev::PartialDownload> configure(proto::BackendOptions options) {
    // Drops the events of earlier calls, so the returned list belongs to this replan alone.
    window->forget();
    backend->send(cmd::Configure{std::move(options)});
    // The end of a replan is recognised by the DownloadKept of the last app, so the app table must
    // not be empty and the apps must be reported in its order.
    const std::string last(TovrinApp::all().back().id);
    EXPECT_TRUE(window->wait_for(*backend, [&](const proto::Event& e) {
      const auto* kept = std::get_if<ev::DownloadKept>(&e);
      return kept && kept->app == last;
    }));
    return window->all<ev::PartialDownload>();
  }
};

TEST(BackendReplan, NewOptionsReplanEveryAppOfTheTableInOrder) {
  std::vector<std::string> table;
  for (const auto& app : TovrinApp::all()) table.push_back(std::string(app.id));
  for (const Os os : {Os::MacOs, Os::FreeBsd, Os::Linux}) {
    SCOPED_TRACE(static_cast<int>(os));
    // A new back end and new folders for each system, so no run sees what another left.
    Replan replan(os);
    std::vector<std::string> apps;
    for (const auto& p : replan.configure({})) apps.push_back(p.app);
    // Comparing the whole lists catches a missing app, a repeated one and a wrong order alike.
    EXPECT_EQ(apps, table);
  }
}

// An active hosted catalog stays the app table for the rest of the process, so this case runs in
// a process of its own; the catalog brings the app "palevo", which FreeBSD never gets.
TEST(BackendReplanDeathTest, OnFreeBsdTheReplanLeavesOutPalevo) {
  // The child process then runs the test from its start, and does not fork from a process that
  // already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        namespace hosted = palevo_launcher_core::hosted_catalog;
        hosted::Record palevo;
        palevo.id = "palevo";
        palevo.name = "Palevo";
        palevo.tagline = "Notes";
        palevo.repo = "wendmoor/palevo";
        palevo.kind = "official";
        palevo.publisher = "Brevant";
        hosted::VerifiedCatalog catalog;
        catalog.records.push_back(palevo);
        hosted::VerifiedCatalog::activate(std::move(catalog), {});
        auto covered = [](Os os) {
          // Gone before the list is returned, so the two systems share neither folders nor a back
          // end.
          Replan replan(os);
          std::vector<std::string> apps;
          for (const auto& p : replan.configure({})) apps.push_back(p.app);
          return apps;
        };
        std::vector<std::string> table;
        for (const auto& app : TovrinApp::all()) table.push_back(std::string(app.id));
        const auto mac = covered(Os::MacOs);
        const auto bsd = covered(Os::FreeBsd);
        std::vector<std::string> without = table;
        std::erase(without, "palevo");
        const bool ok = table.size() == palevo_launcher_core::catalog::builtin_apps().size() + 1 && mac == table &&
                        bsd == without;
        if (!ok) fmt::print(stderr, "table {}\nmacOS {}\nFreeBSD {}\n", fmt::join(table, " "), fmt::join(mac, " "),
                            fmt::join(bsd, " "));
        std::fflush(stderr);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BackendReplan, EachReplanReportsTheDownloadAsItStandsNow) {
  Replan replan(Os::MacOs);
  // The detected copy and the latest release are stored straight into the shared state, so the
  // test needs neither a detection nor a source.
  auto& s = *be::TestProbe::shared(*replan.backend);
  s.store_detected("lumetto", bundle("1.0.0"));
  // Newer than the installed 1.0.0, so there is a download to plan.
  const Release next = release_of("lumetto", "1.1.0");
  s.store_latest("lumetto", next);
  // Kept relative because write() takes such names; joined to the folder where a full path is
  // needed.
  const std::filesystem::path downloads = std::filesystem::path("cache") / "downloads";
  // A reference into next, which therefore has to live as long as the name is used.
  const std::string& name = next.assets[0].name;
  struct Seen {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> partial;
    bool ready = false;
  };
  // Replans once and boils the events down to what the window would show for this app.
  auto lumetto = [&](proto::BackendOptions options) {
    replan.configure(std::move(options));
    Seen seen;
    int reports = 0;
    for (const auto& e : replan.window->seen) {
      if (const auto* p = std::get_if<ev::PartialDownload>(&e); p && p->app == "lumetto") {
        seen.partial = p->partial;
        ++reports;
      }
      if (const auto* k = std::get_if<ev::DownloadKept>(&e); k && k->app == "lumetto") seen.ready = k->kept;
    }
    // One report for each replan, so partial above can't hide an earlier, different value.
    EXPECT_EQ(reports, 1);
    return seen;
  };

  Seen seen = lumetto({});
  EXPECT_FALSE(seen.partial);
  EXPECT_FALSE(seen.ready);
  // The size is known from the release before a byte has arrived.
  EXPECT_EQ(replan.backend->download_size("lumetto"), (std::pair{PackageKind::Dmg, std::uint64_t{4}}));

  // Half of the download has arrived since.
  replan.dir.write(downloads / fmt::format("{}.4.part", name), "ab");
  seen = lumetto({});
  // Two bytes are there, and the 4 in the name of the part file is the full size, which gives {2,
  // 4}.
  EXPECT_EQ(seen.partial, (std::pair<std::uint64_t, std::uint64_t>{2, 4}));
  EXPECT_FALSE(seen.ready);

  // And now all of it.
  std::filesystem::remove(replan.dir / downloads / fmt::format("{}.4.part", name));
  // A finished download lies under the plain name, without the size and the suffix.
  replan.dir.write(downloads / name, "abcd");
  seen = lumetto({});
  // A complete file counts as ready and no longer as partial.
  EXPECT_FALSE(seen.partial);
  EXPECT_TRUE(seen.ready);
}

}  // namespace

}  // namespace backend_pictures_test
