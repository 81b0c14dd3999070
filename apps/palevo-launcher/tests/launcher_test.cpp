/*
 * Follows a click in the tray until the launcher can act on it: a handler sends a TrayAction into
 * a TrayChannel and wakes a shared Waker, whose tick and quit mark the main loop then takes. The
 * first tests join these pieces by hand, the QuitWatchdog cases let a child process run to its
 * end, and the rest start a Launcher on a fake backend, partly against a private session bus.
 * Detection flags, current language and environment belong to the whole process, so the tests that
 * change them reset them or hold them in a scope.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <palevo_launcher_native/host/process.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/status_item.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "palevo_launcher_app/launcher.hpp"
#include "private_bus.hpp"
#include "support/fake_backend.hpp"

namespace launcher_test {

namespace {

using namespace palevo_launcher_app::launcher;
using Kind = TrayAction::Kind;
namespace build = palevo_launcher_ui::build_settings;
namespace ui_app = palevo_launcher_ui::app;

// Takes what is queued and does not wait for more. Comparing the result with a whole vector
// therefore also shows that no further action was sent, and a second call starts from an empty
// channel.
std::vector<TrayAction> drain(const TrayChannel::Receiver& receiver) {
  std::vector<TrayAction> out;
  while (auto a = receiver.try_recv()) out.push_back(*a);
  return out;
}

TEST(LauncherWaker, WakesCoalesceAndReachTheOpenWindow) {
  auto waker = std::make_shared<Waker>();
  // Two wakes before a take leave one tick: the first take returns true and clears it, the second
  // finds nothing.
  waker->wake();
  waker->wake();
  EXPECT_TRUE(waker->tick().take());
  EXPECT_FALSE(waker->tick().take());

  gui::Context window;
  // The largest duration means that no repaint is asked for yet, so the zero further down can come
  // from the wake alone.
  EXPECT_EQ(window.repaint_delay(gui::ViewportId::ROOT), gui::Duration::max());
  // From here a wake does two things: it marks the tick as before and asks this window for a
  // repaint at once.
  waker->set_window(window);
  waker->wake();
  EXPECT_EQ(window.repaint_delay(gui::ViewportId::ROOT), gui::Duration::zero());
  EXPECT_TRUE(waker->tick().take());
  // The window is destroyed before the waker, which was declared earlier, so it is taken out of
  // the waker first.
  waker->set_window(std::nullopt);
}

TEST(LauncherTrayChannel, KeepsOrderAndDropsSendsAfterTheReceiverIsGone) {
  auto [sender, receiver] = TrayChannel::make();
  sender.send({Kind::Show, {}});
  sender.send({Kind::Open, build::WEBSITE});
  // Both the order and the text carried with each action must survive the channel.
  EXPECT_EQ(drain(receiver), (std::vector<TrayAction>{{Kind::Show, {}}, {Kind::Open, build::WEBSITE}}));
  { auto gone = std::move(receiver); }
  sender.send({Kind::Quit, {}});  // nothing to see, nothing breaks
}

TEST(LauncherMenuHandler, EachItemSendsItsActionAndWakesOnce) {
  namespace process = palevo_launcher_native::process;
  tovrin_test_support::TempHome home;
  tovrin_test_support::TempDir none;
  process::DETECTION_STARTED.store(true);  // no detection thread in this test
  struct Case {
    std::int32_t id;
    std::optional<TrayAction> sent;
    bool app_found = false;
  };
  // Menu ids with the action each must send. Id 6 stands twice because its link depends on the
  // detected handler: the web invite without one, the app invite with one. A separator and unknown
  // ids send nothing.
  const std::vector<Case> cases{
      {1, TrayAction{Kind::Show, {}}},
      {2, TrayAction{Kind::CheckForUpdates, {}}},
      {4, TrayAction{Kind::Open, build::WEBSITE}},
      {5, TrayAction{Kind::Open, build::GITHUB_PAGE}},
      {6, TrayAction{Kind::Open, build::DISCORD_WEB_INVITE}},
      {6, TrayAction{Kind::Open, build::DISCORD_APP_INVITE}, true},
      {3, std::nullopt},  // a separator
      {0, std::nullopt},
      {42, std::nullopt},
  };
  for (const Case& c : cases) {
    // Set for each case, since the flag is shared by the whole process: the true of the second id
    // 6 case would otherwise stay on for the cases after it.
    process::DISCORD_HANDLER_DETECTED.store(c.app_found);
    // A fresh waker and channel for each case, so a tick or action left by one cannot satisfy the
    // next.
    auto waker = std::make_shared<Waker>();
    auto [sender, receiver] = TrayChannel::make();
    const MenuHandler handler{MenuIds{}, sender, waker, none.path()};
    handler(c.id);
    const auto sent = drain(receiver);
    if (c.sent) {
      EXPECT_EQ(sent, std::vector<TrayAction>{*c.sent}) << c.id;
      EXPECT_TRUE(waker->tick().take()) << c.id;
    } else {
      // An id without an action must not wake the main loop either.
      EXPECT_TRUE(sent.empty()) << c.id;
      EXPECT_FALSE(waker->tick().take()) << c.id;
    }
    // Quitting has its own item, id 8, so none of the ids in this table may mark a quit.
    EXPECT_FALSE(waker->quit_pending());
  }
  // Later tests in this process see the same flags, so they go back to false.
  process::DETECTION_STARTED.store(false);
  process::DISCORD_HANDLER_DETECTED.store(false);
}

TEST(LauncherMenuHandler, QuitMarksTheQuitPendingBeforeSending) {
  auto waker = std::make_shared<Waker>();
  auto [sender, receiver] = TrayChannel::make();
  MenuHandler{MenuIds{}, sender, waker, "/nonexistent"}(8);
  // Taken at once, as the tick does: the watchdog then finds nothing to do.
  EXPECT_TRUE(waker->take_quit());
  // Taking the quit mark does not use up the action: Quit still arrives through the channel, and
  // the wake is still there to be taken.
  EXPECT_EQ(drain(receiver), (std::vector<TrayAction>{TrayAction{Kind::Quit, {}}}));
  EXPECT_TRUE(waker->tick().take());
  // The icon shares the channel and the waker with the menu. The menu's tick was taken just above,
  // so the next one can only stem from this click.
  IconHandler{sender, waker}();
  EXPECT_EQ(drain(receiver), (std::vector<TrayAction>{TrayAction{Kind::Toggle, {}}}));
  EXPECT_TRUE(waker->tick().take());
}

// The watchdog ends the whole process, so each case runs in a process of its own. Earlier tests
// leave watchdog threads asleep, and a bare fork beside a thread can inherit a lock it holds and
// hang, so the case runs in a fresh run of this program; the folder's name reaches it through the
// environment.
class QuitWatchdog : public ::testing::Test {
 protected:
  // Names the environment variable that carries the folder from the test's process to the fresh
  // run.
  static constexpr const char* FOLDER = "PALEVO_QUIT_WATCHDOG_TEST_FOLDER";

  void SetUp() override {
    // In this style gtest starts the program again for the death test, and that run passes through
    // SetUp as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the fresh run the variable is already set, so it uses the parent's folder. With a folder
    // of its own, the parent would look for the settings file in the wrong place.
    if (const char* inherited = std::getenv(FOLDER)) {
      folder_ = inherited;
    } else {
      dir_.emplace();
      folder_ = dir_->path();
      ::setenv(FOLDER, folder_.c_str(), 1);
    }
  }
  void TearDown() override {
    // The process that made the folder also clears the variable; otherwise the next test would
    // take the name for an inherited one and use a folder that is gone.
    if (dir_) ::unsetenv(FOLDER);
  }
  std::filesystem::path at(const std::filesystem::path& name) const { return folder_ / name; }

  // Only the test's own process makes (and removes) the folder.
  std::optional<tovrin_test_support::TempDir> dir_;
  std::filesystem::path folder_;
};

// The main thread's normal end, which writes the settings.
[[noreturn]] void normal_end(const std::filesystem::path& settings) {
  // The stream is a temporary, closed at the end of this statement, so the text is in the file
  // before the process exits. Exit code 3 tells this end from the watchdog's 0 and from the codes
  // 4 and 5 used below.
  std::ofstream(settings) << "written";
  std::exit(3);
}

TEST_F(QuitWatchdog, EndsTheProcessWhenTheMainThreadNeverTakesTheQuit) {
  const auto settings = at("app.ron");
  // Exit code 0 together with the message can only be the watchdog's doing: had the wait run out,
  // normal_end would have exited with 3.
  EXPECT_EXIT(
      {
        auto waker = std::make_shared<Waker>();
        waker->quit_from_tray();
        // A main thread that never takes the quit: the watchdog ends the process while it waits,
        // long before this bound.
        std::promise<void> never;
        never.get_future().wait_for(std::chrono::seconds(60));
        normal_end(settings);
      },
      ::testing::ExitedWithCode(0), "palevo_launcher.*the window did not answer a quit from the tray: exiting");
  // The missing file confirms that the main thread's normal end was not reached.
  EXPECT_FALSE(std::filesystem::exists(settings));
}

TEST_F(QuitWatchdog, LetsTheNormalEndGoOnWhenTheTickTookTheQuits) {
  // Each quit from the tray starts a watchdog, and one take_quit has to answer both of them in the
  // second round.
  for (const int quits : {1, 2}) {
    // A name for each round, so the second cannot pass on the file the first one left.
    const auto settings = at("app-" + std::to_string(quits) + ".ron");
    // The child waits until its own reference to the waker is the last one, so each watchdog has
    // made its decision before the normal end begins. Code 4 means the quit was not there to take,
    // code 5 that a watchdog still held the waker after the bound.
    EXPECT_EXIT(
        {
          auto waker = std::make_shared<Waker>();
          for (int i = 0; i < quits; ++i) waker->quit_from_tray();
          if (!waker->take_quit()) std::exit(4);
          // Each watchdog holds the waker until its time is up and it has looked at the quit.
          if (!tovrin_test_support::wait_until([&] { return waker.use_count(); }, [](long n) { return n == 1; },
                                               std::chrono::seconds(60)))
            std::exit(5);
          normal_end(settings);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(tovrin_test_support::read_file(settings), "written") << quits;
  }
}

// ---- the launcher object

std::shared_ptr<launcher_ui_support::Script> script() { return std::make_shared<launcher_ui_support::Script>(); }

// Answers the questions about the system with fixed values, so the texts follow the default
// language whatever the test machine is set to.
ui_app::Seams english() {
  ui_app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang(); };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  return seams;
}

// Builds a launcher that does not ask the real desktop: the services report no desktops,
// animations left on and no double-click time. The interface and the launcher get the same
// context. Nothing is started yet; each test calls start itself.
std::unique_ptr<Launcher> make_launcher() {
  gui::Context ctx;
  ui_app::LauncherUi ui(ctx, std::make_unique<launcher_ui_support::FakeBackend>(script()),
                        palevo_launcher_ui::settings::Settings{}, english());
  palevo_launcher_app::desktop_host::Services services;
  services.has_desktops = [] { return false; };
  services.animations_off = [] { return false; };
  services.double_click_time = [] { return std::optional<double>(); };
  return std::make_unique<Launcher>(ctx, std::move(ui), std::nullopt, std::nullopt, std::move(services));
}

TEST(LauncherStart, ABrokenIconMeansOneWarningAndNoTray) {
  tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
  auto launcher = make_launcher();
  palevo_launcher_ui::settings::Settings stored;
  // Turned away from its default, so the check after start can tell the stored settings from the
  // built-in ones.
  stored.close_to_tray = !stored.close_to_tray;
  const std::uint8_t not_png[] = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
  auto waker = std::make_shared<Waker>();
  launcher->start(stored, waker, TrayParts{not_png, "/nonexistent"});
  // A tray that cannot be made does not stop the start: the settings are applied and the waker is
  // kept all the same.
  EXPECT_TRUE(launcher->started);
  EXPECT_EQ(launcher->ui.settings().close_to_tray, stored.close_to_tray);
  EXPECT_EQ(launcher->waker, waker);
  EXPECT_FALSE(launcher->tray);
  EXPECT_FALSE(launcher->host.has_tray());
  const auto lines = warnings.texts(": ");
  ASSERT_EQ(lines.size(), 1U);
  // Finding the text at position 0 is a test for a prefix; whatever follows it in the warning is
  // left open.
  EXPECT_EQ(lines[0].rfind("palevo_launcher: no tray icon: not a readable PNG image", 0), 0U) << lines[0];
}

// The launcher's tray on a private session bus with a status-notifier watcher of our own,
// driven by gdbus as a desktop's tray would.
class LauncherTrayBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against the user's real
    // session bus.
    ASSERT_FALSE(bus_.address().empty());
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  // Kept out of SetUp because one test needs a bus on which no watcher runs.
  void start_watcher() {
    watcher_ = private_bus::Child::start({tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "watcher"},
                                         {bus_.env()});
    // Waiting for this line makes sure the watcher is up before a launcher looks for it.
    ASSERT_EQ(watcher_.line(), "ready");
  }
  std::optional<std::string> call(const std::string& dest, const std::string& path, const std::string& method,
                                  const std::vector<std::string>& args = {}) {
    // The "--" ends the options, so an argument such as the "-1" for GetLayout is not read as one.
    // The result is the reply as gdbus prints it, which is why the tests compare text.
    std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method", method,
                                  "--"};
    argv.insert(argv.end(), args.begin(), args.end());
    return private_bus::run(bus_, argv);
  }

  // Declared first and so destroyed last, after the watcher and the changed environment that
  // depend on it.
  private_bus::Bus bus_;
  std::optional<tovrin_test_support::ScopedEnv> env_;
  private_bus::Child watcher_;
};

TEST_F(LauncherTrayBus, TheTraysClicksArriveAsActionsWithOneWakeEach) {
  start_watcher();
  tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
  auto launcher = make_launcher();
  auto waker = std::make_shared<Waker>();
  launcher->start(std::nullopt, waker);
  // Without a tray the first captured warning, if there is one, becomes the failure message.
  ASSERT_TRUE(launcher->tray) << (warnings.texts(": ").empty() ? "" : warnings.texts(": ")[0]);
  EXPECT_TRUE(launcher->host.has_tray());
  EXPECT_TRUE(warnings.texts(": ").empty());
  const std::string name = launcher->tray->icon->bus_name();
  ASSERT_TRUE(watcher_.line());
  const auto& actions = launcher->tray->actions;

  // gdbus returns once the reply is there and drain does not wait, so the action must be queued
  // before the call is answered.
  ASSERT_TRUE(call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}));
  EXPECT_EQ(drain(actions), (std::vector<TrayAction>{TrayAction{Kind::Toggle, {}}}));
  EXPECT_TRUE(waker->tick().take());
  // The second take shows that one click causes one wake.
  EXPECT_FALSE(waker->tick().take());

  ASSERT_TRUE(call(name, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"}));
  EXPECT_EQ(drain(actions), (std::vector<TrayAction>{TrayAction{Kind::CheckForUpdates, {}}}));
  EXPECT_TRUE(waker->tick().take());
  EXPECT_FALSE(waker->tick().take());

  // Asks for the whole menu: from the root item 0, to any depth, with all properties.
  const auto layout = call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "@as []"});
  ASSERT_TRUE(layout);
  // Ids 1 to 8 must all be present, separators included.
  for (int id = 1; id <= 8; ++id) EXPECT_NE(layout->find("(" + std::to_string(id) + ", {"), std::string::npos) << id;
  EXPECT_NE(layout->find("'Visit " + std::string(build::WEBSITE_HOST) + "'"), std::string::npos) << *layout;
  EXPECT_EQ(call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                 {"org.kde.StatusNotifierItem", "ToolTip"}),
            "(<('', @a(iiay) [], 'Palevo Launcher', '')>,)\n");
  const auto pixmap = call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                           {"org.kde.StatusNotifierItem", "IconPixmap"});
  ASSERT_TRUE(pixmap);
  // The pixels are ARGB with the alpha byte first, so this start means a 44 by 44 icon whose first
  // pixel is opaque.
  EXPECT_EQ(pixmap->rfind("(<[(44, 44, [byte 0xff, ", 0), 0U) << pixmap->substr(0, 60);
}

TEST_F(LauncherTrayBus, MenuTextsComeInTheCurrentLanguage) {
  start_watcher();
  namespace translate = palevo_launcher_ui::i18n::translate;
  // The language is switched back right after start, before the menu is read. German labels in the
  // layout therefore show that the texts were settled when the tray was made.
  translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  auto launcher = make_launcher();
  launcher->start(std::nullopt, std::make_shared<Waker>());
  translate::set_current(palevo_launcher_ui::i18n::lang::Lang());
  ASSERT_TRUE(launcher->tray);
  const auto layout =
      call(launcher->tray->icon->bus_name(), "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "@as []"});
  ASSERT_TRUE(layout);
  // The quotes around a label make it match a whole text, not a part of a longer one.
  for (const std::string label : {"Palevo Launcher anzeigen", "Nach Updates suchen", "brevant.ai besuchen",
                                  "Palevo auf GitHub", "Palevo Launcher beenden"})
    EXPECT_NE(layout->find("'" + label + "'"), std::string::npos) << label << " in " << *layout;
  // An item keeps its English source with the placeholder unfilled. Separators have no entry here:
  // index 2 is the website item with menu id 4, and index 5 is the quit item with id 8.
  EXPECT_EQ(launcher->tray->items[2].english, "Visit {host}");
  EXPECT_EQ(launcher->tray->items[5].id, 8);
}

TEST_F(LauncherTrayBus, WithoutAWatcherThereIsNoTrayAndOneWarning) {
  tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
  auto launcher = make_launcher();
  launcher->start(std::nullopt, std::make_shared<Waker>());
  EXPECT_FALSE(launcher->tray);
  EXPECT_FALSE(launcher->host.has_tray());
  // Comparing the whole list proves that there was exactly this one warning. The bus itself
  // answers here; it just has no watcher.
  EXPECT_EQ(warnings.texts(": "),
            std::vector<std::string>{"palevo_launcher: no tray icon: no StatusNotifierWatcher on the session bus"});
}

}  // namespace

}  // namespace launcher_test
