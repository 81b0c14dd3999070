// The dimming cover under a modal, rendered: a page with a card, covered but for a hole around the
// card, as the GPU renderer draws it headless.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/painter.hpp>

#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"

namespace cover_test {
namespace {

namespace areas = tovrin_ui_contract::runtime::toolkit::areas;

// Paints a page, lays a half-opaque black cover with a hole over it in the same harness frame, and
// compares the rendered pixels with a stored golden image. The surface is created first, and the
// test stops with its error if there is none.
const gui::LayerId PAGE{gui::Order::Background, gui::Id::make("cover_test.page")};

void page(const gui::Context& ctx) {
  const gui::Painter p(ctx, PAGE, gui::Rect::everything());
  p.rect_filled({{0, 0}, {200, 120}}, {}, gui::Color32{240, 242, 246, 255});
  p.rect_filled({{60, 30}, {140, 90}}, gui::CornerRadius::same(6), gui::Color32{40, 120, 220, 255});
  p.rect_filled({{10, 10}, {40, 110}}, {}, gui::Color32{220, 80, 60, 255});
}

TEST(Cover, AHoleLeavesTheCardUndimmed) {
  auto surface = gui::headless::Surface::create(200, 120);
  ASSERT_TRUE(surface) << surface.error();
  tovrin_ui_testing::Harness h;
  // The hole is the card, (60, 30) to (140, 90), grown by 10 points on each side. The red bar at x
  // 10 to 40 lies outside it, so the image shows both dimmed and undimmed colour.
  const areas::CoverSpec cover{.id = gui::Id::make("cover_test.cover"),
                               .tier = 1,
                               .rect = {{0, 0}, {200, 120}},
                               .hole = gui::Rect{{50, 20}, {150, 100}},
                               .colour = gui::Color32{0, 0, 0, 128},
                               .interactable = true};
  gui::ColorImage image;
  for (int i = 0; i < 2; ++i) {
    const auto out = h.frame([&](const gui::Context& ctx) {
      page(ctx);
      areas::show_cover_layer(ctx, cover);
    });
    // Each pass overwrites the image, so the golden comparison sees the second frame.
    image = surface->render(out, gui::Color32{255, 0, 255, 255});
  }
  golden::expect_matches_golden(image, "cover_hole");
}

}  // namespace
}  // namespace cover_test
