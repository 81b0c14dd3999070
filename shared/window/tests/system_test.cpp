/*
 * Checks the order of sources for the desktop scale, and that the SDL queries give empty or false
 * answers while video is not running.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <future>

#include "tovrin_window/mac.hpp"
#include "tovrin_window/system.hpp"

namespace system_test {

namespace {

using tovrin_window::system::scale_from;

TEST(DesktopScale, FromXftDpiThenGdkScaleElseOne) {
  EXPECT_EQ(scale_from("192", std::nullopt), 2.0F);
  // The blanks are trimmed and 144 / 96 gives 1.5, which wins over the GDK value of 3.
  EXPECT_EQ(scale_from("\t144\n", "3"), 1.5F);
  EXPECT_EQ(scale_from("lots", "2"), 2.0F);
  EXPECT_EQ(scale_from(std::nullopt, "2"), 2.0F);
  // 0 is below the accepted range of 1 to 8, so the scale stays 1.
  EXPECT_EQ(scale_from(std::nullopt, "0"), 1.0F);
  EXPECT_EQ(scale_from(std::nullopt, std::nullopt), 1.0F);
}

TEST(SdlWindows, AnswersUnknownWithoutVideoAndOffTheMainThread) {
  // The checks below hold only if nothing in this process has started SDL video.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0U);
  tovrin_window::system::SdlWindows windows;
  EXPECT_FALSE(windows.desktop_pointer());
  EXPECT_FALSE(windows.buttons_held());
  EXPECT_FALSE(windows.command_held());
  EXPECT_FALSE(windows.discard_marked_text());
  EXPECT_TRUE(windows.monitors().empty());
  EXPECT_FALSE(tovrin_window::mac::set_opacity("any", 0.5F));
  EXPECT_TRUE(tovrin_window::system::on_main_thread());
  // launch::async forces a new thread; a deferred call would run in get, on the main thread.
  auto off = std::async(std::launch::async, [] { return tovrin_window::system::on_main_thread(); });
  EXPECT_FALSE(off.get());
}

}  // namespace

}  // namespace system_test
