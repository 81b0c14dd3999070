/*
 * Measures, places and paints the small pieces at the two ends of a text field: icons, buttons,
 * stepper arrows and short texts. A text piece has to go through measured first, since width and
 * height read its stored size. Then reserve adds up the room both sides take beyond the field's
 * own paddings, and place turns the same widths, insets and gaps into rectangles and leaves the
 * rest to the text. These two must keep to the same rules, or a field would measure one width and
 * lay out another. The surface beneath is drawn separately by paint_well.
 */
#include "tovrin_ui_widgets/text/adorn.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gui/ui.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"

namespace tovrin_ui_widgets::text::adorn {

using namespace tovrin_ui_contract::widget;

namespace adorn_local {
namespace draw = tovrin_ui_contract::primitives::draw;
namespace span = tovrin_ui_contract::style::span;
using controls::disclosure::DisclosureGlyph;
using controls::disclosure::DisclosureShape;

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

float span_of(float x, float y) { return std::max(0.0F, y - x); }

// The inset of a side by its outermost piece.
float inset(const FieldStyle& s, const Adornment* outer, float pad) {
  if (outer == nullptr) return pad;
  // A button sits as far from the side as from the top: a field of 28 with a compact height of 20
  // leaves 4. The steps go flush to the edge.
  if (std::holds_alternative<kind::Button>(outer->kind)) return std::max(0.0F, (s.height() - s.compact_height) / 2.0F);
  if (std::holds_alternative<kind::Steps>(outer->kind)) return 0.0F;
  return pad;
}

// The gap after a piece toward the text: none after the innermost piece of a side when it is a
// text without the gap flag.
float gap_after(const FieldStyle& s, const Adornment& a, bool innermost) {
  if (innermost) {
    if (const auto* t = std::get_if<kind::Text>(&a.kind); t != nullptr && !t->gap_to_text) return 0.0F;
  }
  return s.gap();
}

IconSpec glyph_icon(float turn) {
  IconSpec spec;
  spec.source.v = IconSource::Art{std::make_shared<const DisclosureGlyph>(
      turn, tovrin_ui_contract::primitives::draw::StrokeWidth::Thin, DisclosureShape::Chevron)};
  return spec;
}

// One glyph per turn for the program, so a steady frame makes none.
const IconSpec& glyph(float turn) {
  // Built on first use and shared from then on, so callers copy the spec before they set its
  // colour.
  static const IconSpec UP = glyph_icon(-1.0F);
  static const IconSpec DOWN = glyph_icon(1.0F);
  return turn < 0.0F ? UP : DOWN;
}

}  // namespace adorn_local
using namespace adorn_local;

float Adornment::width(const FieldStyle& s) const {
  return std::visit(
      [&](const auto& k) -> float {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Icon> || std::is_same_v<K, kind::Steps>) return s.icon.size;
        if constexpr (std::is_same_v<K, kind::Button>) return s.compact_height;
        if constexpr (std::is_same_v<K, kind::Text>) return k.size.x;
      },
      kind);
}

float Adornment::height(const FieldStyle& s) const {
  return std::visit(
      [&](const auto& k) -> float {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Icon>) return s.icon.size;
        if constexpr (std::is_same_v<K, kind::Steps>) return s.height();
        if constexpr (std::is_same_v<K, kind::Button>) return s.compact_height;
        if constexpr (std::is_same_v<K, kind::Text>) return k.size.y;
      },
      kind);
}

std::string_view Adornment::part() const {
  if (const auto* b = std::get_if<kind::Button>(&kind)) return b->part;
  return {};
}

