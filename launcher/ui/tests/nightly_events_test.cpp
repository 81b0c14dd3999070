/*
 * Feeds back-end events to a launcher window one logic frame at a time, then checks the
 * developer-build state, the app entries and the toasts that come of them; a table at the end
 * covers when the window sends a check unasked. Developer ties the window to two linked scripts,
 * one for the main back end and one for developer builds, whose clock the tests set by hand. The
 * order of events within a logic_frame call matters to several expectations. State stays in the
 * window between calls, so later steps of a test build on earlier ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "support/logic_kit.hpp"

namespace nightly_events_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;
using launcher_ui_support::logic_frame;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::ToastKind;
using Toasts = std::vector<palevo_launcher_ui::app::QueuedToast>;

constexpr std::string_view BUILD = "v1.4.0-nightly.20250314.2.1.g0123456789ab";

// The version is parsed from the same tag, so the two can't disagree.
core::release::Release tagged(std::string_view tag) {
  core::release::Release r;
  r.tag = std::string(tag);
  r.version = core::version::parse(tag);
  return r;
}

// The source is fixed at Other. That lets a test tell whether a failure overwrites the source of a
// build found earlier, which it gives as MakerApi.
proto::Event failed_lookup(std::string app, std::string reason) {
  return ev::Latest{{proto::LatestRelease::Failed{std::move(reason)}}, std::move(app), proto::Source::Other};
}

// A window with developer builds on and a nightly back end.
struct Developer {
  // Must stay declared before w and dev: members are initialised in declaration order, w is built
  // from this script and dev refers to the inner one.
  std::shared_ptr<Script> script = [] {
    auto s = std::make_shared<Script>();
    s->developer = std::make_shared<Script>();
    // A fixed start for the clock that now() reads; the tests' times are mostly offsets from it.
    s->developer->now = 1'760'000'000;
    return s;
  }();
  Window w{with_developer_builds(), script};
  Script& dev = *script->developer;
  std::int64_t now() const { return script->developer->now; }

  static palevo_launcher_ui::settings::Settings with_developer_builds() {
    palevo_launcher_ui::settings::Settings s;
    s.nightly_enabled = true;
    return s;
  }
  // Gives a reference into the window's own entries, so it shows the state after the latest frame.
  // An unknown id throws, which fails the test at once.
  palevo_launcher_ui::model::AppEntry& entry(std::string_view id) {
    for (auto& e : w.ui.nightly.entries)
      if (e.app->id == id) return e;
    throw std::runtime_error("no developer entry");
  }
};

}  // namespace

// One frame brings a found build and then several failures. They don't displace the known build or
// its source, but they are recorded twice: in the list for this check, which keeps the first
// failure of an app, and in the app's status, which keeps the last.
TEST(NightlyEvents, LookupsAndFailuresOfACheck) {
  Developer d;
  const std::string long_reason = std::string(510, 'x') + "\u00e9\u00e9\u00e9";  // 513 characters
  logic_frame(d.w, {}, {ev::CheckStarted{}, ev::Latest{{proto::LatestRelease::Found{tagged(BUILD)}}, "lumetto", proto::Source::MakerApi},
                        ev::Installable{"lumetto", true}, failed_lookup("lumetto", long_reason),
                        failed_lookup("lumetto", "second failure"), failed_lookup("nodric", "timed out"),
                        failed_lookup("zz-unknown", "who?")});
  auto& nightly = d.w.ui.nightly;
  // The reason is cut from 513 to 512 characters. In UTF-8 that is 510 + 2 × 2 = 514 bytes, so a
  // limit counted in bytes would give a different text.
  const std::string cut = std::string(510, 'x') + "\u00e9\u00e9";
  EXPECT_TRUE(nightly.checking);
  using Failures = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(nightly.check_failures, (Failures{{"lumetto", cut}, {"nodric", "timed out"}})) << "once per app";
  EXPECT_EQ(d.entry("lumetto").latest_release()->tag, BUILD) << "an error never replaces a known build";
  EXPECT_EQ(d.entry("lumetto").source, proto::Source::MakerApi);
  // Installable said true earlier in the same frame; after the failures that follow it, the app no
  // longer counts as downloadable.
  EXPECT_FALSE(d.entry("lumetto").downloadable);
  EXPECT_EQ(nightly.statuses.at("lumetto").problem, "second failure");
  EXPECT_EQ(d.entry("nodric").latest, (proto::LatestRelease{proto::LatestRelease::Failed{"timed out"}}));
  EXPECT_TRUE(d.w.ui.entries.front().latest == std::nullopt) << "the apps page's entries stay as they were";

  // The check's end shows its first failure once, and the time of the next one.
  logic_frame(d.w, {}, {ev::CheckFinished{d.now() + 900, d.now(), proto::AnswerOrigin::Api}});
  EXPECT_FALSE(nightly.checking);
  EXPECT_EQ(nightly.next_auto_check_at, d.now() + 900);
  EXPECT_EQ(d.w.ui.toast_queue, (Toasts{{"Couldn\u2019t check Lumetto for updates: " + cut, ToastKind::Error}}));
  // A new check starts with an empty failure list and no announced time, so nothing from the
  // finished check can be shown again.
  logic_frame(d.w, {}, {ev::CheckStarted{}});
  EXPECT_TRUE(nightly.check_failures.empty());
  EXPECT_FALSE(nightly.next_auto_check_at);
}

// A reason that contains NO_CURRENT_CANDIDATE, even behind other words, isn't counted as a
// failure. Nodric therefore adds nothing to the list, and Cinvara's timeout, though it comes
// second, is the one the toast shows.
TEST(NightlyEvents, AppsTheListingNoLongerOffersAreNotReported) {
  Developer d;
  proto::NightlyStatus fresh;
  fresh.last_verified = d.now() - 60;
  logic_frame(d.w, {}, {ev::DeveloperBuildStatus{fresh, "lumetto"},
                        ev::Latest{{proto::LatestRelease::Found{tagged(BUILD)}}, "lumetto", proto::Source::Other},
                        ev::DeveloperBuildStatus{{}, "nodric"}, ev::DeveloperBuildStatus{{}, "cinvara"},
                        ev::CheckStarted{},
                        failed_lookup("nodric", "catalog has " + std::string(proto::NO_CURRENT_CANDIDATE)),
                        failed_lookup("cinvara", "timed out"), ev::CheckFinished{std::nullopt, d.now(), proto::AnswerOrigin::Api}});
  EXPECT_EQ(d.w.ui.toast_queue, (Toasts{{"Couldn\u2019t check Cinvara for updates: timed out", ToastKind::Error}}));
  EXPECT_EQ(d.w.ui.nightly.check_failures.size(), 1u);
}

// A long mixed frame comes first, followed by smaller ones on the same window that clear or extend
// what it left.
TEST(NightlyEvents, StateNoticesAndFailures) {
  Developer d;
  auto& nightly = d.w.ui.nightly;
  // Lumetto has the later attempt and Nodric the later verification. The overall times must be two
  // separate maxima, 300 and 200, and can't be copied from a single status.
  proto::NightlyStatus a;
  a.last_verified = 100;
  a.last_attempt = 300;
  proto::NightlyStatus b;
  b.last_verified = 200;
  b.last_attempt = 250;
  std::vector<proto::Event> events = {
      ev::DeveloperBuildStatus{a, "lumetto"}, ev::DeveloperBuildStatus{b, "nodric"},
      ev::DeveloperBuildProblem{"lumetto", "storage is read-only"},
      ev::Progress{{proto::JobPhase::Installing{}}, "lumetto"},
      ev::Detected{"nodric", app_fixture::installed(std::string(BUILD))},
      ev::Notify{proto::Tone::Plain, "fine", "lumetto"},
  };
  // Together with the repeat below, six error notices arrive. The repeated "full 4" adds no entry
  // and the list holds four, so "full 0" drops out and 1 to 4 remain, oldest first. The plain
  // notice before them isn't kept.
  for (int i = 0; i < 5; ++i) events.push_back(ev::Notify{proto::Tone::Error, "full " + std::to_string(i), "lumetto"});
  events.push_back(ev::Notify{proto::Tone::Error, "full 4", "lumetto"});
  events.push_back(ev::DeveloperBuildFinished{std::unexpected(proto::Failure(proto::FailureKind::Failed, "disk full")),
                                              "lumetto", proto::NightlyJob::Install});
  // A refusal gets the same wording as a failed job, with its reason in the place of the failure
  // text.
  events.push_back(ev::DeveloperBuildRefused{"nodric", "not installed", proto::NightlyJob::Uninstall});
  // The toast for this app uses the id itself as the name.
  events.push_back(ev::DeveloperBuildRevealFailed{"zz-unknown", "gone"});
  events.push_back(ev::DeveloperBuildFinished{std::string("done"), "nodric", proto::NightlyJob::Launch});
  logic_frame(d.w, {}, events);

  EXPECT_EQ(nightly.latest_verified_at, 200);
  EXPECT_EQ(nightly.latest_attempt_at, 300);
  // The job failures later in the frame don't replace this. It comes from DeveloperBuildProblem,
  // and the same event without a text clears it below.
  EXPECT_EQ(nightly.last_failure, (std::pair<std::string, std::string>{"lumetto", "storage is read-only"}));
  EXPECT_FALSE(d.entry("lumetto").job) << "the job's end clears its phase";
  EXPECT_TRUE(d.entry("nodric").detected);
  using Notices = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(nightly.notices, (Notices{{"lumetto", "full 1"}, {"lumetto", "full 2"}, {"lumetto", "full 3"}, {"lumetto", "full 4"}}));
  EXPECT_EQ(d.w.ui.toast_queue,
            (Toasts{{"Couldn\u2019t finish installing the Lumetto developer build: disk full", ToastKind::Error},
                    {"Couldn\u2019t finish uninstalling the Nodric developer build: not installed", ToastKind::Error},
                    {"Couldn\u2019t show the zz-unknown developer build: gone", ToastKind::Error}}));
  logic_frame(d.w, {}, {ev::DeveloperBuildProblem{"lumetto", std::nullopt}});
  EXPECT_FALSE(nightly.last_failure);

  // A finished removal or install tells its sentence, in the order the events came; an app that
  // opened tells nothing.
  d.w.ui.toast_queue.clear();
  logic_frame(
      d.w, {},
      {ev::DeveloperBuildFinished{std::string("Lumetto was removed; its nightly profile was kept"), "lumetto",
                                  proto::NightlyJob::Uninstall},
       ev::DeveloperBuildRefused{"cinvara", "busy", proto::NightlyJob::Install},
       ev::DeveloperBuildFinished{std::string("Nodric was opened"), "nodric", proto::NightlyJob::Launch},
       ev::DeveloperBuildFinished{std::string("Nodric updated to 1.5.0"), "nodric", proto::NightlyJob::Install}});
  EXPECT_EQ(d.w.ui.toast_queue,
            (Toasts{{"Lumetto was removed; its nightly profile was kept", ToastKind::Info},
                    {"Couldn\u2019t finish installing the Cinvara developer build: busy", ToastKind::Error},
                    {"Nodric updated to 1.5.0", ToastKind::Info}}));

  // Switched off, lookups are dropped and nothing is installable.
  settings_of(d.w.ui).nightly_enabled = false;
  // Until now this window has had no lookup for Cinvara, only a refused install, so a build found
  // in its entry could come only from this frame.
  logic_frame(d.w, {}, {ev::Latest{{proto::LatestRelease::Found{tagged(BUILD)}}, "cinvara", proto::Source::Other},
                        ev::Installable{"cinvara", true}});
  EXPECT_FALSE(d.entry("cinvara").latest);
  EXPECT_EQ(d.entry("cinvara").downloadable, false);
}

// When the window asks the nightly back end for a check of its own.
TEST(NightlyChecks, DueByConfirmationRetryAndSpacing) {
  // set prepares the state before the one frame that decides; sent says whether that frame must
  // send a check. enabled is the developer-builds setting, on unless a case turns it off.
  struct Case {
    const char* name;
    std::function<void(palevo_launcher_ui::nightly::NightlyState&, std::int64_t now)> set;
    bool sent;
    bool enabled = true;
  };
  // The limits are tested one second apart: a confirmation holds for 3600 s and a request for 60
  // s, and at exactly that age a check is due again. A confirmation or request stamped in the
  // future holds nothing back, whereas a next check in the future does.
  const std::vector<Case> cases = {
      {"never confirmed", [](auto&, auto) {}, true},
      {"confirmed 3599 s ago", [](auto& s, auto now) { s.latest_verified_at = now - 3'599; }, false},
      {"confirmed 3600 s ago", [](auto& s, auto now) { s.latest_verified_at = now - 3'600; }, true},
      {"confirmed later than now", [](auto& s, auto now) { s.latest_verified_at = now + 10; }, true},
      {"next check still ahead", [](auto& s, auto now) { s.next_auto_check_at = now + 1; }, false},
      {"next check reached though confirmed",
       [](auto& s, auto now) {
         // A confirmation 10 s old would rule out a check by itself; the announced time, reached
         // exactly now, overrides it.
         s.latest_verified_at = now - 10;
         s.next_auto_check_at = now;
       },
       true},
      {"asked 59 s ago", [](auto& s, auto now) { s.check_requested_at = now - 59; }, false},
      {"asked 60 s ago", [](auto& s, auto now) { s.check_requested_at = now - 60; }, true},
      {"asked in the future", [](auto& s, auto now) { s.check_requested_at = now + 100; }, true},
      {"while checking", [](auto& s, auto) { s.checking = true; }, false},
      {"while an app backs off",
       [](auto& s, auto now) { s.statuses["nodric"].failed_until = now + 1; }, false},
      {"developer builds off", [](auto&, auto) {}, false, false},
      {"an app's retry passed, confirmed before it",
       [](auto& s, auto now) {
         // The retry time, now - 1, lies after the last verification at now - 100, so the retry is
         // still open. That makes a check due long before the 3600 s are over.
         s.latest_verified_at = now - 100;
         s.statuses["lumetto"] = {.last_verified = now - 100, .retry_at = now - 1};
       },
       true},
      {"an app's retry passed, confirmed 59 s ago",
       [](auto& s, auto now) {
         // Here the verification is 59 s old and came 1 s after the retry time, so nothing is due.
         s.latest_verified_at = now - 59;
         s.statuses["lumetto"] = {.last_verified = now - 59, .retry_at = now - 60};
       },
       false},
      {"an app's retry passed, confirmed after it",
       [](auto& s, auto now) {
         // The verification came 100 s after the retry time and has already answered it.
         s.latest_verified_at = now - 100;
         s.statuses["lumetto"] = {.last_verified = now - 100, .retry_at = now - 200};
       },
       false},
  };
  // Each case gets a new window and script, so stamps and sent commands can't carry over from the
  // one before.
  for (const Case& c : cases) {
    Developer d;
    settings_of(d.w.ui).nightly_enabled = c.enabled;
    c.set(d.w.ui.nightly, d.now());
    logic_frame(d.w);
    EXPECT_EQ(d.dev.count<cmd::Check>(), c.sent ? 1u : 0u) << c.name;
    if (!c.sent) continue;
    // Sending leaves three marks: the command isn't forced, the request time is stamped with the
    // current clock, and an announced next check is cleared so that it can't fire a second time.
    EXPECT_FALSE(d.dev.sent_of<cmd::Check>()[0].forced) << c.name;
    EXPECT_EQ(d.w.ui.nightly.check_requested_at, d.now()) << c.name;
    EXPECT_FALSE(d.w.ui.nightly.next_auto_check_at) << c.name;
    // The next 59 seconds ask nothing more.
    d.dev.now += 59;
    // At 59 s the new stamp is still inside the 60 s spacing. The count covers both frames, so it
    // must remain 1.
    logic_frame(d.w);
    EXPECT_EQ(d.dev.count<cmd::Check>(), 1u) << c.name;
  }
}

}  // namespace nightly_events_test
