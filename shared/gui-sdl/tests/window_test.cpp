#include <gtest/gtest.h>
#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <expected>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gui/fonts.hpp>
#include <gui/grips.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>
#include <gui/text.hpp>
#include <gui/storage.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_window/system.hpp>

#include "gui_sdl/runner.hpp"
#include "hand.hpp"
#include "pass_watch.hpp"
#include "wm_session.hpp"
#include "xvfb.hpp"

namespace window_test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using gui_sdl_test::wait_for;
using gui_sdl_test::Xvfb;

const gui::Color32 BACKGROUND{30, 60, 90, 255};
const gui::Color32 RED{220, 30, 30, 255};

// Opaque colours, which survive the straight-alpha file unchanged.
gui::ColorImage offered_picture() {
  gui::ColorImage img;
  img.size = {2, 2};
  img.pixels = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {255, 255, 255, 255}};
  return img;
}

// What the test app saw, shared with the thread that drives the window.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<int> passes{0};
  std::atomic<int> close_requests{0};
  std::atomic<bool> want_screenshot{false};
  std::atomic<bool> maximize{false};
  std::atomic<bool> restore{false};
  // A size the next pass asks for, in points; none asks for none.
  std::atomic<int> resize_to{0};
  std::atomic<bool> commands{false};
  std::atomic<bool> maximized{false};
  std::atomic<bool> cancel_close{true};
  std::atomic<bool> grips{false};
  std::atomic<bool> drag_on_press{false};
  // A pointer move asks for one more pass, which starts once the runner has shown the move's cursor.
  std::atomic<bool> pass_after_move{false};
  std::mutex mutex;
  std::vector<gui::Pos2> clicks;
  std::string typed;
  std::string pasted;
  std::atomic<bool> request_paste{false};
  std::optional<gui::ColorImage> pasted_image;
  std::optional<tovrin_behavior::geom::Pos2> desktop_pointer;
  std::optional<tovrin_window::system::HeldButtons> held;
  std::optional<gui::Rect> click_inner;
  std::optional<gui::ColorImage> screenshot;
  std::optional<gui::Rect> inner_rect;
  std::vector<tovrin_behavior::monitor::Monitor> monitors;
  float native_ppp = 0.0F;
  std::optional<gui_sdl::hit::CaptionRegions> regions;
  std::optional<gui::Pos2> hover;  // where the last pointer move was seen, in the pass numbered hover_pass
  int hover_pass = 0;
  // The next pass shuts the process's connections to the X server for writing and writes.
  std::atomic<bool> cut{false};
  std::string display;
  pid_t server = -1;
};

class TestApp : public gui_sdl::App {
 public:
  explicit TestApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    ++seen_.passes;
    const auto raw = ctx.input([](const gui::InputState& in) { return in.raw; });
    {
      std::lock_guard lock(seen_.mutex);
      for (const auto& e : raw.events) {
        if (const auto* b = std::get_if<gui::event::PointerButton>(&e); b != nullptr && b->pressed) {
          seen_.clicks.push_back(b->pos);
          if (seen_.drag_on_press) ctx.send_viewport_cmd(gui::viewport_command::StartDrag{});
          tovrin_window::system::SdlWindows desktop;
          seen_.desktop_pointer = desktop.desktop_pointer();
          seen_.held = desktop.buttons_held();
          seen_.click_inner = raw.viewport() != nullptr ? raw.viewport()->inner_rect : std::nullopt;
          ctx.copy_text("copied from the app");
          ctx.open_url("https://example.org/notes", false);
          ctx.open_url("file:///etc/passwd", false);
        }
        if (const auto* m = std::get_if<gui::event::PointerMoved>(&e)) {
          seen_.hover = m->pos;
          seen_.hover_pass = seen_.passes;
          if (seen_.pass_after_move) ctx.request_repaint();
        }
        if (const auto* t = std::get_if<gui::event::Text>(&e)) seen_.typed += t->text;
        if (const auto* p = std::get_if<gui::event::Paste>(&e)) seen_.pasted += p->text;
        if (const auto* p = std::get_if<gui::event::PasteImage>(&e)) seen_.pasted_image = *p->image;
      }
      if (const auto* info = raw.viewport()) {
        seen_.inner_rect = info->inner_rect;
        seen_.maximized = info->maximized.value_or(false);
      }
      if (auto shot = frame.take_screenshot()) seen_.screenshot = std::move(*shot);
      seen_.native_ppp = frame.native_pixels_per_point();
      if (seen_.monitors.empty()) seen_.monitors = tovrin_window::system::SdlWindows().monitors();
      frame.set_hit_regions(seen_.regions);
    }
    if (const auto* info = raw.viewport(); info != nullptr && info->close_requested) {
      ++seen_.close_requests;
      if (seen_.cancel_close.exchange(false)) ctx.send_viewport_cmd(gui::viewport_command::CancelClose{});
    }
    if (seen_.want_screenshot.exchange(false)) frame.request_screenshot();
    if (seen_.cut.exchange(false)) {
      // The window writes while the server cannot yet have read the end: the write meets it.
      ::kill(seen_.server, SIGSTOP);
      gui_sdl_test::cut_connections(seen_.display);
      SDL_SetWindowTitle(SDL_GL_GetCurrentWindow(), "gui-sdl cut");
      ::kill(seen_.server, SIGCONT);
    }
    if (seen_.request_paste.exchange(false)) ctx.send_viewport_cmd(gui::viewport_command::RequestPaste{});
    if (seen_.maximize.exchange(false)) ctx.send_viewport_cmd(gui::viewport_command::Maximized{true});
    if (seen_.restore.exchange(false)) ctx.send_viewport_cmd(gui::viewport_command::Maximized{false});
    if (const int side = seen_.resize_to.exchange(0); side > 0) {
      ctx.send_viewport_cmd(gui::viewport_command::InnerSize{{static_cast<float>(side), static_cast<float>(side)}});
    }
    if (seen_.commands.exchange(false)) {
      ctx.send_viewport_cmd(gui::viewport_command::Title{"renamed"});
      ctx.send_viewport_cmd(gui::viewport_command::Level{gui::WindowLevel::AlwaysOnTop});
      ctx.send_viewport_cmd(gui::viewport_command::InnerSize{{400, 300}});
      ctx.send_viewport_cmd(gui::viewport_command::Maximized{true});
      frame.set_opacity(0.5F);
      frame.request_attention();
    }
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter painter(ctx, gui::LayerId::background(), screen);
    painter.rect_filled(screen, gui::CornerRadius{}, BACKGROUND);
    painter.rect_filled(gui::Rect{{20, 20}, {120, 120}}, gui::CornerRadius{}, RED);
    painter.circle_filled({220, 120}, 40, gui::Color32{240, 240, 240, 255});
    if (seen_.grips) gui::grips::show(ctx);
    seen_.shown = true;
  }

  // Shown while set; its passes are counted.
  std::atomic<bool>* show_viewport = nullptr;
  std::atomic<int>* viewport_passes = nullptr;

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    if (show_viewport == nullptr || !show_viewport->load()) return;
    gui::ViewportBuilder builder;
    builder.title = "gui-sdl tool window";
    builder.inner_size = gui::Vec2{200, 120};
    ctx.show_viewport_immediate(gui::ViewportId::from_hash(42), builder, [this](const gui::Context& c, gui::ViewportClass) {
      ++*viewport_passes;
      const auto screen = c.input([](const gui::InputState& in) { return in.screen_rect; });
      gui::Painter(c, gui::LayerId::background(), screen).rect_filled(screen, {}, RED);
    });
  }

  void save(gui::Storage& storage) override { storage.set_string("test_app", "saved"); }

 private:
  Seen& seen_;
};

gui_sdl::RunOptions options(const std::string& title) {
  gui_sdl::RunOptions o;
  o.window.title = title;
  o.window.app_id = "gui-sdl-test";
  o.window.inner_size = {320, 240};
  o.window.min_inner_size = gui::Vec2{200, 150};
  o.window.icon = gui::ColorImage::filled(16, 16, RED);
  return o;
}

unsigned long window_of(const std::string& display, const std::string& title) {
  unsigned long id = 0;
  wait_for([&] {
    auto out = gui_sdl_test::run_tool(display, {"xdotool", "search", "--name", "^" + title + "$"});
    if (out && !out->empty()) id = std::stoul(*out);
    return id != 0;
  });
  return id;
}

// Waits until the window asks for no pass: its first frames are over, and so is every X event that
// came before a pointer move into it, since the server hands them over in order.
std::optional<std::string> settle(const std::string& display, const std::string& title,
                                  const gui_sdl_test::PassWatch& watch) {
  const auto id = window_of(display, title);
  if (id == 0) return "no window titled " + title;
  const gui_sdl_test::Hand hand(display, std::to_string(id), watch);
  if (auto why = hand.move(10, 10)) return why;
  return watch.rest_until([](const gui_sdl_test::PassReport& r) { return r.idle; }, "the window to ask for no pass");
}

