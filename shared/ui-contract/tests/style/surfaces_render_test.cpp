// The sheet of surface kinds, focus rings, the auto-scroll mark and the four scroll fades, drawn
// headless and compared with a golden image: the flat theme at one pixel per point above the
// bevelled theme at two.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "golden.hpp"
#include "surface_sheet.hpp"

namespace surfaces_render_test {

namespace {

gui::ColorImage sheet(std::string_view theme, float zoom) {
  auto image = surface_sheet::render(surface_sheet::tokens_of(theme, false), zoom);
  if (!image) {
    ADD_FAILURE() << image.error();
    return {};
  }
  return std::move(*image);
}

// `top` above `bottom`, left-aligned, on white.
gui::ColorImage stacked(const gui::ColorImage& top, const gui::ColorImage& bottom) {
  const std::size_t width = std::max(top.size[0], bottom.size[0]);
  auto out = gui::ColorImage::filled(width, top.size[1] + bottom.size[1], {255, 255, 255, 255});
  auto blit = [&](const gui::ColorImage& from, std::size_t y0) {
    for (std::size_t y = 0; y < from.size[1]; ++y) {
      std::copy_n(from.pixels.begin() + static_cast<std::ptrdiff_t>(y * from.size[0]), from.size[0],
                  out.pixels.begin() + static_cast<std::ptrdiff_t>((y0 + y) * width));
    }
  };
  blit(top, 0);
  blit(bottom, top.size[1]);
  return out;
}

TEST(SurfacesRender, FlatAndBevelledSheetsMatchTheirGolden) {
  const auto flat = sheet("tovrin.palevo", 1.0F);
  const auto bevel = sheet("tovrin.classic", 2.0F);
  ASSERT_FALSE(flat.pixels.empty());
  ASSERT_FALSE(bevel.pixels.empty());
  golden::expect_matches_golden(stacked(flat, bevel), "surfaces_flat1x_bevel2x");
}

}  // namespace

}  // namespace surfaces_render_test
