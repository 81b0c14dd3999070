#pragma once
// A painted surface (shadow, fill, edge and corner radii) and the shapes it paints; the frames of
// layers that surfaces fit their corners to.

#include <gui/geometry.hpp>
#include <gui/painter.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/theme/surface_kind.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_theme::tokens {
struct Tokens;
}  // namespace tovrin_theme::tokens

namespace tovrin_ui_contract::style::surface_shapes {

// Which corners keep their radius; the start side is the left side, the right side when mirrored.
enum class Corners : std::uint8_t { All = 0, Top = 1, Start = 2, End = 3, None = 4 };

// The radii left after squaring the corners that `corners` does not keep. Codes above 4 keep all.
gui::CornerRadius keep_corners(gui::CornerRadius radius, Corners corners, bool mirrored);

struct Surface {
  struct Line {
    float width = 0.0F;
    gui::Color32 color{};
    friend bool operator==(const Line&, const Line&) = default;
  };
  // A two-tone edge: `light` on the top-left half, `dark` on the bottom-right half.
  struct Bevel {
    gui::Color32 light{};
    gui::Color32 dark{};
    float width = 0.0F;
    friend bool operator==(const Bevel&, const Bevel&) = default;
  };
  using Edge = std::variant<std::monostate, Line, Bevel>;

  std::optional<gui::Shadow> shadow{};
  Edge edge{};
  gui::Color32 fill{};
  gui::CornerRadius radius{};

  // Shadow, fill (unless transparent) and edge, in paint order, for a rectangle snapped to whole
  // physical pixels.
  std::vector<gui::Shape> shapes(std::optional<gui::Color32> fill_override, gui::Rect rect, Corners corners,
                                 bool mirrored, float pixels_per_point) const;
  // The same appended to `out`, which a steady frame reuses.
  void append_shapes(std::vector<gui::Shape>& out, std::optional<gui::Color32> fill_override, gui::Rect rect,
                     Corners corners, bool mirrored, float pixels_per_point) const;

  friend bool operator==(const Surface&, const Surface&) = default;
};

// Rounds each coordinate to whole physical pixels, halves away from zero.
gui::Rect snap_rect(gui::Rect rect, float pixels_per_point);

// The two-tone edge as one triangle mesh: the top-left half's strip, then the bottom-right's.
gui::Mesh bevel_mesh(gui::Rect rect, gui::CornerRadius radius, const Surface::Bevel& bevel, float pixels_per_point);

// The frames registered for layers in this pass. Nothing registers any in this system; the lookup
// stays for the surfaces that ask.
struct Frames {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::SurfaceFrames;
  struct Frame {
    gui::LayerId layer{};
    gui::Rect rect{};
    gui::CornerRadius radius{};
  };
  std::vector<Frame> frames{};

  // The first frame of the layer (id and order equal); none without one.
  std::optional<Frame> lookup(gui::LayerId layer) const;
};

// The frame registered for the layer in the context's current pass, if any.
std::optional<Frames::Frame> frame_of(const gui::Context& ctx, gui::LayerId layer);

// Fits the shapes to the rounded frame of their layer: a rect touching a corner of the frame takes
// that corner's rounding. Nothing happens while measuring or without a frame for the layer.
void fit_to_frame(const gui::Context& ctx, gui::LayerId layer, std::vector<gui::Shape>& shapes);
// A rect whose two edges at a corner lie within 0.75 points of the frame's takes the larger radius
// there; lists are fitted element by element, other shapes stay.
void fit_shape(gui::Shape& shape, gui::Rect frame, gui::CornerRadius frame_radius);

// A surface painted beneath content whose size is known only after the content was drawn: a no-op
// shape reserved in the layer now, replaced by the surface later.
struct SurfaceSlot {
  gui::Painter painter;
  gui::ShapeIdx index{};

  // With `clip_to_content`, the slot clips to the window's content area instead of the ui's clip.
  static SurfaceSlot reserve(const gui::Ui& ui, bool clip_to_content);
  void paint(const tovrin_theme::tokens::Tokens& tokens, runtime::theme::SurfaceKind kind, gui::Rect rect,
             bool mirrored) const;
};

}  // namespace tovrin_ui_contract::style::surface_shapes