TextRun Adornment::run(const Label& label, TextRole role, bool monospace) {
  Span piece;
  if (const auto* s = std::get_if<Label::Static>(&label.variant())) {
    piece.text = span::SpanText::of_static(s->text);
  } else if (const auto* sh = std::get_if<Label::Shared>(&label.variant())) {
    // A shared label may hold no text; it becomes an empty string rather than a null dereference.
    piece.text = span::SpanText::owned(sh->text ? *sh->text : std::string());
  } else if (const auto* w = std::get_if<Label::Word>(&label.variant())) {
    piece.text = span::SpanText::of_static(w->english);
  }
  piece.code = monospace;
  TextRun r;
  r.spans.push_back(std::move(piece));
  return TextRun::with_role(std::move(r), role);
}

Adornment Adornment::measured(const MeasureBase& m) const {
  Adornment out = *this;
  if (auto* t = std::get_if<kind::Text>(&out.kind)) {
    // Laid out within the width at hand, or without a limit when there is none; a layout without a
    // result gives size zero.
    const auto laid = m.layout_at(run(t->text, t->role, t->monospace), m.has_width() ? m.width() : UNBOUNDED);
    t->size = laid.laid_out ? laid.laid_out->rect.size() : gui::Vec2{};
  }
  return out;
}

// With paddings of 8, a gap of 4 and one trailing button of 20 in a field of 28, the end inset is
// 4, so the sum is (4 - 8) + 20 + 4 = 20.
float reserve(const FieldStyle& s, std::span<const Adornment> leading, std::span<const Adornment> trailing) {
  const float start = inset(s, leading.empty() ? nullptr : &leading.front(), s.pad_left());
  const float end = inset(s, trailing.empty() ? nullptr : &trailing.back(), s.pad_right());
  float sum = (start - s.pad_left()) + (end - s.pad_right());
  for (std::size_t i = 0; i < leading.size(); ++i) {
    sum += leading[i].width(s) + gap_after(s, leading[i], i + 1 == leading.size());
  }
  // The trailing side runs from the text outward: index 0 is next to the text and the last entry
  // is outermost, the reverse of the leading side.
  for (std::size_t i = 0; i < trailing.size(); ++i) sum += trailing[i].width(s) + gap_after(s, trailing[i], i == 0);
  return sum;
}

Placed place(gui::Rect content, const FieldStyle& s, std::span<const Adornment> leading,
             std::span<const Adornment> trailing, bool rtl) {
  // Placed along the reading direction from 0 (the start edge); mirrored at the end.
  const float p_start = rtl ? s.pad_right() : s.pad_left();
  // Swapping the paddings keeps pad_left on the left of the screen in both directions, since the
  // outer edges below swap them back.
  const float p_end = rtl ? s.pad_left() : s.pad_right();
  const float outer_left = content.min.x - (rtl ? p_end : p_start);
  const float outer_right = content.max.x + (rtl ? p_start : p_end);
  const float whole = span_of(outer_left, outer_right);
  const float start_inset = inset(s, leading.empty() ? nullptr : &leading.front(), p_start);
  const float end_inset = inset(s, trailing.empty() ? nullptr : &trailing.back(), p_end);
  float start = std::min(whole, start_inset);
  // If the insets alone use up the field, end falls back onto start and the pieces get zero width
  // instead of a negative one.
  float end = start + std::max(0.0F, span_of(start, whole) - end_inset);
  const float centre = (content.min.y + content.max.y) / 2.0F;
  // Here a and b are distances from the start edge: with an outer span of 0 to 100, 8 to 24 stays
  // there left to right and becomes 76 to 92 mirrored.
  const auto rect = [&](float a, float b, float h) {
    const float x0 = rtl ? outer_right - b : outer_left + a;
    const float x1 = rtl ? outer_right - a : outer_left + b;
    return gui::Rect{{x0, centre - h / 2.0F}, {x1, centre + h / 2.0F}};
  };
  Placed out;
  for (std::size_t i = 0; i < leading.size(); ++i) {
    const Adornment& a = leading[i];
    // A piece gets at most the room left, so in a narrow field the later ones shrink to nothing
    // and do not overlap. The leading side is served before the trailing one.
    const float t = std::min(span_of(start, end), std::max(0.0F, a.width(s)));
    out.leading.push_back(rect(start, start + t, a.height(s)));
    start += t;
    start += std::min(span_of(start, end), std::max(0.0F, gap_after(s, a, i + 1 == leading.size())));
  }
  out.trailing.resize(trailing.size());
  // Walks from the outermost piece inward but writes by index, so out.trailing keeps the order of
  // the input. The index is tested before it is decremented, so the body still runs for 0 and an
  // empty list is skipped.
  for (std::size_t j = trailing.size(); j-- > 0;) {
    const Adornment& a = trailing[j];
    const float t = std::min(span_of(start, end), std::max(0.0F, a.width(s)));
    out.trailing[j] = rect(end - t, end, a.height(s));
    end -= t;
    end -= std::min(span_of(start, end), std::max(0.0F, gap_after(s, a, j == 0)));
  }
  const gui::Rect line = rect(start, end, 0.0F);
  out.text = gui::Rect{{line.min.x, content.min.y}, {line.max.x, content.max.y}};
  return out;
}

