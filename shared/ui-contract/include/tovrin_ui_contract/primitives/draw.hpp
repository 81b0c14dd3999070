#pragma once
// The paint context a component's paint step receives: the painter of its layer, the theme, its ink
// and direction, and the operations every widget paints with (text, placed shapes, surfaces, data
// colours). While it paints text it notes the component's first baseline and first text.

#include <gui/geometry.hpp>
#include <gui/painter.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_theme/stateful.hpp>
#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::primitives::content {
struct DocText;
}  // namespace tovrin_ui_contract::primitives::content

namespace tovrin_ui_contract::primitives::kit {
struct Checker;
}  // namespace tovrin_ui_contract::primitives::kit

namespace tovrin_ui_contract::primitives::icon {
struct IconSpec;
}  // namespace tovrin_ui_contract::primitives::icon

namespace tovrin_ui_contract::primitives::draw {

using style::paint::Ink;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;
using text::TextLayout;
using text::TextRun;
using tovrin_theme::tokens::Tokens;

// How data colours (swatches, marks, pictures) show.
struct DataMode {
  enum Value : std::uint8_t { Plain = 0, Dimmed = 1, Disabled = 2 };
  Value value = Plain;

  constexpr DataMode() = default;
  constexpr DataMode(Value v) : value(v) {}  // NOLINT: a mode is its value
  friend constexpr bool operator==(DataMode, DataMode) = default;

  // The colour to show. The toolkit's placeholder colour passes every mode unchanged.
  gui::Color32 color(const Tokens& tokens, gui::Color32 c) const;
  // Every colour of the shape (nested lists and mesh vertices included) through `color`.
  void shape(const Tokens& tokens, gui::Shape& shape) const;
};

// What a component's painting noted: the first text and the y of the first painted baseline.
struct TextNotes {
  std::optional<std::string> first_text{};
  std::optional<float> first_baseline{};
  friend bool operator==(const TextNotes&, const TextNotes&) = default;
};

// The notes of one component, shared by its context and its draws; changed by one caller at a time.
class SharedNotes {
 public:
  class Guard {
   public:
    explicit Guard(SharedNotes& owner) : owner_(&owner) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { owner_->borrowed_ = false; }
    TextNotes& operator*() const { return owner_->notes_; }
    TextNotes* operator->() const { return &owner_->notes_; }

   private:
    SharedNotes* owner_;
  };

  // Exclusive access for a change; a change begun while another lasts stops the program.
  Guard borrow();
  // A copy of the notes as they are.
  TextNotes get() const { return notes_; }

 private:
  TextNotes notes_{};
  bool borrowed_ = false;
};

// The variants of a placed shape, in points.
struct PlacedRect {
  gui::CornerRadius radius{};
  gui::Rect rect{};
};
struct PlacedCircle {
  float radius = 0.0F;
  gui::Pos2 centre{};
};
struct PlacedPolygon {
  std::vector<gui::Pos2> points{};  // closed
};
struct PlacedPolyline {
  std::vector<gui::Pos2> points{};  // open
};

// A shape a component places.
struct PaintShape {
  using Rect = PlacedRect;
  using Circle = PlacedCircle;
  using Polygon = PlacedPolygon;
  using Polyline = PlacedPolyline;
  std::variant<Rect, Circle, Polygon, Polyline> v{};
};

// The stroke widths of the theme; a hairline is one physical pixel.
struct StrokeWidth {
  enum Value : std::uint8_t { Hairline = 0, Thin = 1, Medium = 2, Thick = 3, Heavy = 4 };
  Value value = Hairline;

  constexpr StrokeWidth() = default;
  constexpr StrokeWidth(Value v) : value(v) {}  // NOLINT: a width is its value
  friend constexpr bool operator==(StrokeWidth, StrokeWidth) = default;

  // In points.
  float points(const Tokens& tokens, float pixels_per_point) const;
  // The memo key: the index as four little-endian bytes.
  std::array<std::uint8_t, 4> key() const { return {value, 0, 0, 0}; }
};

// A component's state as its look reads it.
struct LookState {
  tovrin_theme::stateful::Flags flags{};
  tovrin_theme::stateful::Mix mix{};
  tovrin_theme::stateful::State state = tovrin_theme::stateful::State::Rest;
};

struct Draw {
  const gui::Painter& painter;
  SharedNotes& notes;
  const UiTokens& tokens;
  Ink ink = Ink::Normal;
  bool mirrored = false;
  DataMode data{};
  bool rtl = false;

  gui::Color32 ink_color() const;
  text::RunLook run_look() const;

  TextLayout layout(const TextRun& run, float width) const;
  // The layout for the rect's width and where its top-left corner goes.
  std::pair<TextLayout, gui::Pos2> place_text(gui::Rect rect, const TextRun& run) const;
  TextLayout text(gui::Rect rect, const TextRun& run) const;
  void galley(const TextLayout& layout, gui::Pos2 pos) const;
  float line_baseline(text::TextRole role, float centre_y) const;
  // The run's first baseline on the role's baseline for a line centred in the rect.
  TextLayout text_on_line(gui::Rect rect, const TextRun& run, text::TextRole role) const;
  // The ink middle of an "x" in the run's style on the rect's vertical centre.
  TextLayout text_on_centre_line(gui::Rect rect, const TextRun& run) const;
  TextLayout doc(gui::Rect rect, const content::DocText& text) const;
  void paint_placed(const PaintShape& shape, std::optional<gui::Color32> fill, std::optional<gui::Stroke> stroke,
                    gui::StrokeKind side) const;
  void surface(gui::Rect rect, style::surface::SurfaceKind kind, style::surface_shapes::Corners corners) const;
  // The icon fitted into a square centred in the rect; data colours pass through the data mode.
  void icon(gui::Rect rect, const icon::IconSpec& spec) const;
};

std::vector<gui::Shape> surface_look_shapes(const Tokens& tokens, const style::look::SurfaceLook& look,
                                            const LookState& state, gui::Rect rect, bool mirrored,
                                            float pixels_per_point);
// The same shapes appended to `out`, so a caller that paints every pass can keep one list.
void append_surface_look_shapes(std::vector<gui::Shape>& out, const Tokens& tokens,
                                const style::look::SurfaceLook& look, const LookState& state, gui::Rect rect,
                                bool mirrored, float pixels_per_point);

// The checkerboard behind translucent data; one flat rect when disabled.
void data_checker(const gui::Painter& painter, const Tokens& tokens, DataMode mode, const kit::Checker& checker,
                  gui::Rect rect);
// A picture's texture; one flat rect with the picture's corners when disabled, half tint when dimmed.
void data_picture(const gui::Painter& painter, const Tokens& tokens, DataMode mode, gui::TextureId texture,
                  gui::Rect rect, gui::Rect uv, gui::CornerRadius radius);

}  // namespace tovrin_ui_contract::primitives::draw
