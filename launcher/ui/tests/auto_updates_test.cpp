/*
 * Runs the launcher's logic frames against a scripted back end and checks which update commands
 * automatic updating sends, and how often. Each test prepares a window's settings and releases,
 * runs logic_frame one or more times, then reads the commands the script recorded and, in some
 * tests, the log. Command counts add up over a script's life, so a later expectation includes what
 * earlier frames sent. A frame run again with nothing new is how the tests show that a version
 * already tried is not queued twice.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "support/logic_kit.hpp"

namespace auto_updates_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;
using launcher_ui_support::latest_mac;
using launcher_ui_support::logic_frame;
using launcher_ui_support::RecordLog;
using launcher_ui_support::report;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::UiAction;
using Strings = std::vector<std::string>;

constexpr std::string_view LOG_TARGET = "palevo_launcher_ui::app";
// Both tags share the base v1.4.0, so a comparison of that part alone could not tell the newer
// build from the installed one.
constexpr std::string_view BUILD = "v1.4.0-nightly.20250314.2.1.g0123456789ab";
constexpr std::string_view NEWER = "v1.4.0-nightly.20250320.1.1.gfedcba987654";

// Three apps with a newer release each, automatic updates on.
struct ThreeUpdates {
  Window w;
  explicit ThreeUpdates(bool batch) {
    // Exactly these three apps stay, in the order the expected command and log lists use, so those
    // lists can be compared whole.
    w.keep_only({"lumetto", "nodric", "cinvara"});
    for (const char* id : {"lumetto", "nodric", "cinvara"}) report(w.entry(id), "1.0.0", latest_mac(id, "1.1.0"));
    settings_of(w.ui).auto_update = true;
    settings_of(w.ui).batch_updates = batch;
  }
};

// The tag keeps its leading "v" while the version is parsed from it. Launcher log lines show the
// version (1.5.0), but nightly attempts are keyed by the full tag.
core::release::Release tagged(std::string_view tag) {
  core::release::Release r;
  r.tag = std::string(tag);
  r.version = core::version::parse(tag);
  return r;
}

}  // namespace

TEST(AutoUpdates, BatchedOrOneByOneOncePerVersion) {
  for (bool batch : {true, false}) {
    RecordLog log;
    ThreeUpdates t(batch);
    logic_frame(t.w);
    // The second frame sees the same state and must add nothing to the commands or the log.
    logic_frame(t.w);
    if (batch) {
      EXPECT_EQ(t.w.script->sent_of<cmd::UpdateApps>(),
                (std::vector<cmd::UpdateApps>{{Strings{"lumetto", "nodric", "cinvara"}}}));
      EXPECT_EQ(t.w.script->count<cmd::Install>(), 0u);
      EXPECT_EQ(log.messages(LOG_TARGET),
                Strings{"auto-update: queuing 3 updates together behind one prompt"});
    } else {
      EXPECT_EQ(t.w.script->sent_of<cmd::Install>(),
                (std::vector<cmd::Install>{{"lumetto"}, {"nodric"}, {"cinvara"}}));
      EXPECT_EQ(log.messages(LOG_TARGET),
                (Strings{"auto-update: queuing update for lumetto to 1.1.0",
                         "auto-update: queuing update for nodric to 1.1.0",
                         "auto-update: queuing update for cinvara to 1.1.0"}));
    }
    // A newer release of the same app is tried again.
    logic_frame(t.w, {ev::Latest{latest_mac("nodric", "1.2.0"), "nodric", proto::Source::CodeHost}});
    // Batched: one UpdateApps for three apps plus one command for nodric makes 2. One by one: 3 +
    // 1 = 4. Summing both kinds leaves open which command carries the lone update in batched mode.
    EXPECT_EQ(t.w.script->count<cmd::Install>() + t.w.script->count<cmd::UpdateApps>(), batch ? 2u : 4u);
  }
}

TEST(AutoUpdates, SkipsRunningAndInterruptedJobsUntilTheyClear) {
  ThreeUpdates t(false);
  // Two separate reasons to hold an update back: a job in progress for lumetto and a failed one
  // for nodric. Only cinvara has neither.
  t.w.entry("lumetto").job = proto::JobPhase{proto::JobPhase::Verifying{}};
  t.w.entry("nodric").failed = true;
  logic_frame(t.w);
  EXPECT_EQ(t.w.script->sent_of<cmd::Install>(), std::vector<cmd::Install>{{"cinvara"}});
  t.w.entry("lumetto").job.reset();
  t.w.entry("nodric").failed = false;
  // Being skipped must not count as an attempt. Once both are clear they are sent, 1 + 2 = 3, and
  // cinvara is not sent again.
  logic_frame(t.w);
  EXPECT_EQ(t.w.script->count<cmd::Install>(), 3u);
}

TEST(AutoUpdates, CheckNowLetsTriedVersionsRunAgain) {
  ThreeUpdates t(false);
  logic_frame(t.w);
  ASSERT_EQ(t.w.script->count<cmd::Install>(), 3u);
  // The action is only queued here and takes effect in the next logic frame. The count is read
  // after a second one: the 3 earlier installs plus the same 3 again.
  t.w.ui.actions.push_back({UiAction::CheckNow{}});
  logic_frame(t.w);  // the flush forgets the attempts
  logic_frame(t.w);
  EXPECT_EQ(t.w.script->count<cmd::Install>(), 6u);
}

TEST(AutoUpdates, NothingWhenOffOrWhenTheBackEndDoesNotInstall) {
  ThreeUpdates off(false);
  settings_of(off.w.ui).auto_update = false;
  logic_frame(off.w);
  EXPECT_EQ(off.w.script->count<cmd::Install>(), 0u);

  auto script = std::make_shared<Script>();
  // The capability is changed before the window is built on this script. The test keeps its own
  // shared pointer to count commands afterwards.
  script->capabilities.installs = false;
  Window remote({}, script);
  report(remote.entry("lumetto"), "1.0.0", latest_mac("lumetto", "1.1.0"));
  settings_of(remote.ui).auto_update = true;
  // A launcher release far ahead is offered too, so the zero sum covers both app installs and the
  // launcher's self-update.
  remote.ui.launcher_release = tagged("v9.0.0");
  logic_frame(remote);
  EXPECT_EQ(script->count<cmd::Install>() + script->count<cmd::UpdateLauncher>(), 0u);
}

TEST(AutoUpdates, LauncherUpdatesItselfOncePerVersion) {
  RecordLog log;
  Window w;
  settings_of(w.ui).auto_update = true;
  logic_frame(w, {ev::LauncherUpdate{tagged("v1.5.0")}});
  logic_frame(w);
  EXPECT_EQ(w.script->count<cmd::UpdateLauncher>(), 1u);
  EXPECT_EQ(log.messages(LOG_TARGET), Strings{"auto-update: queuing launcher self-update to 1.5.0"});
  // Not while its job runs, and not when it can't update itself.
  w.ui.launcher_job = proto::JobPhase{proto::JobPhase::Installing{}};
  // v1.6.0 arrives while the job runs and is held back, not dropped. The frame after the job
  // clears carries no event, yet sends it, which brings the count to 2.
  logic_frame(w, {ev::LauncherUpdate{tagged("v1.6.0")}});
  EXPECT_EQ(w.script->count<cmd::UpdateLauncher>(), 1u);
  w.ui.launcher_job.reset();
  logic_frame(w);
  EXPECT_EQ(w.script->count<cmd::UpdateLauncher>(), 2u);

  auto script = std::make_shared<Script>();
  script->capabilities.launcher_updates = false;
  Window fixed({}, script);
  settings_of(fixed.ui).auto_update = true;
  logic_frame(fixed, {ev::LauncherUpdate{tagged("v1.5.0")}});
  EXPECT_EQ(script->count<cmd::UpdateLauncher>(), 0u);
  EXPECT_TRUE(fixed.ui.dialog) << "the launcher-update dialog asks instead";
}

TEST(AutoUpdates, DeveloperBuildsByTheirOwnKeys) {
  auto script = std::make_shared<Script>();
  script->developer = std::make_shared<Script>();
  auto& dev = *script->developer;
  Window w({}, script);
  settings_of(w.ui).auto_update = true;
  settings_of(w.ui).nightly_enabled = true;
  proto::NightlyStatus fresh;
  // Both times are set relative to the developer script's own clock, so the status is equally
  // recent whenever the test runs.
  fresh.last_verified = dev.now - 60;
  fresh.last_attempt = dev.now - 60;
  // The nightly back end reports a newer installable build of an installed one.
  const std::vector<proto::Event> events = {
      ev::DeveloperBuildStatus{fresh, "lumetto"},
      ev::Detected{"lumetto", app_fixture::installed(std::string(BUILD))},
      ev::Latest{{proto::LatestRelease::Found{tagged(NEWER)}}, "lumetto", proto::Source::Other},
      ev::Installable{"lumetto", true},
  };
  RecordLog log;
  // The main back end's event list is empty; the build's events go in through the separate third
  // argument.
  logic_frame(w, {}, events);
  logic_frame(w);
  ASSERT_EQ(dev.count<cmd::InstallDeveloperBuild>(), 1u);
  EXPECT_EQ(dev.sent_of<cmd::InstallDeveloperBuild>()[0], (cmd::InstallDeveloperBuild{"lumetto", tagged(NEWER)}));
  // Nightly attempts carry the suffix ":nightly" on the app id, so they can't collide with a
  // release attempt of the same app, which uses the plain id.
  EXPECT_TRUE(w.ui.auto_attempts.contains({"lumetto:nightly", std::string(NEWER)}));
  EXPECT_EQ(log.messages(LOG_TARGET),
            Strings{"auto-update: queuing nightly update for lumetto to " + std::string(NEWER)});
  EXPECT_EQ(script->count<cmd::Install>(), 0u) << "the main back end hears nothing of it";

  // A manual nightly check forgets only the nightly keys.
  w.ui.auto_attempts.emplace("nodric", "1.1.0");
  w.ui.actions.push_back({UiAction::SendNightly{cmd::Check{true}}});
  logic_frame(w);  // the flush forgets them
  logic_frame(w);
  EXPECT_EQ(dev.count<cmd::InstallDeveloperBuild>(), 2u);
  EXPECT_TRUE(w.ui.auto_attempts.contains({"nodric", "1.1.0"}));

  // While the build's removal waits for its confirmation, it is not updated.
  w.ui.auto_attempts.clear();
  w.ui.dialog = palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::DeveloperUninstall{"lumetto"}};
  logic_frame(w);
  EXPECT_EQ(dev.count<cmd::InstallDeveloperBuild>(), 2u);
  w.ui.dialog.reset();

  // Automatic updates off, or developer builds off, stop it.
  w.ui.auto_attempts.clear();
  settings_of(w.ui).auto_update = false;
  logic_frame(w);
  settings_of(w.ui).auto_update = true;
  settings_of(w.ui).nightly_enabled = false;
  logic_frame(w);
  EXPECT_EQ(dev.count<cmd::InstallDeveloperBuild>(), 2u);
}

}  // namespace auto_updates_test
