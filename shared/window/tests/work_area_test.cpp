/*
 * Checks the cutting of window content to its monitor and the limit below which a cut is
 * discarded, along with the fixed button areas from the mac helpers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tovrin_window/mac.hpp"
#include "tovrin_window/work_area.hpp"

namespace work_area_test {

namespace {

using namespace tovrin_window::desktop::work_area;

Rect r(float x0, float y0, float x1, float y1) { return Rect{{x0, y0}, {x1, y1}}; }

TEST(WorkArea, VisiblePartKeepsContentWhenNothingIsKnownOrFullscreen) {
  const Rect content = r(0, 0, 2000, 2000);
  EXPECT_EQ(visible_part(content, std::nullopt, std::nullopt, WindowState::Normal), content);
  EXPECT_EQ(visible_part(content, Vec2{1440, 900}, std::nullopt, WindowState::Fullscreen), content);
  // A monitor narrower than 1 point is treated as unknown.
  EXPECT_EQ(visible_part(content, Vec2{0.5F, 900}, std::nullopt, WindowState::Normal), content);
  EXPECT_EQ(visible_part(content, Vec2{1440, 900}, std::nullopt, WindowState::Maximized), content);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(visible_part(content, Vec2{1440, 900}, r(nan, 0, 10, 10), WindowState::Normal), content);
}

TEST(WorkArea, VisiblePartCutsToTheMonitorLessTheBottomBand) {
  // The bottom band takes 48 points, so 900 leaves 852.
  EXPECT_EQ(visible_part(r(0, 0, 2000, 2000), Vec2{1440, 900}, std::nullopt, WindowState::Normal), r(0, 0, 1440, 852));
  // Window on the second monitor to the right: its cell starts at x = 1440.
  EXPECT_EQ(visible_part(r(0, 0, 1000, 1000), Vec2{1440, 900}, r(1500, 100, 2500, 1100), WindowState::Normal),
            r(0, 0, 1000, 752));
  // A result shorter than 160 points is not trusted.
  EXPECT_EQ(visible_part(r(0, 0, 400, 400), Vec2{1440, 200}, std::nullopt, WindowState::Normal), r(0, 0, 400, 400));
}

TEST(WorkArea, TrustedNeedsAnOverlapOfAtLeast160Points) {
  // The overlap is 400 - 300 = 100 points wide, under the limit of 160, so the whole rectangle
  // comes back.
  EXPECT_EQ(trusted(r(0, 0, 400, 400), r(300, 0, 1000, 1000)), r(0, 0, 400, 400));
  // Here the overlap is 400 - 240 = 160, and exactly the limit is enough.
  EXPECT_EQ(trusted(r(0, 0, 400, 400), r(240, 0, 1000, 1000)), r(240, 0, 400, 400));
  // For a 100 point rectangle the limit drops to 100, and the 50 points left are still too few.
  EXPECT_EQ(trusted(r(0, 0, 100, 100), r(50, 50, 1000, 1000)), r(0, 0, 100, 100));
  EXPECT_EQ(trusted(r(0, 0, 100, 100), r(0, 0, 1000, 1000)), r(0, 0, 100, 100));
  // With no overlap the cut has a negative width, 400 - 500, which counts as too small.
  EXPECT_EQ(trusted(r(0, 0, 400, 400), r(500, 500, 600, 600)), r(0, 0, 400, 400));
}

TEST(MacHelpers, DefaultButtonAreaByVersion) {
  // The first value is extent plus centre less half the height: 59 + 14 - 6 = 67, and from version
  // 26 on 69 + 16 - 7 = 78.
  EXPECT_EQ(tovrin_window::mac::os_default_for(25), (tovrin_window::mac::ButtonArea{67, 14, false}));
  EXPECT_EQ(tovrin_window::mac::os_default_for(26), (tovrin_window::mac::ButtonArea{78, 16, false}));
  EXPECT_FALSE(tovrin_window::mac::measure());
}

}  // namespace

}  // namespace work_area_test
