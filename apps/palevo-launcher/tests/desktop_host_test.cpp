/*
 * Checks the desktop host's notifications, install folders, quit request, desktop facts, Discord
 * invite and folder picking. Most tests fill a `Services` with lambdas that count calls or record
 * arguments, move it into a `DesktopHost` and compare the answers. Two tests start a private
 * session bus with a server process on it, to see what really goes over D-Bus. Notifications and
 * the Discord detection run on threads of their own, so their results are awaited with
 * `eventually` rather than read at once.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <palevo_launcher_native/host/process.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/appearance.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "palevo_launcher_app/desktop_host.hpp"
#include "private_bus.hpp"

namespace desktop_host_test {

namespace {

using namespace palevo_launcher_app::desktop_host;
namespace notifications = tovrin_platform::notifications;

using tovrin_test_support::eventually;

// What the notifier's seams record, shared between the test and the delivery threads. The mutex
// guards `held` and `shown`; `claims` is atomic so the test can watch it while a claim is blocked.
struct Delivery {
  std::mutex mutex;
  std::condition_variable opened;
  bool held = false;  // a claim waits until the test lets it go on
  std::atomic<int> claims{0};
  std::vector<std::pair<notifications::Message, bool>> shown;

  // The claims held from now on: each waits for `let_go`.
  void hold() {
    std::lock_guard lock(mutex);
    held = true;
  }
  void let_go() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    // Wakes the waiting claims after the lock is released, so they can take the mutex straight
    // away.
    opened.notify_all();
  }
};

// Builds seams that keep a reference to `d`, so the delivery must outlive every thread that may
// still call them. `caps` is the claim's answer, a capability list or an error. Without
// `show_error` each show succeeds with the id 7.
Notifier::Seams recording(Delivery& d, std::expected<std::vector<std::string>, std::string> caps,
                          std::optional<std::string> show_error = {}) {
  return Notifier::Seams{
      [&d, caps] {
        // Counted before the wait, which lets the test see that a claim has begun while it is
        // still held.
        ++d.claims;
        std::unique_lock lock(d.mutex);
        d.opened.wait(lock, [&d] { return !d.held; });
        return caps;
      },
      [&d, show_error](const notifications::Message& m, bool markup) -> std::expected<std::uint32_t, std::string> {
        std::lock_guard lock(d.mutex);
        // Recorded before the error is returned, so a failed show counts as an attempt too.
        d.shown.emplace_back(m, markup);
        if (show_error) return std::unexpected(*show_error);
        return 7U;
      }};
}

// This process's threads now, by id.
std::set<std::string> threads() {
  // Linux lists each thread of the process as a folder named by its id. If the list can't be
  // opened, the set comes back empty.
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
    out.insert(task.path().filename().string());
  return out;
}

// Takes the lock because delivery threads may still be appending.
std::size_t shown_count(Delivery& d) {
  std::lock_guard lock(d.mutex);
  return d.shown.size();
}

// The claim's answer is shared by both notifications: markup is used only when the capabilities
// include "body-markup". A failed claim gives a single warning, and both notifications are still
// shown, without markup.
TEST(DesktopHostNotify, TwoAtOnceClaimTheIdentityOnceAndBothAreShown) {
  struct Case {
    std::expected<std::vector<std::string>, std::string> caps;
    bool markup;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases{
      {std::vector<std::string>{"body", "body-markup"}, true, {}},
      {std::vector<std::string>{"body"}, false, {}},
      {std::unexpected(std::string("no server")), false,
       {"palevo_launcher: notification identity ai.brevant.palevo-launcher: no server"}},
  };
  for (const Case& c : cases) {
    tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
    Delivery delivery;
    Services services;
    // Each notice goes out on a thread of its own that holds the notifier while it runs.
    const auto notifier = std::make_shared<Notifier>(recording(delivery, c.caps));
    services.notifier = notifier;
    DesktopHost host(std::move(services));
    // Read before any delivery thread exists, so a return to this count means that those threads
    // have dropped their copies.
    const long holders = notifier.use_count();
    // The second notification arrives while the first one's claim runs: the claim waits for it.
    delivery.hold();
    host.notify("Palevo Launcher is still running", "first");
    host.notify("Updates", "second");
    // At least one claim is enough to go on; a second one would show up in the exact count checked
    // after both deliveries.
    ASSERT_TRUE(eventually([&] { return delivery.claims.load() >= 1; }));
    delivery.let_go();
    ASSERT_TRUE(eventually([&] { return shown_count(delivery) == 2; }));
    // Both threads let go of the notifier before the delivery they write to goes.
    ASSERT_TRUE(eventually([&] { return notifier.use_count() == holders; })) << notifier.use_count() << " holders";
    EXPECT_EQ(delivery.claims.load(), 1);
    std::lock_guard lock(delivery.mutex);
    for (const auto& [message, markup] : delivery.shown) {
      EXPECT_EQ(message.app_name, "Palevo Launcher");
      EXPECT_EQ(message.desktop_entry, "ai.brevant.palevo-launcher");
      EXPECT_EQ(markup, c.markup);
    }
    EXPECT_EQ(warnings.texts(": "), c.warnings);
  }
}

// `deliver` is called directly here, with no host in between, so the warning can be checked as
// soon as it returns. The claim succeeds with an empty capability list, which leaves the failed
// show as the only source of a warning.
TEST(DesktopHostNotify, AFailedNotificationIsAWarningOnly) {
  tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
  Delivery delivery;
  Notifier notifier(recording(delivery, std::vector<std::string>{}, "the server fell over"));
  notifier.deliver("Title", "Body");
  EXPECT_EQ(warnings.texts(": "), std::vector<std::string>{"palevo_launcher: notification: the server fell over"});
}

TEST(DesktopHostNotify, ReachesARealNotificationServerAndWarnsWithoutOne) {
  private_bus::Bus bus;
  ASSERT_FALSE(bus.address().empty());
  // Points the default notifier at the private bus, so the test neither needs nor disturbs the
  // user's own session.
  tovrin_test_support::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  tovrin_test_support::TempDir dir;
  {
    tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
    // No notification server is on the bus yet. The claim and the show fail separately, giving two
    // warnings in that order; only their prefixes are compared, since the rest is the error's own
    // text.
    Notifier none;
    none.deliver("Title", "Body");
    const auto lines = warnings.texts(": ");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].rfind("palevo_launcher: notification identity ai.brevant.palevo-launcher: ", 0), 0U) << lines[0];
    EXPECT_EQ(lines[1].rfind("palevo_launcher: notification: ", 0), 0U) << lines[1];
  }
  const auto log = dir / "calls.log";
  auto server = private_bus::Child::start(
      {"/usr/bin/python3", "-m", "dbusmock", "--session", "-l", log.string(), "-t", "notification_daemon"}, {bus.env()});
  // The child needs time to take its name on the bus, and a notification sent before that could
  // miss it. `gdbus` prints the boolean reply as "(true,)" with a newline.
  ASSERT_TRUE(eventually([&] {
    return private_bus::run(bus, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                  "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                                  "org.freedesktop.Notifications"}) == "(true,)\n";
  }));
  tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
  Services services;
  services.notifier = std::make_shared<Notifier>();
  DesktopHost host(std::move(services));
  host.notify("Update available", "Tovrin Paint <2.1.0> & more");
  ASSERT_TRUE(eventually([&] {
    return tovrin_test_support::read_file(log).find("Notify") != std::string::npos;
  }));
  const std::string calls = tovrin_test_support::read_file(log);
  // The arguments are the application name, 0 for a new notification rather than a replacement, no
  // icon, the title and the body. The body's `<`, `>` and `&` arrive as entities, so a server that
  // reads markup shows "<2.1.0> & more" as text.
  EXPECT_NE(calls.find("Notify \"Palevo Launcher\" 0 \"\" \"Update available\" \"Tovrin Paint &lt;2.1.0&gt; &amp; more\""),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("\"desktop-entry\": \"ai.brevant.palevo-launcher\""), std::string::npos) << calls;
  EXPECT_TRUE(warnings.texts(": ").empty());
}

// Each package kind has its own remembered answer. Dmg, AppImage and TarGz are resolved once each
// however often they are asked, which makes the final count 1 + 1 + 1 = 3.
TEST(DesktopHostInstallFolder, ResolvedOncePerKindWithFailuresRemembered) {
  int resolves = 0;
  int chooser = 0;
  bool paths_fail = false;
  Services services;
  services.resolve_paths = [&]() -> std::expected<palevo_launcher_native::paths::Paths, std::string> {
    ++resolves;
    if (paths_fail) return std::unexpected(std::string("no home folder"));
    return palevo_launcher_native::paths::Paths{"/data", "/cache"};
  };
  services.applications_dir = [&]() -> std::optional<std::filesystem::path> {
    ++chooser;
    return std::filesystem::path("/Applications");
  };
  DesktopHost host(std::move(services));
  EXPECT_EQ(host.default_install_folder(PackageKind::Dmg), "/Applications");
  EXPECT_EQ(host.default_install_folder(PackageKind::Dmg), "/Applications");
  EXPECT_EQ(resolves, 1);
  EXPECT_EQ(chooser, 1);
  // An empty string means no default folder. This kind is new, so the paths are resolved again,
  // but the applications folder isn't asked for.
  EXPECT_EQ(host.default_install_folder(PackageKind::AppImage), "");
  EXPECT_EQ(chooser, 1);
  // A failure is an answer too: asked again, it isn't resolved again.
  paths_fail = true;
  EXPECT_EQ(host.default_install_folder(PackageKind::TarGz), "");
  EXPECT_EQ(host.default_install_folder(PackageKind::TarGz), "");
  EXPECT_EQ(resolves, 3);
}

// The paths are resolved before the applications folder is chosen, so when they fail the chooser
// is never called, even for a Dmg.
TEST(DesktopHostInstallFolder, NoFoldersMeansNoDefaultForTheRun) {
  int chooser = 0;
  Services services;
  services.resolve_paths = []() -> std::expected<palevo_launcher_native::paths::Paths, std::string> {
    return std::unexpected(std::string("no home folder"));
  };
  services.applications_dir = [&]() -> std::optional<std::filesystem::path> {
    ++chooser;
    return std::filesystem::path("/Applications");
  };
  DesktopHost host(std::move(services));
  EXPECT_EQ(host.default_install_folder(PackageKind::Dmg), "");
  EXPECT_EQ(chooser, 0);
}

// The quit request is a flag, not a queue: taking it clears it, however many times it was set.
TEST(DesktopHostQuit, TwoQuitsBeforeATickAreOneRequest) {
  DesktopHost host;
  EXPECT_FALSE(host.take_quit());
  host.quit();
  host.quit();
  EXPECT_TRUE(host.take_quit());
  EXPECT_FALSE(host.take_quit());
}

TEST(DesktopHostFacts, TitleBarTrayDesktopsAndMotion) {
  int desktop_asks = 0;
  bool animations_off = true;
  auto appearance = std::make_shared<tovrin_platform::appearance::Shared>();
  Services services;
  services.has_desktops = [&] {
    ++desktop_asks;
    return true;
  };
  services.animations_off = [&] { return animations_off; };
  services.double_click_time = [] { return std::optional<double>(0.55); };
  services.appearance = appearance;
  DesktopHost host(std::move(services));
  EXPECT_EQ(host.title_bar(), TitleBar::Custom);
  EXPECT_FALSE(host.has_tray());
  host.set_tray(true);
  EXPECT_TRUE(host.has_tray());
  EXPECT_TRUE(host.has_desktops());
  EXPECT_TRUE(host.has_desktops());
  // The second question was answered from memory.
  EXPECT_EQ(desktop_asks, 1);

  using tovrin_platform::appearance::Motion;
  struct Case {
    Motion portal;
    bool gnome_off;
    bool reduce;
  };
  // The portal's motion setting decides when it is known, in both directions: Normal gives false
  // even with GNOME's animations off. Only Unknown falls back to the `animations_off` seam.
  for (const Case c : {Case{Motion::Unknown, true, true}, Case{Motion::Unknown, false, false},
                       Case{Motion::Normal, true, false}, Case{Motion::Reduced, false, true}}) {
    // The host reads the shared appearance at each question, so a newly published value takes
    // effect without building another host.
    appearance->publish({tovrin_platform::appearance::Scheme::Unknown, tovrin_platform::appearance::Contrast::Unknown,
                         c.portal});
    animations_off = c.gnome_off;
    EXPECT_EQ(host.reduce_motion(), c.reduce) << static_cast<int>(c.portal) << " " << c.gnome_off;
  }
  EXPECT_EQ(host.double_click_time(), std::optional<double>(0.55));
}

// The detection keeps its state in process-wide flags, so each round resets them to make it look
// again. The round without the app comes first because both share one system folder, and the
// bundle written for the second would stay there.
TEST(DesktopHostDiscord, TheAppFormOnlyOnceDetectionFoundTheApp) {
  namespace process = palevo_launcher_native::process;
  namespace settings = palevo_launcher_ui::build_settings;
  tovrin_test_support::TempHome home;
  tovrin_test_support::TempDir system;
  for (const bool installed : {false, true}) {
    process::DETECTION_STARTED.store(false);
    process::DISCORD_HANDLER_DETECTED.store(false);
    if (installed) {
      system.write("Discord.app/Contents/Info.plist",
                   "<plist><dict><key>CFBundleURLSchemes</key><array><string>discord</string></array></dict></plist>");
    }
    Services services;
    services.system_applications = system.path();
    DesktopHost host(std::move(services));
    // Taken once the host exists and before the first question, so the detection's thread is the
    // one expected to be missing from it.
    const std::set<std::string> before = threads();
    // The first answer comes before the detection has looked.
    const std::string_view first = host.discord_url();
    // With the app installed either answer is right, because the detection may finish before the
    // first one is given. Without it, only the web invite is.
    EXPECT_TRUE(first == settings::DISCORD_WEB_INVITE || (installed && first == settings::DISCORD_APP_INVITE));
    if (installed) {
      ASSERT_TRUE(eventually([] { return process::DISCORD_HANDLER_DETECTED.load(); }));
      EXPECT_EQ(host.discord_url(), settings::DISCORD_APP_INVITE);
    } else {
      // The detection's thread, started by the first answer, has ended: it has looked.
      ASSERT_TRUE(eventually([&] { return std::ranges::includes(before, threads()); }));
      EXPECT_EQ(host.discord_url(), settings::DISCORD_WEB_INVITE);
    }
  }
  // Leaves the flags clear for other tests that run in this process.
  process::DETECTION_STARTED.store(false);
  process::DISCORD_HANDLER_DETECTED.store(false);
}

// One host is used throughout, and its picker seam returns whatever `answer` holds at the time.
// `starts` keeps the folder each call would have opened at, so the last entry belongs to the
// latest call.
TEST(DesktopHostPickFolder, OpensAtTheNearestSurvivingFolderAndReturnsOnlyUtf8Paths) {
  tovrin_test_support::TempDir dir;
  std::filesystem::create_directories(dir / "kept/gone/deeper");
  std::filesystem::remove_all(dir / "kept/gone");
  // The lone byte E9 isn't valid UTF-8, but Linux allows it in a file name.
  std::filesystem::create_directories(dir / "caf\xe9");
  dir.write("a-file", "x");

  std::vector<std::optional<std::filesystem::path>> starts;
  // Three outcomes fit in here: a path for a choice, an empty optional for a picker closed without
  // one, and an error when no picker could be shown.
  std::expected<std::optional<std::filesystem::path>, std::string> answer = std::optional<std::filesystem::path>();
  Services services;
  services.pick = [&](const tovrin_platform::folder_picker::Options& options) {
    starts.push_back(options.start);
    return answer;
  };
  tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
  DesktopHost host(std::move(services));

  answer = std::optional<std::filesystem::path>(dir / "chosen");
  EXPECT_EQ(host.pick_folder((dir / "kept/gone/deeper").string()), (dir / "chosen").string());
  // Both "gone" and "deeper" are missing, so the walk up from the asked folder stops at "kept".
  EXPECT_EQ(starts.back(), dir / "kept");
  EXPECT_TRUE(host.pick_folder(""));
  EXPECT_EQ(starts.back(), std::nullopt);
  host.pick_folder((dir / "a-file").string());
  // A file exists but can't be opened as a folder, so the start moves up to the folder that holds
  // it.
  EXPECT_EQ(starts.back(), dir.path());
  // A start folder that isn't UTF-8 is dropped; so is a chosen one.
  host.pick_folder((dir / "caf\xe9").string());
  EXPECT_EQ(starts.back(), std::nullopt);
  answer = std::optional<std::filesystem::path>(dir / "caf\xe9");
  EXPECT_EQ(host.pick_folder(""), std::nullopt);
  answer = std::optional<std::filesystem::path>();
  EXPECT_EQ(host.pick_folder(""), std::nullopt);
  // Neither a cancelled pick nor a path that isn't UTF-8 is worth a warning.
  EXPECT_TRUE(warnings.texts(": ").empty());
  answer = std::unexpected(std::string("no folder picker: neither the desktop portal nor zenity is available"));
  // A failure gives the caller the same empty answer as a cancelled pick; only the warning tells
  // them apart.
  EXPECT_EQ(host.pick_folder(""), std::nullopt);
  EXPECT_EQ(warnings.texts(": "), std::vector<std::string>{"palevo_launcher: no folder picker: neither the desktop "
                                                       "portal nor zenity is available"});
}

TEST(DesktopHostPickFolder, ThePortalOpensAtTheClosestSurvivingParent) {
  private_bus::Bus bus;
  ASSERT_FALSE(bus.address().empty());
  tovrin_test_support::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  tovrin_test_support::TempDir dir;
  std::filesystem::create_directories(dir / "Apps/Old Install/Tovrin Paint.app");
  std::filesystem::remove_all(dir / "Apps/Old Install");
  const auto chosen = dir / "Apps";
  auto portal = private_bus::Child::start(
      {tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "portal", "choose", "file://" + chosen.string()},
      {bus.env()});
  // The peer says when it is ready, so the host doesn't call a portal that isn't there yet.
  ASSERT_EQ(portal.line(), "ready");
  DesktopHost host;
  EXPECT_EQ(host.pick_folder((dir / "Apps/Old Install/Tovrin Paint.app").string()), chosen.string());
  // The peer then reports the start folder it was given. "Old Install" is gone with the app inside
  // it, so that is "Apps", which is also the folder chosen.
  EXPECT_EQ(portal.line(), "current_folder " + chosen.string());
}

}  // namespace

}  // namespace desktop_host_test
