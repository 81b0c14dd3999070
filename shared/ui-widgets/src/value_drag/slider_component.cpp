#include "tovrin_ui_widgets/value_drag/slider_component.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::value_drag::slider::Slider>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::value_drag::slider::Slider>;

namespace tovrin_ui_widgets::value_drag::slider {

namespace {
namespace color = tovrin_ui_contract::style::color;

// What a press found when it began: the thumb or track it picked and the track fraction the value
// stood at; later passes of the drag read it.
struct Held {
  std::optional<track::PickHit> pick{};
  double start = 0.0;
  bool wheel = false;  // the open gesture is a wheel motion's, committed when it ends
  friend bool operator==(const Held&, const Held&) = default;
};
namespace draw = tovrin_ui_contract::primitives::draw;
namespace intent = tovrin_behavior::intent;
using tovrin_behavior::intent::NavMove;
using tovrin_theme::tokens::color::ColorToken;
using Phase = contract::steps::apply::GesturePhase;

// The step a move intent asks for, or none for the chords that give no step.
std::optional<StepDirection> slider_direction(const intent::Intent::Move& mv) {
  const bool ends = mv.mods.command != 0;
  switch (mv.move) {
    case NavMove::Left:
    case NavMove::Right:
      if (mv.mods.unit == intent::MoveMods::UNIT_WORD) return std::nullopt;
      if (ends) return mv.move == NavMove::Left ? StepDirection::ToStart : StepDirection::ToEnd;
      return mv.move == NavMove::Left ? StepDirection::Left : StepDirection::Right;
    case NavMove::Up:
    case NavMove::Down:
      if (mv.mods.alt != 0) return std::nullopt;
      if (ends) return mv.move == NavMove::Up ? StepDirection::ToStart : StepDirection::ToEnd;
      return mv.move == NavMove::Up ? StepDirection::Up : StepDirection::Down;
    case NavMove::PageUp:
    case NavMove::PageDown:
      if (ends || mv.mods.alt != 0) return std::nullopt;
      return mv.move == NavMove::PageUp ? StepDirection::PageUp : StepDirection::PageDown;
    case NavMove::Home:
    case NavMove::End:
      if (ends) return std::nullopt;
      return mv.move == NavMove::Home ? StepDirection::ToStart : StepDirection::ToEnd;
  }
  return std::nullopt;
}

// The track inside the content rectangle, inset by the knob so its centre reaches both ends.
track::TrackSpan slider_span(const gui::Rect& r, const SliderStyle& s, bool rtl) {
  return track::TrackSpan::of(r.min.x, r.max.x, 2.0F * s.track.knob_radius, rtl);
}

gui::Id held_key(gui::Id slider) { return slider.with(std::string_view("slider.held")); }

// The track fraction a drag from `origin` to `at` gives. From the thumb: the held start moved by the
// travel, a tenth of it with Alt and ten times with Shift, unbounded (the value clamps). From the
// track: the fraction under the pointer, or with Alt the start moved by a tenth of the travel.
double drag_fraction(const Held& held, const track::TrackSpan& span, float origin, float at,
                     const tovrin_keymap::chord::Mods& mods) {
  const bool on_track = !held.pick || held.pick->kind == track::PickHit::Kind::OnTrack;
  if (on_track) {
    const double now = std::clamp(span.fraction_at(at), 0.0, 1.0);
    if (!mods.alt) return now;
    return std::clamp(held.start + 0.1 * (now - span.fraction_at(origin)), 0.0, 1.0);
  }
  const double factor = mods.alt ? 0.1 : mods.shift ? 10.0 : 1.0;
  return held.start + factor * (span.fraction_at(at) - span.fraction_at(origin));
}

// A key step or assistive request closed whatever gesture was open.
void end_wheel(contract::CxCore& core, gui::Id id) {
  if (core.stage != nullptr) core.stage->slot<tovrin_ui_contract::runtime::memory::TRANSIENT, Held>(held_key(id)).wheel = false;
}

}  // namespace

std::string word_value(double v, std::optional<double> step) {
  const std::size_t decimals = step && std::isfinite(*step) && *step > 0.0 ? tovrin_behavior::codec::decimals_for_step(*step) : 1;
  return fmt::format("{:.{}f}", v, decimals);
}

tovrin_ui_contract::style::cache::Styled<SliderStyle> Slider::style(const SliderStyleKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  SliderStyle s;
  s.track = cx.track();
  s.knob = tovrin_ui_contract::style::look::StateColors::all(color::token(t, ColorToken::SurfaceKnob));
  s.knob_edge = tovrin_ui_contract::style::look::StateColors::all(color::token(t, ColorToken::LineKnobEdge));
  s.length = t.size.length.track;
  return {s, false};
}

tovrin_behavior::sense::Sense Slider::sense() const {
  using tovrin_behavior::sense::Sense;
  return Sense::FOCUS | Sense::WHEEL_Y | Sense::CLICK | Sense::DRAG;
}

gui::Vec2 Slider::measure(contract::MeasureCx<Slider>& m) const {
  const SliderStyle& s = m.style();
  return {std::max(s.length, 4.0F * s.track.knob_radius), 2.0F * s.track.knob_radius};
}

void Slider::parts(contract::cx::PartsCx& p, contract::Cx<Slider>& cx) const {
  using tovrin_behavior::sense::Sense;
  const gui::Rect r = p.rect();
  const SliderStyle& s = cx.style();
  const track::TrackSpan span = slider_span(p.content(), s, p.mirrored());
  const Scale scale = settled_scale();
  const double* v = cx.value();
  const double f = scale.fraction_of(v != nullptr ? *v : scale.min);
  const float x = span.x_of(f);
  const float k = s.track.knob_radius;
  Sense track_sense = Sense::CLICK | Sense::DRAG | Sense::TAKE_FOCUS;
  if (sets_on_press_) track_sense = track_sense | Sense::SETS_ON_PRESS;
  (void)p.part(tovrin_behavior::part::PartKey("track"), r).sense(track_sense).priority(1).third();
  const gui::Rect thumb{{std::max(r.min.x, x - k), r.min.y}, {std::min(r.max.x, x + k), r.max.y}};
  (void)p.part(tovrin_behavior::part::PartKey("thumb"), thumb).sense(Sense::DRAG | Sense::TAKE_FOCUS).priority(3).third();
}

void Slider::update(gui::Ui& ui, contract::Cx<Slider>& cx) const {
  contract::CxCore& core = contract::internal::core_of(cx);
  const Scale scale = settled_scale();
  const double* shown = cx.value();
  const std::optional<double> now = shown != nullptr ? std::optional<double>(*shown) : std::nullopt;

  // An assistive request sets at once, closing an open gesture first.
  if (core.intents.numeric_value) {
    const double requested = core.intents.numeric_value->second;
    core.intents.numeric_value.reset();
    if (cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing) cx.commit();
    end_wheel(core, cx.id());
    cx.set(assistive_value(scale, requested));
  }

  // Escape cancels an open gesture back to its start.
  for (auto& [item, taken] : core.intents.items) {
    if (taken || !std::holds_alternative<intent::Intent::Dismiss>(item.kind)) continue;
    if (cx.gesture() != Phase::Began && cx.gesture() != Phase::Changing) break;
    taken = true;
    cx.cancel(2);
  }

  // Step keys: each untaken step in turn, from the value the one before set.
  for (auto& [item, taken] : core.intents.items) {
    if (taken) continue;
    const auto* mv = std::get_if<intent::Intent::Move>(&item.kind);
    if (mv == nullptr) continue;
    const std::optional<StepDirection> dir = slider_direction(*mv);
    if (!dir) continue;
    taken = true;
    if (cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing) cx.commit();
    end_wheel(core, cx.id());
    const double* cur = cx.value();
    cx.set(key_step(scale, cur != nullptr ? std::optional<double>(*cur) : now, *dir, mv->mods.extend != 0, false));
  }

  // The wheel: each motion proposes in one gesture, committed when it ends, when the routing's
  // closing share comes after the latch, or earlier by a key step, press or assistive request.
  const bool rtl = ui.layout().prefer_right_to_left();
  Held* held_now = core.stage != nullptr
                       ? &core.stage->slot<tovrin_ui_contract::runtime::memory::TRANSIENT, Held>(held_key(cx.id()))
                       : nullptr;
  if (held_now != nullptr) {
    const gui::Rect at = cx.rect();
    namespace wheel = tovrin_ui_contract::runtime::wheel;
    wheel::Taker taker;
    taker.owner = cx.id();
    taker.rect = tovrin_behavior::geom::Rect{{at.min.x, at.min.y}, {at.max.x, at.max.y}};
    taker.notch = wheel::WheelNotch::points(1.0F);
    taker.horizontal = true;
    taker.vertical = true;
    taker.value = true;
    wheel::register_taker(ui.ctx(), taker);
    if (const auto share = wheel::take(ui.ctx(), cx.id())) {
      float d = std::isfinite(share->wheel.delta.y) ? share->wheel.delta.y : 0.0F;
      float raw = share->raw.y;
      if (d == 0.0F) {
        d = std::isfinite(share->wheel.delta.x) ? share->wheel.delta.x : 0.0F;
        raw = share->raw.x;
        if (rtl) d = -d;
      }
      const bool open = cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing;
      const bool ends = share->phase ? share->phase->ends() : d == 0.0F;
      if (ends) {
        if (open && held_now->wheel) cx.commit();
        held_now->wheel = false;
      } else {
        if (share->phase && share->phase->touch == 0 && open && held_now->wheel) cx.commit();
        if (d != 0.0F) {
          const float lines = share->unit == wheel::Unit::Lines && std::isfinite(raw) ? std::fabs(raw) : 1.0F;
          const double* cur = cx.value();
          cx.propose(wheel_step(scale, cur != nullptr ? std::optional<double>(*cur) : now, std::nullopt, d, lines,
                                share->wheel.mods[3] != 0, share->wheel.mods[2] != 0));
          held_now->wheel = !cx.states().down_on;
        }
      }
    }
  }

  // The pointer: a press on the track puts the value under it, one on the thumb keeps its grab
  // offset and moves by the pointer's travel; the release commits.
  if (!core.response) return;
  const track::TrackSpan span = slider_span(cx.content_rect(), cx.style(), ui.layout().prefer_right_to_left());
  // The framework's press, not the toolkit's button: Escape or a lost capture ends it while the
  // button is still held, and the drag must not start again from there.
  if (cx.states().down_on && core.press.pos && core.stage != nullptr) {
    const gui::Pos2 at = *core.press.pos;
    const float origin = at.x - core.press.delta.x;
    Held& held = core.stage->slot<tovrin_ui_contract::runtime::memory::TRANSIENT, Held>(held_key(cx.id()));
    if (core.press.phase == tovrin_ui_contract::primitives::sensing::Phase::Pressed || !held.pick) {
      const double start = scale.fraction_of(now.value_or(scale.middle()));
      const float thumb = span.x_of(start);
      const track::Pick pick{.radius = cx.style().track.knob_radius};
      const auto hit = pick.press(std::span<const float>(&thumb, 1), origin);
      // A press ends the wheel's gesture before it opens its own.
      if (held.wheel && (cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing)) cx.commit();
      held = Held{hit ? hit->first : track::PickHit{}, start};
    }
    cx.propose(track::pointer_value(scale, {}, span.length(), drag_fraction(held, span, origin, at.x, core.press.mods)));
  } else if ((cx.gesture() == Phase::Began || cx.gesture() == Phase::Changing) &&
             (held_now == nullptr || !held_now->wheel)) {
    cx.commit();
  }
}

void Slider::paint(contract::steps::paint::PaintUi& p, contract::Cx<Slider>& cx) const {
  const auto& env = p.env();
  if (!env || !env.inherited().tokens) return;
  const SliderStyle& s = cx.style();
  const gui::Rect r = cx.content_rect();
  const bool rtl = p.ui().layout().prefer_right_to_left();
  const track::TrackSpan span = slider_span(r, s, rtl);
  const Scale scale = settled_scale();
  const double* v = cx.value();
  const double f = v != nullptr ? scale.fraction_of(*v) : 0.0;
  const float mid = (r.min.y + r.max.y) * 0.5F;
  const float g = std::max(s.track.groove, 1.0F);
  const contract::Motion motion = cx.motion();
  const tovrin_theme::stateful::Mix mix{motion.hover, motion.press, motion.on};
  const auto& tokens = *env.inherited().tokens;
  draw::SharedNotes notes;
  const draw::Draw d{p.ui().painter(), notes, tokens};
  const auto rect = [&](float x0, float x1, float h) {
    return draw::PaintShape{draw::PlacedRect{s.track.radius, gui::Rect{{std::min(x0, x1), mid - h * 0.5F}, {std::max(x0, x1), mid + h * 0.5F}}}};
  };
  d.paint_placed(rect(span.start, span.end, g), s.track.track.resolve(motion.mode, {}, mix), std::nullopt,
                 gui::StrokeKind::Inside);
  const float x = span.x_of(f);
  // A mixed value shows no fill and no thumb position of its own: the thumb rests at the start.
  if (v != nullptr) {
    d.paint_placed(rect(rtl ? span.end : span.start, x, g), s.track.fill.resolve(motion.mode, {}, mix), std::nullopt,
                   gui::StrokeKind::Inside);
  }
  const float k = s.track.knob_radius;
  const auto knob = static_cast<std::uint8_t>(std::clamp(std::round(k), 0.0F, 255.0F));
  d.paint_placed(draw::PaintShape{draw::PlacedRect{gui::CornerRadius::same(knob), gui::Rect{{x - k, mid - k}, {x + k, mid + k}}}},
                 s.knob.resolve(motion.mode, {}, mix),
                 gui::Stroke{s.track.stroke, s.knob_edge.resolve(motion.mode, {}, mix)}, gui::StrokeKind::Inside);
}

void Slider::access(tovrin_ui_contract::runtime::access::Access& a, const contract::Cx<Slider>& cx) const {
  const Scale scale = settled_scale();
  tovrin_ui_contract::runtime::access::ValueFacts facts;
  facts.min = scale.min;
  facts.max = scale.max;
  // Without a step, assistive steps move by a hundredth of the range.
  facts.step = scale.step ? *scale.step : (scale.max - scale.min) * 0.01;
  if (const double* v = cx.value()) {
    facts.value = *v;
    facts.text = word_value(*v, scale.step);
  }
  a.value = std::move(facts);
}

std::optional<double> Slider::reset_value() const {
  if (!reset_) return std::nullopt;
  return assistive_value(settled_scale(), *reset_);
}

std::string Slider::reset_text(double v) const { return word_value(v, settled_scale().step); }

contract::EditResponse<double> Slider::finish(contract::Cx<Slider>&& cx) && { return std::move(cx).edit_response(*this); }

}  // namespace tovrin_ui_widgets::value_drag::slider
