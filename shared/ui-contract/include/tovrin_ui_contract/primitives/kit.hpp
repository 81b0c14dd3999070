#pragma once
// The drawing kit: shapes the toolkit's own primitives cannot give (concave fills, outlines, dashes,
// marching ants) and the checkerboard behind translucent data. All functions are pure and work in
// points, except the checker, which keeps its texture in the context's store of loaded textures.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/primitives/draw.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::primitives::kit {

using draw::PaintShape;
using tovrin_theme::tokens::Tokens;

struct DashPattern {
  float dash = 0.0F;
  float gap = 0.0F;
  float offset = 0.0F;
};

// Fills a simple polygon, concave or not, in either winding, by ear clipping; `feather` is the width
// of the anti-aliased rim in points (0 for hard edges). Malformed outlines still end.
gui::Mesh fill_polygon(const std::vector<gui::Pos2>& points, gui::Color32 color, float feather);

// The shape's outline with the stroke centred on its edge, unfilled.
gui::Shape stroked(const PaintShape& shape, gui::Stroke stroke);

// Every shape outlined with `outer`, then every shape with `inner` on top.
std::vector<gui::Shape> outline_with(gui::Stroke outer, gui::Stroke inner, const std::vector<PaintShape>& shapes);
// A thick halo under a medium line, in the overlay colours.
std::vector<gui::Shape> outline(const Tokens& tokens, const PaintShape& shape);

std::vector<gui::Shape> dashed(const std::vector<gui::Pos2>& points, gui::Stroke stroke, DashPattern pattern);

// A selection outline of dashes over a band, in device pixels: axis-aligned parts become quads of one
// shared mesh, other segments line shapes. Nothing is made outside `clip` grown by two dashes.
std::vector<gui::Shape> marching_ants(const Tokens& tokens, const std::vector<gui::Pos2>& points, bool closed,
                                      gui::Rect clip, double time, float pixels_per_point);

// A checkerboard drawn from a 2 x 2 texture made once per colour pair.
struct Checker {
  std::optional<float> cell{};                // the theme's checker size when absent
  std::optional<gui::Color32> first{};        // overlay.checker_light when absent
  std::optional<gui::Color32> second{};       // overlay.checker_dark when absent

  struct Quad {
    std::array<gui::Pos2, 4> points{};
  };
  struct RoundedRect {
    gui::Rect rect{};
    gui::CornerRadius radius{};
  };
  using Target = std::variant<Quad, RoundedRect>;

  // A textured rect for a rect, a textured mesh for a quad; squares are anchored at `origin`.
  gui::Shape shape(const gui::Context& ctx, const Tokens& tokens, const Target& target, gui::Pos2 origin) const;
  // The store key of the colour pair's texture.
  static std::uint64_t texture_key(gui::Color32 first, gui::Color32 second);
};

}  // namespace tovrin_ui_contract::primitives::kit
