/*
 * Turns a progress value into pieces of a horizontal bar and paints them over a track. `segments`
 * does the arithmetic in fractions of the bar's width, with no drawing state, so the result
 * depends only on its arguments. `paint` calls it with the clock, scales the pieces to the content
 * rectangle and mirrors them for right-to-left layouts. `style` supplies the sizes and colours
 * beforehand, and `access` reports the value separately, without the minimum length that the drawn
 * bar applies.
 */
#include "tovrin_ui_widgets/display/progress.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include <tovrin_i18n/format.hpp>

#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::progress::Progress);

namespace tovrin_ui_widgets::display::progress {

using namespace tovrin_ui_contract::widget;

namespace {
namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;

// Rounds to the nearest whole number and saturates: 300 gives 255, 0.4 gives 0. The negated test
// also sends NaN to 0, and the upper bound is checked before the cast because converting an
// out-of-range float to an integer is undefined.
std::uint8_t radius_byte_of(float radius) {
  const float r = std::round(radius);
  if (!(r > 0.0F)) return 0;
  return r >= 255.0F ? std::uint8_t{255} : static_cast<std::uint8_t>(r);
}

// The fraction shown and reported: clamped to 0..1, NaN as 0.
double reported(float v) { return std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 1.0); }
}  // namespace

// Each piece is a start and end between 0 and 1, measured from the leading edge. A fraction gives
// no piece or one; an indeterminate value gives one sliding piece under full motion, else a row of
// still dashes.
Segments segments(const ProgressValue& value, float width, float thickness, double clock, bool full_motion) {
  Segments out;
  // A width below 1, or NaN, counts as 1, so the divisions below never divide by zero.
  const float w1 = std::fmax(width, 1.0F);
  if (const auto* f = std::get_if<Fraction>(&value)) {
    if (std::isnan(f->value) || f->value <= 0.0F) return out;
    const float v = std::fmin(f->value, 1.0F);
    // A started bar is at least as long as it is thick. With width 200 and thickness 8 the least
    // is 0.04, so a value of 0.01 is drawn as 0.04.
    const float least = thickness / w1;
    out.push_back({0.0F, std::isnan(least) ? v : std::fmin(std::fmax(v, least), 1.0F)});
    return out;
  }
  if (full_motion) {
    // `x` travels from -0.3 to 1.0 in 1.25 clock units, so the piece enters and leaves through the
    // ends. At clock 0.625 it covers 0.35 to 0.65; at clock 0 it has no length and `paint` skips
    // it.
    const float x = static_cast<float>(std::fmod(clock, 1.25) / 1.25) * 1.3F - 0.3F;
    out.push_back({std::fmax(x, 0.0F), std::fmin(x + 0.3F, 1.0F)});
    return out;
  }
  // Dashes two thicknesses long with gaps of one fill the stretch from 0.3 to 0.6. With width 200
  // and thickness 8 they are 0.30-0.38, 0.42-0.50 and 0.54-0.60, the last one cut at the limit.
  const float dash = 2.0F * thickness / w1;
  const float step = 3.0F * thickness / w1;
  float u = 0.3F;
  out.push_back({u, std::fmin(u + dash, 0.6F)});
  // A step that is not a positive number would never end the pattern: the first dash stands alone.
  if (!(step > 0.0F) || !std::isfinite(step)) return out;
  for (u += step; u < 0.6F; u += step) out.push_back({u, std::fmin(u + dash, 0.6F)});
  return out;
}

// A custom variant is judged by its owner alone. A standard look must be solid and in one of the
// four listed tones, so Neutral and Info are refused.
bool accepts(const Variant& v) {
  if (const auto* custom = std::get_if<tovrin_theme::variant::CustomVariant>(&v.kind)) {
    return custom->owner == Progress::TYPE_NAME;
  }
  const auto& look = std::get<Variant::Look>(v.kind);
  if (look.emphasis != Emphasis::Solid) return false;
  return look.tone == Tone::Accent || look.tone == Tone::Good || look.tone == Tone::Warn || look.tone == Tone::Bad;
}

