#pragma once
// The small pieces an entry field shows beside its typed text: an icon (a search field's
// magnifier), a square icon button (the clear button), a number field's pair of step chevrons, or
// a short text (a unit). Leading pieces run from the field's start edge inward in list order;
// trailing ones from its end edge inward, the last of the list outermost. Every field reserves,
// places and paints them the same way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include <absl/container/inlined_vector.h>
#include <gui/geometry.hpp>
#include <gui/painter.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/text/style.hpp"

namespace tovrin_ui_contract::contract::cx::measure {
class MeasureBase;
}  // namespace tovrin_ui_contract::contract::cx::measure
namespace tovrin_ui_contract::contract::steps::paint {
class PaintUi;
}  // namespace tovrin_ui_contract::contract::steps::paint

namespace tovrin_ui_widgets::text::adorn {

using namespace tovrin_ui_contract::widget;

using style::FieldStyle;

namespace kind {
// As wide and tall as the style's icon size.
struct Icon {
  IconSpec icon{};
};
// A square of the style's compact height, painted as an icon button at the field's part `part`.
struct Button {
  Label label{};  // the button's name and tooltip
  IconSpec icon{};
  std::string_view part{};
};
// The field's full height, as wide as an icon: the upper and the lower half are two parts.
struct Steps {
  std::string_view up{};
  std::string_view down{};
};
// A text as wide and tall as it lays out; `measured` fills the size.
struct Text {
  Label text{};
  gui::Vec2 size{};
  bool monospace = false;
  bool gap_to_text = false;      // one gap away from the typed text, else touching it
  TextRole role = TextRole::Body;  // 1 writes upper case
};
}  // namespace kind

struct Adornment {
  std::variant<kind::Icon, kind::Button, kind::Steps, kind::Text> kind{};

  static Adornment icon(IconSpec spec) { return {kind::Icon{std::move(spec)}}; }
  static Adornment button(Label label, IconSpec spec, std::string_view part) {
    return {kind::Button{std::move(label), std::move(spec), part}};
  }
  static Adornment steps(std::string_view up, std::string_view down) { return {kind::Steps{up, down}}; }
  static Adornment text(Label label, bool gap_to_text = false, TextRole role = TextRole::Body) {
    return {kind::Text{std::move(label), {}, 0, gap_to_text, role}};
  }

  float width(const FieldStyle& s) const;
  float height(const FieldStyle& s) const;
  // The part name of a button adornment; empty for the other kinds.
  std::string_view part() const;

  // A text adornment with its laid-out size at the field's content width (unbounded without one);
  // the other kinds pass through unchanged.
  Adornment measured(const MeasureBase& m) const;
  // One piece holding the label's text (upper-cased for role 1) in the given piece style.
  static TextRun run(const Label& label, TextRole role, bool monospace);
  // Paints the piece at its placed rectangle in `colour`; a text sits on the baseline of `role`.
  void paint(PaintUi& p, gui::Rect rect, gui::Color32 colour, TextRole role) const;
};

using Adornments = absl::InlinedVector<Adornment, 2>;
using Rects = absl::InlinedVector<gui::Rect, 2>;

// What placing leaves: the typed text's rectangle and each piece's, in list order.
struct Placed {
  gui::Rect text{};
  Rects leading{};
  Rects trailing{};
};

// The width the pieces take beyond the field's plain horizontal padding.
float reserve(const FieldStyle& s, std::span<const Adornment> leading, std::span<const Adornment> trailing);
// Places the pieces in the field's content rectangle (the field less its left and right padding);
// in a field too narrow the pieces placed later get less room, never a negative one.
Placed place(gui::Rect content, const FieldStyle& s, std::span<const Adornment> leading,
             std::span<const Adornment> trailing, bool rtl);

// The chevron a field shows as a piece: a disclosure glyph pointing down.
IconSpec chevron_icon();

// Paints a field's well over `rect` into the painter places `slots` kept beneath its text (a place
// whose index is `no_slot` is added on top); `focused` and `invalid` pick the well's state.
void paint_well(PaintUi& p, const FieldStyle& s, gui::Rect rect, std::span<const gui::ShapeIdx> slots,
                std::size_t no_slot, bool focused, float hover, float press, float on,
                tovrin_theme::stateful::State mode);

}  // namespace tovrin_ui_widgets::text::adorn
