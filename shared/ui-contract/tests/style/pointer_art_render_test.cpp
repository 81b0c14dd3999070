// Every pointer kind (a pressed hand and a mirrored pen too) and every badge, painted headless at one
// and two pixels per point and compared with a golden image. The same arts rasterised as cursor
// images are written beside the test's output for a person to look at.

#include <gtest/gtest.h>

#include <gui/headless.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "style_support.hpp"
#include "primitives/pointer_art.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace pointer_art_render_test {
namespace {

namespace pa = tovrin_ui_contract::primitives::pointer_art;
using pa::CursorBadge;
using pa::PaintedCursor;
using tovrin_behavior::geom::Vec2;

// The side of one grid cell in points. cell_centre, the surface size and the golden image all
// depend on it and on COLUMNS, so changing either means a new golden.
constexpr float CELL = 44.0F;
constexpr int COLUMNS = 10;

// The position in the returned list decides the cell in the golden image. The twenty cursors fill
// the first two rows and the badges start on the third, so an entry added in the middle shifts all
// those after it.
std::vector<pa::Art> arts() {
  const auto& ui = style_support::palevo();
  const CursorBadge add{CursorBadge::Kind::Add};
  // The flags come in another order here than in pa::pointer_art: pressed first, then rtl. A
  // single trailing true therefore means a pressed cursor, and a mirrored one needs both arguments
  // written out.
  const auto of = [&](auto k, bool pressed = false, bool rtl = false) {
    return pa::pointer_art(ui, rtl, PaintedCursor{std::move(k)}, pressed, false);
  };
  std::vector<pa::Art> out = {
      of(PaintedCursor::Crosshair{}),
      of(PaintedCursor::Circle{14.0F, true, add}),
      of(PaintedCursor::Outline{{{{-12, -8}, {12, -12}, {8, 12}, {-10, 10}}}, false, CursorBadge{CursorBadge::Kind::Subtract}}),
      of(PaintedCursor::Hand{}),
      of(PaintedCursor::Hand{}, true),
      of(PaintedCursor::Zoom{false}),
      of(PaintedCursor::Tool{{"eyedropper"}, {2, 22}, CursorBadge{CursorBadge::Kind::Copy}}),
      of(PaintedCursor::Tool{{"eyedropper"}, {2, 22}, CursorBadge{CursorBadge::Kind::Arrow}}, false, true),
      of(PaintedCursor::Badged{CursorBadge{CursorBadge::Kind::NotAllowed}, tovrin_behavior::cursor::CursorIcon::Default}),
      of(PaintedCursor::Turn{Vec2{1, -1}}),
      of(PaintedCursor::Distort{Vec2{-1, -1}}),
      of(PaintedCursor::Skew{Vec2{1, 0}}),
      of(PaintedCursor::TypeOn{true}),
      of(PaintedCursor::Locator{}),
      of(PaintedCursor::Arrow{std::nullopt, false}),
      of(PaintedCursor::Arrow{Vec2{1, 0}, true}),
      of(PaintedCursor::PathText{true, true}),
      of(PaintedCursor::PointerTool{{"brush"}, tovrin_behavior::cursor::PointerGlyph::Arrow, add}),
      of(PaintedCursor::Hidden{}),
      of(PaintedCursor::IBeam{}),
  };
  // The badges on a halo pen, as a cursor shows them.
  for (int k = 0; k <= static_cast<int>(CursorBadge::Kind::Corner); ++k) {
    // badge adds its marks to the pen's own art, so each badge needs a fresh pen or it would also
    // carry the earlier ones.
    pa::Pen pen;
    pen.ink = tovrin_ui_contract::runtime::theme::color::premultiply(ui.tokens->color.overlay.stroke);
    pen.halo = tovrin_ui_contract::runtime::theme::color::premultiply(ui.tokens->color.overlay.halo);
    pen.width = ui.tokens->stroke.thin;
    // The loop above ends at Corner, so a kind declared after it would not be drawn. The count
    // operation is passed for each kind alike.
    pa::badge(pen, CursorBadge{static_cast<CursorBadge::Kind>(k), CursorBadge::CountOp::Add}, 0, 0);
    out.push_back(std::move(pen.art));
  }
  return out;
}

// Cells fill row by row. Index 23 is column 3 of row 2, so its centre is at (3 * 44 + 22, 2 * 44 +
// 22) = (154, 110) points.
gui::Pos2 cell_centre(std::size_t i) {
  const auto col = static_cast<float>(i % COLUMNS);
  const auto row = static_cast<float>(i / COLUMNS);
  return {col * CELL + CELL / 2.0F, row * CELL + CELL / 2.0F};
}

// Lays the arts out in points and renders them at zoom pixels per point. When no surface can be
// made it records a failure and returns an empty image, which the caller must check before using
// it.
gui::ColorImage render(const std::vector<pa::Art>& all, float zoom) {
  const float width = CELL * COLUMNS;
  // Adding COLUMNS - 1 rounds the row count up: 23 arts give 32 / 10 = 3 rows, the last one only
  // partly filled.
  const float height = CELL * static_cast<float>((all.size() + COLUMNS - 1) / COLUMNS);
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(width * zoom), static_cast<std::uint32_t>(height * zoom));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  gui::ColorImage image;
  // The same frame is drawn twice through one harness and one surface, and only the second picture
  // is kept.
  for (int i = 0; i < 2; ++i) {
    const auto output = h.frame([&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      // The grey covers the whole grid, so the magenta clear colour below shows only where this
      // rectangle failed to paint.
      painter.rect_filled({{0, 0}, {width, height}}, {}, gui::Color32{168, 176, 184, 255});
      for (std::size_t k = 0; k < all.size(); ++k) all[k].paint(painter, cell_centre(k));
    });
    image = surface->render(output, gui::Color32{255, 0, 255, 255});
  }
  return image;
}

