#pragma once
// The sheet of surface kinds, focus rings, the auto-scroll mark and scroll fades, painted by the
// style sheet program and compared against a golden image by the style tests.

#include <gui/headless.hpp>
#include <gui/painter.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/primitives/auto_scroll_mark.hpp"
#include "tovrin_ui_contract/style/focus_ring.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace surface_sheet {

namespace prim = tovrin_ui_contract::primitives;
namespace style = tovrin_ui_contract::style;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

constexpr float WIDTH = 720.0F;
constexpr float HEIGHT = 330.0F;

inline void paint(const gui::Context& ctx, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui) {
  const auto& t = *ui.tokens;
  const float ppp = ctx.pixels_per_point();
  const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
  painter.rect_filled({{0, 0}, {WIDTH, HEIGHT}}, {}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfaceCanvas));
  // The fifteen kinds, two rows of eight tiles.
  for (std::uint8_t k = 0; k < style::surface::SURFACE_KIND_COUNT; ++k) {
    const float x = 16.0F + static_cast<float>(k % 8) * 86.0F;
    const float y = 16.0F + static_cast<float>(k / 8) * 64.0F;
    const auto s = style::surface::surface_style(t, static_cast<style::surface::SurfaceKind>(k));
    painter.extend(s.shapes(std::nullopt, {{x, y}, {x + 72.0F, y + 44.0F}}, tovrin_ui_contract::style::surface_shapes::Corners::All, false, ppp));
  }
  // Focus rings without and with halo around a rectangle, circle, concave polygon and polyline.
  const gui::Color32 focus = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::LineFocus);
  const gui::Color32 part = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::TextMuted);
  for (int halo = 0; halo < 2; ++halo) {
    const float y = 160.0F + static_cast<float>(halo) * 80.0F;
    const tovrin_ui_contract::style::focus_ring::FocusRing ring{t.stroke.focus > 0 ? t.stroke.focus : 2.0F, focus, 3.0F};
    using namespace tovrin_ui_contract::style::focus_ring;
    const std::vector<Outline> outlines{
        RoundedRect{{{24, y}, {104, y + 40}}, gui::CornerRadius::same(6)},
        CircleOutline{{164, y + 20}, 20},
        Polygon{{{214, y}, {274, y}, {274, y + 40}, {244, y + 16}, {214, y + 40}}},
        Polyline{{{314, y + 40}, {334, y}, {354, y + 30}, {374, y + 4}}},
    };
    painter.rect_stroke({{24, y}, {104, y + 40}}, gui::CornerRadius::same(6), {1, part}, gui::StrokeKind::Inside);
    painter.circle_stroke({164, y + 20}, 20, {1, part});
    painter.add(gui::Shape{gui::shape::Path{std::get<Polygon>(outlines[2]).points, true, {}, {1, part}}});
    painter.add(gui::Shape::line(std::get<Polyline>(outlines[3]).points, {1, part}));
    for (const auto& o : outlines) painter.extend(ring.shapes(halo == 1, o, ppp));
  }
  // The auto-scroll mark and a scroll view hiding content on all four sides.
  const prim::auto_scroll_mark::AutoScrollMark mark{focus, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfacePanel),
                                                    tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::TextNormal), 1.5F, 32.0F};
  for (const auto& s : mark.shapes({440, 200})) painter.add(s);
  const gui::Rect view{{500, 160}, {700, 310}};
  painter.rect_filled(view, {}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfacePanel));
  for (int i = 0; i < 6; ++i) {
    const float y = view.min.y + 8.0F + static_cast<float>(i) * 24.0F;
    painter.rect_filled({{view.min.x + 8, y}, {view.max.x - 8, y + 14}}, gui::CornerRadius::same(3), part);
  }
  painter.extend(prim::scroll_bar::fades(view, {20, 10, 40, 5}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfaceShadow)));
}

// The tokens of a built-in theme (the first one when the id is unknown) in one mode.
inline tovrin_ui_contract::runtime::theme::tokens::UiTokens tokens_of(std::string_view theme, bool dark) {
  const tovrin_theme::theme::ThemeDef* def = &tovrin_theme::builtins::BUILTINS[0];
  for (const auto& d : tovrin_theme::builtins::BUILTINS) {
    if (d.id.text() == theme) def = &d;
  }
  return tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(*def, {.dark = dark}, std::nullopt, {});
}

// The sheet drawn headless at the zoom, over magenta where nothing paints.
inline std::expected<gui::ColorImage, std::string> render(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui, float zoom) {
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(WIDTH * zoom), static_cast<std::uint32_t>(HEIGHT * zoom));
  if (!surface) return std::unexpected(surface.error());
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  gui::ColorImage image;
  // The second pass draws with what the first one measured.
  for (int i = 0; i < 2; ++i) {
    const auto output = h.frame([&](const gui::Context& ctx) { paint(ctx, ui); });
    image = surface->render(output, gui::Color32{255, 0, 255, 255});
  }
  return image;
}

}  // namespace surface_sheet