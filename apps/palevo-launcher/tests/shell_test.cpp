/*
 * Drives the launcher and its shell one frame at a time and checks which requests, window commands
 * and platform calls come out. Kit builds a launcher on fakes, and a test changes settings or
 * state, runs a frame and compares the root window's commands with the calls the fake platform
 * recorded. Requests from other launches come through a real loopback socket, and tray clicks
 * through a private session bus. Both arrive outside a frame and take effect in the next one, so a
 * test first waits for or completes the request and then runs the frame.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_native/host/single_instance.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/status_item.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "support/settings_hand.hpp"
#include "shell.hpp"
#include "private_bus.hpp"
#include "support/fake_backend.hpp"

namespace shell_test {

using launcher_ui_support::settings_of;

namespace {

using namespace std::chrono_literals;
using palevo_launcher_app::launcher::Launcher;
using palevo_launcher_app::launcher::Request;
using palevo_launcher_app::launcher::TrayAction;
using palevo_launcher_app::launcher::Waker;
using palevo_launcher_app::shell::DesktopPlatform;
using palevo_launcher_app::shell::Shell;
namespace si = palevo_launcher_native::single_instance;
namespace ui_app = palevo_launcher_ui::app;
namespace build = palevo_launcher_ui::build_settings;
namespace vc = gui::viewport_command;
namespace proto = palevo_launcher_core::protocol;

// Handed to both listen and ask_once, so the two ends agree on it.
constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Records what the shell asks of the application, as the system would see it.
class FakePlatform final : public DesktopPlatform {
 public:
  // Calls are kept as words in the order they came, so a comparison checks their order as well as
  // their number.
  void set_activation_policy(Policy policy) override {
    calls.push_back(policy == Policy::Accessory ? "accessory" : "regular");
  }
  void hide() override {
    hidden = true;
    calls.emplace_back("hide");
  }
  void unhide() override {
    hidden = false;
    calls.emplace_back("unhide");
  }
  // Not recorded, because it only asks: a frame that merely looks at the state must leave the list
  // empty.
  bool is_hidden() override { return hidden; }
  void follow_current_desktop(bool on) override { calls.push_back(on ? "follow on" : "follow off"); }
  // Empties the list as it returns it, so each check sees just the calls made since the one
  // before.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  // A test may set this directly to play the system hiding or showing the application, which
  // leaves no call in the list.
  bool hidden = false;
};

// The notices arrive on threads of their own, so shown is read and filled under the mutex.
struct Notes {
  std::mutex mutex;
  std::vector<std::string> shown;
};

// A launcher with fakes around it. The constructor moves the ui and the services into the
// launcher, and the shared pointers here are how a test still reaches the fake back end, the
// notices and the platform afterwards.
struct Kit {
  std::shared_ptr<launcher_ui_support::Script> script = std::make_shared<launcher_ui_support::Script>();
  std::shared_ptr<Notes> notes = std::make_shared<Notes>();
  // Each notice goes out on a thread of its own that holds the notifier while it runs.
  std::shared_ptr<palevo_launcher_app::desktop_host::Notifier> notifier;
  std::unique_ptr<Launcher> launcher;
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  // Each address asked for, with its fallback. The plain opener has none and records an empty
  // second string.
  std::vector<std::pair<std::string, std::string>> opened;

  explicit Kit(std::optional<si::Receiver> requests = std::nullopt) {
    gui::Context ctx;
    ui_app::Seams seams;
    // Fixed answers in place of the system's, so that the results don't vary with the machine's
    // language, fonts or desktop settings.
    seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang(); };
    seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
    ui_app::LauncherUi ui(ctx, std::make_unique<launcher_ui_support::FakeBackend>(script),
                          palevo_launcher_ui::settings::Settings{}, seams);
    palevo_launcher_app::desktop_host::Services services;
    services.has_desktops = [] { return false; };
    services.animations_off = [] { return false; };
    services.double_click_time = [] { return std::optional<double>(); };
    palevo_launcher_app::desktop_host::Notifier::Seams note_seams;
    note_seams.capabilities = [] { return std::vector<std::string>{}; };
    // Captures the shared pointer by value: a notice's thread may still be running when the Kit is
    // gone, and the notes must last as long as it does. The 1 returned is a made-up id that stands
    // for success.
    note_seams.show = [notes = notes](const tovrin_platform::notifications::Message& m, bool) {
      std::lock_guard lock(notes->mutex);
      notes->shown.push_back(m.summary);
      return std::expected<std::uint32_t, std::string>(1U);
    };
    notifier = std::make_shared<palevo_launcher_app::desktop_host::Notifier>(note_seams);
    services.notifier = notifier;
    launcher = std::make_unique<Launcher>(ctx, std::move(ui), std::move(requests), std::nullopt, std::move(services));
    // Both openers hold this, so a Kit must stay where it was built for as long as its launcher is
    // in use.
    launcher->openers.with_fallback = [this](std::string a, std::string b) { opened.emplace_back(a, b); };
    // Records the address and then fails, which lets a test follow the path where nothing can open
    // a link.
    launcher->openers.open = [this](std::string_view a) -> std::expected<void, std::string> {
      opened.emplace_back(std::string(a), "");
      return std::unexpected(std::string("no opener here"));
    };
  }

  // One frame; `close`: the user asked to close the window.
  std::vector<gui::ViewportCommand> frame(const std::function<void(const gui::Context&)>& body, bool close = false) {
    gui::RawInput input;
    input.viewports[gui::ViewportId::ROOT].close_requested = close;
    auto out = launcher->ctx.run(std::move(input), body);
    const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
    // Commands to other windows are left out. No output for the root window gives an empty list,
    // the same as no commands.
    return it == out.viewport_output.end() ? std::vector<gui::ViewportCommand>{} : it->second.commands;
  }
  // Runs the launcher's tick alone, without a Shell acting on the requests it returns.
  std::vector<Request> tick() {
    std::vector<Request> out;
    frame([&](const gui::Context& c) { out = launcher->tick(c); });
    return out;
  }
};

// The zeroed address leaves the port at 0, which asks the kernel to choose one, and getsockname
// tells which. The socket is closed before returning so that the caller can bind the number
// itself.
std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// An entry of the table with a newer release than the installed copy.
void make_update_available(ui_app::LauncherUi& ui, std::size_t index) {
  auto& e = ui.entries.at(index);
  e.detected = true;
  palevo_launcher_core::status::Installed installed;
  installed.location = "/Applications/x.app";
  installed.version = palevo_launcher_core::version::parse("1.0.0");
  e.installed = installed;
  palevo_launcher_core::release::Release release;
  release.tag = "v9.0.0";
  release.version = palevo_launcher_core::version::parse("9.0.0");
  e.latest = proto::LatestRelease{proto::LatestRelease::Found{release}};
  e.downloadable = true;
}

TEST(ShellTick, OtherLaunchesMakeOneRequestAFrame) {
  struct Case {
    std::string name;
    std::vector<std::string> askers;  // the versions of the launches asking; the holder is 1.1.0
    bool busy;
    std::vector<Request> expected;
  };
  // However many launches asked, one frame gives at most one request, and a quit outranks a show.
  // A newer version gets the quit only while no job runs. With 1.2.0 asking a busy 1.1.0, the old
  // launcher stays and shows its window instead.
  const Case cases[] = {
      {"nothing asked", {}, false, {}},
      {"three shows", {"1.1.0", "1.1.0", "1.1.0"}, false, {Request::Show}},
      {"a newer launcher, idle", {"1.2.0"}, false, {Request::Quit}},
      {"a newer launcher while a job runs", {"1.2.0"}, true, {Request::Show}},
      {"a show then a newer launcher", {"1.1.0", "1.2.0"}, false, {Request::Quit}},
  };
  for (const auto& c : cases) {
    const auto port = free_port();
    auto socket = si::bind_listener(port);
    ASSERT_TRUE(socket) << c.name;
    // The slot is called when a request comes in, on a thread other than the test's, hence the
    // atomic counter.
    auto slot = std::make_shared<si::WakeSlot>();
    std::atomic<int> wakes{0};
    slot->set([&] { ++wakes; });
    Kit kit(si::listen(*socket, *palevo_launcher_core::version::parse("1.1.0"), std::string(TOKEN), slot));
    kit.script->active_jobs = c.busy;
    for (const auto& v : c.askers) {
      ASSERT_TRUE(si::ask_once(port, *palevo_launcher_core::version::parse(v), std::string(TOKEN), true)) << c.name;
    }
    // Waits for one wake per asker before the tick, as a tick that ran sooner could find only some
    // of the requests. With three askers it waits for three wakes; with none it passes at once.
    const auto woken = tovrin_test_support::wait_until([&] { return wakes.load(); },
                                                       [&](int n) { return n >= static_cast<int>(c.askers.size()); });
    EXPECT_TRUE(woken) << c.name << ": " << woken.last << " wakes";
    EXPECT_EQ(kit.tick(), c.expected) << c.name;
    EXPECT_EQ(kit.tick(), std::vector<Request>{}) << c.name << ": drained";
  }
}

TEST(ShellTick, AnOperationUnderWayOnAnyListHoldsOffAQuit) {
  const auto port = free_port();
  auto socket = si::bind_listener(port);
  ASSERT_TRUE(socket);
  auto slot = std::make_shared<si::WakeSlot>();
  std::atomic<int> wakes{0};
  slot->set([&] { ++wakes; });
  Kit kit(si::listen(*socket, *palevo_launcher_core::version::parse("1.1.0"), std::string(TOKEN), slot));
  // The job is set on a table entry here and not through the back end's active_jobs, so this
  // checks the other sign of work under way. Downloading alone turns the quit into a show.
  kit.launcher->ui.entries.at(0).job = proto::JobPhase{proto::JobPhase::Downloading{1, 2}};
  ASSERT_TRUE(si::ask_once(port, *palevo_launcher_core::version::parse("1.2.0"), std::string(TOKEN), true));
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return wakes.load(); }, [](int n) { return n >= 1; }));
  EXPECT_EQ(kit.tick(), std::vector<Request>{Request::Show});
}

TEST(ShellTick, TheHostsQuitBecomesAQuitOnce) {
  Kit kit;
  // The second tick below comes back empty, so the tick that reports the host's quit also uses it
  // up.
  kit.launcher->host.quit();
  EXPECT_EQ(kit.tick(), std::vector<Request>{Request::Quit});
  EXPECT_EQ(kit.tick(), std::vector<Request>{});
}

TEST(ShellWindow, ShowAndPutAwayFollowTheSettings) {
  struct Case {
    std::string name;
    bool follow;
    bool can_hide;
    std::vector<std::string> show_calls;
    std::vector<gui::ViewportCommand> show_commands;
  };
  // The platform calls are the same whether or not the window can be hidden. What differs is the
  // window commands: a window that can't be hidden is not made visible or focused, and just asks
  // for the user's attention.
  const Case cases[] = {
      {"hideable, following",
       true,
       true,
       {"regular", "follow on", "unhide"},
       {vc::Visible{true}, vc::Minimized{false}, vc::Focus{}}},
      {"hideable, staying",
       false,
       true,
       {"regular", "follow off", "unhide"},
       {vc::Visible{true}, vc::Minimized{false}, vc::Focus{}}},
      {"not hideable",
       true,
       false,
       {"regular", "follow on", "unhide"},
       {vc::RequestUserAttention{gui::UserAttentionType::Informational}}},
  };
  for (const auto& c : cases) {
    Kit kit;
    settings_of(kit.launcher->ui).show_on_current_desktop = c.follow;
    Shell shell(*kit.launcher, kit.platform, c.can_hide, false);
    // Set beforehand so that the check after show proves the flag was cleared, not that it was
    // never set.
    shell.set_hidden_by_shell(true);
    EXPECT_EQ(kit.frame([&](const gui::Context& ctx) { shell.show(ctx); }), c.show_commands) << c.name;
    EXPECT_EQ(kit.platform->take(), c.show_calls) << c.name;
    EXPECT_TRUE(shell.visible()) << c.name;
    EXPECT_FALSE(shell.hidden_by_shell()) << c.name;

    // Putting away has two forms. A hideable window stays open and the platform hides the
    // application, with no window command. Otherwise the window closes, the platform is left alone
    // and tray_only tells the launcher to go on without a window.
    const auto commands = kit.frame([&](const gui::Context& ctx) { shell.put_away(ctx); });
    if (c.can_hide) {
      EXPECT_TRUE(commands.empty()) << c.name;
      // Without a tray the taskbar entry stays: there would be no other way back.
      EXPECT_EQ(kit.platform->take(), (std::vector<std::string>{"regular", "hide"})) << c.name;
      EXPECT_FALSE(shell.visible()) << c.name;
      EXPECT_TRUE(shell.hidden_by_shell()) << c.name;
      EXPECT_FALSE(kit.launcher->tray_only) << c.name;
    } else {
      EXPECT_EQ(commands, std::vector<gui::ViewportCommand>{vc::Close{}}) << c.name;
      EXPECT_TRUE(kit.platform->take().empty()) << c.name;
      EXPECT_TRUE(kit.launcher->tray_only) << c.name;
    }
  }
}

TEST(ShellWindow, TheSystemUnhidingTheAppShowsTheWindowFully) {
  Kit kit;
  Shell shell(*kit.launcher, kit.platform, true, true);
  // The first frame applies the desktop setting. Without it that "follow on" would turn up in the
  // later frame that has to stay silent.
  kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  kit.frame([&](const gui::Context& ctx) { shell.put_away(ctx); });
  // Drops the calls made so far, so the next checks see only what later frames do.
  kit.platform->take();
  // Nothing changes while the application stays hidden.
  EXPECT_TRUE(kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); }).empty());
  EXPECT_TRUE(kit.platform->take().empty());
  kit.platform->hidden = false;  // a click on the taskbar entry
  // The shell still counts itself as hidden while the platform says otherwise. The frame notices
  // the difference and goes through the whole show, with the same commands and calls as a show
  // that was asked for.
  const auto commands = kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  EXPECT_EQ(commands, (std::vector<gui::ViewportCommand>{vc::Visible{true}, vc::Minimized{false}, vc::Focus{}}));
  EXPECT_EQ(kit.platform->take(), (std::vector<std::string>{"regular", "follow on", "unhide"}));
  EXPECT_TRUE(shell.visible());
}

TEST(ShellWindow, DesktopFollowingIsAppliedOnceAndAgainWhenTheSettingChanges) {
  Kit kit;
  Shell shell(*kit.launcher, kit.platform, true, true);
  // Following is on by default, so a first frame with untouched settings already makes the call.
  kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  EXPECT_EQ(kit.platform->take(), std::vector<std::string>{"follow on"});
  kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  EXPECT_TRUE(kit.platform->take().empty());
  // Only a change of the value brings another call; the frame before this one, with the same
  // value, made none.
  settings_of(kit.launcher->ui).show_on_current_desktop = false;
  kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  EXPECT_EQ(kit.platform->take(), std::vector<std::string>{"follow off"});
}

TEST(ShellWindow, WithoutATrayClosingClosesAndAQuitClosesForGood) {
  Kit kit;
  // The setting alone is not enough to hold the window. This launcher was not started and has no
  // tray, so the close request passes without a CancelClose.
  settings_of(kit.launcher->ui).close_to_tray = true;
  Shell shell(*kit.launcher, kit.platform, true, true);
  // No tray: nothing cancels the close.
  EXPECT_TRUE(kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); }, true).empty());
  EXPECT_FALSE(shell.quitting());

  // Starts from the state of running on without a window, to show that a quit clears it. Left set,
  // it would tell the launcher to stay after the close.
  kit.launcher->tray_only = true;
  kit.launcher->host.quit();
  EXPECT_EQ(kit.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); }),
            std::vector<gui::ViewportCommand>{vc::Close{}});
  EXPECT_TRUE(shell.quitting());
  EXPECT_FALSE(kit.launcher->tray_only);
}

TEST(ShellWindow, SavesTheSettingsAndClearsInTheLooksColour) {
  Kit kit;
  settings_of(kit.launcher->ui).close_to_tray = true;
  Shell shell(*kit.launcher, kit.platform, true, true);
  gui::MemoryStorage storage;
  // The record goes under the same "settings" key that read_from looks up, so what save stores can
  // be read back at the next start.
  shell.save(storage);
  ASSERT_TRUE(storage.get_string("settings"));
  EXPECT_EQ(palevo_launcher_ui::settings::read_from(storage)->close_to_tray, true);
  const auto dark = shell.clear_color();
  // Colours are shares of 255: 18 gives about 0.071 and 22 about 0.086. The last value, 1, makes
  // the background opaque.
  EXPECT_FLOAT_EQ(dark[0], 18.0F / 255.0F);
  EXPECT_FLOAT_EQ(dark[2], 22.0F / 255.0F);
  EXPECT_FLOAT_EQ(dark[3], 1.0F);
}

TEST(ShellWindow, TheCommunityLinkInTheAppsFormFallsBackToTheWeb) {
  Kit kit;
  Shell shell(*kit.launcher, kit.platform, true, true);
  gui::RawInput input;
  auto out = kit.launcher->ctx.run(std::move(input), [&](const gui::Context& ctx) {
    // Both links are queued before frame_ui runs. It takes out the one in the app's form and gives
    // it to the opener together with the web address, while the ordinary website link stays for
    // the toolkit.
    ctx.open_url(std::string(build::WEBSITE), false);
    ctx.open_url(std::string(build::DISCORD_APP_INVITE), false);
    shell.frame_ui(ctx);
  });
  std::vector<std::string> left;
  for (const auto& command : out.platform_output.commands) {
    if (const auto* url = std::get_if<gui::command::OpenUrl>(&command)) left.push_back(url->url);
  }
  EXPECT_EQ(left, std::vector<std::string>{std::string(build::WEBSITE)});
  EXPECT_EQ(kit.opened, (std::vector<std::pair<std::string, std::string>>{
                            {std::string(build::DISCORD_APP_INVITE), std::string(build::DISCORD_WEB_INVITE)}}));
}

// The tray on a private session bus with a status-notifier watcher of our own.
class ShellTrayBus : public ::testing::Test {
 protected:
  // The order matters: the address has to be in the environment before the launcher looks for a
  // session bus, and the watcher has to be ready before start registers the tray with it.
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty());
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    watcher_ = private_bus::Child::start({tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "watcher"},
                                         {bus_.env()});
    ASSERT_EQ(watcher_.line(), "ready");
    waker_ = std::make_shared<Waker>();
    kit_.launcher->start(std::nullopt, waker_);
    ASSERT_TRUE(kit_.launcher->tray);
  }
  // Asks through gdbus, as a desktop would, so the result is gdbus's printed form with its
  // brackets and a newline at the end.
  std::optional<std::string> get(const std::string& property) {
    return private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", kit_.launcher->tray->icon->bus_name(),
                                   "--object-path", "/StatusNotifierItem", "--method",
                                   "org.freedesktop.DBus.Properties.Get", "--", "org.kde.StatusNotifierItem", property});
  }
  // Asks for the whole menu: 0 is the root item, -1 sets no limit on depth and the empty list
  // selects every property.
  std::optional<std::string> layout() {
    return private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", kit_.launcher->tray->icon->bus_name(),
                                   "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.GetLayout", "--",
                                   "0", "-1", "@as []"});
  }

  // Members are destroyed in reverse, so the launcher and its tray go before the watcher, and the
  // bus goes last.
  private_bus::Bus bus_;
  std::optional<tovrin_test_support::ScopedEnv> env_;
  private_bus::Child watcher_;
  Kit kit_;
  std::shared_ptr<Waker> waker_;
};

TEST_F(ShellTrayBus, TheTooltipCountsUpdatesInTheCurrentLanguage) {
  // The four parts are icon name, icon pixmaps, title and description. The launcher puts its text
  // in the title and leaves the others empty.
  const std::string plain = "(<('', @a(iiay) [], 'Palevo Launcher', '')>,)\n";
  kit_.tick();
  EXPECT_EQ(get("ToolTip"), plain);
  // Changing the table does not touch the tray by itself; the tick that follows counts the updates
  // and renews the tooltip.
  make_update_available(kit_.launcher->ui, 0);
  kit_.tick();
  EXPECT_EQ(get("ToolTip"), "(<('', @a(iiay) [], 'Palevo Launcher · 1 update available', '')>,)\n");
  make_update_available(kit_.launcher->ui, 1);
  kit_.tick();
  EXPECT_EQ(get("ToolTip"), "(<('', @a(iiay) [], 'Palevo Launcher · 2 updates available', '')>,)\n");
  EXPECT_EQ(kit_.launcher->tray->tooltip, "Palevo Launcher · 2 updates available");
}

// Russian has three forms, and 11 takes the third while 21 takes the first.
TEST_F(ShellTrayBus, TheTooltipTakesTheCountsFormInRussian) {
  namespace translate = palevo_launcher_ui::i18n::translate;
  // The current language is not part of the Kit, so the test puts it back at the end. Otherwise
  // later tests in the same process would run in Russian.
  translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("ru"));
  settings_of(kit_.launcher->ui).language = "ru";
  auto& entries = kit_.launcher->ui.entries;
  const std::size_t builtin = entries.size();
  std::size_t updates = 0;
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {1, "доступно 1 обновление"},   {2, "доступно 2 обновления"},   {5, "доступно 5 обновлений"},
      {11, "доступно 11 обновлений"}, {21, "доступно 21 обновление"},
  };
  for (const auto& [count, text] : cases) {
    // updates carries over between the cases, so each adds only what is missing: going from 2 to 5
    // makes three more.
    for (; updates < count; ++updates) {
      if (updates < builtin) {
        make_update_available(kit_.launcher->ui, updates);
      } else {
        // Past the built-in table, entries are copies of the first one. It got its update in the
        // case for 1, so each copy counts as one more.
        entries.push_back(entries.at(0));
      }
    }
    kit_.tick();
    EXPECT_EQ(get("ToolTip"), "(<('', @a(iiay) [], 'Palevo Launcher · " + text + "', '')>,)\n") << count;
  }
  translate::set_current(palevo_launcher_ui::i18n::lang::Lang());
}

TEST_F(ShellTrayBus, ALanguageChangeRelabelsTheMenuOnce) {
  namespace translate = palevo_launcher_ui::i18n::translate;
  kit_.tick();
  // Remembered from the first tick, and compared with the language in use to decide whether the
  // menu needs new labels.
  EXPECT_EQ(kit_.launcher->tray->lang_code, "en");
  translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  settings_of(kit_.launcher->ui).language = "de";
  kit_.tick();
  EXPECT_EQ(kit_.launcher->tray->lang_code, "de");
  auto menu = layout();
  ASSERT_TRUE(menu);
  EXPECT_NE(menu->find("'Palevo Launcher beenden'"), std::string::npos) << *menu;
  // Labels made again by hand stay until the language changes once more.
  kit_.launcher->tray->icon->set_label(1, "marker");
  kit_.tick();
  menu = layout();
  ASSERT_TRUE(menu);
  EXPECT_NE(menu->find("'marker'"), std::string::npos) << *menu;
  translate::set_current(palevo_launcher_ui::i18n::lang::Lang());
}

// The window's own close button sends the toolkit's close command during the window's ui, which
// would end the window at once: with "close to tray" it is taken back and the window put away.
TEST_F(ShellTrayBus, TheWindowsOwnCloseButtonHidesToTheTrayAndAQuitStillCloses) {
  const auto button = [](Shell& shell) {
    return [&shell](const gui::Context& ctx) {
      ctx.send_viewport_cmd(vc::Close{});  // queued before the window's ui: the framework's quit command
      ctx.send_viewport_cmd(vc::Close{});  // the button's, during the ui
      // The 1 is the number of closes that were queued before the window's ui. Those stay, and
      // only what came after them is the button's: of two closes, the second is taken back.
      shell.take_window_close(ctx, 1);
    };
  };
  for (const bool can_hide : {true, false}) {
    SCOPED_TRACE(can_hide ? "can hide" : "can't hide");
    settings_of(kit_.launcher->ui).close_to_tray = true;
    // The launcher is shared by both passes and the Shell is not, so what a pass leaves on the
    // launcher is set back by hand.
    kit_.launcher->tray_only = false;
    Shell shell(*kit_.launcher, kit_.platform, can_hide, true);
    const auto commands = kit_.frame(button(shell));
    if (can_hide) {
      EXPECT_EQ(commands, std::vector<gui::ViewportCommand>{vc::Close{}}) << "only the earlier close goes on";
      EXPECT_FALSE(shell.visible());
      EXPECT_TRUE(shell.hidden_by_shell());
      EXPECT_FALSE(kit_.launcher->tray_only);
    } else {
      // A window that can't be hidden has to close for real. Both commands go through, and
      // tray_only keeps the launcher running in the tray.
      EXPECT_EQ(commands, (std::vector<gui::ViewportCommand>{vc::Close{}, vc::Close{}})) << "the close goes on";
      EXPECT_TRUE(kit_.launcher->tray_only);
    }
  }
  // Without "close to tray" the button closes the window.
  settings_of(kit_.launcher->ui).close_to_tray = false;
  kit_.launcher->tray_only = false;
  Shell shell(*kit_.launcher, kit_.platform, true, true);
  EXPECT_EQ(kit_.frame(button(shell)), (std::vector<gui::ViewportCommand>{vc::Close{}, vc::Close{}}));
  EXPECT_TRUE(shell.visible());
}

TEST_F(ShellTrayBus, CloseHidesToTheTrayAndTellsOnceOnlyTheFirstTime) {
  // The notices asked for so far have gone out once no thread of theirs holds the notifier.
  const long holders = kit_.notifier.use_count();
  const auto delivered = [&] {
    return tovrin_test_support::wait_until([&] { return kit_.notifier.use_count(); },
                                           [&](long n) { return n == holders; });
  };
  for (const bool can_hide : {true, false}) {
    settings_of(kit_.launcher->ui).close_to_tray = true;
    // Marks the hint as not yet told, so the second pass gets its own first time.
    settings_of(kit_.launcher->ui).tray_hint_shown = false;
    kit_.launcher->tray_only = false;
    kit_.notes->shown.clear();
    Shell shell(*kit_.launcher, kit_.platform, can_hide, true);
    // The true is the user's close request. The toolkit would carry it out unless the frame
    // answers with CancelClose, which happens only where the window can be hidden.
    const auto commands = kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); }, true);
    if (can_hide) {
      EXPECT_EQ(commands, std::vector<gui::ViewportCommand>{vc::CancelClose{}});
      EXPECT_FALSE(shell.visible());
      EXPECT_TRUE(shell.hidden_by_shell());
      EXPECT_FALSE(kit_.launcher->tray_only);
    } else {
      EXPECT_TRUE(commands.empty()) << "the close goes on";
      EXPECT_TRUE(kit_.launcher->tray_only);
    }
    // This flag is what keeps the second close silent. It is set in both passes, as the launcher
    // stays in the tray either way.
    EXPECT_TRUE(kit_.launcher->ui.settings().tray_hint_shown);
    ASSERT_TRUE(delivered());
    {
      // The lock ends with this block. Held longer, it would block a notice's thread inside show,
      // and the next delivered would wait for a thread that cannot finish.
      std::lock_guard lock(kit_.notes->mutex);
      EXPECT_EQ(kit_.notes->shown, std::vector<std::string>{"Palevo Launcher is still running"});
      kit_.notes->shown.clear();
    }
    // The second close tells nothing.
    kit_.launcher->tray_only = false;
    kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); }, true);
    // Waits even though nothing should come: without it, a notice still on its way would be missed
    // and the check would pass too early.
    ASSERT_TRUE(delivered());
    std::lock_guard lock(kit_.notes->mutex);
    EXPECT_TRUE(kit_.notes->shown.empty());
  }
}

TEST_F(ShellTrayBus, TheTrayItemsDriveTheWindowAndTheBackEnd) {
  Shell shell(*kit_.launcher, kit_.platform, true, true);
  const std::string name = kit_.launcher->tray->icon->bus_name();
  // Sends the event a desktop sends for a clicked menu item. The command returns after the tray
  // has answered, and the click then waits for the next frame_logic to act on it.
  const auto click = [&](int id) {
    ASSERT_TRUE(private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", name, "--object-path", "/MenuBar",
                                        "--method", "com.canonical.dbusmenu.Event", "--", std::to_string(id), "clicked",
                                        "<0>", "0"}));
  };
  // Toggle from the icon puts the shown window away.
  ASSERT_TRUE(private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", name, "--object-path",
                                      "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "--",
                                      "0", "0"}));
  kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  EXPECT_FALSE(shell.visible());
  click(1);  // Show
  kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  EXPECT_TRUE(shell.visible());

  click(2);  // Check for Updates
  // Cleared between the click and the frame, so the counts below hold only what the frame itself
  // sent.
  kit_.script->sent.clear();
  kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  const auto checks = kit_.script->sent_of<proto::commands::Check>();
  // Counts the checks that carry true, so a check of another kind would not disturb the number.
  EXPECT_EQ(std::ranges::count(checks, proto::commands::Check{true}), 1);
  EXPECT_EQ(kit_.script->count<proto::commands::DetectAll>(), 1U);
  EXPECT_EQ(kit_.launcher->ui.last_refresh, kit_.script->now);

  click(4);  // the website: the opener fails here
  kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); });
  // The address is recorded although the opener failed, and exactly once, so a failure is not
  // tried again within the frame.
  ASSERT_EQ(kit_.opened.size(), 1U);
  EXPECT_EQ(kit_.opened[0].first, build::WEBSITE);

  click(8);  // Quit: taken before the watchdog fires
  // The click alone sets the pending quit, before any frame has run. The frame then takes it,
  // closes the window and clears it.
  EXPECT_TRUE(waker_->quit_pending());
  EXPECT_EQ(kit_.frame([&](const gui::Context& ctx) { shell.frame_logic(ctx); }),
            std::vector<gui::ViewportCommand>{vc::Close{}});
  EXPECT_FALSE(waker_->quit_pending());
  EXPECT_TRUE(shell.quitting());
}

}  // namespace

}  // namespace shell_test