// From a settled window, each wake runs one pass and nothing else runs one. None when so; else
// what the passes were.
std::optional<std::string> idle_between_wakes(const gui_sdl::Waker& waker, const gui_sdl_test::PassWatch& watch) {
  const std::uint64_t settled = watch.now().pass;
  for (std::uint64_t i = 1; i <= 5; ++i) {
    waker.wake();
    if (auto why = watch.rest_until([&](const gui_sdl_test::PassReport& r) { return r.pass >= settled + i; },
                                    "the woken pass")) {
      return why;
    }
    if (const auto now = watch.now(); now.pass != settled + i) {
      return "after " + std::to_string(i) + " wake(s) from pass " + std::to_string(settled) + " the window is at " +
             now.describe();
    }
  }
  return std::nullopt;
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto started = Xvfb::start()) xvfb_.emplace(std::move(*started));
    ASSERT_TRUE(xvfb_) << "Xvfb did not start";
    display_env_.emplace("DISPLAY", xvfb_->display());
    wayland_env_.emplace("WAYLAND_DISPLAY", std::nullopt);
  }
  void TearDown() override {
    display_env_.reset();
    xvfb_.reset();
  }
  const std::string& display() const { return xvfb_->display(); }

  std::optional<Xvfb> xvfb_;
  std::optional<tovrin_test_support::ScopedEnv> display_env_;
  std::optional<tovrin_test_support::ScopedEnv> wayland_env_;
};

gui_sdl::AppCreator creator(Seen& seen) {
  return [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
    return std::make_unique<TestApp>(seen);
  };
}

double mean_difference(const gui::ColorImage& a, const gui::ColorImage& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
           std::abs(a.pixels[i].b - b.pixels[i].b);
  }
  return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

TEST_F(WindowRun, ClicksTypingClipboardAPastedPictureLinksScreenshotAndACancelledClose) {
  Seen seen;
  std::vector<std::vector<std::string>> spawned;
  auto o = options("gui-sdl input");
  o.spawner = [&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  };
  std::string clipboard;
  bool still_running_after_cancel = false;
  gui_sdl::Waker waker;
  tovrin_test_support::TempDir paste_dir;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::string gave_up;
  std::thread driver([&] {
    const auto quit_anyway = [] { tovrin_quit::terminate_later(); };
    if (!wait_for([&] { return seen.shown.load(); })) return quit_anyway();
    const auto id = window_of(display(), "gui-sdl input");
    if (id == 0) return quit_anyway();
    const auto wid = std::to_string(id);
    const gui_sdl_test::Hand hand(display(), wid, *watch);
    gui_sdl_test::run_tool(display(), {"xdotool", "windowfocus", wid});
    gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", wid, "70", "70", "click", "1"});
    wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return !seen.clicks.empty();
    });
    gui_sdl_test::run_tool(display(), {"xdotool", "type", "--delay", "30", "hello"});
    wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return seen.typed == "hello";
    });
    clipboard = gui_sdl_test::run_tool(display(), {"xclip", "-o", "-selection", "clipboard"}).value_or("");
    const auto offered = paste_dir.write("offered.txt", "from xclip");
    const pid_t xclip = gui_sdl_test::start_tool(
        display(), {"xclip", "-quiet", "-selection", "clipboard", offered.string()});
    wait_for([&] {
      return gui_sdl_test::run_tool(display(), {"xclip", "-o", "-selection", "clipboard"}).value_or("") == "from xclip";
    }, 5s);
    gui_sdl_test::run_tool(display(), {"xdotool", "key", "ctrl+v"});
    wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return !seen.pasted.empty();
    }, 5s);
    gui_sdl_test::stop(xclip);
    // A paste the app asks for itself finds a picture when the clipboard holds no text.
    const auto png = paste_dir.path() / "offered.png";
    if (!gui::png::write_file(png, offered_picture()).has_value()) return quit_anyway();
    const pid_t xclip_png = gui_sdl_test::start_tool(
        display(), {"xclip", "-quiet", "-selection", "clipboard", "-target", "image/png", png.string()});
    wait_for([&] {
      const auto targets = gui_sdl_test::run_tool(display(), {"xclip", "-selection", "clipboard", "-target", "TARGETS", "-out"});
      return targets && targets->find("image/png") != std::string::npos;
    }, 5s);
    seen.request_paste = true;
    waker.wake();
    wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return seen.pasted_image.has_value();
    }, 5s);
    gui_sdl_test::stop(xclip_png);
    seen.want_screenshot = true;
    waker.wake();
    wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return seen.screenshot.has_value();
    });
    gui_sdl_test::send_close_request(display(), id);
    wait_for([&] { return seen.close_requests.load() >= 1; });
    // The window goes on after the cancelled close: a later move still reaches a pass.
    const auto moved = hand.move(80, 80);
    still_running_after_cancel = !moved;
    gave_up = moved.value_or("");
    gui_sdl_test::send_close_request(display(), id);
    if (!wait_for([&] { return seen.close_requests.load() >= 2; })) quit_anyway();
  });
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker, creator(seen));
  driver.join();
  ASSERT_TRUE(result) << result.error().message;

  std::lock_guard lock(seen.mutex);
  ASSERT_EQ(seen.clicks.size(), 1U);
  EXPECT_NEAR(seen.clicks[0].x, 70.0F, 1.0F);
  EXPECT_NEAR(seen.clicks[0].y, 70.0F, 1.0F);
  EXPECT_EQ(seen.typed, "hello");
  // The window system's own answer for the pointer agrees with the click on the desktop.
  ASSERT_TRUE(seen.desktop_pointer);
  ASSERT_TRUE(seen.click_inner);
  EXPECT_NEAR(seen.desktop_pointer->x, seen.click_inner->min.x + 70.0F, 1.0F);
  EXPECT_NEAR(seen.desktop_pointer->y, seen.click_inner->min.y + 70.0F, 1.0F);
  ASSERT_TRUE(seen.held);
  EXPECT_EQ(clipboard, "copied from the app");
  EXPECT_EQ(seen.pasted, "from xclip");
  ASSERT_TRUE(seen.pasted_image);
  EXPECT_EQ(*seen.pasted_image, offered_picture());
  EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/notes"}}));
  EXPECT_EQ(seen.close_requests.load(), 2);
  EXPECT_TRUE(still_running_after_cancel) << gave_up;
  EXPECT_EQ(seen.native_ppp, 1.0F);
  ASSERT_EQ(seen.monitors.size(), 1U);
  EXPECT_EQ(seen.monitors[0].size, (std::array<std::uint32_t, 2>{1024, 768}));

  ASSERT_TRUE(seen.screenshot);
  ASSERT_EQ(seen.screenshot->size, (std::array<std::size_t, 2>{320, 240}));
  const auto golden_path = tovrin_test_support::test_path("test_dir") / "tests" / "golden" / "window.png";
  auto golden = gui::png::read_file(golden_path);
  if (!golden) {
    const auto actual = tovrin_test_support::test_path("binary_dir") / "gui_sdl_window_actual.png";
    (void)gui::png::write_file(actual, *seen.screenshot);
    FAIL() << "no golden at " << golden_path << "; this run's image is " << actual;
  }
  ASSERT_EQ(golden->size, seen.screenshot->size);
  EXPECT_LT(mean_difference(*golden, *seen.screenshot), 2.0);
  // Spot checks that do not depend on the golden.
  EXPECT_EQ(seen.screenshot->pixels[70 * 320 + 70], RED);
  EXPECT_EQ(seen.screenshot->pixels[200 * 320 + 10], BACKGROUND);
}

TEST_F(WindowRun, WakerRepaintsFromAnotherThreadCommandsAreAppliedAndAMalformedStoreIsKeptAside) {
  tovrin_test_support::TempDir dir;
  const auto store = dir.path() / "app.ron";
  dir.write("app.ron", "{\"half\": ");
  dir.write("app.ron.malformed", "an older one");
  Seen seen;
  std::vector<std::string> commands;
  std::mutex commands_mutex;
  auto o = options("gui-sdl waker");
  o.storage_path = store;
  o.on_window_command = [&](const std::string& c) {
    std::lock_guard lock(commands_mutex);
    commands.push_back(c);
  };
  gui_sdl::Waker waker;
  std::string idle_failure = "never settled";
  bool woken = false;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    if (!wait_for([&] { return seen.shown.load(); })) return tovrin_quit::terminate_later();
    if (auto why = settle(display(), "gui-sdl waker", *watch)) {
      idle_failure = *why;
      return tovrin_quit::terminate_later();
    }
    idle_failure = idle_between_wakes(waker, *watch).value_or("");
    const int settled = seen.passes.load();
    seen.commands = true;
    waker.wake();
    woken = wait_for([&] { return seen.passes.load() > settled; }, 5s);
    wait_for([&] {
      std::lock_guard lock(commands_mutex);
      return !commands.empty();
    });
    tovrin_quit::terminate_later();
  });
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker, creator(seen));
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(idle_failure, "") << "no pass runs while nothing asks for one";
  EXPECT_TRUE(woken);
  EXPECT_EQ(commands, (std::vector<std::string>{"opacity 0.5", "attention", "title renamed", "always on top",
                                                 "resize 400 300", "maximize"}));

  EXPECT_EQ(tovrin_test_support::read_file(dir.path() / "app.ron.malformed"), "an older one");
  EXPECT_EQ(tovrin_test_support::read_file(dir.path() / "app.ron.malformed.2"), "{\"half\": ");
  auto saved = gui::read_storage_text(tovrin_test_support::read_file(store));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->at("test_app"), "saved");
}