Styled<ProgressStyle> Progress::style(const ProgressStyleKey&, const StyleCx& cx) {
  const bool accepted = accepts(cx.variant());
  // The same context with the default variant in place of the requested one. Only the fill is read
  // from it; the track and sizes do not depend on whether the variant was accepted.
  const StyleCx fallback(cx.ui_tokens(), default_variant(), cx.size(), cx.env_key());
  const auto& t = cx.tokens();
  ProgressStyle s;
  s.track = cx.track();
  s.track.track = StateColors::all(token(t, tovrin_theme::tokens::color::ColorToken::SurfaceSunken));
  s.track.groove = 2.0F * t.size.groove;
  s.fill = (accepted ? cx : fallback).variant_look().fill;
  s.radius = gui::CornerRadius::same(radius_byte_of(t.shape.radius.pill));
  s.length = t.size.length.track;
  return {s, !accepted};
}

gui::Vec2 Progress::measure(MeasureCx<Progress>& m) const { return {m.style().length, m.style().thickness()}; }

void Progress::paint(PaintUi& p, Cx<Progress>& cx) const {
  // The bar places its fill for either direction itself.
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight);
  const auto& env = p.env();
  const ProgressStyle& s = cx.style();
  const gui::Rect r = cx.content_rect();
  const float w = r.width();
  const float t = s.thickness();
  const float mid = (r.min.y + r.max.y) * 0.5F;
  // The bar keeps its own thickness and is centred in the height it gets: a thickness of 8 in a
  // height of 20 leaves 6 above and below.
  const gui::Rect bar{{r.min.x, mid - t * 0.5F}, {r.max.x, mid + t * 0.5F}};
  const bool full = env.inherited().motion_mode == MotionLevel::Full;
  const bool busy = std::holds_alternative<Indeterminate>(value_);
  // Only a sliding segment moves: another frame follows while it is shown.
  if (busy && full) cx.note_unsettled();
  const auto parts = segments(value_, w, t, cx.clock(), full);

  const Motion motion = cx.motion();
  const tovrin_theme::stateful::Mix mix{motion.hover, motion.press, motion.on};
  // Painting order matters: the track's surface, then its thin outline, then the pieces, which
  // cover both where they lie.
  d.paint_placed(PaintShape{PlacedRect{s.radius, bar}}, s.track.track.resolve(motion.mode, {}, mix), std::nullopt,
                 gui::StrokeKind::Inside);
  d.paint_placed(PaintShape{PlacedRect{s.radius, bar}}, std::nullopt,
                 gui::Stroke{d.tokens.tokens->stroke.thin, s.track.third.resolve(motion.mode, {}, mix)},
                 gui::StrokeKind::Inside);
  const bool rtl = p.ui().layout().prefer_right_to_left();
  const gui::Color32 fill = s.fill.resolve(motion.mode, {}, mix);
  for (const Segment& seg : parts) {
    float left = bar.min.x + w * seg.start;
    float right = left + w * (seg.end - seg.start);
    // Mirrored, a piece is measured back from the right edge. For a bar from x 10 to 210, the
    // piece 0 to 0.25 is 10 to 60 left-to-right and 160 to 210 here.
    if (rtl) {
      right = bar.max.x - w * seg.start;
      left = right - w * (seg.end - seg.start);
    }
    // Drops pieces without length; the negated form drops NaN edges as well.
    if (!(right > left)) continue;
    d.paint_placed(PaintShape{PlacedRect{s.radius, gui::Rect{{left, bar.min.y}, {right, bar.max.y}}}}, fill,
                   std::nullopt, gui::StrokeKind::Inside);
  }
}

tovrin_behavior::sense::Sense Progress::sense(const Cx<Progress>& cx) const {
  if (cx.has_tooltip() || !cx.label().empty()) return tovrin_behavior::sense::Sense::HOVER;
  return {};
}

// The range is 0 to 1 in both cases. A fraction of 0.256 is reported as that value with the text
// "26%" when no number format is at hand; an indeterminate bar has no value or text and is marked
// busy instead.
void Progress::access(Access& a, const Cx<Progress>& cx) const {
  ValueFacts v;
  v.min = 0.0;
  v.max = 1.0;
  if (const auto* f = std::get_if<Fraction>(&value_)) {
    const double shown = reported(f->value);
    v.value = shown;
    const auto& env = cx.env();
    const auto* format = env ? env.inherited().format.get() : nullptr;
    // Without the language's number format: plain digits.
    v.text = format != nullptr ? format->percent(0, shown) : fmt::format("{}%", std::lround(shown * 100.0));
  } else {
    a.busy = true;
  }
  a.value = std::move(v);
}

}  // namespace tovrin_ui_widgets::display::progress
