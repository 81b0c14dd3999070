// Icons drawn for real: the layers of a two-tone drawing against rsvg-convert's rendering of the
// same document under the same style sheet, a sheet of all 281 icons per pack at one and two
// pixels per point compared with its golden image, and mirroring in a right-to-left layout.

#include <gtest/gtest.h>

#include <gui/headless.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/theme/icon_set.hpp"

namespace icons_render_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace svg_set = tovrin_ui_contract::runtime::theme::svg_set;
using prim::icon::IconTints;
using prim::icon::SvgIcon;
using svg_set::IconSet;
using svg_set::Layer;

// Curves and a stroke, so that edges are anti-aliased: the base in black, an accent ring, a
// fixed red dot.
constexpr std::string_view TWO_TONE = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
  <path d="M3 21 C 6 4, 18 4, 21 21 Z" fill="#000"/>
  <g class="accent"><circle cx="12" cy="10" r="6" fill="none" stroke="#06f" stroke-width="2"/></g>
  <circle class="fixed" cx="17" cy="17" r="4.5" fill="#e21" fill-opacity="0.8"/>
</svg>
)";

// Registers one app icon in the process-wide registry and empties the registry again on
// destruction. The index pair {0, 0} means first set, first icon, so the registry must be empty
// beforehand and two scopes must not overlap.
struct AppIconsScope {
  explicit AppIconsScope(svg_set::AppIcon icon) {
    const std::unique_lock write(svg_set::APPS.lock);
    // The name is copied here, before the next line moves the icon away.
    svg_set::APPS.names.emplace_back(icon.name, std::pair<std::uint32_t, std::uint32_t>{0, 0});
    svg_set::APPS.sets.push_back({std::nullopt, {std::move(icon)}});
  }
  ~AppIconsScope() {
    // Both ends take the write lock, because the registry is shared by the whole process.
    const std::unique_lock write(svg_set::APPS.lock);
    svg_set::APPS.sets.clear();
    svg_set::APPS.names.clear();
  }
  // A copy would empty the registry when it is destroyed, while the first scope still needs the
  // icon.
  AppIconsScope(const AppIconsScope&) = delete;
  AppIconsScope& operator=(const AppIconsScope&) = delete;
};

// Draws each layer twice, once here and once with rsvg-convert under that layer's style sheet, and
// allows two steps of difference per channel for the anti-aliased edges.
TEST(IconLayersAgainstRsvgConvert, EachLayerMatchesWithinTwoSteps) {
  const AppIconsScope scope({.name = "icons-render-test.two-tone", .svg = std::string(TWO_TONE), .style_sheet = {}});
  const auto icon = SvgIcon::of(style_support::palevo(), IconSet{IconSet::LUCIDE}, false, "icons-render-test.two-tone",
                                24.0F, false);
  ASSERT_FALSE(icon.missing());
  const tovrin_test_support::TempDir dir;
  const auto svg = dir.write("two_tone.svg", TWO_TONE);
  // 48 is the raster side of a 24-point icon at 2 pixels per point, the size requested from
  // icon.layer below.
  constexpr std::uint32_t N = 48;
  for (const Layer kind : {Layer::Base, Layer::Accent, Layer::FixedColours, Layer::FixedMask}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto css = dir.write(fmt::format("layer{}.css", static_cast<int>(kind)), prim::icon::layer_style_sheet(kind));
    const auto png = dir / fmt::format("layer{}.png", static_cast<int>(kind));
    // The paths are put in single quotes so that the shell does not split them at spaces.
    const std::string command =
        fmt::format("'{}' -w {} -h {} -s '{}' -o '{}' '{}'", tovrin_test_support::test_path("rsvg_convert").string(), N,
                    N, css.string(), png.string(), svg.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto peer = gui::png::read_file(png);
    ASSERT_TRUE(peer) << peer.error();
    const auto ours = icon.layer(kind, 24.0F, 2.0F);
    // The loop indexes both images with one counter, so their sizes must agree first.
    ASSERT_EQ(ours.size, peer->size);
    int worst = 0;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
      gui::Color32 want = peer->pixels[i];
      // Apart from the fixed colours, the layers are white coverage masks to be tinted later. The
      // reference is reduced to its alpha in all four channels; its own colours do not count
      // there.
      if (kind != Layer::FixedColours) want = {want.a, want.a, want.a, want.a};
      const gui::Color32 got = ours.pixels[i];
      // The 8-bit channels are promoted to int before the subtraction, so negative differences are
      // handled correctly by std::abs.
      worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b),
                        std::abs(got.a - want.a)});
      covered += got.a > 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 2);
    // Two blank images would also match, so a minimum of covered pixels is required.
    EXPECT_GT(covered, 50U) << "the layer draws something";
  }
}

constexpr int COLUMNS = 20;
// A cell holds a 24-point icon with 2 points of space on each side.
constexpr float CELL = 28.0F;
constexpr float MARGIN = 4.0F;