// A screen reader's requests are answered between passes: each one costing a pass would cost the
// whole window's frame.
TEST_F(WindowRun, AServeWakeRunsTheServeWorkOnTheFrameThreadWithoutAPass) {
  Seen seen;
  gui_sdl::Waker waker;
  std::optional<gui_sdl::Waker> serve_waker;
  std::thread::id frame_thread;
  std::atomic<bool> created{false};
  std::atomic<int> serves{0};
  std::atomic<bool> off_frame_thread{false};
  int passes_while_serving = -1;
  std::string gave_up;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    if (!wait_for([&] { return seen.shown.load() && created.load(); })) return tovrin_quit::terminate_later();
    if (auto why = settle(display(), "gui-sdl serve", *watch)) {
      gave_up = *why;
      return tovrin_quit::terminate_later();
    }
    const int settled = seen.passes.load();
    for (int i = 1; i <= 20; ++i) {
      serve_waker->wake();
      if (!wait_for([&] { return serves.load() >= i; }, 5s)) break;
    }
    passes_while_serving = seen.passes.load() - settled;
    tovrin_quit::terminate_later();
  });
  const auto make = creator(seen);
  auto result = gui_sdl::run("gui-sdl test", options("gui-sdl serve"), ctx, waker, [&](gui_sdl::CreationContext& c) {
    frame_thread = std::this_thread::get_id();
    serve_waker = c.serve_waker;
    c.serve = [&] {
      if (std::this_thread::get_id() != frame_thread) off_frame_thread = true;
      ++serves;
    };
    created = true;
    return make(c);
  });
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(serves.load(), 20) << gave_up;
  EXPECT_EQ(passes_while_serving, 0) << gave_up;
  EXPECT_FALSE(off_frame_thread.load());
  // The run is over: nobody is there to serve, and the wake says so.
  EXPECT_FALSE(serve_waker->wake_attached());
}

TEST_F(WindowRun, WindowManagerMovesByTheDragRegionAndMaximizes) {
  // Without a window manager the commands are checked as recorded (the waker test).
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  std::string wm_error;
  const auto started = gui_sdl_test::start_openbox(display(), wm_error);
  ASSERT_TRUE(started) << wm_error;
  const pid_t openbox = *started;
  Seen seen;
  seen.regions = gui_sdl::hit::CaptionRegions{{}, {gui::Rect{{0, 0}, {320, 40}}}, {{gui::Rect{{280, 0}, {320, 40}}}}};
  auto o = options("gui-sdl drag");
  o.window.decorations = false;
  o.window.position = gui::Pos2{100, 100};
  std::optional<gui::Rect> before;
  std::optional<gui::Rect> after;
  std::string gave_up;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  gui_sdl::Waker waker;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      gave_up = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const gui_sdl_test::Hand hand(display(), std::to_string(window_of(display(), "gui-sdl drag")), *watch);
    if (auto why = hand.placed()) return fail(*why);
    if (auto why = hand.move(150, 20)) return fail(*why);
    before = watch->now().window;
    // The window hands the press on its drag region to the manager.
    gui_sdl_test::run_tool(display(), {"xdotool", "mousedown", "1"});
    if (auto why = gui_sdl_test::manager_holds_pointer(display())) return fail(*why);
    if (auto why = gui_sdl_test::drag_managed(display(), hand.window(), 100, 80, 10, false)) return fail(*why);
    // A move of the window reaches the app as a pass with the new position.
    if (auto why = watch->rest_until(
            [&](const gui_sdl_test::PassReport& r) {
              return r.window && r.window->min == before->min + gui::Vec2{100, 80};
            },
            "the app to report the moved window")) {
      return fail(*why);
    }
    after = watch->now().window;
    seen.maximize = true;
    waker.wake();
    if (!wait_for([&] { return seen.maximized.load(); })) return fail("the window never reported itself maximized");
    tovrin_quit::terminate_later();
  });
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker, creator(seen));
  driver.join();
  gui_sdl_test::stop(openbox);
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(gave_up, "");
  ASSERT_TRUE(before);
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->min.x - before->min.x, 100.0F, 2.0F);
  EXPECT_NEAR(after->min.y - before->min.y, 80.0F, 2.0F);
  EXPECT_TRUE(seen.maximized.load());
}

// A request the next pass of a window makes, and what came of it.
struct Asking {
  std::string what;
  std::atomic<bool> Seen::*flag = nullptr;
  int side = 0;  // else the size it asks for
};
struct Step {
  std::string what;
  std::optional<gui_sdl_test::Geometry> shown;  // as the X server has the window once at rest
  std::vector<gui_sdl_test::PassReport> after;  // the reports from the asking pass on
  std::vector<gui_sdl_test::PassReport>::const_iterator rest() const {
    return std::find_if(after.begin(), after.end(), [](const auto& r) { return r.rest; });
  }
};

// Runs a window at 100,100 on the display and makes each request in turn from a pass, waiting for
// the first rest after it. The steps, or why they stopped.
std::expected<std::vector<Step>, std::string> asked_in_turn(const std::string& display, const std::string& title,
                                                            const std::vector<Asking>& asks) {
  Seen seen;
  auto o = options(title);
  o.window.position = gui::Pos2{100, 100};
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  gui_sdl::Waker waker;
  std::vector<Step> steps;
  std::string gave_up;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      gave_up = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const auto id = std::to_string(window_of(display, title));
    const gui_sdl_test::Hand hand(display, id, *watch);
    if (auto why = hand.placed()) return fail(*why);
    watch->keep_reports();
    for (const Asking& ask : asks) {
      const auto before = watch->now();
      const std::size_t from = watch->kept().size();
      if (ask.flag != nullptr) seen.*ask.flag = true;
      if (ask.side > 0) seen.resize_to = ask.side;
      waker.wake();
      if (auto why = watch->rest_after(before, "a rest after the " + ask.what)) return fail(*why);
      auto kept = watch->kept();
      steps.push_back(
          {ask.what, gui_sdl_test::geometry_of(display, id),
           std::vector<gui_sdl_test::PassReport>(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end())});
    }
    tovrin_quit::terminate_later();
  });
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker, creator(seen));
  driver.join();
  if (!result) return std::unexpected(result.error().message);
  if (!gave_up.empty()) return std::unexpected(gave_up);
  return steps;
}

// No pass rests from the one that asks until the change is made whole: every pass at rest lays the
// window out at the size and place the X server shows.
void expect_rests_where_shown(const std::vector<Step>& steps, const std::string& looks) {
  for (const Step& step : steps) {
    ASSERT_TRUE(step.shown) << step.what;
    const auto first_rest = step.rest();
    ASSERT_NE(first_rest, step.after.end()) << step.what;
    ASSERT_NE(first_rest, step.after.begin()) << step.what << ": the pass that asked rested";
    for (auto r = first_rest; r != step.after.end(); ++r) {
      const auto& g = *step.shown;
      if (!r->rest) continue;
      EXPECT_TRUE(r->window_at(g.x, g.y, g.w, g.h)) << step.what << ": " << r->describe() << looks;
    }
  }
}

// The window's looks at the server while a request waited, for a failure's message.
std::string asked_looks(const tovrin_test_support::LogCapture& logs) {
  std::string text;
  for (const auto& line : logs.lines("gui_sdl::asked")) text += "\n  " + line.message;
  return text;
}

// A maximize and then a restore, each asked of the window manager from a pass, rest with the new
// state where the manager put the window. A size the manager never gives (a maximized window's) is
// reported unanswered after the bounded wait, and the window rests again at the size the server
// shows.
TEST_F(WindowRun, AWindowRestsOnlyOnceTheWindowManagerHasAnsweredWhatItAsked) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  std::string wm_error;
  const auto started = gui_sdl_test::start_openbox(display(), wm_error);
  ASSERT_TRUE(started) << wm_error;
  const pid_t openbox = *started;
  // The window's looks at the server while a request waits, for a failure's message.
  tovrin_test_support::LogCapture logs(tovrin_log::Level::Debug);
  const auto looks = [&] { return asked_looks(logs); };
  const auto steps = asked_in_turn(display(), "gui-sdl answers",
                                   {{"maximize", &Seen::maximize},
                                    {"restore", &Seen::restore},
                                    {"maximize again", &Seen::maximize},
                                    {"size while maximized", nullptr, 200}});
  gui_sdl_test::stop(openbox);
  ASSERT_TRUE(steps) << steps.error() << looks();
  ASSERT_EQ(steps->size(), 4U);
  expect_rests_where_shown(*steps, looks());
  const auto& s = *steps;
  // The screen is 1024 x 768: maximized, the window takes its width.
  EXPECT_EQ(s[0].shown->w, 1024) << s[0].shown->describe();
  EXPECT_TRUE(s[0].rest()->maximized);
  EXPECT_EQ(s[1].shown->w, 320) << s[1].shown->describe();
  EXPECT_EQ(s[1].shown->h, 240) << s[1].shown->describe();
  EXPECT_FALSE(s[1].rest()->maximized);
  EXPECT_EQ(s[2].shown->w, 1024) << s[2].shown->describe();
  // The manager keeps a maximized window's size: the request is reported, and the window rests again.
  EXPECT_EQ(s[3].shown->w, 1024) << s[3].shown->describe();
  const auto warned = logs.messages(tovrin_log::Level::Warn);
  EXPECT_TRUE(std::ranges::any_of(warned, [](const std::string& m) {
    return m.find("\"resize 200 200\"") != std::string::npos && m.find("unanswered") != std::string::npos;
  })) << testing::PrintToString(warned);
}

