/*
 * Draws a turning arc that grows and shrinks, as a line through sampled points. `arc_at` derives
 * the start angle and sweep from the clock alone, so no animation state is kept between frames.
 * `paint` samples that arc with the size, ink and inset from `style`, and asks for further frames
 * only under full motion. For accessibility the spinner exists only when it has a label.
 */
#include "tovrin_ui_widgets/display/spinner.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::spinner::Spinner);

namespace tovrin_ui_widgets::display::spinner {

using namespace tovrin_ui_contract::widget;

namespace {
namespace color = tovrin_ui_contract::runtime::theme::color;

// In single precision, as the arc's steps are computed.
constexpr float TWO_PI = 6.2831855F;
constexpr float FOUR_THIRDS_PI = 4.1887903F;
constexpr double TWO_PI_WIDE = 6.283185307179586;
constexpr int POINTS = 25;
}  // namespace

// The start makes one turn per clock unit, while the sweep follows a sine with a period of two pi
// units. At clock 1.5708 the sweep peaks at 240 degrees; in the second half of the period it is
// negative and the arc extends the other way. Without full motion the arc stands still at 240
// degrees.
Arc arc_at(double clock, bool full_motion) {
  if (!full_motion) return {0.0F, FOUR_THIRDS_PI};
  // Whole turns are removed in double precision before narrowing, so a large clock value does not
  // lose its fraction in a float.
  const float turn = static_cast<float>(clock - std::trunc(clock));
  const float swell = static_cast<float>(std::fmod(clock, TWO_PI_WIDE) / TWO_PI_WIDE);
  return {TWO_PI * turn, FOUR_THIRDS_PI * std::sin(TWO_PI * swell)};
}

Styled<SpinnerStyle> Spinner::style(const SpinnerStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  SpinnerStyle s;
  // A size in the key wins. Without one, the context's size chooses between the small and medium
  // icon sizes.
  if (!key.size) {
    s.size = cx.by_size(t.size.icon.sm, t.size.icon.md);
  } else {
    switch (*key.size) {
      case SpinnerSize::Small: s.size = t.size.icon.sm; break;
      case SpinnerSize::Medium: s.size = t.size.icon.md; break;
      case SpinnerSize::Large: s.size = t.size.icon.lg; break;
      case SpinnerSize::Control: s.size = t.size.control.md; break;
    }
  }
  // An override brings its own colours per state; otherwise the normal text colour serves all
  // states.
  if (const auto* ink = cx.ink_override()) {
    s.ink = *ink;
  } else {
    s.ink = StateColors::all(token(t, tovrin_theme::tokens::color::ColorToken::TextNormal));
  }
  s.inset = t.space.gap.tight;
  // Every look is the default one and none is refused: the arc does not depend on it.
  return {s, false};
}

void Spinner::paint(PaintUi& p, Cx<Spinner>& cx) const {
  // Without a toolkit response nothing is drawn and no further frame is requested.
  if (cx.toolkit_response() == nullptr) return;
  const SpinnerStyle& style = cx.style();
  const auto& env = cx.env();
  const bool full = env.inherited().motion_mode == MotionLevel::Full;
  const Arc arc = arc_at(cx.clock(), full);
  // The arc turns: another frame follows while it is shown.
  if (full) cx.note_unsettled();
  const gui::Pos2 c = cx.content_rect().center();
  // An inset larger than half the size would make the radius negative and flip the arc, so it
  // stops at 0. Size 16 with inset 2 gives radius 6.
  const float radius = std::fmax(style.size / 2.0F - style.inset, 0.0F);
  // One open path straight into the painter: the shape owns the only copy of its points.
  gui::Points points;
  points.reserve(POINTS);
  for (int i = 0; i < POINTS; ++i) {
    // Dividing by one less than the point count puts the last point exactly at the end of the
    // sweep: 25 points make 24 steps, 10 degrees each at the full 240.
    const float a = arc.start + arc.sweep * static_cast<float>(i) / static_cast<float>(POINTS - 1);
    points.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  const Motion steps = cx.motion();
  const gui::Color32 ink = style.ink.resolve(steps.mode, {}, {steps.hover, steps.press, steps.on});
  const gui::Stroke stroke{p.tokens().tokens->stroke.heavy, ink};
  p.ui().painter().add(gui::Shape::line(std::move(points), stroke.is_empty() ? gui::PathStroke{} : gui::PathStroke::from(stroke)));
}

gui::Vec2 Spinner::measure(MeasureCx<Spinner>& m) const {
  const float side = m.style().size;
  return {side, side};
}

tovrin_behavior::sense::Sense Spinner::sense(const Cx<Spinner>& cx) const {
  if (cx.has_tooltip() || !cx.label().empty()) return tovrin_behavior::sense::Sense::HOVER;
  return {};
}

void Spinner::access(Access& a, const Cx<Spinner>& cx) const {
  // An unlabelled spinner gets no accessibility node at all; a labelled one is announced as busy.
  if (cx.label().empty()) {
    a.role = tovrin_ui_contract::runtime::access::NoNode{};
    return;
  }
  a.busy = true;
}

}  // namespace tovrin_ui_widgets::display::spinner
