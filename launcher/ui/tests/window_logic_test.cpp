/*
 * Runs the launcher window's logic frame by frame against a scripted back end and checks what it
 * sends, stores and shows. A test builds a Window, mostly with defaults but sometimes from
 * Settings and a shared Script, then hands events to logic_frame, which runs one frame. The
 * assertions read three places: the commands recorded by the Script, the state in w.ui, and what
 * reached w.host. State carries over from one frame to the next, so the order of frames within a
 * test is part of what is tested. The last test is the exception: it calls the notice filter
 * directly, without a frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "chrome/bell.hpp"
#include "support/logic_kit.hpp"
#include "support/release_kit.hpp"
#include "window/rooms.hpp"

namespace window_logic_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;
using launcher_ui_support::latest_mac;
using launcher_ui_support::logic_frame;
using launcher_ui_support::report;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::ToastKind;
using palevo_launcher_ui::settings::CheckEvery;
using palevo_launcher_ui::settings::Settings;
using Toasts = std::vector<palevo_launcher_ui::app::QueuedToast>;

// Keeps the order of the entries, because the catalog test compares the result with an ordered
// list.
std::vector<std::string> ids_of(const std::vector<palevo_launcher_ui::model::AppEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.emplace_back(e.app->id);
  return out;
}

// A JPEG frame header of these dimensions, and the start of its scan.
std::vector<std::uint8_t> jpeg_header(std::uint16_t width, std::uint16_t height) {
  // Each dimension is split into a high and a low byte, height before width. A width of 1280
  // becomes 0x05, 0x00 and 8193 becomes 0x20, 0x01, so swapping the two pairs would swap the sides
  // that get measured.
  return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(height >> 8),
          static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
          0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xDA, 0x00, 0x0C};
}

// Sets just the tag and the version. Two calls with the same version give equal releases, which
// the comparison with launcher_release in the launcher test relies on.
core::release::Release launcher_release(const std::string& version) {
  core::release::Release r;
  r.tag = "palevo-v" + version;
  r.version = core::version::parse(version);
  return r;
}

}  // namespace

// One scripted run per row: each step moves the clock, sets the focus, hands over events and
// counts the checks and re-detections that frame sent.
TEST(WindowTimers, ChecksAndRedetectionFollowTheClock) {
  struct Step {
    // Seconds added to the clock before the frame runs. Zero runs another frame at the same
    // moment, and a negative value sets the clock back.
    std::int64_t advance;
    bool focused;
    int checks;
    // Re-detections expected from this frame alone, not a running total; the same goes for checks.
    int detects;
    std::vector<proto::Event> events{};
  };
  struct Scenario {
    const char* name;
    CheckEvery every;
    // A negative value puts the last check in the future: -5000 stores now + 5000. With no value,
    // last_check keeps its default.
    std::optional<std::int64_t> last_check_ago;  // before the first frame
    std::vector<Step> steps;
  };
  // Sums to redo when a number changes. First row: the check was 60 s before the start, so 60 + 0
  // + 1 + 658 = 719 is still quiet and one second more reaches 720. Focus row: each of the first
  // two absences lasts 20 s, yet the second return re-detects, so the time counts from the last
  // re-detection or the start, not from losing focus. Last row: after -1000 the clock is at -700;
  // adding 1299 gives 599, which is 299 s after the re-detection at 300, and the next second
  // triggers it.
  const std::vector<Scenario> scenarios = {
      {"the first frame checks once, then 720 s after the last check",
       CheckEvery::Hour,
       60,
       {{0, true, 1, 0}, {1, true, 0, 0}, {658, true, 0, 1}, {1, true, 1, 0}}},
      {"Never keeps only the first frame's check", CheckEvery::Never, std::nullopt, {{0, true, 1, 0}, {1, true, 0, 0}, {5000, true, 0, 1}}},
      {"a last check after now (clock set back) checks at once", CheckEvery::Day, -5000, {{0, true, 1, 0}, {1, true, 1, 0}}},
      {"a running check holds the rule until it finishes",
       CheckEvery::Hour,
       std::nullopt,
       {{0, true, 1, 0},
        {1, true, 1, 0, {ev::CheckStarted{}}},
        {1, true, 0, 0},
        {1, true, 0, 0, {ev::CheckFinished{std::nullopt, 1'750'000'003, proto::AnswerOrigin::NoRequest}}},
        {719, true, 0, 1},
        {1, true, 1, 0}}},
      {"focus back after 20 s sends nothing, after 40 s re-detects",
       CheckEvery::Hour,
       60,
       {{0, true, 1, 0}, {0, false, 0, 0}, {20, true, 0, 0}, {0, false, 0, 0}, {20, true, 0, 1}, {10, false, 0, 0}, {30, true, 0, 1}}},
      {"every 300 s, and not while the clock stands before the last one",
       CheckEvery::Hour,
       60,
       {{0, true, 1, 0}, {299, false, 0, 0}, {1, false, 0, 1}, {-1000, true, 1, 0}, {1299, true, 0, 0}, {1, true, 0, 1}}},
  };
  for (const Scenario& s : scenarios) {
    // The running-check row hands over an absolute finish time, 1'750'000'003. Its steps up to
    // there add 0 + 1 + 1 + 1 s, so the row needs a Script whose clock starts at 1'750'000'000.
    // The next check is then due 719 + 1 s after that finish. The frame that delivers CheckStarted
    // still sends a check; the hold shows from the frame after it.
    Settings stored;
    stored.check_every = s.every;
    auto script = std::make_shared<Script>();
    // Must be set before the Window is built from these settings. The Script is shared with the
    // window, so moving script->now later moves the clock the window sees.
    if (s.last_check_ago) stored.last_check = script->now - *s.last_check_ago;
    Window w(stored, script);
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      script->now += step.advance;
      // The Script keeps counting across steps, so the totals are taken before the frame and
      // subtracted afterwards. Taking them after the frame would make each difference zero.
      const auto checks = script->count<cmd::Check>();
      const auto detects = script->count<cmd::DetectAll>();
      const auto out = logic_frame(w, step.events, {}, step.focused);
      EXPECT_EQ(script->count<cmd::Check>() - checks, static_cast<std::size_t>(step.checks)) << s.name << ", step " << i;
      EXPECT_EQ(script->count<cmd::DetectAll>() - detects, static_cast<std::size_t>(step.detects)) << s.name << ", step " << i;
      // Timers run while nothing happens: a repaint within a minute.
      EXPECT_LE(w.frames.ctx.repaint_delay(gui::ViewportId::ROOT), std::chrono::seconds(60)) << s.name;
    }
    // Checks that a timer starts are not forced, whichever rule sent them.
    for (const auto& c : script->sent_of<cmd::Check>()) EXPECT_FALSE(c.forced) << s.name;
  }
}

// With script->developer set there are two back ends, and each has to receive its own Configure.
// Running two frames before counting shows that the second frame doesn't send it again.
TEST(WindowLogic, ConfiguresBothBackEndsAndAsksPinnedVersionsOnce) {
  auto script = std::make_shared<Script>();
  script->developer = std::make_shared<Script>();
  Settings stored;
  stored.versions["lumetto"] = proto::Pinned{"v1.0.0"};
  Window w(stored, script);
  logic_frame(w);
  logic_frame(w);
  EXPECT_EQ(script->count<cmd::Configure>(), 1u);
  EXPECT_EQ(script->developer->count<cmd::Configure>(), 1u);
  // Two frames have run and no answer has come yet, so the pending request alone has to hold back
  // a second one.
  EXPECT_EQ(script->sent_of<cmd::ListReleases>(), std::vector<cmd::ListReleases>{{"lumetto"}});
  // An empty list is still an answer: it is stored under the app's id and clears the pending mark.
  // The frame after it must not ask again, or an app without releases would be asked for on each
  // frame.
  logic_frame(w, {ev::Releases{"lumetto", std::vector<core::release::Release>{}}});
  EXPECT_TRUE(w.ui.versions.contains("lumetto"));
  EXPECT_TRUE(w.ui.versions_pending.empty());
  logic_frame(w);
  EXPECT_EQ(script->count<cmd::ListReleases>(), 1u);
}

TEST(WindowEvents, EachEventChangesWhatItOwns) {
  Window w;
  // Limits the window to three known apps, so the size check further down shows that the
  // zz-unknown events added no entry.
  w.keep_only({"lumetto", "nodric", "cinvara"});
  const auto release = latest_mac("lumetto", "1.2.0");
  logic_frame(w, {ev::Latest{release, "lumetto", proto::Source::MakerApi},
                  ev::Latest{{proto::LatestRelease::Failed{"timed out"}}, "nodric", proto::Source::CodeHost},
                  ev::Detected{"lumetto", app_fixture::installed("1.0.0")},
                  ev::Installable{"lumetto", true},
                  ev::Latest{release, "zz-unknown", proto::Source::CodeHost},
                  ev::Detected{"zz-unknown", std::nullopt}});
  // This reference is used again after later frames, so no event added to this test may rebuild
  // the entry list, as AppsChanged does.
  auto& lumetto = w.entry("lumetto");
  EXPECT_EQ(lumetto.latest, release);
  EXPECT_EQ(lumetto.source, proto::Source::MakerApi);
  EXPECT_TRUE(lumetto.detected);
  EXPECT_EQ(lumetto.downloadable, true);
  EXPECT_EQ(w.ui.entries.size(), 3u) << "events of unknown apps change nothing";
  // A failed lookup keeps the release already known; one without a release shows the failure.
  logic_frame(w, {ev::Latest{{proto::LatestRelease::Failed{"rate limited"}}, "lumetto", proto::Source::CodeHost}});
  EXPECT_EQ(lumetto.latest, release);
  // The failure is stored here because nodric had no release before it. For lumetto the same kind
  // of answer is dropped in favour of 1.2.0.
  EXPECT_EQ(w.entry("nodric").latest, (proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}}));

  // Job state: phases, kept partial downloads and the interrupted flag.
  const proto::JobPhase downloading{proto::JobPhase::Downloading{10, 100}};
  // Three events fill three separate fields: Progress sets job, PartialDownload sets paused, and
  // DownloadKept sets failed. The next frame clears the last two with an empty pair and false.
  logic_frame(w, {ev::Progress{downloading, "lumetto"}, ev::PartialDownload{"lumetto", std::pair<std::uint64_t, std::uint64_t>{10, 100}},
                  ev::DownloadKept{"lumetto", true}});
  EXPECT_EQ(lumetto.job, downloading);
  EXPECT_EQ(lumetto.paused, (palevo_launcher_ui::model::Paused{10, 100}));
  EXPECT_TRUE(lumetto.failed);
  logic_frame(w, {ev::PartialDownload{"lumetto", std::nullopt}, ev::DownloadKept{"lumetto", false}});
  EXPECT_FALSE(lumetto.paused);
  EXPECT_FALSE(lumetto.failed);

  // Announcements: marks of notices no longer published go, unless nothing is published.
  settings_of(w.ui).read_notices = {"announcement:a", "announcement:gone"};
  settings_of(w.ui).dismissed_notices = {"alert:b", "alert:gone"};
  // The empty answer has to come before the filled one. Both marks must survive it; afterwards the
  // filled answer prunes each set from two marks to one, and this case could no longer be seen.
  logic_frame(w, {ev::Notices{{{}, {}}}});
  EXPECT_EQ(w.ui.settings().read_notices.size(), 2u);
  core::notices::Notices published;
  published.announcements.push_back({.id = "announcement:a", .title = "A"});
  published.alerts.push_back({.id = "alert:b", .title = "B"});
  logic_frame(w, {ev::Notices{published}});
  EXPECT_EQ(w.ui.settings().read_notices, (std::set<std::string>{"announcement:a"}));
  EXPECT_EQ(w.ui.settings().dismissed_notices, (std::set<std::string>{"alert:b"}));
  EXPECT_EQ(w.ui.notices, published.announcements);
  EXPECT_EQ(w.ui.alerts, published.alerts);

  // The agents page's state is replaced whole; its failures are error toasts.
  proto::McpAgents agents;
  agents.enabled = true;
  agents.apps = 3;
  // The whole queue is compared, so no earlier step in this test may leave a toast behind. Notify
  // names lumetto, but its toast is expected without an app name, unlike the toasts of job
  // endings.
  logic_frame(w, {ev::Agents{agents}, ev::AgentsFailed{"the client's file is not JSON"}, ev::Notify{proto::Tone::Plain, "Saved", "lumetto"}});
  EXPECT_EQ(w.ui.agents, agents);
  EXPECT_EQ(w.ui.toast_queue, (Toasts{{"the client's file is not JSON", ToastKind::Error}, {"Saved", ToastKind::Info}}));

  // Prompts of the back end open their dialogs over whatever is open.
  w.ui.dialog = Dialog{Dialog::Notes{"nodric"}};
  logic_frame(w, {ev::ConfirmReplace{"lumetto", "/Applications/Lumetto.app"}});
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Replace{"lumetto", "/Applications/Lumetto.app"}}));
  logic_frame(w, {ev::ConfirmGoBack{"lumetto", "1.2.0", "v1.1.0", "v1.2.0"}});
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::GoBackFallback{"lumetto", "1.2.0", "v1.1.0", "v1.2.0"}}));
  // The going-back dialog stays open: a prompt for an unknown app must not replace what is shown.
  logic_frame(w, {ev::ConfirmReplace{"zz-unknown", "/x"}});
  EXPECT_TRUE(std::holds_alternative<Dialog::GoBackFallback>(w.ui.dialog->value));

  // Checks: running flag, the last check's time and the next one.
  logic_frame(w, {ev::CheckStarted{}});
  EXPECT_TRUE(w.ui.check_running);
  // The first value is the time of the next check and the second the time of the check that just
  // ended. Swapping them would store a last check 3,500 s too late.
  logic_frame(w, {ev::CheckFinished{1'750'003'600, 1'750'000'100, proto::AnswerOrigin::Pages}});
  EXPECT_FALSE(w.ui.check_running);
  EXPECT_EQ(w.ui.settings().last_check, 1'750'000'100);
  EXPECT_EQ(w.ui.next_check, 1'750'003'600);
}

// A stable release the launcher found since an app's list was fetched (a check through the release
// pages, the launcher's own update) joins the list when it is newer than every stable release there,
// before the first release it is newer than, whichever came first: no row calls an older release the
// latest. An older one, one listed already, a pre-release and a failed list are left as they are.
TEST(WindowEvents, AReleaseFoundSinceTheListWasFetchedJoinsItWhenNewer) {
  // Dropping the first character turns the tag v1.2.0 into 1.2.0 for the package name, so the tags
  // in the table need their leading v.
  const auto release = [](const std::string& app, const std::string& tag, bool pre = false) {
    return launcher_ui_support::release_of(tag, {{launcher_ui_support::mac_dmg(app, tag.substr(1))}}, pre);
  };
  struct Case {
    const char* name;
    std::vector<std::string> listed;  // none: the list failed
    std::string found;
    bool found_first;
    std::vector<std::string> want;
  };
  // In the pre-release row v1.2.0 joins because it beats v1.0.0, the newest stable release, and it
  // lands below v1.3.0-beta.1 because that one is newer. v0.9.5 stays out although it is newer
  // than v0.9.0, since v1.0.0 is newer still.
  const std::vector<Case> cases{
      {"newer, after the list", {"v1.0.0", "v0.9.0"}, "v1.2.0", false, {"v1.2.0", "v1.0.0", "v0.9.0"}},
      {"newer, before the list", {"v1.0.0", "v0.9.0"}, "v1.2.0", true, {"v1.2.0", "v1.0.0", "v0.9.0"}},
      {"below a newer pre-release",
       {"v1.3.0-beta.1", "v1.0.0"},
       "v1.2.0",
       false,
       {"v1.3.0-beta.1", "v1.2.0", "v1.0.0"}},
      {"older than the newest listed", {"v1.0.0", "v0.9.0"}, "v0.9.5", false, {"v1.0.0", "v0.9.0"}},
      {"listed already", {"v1.0.0", "v0.9.0"}, "v1.0.0", false, {"v1.0.0", "v0.9.0"}},
      {"a pre-release", {"v1.0.0"}, "v1.2.0-beta.1", false, {"v1.0.0"}},
      {"a failed list", {}, "v1.2.0", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same rows run for an ordinary app and for the launcher itself. Their releases arrive
    // through different events, Latest and LauncherUpdate, but must end up in the list by the same
    // rule.
    for (const std::string& app : {std::string("lumetto"), std::string(palevo_launcher_ui::app::LAUNCHER_ID)}) {
      SCOPED_TRACE(app);
      Window w;
      std::expected<std::vector<core::release::Release>, std::string> list = std::unexpected(std::string("offline"));
      // The list starts out as a failure and becomes a real one only when the row names tags. A
      // tag with a hyphen, such as v1.3.0-beta.1, is marked as a pre-release.
      if (!c.listed.empty()) {
        list = std::vector<core::release::Release>{};
        for (const auto& tag : c.listed) list->push_back(release(app, tag, tag.find('-') != std::string::npos));
      }
      const auto found = release(app, c.found, c.found.find('-') != std::string::npos);
      const proto::Event found_event =
          app == "lumetto" ? proto::Event{ev::Latest{launcher_ui_support::latest_of(found), app, proto::Source::Other}}
                           : proto::Event{ev::LauncherUpdate{found}};
      const proto::Event listed_event = ev::Releases{app, list};
      // In the found-first order no list exists yet when the release arrives, so the window has to
      // remember it and merge it once the list comes.
      if (c.found_first) {
        logic_frame(w, {found_event});
        logic_frame(w, {listed_event});
      } else {
        logic_frame(w, {listed_event});
        logic_frame(w, {found_event});
      }
      const auto& kept = w.ui.versions.at(app);
      // A failed list must stay failed: the found release may not turn it into a list of one. The
      // loop then moves on, because there are no tags to compare.
      ASSERT_EQ(kept.has_value(), !c.listed.empty());
      if (!kept) continue;
      std::vector<std::string> tags;
      for (const auto& r : *kept) tags.push_back(r.tag);
      EXPECT_EQ(tags, c.want);
    }
  }
}

TEST(WindowEvents, CatalogChangeKeepsEntriesInTableOrder) {
  Window w;
  const auto table = core::catalog::TovrinApp::all();
  // Entries out of order, some missing, and one the table no longer has.
  w.keep_only({"lumetto", "nodric"});
  std::swap(w.ui.entries[0], w.ui.entries[1]);
  // A copy of a real table row under a new id, so it differs from a listed app in nothing but the
  // id the table lacks.
  auto gone = std::make_shared<core::catalog::TovrinApp>(table[0]);
  gone->id = "zz-gone";
  w.ui.entries.emplace_back(gone);
  report(w.entry("lumetto"), "1.0.0", std::nullopt);
  logic_frame(w, {ev::AppsChanged{}});
  // The entry missing from the table is expected first, although it was appended last. The table's
  // apps follow in table order, including those that keep_only had removed.
  std::vector<std::string> expected{"zz-gone"};
  for (const auto& app : table) expected.emplace_back(app.id);
  EXPECT_EQ(ids_of(w.ui.entries), expected);
  EXPECT_TRUE(w.entry("lumetto").installed) << "an entry keeps its state";
  // The catalog change is what sends this re-detection; a first frame sends none by itself, as the
  // timer rows show.
  EXPECT_EQ(w.script->count<cmd::DetectAll>(), 1u);
}

TEST(WindowEvents, LauncherReleaseAsksOncePerVersion) {
  Window w;
  // Set after the window was built, so a value read at construction would miss it. The
  // LauncherUpdate event has to trigger a new read.
  w.script->capabilities.desktop_shortcuts = true;
  logic_frame(w, {ev::LauncherUpdate{launcher_release("1.5.0")}});
  EXPECT_TRUE(w.ui.capabilities.desktop_shortcuts) << "capabilities are read again";
  ASSERT_TRUE(w.ui.dialog);
  EXPECT_EQ(w.ui.dialog->kind_word(), "launcher-update");
  // Stands for the user closing the dialog. Without it the next assertion couldn't tell a dialog
  // opened again from one left open.
  w.ui.dialog.reset();
  logic_frame(w, {ev::LauncherUpdate{launcher_release("1.5.0")}});
  EXPECT_FALSE(w.ui.dialog) << "the same version asks no more";
  logic_frame(w, {ev::LauncherUpdate{launcher_release("1.6.0")}});
  ASSERT_TRUE(w.ui.dialog);
  // The launcher's own job closes the dialog.
  logic_frame(w, {ev::Progress{{proto::JobPhase::Verifying{}}, "palevo-launcher"}});
  // The launcher has no entry of its own in this test's checks: its progress goes to launcher_job,
  // which then also keeps the 1.7.0 release from opening a dialog.
  EXPECT_FALSE(w.ui.dialog);
  EXPECT_TRUE(w.ui.launcher_job);
  logic_frame(w, {ev::LauncherUpdate{launcher_release("1.7.0")}});
  EXPECT_FALSE(w.ui.dialog) << "not while the launcher's job runs";

  // With automatic updates and a launcher that updates itself, nobody is asked.
  Window quiet;
  // A fresh window is needed, because w still has a launcher job running and that alone would
  // suppress the dialog. The release is still recorded, even though no one is asked.
  settings_of(quiet.ui).auto_update = true;
  logic_frame(quiet, {ev::LauncherUpdate{launcher_release("1.5.0")}});
  EXPECT_FALSE(quiet.ui.dialog);
  EXPECT_EQ(quiet.ui.launcher_release, launcher_release("1.5.0"));

  // The back end asks to quit once the launcher was replaced.
  logic_frame(w, {ev::LauncherUpdated{}});
  // The frame passes the request to the host and clears quit_requested. If the flag stayed set,
  // the extra frame below would raise the count to 2.
  EXPECT_EQ(w.host.quits, 1);
  EXPECT_FALSE(w.ui.quit_requested);
  logic_frame(w);
  EXPECT_EQ(w.host.quits, 1);
}

TEST(WindowEvents, PicturesAreMeasuredBeforeTheyAreKept) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    std::expected<Bytes, std::string> result;
    std::optional<std::string> failure;
  };
  // 8192 by 8192 is still accepted and one more column is refused. A side of zero gets the same
  // message as one too large. The 300'000 bytes of 0xFF hold no dimensions, so the search has to
  // run out and report an unreadable picture. A failed download keeps its own text.
  const Case cases[] = {
      {jpeg_header(1280, 800), std::nullopt},
      {jpeg_header(8192, 8192), std::nullopt},
      {jpeg_header(8193, 8192), "the picture's dimensions are too large"},
      {jpeg_header(0, 800), "the picture's dimensions are too large"},
      {Bytes{0x89, 'P', 'N', 'G'}, "the picture can't be read"},
      {Bytes(300'000, 0xFF), "the picture can't be read"},
      {Bytes{}, "the picture can't be read"},
      {std::unexpected(std::string("HTTP 404")), "HTTP 404"},
  };
  // One window serves all the rows and each answer uses the same key, so a new result has to
  // replace the previous one, whether that was a picture or a failure. The final size of 1 depends
  // on this, and on the unknown app's picture being dropped.
  Window w;
  for (const Case& c : cases) {
    logic_frame(w, {ev::Screenshot{c.result, "lumetto", "hero.jpg"}});
    const auto& picture = w.ui.rooms().details.pictures.at({"lumetto", "hero.jpg"});
    if (c.failure) {
      EXPECT_EQ(picture.value, (palevo_launcher_ui::model::Picture{*c.failure}.value));
    } else {
      // The second alternative holds the bytes behind a pointer of its own, hence the double
      // dereference below. The assertion stops the test before a null result is dereferenced.
      const auto* bytes = std::get_if<1>(&picture.value);
      ASSERT_TRUE(bytes);
      EXPECT_EQ(**bytes, *c.result);
    }
  }
  logic_frame(w, {ev::Screenshot{jpeg_header(10, 10), "zz-unknown", "a.jpg"}});
  EXPECT_EQ(w.ui.rooms().details.pictures.size(), 1u);
}

// What a job's end shows, by its outcome, the job it ended and the window around it.
TEST(WindowJobEndings, ToastsAndKeptRequests) {
  using Phase = proto::JobPhase;
  const std::string dropping(proto::CONNECTION_KEEPS_DROPPING);
  // Builds a failed outcome; a successful one is a plain string with the message to show. The
  // kind, not the text, has to decide the toast, so rows can pair them freely.
  const auto ended = [](proto::FailureKind kind, std::string text) -> proto::Outcome {
    return std::unexpected(proto::Failure(kind, std::move(text)));
  };
  using Kind = proto::FailureKind;
  struct Case {
    const char* name;
    std::string app;
    proto::Outcome outcome;
    // The phase the job was in when it ended. For a cancelled app job it picks the words:
    // WaitingForInstall and Removing give "Uninstall cancelled", while Downloading or no phase
    // gives "Download cancelled".
    std::optional<Phase> previous;
    // Goes into the entry's failed flag, the one DownloadKept sets. With it, a cancelled install
    // says that the download is kept.
    bool interrupted;
    // The dialog open when the job ends. A failure shows no toast under the app's own Replace or
    // going-back dialog, but does under another app's.
    std::optional<Dialog> dialog;
    Toasts toasts;
    // In these rows the request survives a Paused or Stalled ending and is removed by the others.
    // An open dialog hides the toast of a stalled job but doesn't change this.
    bool request_kept;
  };
  const Dialog replace{Dialog::Replace{"lumetto", "/Applications/Lumetto.app"}};
  const Dialog go_back{Dialog::GoBackFallback{"lumetto", "1.2.0", "v1.1.0", "v1.2.0"}};
  const Dialog other_replace{Dialog::Replace{"nodric", "/x"}};
  const std::vector<Case> cases = {
      {"finished",
       "lumetto",
       std::string("Lumetto 1.2.0 is installed"),
       Phase{Phase::Installing{}},
       false,
       {},
       {{"Lumetto 1.2.0 is installed", ToastKind::Info}},
       false},
      {"paused", "lumetto", ended(Kind::Paused, "paused"), {}, false, {}, {}, true},
      {"connection keeps dropping",
       "lumetto",
       ended(Kind::Stalled, dropping),
       {},
       false,
       {},
       {{dropping, ToastKind::Error, "Lumetto"}},
       true},
      {"install cancelled, download kept",
       "lumetto",
       ended(Kind::InstallCancelled, std::string(proto::INSTALL_CANCELLED)),
       {},
       true,
       {},
       {{"Install cancelled. The download is kept for the next try.", ToastKind::Info, "Lumetto"}},
       false},
      {"install cancelled",
       "lumetto",
       ended(Kind::InstallCancelled, std::string(proto::INSTALL_CANCELLED)),
       {},
       false,
       {},
       {{"Install cancelled", ToastKind::Info, "Lumetto"}},
       false},
      {"launcher update cancelled",
       "palevo-launcher",
       ended(Kind::Cancelled, "cancelled"),
       Phase{Phase::Downloading{1, 2}},
       false,
       {},
       {{"Update cancelled", ToastKind::Info}},
       false},
      {"uninstall cancelled while waiting",
       "lumetto",
       ended(Kind::Cancelled, "cancelled"),
       Phase{Phase::WaitingForInstall{}},
       false,
       {},
       {{"Uninstall cancelled", ToastKind::Info, "Lumetto"}},
       false},
      {"uninstall cancelled while removing",
       "lumetto",
       ended(Kind::Cancelled, "cancelled"),
       Phase{Phase::Removing{}},
       false,
       {},
       {{"Uninstall cancelled", ToastKind::Info, "Lumetto"}},
       false},
      {"download cancelled",
       "lumetto",
       ended(Kind::Cancelled, "cancelled"),
       Phase{Phase::Downloading{1, 2}},
       false,
       {},
       {{"Download cancelled", ToastKind::Info, "Lumetto"}},
       false},
      {"cancelled without a phase",
       "lumetto",
       ended(Kind::Cancelled, "cancelled"),
       {},
       false,
       {},
       {{"Download cancelled", ToastKind::Info, "Lumetto"}},
       false},
      // A failure that happens to say a stop's words is still a failure.
      {"failure in a stop's words",
       "lumetto",
       ended(Kind::Failed, "cancelled"),
       {},
       false,
       {},
       {{"cancelled", ToastKind::Error, "Lumetto"}},
       false},
      {"failure",
       "lumetto",
       ended(Kind::Failed, "the disk is full"),
       {},
       false,
       {},
       {{"the disk is full", ToastKind::Error, "Lumetto"}},
       false},
      {"failure under its Replace dialog", "lumetto", ended(Kind::Failed, "exists"), {}, false, replace, {}, false},
      {"failure under its going-back dialog", "lumetto", ended(Kind::Failed, "exists"), {}, false, go_back, {}, false},
      {"failure under another app's dialog",
       "lumetto",
       ended(Kind::Failed, "exists"),
       {},
       false,
       other_replace,
       {{"exists", ToastKind::Error, "Lumetto"}},
       false},
      {"dropping under its Replace dialog", "lumetto", ended(Kind::Stalled, dropping), {}, false, replace, {}, true},
  };
  for (const Case& c : cases) {
    Window w;
    const bool launcher = c.app == "palevo-launcher";
    if (launcher) {
      // The launcher's job is kept beside the entries, not in one, so its row has to set and check
      // a different field. Its toast also carries no app name.
      w.ui.launcher_job = c.previous;
    } else {
      w.entry(c.app).job = c.previous;
      w.entry(c.app).failed = c.interrupted;
    }
    // Planted for each row, so that a request missing afterwards was removed by the ending and one
    // still there was kept on purpose.
    w.ui.install_requests.emplace(c.app, cmd::Install{c.app});
    w.ui.dialog = c.dialog;
    logic_frame(w, {ev::Finished{c.outcome, c.app}});
    EXPECT_EQ(w.ui.toast_queue, c.toasts) << c.name;
    EXPECT_EQ(w.ui.install_requests.contains(c.app), c.request_kept) << c.name;
    // The job is cleared by each kind of ending, including a pause that keeps the request.
    EXPECT_FALSE(launcher ? w.ui.launcher_job.has_value() : w.entry(c.app).job.has_value()) << c.name;
  }
  // The end of an unknown app's job changes nothing.
  Window w;
  // An ending removes a failed app's request, so this one surviving shows that the unknown id is
  // turned away before any clean-up.
  w.ui.install_requests.emplace("zz-unknown", cmd::Install{"zz-unknown"});
  logic_frame(w, {ev::Finished{std::unexpected(proto::Failure(proto::FailureKind::Failed, "x")), "zz-unknown"}});
  EXPECT_TRUE(w.ui.toast_queue.empty());
  EXPECT_TRUE(w.ui.install_requests.contains("zz-unknown"));
}

TEST(WindowNotifications, EachNewVersionIsAnnouncedOnce) {
  Window w;
  w.keep_only({"lumetto", "nodric", "cinvara"});
  // Installed versions alone announce nothing; an entry needs a newer latest release as well.
  // nodric gets its own only later, so the first message names just lumetto.
  report(w.entry("lumetto"), "1.0.0", std::nullopt);
  report(w.entry("nodric"), "2.0.0", std::nullopt);
  logic_frame(w, {ev::Latest{latest_mac("lumetto", "1.2.0"), "lumetto", proto::Source::CodeHost}});
  using Sent = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(w.host.notifications, (Sent{{"Lumetto 1.2.0 is available", "Open Palevo Launcher to update."}}));
  // Nothing new: nothing said, whatever else changes.
  logic_frame(w, {ev::Installable{"lumetto", true}});
  EXPECT_EQ(w.host.notifications.size(), 1u);

  // Both releases arrive in one frame and must share one notification. lumetto counts again
  // because 1.3.0 differs from the 1.2.0 already announced.
  logic_frame(w, {ev::Latest{latest_mac("lumetto", "1.3.0"), "lumetto", proto::Source::CodeHost},
                  ev::Latest{latest_mac("nodric", "2.1.0"), "nodric", proto::Source::CodeHost}});
  ASSERT_EQ(w.host.notifications.size(), 2u);
  EXPECT_EQ(w.host.notifications[1], (std::pair<std::string, std::string>{"2 updates are available", "Lumetto 1.3.0, Nodric 2.1.0"}));

  // Turned off, the version is still recorded, so turning it on later says nothing old.
  settings_of(w.ui).notify = false;
  report(w.entry("cinvara"), "0.9.0", std::nullopt);
  logic_frame(w, {ev::Latest{latest_mac("cinvara", "1.0.0"), "cinvara", proto::Source::CodeHost}});
  EXPECT_EQ(w.host.notifications.size(), 2u);
  EXPECT_EQ(w.ui.settings().notified.at("cinvara"), "1.0.0");
  settings_of(w.ui).notify = true;
  // An unrelated event that just runs another frame. If 1.0.0 had not been recorded while
  // notifications were off, cinvara would be announced here and the count would reach 3.
  logic_frame(w, {ev::Installable{"cinvara", true}});
  EXPECT_EQ(w.host.notifications.size(), 2u);
}

TEST(WindowNotices, ListedAreUnexpiredUnreadAndUndismissed) {
  Window w;
  // The time is passed in as an argument, so the limits are exact: a notice expiring at NOW is
  // already gone, one expiring at NOW + 1 is still listed, and one without an expiry stays.
  constexpr std::int64_t NOW = 1'750'000'000;
  std::vector<core::notices::Notice> list = {
      {.id = "announcement:open", .title = "a"},
      {.id = "announcement:later", .title = "b", .expires = NOW + 1},
      {.id = "announcement:now", .title = "c", .expires = NOW},
      {.id = "announcement:read", .title = "d"},
      {.id = "announcement:dismissed", .title = "e"},
  };
  settings_of(w.ui).read_notices = {"announcement:read"};
  settings_of(w.ui).dismissed_notices = {"announcement:dismissed"};
  // The ids come back in the order of the list. Read and dismissed marks are separate sets, and
  // being in either one is enough to leave a notice out.
  EXPECT_EQ(palevo_launcher_ui::bell::unread_ids(list, settings_of(w.ui), NOW),
            (std::vector<std::string>{"announcement:open", "announcement:later"}));
}

}  // namespace window_logic_test