// Under a bare X server nobody maximizes a window but the window itself: it takes the work area
// (here the whole screen) and says so once, and a restore puts it back where it stood.
TEST_F(WindowRun, WithoutAWindowManagerAMaximizedWindowTakesTheWorkAreaItself) {
  tovrin_test_support::LogCapture logs(tovrin_log::Level::Info);
  const auto steps =
      asked_in_turn(display(), "gui-sdl alone",
                    {{"maximize", &Seen::maximize}, {"restore", &Seen::restore}, {"maximize again", &Seen::maximize}});
  ASSERT_TRUE(steps) << steps.error();
  ASSERT_EQ(steps->size(), 3U);
  expect_rests_where_shown(*steps, "");
  const auto& s = *steps;
  const gui_sdl_test::Geometry screen{0, 0, 1024, 768};
  EXPECT_EQ(s[0].shown, screen) << gui_sdl_test::describe(s[0].shown);
  EXPECT_TRUE(s[0].rest()->maximized);
  EXPECT_EQ(s[1].shown, (gui_sdl_test::Geometry{100, 100, 320, 240})) << gui_sdl_test::describe(s[1].shown);
  EXPECT_FALSE(s[1].rest()->maximized);
  EXPECT_EQ(s[2].shown, screen) << gui_sdl_test::describe(s[2].shown);
  EXPECT_TRUE(s[2].rest()->maximized);
  const auto told = logs.messages("gui_sdl::asked");
  EXPECT_EQ(
      std::ranges::count_if(told, [](const std::string& m) { return m.find("maximizes itself") != std::string::npos; }),
      1)
      << testing::PrintToString(told);
}

// The manager's state of a window as the X server shows it (_NET_WM_STATE).
struct ServerState {
  std::string text;
  bool has(std::string_view atom) const { return text.find(atom) != std::string::npos; }
  bool maximized() const { return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"); }
  bool hidden() const { return has("_NET_WM_STATE_HIDDEN"); }
};

ServerState server_state(const std::string& display, const std::string& window) {
  return {gui_sdl_test::run_tool(display, {"xprop", "-id", window, "_NET_WM_STATE"}).value_or("")};
}

// A maximized window minimized and brought back by the manager, as a task bar does, stays what the
// server shows: its passes see it maximized, and a restore asked of it after a few such rounds
// still goes out and brings it back to its size.
TEST_F(WindowRun, AMaximizedWindowTheManagerMinimizesAndBringsBackStillRestores) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  std::string wm_error;
  const auto started = gui_sdl_test::start_openbox(display(), wm_error);
  ASSERT_TRUE(started) << wm_error;
  const pid_t openbox = *started;
  tovrin_test_support::LogCapture logs(tovrin_log::Level::Debug);
  const auto looks = [&] { return asked_looks(logs); };
  constexpr int ROUNDS = 4;
  Seen seen;
  auto o = options("gui-sdl task bar");
  o.window.position = gui::Pos2{100, 100};
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  gui_sdl::Waker waker;
  std::optional<gui_sdl_test::Geometry> normal;
  std::optional<gui_sdl_test::Geometry> maximized;
  // Each round's report and the server's state once the window is back, then the restore's.
  std::vector<std::pair<gui_sdl_test::PassReport, ServerState>> rounds;
  std::optional<gui_sdl_test::Geometry> restored;
  std::optional<gui_sdl_test::PassReport> restored_report;
  ServerState restored_state;
  std::string gave_up;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      gave_up = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::string id = std::to_string(window_of(display(), "gui-sdl task bar"));
    const gui_sdl_test::Hand hand(display(), id, *watch);
    if (auto why = hand.placed()) return fail(*why);
    normal = gui_sdl_test::geometry_of(display(), id);
    seen.maximize = true;
    waker.wake();
    if (auto why =
            watch->rest_until([](const gui_sdl_test::PassReport& r) { return r.maximized; }, "the window maximized")) {
      return fail(*why);
    }
    maximized = gui_sdl_test::geometry_of(display(), id);
    const auto server_shows = [&](const std::function<bool(const ServerState&)>& wanted, const std::string& what) {
      const auto seen_state = tovrin_test_support::wait_until([&] { return server_state(display(), id); }, wanted);
      return seen_state ? std::nullopt
                        : std::optional("the server never showed the window " + what + ": " + seen_state.last.text);
    };
    for (int round = 1; round <= ROUNDS; ++round) {
      const std::string which = " (round " + std::to_string(round) + ")";
      // As a task bar does: the manager hides the window, and brings it back once it is chosen.
      if (!hand.xdo({"windowminimize", "--sync", id})) return fail("xdotool could not minimize the window" + which);
      if (auto why = server_shows([](const ServerState& s) { return s.hidden(); }, "hidden" + which)) return fail(*why);
      if (auto why = watch->rest_until([](const gui_sdl_test::PassReport& r) { return !r.focused; },
                                       "the minimized window to lose the focus" + which)) {
        return fail(*why);
      }
      if (!hand.xdo({"windowactivate", "--sync", id})) return fail("xdotool could not activate the window" + which);
      if (auto why = server_shows([](const ServerState& s) { return !s.hidden(); }, "back" + which)) return fail(*why);
      // The manager places the window again as it maps it.
      std::optional<gui_sdl_test::Geometry> back;
      if (auto why = watch->rest_until(
              [&](const gui_sdl_test::PassReport& r) {
                back = gui_sdl_test::geometry_of(display(), id);
                return r.focused && back && r.window_at(back->x, back->y, back->w, back->h);
              },
              "the window back and focused" + which)) {
        return fail(*why + "; the X server has it " + gui_sdl_test::describe(back));
      }
      rounds.emplace_back(watch->now(), server_state(display(), id));
    }
    const auto before = watch->now();
    seen.restore = true;
    waker.wake();
    if (auto why = watch->rest_after(before, "a rest after the restore")) return fail(*why);
    restored = gui_sdl_test::geometry_of(display(), id);
    restored_report = watch->now();
    restored_state = server_state(display(), id);
    tovrin_quit::terminate_later();
  });
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker, creator(seen));
  driver.join();
  gui_sdl_test::stop(openbox);
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(gave_up, "") << looks();
  ASSERT_TRUE(normal && maximized);
  EXPECT_EQ(maximized->w, 1024) << maximized->describe();
  ASSERT_EQ(rounds.size(), static_cast<std::size_t>(ROUNDS));
  for (const auto& [report, state] : rounds) {
    // The manager keeps the window maximized, and so do its passes (the title bar offers Restore).
    EXPECT_TRUE(state.maximized()) << state.text;
    EXPECT_TRUE(report.maximized) << report.describe() << "; the server shows " << state.text << looks();
  }
  ASSERT_TRUE(restored && restored_report);
  EXPECT_EQ(*restored, *normal) << restored->describe() << ", not " << normal->describe() << looks();
  EXPECT_FALSE(restored_state.maximized()) << restored_state.text;
  EXPECT_FALSE(restored_report->maximized) << restored_report->describe();
  EXPECT_TRUE(restored_report->window_at(normal->x, normal->y, normal->w, normal->h)) << restored_report->describe();
}

