// The window's start against a system font service that does not answer: fontconfig's font folder
// holds a pipe it blocks on until the test opens it, as a font it is slow to read would hold it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/output.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "look/font_lookup.hpp"
#include "support/window_kit.hpp"

namespace font_lookup_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using palevo_launcher_ui::i18n::lang::Lang;

const std::string DEJAVU = "DejaVu Sans Book";

// A fontconfig configuration of one folder: DejaVu Sans, and a pipe named like a font.
struct BlockedFonts {
  tovrin_test_support::TempDir dir;
  fs::path pipe = dir / "fonts/slow.ttf";
  fs::path config;

  BlockedFonts() {
    fs::create_directories(dir / "fonts");
    fs::create_directories(dir / "cache");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "fonts/DejaVuSans.ttf");
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    config = dir.write("fonts.conf", "<?xml version='1.0'?><fontconfig><dir>" + (dir / "fonts").string() +
                                         "</dir><cachedir>" + (dir / "cache").string() + "</cachedir></fontconfig>");
  }
  // Lets the reader blocked on the pipe go on (it reads nothing and passes the file over); false
  // when nothing comes to read it.
  bool release() const {
    // A writer's open succeeds only while a reader holds the pipe open.
    return tovrin_test_support::wait_until(
               [&] {
                 const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                 if (fd < 0) return false;
                 ::close(fd);
                 return true;
               },
               [](bool opened) { return opened; }, 60s, 5ms)
        .reached;
  }
};

gui::FullOutput frame(launcher_ui_support::Window& w, double time) {
  gui::RawInput in;
  in.time = time;
  in.screen_rect = gui::Rect::from_min_size({0, 0}, {960, 640});
  return w.frames.ctx.run(std::move(in), [&](const gui::Context& c) { w.ui.ui(c, w.host); });
}

std::size_t shapes(const gui::FullOutput& out) {
  std::size_t n = 0;
  for (const auto& layer : out.layers) n += layer.shapes.size();
  return n;
}

bool installed(const gui::Context& ctx, const std::string& face) {
  return gui::fonts(ctx)->definitions().font_data.contains(face);
}

TEST(FontLookup, TheToolkitsFacesWaitForTheirConfiguration) {
  BlockedFonts fonts;
  std::atomic<bool> ended{false};
  std::thread look_up([&] {
    const gui::FontDefinitions found = gui::default_font_definitions_under(fonts.config.string());
    ended = true;
    EXPECT_EQ(found.families.at(gui::FontFamily::proportional()), std::vector<std::string>{DEJAVU});
  });
  ASSERT_TRUE(fonts.release());
  look_up.join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(gui::default_font_definitions_under((fonts.dir / "missing.conf").string()).font_data.empty());
}

// The first frames draw with the built-in faces while the look-up waits; when it ends the window is
// woken, and the desktop's faces (and a start language's script font, with its language) follow.
TEST(FontLookup, TheWindowsFirstFramesWaitForNoFontService) {
  for (const char* language : {"en", "ja"}) {
    SCOPED_TRACE(language);
    const BlockedFonts fonts;
    auto seams = launcher_ui_support::english_here();
    seams.font_lookup = {};  // a thread of its own, as in the program
    seams.toolkit_fonts = [config = fonts.config.string()] { return gui::default_font_definitions_under(config); };
    palevo_launcher_ui::settings::Settings stored;
    stored.language = language;
    // Should the window wait for the look-up after all, the pipe is opened late: the test fails
    // instead of hanging.
    std::atomic<bool> late{false};
    std::jthread backstop([&](const std::stop_token& stop) {
      std::mutex m;
      std::condition_variable_any stopped;
      std::unique_lock lock(m);
      if (stopped.wait_for(lock, stop, 30s, [] { return false; }) || stop.stop_requested()) return;
      late = true;
      fonts.release();
    });
    launcher_ui_support::Window w(stored, {}, seams);
    w.ui.attach(w.frames.ctx);
    const gui::Context& ctx = w.frames.ctx;

    frame(w, 0.25);
    EXPECT_GT(shapes(frame(w, 0.5)), 0U);
    EXPECT_FALSE(late) << "the first frames waited for the font service";
    backstop.request_stop();
    backstop.join();
    EXPECT_TRUE(installed(ctx, "Inter"));
    EXPECT_FALSE(installed(ctx, DEJAVU));
    EXPECT_FALSE(installed(ctx, "CJK"));
    EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), Lang{}) << "English while the script font is looked up";

    // Idle: no repaint waits, so that the look-up's end is what wakes the window.
    double time = 0.5;
    for (int i = 0; i < 40 && ctx.repaint_delay(gui::ViewportId::ROOT) == gui::Duration::zero(); ++i)
      frame(w, time += 0.25);
    std::atomic<bool> woken{false};
    ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { woken = true; });
    ASSERT_TRUE(fonts.release());
    ASSERT_TRUE(tovrin_test_support::wait_until([&] { return woken.load(); }, [](bool w) { return w; }, 60s, 5ms))
        << "the window hears when the look-up ends";
    ctx.set_request_repaint_callback({});

    frame(w, time += 0.25);
    EXPECT_TRUE(installed(ctx, DEJAVU));
    const gui::FontDefinitions now = gui::fonts(ctx)->definitions();
    const auto& proportional = now.families.at(gui::FontFamily::proportional());
    ASSERT_GE(proportional.size(), 2U);
    EXPECT_EQ(proportional[0], "Inter");
    EXPECT_EQ(proportional[1], DEJAVU);
    const bool script = std::string_view(language) == "ja";
    EXPECT_EQ(installed(ctx, "CJK"), script);
    EXPECT_GT(shapes(frame(w, time += 0.25)), 0U);
    EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), script ? *Lang::from_code("ja") : Lang{});
  }
  // The language is the process's: the tests after this one read English.
  palevo_launcher_ui::i18n::translate::set_current(Lang{});
}

}  // namespace

}  // namespace font_lookup_test