// Renders the icons of one pack in a grid at the given zoom. Layout is in points and therefore the
// same for any zoom; the surface alone grows with it.
gui::ColorImage sheet(IconSet set, float zoom) {
  // Rounds up to whole rows: (281 + 19) / 20 = 15.
  const int rows = static_cast<int>((svg_set::COUNT + COLUMNS - 1) / COLUMNS);
  const float width = MARGIN * 2 + CELL * COLUMNS;
  const float height = MARGIN * 2 + CELL * static_cast<float>(rows);
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(width * zoom), static_cast<std::uint32_t>(height * zoom));
  if (!surface) {
    // ASSERT macros cannot be used in a function that returns a value. The failure is recorded and
    // an empty image returned, which the caller checks for.
    ADD_FAILURE() << surface.error();
    return {};
  }
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  const auto& ui = style_support::palevo();
  const auto out = h.frame([&](const gui::Context& ctx) {
    const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
    painter.rect_filled({{0, 0}, {width, height}}, {}, gui::WHITE);
    const auto names = svg_set::names();
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Icon 27 is in column 7 of row 1: x = 4 + 28 × 7 + 2 = 202 and y = 4 + 28 + 2 = 34.
      const float x = MARGIN + CELL * static_cast<float>(i % COLUMNS) + 2.0F;
      const float y = MARGIN + CELL * static_cast<float>(i / COLUMNS) + 2.0F;
      prim::icon::paint_glyph(painter, ui, set, false, names[i], {{x, y}, {x + 24.0F, y + 24.0F}},
                              IconTints{.fixed = std::nullopt, .base = gui::Color32{24, 24, 24, 255}, .accent = gui::BLACK});
    }
  });
  return surface->render(out, gui::WHITE);
}

// Puts one image above the other so that a single golden file covers both scales. The narrower
// image is placed at the left and the rest of its rows stays white.
gui::ColorImage stacked(const gui::ColorImage& top, const gui::ColorImage& bottom) {
  const std::size_t width = std::max(top.size[0], bottom.size[0]);
  auto out = gui::ColorImage::filled(width, top.size[1] + bottom.size[1], gui::WHITE);
  auto blit = [&](const gui::ColorImage& from, std::size_t y0) {
    for (std::size_t y = 0; y < from.size[1]; ++y) {
      // Rows are copied one at a time because source and target differ in width.
      std::copy_n(from.pixels.begin() + static_cast<std::ptrdiff_t>(y * from.size[0]), from.size[0],
                  out.pixels.begin() + static_cast<std::ptrdiff_t>((y0 + y) * width));
    }
  };
  blit(top, 0);
  blit(bottom, top.size[1]);
  return out;
}

class IconSheet : public ::testing::TestWithParam<IconSet::Pack> {};

TEST_P(IconSheet, AllIconsAtOneAndTwoPixelsPerPointMatchTheGolden) {
  const IconSet set{GetParam()};
  const auto one = sheet(set, 1.0F);
  const auto two = sheet(set, 2.0F);
  // An empty image means that the surface could not be created; it must not get as far as the
  // golden comparison.
  ASSERT_FALSE(one.pixels.empty());
  ASSERT_FALSE(two.pixels.empty());
  std::string name(svg_set::pack_name(set));
  golden::expect_matches_golden(stacked(one, two), "icons_" + name);
}

// The suffix function names the instances after their packs, so a failure shows which pack it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Packs, IconSheet,
                         ::testing::Values(IconSet::LUCIDE, IconSet::PHOSPHOR, IconSet::CARBON, IconSet::TABLER),
                         [](const auto& info) { return std::string(svg_set::to_string(IconSet{info.param})); });

// The top row holds the chevron three times: left to right, right to left, and right to left with
// the flip undone. The second row holds the check in both directions. The pixel comparisons below
// use these 24-pixel cells.
TEST(IconMirroring, ChevronLeftMirrorsRightToLeftAndCheckNever) {
  auto surface = gui::headless::Surface::create(96, 48);
  ASSERT_TRUE(surface) << surface.error();
  tovrin_ui_testing::Harness h;
  const auto& ui = style_support::palevo();
  const IconTints ink{.fixed = std::nullopt, .base = gui::BLACK, .accent = gui::BLACK};
  const auto out = h.frame([&](const gui::Context& ctx) {
    const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
    const IconSet set{IconSet::LUCIDE};
    prim::icon::paint_glyph(painter, ui, set, false, "chevron_left", {{0, 0}, {24, 24}}, ink);
    prim::icon::paint_glyph(painter, ui, set, true, "chevron_left", {{24, 0}, {48, 24}}, ink);
    prim::icon::paint_glyph(painter, ui, set, true, "chevron_left", {{48, 0}, {72, 24}}, ink, true);
    prim::icon::paint_glyph(painter, ui, set, false, "check", {{0, 24}, {24, 48}}, ink);
    prim::icon::paint_glyph(painter, ui, set, true, "check", {{24, 24}, {48, 48}}, ink);
  });
  const auto image = surface->render(out, gui::WHITE);
  // One channel is enough, since the drawing is black on white.
  const auto at = [&](std::size_t x, std::size_t y) { return image.pixels[y * image.size[0] + x].r; };
  // Anti-aliasing of a mirrored path differs from its mirror image by a few steps.
  const auto near = [](int a, int b) { return std::abs(a - b) <= 10; };
  std::size_t inked = 0;
  std::size_t asymmetric = 0;
  for (std::size_t y = 0; y < 24; ++y) {
    for (std::size_t x = 0; x < 24; ++x) {
      // Columns mirror about the border between the first two cells: column 24 pairs with 23, and
      // column 47 with 0.
      EXPECT_PRED2(near, at(24 + x, y), at(23 - x, y)) << "mirrored at " << x << "," << y;
      // Equality is exact here, as undoing the flip must give the same raster and not one mirrored
      // twice.
      EXPECT_EQ(at(48 + x, y), at(x, y)) << "flipped back at " << x << "," << y;
      EXPECT_EQ(at(24 + x, 24 + y), at(x, 24 + y)) << "check at " << x << "," << y;
      inked += at(x, y) < 128 ? 1 : 0;
      asymmetric += std::abs(at(x, y) - at(23 - x, y)) > 100 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 10U);
  // A blank or symmetric drawing would pass the mirror check without any mirroring, so enough
  // pixels must differ clearly between the two halves of the plain cell.
  EXPECT_GT(asymmetric, 10U) << "the chevron differs from its mirror image";
}

}  // namespace
}  // namespace icons_render_test