TEST_F(WindowRun, ResizeGripsShowTheirCursorsAndResizesAndMovesGoToTheWindowManager) {
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  std::string wm_error;
  const auto started = gui_sdl_test::start_openbox(display(), wm_error);
  ASSERT_TRUE(started) << wm_error;
  const pid_t openbox = *started;
  Seen seen;
  seen.grips = true;
  seen.pass_after_move = true;
  auto o = options("gui-sdl grips");
  o.window.decorations = false;
  o.window.position = gui::Pos2{100, 100};
  o.spawner = [](const std::vector<std::string>&) { return true; };
  std::vector<std::string> commands;
  std::mutex commands_mutex;
  o.on_window_command = [&](const std::string& c) {
    std::lock_guard lock(commands_mutex);
    commands.push_back(c);
  };
  // The cursor over the middle, then over each grip.
  std::vector<std::vector<unsigned long>> cursors;
  std::optional<gui::Rect> before;
  std::optional<gui::Rect> after;
  std::optional<gui::Rect> moved;
  bool clicked_after = false;
  // What each wait that ran out of time saw, for the checks below to say.
  std::string gave_up;
  const auto note = [&](bool done, const std::string& what) {
    if (!done) gave_up += "gave up waiting: " + what + "\n";
  };
  const auto rect_text = [](const std::optional<gui::Rect>& r) {
    if (!r) return std::string("none");
    return std::to_string(r->width()) + "x" + std::to_string(r->height()) + " at " + std::to_string(r->min.x) + "," +
           std::to_string(r->min.y);
  };
  const auto grabbed = [&] { return gui_sdl_test::pointer_grabbed(display()).value_or(false); };
  std::thread driver([&] {
    if (!wait_for([&] { return seen.shown.load(); })) return tovrin_quit::terminate_later();
    const auto wid = std::to_string(window_of(display(), "gui-sdl grips"));
    // The pointer over a spot of the window once the app has seen it there (the window may still be
    // mapping), and a pass begun after that one, so the runner has shown the spot's cursor.
    const auto hover = [&](int x, int y) {
      int pass = -1;
      const bool there = wait_for(
          [&] {
            gui_sdl_test::run_tool(display(),
                                   {"xdotool", "mousemove", "--window", wid, std::to_string(x), std::to_string(y)});
            std::lock_guard lock(seen.mutex);
            if (!seen.hover || std::abs(seen.hover->x - float(x)) > 1.5F || std::abs(seen.hover->y - float(y)) > 1.5F)
              return false;
            pass = seen.hover_pass;
            return true;
          },
          10s);
      {
        std::lock_guard lock(seen.mutex);
        note(there, "the app to see the pointer at " + std::to_string(x) + "," + std::to_string(y) +
                        "; its last move was at " +
                        (seen.hover ? std::to_string(seen.hover->x) + "," + std::to_string(seen.hover->y) : "none"));
      }
      if (there) note(wait_for([&] { return seen.passes.load() > pass; }, 5s), "a pass after the pointer's move");
    };
    const std::pair<int, int> spots[] = {{160, 120}, {318, 238}, {2, 2}, {318, 120}, {2, 120}, {160, 1}, {160, 238}};
    for (const auto& [x, y] : spots) {
      const auto previous = cursors.empty() ? std::vector<unsigned long>{} : cursors.back();
      hover(x, y);
      std::vector<unsigned long> now;
      // The first spot shows whatever cursor the window starts with.
      wait_for([&] {
        now = gui_sdl_test::cursor_image(display()).value_or(std::vector<unsigned long>{});
        return cursors.empty() || now != previous;
      }, 3s);
      cursors.push_back(now);
    }
    seen.pass_after_move = false;
    {
      std::lock_guard lock(seen.mutex);
      before = seen.inner_rect;
    }
    gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", wid, "318", "238", "mousedown", "1"});
    note(wait_for(
             [&] {
               std::lock_guard lock(commands_mutex);
               return !commands.empty();
             },
             5s),
         "a window command from the press on the corner grip");
    // The manager has taken the resize over once it holds the pointer; the resize is over once it
    // lets it go, since a press before then would be its.
    if (const auto why = gui_sdl_test::manager_holds_pointer(display())) {
      note(false, *why);
    } else if (const auto failed = gui_sdl_test::drag_managed(display(), wid, 100, 80, 10, true)) {
      note(false, "the resize: " + *failed);
    }
    note(
        wait_for(
            [&] {
              std::lock_guard lock(seen.mutex);
              return seen.inner_rect && before &&
                     std::abs(seen.inner_rect->width() - before->width() - 100.0F) <= 3.0F &&
                     std::abs(seen.inner_rect->height() - before->height() - 80.0F) <= 3.0F;
            },
            5s),
        "the app to report the resized window; it reported " + [&] {
          std::lock_guard lock(seen.mutex);
          return rect_text(seen.inner_rect);
        }());
    std::size_t presses = 0;
    {
      std::lock_guard lock(seen.mutex);
      after = seen.inner_rect;
      presses = seen.clicks.size();
    }
    // The press that began the resize never came up in SDL's eyes; a later press must still count.
    gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", wid, "100", "100", "click", "1"});
    clicked_after = wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return seen.clicks.size() > presses;
    }, 5s);
    note(clicked_after,
         std::string("the click after the resize; the pointer is ") + (grabbed() ? "still" : "not") + " grabbed");
    // A move asked for from a press, where no hit region lies.
    seen.drag_on_press = true;
    gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", wid, "150", "150", "mousedown", "1"});
    note(wait_for(
             [&] {
               std::lock_guard lock(commands_mutex);
               return std::find(commands.begin(), commands.end(), "start drag") != commands.end();
             },
             5s),
         "the start drag command from the press");
    if (const auto why = gui_sdl_test::manager_holds_pointer(display())) {
      note(false, *why);
    } else if (const auto failed = gui_sdl_test::drag_managed(display(), wid, 50, 40, 10, false)) {
      note(false, "the move: " + *failed);
    }
    note(
        wait_for(
            [&] {
              std::lock_guard lock(seen.mutex);
              return seen.inner_rect && after && std::abs(seen.inner_rect->min.x - after->min.x - 50.0F) <= 2.0F &&
                     std::abs(seen.inner_rect->min.y - after->min.y - 40.0F) <= 2.0F;
            },
            5s),
        "the app to report the moved window; it reported " + [&] {
          std::lock_guard lock(seen.mutex);
          return rect_text(seen.inner_rect);
        }());
    {
      std::lock_guard lock(seen.mutex);
      moved = seen.inner_rect;
    }
    tovrin_quit::terminate_later();
  });
  gui::Context ctx;
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, gui_sdl::Waker{}, creator(seen));
  driver.join();
  gui_sdl_test::stop(openbox);
  ASSERT_TRUE(result) << result.error().message;

  ASSERT_EQ(cursors.size(), 7U) << gave_up;
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    EXPECT_FALSE(cursors[i].empty()) << i << "\n" << gave_up;
    for (std::size_t j = i + 1; j < cursors.size(); ++j)
      EXPECT_NE(cursors[i], cursors[j]) << i << " and " << j << "\n" << gave_up;
  }
  {
    std::lock_guard lock(commands_mutex);
    ASSERT_FALSE(commands.empty()) << gave_up;
    EXPECT_EQ(commands[0], "begin resize south-east");
  }
  ASSERT_TRUE(before) << gave_up;
  ASSERT_TRUE(after) << gave_up;
  EXPECT_NEAR(after->width() - before->width(), 100.0F, 3.0F) << gave_up;
  EXPECT_NEAR(after->height() - before->height(), 80.0F, 3.0F) << gave_up;
  EXPECT_NEAR(after->min.x, before->min.x, 1.0F) << "a corner resize keeps the opposite corner";
  EXPECT_TRUE(clicked_after) << gave_up;
  ASSERT_TRUE(moved) << gave_up;
  EXPECT_NEAR(moved->min.x - after->min.x, 50.0F, 2.0F) << gave_up;
  EXPECT_NEAR(moved->min.y - after->min.y, 40.0F, 2.0F) << gave_up;
  EXPECT_EQ(moved->size(), after->size());
}

TEST_F(WindowRun, NativeViewportsOpenWindowsOfTheirOwnAndEmbeddedOnesDoNot) {
  for (const bool native : {true, false}) {
    Seen seen;
    std::atomic<bool> show{true};
    std::atomic<int> viewport_passes{0};
    auto o = options("gui-sdl viewports");
    o.native_viewports = native;
    gui_sdl::Waker waker;
    bool opened = false;
    bool closed = false;
    std::thread driver([&] {
      if (!wait_for([&] { return seen.shown.load() && viewport_passes.load() > 0; })) return tovrin_quit::terminate_later();
      opened = gui_sdl_test::run_tool(display(), {"xdotool", "search", "--name", "^gui-sdl tool window$"}).has_value();
      show = false;
      waker.wake();
      closed = wait_for([&] {
        return !gui_sdl_test::run_tool(display(), {"xdotool", "search", "--name", "^gui-sdl tool window$"}).has_value();
      }, 5s);
      tovrin_quit::terminate_later();
    });
    gui::Context ctx;
    auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker,
                               [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                                 auto app = std::make_unique<TestApp>(seen);
                                 app->show_viewport = &show;
                                 app->viewport_passes = &viewport_passes;
                                 return app;
                               });
    driver.join();
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_GT(viewport_passes.load(), 0) << native;
    EXPECT_EQ(opened, native);
    EXPECT_TRUE(closed);
  }
}

TEST_F(WindowRun, DesktopScaleComesFromXftDpiOfTheServerAndIsOneUnderPlainXvfb) {
  EXPECT_FALSE(tovrin_window::system::xft_dpi_resource(display().c_str()));
  ASSERT_TRUE(gui_sdl_test::set_resources(display(), "Xft.antialias:\t1\nXft.dpi:\t144\n"));
  auto dpi = tovrin_window::system::xft_dpi_resource(display().c_str());
  ASSERT_TRUE(dpi);
  EXPECT_EQ(tovrin_window::system::scale_from(*dpi, std::nullopt), 1.5F);
}

TEST(WindowSystemError, NoDisplayGivesTheWindowSystemsErrorText) {
  tovrin_test_support::ScopedEnv display("DISPLAY", ":59999");
  tovrin_test_support::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  Seen seen;
  bool created = false;
  gui::Context ctx;
  auto result = gui_sdl::run("gui-sdl test", options("gui-sdl none"), ctx, gui_sdl::Waker{},
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               created = true;
                               return std::make_unique<TestApp>(seen);
                             });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, gui_sdl::RunError::Kind::WindowSystem);
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_FALSE(created);
}

