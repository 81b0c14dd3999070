/*
 * Checks how recorded actions turn into commands for a scripted back end and into changes of the
 * window's own records. A test records actions directly or through calls such as launch_app and
 * install_app, flushes them in a numbered frame, then looks at what the script was sent and at the
 * dialog, toasts and settings. The frame number carries meaning: passing the same one again stands
 * for the framework repeating a pass, so a test uses a new number when it wants new work done.
 * Each test builds its own windows, and nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "support/window_kit.hpp"

namespace window_actions_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
using launcher_ui_support::latest_mac;
using launcher_ui_support::report;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::ToastKind;
using palevo_launcher_ui::app::UiAction;
using Command = core::protocol::Command;

UiAction send(Command c) { return {UiAction::Send{std::move(c)}}; }
// Meant for the developer back end, the script's `developer`, where `send` addresses the main one.
// The flush may drop it, depending on the channel's state.
UiAction send_nightly(Command c) { return {UiAction::SendNightly{std::move(c)}}; }

// One pass of a frame: the actions recorded, then the flush.
void pass(Window& w, std::uint64_t frame, const std::vector<UiAction>& recorded) {
  // Starting the frame comes first, since it lets the flush tell a repeated pass from a new frame.
  // It leaves actions already queued in place, so a test can call launch_app or install_app and
  // then make a pass with an empty list to flush them.
  w.ui.begin_actions_frame(frame);
  for (const auto& a : recorded) w.ui.actions.push_back(a);
  w.ui.flush_actions();
}

// The developer back end is a second script hanging from the main one, so the commands each
// receives can be checked apart. Its time is a fixed number and doesn't depend on the machine's
// clock.
std::shared_ptr<Script> with_developer() {
  auto script = std::make_shared<Script>();
  script->developer = std::make_shared<Script>();
  script->developer->now = 1'760'000'000;
  return script;
}

}  // namespace

// Equal actions are matched by how often they occur in a pass. Frame 1 sends one; the repeated
// pass sends none; the pass recording two finds one already done and sends only the other, making
// 2; frame 2 starts afresh and makes 3.
TEST(FlushActions, OncePerFrameForRepeatedPasses) {
  Window w;
  const UiAction detect = send(cmd::DetectAll{});
  pass(w, 1, {detect});
  pass(w, 1, {detect});  // the framework ran the pass again
  EXPECT_EQ(w.script->count<cmd::DetectAll>(), 1u);
  pass(w, 1, {detect, detect});  // twice in one pass: the second is new
  EXPECT_EQ(w.script->count<cmd::DetectAll>(), 2u);
  pass(w, 2, {detect});
  EXPECT_EQ(w.script->count<cmd::DetectAll>(), 3u);
  EXPECT_TRUE(w.ui.actions.empty());
  // Twice in one pass that flushes twice (before the dialogs and at its end): twice; the repeated
  // pass of the frame, flushing the same way, again nothing.
  for (int repeat = 0; repeat < 2; ++repeat) {
    // The tally has to run on across the flushes of one pass and start over only here. The first
    // round raises the count from 3 to 5, one per flush; in the second round both are recognised
    // as done. Starting over at each flush would lose the second action of the first round.
    w.ui.begin_actions_frame(10);
    for (int flush = 0; flush < 2; ++flush) {
      w.ui.actions.push_back(detect);
      w.ui.flush_actions();
    }
  }
  EXPECT_EQ(w.script->count<cmd::DetectAll>(), 5u);

  // Equal only when the payloads are.
  pass(w, 3, {send(cmd::Install{"lumetto"}), send(cmd::Install{"nodric"}), {UiAction::CheckNow{}},
              {UiAction::QueueToast{ToastKind::Info, "a"}}, {UiAction::QueueToast{ToastKind::Error, "a"}}});
  // The two installs differ only in the app's id and the two toasts only in their kind, yet none
  // is taken for a repeat of the other.
  EXPECT_EQ(w.script->count<cmd::Install>(), 2u);
  EXPECT_EQ(w.ui.toast_queue.size(), 2u);
}

// What a room asks of another record is carried out by the flush, once a frame however many
// passes record it.
TEST(FlushActions, IntentsChangeTheRecordsTheyNameOnce) {
  using palevo_launcher_core::release::Release;
  // `set` prepares the window, the action is then recorded in two passes of one frame, and `check`
  // looks at the result after both, so it would also see an action carried out twice.
  struct Case {
    const char* name;
    std::function<void(Window&)> set;
    UiAction action;
    std::function<void(Window&)> check;
  };
  // The back end's own alert about the install record stands before the announcements'.
  const auto with_own_alert = [](Window& w) {
    // Confirming an alert is decided by this id: a match clears the record alert and leaves the
    // settings alone, while another id is added to the dismissed notices and leaves this alert
    // standing.
    core::notices::Notice own;
    own.id = "launcher:install-record";
    w.ui.record_alert = own;
  };
  const Case cases[] = {
      {"a release list asked for",
       [](Window&) {},
       {UiAction::RequestVersions{"lumetto"}},
       [](Window& w) {
         // The app is marked as pending along with the command, which keeps later requests from
         // asking again before the answer comes.
         EXPECT_TRUE(w.ui.versions_pending.contains("lumetto"));
         EXPECT_EQ(w.script->asked(), (std::vector<Command>{cmd::ListReleases{"lumetto"}}));
       }},
      {"a kept list is not asked for again",
       [](Window& w) { w.ui.versions.emplace("lumetto", std::vector<Release>{}); },
       {UiAction::RequestVersions{"lumetto"}},
       [](Window& w) { EXPECT_TRUE(w.script->asked().empty()); }},
      {"asked afresh, the kept list and the pending request are dropped",
       [](Window& w) {
         w.ui.versions.emplace("lumetto", std::vector<Release>{});
         w.ui.versions_pending.emplace("lumetto");
       },
       {UiAction::RequestVersions{"lumetto", true}},
       [](Window& w) {
         // The pending mark seen here belongs to the new request, as the old one was dropped with
         // the list. Asking afresh ignores both marks, so only the recognition of the repeated
         // pass keeps the second one from sending another command.
         EXPECT_FALSE(w.ui.versions.contains("lumetto"));
         EXPECT_TRUE(w.ui.versions_pending.contains("lumetto"));
         EXPECT_EQ(w.script->asked(), (std::vector<Command>{cmd::ListReleases{"lumetto"}}));
       }},
      {"a discarded download's request forgotten",
       [](Window& w) { w.ui.install_requests.emplace("lumetto", cmd::Install{"lumetto"}); },
       {UiAction::ForgetInstall{"lumetto"}},
       [](Window& w) {
         // Forgetting touches only the window's own record; the back end is told nothing.
         EXPECT_FALSE(w.ui.install_requests.contains("lumetto"));
         EXPECT_TRUE(w.script->asked().empty());
       }},
      {"the launcher's release dismissed",
       [](Window& w) { w.ui.launcher_release = Release{}; },
       {UiAction::DismissLauncherRelease{}},
       [](Window& w) { EXPECT_FALSE(w.ui.launcher_release); }},
      {"a dialog opened over the open one",
       [](Window& w) { w.ui.dialog = Dialog{Dialog::Notes{"lumetto"}}; },
       {UiAction::Open{Dialog{Dialog::Uninstall{"nodric"}}}},
       [](Window& w) { EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Uninstall{"nodric"}})); }},
      {"automatic updates tried once switched on",
       [](Window& w) {
         // With 1.0.0 reported as installed and 1.1.0 as the latest, one app has an update due, so
         // exactly one install is expected.
         report(w.entry("lumetto"), "1.0.0", latest_mac("lumetto", "1.1.0"));
         settings_of(w.ui).auto_update = true;
       },
       {UiAction::TriggerAutoUpdates{}},
       [](Window& w) { EXPECT_EQ(w.script->asked(), (std::vector<Command>{cmd::Install{"lumetto"}})); }},
      {"an announcement's alert confirmed is dismissed for good",
       with_own_alert,
       {UiAction::ConfirmAlert{"alert:maker"}},
       [](Window& w) {
         EXPECT_TRUE(w.ui.settings().dismissed_notices.contains("alert:maker"));
         EXPECT_TRUE(w.ui.record_alert);
       }},
      {"the back end's own alert confirmed is dropped for this run, not dismissed",
       with_own_alert,
       {UiAction::ConfirmAlert{"launcher:install-record"}},
       [](Window& w) {
         EXPECT_FALSE(w.ui.record_alert);
         EXPECT_TRUE(w.ui.settings().dismissed_notices.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    // A new window per case, because the cases reuse the same app ids and would otherwise find
    // each other's records.
    c.set(w);
    pass(w, 1, {c.action});
    pass(w, 1, {c.action});  // the framework ran the pass again
    c.check(w);
  }
}

TEST(FlushActions, TheBackEndHearsWhatThePassChangedBeforeWhatItAsked) {
  Window w;
  // Tells the back end the starting settings first, so that what is counted from `before` on comes
  // from the change below alone.
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  const std::size_t before = w.script->sent.size();
  // As the unlock dialog does: the pin goes, then a check is asked for.
  settings_of(w.ui).versions["lumetto"] = core::protocol::Pinned{"v1.0.0"};
  pass(w, 1, {{UiAction::CheckNow{}}});
  // Three commands: the changed settings, the check, and the detection that a check brings with
  // it. Were the settings told last, the check would still run with the version pinned. The
  // assertion stops the test here if the indexing below would run past the end.
  ASSERT_EQ(w.script->sent.size(), before + 3);
  const auto* told = std::get_if<cmd::Configure>(&w.script->sent[before]);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->options.versions.at("lumetto"), core::protocol::VersionTrack(core::protocol::Pinned{"v1.0.0"}));
  EXPECT_EQ(w.script->sent[before + 1], Command(cmd::Check{true}));
  // A pass that asks nothing leaves the telling to the next frame's logic.
  settings_of(w.ui).prereleases = true;
  pass(w, 2, {});
  EXPECT_EQ(w.script->sent.size(), before + 3);
}

TEST(FlushActions, CheckNowTriesAutomaticUpdatesAgain) {
  Window w;
  w.script->now = 1'750'000'123;
  // Attempts are kept as app and version, with ":nightly" added to the app for developer builds.
  // This check clears both kinds, so an update tried before may be tried again.
  w.ui.auto_attempts = {{"lumetto", "1.2.0"}, {"lumetto:nightly", "x"}};
  pass(w, 1, {{UiAction::CheckNow{}}});
  EXPECT_TRUE(w.ui.auto_attempts.empty());
  EXPECT_EQ(w.script->asked(), (std::vector<Command>{cmd::Check{true}, cmd::DetectAll{}}));
  // The time of the refresh is taken from the script's `now`, which is why it can be compared
  // exactly.
  EXPECT_EQ(w.ui.last_refresh, 1'750'000'123);
}

TEST(FlushActions, DeveloperCommandsFollowTheChannel) {
  const core::release::Release build;
  // The rows show the rule: checking, installing and updating in a batch need the channel, so they
  // are dropped while it is switched off or not offered. Launching and uninstalling go through
  // even then, so a build already on the computer can still be opened or removed. With no
  // developer back end even a launch is dropped.
  const struct {
    const char* name;
    bool developer_backend;
    bool enabled;
    bool available;
    Command command;
    bool sent;
  } cases[] = {
      {"no developer back end", false, true, true, cmd::Launch{"lumetto", {}}, false},
      {"check while off", true, false, true, cmd::Check{true}, false},
      {"install while off", true, false, true, cmd::InstallDeveloperBuild{"lumetto", build}, false},
      {"batch while not offered", true, true, false, cmd::UpdateApps{{"lumetto"}}, false},
      {"launch while off", true, false, true, cmd::Launch{"lumetto", {}}, true},
      {"uninstall while off", true, false, false, cmd::Uninstall{"lumetto"}, true},
      {"check while on", true, true, true, cmd::Check{false}, true},
      {"install while on", true, true, true, cmd::InstallDeveloperBuild{"lumetto", build}, true},
  };
  for (const auto& c : cases) {
    Window w({}, c.developer_backend ? with_developer() : std::make_shared<Script>());
    // Both are set before the pass, since the flush looks at them when it decides whether to send.
    settings_of(w.ui).nightly_enabled = c.enabled;
    w.ui.nightly.available = c.available;
    pass(w, 1, {send_nightly(c.command)});
    const auto& dev = w.script->developer;
    // The pointer is null in the row without a developer back end, and that counts as nothing
    // sent.
    EXPECT_EQ(dev && !dev->sent.empty(), c.sent) << c.name;
    // A dropped command must not fall through to the main back end, which would act on the
    // ordinary app of the same id.
    EXPECT_TRUE(w.script->asked().empty()) << c.name;
    const bool check = std::holds_alternative<cmd::Check>(c.command);
    // The time of a check is noted only if the check was really sent; otherwise the window would
    // be waiting for an answer that can't come.
    EXPECT_EQ(w.ui.nightly.check_requested_at.has_value(), check && c.sent) << c.name;
  }
  // A manual nightly check forgets the automatic nightly updates tried, even when dropped.
  Window w;
  // Check{false} leaves all three attempts. Check{true}, the manual one, removes the two ending in
  // ":nightly" and keeps the ordinary 1.2.0, unlike CheckNow, which clears everything.
  w.ui.auto_attempts = {{"lumetto", "1.2.0"}, {"lumetto:nightly", "x"}, {"nodric:nightly", "y"}};
  pass(w, 1, {send_nightly(cmd::Check{false})});
  EXPECT_EQ(w.ui.auto_attempts.size(), 3u);
  pass(w, 2, {send_nightly(cmd::Check{true})});
  EXPECT_EQ(w.ui.auto_attempts, (std::set<std::pair<std::string, std::string>>{{"lumetto", "1.2.0"}}));
}

TEST(FlushActions, SwitchingDeveloperBuilds) {
  Window w({}, with_developer());
  pass(w, 1, {{UiAction::SetNightly{true}}});
  EXPECT_TRUE(w.ui.settings().nightly_enabled);
  EXPECT_TRUE(w.ui.nightly.channel);
  EXPECT_TRUE(w.ui.nightly.focus_switch) << "the page shows with its switch focused";
  // Put back by hand, so that finding it false after switching off shows that switching off
  // doesn't set it.
  w.ui.nightly.focus_switch = false;
  ASSERT_EQ(w.script->developer->count<cmd::Configure>(), 1u);
  EXPECT_TRUE(w.script->developer->sent_of<cmd::Configure>()[0].options.nightly_enabled);
  pass(w, 2, {{UiAction::SetNightly{false}}});
  EXPECT_FALSE(w.ui.settings().nightly_enabled);
  EXPECT_TRUE(w.ui.nightly.channel);  // switching off doesn't move the page; the header does
  EXPECT_FALSE(w.ui.nightly.focus_switch);
  // The developer back end is told of switching off as well, although the channel is closed by
  // then.
  EXPECT_EQ(w.script->developer->count<cmd::Configure>(), 2u);
}

TEST(Launching, OptionsSplitCountAndRefusal) {
  Window w;
  // Split the way a shell does it: the quotes go, the space inside them stays, and an empty pair
  // still counts as an argument. The result is three arguments, the last one empty.
  settings_of(w.ui).launch_flags["lumetto"] = "--open 'a b' \"\"";
  // Only records the launch; the command goes out and the count is raised in the pass that
  // follows.
  w.ui.launch_app("lumetto");
  pass(w, 1, {});
  ASSERT_EQ(w.script->count<cmd::Launch>(), 1u);
  EXPECT_EQ(w.script->sent_of<cmd::Launch>()[0], (cmd::Launch{"lumetto", {"--open", "a b", ""}}));
  EXPECT_EQ(w.ui.settings().launches.at("lumetto"), 1u);

  // At the largest value the count stays where it is instead of wrapping round to 0. The app is
  // still launched, which is the second launch counted further down.
  settings_of(w.ui).launches["lumetto"] = std::numeric_limits<std::uint32_t>::max();
  pass(w, 2, {{UiAction::Launch{"lumetto"}}});
  EXPECT_EQ(w.ui.settings().launches.at("lumetto"), std::numeric_limits<std::uint32_t>::max());

  // An unclosed quote: one error toast naming the app, even when the pass repeats; nothing sent.
  settings_of(w.ui).launch_flags["nodric"] = "--title \"My file";
  pass(w, 3, {{UiAction::Launch{"nodric"}}});
  pass(w, 3, {{UiAction::Launch{"nodric"}}});
  ASSERT_EQ(w.ui.toast_queue.size(), 1u);
  EXPECT_EQ(w.ui.toast_queue[0],
            (palevo_launcher_ui::app::QueuedToast{"Nodric wasn't opened: a quote in its launch options isn't closed.",
                                                  ToastKind::Error}));
  // A refused launch isn't counted either: the app gets no entry at all, not even one of 0.
  EXPECT_FALSE(w.ui.settings().launches.contains("nodric"));
  EXPECT_EQ(w.script->count<cmd::Launch>(), 2u);

  // An app without an entry is named by its id.
  settings_of(w.ui).launch_flags["no-such-app"] = "'";
  pass(w, 4, {{UiAction::Launch{"no-such-app"}}});
  EXPECT_EQ(w.ui.toast_queue.back().text, "no-such-app wasn't opened: a quote in its launch options isn't closed.");
}

TEST(Toasts, TheQueueKeepsTheNewestFour) {
  Window w;
  // Six toasts go in and the two oldest fall out, leaving 3 to 6 with the oldest at the front.
  for (int i = 1; i <= 6; ++i) w.ui.queue_toast("toast " + std::to_string(i), ToastKind::Info);
  ASSERT_EQ(w.ui.toast_queue.size(), 4u);
  EXPECT_EQ(w.ui.toast_queue.front().text, "toast 3");
  EXPECT_EQ(w.ui.toast_queue.back().text, "toast 6");
}

TEST(Versions, RequestedOnceUntilAnswered) {
  Window w;
  // Three different frames, so the recognition of repeated passes plays no part; the pending mark
  // alone holds back the second and third request.
  for (std::uint64_t frame = 1; frame <= 3; ++frame) {
    palevo_launcher_ui::app::request_versions(w.ui.apps(), w.ui.reports(), w.ui.queues(), "lumetto");
    pass(w, frame, {});
  }
  EXPECT_EQ(w.script->count<cmd::ListReleases>(), 1u);
  // The answer arrives.
  w.ui.versions_pending.erase("lumetto");
  // An empty list is still an answer. With the pending mark gone, the presence of this entry is
  // what prevents another request, whatever it holds.
  w.ui.versions.emplace("lumetto", std::vector<core::release::Release>{});
  palevo_launcher_ui::app::request_versions(w.ui.apps(), w.ui.reports(), w.ui.queues(), "lumetto");
  pass(w, 4, {});
  EXPECT_EQ(w.script->count<cmd::ListReleases>(), 1u);
}

TEST(Installing, DialogForNewAppsCommandForUpdates) {
  namespace app = palevo_launcher_ui::app;
  Window w;
  settings_of(w.ui).install_locations.per_app["nodric"] = "/Volumes/Work/Apps";
  // No installed version but a release for this platform: a new app, for which the install dialog
  // opens and no command is sent. The dialog's folder comes from the app's own entry in the
  // install locations.
  report(w.entry("nodric"), std::nullopt, latest_mac("nodric", "2.0.0"));
  app::install_app(w.ui.apps(), settings_of(w.ui), w.ui.queues(), "nodric");
  pass(w, 1, {});
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Install{"nodric", "/Volumes/Work/Apps"}}));
  app::install_app(w.ui.apps(), settings_of(w.ui), w.ui.queues(),
                   "cinvara");  // replaces the open dialog, with its own (empty) folder
  pass(w, 2, {});
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Install{"cinvara", ""}}));
  EXPECT_EQ(w.script->count<cmd::Install>(), 0u);

  report(w.entry("lumetto"), "1.0.0", latest_mac("lumetto", "1.2.0"));
  // Cleared so that the check after the pass shows the update opened no dialog, rather than
  // finding the earlier one.
  w.ui.dialog.reset();
  app::install_app(w.ui.apps(), settings_of(w.ui), w.ui.queues(), "lumetto");
  // Looked at before the flush, while the action is still queued; afterwards the queue is empty.
  EXPECT_EQ(w.ui.actions, (std::vector<UiAction>{send(cmd::Install{"lumetto"})}));
  pass(w, 3, {});
  EXPECT_FALSE(w.ui.dialog);

  // A back end that doesn't act on this computer, or another platform, always gets the command.
  auto remote = std::make_shared<Script>();
  // The folder dialog makes sense only when the back end installs on this computer. An app that
  // isn't installed would open it on the first window, but here it goes straight to the command.
  remote->capabilities.installs = false;
  Window elsewhere({}, remote);
  app::install_app(elsewhere.ui.apps(), settings_of(elsewhere.ui), elsewhere.ui.queues(), "nodric");
  EXPECT_EQ(elsewhere.ui.actions, (std::vector<UiAction>{send(cmd::Install{"nodric"})}));
  auto bsd = std::make_shared<Script>();
  bsd->platform = core::platform::Platform{core::platform::Os::FreeBsd, core::platform::Arch::X64};
  Window freebsd({}, bsd);
  app::install_app(freebsd.ui.apps(), settings_of(freebsd.ui), freebsd.ui.queues(), "nodric");
  EXPECT_EQ(freebsd.ui.actions, (std::vector<UiAction>{send(cmd::Install{"nodric"})}));

  // A chosen release is kept as the request its outcome answers, the later one in place of the earlier.
  pass(w, 4,
       {{UiAction::InstallChosen{"lumetto", "v1.0.0", std::string("v1.2.0")}},
        {UiAction::InstallChosen{"lumetto", "v1.1.0", std::nullopt}}});
  // Both commands are sent, in the order recorded, but one request is kept per app, so v1.1.0 has
  // replaced v1.0.0.
  EXPECT_EQ(w.ui.install_requests.at("lumetto"), Command(cmd::InstallVersion{"lumetto", "v1.1.0", std::nullopt}));
  EXPECT_EQ(w.script->sent_of<cmd::InstallVersion>(),
            (std::vector<cmd::InstallVersion>{{"lumetto", "v1.0.0", std::string("v1.2.0")},
                                              {"lumetto", "v1.1.0", std::nullopt}}));
}

TEST(Installing, IsInstalledWaitsForDetection) {
  Window w;
  // An unknown id answers no instead of failing.
  EXPECT_FALSE(w.ui.is_installed("no-such-app"));
  // A reference to the window's own record, so each change below is seen by the next question
  // without a pass in between.
  auto& e = w.entry("lumetto");
  e.installed = app_fixture::installed("1.0.0");
  e.latest = latest_mac("lumetto", "1.2.0");
  EXPECT_FALSE(w.ui.is_installed("lumetto"));  // not detected yet
  e.detected = true;
  EXPECT_TRUE(w.ui.is_installed("lumetto"));
  // Detection alone isn't enough: with `detected` still set, taking the installed version away
  // makes the answer no again.
  e.installed.reset();
  EXPECT_FALSE(w.ui.is_installed("lumetto"));
}

TEST(HiddenToTray, NotifiesOncePerSettingsFile) {
  Window w;
  // The first call notifies and sets the flag in the settings; the second finds it set and stays
  // silent. As the flag is part of the settings, the hint stays off wherever those settings are
  // loaded again.
  w.ui.hidden_to_tray(w.host);
  w.ui.hidden_to_tray(w.host);
  ASSERT_EQ(w.host.notifications.size(), 1u);
  EXPECT_EQ(w.host.notifications[0].first, "Palevo Launcher is still running");
  EXPECT_TRUE(w.ui.settings().tray_hint_shown);
}

}  // namespace window_actions_test
