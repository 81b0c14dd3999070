// Typing through a real input method: IBus with its Hangul engine, on a private session bus, into
// a text edit of a window the runner drives.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include <gui/fonts.hpp>
#include <gui/ime.hpp>
#include <gui/text_edit.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "gui_sdl/runner.hpp"
#include "xvfb.hpp"

namespace ime_test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using gui_sdl_test::Xvfb;

const std::filesystem::path HANGUL_COMPONENT = "/usr/share/ibus/component/hangul.xml";
const std::string FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Polls until `done` holds or the limit passes; whether it held.
template <class F>
bool poll_until(F&& done, std::chrono::milliseconds limit) {
  return gui_sdl_test::wait_for(std::forward<F>(done), limit);
}

struct Typed {
  std::mutex mutex;
  std::atomic<bool> shown{false};
  std::vector<std::string> preedits;
  std::vector<std::string> commits;
  std::string buffer;
  bool ime_output = false;
  // With `reset_on_preedit`, the field asks for a reset at its first composition and notes the
  // identity asked for and the acknowledgements that came back.
  bool reset_on_preedit = false;
  std::optional<gui::ImeResetId> asked{};
  std::vector<gui::ImeResetId> acknowledged;
};

class FieldApp : public gui_sdl::App {
 public:
  explicit FieldApp(Typed& typed) : typed_(typed) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const auto raw = ctx.input([](const gui::InputState& in) { return in.raw; });
    if (!focused_) {
      ctx.request_focus(id_);
      focused_ = true;
    }
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::TextEdit::singleline(buffer_).id(id_).show(ctx, gui::LayerId::background(),
                                                    gui::Rect::from_min_size({10, 10}, {300, 30}), screen);
    const bool ime = ctx.output_mut([](const gui::PlatformOutput& out) { return out.ime.has_value(); });
    std::lock_guard lock(typed_.mutex);
    for (const auto& e : raw.events) {
      if (const auto* p = std::get_if<gui::event::ImePreedit>(&e); p != nullptr && !p->text.empty()) {
        typed_.preedits.push_back(p->text);
      }
      if (const auto* c = std::get_if<gui::event::ImeCommit>(&e)) typed_.commits.push_back(c->text);
      if (const auto* d = std::get_if<gui::event::ImeResetDone>(&e)) typed_.acknowledged.push_back(d->id);
    }
    if (typed_.reset_on_preedit && !typed_.asked && !typed_.preedits.empty()) {
      typed_.asked = gui::ime::request_reset(ctx, ctx.viewport_id(), id_);
    }
    typed_.buffer = buffer_;
    typed_.ime_output = typed_.ime_output || ime;
    typed_.shown = true;
  }

 private:
  Typed& typed_;
  gui::Id id_ = gui::Id::make("hangul field");
  std::string buffer_;
  bool focused_ = false;
};

// The session an input method needs, private to the test: its own home and settings, a session
// bus, a window manager and the IBus daemon with the Hangul engine starting in Hangul mode.
// Runs the field in a window, with a font that has the Hangul jamo, until the driver closes it.
std::expected<void, gui_sdl::RunError> run_field(gui_sdl::RunOptions o, Typed& typed) {
  gui::Context ctx;
  auto font = gui::FontData::from_file(FONT);
  if (!font) return std::unexpected(gui_sdl::RunError{gui_sdl::RunError::Kind::WindowSystem, "no font at " + FONT});
  gui::FontDefinitions fonts;
  fonts.font_data["sans"] = std::make_shared<const gui::FontData>(std::move(*font));
  fonts.families[gui::FontFamily::proportional()] = {"sans"};
  fonts.families[gui::FontFamily::monospace()] = {"sans"};
  gui::set_fonts(ctx, std::move(fonts));
  gui_sdl::Waker waker;
  return gui_sdl::run("gui-sdl test", std::move(o), ctx, waker,
                      [&typed](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                        return std::make_unique<FieldApp>(typed);
                      });
}

class HangulInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("ibus-daemon")) GTEST_SKIP() << "ibus-daemon is not installed (Debian package ibus)";
    if (!std::filesystem::exists(HANGUL_COMPONENT)) {
      GTEST_SKIP() << "the IBus Hangul engine is not installed (Debian package ibus-hangul)";
    }
    // Both ends name the address file after it.
    ASSERT_TRUE(std::filesystem::exists("/var/lib/dbus/machine-id") || std::filesystem::exists("/etc/machine-id"))
        << "no D-Bus machine id; `dbus-uuidgen --ensure` makes one";
    if (auto started = Xvfb::start()) xvfb_.emplace(std::move(*started));
    ASSERT_TRUE(xvfb_) << "Xvfb did not start";
    const auto& home = dir_.path();
    const auto config = home / "config";
    const auto runtime = home / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // Hangul mode from the first key; the engine starts in Latin mode otherwise.
    dir_.write("config/glib-2.0/settings/keyfile",
               "[org/freedesktop/ibus/engine/hangul]\ninitial-input-mode='hangul'\n");
    const std::string bus = "unix:path=" + (runtime / "bus").string();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"DISPLAY", xvfb_->display()},
             {"HOME", home.string()},
             {"XDG_CONFIG_HOME", config.string()},
             {"XDG_CACHE_HOME", (home / "cache").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"XDG_RUNTIME_DIR", runtime.string()},
             {"GSETTINGS_BACKEND", "keyfile"},
             {"DBUS_SESSION_BUS_ADDRESS", bus},
             {"XMODIFIERS", "@im=ibus"},
             {"SDL_IM_MODULE", "ibus"}}) {
      env_.push_back(std::make_unique<tovrin_test_support::ScopedEnv>(name, value));
    }
    env_.push_back(std::make_unique<tovrin_test_support::ScopedEnv>("WAYLAND_DISPLAY", std::nullopt));
    env_.push_back(std::make_unique<tovrin_test_support::ScopedEnv>("IBUS_ADDRESS", std::nullopt));

    if (gui_sdl_test::run_tool("", {"openbox", "--version"})) {
      std::string wm_error;
      const auto wm = gui_sdl_test::start_openbox(display(), wm_error);
      ASSERT_TRUE(wm) << wm_error;
      pids_.push_back(*wm);
    }
    pids_.push_back(gui_sdl_test::start_tool(
        "", {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}));
    ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(runtime / "bus"); }, 10s))
        << "the session bus did not start";
    pids_.push_back(gui_sdl_test::start_tool(display(), {"ibus-daemon", "--xim=false", "--panel=disable"}));
    // The daemon publishes its address in a file named from the machine id and the display.
    const auto published = config / "ibus" / "bus";
    ASSERT_TRUE(poll_until([&] {
      std::error_code ec;
      return std::filesystem::exists(published, ec) && !std::filesystem::is_empty(published, ec);
    }, 20s)) << "ibus-daemon did not publish its address";
    ASSERT_TRUE(poll_until([&] {
      return gui_sdl_test::run_tool(display(), {"ibus", "engine", "hangul"}).has_value() &&
             gui_sdl_test::run_tool(display(), {"ibus", "engine"}).value_or("") == "hangul\n";
    }, 20s)) << "ibus did not take the hangul engine";
    started_ = true;
  }

  void TearDown() override {
    if (started_) gui_sdl_test::run_tool(display(), {"ibus", "exit"});
    for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) gui_sdl_test::stop(*it);
    env_.clear();
    xvfb_.reset();
  }

  const std::string& display() const { return xvfb_->display(); }

  // The input context IBus gives keys to now, as its daemon answers on its own bus; empty while
  // none has the focus (SDL joins the input method on its own time, and a key typed before that
  // arrives plain). What the daemon answered, for a failure's message, in `answer`.
  std::string focused_context(std::string& answer) const {
    std::ifstream published;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "config" / "ibus" / "bus")) {
      published.open(entry.path());
      break;
    }
    std::string address;
    for (std::string line; std::getline(published, line);) {
      if (line.starts_with("IBUS_ADDRESS=")) address = line.substr(13);
    }
    if (address.empty()) {
      answer = "no published address";
      return {};
    }
    answer = gui_sdl_test::run_tool(
                 "", {"gdbus", "call", "--address", address, "--dest", "org.freedesktop.IBus", "--object-path",
                      "/org/freedesktop/IBus", "--method", "org.freedesktop.IBus.CurrentInputContext"})
                 .value_or("an error");
    const auto at = answer.find("/org/freedesktop/IBus/InputContext_");
    return at == std::string::npos ? std::string() : answer.substr(at, answer.find('\'', at) - at);
  }

  // Waits until an input context has the focus; none then, else what the daemon last answered.
  std::optional<std::string> context_focused() const {
    std::string answer;
    if (gui_sdl_test::wait_for([&] { return !focused_context(answer).empty(); })) return std::nullopt;
    return "no input context took the focus; IBus answered " + answer;
  }

  tovrin_test_support::TempDir dir_;
  std::optional<Xvfb> xvfb_;
  std::vector<std::unique_ptr<tovrin_test_support::ScopedEnv>> env_;
  std::vector<pid_t> pids_;
  bool started_ = false;
};

