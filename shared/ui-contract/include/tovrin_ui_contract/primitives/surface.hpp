#pragma once
// A painted surface (shadow, fill, edge and corner radii) and the shapes it paints; the frames of
// layers that surfaces fit their corners to.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::primitives::surface {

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

}  // namespace tovrin_ui_contract::primitives::surface