void Adornment::paint(PaintUi& p, gui::Rect rect, gui::Color32 colour, TextRole role) const {
  const auto d = p.draw();
  if (const auto* i = std::get_if<kind::Icon>(&kind)) {
    IconSpec spec = i->icon;
    spec.colour = colour;
    d.icon(rect, spec);
  } else if (const auto* b = std::get_if<kind::Button>(&kind)) {
    // This branch uses neither the rectangle nor the colour passed in: the button goes to its part
    // by key, with its own ink.
    stamp_with(p, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(b->part), std::nullopt},
                buttons::icon_button::IconButton(b->icon).label(b->label), Ink::Normal);
  } else if (std::holds_alternative<kind::Steps>(kind)) {
    const float mid = (rect.min.y + rect.max.y) / 2.0F;
    IconSpec up = glyph(-1.0F);
    up.colour = colour;
    d.icon(gui::Rect{rect.min, {rect.max.x, mid}}, up);
    IconSpec down = glyph(1.0F);
    down.colour = colour;
    d.icon(gui::Rect{{rect.min.x, mid}, rect.max}, down);
  } else if (const auto* t = std::get_if<kind::Text>(&kind)) {
    TextRun r = run(t->text, t->role, t->monospace);
    r.colour = colour;
    (void)d.text_on_line(rect, r, role);
  }
}

IconSpec chevron_icon() { return glyph(1.0F); }

void paint_well(PaintUi& p, const FieldStyle& s, gui::Rect rect, std::span<const gui::ShapeIdx> slots,
                std::size_t no_slot, bool focused, float hover, float press, float on,
                tovrin_theme::stateful::State mode) {
  namespace draw = tovrin_ui_contract::primitives::draw;
  using tovrin_theme::stateful::Flags;
  std::uint32_t bits = 0;
  if (focused) bits |= Flags::FOCUSED;
  if (p.invalid()) bits |= Flags::INVALID;
  const LookState state{Flags{bits}, {hover, press, on}, mode};
  // One list for the thread: a steady frame paints its wells without allocating.
  thread_local std::vector<gui::Shape> shapes;
  shapes.clear();
  draw::append_surface_look_shapes(shapes, *p.tokens().tokens, s.surface_look, state, rect,
                                   p.ui().layout().prefer_right_to_left(), p.ui().painter().pixels_per_point());
  const gui::Painter painter = p.ui().painter();
  std::size_t i = 0;
  for (gui::Shape& shape : shapes) {
    // Shapes go into the reserved slots in order, and those without one are added at the end of
    // the painter's list. A slot with no shape keeps what it already holds.
    if (i < slots.size() && slots[i].index != no_slot) {
      painter.set(slots[i], std::move(shape));
    } else {
      painter.add(std::move(shape));
    }
    ++i;
  }
  shapes.clear();
}

}  // namespace tovrin_ui_widgets::text::adorn