// Draws a text (the font atlas) and an image of its own, and takes one screenshot, then closes.
class TexturedApp : public gui_sdl::App {
 public:
  TexturedApp(gui::TextureId image, std::optional<gui::ColorImage>& shot) : image_(image), shot_(shot) {}
  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (auto taken = frame.take_screenshot()) {
      shot_ = std::move(*taken);
      ctx.send_viewport_cmd(gui::viewport_command::Close{});
    }
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter painter(ctx, gui::LayerId::background(), screen);
    painter.rect_filled(screen, gui::CornerRadius{}, BACKGROUND);
    painter.image(image_, gui::Rect{{20, 20}, {84, 84}}, gui::Rect{{0, 0}, {1, 1}}, gui::WHITE);
    painter.galley({20, 120}, gui::layout(ctx, gui::LayoutJob::simple("Drawn again", gui::FontId::proportional(24), gui::WHITE, INFINITY)),
                   gui::WHITE);
    if (++passes_ == 3) frame.request_screenshot();
    ctx.request_repaint();
  }

 private:
  gui::TextureId image_;
  std::optional<gui::ColorImage>& shot_;
  int passes_ = 0;
};

TEST_F(WindowRun, ASecondRunOnTheSameContextDrawsItsTexturesAgain) {
  gui::Context ctx;
  gui::FontDefinitions fonts;
  auto face = gui::FontData::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  ASSERT_TRUE(face);
  fonts.font_data["DejaVuSans"] = std::make_shared<const gui::FontData>(std::move(*face));
  fonts.families[gui::FontFamily::proportional()].push_back("DejaVuSans");
  gui::set_fonts(ctx, std::move(fonts));
  const gui::TextureHandle image =
      ctx.load_texture("red square", std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(8, 8, RED)), {});
  std::array<std::optional<gui::ColorImage>, 2> shots;
  for (auto& shot : shots) {
    gui_sdl::Waker waker;
    const auto ran = gui_sdl::run("textures", options("textures"), ctx, waker,
                                  [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                                    return std::make_unique<TexturedApp>(image.id(), shot);
                                  });
    ASSERT_TRUE(ran) << ran.error().message;
    ASSERT_TRUE(shot);
  }
  // The image and the text are there in both runs, and the two frames agree.
  const auto& second = *shots[1];
  const auto at = [&](std::size_t x, std::size_t y) { return second.pixels[y * second.size[0] + x]; };
  EXPECT_EQ(at(50, 50), RED);
  std::size_t lit = 0;
  for (std::size_t y = 120; y < 150; ++y) {
    for (std::size_t x = 20; x < 160; ++x) lit += at(x, y).r > 200 ? 1 : 0;
  }
  EXPECT_GT(lit, 100U);
  ASSERT_EQ(shots[0]->size, second.size);
  EXPECT_LT(mean_difference(*shots[0], second), 0.5);
}

// The X server ends under the running window: the run ends as a close does, through its last save,
// and the process goes on. Xlib's own handler would end the process from inside the event pump,
// with the other threads still running and the save never made. A suite of its own, since the
// process opens no window after it.
class LostDisplay : public WindowRun {};

// Xlib's own handler ends the process on any error it reads, and SDL puts it back before it closes
// its connection for wakeups, where a wakeup sent to a window destroyed since may lie unread.
TEST_F(LostDisplay, AnErrorUnreadWhenAConnectionClosesLetsTheProcessGoOn) {
  gui_sdl_test::close_with_a_gone_window_unread(display());
  SUCCEED() << "the process went on past the close";
}

TEST_F(LostDisplay, TheRunEndsThroughItsLastSaveAndTheProcessGoesOn) {
  tovrin_test_support::TempDir dir;
  Seen seen;
  auto o = options("gui-sdl lost display");
  o.storage_path = dir.path() / "app.ron";
  std::atomic<bool> ended{false};
  std::atomic<bool> ended_by_test{false};
  std::string gave_up;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread server_end([&] {
    if (!wait_for([&] { return seen.shown.load(); })) return tovrin_quit::terminate_later();
    // The server ends under a window that is up and waiting for events.
    if (auto why = settle(display(), "gui-sdl lost display", *watch)) gave_up = *why;
    xvfb_.reset();
    // A run that never notices is ended here, as a failure below, rather than holding the suite.
    if (!wait_for([&] { return ended.load(); }, 30s)) {
      ended_by_test = true;
      tovrin_quit::terminate_later();
    }
  });
  tovrin_test_support::LogCapture logs(tovrin_log::Level::Warn);
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, gui_sdl::Waker{}, creator(seen));
  ended = true;
  server_end.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(gave_up, "");
  EXPECT_FALSE(ended_by_test);
  auto saved = gui::read_storage_text(tovrin_test_support::read_file(dir.path() / "app.ron"));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->at("test_app"), "saved");
  const auto lines = logs.messages();
  const auto told = [](const std::string& l) { return l.find("the connection to the display") != std::string::npos; };
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), told), lines.end());
}

// The server's end met by a write before a read: the server closes the connection between the
// window's look for what it may read and its write, which then fails. Planted within a pass: the
// server stopped, the window's side shut for writing, a write, the server let go. The run ends as
// for a loss that was read, rather than the process by SIGPIPE. A suite of its own, since the
// process opens no window after it.
class LostConnection : public WindowRun {};

TEST_F(LostConnection, AWriteBeforeTheLossIsReadEndsTheRunThroughItsLastSave) {
  tovrin_test_support::TempDir dir;
  Seen seen;
  seen.display = display();
  seen.server = xvfb_->pid();
  auto o = options("gui-sdl cut connection");
  o.storage_path = dir.path() / "app.ron";
  std::atomic<bool> ended{false};
  std::atomic<bool> ended_by_test{false};
  gui::Context ctx;
  gui_sdl::Waker waker;
  std::thread cutter([&] {
    if (!wait_for([&] { return seen.shown.load(); })) return tovrin_quit::terminate_later();
    seen.cut = true;
    waker.wake();
    if (!wait_for([&] { return ended.load(); }, 30s)) {
      ended_by_test = true;
      tovrin_quit::terminate_later();
    }
  });
  tovrin_test_support::LogCapture logs(tovrin_log::Level::Warn);
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker, creator(seen));
  ended = true;
  cutter.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_FALSE(ended_by_test);
  auto saved = gui::read_storage_text(tovrin_test_support::read_file(dir.path() / "app.ron"));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->at("test_app"), "saved");
  const auto lines = logs.messages();
  EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) {
    return l.find("the connection to the display") != std::string::npos;
  })) << testing::PrintToString(lines);
}

TEST_F(WindowRun, ACreationFailureIsReturnedAndTheMalformedStoreRuleAppliesWithoutAWindow) {
  gui::Context ctx;
  auto result = gui_sdl::run("gui-sdl test", options("gui-sdl fail"), ctx, gui_sdl::Waker{},
                             [](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::unexpected("no back end");
                             });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, gui_sdl::RunError::Kind::Creation);
  EXPECT_EQ(result.error().message, "no back end");

  tovrin_test_support::TempDir dir;
  {
    // A toolkit memory that cannot be read would be written over at the next save: a copy is kept
    // first, and the file with the launcher's own entries stays in use.
    const std::string file = "{\"settings\": \"(view:Grid)\", \"toolkit_memory\": \"garbage [(\"}";
    dir.write("app.ron", file);
    auto o = options("gui-sdl fail");
    o.storage_path = dir.path() / "app.ron";
    tovrin_test_support::LogCapture logs(tovrin_log::Level::Warn);
    auto failed = gui_sdl::run("gui-sdl test", std::move(o), ctx, gui_sdl::Waker{},
                               [](gui_sdl::CreationContext& c) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                                 EXPECT_EQ(c.storage->get_string("settings"), "(view:Grid)");
                                 return std::unexpected("no back end");
                               });
    ASSERT_FALSE(failed);
    EXPECT_EQ(tovrin_test_support::read_file(dir.path() / "app.ron.malformed"), file);
    const std::string where = (dir.path() / "app.ron").string();
    const auto lines = logs.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), where + ": the toolkit memory entry cannot be read and starts empty"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), where + ": a copy of the file was kept as " + where + ".malformed"),
              lines.end());
    std::filesystem::remove(dir.path() / "app.ron.malformed");
  }
  dir.write("app.ron", "{\"ok\": \"yes\"}");
  auto storage = gui_sdl::open_storage(dir.path() / "app.ron");
  EXPECT_EQ(storage.get_string("ok"), "yes");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "app.ron.malformed"));
}

