#pragma once
// Golden images: a rendering compared with a committed PNG under tests/golden. A missing golden is
// written from the rendering (to be looked at and committed); a mismatch writes the rendering and
// a diff image beside the build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "gui/png.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace golden {

namespace fs = std::filesystem;

// Channels may drift by a few steps between drivers; more than that on more than a sprinkle of
// pixels is a real change.
constexpr int CHANNEL_TOLERANCE = 3;
constexpr double PIXEL_FRACTION_TOLERANCE = 0.001;

struct Comparison {
  std::size_t differing = 0;
  gui::ColorImage diff;
};

inline Comparison compare(const gui::ColorImage& a, const gui::ColorImage& b) {
  Comparison c;
  c.diff = gui::ColorImage::filled(a.size[0], a.size[1], {0, 0, 0, 255});
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const auto p = a.pixels[i];
    const auto q = b.pixels[i];
    const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
    if (d > CHANNEL_TOLERANCE) {
      ++c.differing;
      c.diff.pixels[i] = {255, static_cast<std::uint8_t>(std::min(255, d * 4)), 0, 255};
    } else {
      const auto l = static_cast<std::uint8_t>((p.r + p.g + p.b) / 12);
      c.diff.pixels[i] = {l, l, l, 255};
    }
  }
  return c;
}

inline void expect_matches_golden(const gui::ColorImage& actual, const std::string& name) {
  const fs::path golden = tovrin_test_support::test_path("test_dir") / "tests" / "golden" / (name + ".png");
  const fs::path out_dir = tovrin_test_support::test_path("binary_dir") / "gui_render_failures";
  if (!fs::exists(golden)) {
    ASSERT_TRUE(gui::png::write_file(golden, actual).has_value());
    FAIL() << "no golden image yet; wrote " << golden << " from this rendering: look at it and commit it";
  }
  auto expected = gui::png::read_file(golden);
  ASSERT_TRUE(expected.has_value()) << expected.error();
  ASSERT_EQ(expected->size, actual.size) << name;
  auto c = compare(*expected, actual);
  const double limit = PIXEL_FRACTION_TOLERANCE * static_cast<double>(actual.pixels.size());
  if (static_cast<double>(c.differing) > limit) {
    fs::create_directories(out_dir);
    (void)gui::png::write_file(out_dir / (name + ".actual.png"), actual);
    (void)gui::png::write_file(out_dir / (name + ".diff.png"), c.diff);
    ADD_FAILURE() << name << ": " << c.differing << " pixels differ from the golden image; see " << out_dir;
  }
}

}  // namespace golden
