// Pictures through the X clipboard, read and written by xclip as another application would.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gui/png.hpp>

#include "image_clipboard.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "xvfb.hpp"

namespace image_clipboard_test {

namespace {

namespace ic = gui_sdl::image_clipboard;

// Opaque colours and a clear pixel, which survive the straight-alpha file unchanged.
gui::ColorImage picture(std::uint8_t tint) {
  gui::ColorImage img;
  img.size = {3, 2};
  img.pixels = {{tint, 0, 0, 255}, {0, tint, 0, 255}, {0, 0, tint, 255},
                {255, 255, 255, 255}, {0, 0, 0, 0}, {tint, tint, 0, 255}};
  return img;
}

// Another client puts the file on the clipboard as `target`: xclip reads it and returns, leaving a
// process of its own to serve the selection (holding the output it was started with, so it is
// started without waiting for its output to end).
void peer_copies(const std::string& display, const std::string& target, const std::filesystem::path& file) {
  const pid_t xclip = gui_sdl_test::start_tool(display, {"xclip", "-selection", "clipboard", "-target", target, "-in", file.string()});
  ASSERT_GT(xclip, 0);
  ::waitpid(xclip, nullptr, 0);
  EXPECT_TRUE(gui_sdl_test::wait_for([&] {
    const auto targets = gui_sdl_test::run_tool(display, {"xclip", "-selection", "clipboard", "-target", "TARGETS", "-out"});
    return targets && targets->find(target) != std::string::npos;
  })) << target;
}

// DISPLAY for the test's own calls, put back after.
class OnDisplay {
 public:
  explicit OnDisplay(const std::string& display) {
    if (const char* was = std::getenv("DISPLAY")) before_ = was;
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~OnDisplay() {
    if (before_) ::setenv("DISPLAY", before_->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  OnDisplay(const OnDisplay&) = delete;
  OnDisplay& operator=(const OnDisplay&) = delete;

 private:
  std::optional<std::string> before_;
};

TEST(ImageClipboard, PicturesGoBothWaysAsPngAndTextIsNoPicture) {
  auto x = gui_sdl_test::Xvfb::start(64, 64);
  ASSERT_TRUE(x);
  OnDisplay on(x->display());

  // Copied here, read by another client.
  ASSERT_TRUE(ic::copy(picture(200)));
  const auto targets = gui_sdl_test::run_tool(x->display(), {"xclip", "-selection", "clipboard", "-target", "TARGETS", "-out"});
  ASSERT_TRUE(targets);
  EXPECT_NE(targets->find("image/png"), std::string::npos) << *targets;
  const auto png = gui_sdl_test::run_tool(x->display(), {"xclip", "-selection", "clipboard", "-target", "image/png", "-out"});
  ASSERT_TRUE(png);
  const auto read = gui::png::decode({reinterpret_cast<const std::uint8_t*>(png->data()), png->size()});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, picture(200));
  const auto own = ic::paste();
  ASSERT_TRUE(own);
  EXPECT_EQ(**own, picture(200));

  // Copied by another client, pasted here.
  tovrin_test_support::TempDir dir;
  const auto file = dir / "other.png";
  ASSERT_TRUE(gui::png::write_file(file, picture(90)));
  peer_copies(x->display(), "image/png", file);
  const auto pasted = ic::paste();
  ASSERT_TRUE(pasted);
  EXPECT_EQ(**pasted, picture(90));

  // Text on the clipboard, or a file that claims to be a PNG but is not: no picture.
  const auto text = dir / "text.txt";
  std::ofstream(text) << "not a picture";
  peer_copies(x->display(), "UTF8_STRING", text);
  EXPECT_FALSE(ic::paste());
  peer_copies(x->display(), "image/png", text);
  EXPECT_FALSE(ic::paste());
}

}  // namespace

}  // namespace image_clipboard_test