// What cannot be a storage file never holds the window's start and is never read past the cap: it is
// kept aside whole, as a malformed file is, and the run starts from empty storage.
TEST(OpenStorage, WhatCannotBeAStorageFileIsMovedAsideWithoutWaitingOrReadingItWhole) {
  for (const auto planted : tovrin_test_support::UNFIT) {
    SCOPED_TRACE(tovrin_test_support::name(planted));
    tovrin_test_support::TempDir dir;
    const auto path = dir.path() / "app.ron";
    tovrin_test_support::plant(path, planted);
    struct ::stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    std::optional<gui::FileStorage> storage;
    const auto run = tovrin_test_support::watched([&] { storage.emplace(gui_sdl::open_storage(path)); },
                                                  gui::MAX_STORAGE_BYTES + (1u << 20), 10s, path);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, gui::MAX_STORAGE_BYTES + (1u << 20));
    EXPECT_TRUE(storage->entries().empty());
    struct ::stat aside {};
    ASSERT_EQ(::lstat((dir.path() / "app.ron.malformed").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_ino, before.st_ino) << "renamed, not copied";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
  }
}

// Asks one command per pass from the driver thread and reports the window's hidden fact.
class DesktopApp : public gui_sdl::App {
 public:
  std::mutex mutex;
  std::vector<gui::ViewportCommand> queued;
  std::atomic<bool> hidden{false};
  std::atomic<int> passes{0};

  void logic(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    hidden = frame.window_hidden();
    std::lock_guard lock(mutex);
    for (auto& c : queued) ctx.send_viewport_cmd(std::move(c));
    queued.clear();
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, BACKGROUND);
    ++passes;
  }
};

TEST_F(WindowRun, TaskbarSkippingCurrentDesktopAndTheHiddenFactReachTheWindowManager) {
  const pid_t wm = gui_sdl_test::start_tool(display(), {"openbox", "--config-file", "/dev/null"});
  ASSERT_TRUE(wait_for([&] {
    auto out = gui_sdl_test::run_tool(display(), {"xdotool", "get_num_desktops"});
    return out && !out->empty() && std::stoi(*out) > 1;
  })) << "openbox with desktops";
  std::vector<std::string> recorded;
  std::mutex recorded_mutex;
  auto o = options("gui-sdl desktops");
  o.on_window_command = [&](const std::string& c) {
    std::lock_guard lock(recorded_mutex);
    recorded.push_back(c);
  };
  DesktopApp* app = nullptr;
  std::string kind;
  gui_sdl::Waker waker;
  const auto ask = [&](gui::ViewportCommand c) {
    {
      std::lock_guard lock(app->mutex);
      app->queued.push_back(std::move(c));
    }
    const int before = app->passes.load();
    waker.wake();
    wait_for([&] { return app->passes.load() > before; }, 3s);
  };
  // What the X server shows once the window manager has carried a command out.
  const auto shows = [&](const std::function<std::string()>& look,
                         const std::function<bool(const std::string&)>& wanted) {
    return tovrin_test_support::wait_until(look, wanted).last;
  };
  const auto skipping = [](const std::string& state) {
    return state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
  };
  std::string state_skipped;
  std::string state_back;
  std::string desktop;
  bool hidden_seen = false;
  bool shown_seen = false;
  std::thread driver([&] {
    if (!wait_for([&] { return app != nullptr && app->passes.load() > 0; })) return tovrin_quit::terminate_later();
    const unsigned long id = window_of(display(), "gui-sdl desktops");
    const auto state = [&] {
      return gui_sdl_test::run_tool(display(), {"xprop", "-id", std::to_string(id), "_NET_WM_STATE"}).value_or("");
    };
    const auto desktop_of = [&](const std::vector<std::string>& args) {
      auto argv = std::vector<std::string>{"xdotool"};
      argv.insert(argv.end(), args.begin(), args.end());
      return gui_sdl_test::run_tool(display(), argv).value_or("");
    };
    ask(gui::viewport_command::SkipTaskbar{true});
    state_skipped = shows(state, skipping);
    ask(gui::viewport_command::SkipTaskbar{false});
    state_back = shows(state, [&](const std::string& s) { return !skipping(s); });
    gui_sdl_test::run_tool(display(), {"xdotool", "set_desktop", "1"});
    shows([&] { return desktop_of({"get_desktop"}); }, [](const std::string& d) { return d == "1\n"; });
    ask(gui::viewport_command::ToCurrentDesktop{});
    desktop = shows(
        [&] {
          return desktop_of({"get_desktop_for_window", std::to_string(id)});
        },
        [](const std::string& d) { return d == "1\n"; });
    // A pass asked for each look, since the hidden fact is read in one.
    ask(gui::viewport_command::Visible{false});
    hidden_seen = wait_for([&] {
      waker.wake();
      return app->hidden.load();
    });
    ask(gui::viewport_command::Visible{true});
    shown_seen = wait_for([&] {
      waker.wake();
      return !app->hidden.load();
    });
    tovrin_quit::terminate_later();
  });
  gui::Context ctx;
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker,
                             [&](gui_sdl::CreationContext& c) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               kind = c.display_kind;
                               auto made = std::make_unique<DesktopApp>();
                               app = made.get();
                               return made;
                             });
  driver.join();
  gui_sdl_test::stop(wm);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(kind, "x11");
  EXPECT_NE(state_skipped.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state_skipped;
  EXPECT_EQ(state_back.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state_back;
  EXPECT_EQ(desktop, "1\n");
  EXPECT_TRUE(hidden_seen);
  EXPECT_TRUE(shown_seen);
  std::lock_guard lock(recorded_mutex);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "skip taskbar"), 1);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "show in taskbar"), 1);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "to current desktop"), 1);
}

// Asks for a repaint in every pass, as an animation does, and notes when each pass began and
// whether the window was hidden then.
class AnimatedApp : public gui_sdl::App {
 public:
  struct Pass {
    Clock::time_point at;
    bool hidden = false;
  };
  std::atomic<int> passes{0};
  std::atomic<bool> hide{false};
  std::atomic<bool> show{false};
  std::mutex mutex;
  std::vector<Pass> log;

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    {
      std::lock_guard lock(mutex);
      log.push_back({Clock::now(), frame.window_hidden()});
    }
    ++passes;
    if (hide.exchange(false)) ctx.send_viewport_cmd(gui::viewport_command::Visible{false});
    if (show.exchange(false)) ctx.send_viewport_cmd(gui::viewport_command::Visible{true});
    ctx.request_repaint_after(std::chrono::milliseconds(16));
  }

  std::vector<Pass> passes_from(std::size_t first) {
    std::lock_guard lock(mutex);
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(first, log.size())), log.end()};
  }
};

// The runner's pace is the behaviour here: the passes' own times are compared, and the test waits
// only for passes to come, so a loaded machine makes them later but never makes the test fail.
TEST_F(WindowRun, AHiddenWindowRepaintsAtMostOnceASecondButWakesAtOnce) {
  using Pass = AnimatedApp::Pass;
  AnimatedApp* app = nullptr;
  gui_sdl::Waker waker;
  bool animated = false;
  std::vector<Pass> hidden;
  std::optional<Clock::duration> wake_took;
  bool animated_after_show = false;
  std::thread driver([&] {
    const auto count = [&] { return static_cast<std::size_t>(app->passes.load()); };
    if (!wait_for([&] { return app != nullptr && app->passes.load() > 0; })) return tovrin_quit::terminate_later();
    animated = wait_for([&, from = count()] { return count() > from + 5; });
    const std::size_t hiding = count();
    app->hide = true;
    // The first pass after the hide may be the window's own news of it; three more follow, each a
    // repaint the animation asked for.
    wait_for([&] {
      hidden.clear();
      for (const Pass& p : app->passes_from(hiding)) {
        if (p.hidden) hidden.push_back(p);
      }
      return hidden.size() >= 4;
    });
    const std::size_t before = count();
    const auto woken_at = Clock::now();
    waker.wake();
    if (wait_for([&] { return count() > before; })) wake_took = app->passes_from(before).front().at - woken_at;
    const std::size_t showing = count();
    app->show = true;
    waker.wake();
    animated_after_show = wait_for([&] {
      const auto since = app->passes_from(showing);
      return std::count_if(since.begin(), since.end(), [](const Pass& p) { return !p.hidden; }) > 5;
    });
    tovrin_quit::terminate_later();
  });
  gui::Context ctx;
  auto result = gui_sdl::run("gui-sdl test", options("gui-sdl unseen"), ctx, waker,
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               auto made = std::make_unique<AnimatedApp>();
                               app = made.get();
                               return made;
                             });
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(animated) << "a shown window animates";
  ASSERT_GE(hidden.size(), 4U) << "a hidden window still repaints";
  Clock::duration shortest = Clock::duration::max();
  for (std::size_t i = 2; i < hidden.size(); ++i) shortest = std::min(shortest, hidden[i].at - hidden[i - 1].at);
  EXPECT_GE(shortest, 950ms) << "about one a second while hidden";
  ASSERT_TRUE(wake_took) << "a wake ran no pass";
  EXPECT_LT(*wake_took, shortest) << "a wake runs its pass at once, before the next hidden repaint";
  EXPECT_TRUE(animated_after_show) << "animating again once shown";
}

