/*
 * Drives `wr::run` and its helpers without a real window system. `make_launcher` builds a Launcher
 * over a fake backend, and `Script::seams` stands in for the window run, the relaunch, the dialog
 * and the system language while recording what reaches them. The tests compare the returned status
 * with those records. The failure tests script one failing window run, while the tray-only tests
 * let the scripted run set `tray_only`, so that `wr::run` enters its own loop before it ends or
 * opens the window a second time.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_native/host/single_instance.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/settings_record.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "settings_file.hpp"
#include "palevo_launcher_app/window_run.hpp"
#include "support/fake_backend.hpp"

namespace window_run_test {

namespace {

using namespace std::chrono_literals;
using palevo_launcher_app::launcher::Launcher;
using palevo_launcher_app::launcher::Waker;
namespace wr = palevo_launcher_app::window_run;
namespace si = palevo_launcher_native::single_instance;
namespace ui_app = palevo_launcher_ui::app;
namespace proto = palevo_launcher_core::protocol;
using palevo_launcher_ui::i18n::lang::Lang;

// The UI gets `script` through its FakeBackend, so a test that keeps its own shared_ptr can still
// queue polls while the launcher runs. The services and language seams give fixed answers (no
// desktops, animations on, double-click time unknown), so no result here depends on the machine.
std::unique_ptr<Launcher> make_launcher(std::shared_ptr<launcher_ui_support::Script> script,
                                        std::optional<std::filesystem::path> storage,
                                        std::optional<si::Receiver> requests = std::nullopt) {
  gui::Context ctx;
  ui_app::Seams seams;
  seams.system_lang = [] { return Lang(); };
  seams.has_script_font = [](Lang) { return false; };
  ui_app::LauncherUi ui(ctx, std::make_unique<launcher_ui_support::FakeBackend>(std::move(script)),
                        palevo_launcher_ui::settings::Settings{}, seams);
  palevo_launcher_app::desktop_host::Services services;
  services.has_desktops = [] { return false; };
  services.animations_off = [] { return false; };
  services.double_click_time = [] { return std::optional<double>(); };
  return std::make_unique<Launcher>(ctx, std::move(ui), std::move(requests), std::move(storage), std::move(services));
}

// A window run whose outcomes the test scripts, one per call.
struct Script {
  // Indexed by the number of the run, starting at 0. One run more than the test scripted makes
  // `at` throw std::out_of_range instead of reading past the end.
  std::vector<std::function<std::expected<void, gui_sdl::RunError>(Launcher&)>> outcomes;
  std::vector<gui_sdl::RunOptions> runs;
  std::vector<std::pair<std::vector<std::string>, std::uint8_t>> relaunches;
  std::vector<std::pair<std::string, std::string>> dialogs;
  // A default-constructed expected holds a value, so relaunching succeeds unless a test assigns an
  // error.
  std::expected<void, std::string> relaunch_result;

  // The lambdas keep `this` and a reference to the launcher, so both must outlive the run that
  // uses the seams. The launcher is captured because the window run's own parameters don't include
  // it, and the outcomes need it to change its state.
  wr::Seams seams(Launcher& launcher) {
    wr::Seams s;
    s.run_window = [this, &launcher](const std::string&, gui_sdl::RunOptions options, const gui::Context&,
                                     const gui_sdl::Waker&, const gui_sdl::AppCreator&) {
      // Recorded before the outcome is looked up, since the index comes from the new size: after
      // the first push the size is 1 and entry 0 runs.
      runs.push_back(std::move(options));
      return outcomes.at(runs.size() - 1)(launcher);
    };
    s.relaunch = [this](const std::vector<std::string>& args, std::uint8_t retries) {
      relaunches.emplace_back(args, retries);
      return relaunch_result;
    };
    s.dialog = [this](const std::string& title, const std::string& text) { dialogs.emplace_back(title, text); };
    // Differs from the English that the dialog checks expect, so a dialog in the system's language
    // with nothing stored would fail them.
    s.system_lang = [] { return *Lang::from_code("fr"); };
    return s;
  }
};

std::expected<void, gui_sdl::RunError> failing(gui_sdl::RunError::Kind kind, std::string text) {
  return std::unexpected(gui_sdl::RunError{kind, std::move(text)});
}

// Only fills the parameter: the scripted `run_window` ignores the creator it is given.
const wr::Creator NO_CREATOR = [](gui_sdl::CreationContext&, bool) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
  return std::unexpected(std::string("unused"));
};

TEST(WindowRunRetries, TheVariableGivesAtMostThree) {
  // Numbers above 3 give 3, and 0, 1 and "+2" count as written. An unset or empty variable, a
  // negative number and text that isn't purely decimal (a lone sign, a trailing space, a hex
  // prefix) also give 3, so an unusable value means the full number of retries, not none.
  const std::pair<std::optional<std::string_view>, std::uint8_t> cases[] = {
      {"7", 3}, {"+2", 2}, {"0", 0}, {"1", 1}, {"-1", 3}, {"a", 3}, {"256", 3},
      {"255", 3}, {"", 3}, {"+", 3}, {"2 ", 3}, {"0x2", 3}, {std::nullopt, 3},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(wr::retries_from(value), expected) << (value ? std::string(*value) : "(unset)");
  }
}

TEST(WindowRunOptions, TheWindowFollowsTheHiddenStartAndHasNoFrame) {
  const auto shown = wr::run_options(false, std::filesystem::path("/x/app.ron"));
  EXPECT_EQ(shown.window.title, "Palevo Launcher");
  EXPECT_EQ(shown.window.app_id, "ai.brevant.palevo-launcher");
  EXPECT_EQ(shown.window.inner_size, (gui::Vec2{1120.0F, 760.0F}));
  EXPECT_EQ(shown.window.min_inner_size, (gui::Vec2{720.0F, 500.0F}));
  EXPECT_TRUE(shown.window.visible);
  EXPECT_FALSE(shown.window.decorations);
  EXPECT_EQ(shown.window.icon.size[0], 0U);
  EXPECT_EQ(shown.storage_path, std::filesystem::path("/x/app.ron"));
  EXPECT_EQ(shown.autosave_interval, 30s);
  EXPECT_FALSE(shown.app_scheme.empty());
  EXPECT_FALSE(wr::run_options(true, std::nullopt).window.visible);
  EXPECT_FALSE(wr::run_options(true, std::nullopt).storage_path);
}

TEST(WindowRunFailure, BrokenPipeRelaunchesWhileRetriesLast) {
  // The second argument holds bytes that never occur in UTF-8, so comparing it after the run shows
  // that arguments reach the relaunch unchanged.
  const std::vector<std::string> args{"--hidden", std::string("\xff\xfe", 2)};
  struct Case {
    std::uint8_t retries;
    gui_sdl::RunError::Kind kind;
    std::string text;
    bool relaunch_works;
    int status;
    // One less than this run's retries, or none when no relaunch may be tried. The attempt number
    // in the warning is 4 minus this run's retries: 3 gives attempt 1 and passes on 2, while 1
    // gives attempt 3 and passes on 0.
    std::optional<std::uint8_t> relaunched_with;
    // Empty means that the log isn't checked, not that it must be empty.
    std::string warning;
  };
  using K = gui_sdl::RunError::Kind;
  // A relaunch needs a WindowSystem error, "Broken pipe" in its text and at least one retry left.
  // The third case has no retry, the fifth lacks the text and the sixth is a Creation error, so
  // they go straight to the dialog and status 1. The fourth tries to relaunch, fails, and ends the
  // same way.
  const Case cases[] = {
      {3, K::WindowSystem, "cannot open a window: Broken pipe", true, 0, 2,
       "palevo_launcher: the Wayland connection wasn't ready yet (cannot open a window: Broken pipe); relaunching "
       "(attempt 1 of 3)"},
      {1, K::WindowSystem, "Broken pipe", true, 0, 0,
       "palevo_launcher: the Wayland connection wasn't ready yet (Broken pipe); relaunching (attempt 3 of 3)"},
      {0, K::WindowSystem, "Broken pipe", true, 1, std::nullopt, ""},
      {3, K::WindowSystem, "Broken pipe", false, 1, 2, ""},
      {3, K::WindowSystem, "no display", true, 1, std::nullopt, ""},
      {3, K::Creation, "the UI runtime could not be installed: Broken pipe", true, 1, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Created anew for each case and before the run, so that it holds the warnings of this case
    // alone.
    tovrin_test_support::LogCapture lines{tovrin_log::Level::Warn};
    auto launcher = make_launcher(std::make_shared<launcher_ui_support::Script>(), std::nullopt);
    Script script;
    script.outcomes.push_back([&](Launcher&) { return failing(c.kind, c.text); });
    if (!c.relaunch_works) script.relaunch_result = std::unexpected(std::string("no such program"));
    const int status = wr::run(wr::Plan{false, args, c.retries}, *launcher, std::make_shared<Waker>(), NO_CREATOR,
                               script.seams(*launcher));
    EXPECT_EQ(status, c.status) << c.text << " " << int(c.retries);
    if (c.relaunched_with) {
      ASSERT_EQ(script.relaunches.size(), 1U);
      EXPECT_EQ(script.relaunches[0].first, args);
      EXPECT_EQ(script.relaunches[0].second, *c.relaunched_with);
    } else {
      EXPECT_TRUE(script.relaunches.empty());
    }
    // The dialog goes with status 1 alone; a relaunch that worked ends silently with 0.
    EXPECT_EQ(script.dialogs.size(), c.status == 1 ? 1U : 0U);
    if (c.status == 1) {
      EXPECT_EQ(script.dialogs[0].first, "Palevo Launcher");
      // `rfind` from position 0 can match only at the start, so this tests a prefix and lets more
      // text follow the error.
      EXPECT_EQ(script.dialogs[0].second.rfind("Palevo Launcher couldn't start its window on OpenGL: " + c.text, 0), 0U)
          << script.dialogs[0].second;
    }
    if (!c.warning.empty()) {
      EXPECT_EQ(lines.texts(": "), std::vector<std::string>{c.warning});
    }
  }
}

TEST(WindowRunFailure, TheDialogSpeaksTheStoredLanguage) {
  tovrin_test_support::TempDir dir;
  const auto storage = dir / "app.ron";
  // ASSERT_TRUE returns from the lambda alone: after a failed write the test counts as failed, but
  // the checks below still run.
  const auto store = [&](std::string_view language) {
    palevo_launcher_app::settings_file::RonFile file;
    palevo_launcher_ui::settings::Settings s;
    s.language = std::string(language);
    palevo_launcher_ui::settings::write_to(file, s);
    ASSERT_TRUE(file.write(storage));
  };
  // German here and "en" expected for a missing file or path: with nothing stored, the system's
  // language must not be used.
  const auto system = [] { return *Lang::from_code("de"); };
  store("de");
  EXPECT_EQ(wr::failure_language(storage, system)->code, "de");
  store("auto");
  // Asks with French instead of `system`, so that the answer can't be mistaken for the "de" stored
  // just before.
  EXPECT_EQ(wr::failure_language(storage, [] { return *Lang::from_code("fr"); })->code, "fr");
  EXPECT_EQ(wr::failure_language(dir / "missing.ron", system)->code, "en") << "nothing stored: the current language";
  EXPECT_EQ(wr::failure_language(std::nullopt, system)->code, "en");
  EXPECT_EQ(wr::failure_text(*Lang::from_code("de"), "kein Bildschirm"),
            "Palevo Launcher konnte sein Fenster mit OpenGL nicht öffnen: kein Bildschirm");
  EXPECT_EQ(wr::failure_text(Lang(), "no display"), "Palevo Launcher couldn't start its window on OpenGL: no display");
}

TEST(WindowRunEnd, ANormalEndIsStatusZeroAndForgetsTheWindow) {
  auto launcher = make_launcher(std::make_shared<launcher_ui_support::Script>(), std::nullopt);
  auto waker = std::make_shared<Waker>();
  // Gives the waker a window beforehand, so that the run has one to forget.
  waker->set_window(gui::Context{});
  Script script;
  script.outcomes.push_back([](Launcher&) { return std::expected<void, gui_sdl::RunError>{}; });
  // The first field of the plan is the hidden start, which is why the recorded window must not be
  // visible.
  EXPECT_EQ(wr::run(wr::Plan{true, {}, 3}, *launcher, waker, NO_CREATOR, script.seams(*launcher)), 0);
  ASSERT_EQ(script.runs.size(), 1U);
  EXPECT_FALSE(script.runs[0].window.visible);
  // A wake reaches no window any more: only the tick channel.
  waker->wake();
  EXPECT_TRUE(waker->tick().take());
}

// Port 0 in the zeroed address lets the kernel choose a free port, and getsockname reads it back.
// The socket is closed before returning so that the caller can bind the port itself; nothing
// reserves it in between.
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

TEST(WindowRunTrayOnly, WaitsForAWakeThenShowsTheWindowAgainAndSavesAChangedRecord) {
  tovrin_test_support::TempDir dir;
  const auto storage = dir / "app.ron";
  {
    // This key isn't part of the settings record. It is looked up again at the end, so a save has
    // to keep foreign entries instead of writing the file from the record alone.
    palevo_launcher_app::settings_file::RonFile before;
    before.set_string("other", "kept");
    ASSERT_TRUE(before.write(storage));
  }
  const std::string token(64, 'a');
  const auto port = free_port();
  auto socket = si::bind_listener(port);
  ASSERT_TRUE(socket);
  auto slot = std::make_shared<si::WakeSlot>();
  auto waker = std::make_shared<Waker>();
  // The listener gets the same slot, so a request from another launch can wake the tray-only loop.
  slot->set([waker] { waker->wake(); });
  auto backend = std::make_shared<launcher_ui_support::Script>();
  auto launcher =
      make_launcher(backend, storage, si::listen(*socket, *palevo_launcher_core::version::parse("1.1.0"), token, slot));
  Script script;
  // The other launch asks only once the loop has put the window away, and the window comes back
  // only after it asked.
  std::atomic<bool> put_away{false};
  std::atomic<bool> asked{false};
  script.outcomes.push_back([&](Launcher& l) {
    // With this set, a run that ends without an error leads into the tray-only loop instead of
    // straight to status 0.
    l.tray_only = true;
    put_away = true;
    // The tray-only loop's first pass learns of a finished check, which changes the record.
    proto::events::CheckFinished finished;
    finished.at = 1'750'000'123;
    backend->polls.push_back({proto::Event{finished}});
    return std::expected<void, gui_sdl::RunError>{};
  });
  script.outcomes.push_back([&](Launcher& l) {
    // `wr::run` must have cleared the flag itself before opening the window again.
    EXPECT_FALSE(l.tray_only);
    EXPECT_TRUE(asked.load()) << "the loop waited for the other launch";
    return std::expected<void, gui_sdl::RunError>{};
  });
  std::thread other([&] {
    if (!tovrin_test_support::wait_until([&] { return put_away.load(); }, [](bool b) { return b; })) return;
    // Set before the request goes out; set afterwards, the second window run could start and still
    // read false.
    asked = true;
    (void)si::ask_once(port, *palevo_launcher_core::version::parse("1.1.0"), token, true);
  });
  // The hidden start counts for the first window only: the second run's options must say visible
  // although the plan says hidden.
  const int status = wr::run(wr::Plan{true, {}, 1}, *launcher, waker, NO_CREATOR, script.seams(*launcher));
  // Joined before the ASSERT lines, which can return early: destroying a std::thread that is still
  // joinable terminates the process, and this one refers to local variables.
  other.join();
  EXPECT_EQ(status, 0);
  ASSERT_EQ(script.runs.size(), 2U);
  EXPECT_TRUE(script.runs[1].window.visible) << "the window comes back shown";
  auto file = palevo_launcher_app::settings_file::RonFile::read(storage);
  EXPECT_EQ(file.get_string("other"), "kept");
  const auto saved = palevo_launcher_ui::settings::read_from(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->last_check, 1'750'000'123);
}

TEST(WindowRunTrayOnly, AQuitEndsWithZeroAndAFailedSaveIsAWarning) {
  tovrin_test_support::TempDir dir;
  // The storage path's folder is a file: no write can succeed.
  dir.write("blocked", "");
  auto backend = std::make_shared<launcher_ui_support::Script>();
  auto launcher = make_launcher(backend, dir / "blocked" / "app.ron");
  tovrin_test_support::LogCapture lines{tovrin_log::Level::Warn};
  Script script;
  // The other launch asks only once the loop has put the window away, and the window comes back
  // only after it asked.
  std::atomic<bool> put_away{false};
  std::atomic<bool> asked{false};
  script.outcomes.push_back([&](Launcher& l) {
    l.tray_only = true;
    put_away = true;
    // Quitting while the window is put away ends the loop without any wake, so just one window run
    // is recorded.
    l.host.quit();
    // The finished check changes the record and so calls for a save. The save fails on the blocked
    // path, which gives the single warning below but leaves the status at 0.
    proto::events::CheckFinished finished;
    finished.at = 5;
    backend->polls.push_back({proto::Event{finished}});
    return std::expected<void, gui_sdl::RunError>{};
  });
  EXPECT_EQ(wr::run(wr::Plan{false, {}, 3}, *launcher, std::make_shared<Waker>(), NO_CREATOR, script.seams(*launcher)), 0);
  EXPECT_EQ(script.runs.size(), 1U);
  const auto warnings = lines.texts(": ");
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0].rfind("palevo_launcher: couldn't save the settings: ", 0), 0U) << warnings[0];
}

}  // namespace

}  // namespace window_run_test
