/*
 * Resolves the radio's round look, paints its ring and dot, and supplies the settings and lookups
 * a radio group runs on. The style takes its fill and mark from the shared choice looks and rounds
 * the corners until the square becomes a circle. Painting turns the checked and invalid arguments
 * into flags, draws the ring and then the dot. The group side sets up a column with roving focus
 * and finds which member was activated.
 */
#include "tovrin_ui_widgets/choice/radio.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "choice/marks.hpp"

namespace tovrin_ui_widgets::choice::radio {

using namespace tovrin_ui_contract::widget;

namespace radio_local {
namespace draw = tovrin_ui_contract::primitives::draw;
using tovrin_theme::stateful::Flags;

}  // namespace radio_local

void GroupInvalid::write_key(const GroupInvalid& v, KeySink sink) {
  tovrin_ui_contract::runtime::env::app_values::write_le(sink, v.value ? 1 : 0, 1);
}

Styled<RadioStyle> radio_style(const StyleCx& cx) {
  using namespace radio_local;
  const auto& t = cx.tokens();
  RadioStyle s;
  s.size = cx.by_size(t.size.icon.sm, t.size.icon.md);
  // A circle: half the side, rounded half away from zero.
  const auto r = static_cast<std::uint8_t>(std::clamp(std::round(s.size * 0.5F), 0.0F, 255.0F));
  // A side of 15 gives 7.5 and so a radius of 8; the clamp keeps the value within a byte before
  // the cast.
  s.indicator = indicator(cx, gui::CornerRadius::same(r));
  s.mark = mark(cx);
  s.sizes.min_height = cx.control_height();
  s.ring = {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
  return {s, false};
}

Styled<GroupStyle> group_style() { return {GroupStyle{}, false}; }

// The ring is centred in rect at the style's size, whatever the size of rect. The group's validity
// arrives as an argument, so the caller decides it for each radio.
void paint_radio(PaintUi& p, const RadioStyle& s, gui::Rect rect, bool checked, bool invalid, Motion m) {
  using namespace radio_local;
  const gui::Pos2 c = rect.center();
  const float r = s.size / 2.0F;
  // A NaN size fails the comparison too, so nothing is drawn for it.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !(r > 0.0F)) return;
  std::uint32_t bits = 0;
  if (checked) bits |= Flags::CHECKED;
  if (invalid) bits |= Flags::INVALID;
  const LookState state{Flags{bits}, {m.hover, m.press, m.on}, m.mode};
  const auto& ui = p.ui();
  const gui::Rect ring{{c.x - r, c.y - r}, {c.x + r, c.y + r}};
  // One list kept per thread: a steady frame allocates nothing for its rings.
  static thread_local std::vector<gui::Shape> shapes;
  shapes.clear();
  draw::append_surface_look_shapes(shapes, *p.tokens().tokens, s.indicator, state, ring, false, ui.ctx().pixels_per_point());
  for (gui::Shape& shape : shapes) ui.painter().add(std::move(shape));
  shapes.clear();
  // The dot's radius is a quarter of the side, 5 for a side of 20, which makes it half as wide as
  // the ring. Its presence hangs on checked alone; the animated amount only enters the colour mix,
  // so the dot does not grow or shrink.
  if (checked) ui.painter().circle_filled(c, s.size * 0.25F, s.mark.resolve(state.state, state.flags, state.mix));
}

contract::container::ContainerProps group_props() {
  contract::container::ContainerProps p;
  p.layout = tovrin_ui_contract::layout::body::BodyLayout{tovrin_ui_contract::layout::body::BodyLayout::Column{}};
  // The group is a plain column that does not scroll by itself.
  p.no_scroll = true;
  p.arena = true;
  contract::container::Words7 roving{};
  roving.w[5] = 2;  // Home and End; no wrap-around; both axes
  p.roving = roving;
  return p;
}

namespace detail {
std::optional<gui::Context> context_of(const contract::BodyCx& b) {
  // Both the pointer and the environment behind it can be empty, and the pointer has to be tested
  // first.
  if (b.env == nullptr || !*b.env) return std::nullopt;
  return b.env->inherited().context.lock();
}
std::optional<gui::Id> keyed_member(const gui::Context& ctx, gui::Id group) {
  // A member activated under the group's own id wins; the roving group's derived id is asked only
  // when that finds none.
  if (auto m = activated_member(ctx, group)) return m;
  return activated_member(ctx, roving_group_id(group));
}
// Asks for the whole pass to be discarded, not just for a later repaint, and passes the reason
// along as text.
void rerun_for_choice(const gui::Context& ctx) { ctx.request_discard(gui::StaticText("a radio was chosen")); }
}  // namespace detail

}  // namespace tovrin_ui_widgets::choice::radio