// Shows one colour cursor image in every pass.
class CursorApp : public gui_sdl::App {
 public:
  CursorApp(std::atomic<bool>& shown, gui::CustomCursor cursor) : shown_(shown), cursor_(std::move(cursor)) {}
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    ctx.set_cursor_image(cursor_);
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, BACKGROUND);
    shown_ = true;
  }

 private:
  std::atomic<bool>& shown_;
  gui::CustomCursor cursor_;
};

TEST_F(WindowRun, AColourCursorImageReachesTheXServerWithItsHotSpot) {
  // A lower-left triangle in red, clear elsewhere, pointing from (3, 5).
  auto image = std::make_shared<gui::ColorImage>(gui::ColorImage::filled(11, 9, gui::Color32{}));
  for (std::size_t y = 0; y < 9; ++y) {
    for (std::size_t x = 0; x <= y; ++x) image->pixels[y * 11 + x] = RED;
  }
  std::atomic<bool> shown{false};
  std::optional<gui_sdl_test::CursorSeen> seen_cursor;
  std::thread driver([&] {
    if (wait_for([&] { return shown.load(); })) {
      const auto wid = std::to_string(window_of(display(), "gui-sdl cursor"));
      gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", wid, "100", "100"});
      wait_for([&] {
        seen_cursor = gui_sdl_test::cursor_seen(display());
        return seen_cursor && seen_cursor->width == 11 && seen_cursor->height == 9;
      }, 5s);
    }
    tovrin_quit::terminate_later();
  });
  gui::Context ctx;
  auto result = gui_sdl::run("gui-sdl cursor", options("gui-sdl cursor"), ctx, gui_sdl::Waker{},
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<CursorApp>(shown, gui::CustomCursor{image, {3, 5}});
                             });
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(seen_cursor) << "no cursor read back";
  ASSERT_EQ(seen_cursor->width, 11U);
  ASSERT_EQ(seen_cursor->height, 9U);
  EXPECT_EQ(seen_cursor->xhot, 3);
  EXPECT_EQ(seen_cursor->yhot, 5);
  for (std::size_t y = 0; y < 9; ++y) {
    for (std::size_t x = 0; x < 11; ++x) {
      const unsigned long want = x <= y ? 0xFFDC1E1EUL : 0UL;
      EXPECT_EQ(seen_cursor->pixels[y * 11 + x] & 0xFFFFFFFFUL, want) << x << "," << y;
    }
  }
}

// Zooms as the launcher's window does: a pass takes the zoom key and asks for another, whose input
// hook hands the toolkit the new scale; or a pass sets the toolkit's zoom itself.
class ZoomingApp : public gui_sdl::App {
 public:
  std::atomic<int> passes{0};
  std::atomic<float> zoom_in_hook{0.0F};  // taken by the next pass's hook
  std::atomic<float> zoom_in_pass{0.0F};  // set by the next pass
  std::mutex mutex;
  float last_ppp = 0.0F;
  gui::Rect last_screen{};

  void raw_input_hook(const gui::Context& ctx, gui::RawInput&) override {
    if (wanted_ > 0.0F) ctx.set_zoom_factor(std::exchange(wanted_, 0.0F));
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    ++passes;
    {
      std::lock_guard lock(mutex);
      last_ppp = ctx.pixels_per_point();
      last_screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    }
    if (const float z = zoom_in_hook.exchange(0.0F); z > 0.0F) {
      wanted_ = z;
      ctx.request_repaint();
    }
    if (const float z = zoom_in_pass.exchange(0.0F); z > 0.0F) ctx.set_zoom_factor(z);
  }

 private:
  float wanted_ = 0.0F;
};

TEST_F(WindowRun, TheFrameAfterAZoomIsLaidOutInTheNewPointsWithoutFurtherInput) {
  ZoomingApp* app = nullptr;
  gui_sdl::Waker waker;
  struct Settled {
    float ppp = 0.0F;
    gui::Rect screen{};
  };
  std::vector<Settled> settled;
  std::string gave_up;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    if (!wait_for([&] { return app != nullptr && app->passes.load() > 0; })) return tovrin_quit::terminate_later();
    // What the last pass saw once the window asks for no pass at once, after the one `before`.
    const auto settle = [&](const gui_sdl_test::PassReport& before) {
      if (auto why = watch->rest_after(before, "the window to settle")) gave_up += *why + "\n";
      std::lock_guard lock(app->mutex);
      settled.push_back({app->last_ppp, app->last_screen});
    };
    settle({});
    auto before = watch->now();
    app->zoom_in_hook = 2.0F;
    waker.wake();
    settle(before);
    before = watch->now();
    app->zoom_in_pass = 0.5F;
    waker.wake();
    settle(before);
    tovrin_quit::terminate_later();
  });
  auto o = options("gui-sdl zoom");
  o.pixels_per_point = 1.0F;
  auto result = gui_sdl::run("gui-sdl test", std::move(o), ctx, waker,
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               auto made = std::make_unique<ZoomingApp>();
                               app = made.get();
                               return made;
                             });
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(settled.size(), 3U) << gave_up;
  // The window stays 320 by 240 pixels: the points of the last pass follow its scale.
  const struct {
    float ppp;
    gui::Vec2 size;
  } expected[] = {{1.0F, {320, 240}}, {2.0F, {160, 120}}, {0.5F, {640, 480}}};
  for (std::size_t i = 0; i < settled.size(); ++i) {
    EXPECT_FLOAT_EQ(settled[i].ppp, expected[i].ppp) << i << "\n" << gave_up;
    EXPECT_FLOAT_EQ(settled[i].screen.width(), expected[i].size.x) << i;
    EXPECT_FLOAT_EQ(settled[i].screen.height(), expected[i].size.y) << i;
  }
}

// ---- Clicks during a slow pass ----

// Counts the clicks of every primary release. A pass that reads a click counts as slow, longer
// than a double click may last: its raw input hook moves the toolkit's clock on by that much for the
// passes after it, as a slow pass on a loaded machine would while the user goes on clicking. A pass
// can be held until the driver lets it go.
class ClickApp : public gui_sdl::App {
 public:
  static constexpr double SLOW_PASS = 0.4;  // seconds, longer than a double click may last

  std::atomic<bool> shown{false};
  std::atomic<bool> slow{false};
  std::mutex mutex;
  std::condition_variable held;
  bool hold = false;                  // under `mutex`
  bool holding = false;               // under `mutex`
  std::vector<std::uint32_t> counts;  // one per primary click

  void raw_input_hook(const gui::Context&, gui::RawInput& input) override {
    if (input.time) *input.time += late_;
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const auto clicks = ctx.input([](const gui::InputState& in) {
      std::vector<std::uint32_t> out;
      for (const auto& e : in.pointer.pointer_events()) {
        if (const auto* r = std::get_if<gui::pointer_event::Released>(&e); r != nullptr && r->click &&
                                                                            r->click->button == gui::PointerButton::Primary) {
          out.push_back(r->click->count);
        }
      }
      return out;
    });
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, BACKGROUND);
    if (slow && !clicks.empty()) late_ += SLOW_PASS;
    std::unique_lock lock(mutex);
    counts.insert(counts.end(), clicks.begin(), clicks.end());
    holding = hold;
    held.notify_all();
    held.wait(lock, [&] { return !hold; });
    holding = false;
    shown = true;
  }

 private:
  double late_ = 0.0;  // seconds the toolkit's clock is moved on, for the slow passes so far
};

TEST_F(WindowRun, ADoubleClickMadeDuringASlowPassStaysADoubleClick) {
  ClickApp* app = nullptr;
  std::vector<std::uint32_t> counts;
  std::string gave_up;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    const auto done = [&](std::string why = {}) {
      gave_up = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return app != nullptr && app->shown.load(); })) return done("the window never showed");
    const auto id = window_of(display(), "gui-sdl clicks");
    if (id == 0) return done("no window found");
    const gui_sdl_test::Hand hand(display(), std::to_string(id), *watch);
    if (auto why = hand.move(60, 60)) return done(*why);
    // The pass that reads this motion is held while xdotool double-clicks, so both clicks wait
    // for the next pass, which is slow since it reads a click.
    app->slow = true;
    {
      std::lock_guard lock(app->mutex);
      app->hold = true;
    }
    gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", hand.window(), "61", "61"});
    {
      std::unique_lock lock(app->mutex);
      if (!app->held.wait_for(lock, 20s, [&] { return app->holding; })) {
        app->hold = false;
        app->held.notify_all();
        return done("no pass was held");
      }
    }
    gui_sdl_test::run_tool(display(), {"xdotool", "click", "--repeat", "2", "--delay", "40", "1"});
    {
      std::lock_guard lock(app->mutex);
      app->hold = false;
    }
    app->held.notify_all();
    const auto seen = tovrin_test_support::wait_until(
        [&] {
          std::lock_guard lock(app->mutex);
          return app->counts;
        },
        [](const std::vector<std::uint32_t>& c) { return c.size() >= 2; });
    counts = seen.last;
    done();
  });
  gui_sdl::Waker waker;
  auto result = gui_sdl::run("gui-sdl test", options("gui-sdl clicks"), ctx, waker,
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               auto made = std::make_unique<ClickApp>();
                               app = made.get();
                               return made;
                             });
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(gave_up, "");
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace

}  // namespace window_test