TEST_F(HangulInput, ComposesThroughPreeditAndCommitsIntoTheField) {
  Typed typed;
  gui_sdl::RunOptions o;
  o.window.title = "gui-sdl hangul";
  o.window.app_id = "gui-sdl-test";
  o.window.inner_size = {320, 120};
  bool window_found = false;
  std::string gave_up;
  std::thread driver([&] {
    const auto give_up = [] { tovrin_quit::terminate_later(); };
    if (!poll_until([&] { return typed.shown.load(); }, 20s)) return give_up();
    unsigned long id = 0;
    poll_until([&] {
      auto out = gui_sdl_test::run_tool(display(), {"xdotool", "search", "--name", "^gui-sdl hangul$"});
      if (out && !out->empty()) id = std::stoul(*out);
      return id != 0;
    }, 10s);
    if (id == 0) return give_up();
    window_found = true;
    gui_sdl_test::run_tool(display(), {"xdotool", "windowfocus", "--sync", std::to_string(id)});
    // ㅎ is g, ㅏ is k, ㄴ is s on the two-set layout; Return ends the syllable. The keys go once
    // the window's input context has IBus's focus.
    if (auto why = context_focused()) {
      gave_up = *why;
      gui_sdl_test::send_close_request(display(), id);
      return;
    }
    gui_sdl_test::run_tool(display(), {"xdotool", "key", "g"});
    poll_until(
        [&] {
          std::lock_guard lock(typed.mutex);
          return !typed.preedits.empty();
        },
        20s);
    gui_sdl_test::run_tool(display(), {"xdotool", "key", "--delay", "80", "k", "s", "Return"});
    poll_until([&] {
      std::lock_guard lock(typed.mutex);
      return typed.buffer == "한";
    }, 10s);
    gui_sdl_test::send_close_request(display(), id);
  });
  auto result = run_field(std::move(o), typed);
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(window_found);
  ASSERT_EQ(gave_up, "");

  std::lock_guard lock(typed.mutex);
  EXPECT_EQ(typed.preedits, (std::vector<std::string>{"ㅎ", "하", "한"}));
  EXPECT_EQ(typed.commits, (std::vector<std::string>{"한"}));
  EXPECT_EQ(typed.buffer, "한");
  // The focused field told the window where the caret is, for the candidate window.
  EXPECT_TRUE(typed.ime_output);
}

// A suite of its own: each suite runs in a fresh process, and the input method joins a process's
// second window too late for a scripted key.
class HangulReset : public HangulInput {};

TEST_F(HangulReset, AResetEndsTheCompositionAndIsAcknowledgedInTheNextInput) {
  Typed typed;
  typed.reset_on_preedit = true;
  std::string gave_up;
  gui_sdl::RunOptions o;
  o.window.title = "gui-sdl hangul reset";
  o.window.app_id = "gui-sdl-test";
  o.window.inner_size = {320, 120};
  std::thread driver([&] {
    const auto give_up = [] { tovrin_quit::terminate_later(); };
    if (!poll_until([&] { return typed.shown.load(); }, 20s)) return give_up();
    unsigned long id = 0;
    poll_until([&] {
      auto out = gui_sdl_test::run_tool(display(), {"xdotool", "search", "--name", "^gui-sdl hangul reset$"});
      if (out && !out->empty()) id = std::stoul(*out);
      return id != 0;
    }, 10s);
    if (id == 0) return give_up();
    gui_sdl_test::run_tool(display(), {"xdotool", "windowfocus", "--sync", std::to_string(id)});
    if (auto why = context_focused()) {
      gave_up = *why;
      gui_sdl_test::send_close_request(display(), id);
      return;
    }
    gui_sdl_test::run_tool(display(), {"xdotool", "key", "g"});
    poll_until([&] {
      std::lock_guard lock(typed.mutex);
      return !typed.acknowledged.empty();
    }, 10s);
    gui_sdl_test::send_close_request(display(), id);
  });
  auto result = run_field(std::move(o), typed);
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(gave_up, "");
  std::lock_guard lock(typed.mutex);
  ASSERT_TRUE(typed.asked);
  EXPECT_EQ(std::count(typed.acknowledged.begin(), typed.acknowledged.end(), *typed.asked), 1)
      << "the reset asked for is acknowledged once";
}

}  // namespace

}  // namespace ime_test