// Puts one image above the other. The result is as wide as the wider one, and the space to the
// right of the narrower one stays white.
gui::ColorImage stacked(const gui::ColorImage& top, const gui::ColorImage& bottom) {
  const std::size_t width = std::max(top.size[0], bottom.size[0]);
  auto out = gui::ColorImage::filled(width, top.size[1] + bottom.size[1], {255, 255, 255, 255});
  auto blit = [&](const gui::ColorImage& from, std::size_t y0) {
    for (std::size_t y = 0; y < from.size[1]; ++y) {
      // Source and target rows have different lengths, so the copy goes row by row, each side with
      // its own stride. A source row always fits because the target width is the larger of the
      // two.
      std::copy_n(from.pixels.begin() + static_cast<std::ptrdiff_t>(y * from.size[0]), from.size[0],
                  out.pixels.begin() + static_cast<std::ptrdiff_t>((y0 + y) * width));
    }
  };
  blit(top, 0);
  blit(bottom, top.size[1]);
  return out;
}

TEST(PointerArtRender, EveryKindAndBadgeAtOneAndTwoPixelsPerPointMatchesItsGolden) {
  const auto all = arts();
  const auto one = render(all, 1.0F);
  const auto two = render(all, 2.0F);
  // Both sizes must have rendered before they are stacked; an empty image would otherwise be
  // compared with the golden as if it were a real result.
  ASSERT_FALSE(one.pixels.empty());
  ASSERT_FALSE(two.pixels.empty());
  golden::expect_matches_golden(stacked(one, two), "pointer_art_1x_2x");

  // The cursor images at scale 2 on grey, one cell each, for looking at.
  const std::size_t cell = 96;
  auto sheet = gui::ColorImage::filled(cell * COLUMNS, cell * ((all.size() + COLUMNS - 1) / COLUMNS), {168, 176, 184, 255});
  for (std::size_t k = 0; k < all.size(); ++k) {
    // The side of a cursor image is odd, with the hot spot in the middle, so 95 is the largest
    // that fits a 96 pixel cell. The limit also keeps cell - n below from going under zero in
    // unsigned arithmetic.
    const auto bitmap = all[k].rasterise(cell - 1, 2.0F);
    // The hidden cursor has no marks and so no image; its cell stays grey.
    if (!bitmap) continue;
    const std::size_t n = bitmap->size[0];
    const std::size_t x0 = (k % COLUMNS) * cell + (cell - n) / 2;
    const std::size_t y0 = (k / COLUMNS) * cell + (cell - n) / 2;
    for (std::size_t y = 0; y < n; ++y) {
      for (std::size_t x = 0; x < n; ++x) {
        const gui::Color32 s = bitmap->pixels->pixels[y * n + x];
        gui::Color32& d = sheet.pixels[(y0 + y) * sheet.size[0] + x0 + x];
        const auto mix = [&](std::uint8_t a, std::uint8_t b) {
          // The bitmap's colours are straight, so they are weighted by alpha here. Adding 127
          // rounds to the nearest value: 200 at alpha 128 over 168 gives (25600 + 21336 + 127) /
          // 255 = 184.
          return static_cast<std::uint8_t>((a * s.a + b * (255 - s.a) + 127) / 255);
        };
        d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255};
      }
    }
  }
  // This sheet is only written, not compared, so the test can fail here on a write error but not
  // on how the images look.
  const auto dir = tovrin_test_support::test_path("binary_dir") / "pointer_art";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(gui::png::write_file(dir / "cursor_images_2x.png", sheet).has_value());
}

}  // namespace
}  // namespace pointer_art_render_test
