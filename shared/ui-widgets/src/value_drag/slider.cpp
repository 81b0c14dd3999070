#include "tovrin_ui_widgets/value_drag/slider.hpp"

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

#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::value_drag::slider::Slider);

namespace tovrin_ui_widgets::value_drag::slider {

using namespace tovrin_ui_contract::widget;

namespace {
namespace color = tovrin_ui_contract::runtime::theme::color;

// What a press found when it began: the thumb or track it picked and the track fraction the value
// stood at; later passes of the drag read it.
struct Held {
  std::optional<track::PickHit> pick{};
  double start = 0.0;
  bool wheel = false;      // the open gesture is a wheel motion's, committed when it ends
  bool off_track = false;  // the press began on the mark labels and moves nothing
  friend bool operator==(const Held&, const Held&) = default;
};
namespace draw = tovrin_ui_contract::primitives::draw;
namespace intent = tovrin_behavior::intent;
using tovrin_behavior::intent::NavMove;
using tovrin_theme::tokens::color::ColorToken;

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

// A press on the thumb or the track while it lasts: where the pointer is, where the press began,
// its first pass and its modifiers. The thumb lies over the track and wins.
struct PartPress {
  gui::Pos2 at{};
  gui::Pos2 origin{};
  bool first = false;
  tovrin_keymap::chord::Mods mods{};
};
std::optional<PartPress> part_press(const Cx<Slider>& cx) {
  for (const std::string_view name : {std::string_view("thumb"), std::string_view("track")}) {
    const auto* r = cx.part(tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(name), std::nullopt});
    if (r == nullptr || !r->pos) continue;
    const PressPhase ph = r->press.phase;
    if (ph != PressPhase::Pressed && ph != PressPhase::Held && ph != PressPhase::DragStarted && ph != PressPhase::Dragging) continue;
    return PartPress{{r->pos->x, r->pos->y}, {r->press.origin.x, r->press.origin.y}, ph == PressPhase::Pressed, r->press.mods};
  }
  return std::nullopt;
}

// A key step or assistive request closed whatever gesture was open.
// The held state as the last pass left it, read without staging it: a slider nobody holds keeps
// no memory entry of its own.
Held kept_held(const RunCx& cx, gui::Id id) {
  return cx.memory() != nullptr ? cx.memory()->recall<Held>(held_key(id)) : Held{};
}
Held& staged_held(const RunCx& cx, gui::Id id) {
  return cx.memory()->slot<tovrin_ui_contract::runtime::memory::TRANSIENT, Held>(held_key(id));
}

void end_wheel(const RunCx& cx, gui::Id id) {
  if (cx.memory() != nullptr && kept_held(cx, id).wheel) staged_held(cx, id).wheel = false;
}

}  // namespace

std::string word_value(double v, std::optional<double> step, const tovrin_i18n::format::Format* format) {
  const std::size_t decimals = step && std::isfinite(*step) && *step > 0.0 ? tovrin_behavior::codec::decimals_for_step(*step) : 1;
  if (format != nullptr) return format->number(decimals, v);
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-\u221e" : "\u221e";
  return fmt::format("{:.{}f}", v, decimals);
}

Styled<SliderStyle> Slider::style(const SliderStyleKey& key, const StyleCx& cx) {
  namespace surface = tovrin_ui_contract::style::surface;
  const auto& t = cx.tokens();
  const bool medium = cx.size() == ControlSize::Medium;
  SliderStyle s;
  s.thumb = surface::surface_style(t, SurfaceKind::Knob);
  s.thumb.radius = gui::CornerRadius::same(surface::radius_byte(t.shape.radius.pill));
  s.thumb_disabled = s.thumb;
  s.thumb_disabled.shadow = std::nullopt;
  s.thumb_disabled.fill = color::mix(s.thumb.fill, token(t, ColorToken::StateDisabledFill), 0.5F);
  const gui::Color32 divider = token(t, ColorToken::LineDivider);
  using Surface = SliderStyle::ThumbSurface;
  if (auto* line = std::get_if<Surface::Line>(&s.thumb_disabled.edge)) line->color = divider;
  if (auto* bevel = std::get_if<Surface::Bevel>(&s.thumb_disabled.edge)) bevel->light = bevel->dark = divider;
  s.track = cx.track();
  const gui::Color32 clear = gui::Color32::transparent();
  const gui::Color32 soft = token(t, ColorToken::AccentSoft);
  s.ring = ThumbRing{StateColors{clear, soft, soft, clear, {}, {}}, t.stroke.thick, t.space.gap.tight};
  s.text[0] = TextLook{StateColors::all(token(t, ColorToken::TextMuted)), std::nullopt, TextRole::Body};
  s.label_gap = t.space.gap.tight;
  s.snap = t.size.handle.md;
  s.icon = medium ? t.size.icon.md : t.size.icon.sm;
  if (t.shape.knob == tovrin_theme::tokens::KnobShape::Tab) {
    s.thumb_width = 0.625F * s.icon;
    s.thumb_height = s.icon;
  } else {
    s.thumb_width = s.thumb_height = medium ? t.size.icon.glyph_md : t.size.icon.glyph_sm;
  }
  s.height = cx.control_height();
  s.length = key.length == SliderLength::Short ? t.size.length.short_ : t.size.length.track;
  s.ramp_bar = t.size.ramp.bar;
  s.tick = t.stroke.thin;
  s.thick = t.stroke.thick;
  s.marker = token(t, ColorToken::StatusWarnFg);
  s.focus_ring = {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
  return {s, false};
}

StyleMetrics SliderStyle::metrics() const {
  StyleMetrics m;
  m.least_width = 0.0F;
  m.min_width = length;
  m.min_height = height;
  return m;
}

TrackGeometry TrackGeometry::of(gui::Rect r, const SliderStyle& s, const Marks& marks, bool rtl) {
  TrackGeometry g;
  if (!marks.laid.empty()) {
    float tallest = 0.0F;
    for (const LaidLabel& l : marks.laid) tallest = std::max(tallest, l.size.y);
    g.band = tallest + s.track.gap + marks.gap;
  }
  g.cy = (r.min.y + (r.max.y - g.band)) * 0.5F;
  g.span = track::TrackSpan::of(r.min.x, r.max.x, s.thumb_width, rtl);
  g.area = gui::Rect{r.min, {r.max.x, std::max(r.min.y, r.max.y - g.band)}};
  return g;
}

void Slider::lay_labels(const gui::Ui& ui, const SliderStyle& s, std::optional<float> width) const {
  marks_.gap = s.label_gap;
  marks_.snap = s.snap;
  marks_.laid.clear();
  if (marks_.labels.empty()) return;
  const auto env = Env::of(ui);
  const auto& inherited = env.inherited();
  static const tovrin_i18n::words::Words no_words{};
  const tovrin_i18n::words::Words& words = inherited.words ? *inherited.words : no_words;
  RunLook look;
  look.tokens = inherited.tokens.get();
  look.ink = s.text[0].ink.rest;
  look.stack_facts = font_stack_facts(ui.ctx());
  look.rtl = ui.layout().prefer_right_to_left();
  const float room = width && std::isfinite(*width) ? std::max(0.0F, *width) : std::numeric_limits<float>::infinity();
  marks_.laid.reserve(marks_.labels.size());
  for (const auto& [value, label] : marks_.labels) {
    LaidLabel laid{value, label.text(words), {}, {}};
    TextRun run;
    run.spans.push_back(Span::owned(laid.text));
    run = TextRun::with_role(std::move(run), s.text[0].role);
    laid.layout = run.layout(ui.ctx(), look, room);
    if (laid.layout.laid_out) laid.size = laid.layout.laid_out->rect.size();
    marks_.laid.push_back(std::move(laid));
  }
}

tovrin_behavior::sense::Sense Slider::sense() const {
  using tovrin_behavior::sense::Sense;
  // Presses and drags arrive through the track and the thumb.
  return Sense::FOCUS | Sense::WHEEL_Y;
}

gui::Vec2 Slider::measure(MeasureCx<Slider>& m) const {
  const SliderStyle& s = m.style();
  lay_labels(m.ui, s, m.has_width() ? std::optional<float>(m.width()) : std::nullopt);
  float height = s.icon;
  if (!marks_.laid.empty()) {
    float tallest = 0.0F;
    for (const LaidLabel& l : marks_.laid) tallest = std::max(tallest, l.size.y);
    height += tallest + s.track.gap + marks_.gap;
  }
  // The measure that lets a body shrink its children asks for the least width.
  const float width = m.call().kind == contract::run::RoomKind::Least ? 0.0F : s.length;
  return {width, height};
}

// The keys that serve the track and the thumb.
constexpr std::string_view KEY_HINT = "the arrow keys step the value";

void Slider::parts(PartsCx& p, Cx<Slider>& cx) const {
  using tovrin_behavior::sense::Sense;
  const gui::Rect r = p.rect();
  const SliderStyle& s = cx.style();
  lay_labels(p.ui(), s, r.width());
  const TrackGeometry g = TrackGeometry::of(p.content(), s, marks_, p.mirrored());
  const Scale scale = settled_scale();
  const double* v = cx.value();
  const double f = v != nullptr ? scale.fraction_of(*v) : 0.0;
  const float x = g.span.x_of(f);
  const float half = s.thumb_width * 0.5F;
  if (groove_painter_) {
    const float h = pointer_thumb_ ? s.ramp_bar : s.track.ramp_groove;
    (void)p.part(tovrin_behavior::part::PartKey("groove"),
                 gui::Rect{{g.span.start < g.span.end ? g.span.start : g.span.end, g.cy - h * 0.5F},
                           {std::max(g.span.start, g.span.end), g.cy + h * 0.5F}});
  }
  Sense track_sense = Sense::CLICK | Sense::DRAG | Sense::TAKE_FOCUS;
  if (sets_on_press_) track_sense = track_sense | Sense::SETS_ON_PRESS;
  const gui::Rect area{r.min, {r.max.x, std::max(r.min.y, r.max.y - g.band)}};
  (void)p.part(tovrin_behavior::part::PartKey("track"), area).sense(track_sense).priority(1).command(KEY_HINT);
  const gui::Rect thumb{{std::max(r.min.x, x - half), area.min.y}, {std::min(r.max.x, x + half), area.max.y}};
  (void)p.part(tovrin_behavior::part::PartKey("thumb"), thumb)
      .sense(Sense::DRAG | Sense::TAKE_FOCUS)
      .priority(3)
      .command(KEY_HINT);
}

void Slider::update(gui::Ui&, Cx<Slider>& cx) const {
  const Scale scale = settled_scale();
  const double* shown = cx.value();
  const std::optional<double> now = shown != nullptr ? std::optional<double>(*shown) : std::nullopt;

  // An assistive request sets at once, closing an open gesture first.
  if (cx.intents().numeric_value) {
    const double requested = cx.intents().numeric_value->second;
    cx.intents().numeric_value.reset();
    if (cx.gesture_open()) cx.commit();
    end_wheel(cx, cx.id());
    cx.set(assistive_value(scale, requested));
  }

  // Escape cancels an open gesture back to its start.
  for (auto& [item, taken] : cx.intents().items) {
    if (taken || !std::holds_alternative<intent::Intent::Dismiss>(item.kind)) continue;
    if (!cx.gesture_open()) break;
    taken = true;
    cx.cancel(tovrin_behavior::value::CancelReason::Escaped);
  }

  // Step keys: each untaken step in turn, from the value the one before set.
  for (auto& [item, taken] : cx.intents().items) {
    if (taken) continue;
    const auto* mv = std::get_if<intent::Intent::Move>(&item.kind);
    if (mv == nullptr) continue;
    const std::optional<StepDirection> dir = slider_direction(*mv);
    if (!dir) continue;
    taken = true;
    if (cx.gesture_open()) cx.commit();
    end_wheel(cx, cx.id());
    const double* cur = cx.value();
    cx.set(key_step(scale, cur != nullptr ? std::optional<double>(*cur) : now, *dir, mv->mods.extend != 0, false));
  }

  // The wheel: each motion proposes in one gesture, committed when it ends, when the routing's
  // closing share comes after the latch, or earlier by a key step, press or assistive request.
  const bool rtl = cx.mirrored();
  // An open wheel gesture keeps its flag staged from pass to pass until it ends.
  bool wheel_open = kept_held(cx, cx.id()).wheel;
  if (wheel_open) (void)staged_held(cx, cx.id());
  if (cx.memory() != nullptr) {
    if (const auto share = cx.value_wheel()) {
      float d = std::isfinite(share->wheel.delta.y) ? share->wheel.delta.y : 0.0F;
      float raw = share->raw.y;
      if (d == 0.0F) {
        d = std::isfinite(share->wheel.delta.x) ? share->wheel.delta.x : 0.0F;
        raw = share->raw.x;
        if (rtl) d = -d;
      }
      const bool open = cx.gesture_open();
      const bool ends = share->phase ? share->phase->ends() : d == 0.0F;
      if (ends) {
        if (open && wheel_open) cx.commit();
        if (wheel_open) staged_held(cx, cx.id()).wheel = false;
        wheel_open = false;
      } else {
        if (share->phase && share->phase->touch == gui::TouchPhase::Start && open && wheel_open) cx.commit();
        if (d != 0.0F) {
          const float lines = share->unit == WheelUnit::Lines && std::isfinite(raw) ? std::fabs(raw) : 1.0F;
          const double* cur = cx.value();
          cx.propose(slider::wheel_step(scale, cur != nullptr ? std::optional<double>(*cur) : now, wheel_step_, d, lines,
                                share->wheel.mods[3] != 0, share->wheel.mods[2] != 0));
          wheel_open = !part_press(cx);
          staged_held(cx, cx.id()).wheel = wheel_open;
        }
      }
    }
  }

  // The pointer: a press on the track puts the value under it, one on the thumb keeps its grab
  // offset and moves by the pointer's travel; the release commits.
  if (!cx.toolkit_response()) return;
  const TrackGeometry geo = TrackGeometry::of(cx.content_rect(), cx.style(), marks_, cx.mirrored());
  const track::TrackSpan& span = geo.span;
  // The framework's press, not the toolkit's button: Escape or a lost capture ends it while the
  // button is still held, and the drag must not start again from there.
  const std::optional<PartPress> press = part_press(cx);
  if (press && cx.memory() != nullptr) {
    const gui::Pos2 at = press->at;
    const float origin = press->origin.x;
    Held& held = staged_held(cx, cx.id());
    if (press->first || (!held.pick && !held.off_track)) {
      // A press on the mark labels below the track is not a press on the track.
      if (press->origin.y > geo.area.max.y) {
        held = Held{std::nullopt, 0.0, held.wheel, true};
        return;
      }
      const double start = scale.fraction_of(now.value_or(scale.middle()));
      const float thumb = span.x_of(start);
      const track::Pick pick{.radius = cx.style().thumb_width * 0.5F, .stack = cx.style().thumb_width};
      const auto hit = pick.press(std::span<const float>(&thumb, 1), origin);
      // A press ends the wheel's gesture before it opens its own.
      if (held.wheel && cx.gesture_open()) cx.commit();
      held = Held{hit ? hit->first : track::PickHit{}, start, false, false};
    }
    if (held.off_track) return;
    const track::MarkValues marks{marks_.values, marks_.snap};
    cx.propose(track::pointer_value(scale, marks, span.length(), drag_fraction(held, span, origin, at.x, press->mods)));
  } else if ((cx.gesture_open()) &&
             !wheel_open) {
    cx.commit();
  }
}

void ThumbRing::paint_pointer(const ThumbRing& ring, const Draw& d, std::span<const gui::Pos2> points,
                              gui::Color32 color) {
  if (color.a == 0 || points.size() < 3) return;
  const gui::Pos2 a = points[0];
  const gui::Pos2 b = points[1];
  const gui::Pos2 c = points[2];
  const auto dist = [](gui::Pos2 p, gui::Pos2 q) { return std::hypot(p.x - q.x, p.y - q.y); };
  const float la = dist(b, c);
  const float lb = dist(a, c);
  const float lc = dist(a, b);
  const float per = la + lb + lc;
  // The inradius of a triangle whose side BC is horizontal.
  const float r = per > 0.0F ? (b.y - a.y) * (std::max(b.x, c.x) - std::min(b.x, c.x)) / per : 0.0F;
  std::vector<gui::Pos2> grown(points.begin(), points.end());
  if (per > 0.0F && r > 0.0F) {
    const gui::Pos2 in{(la * a.x + lb * b.x + lc * c.x) / per, (la * a.y + lb * b.y + lc * c.y) / per};
    const float k = (r + ring.width) / r;
    for (gui::Pos2& p : grown) p = gui::Pos2{in.x + (p.x - in.x) * k, in.y + (p.y - in.y) * k};
  }
  d.paint_placed(PaintShape{draw::PlacedPolygon{std::move(grown)}}, color, std::nullopt, gui::StrokeKind::Middle);
}

void Slider::paint(PaintUi& p, Cx<Slider>& cx) const {
  // The track places its pieces for either direction itself.
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight);
  const SliderStyle& s = cx.style();
  const gui::Rect r = cx.content_rect();
  const bool rtl = cx.mirrored();
  const TrackGeometry geo = TrackGeometry::of(r, s, marks_, rtl);
  const track::TrackSpan& span = geo.span;
  const Scale scale = settled_scale();
  const double* v = cx.value();
  const auto in_range = [&](double x) { return x >= scale.min && x <= scale.max; };
  const float cy = geo.cy;
  const float g = s.track.groove;
  const float m = s.track.gap;
  const Motion motion = cx.motion();
  const tovrin_theme::stateful::Mix mix{motion.hover, motion.press, motion.on};
  const auto band = [&](float x0, float x1, float top, float bottom) {
    const auto radius = gui::CornerRadius::same(
        static_cast<std::uint8_t>(std::clamp(std::round(g * 0.5F), 0.0F, 255.0F)));
    return PaintShape{PlacedRect{radius, gui::Rect{{std::min(x0, x1), top}, {std::max(x0, x1), bottom}}}};
  };
  const float x = span.x_of(v != nullptr ? scale.fraction_of(*v) : 0.0);

  // The groove and fill, or the caller's painter in their place.
  const bool has_painter = static_cast<bool>(groove_painter_);
  if (has_painter) {
    GroovePainter painter = std::move(groove_painter_);
    painter(p, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("groove"), std::nullopt});
  } else {
    d.paint_placed(band(span.start, span.end, cy - g * 0.5F, cy + g * 0.5F), s.track.track.resolve(motion.mode, {}, mix),
                   std::nullopt, gui::StrokeKind::Inside);
    if (show_fill_ && v != nullptr) {
      d.paint_placed(band(rtl ? span.end : span.start, x, cy - g * 0.5F, cy + g * 0.5F),
                     s.track.fill.resolve(motion.mode, {}, mix), std::nullopt, gui::StrokeKind::Inside);
    }
  }

  // Ticks: N equal divisions of the track, then one per mark inside the range.
  const gui::Color32 mark_ink = s.track.fourth.resolve(motion.mode, {}, mix);
  const auto tick = [&](float at) {
    d.paint_placed(
        PaintShape{PlacedRect{
            {}, gui::Rect{{at - s.tick * 0.5F, cy + g * 0.5F + m}, {at + s.tick * 0.5F, cy + g * 0.5F + 2.0F * m}}}},
        mark_ink, std::nullopt, gui::StrokeKind::Inside);
  };
  if (marks_.every > 0) {
    for (std::uint32_t i = 0; i <= marks_.every; ++i) tick(span.x_of(static_cast<double>(i) / marks_.every));
  }
  for (const double value : marks_.values) {
    if (in_range(value)) tick(span.x_of(scale.fraction_of(value)));
  }

  // Mark labels, kept from this pass's parts step, clamped inside the rectangle.
  const float label_top = cy + g * 0.5F + 2.0F * m + marks_.gap;
  for (const LaidLabel& l : marks_.laid) {
    if (!in_range(l.value) || !l.layout.laid_out) continue;
    const float at = span.x_of(scale.fraction_of(l.value));
    const float left = std::clamp(at - l.size.x * 0.5F, r.min.x, std::max(r.min.x, r.max.x - l.size.x));
    d.galley(l.layout, gui::Pos2{left, label_top});
  }

  // Marker lines across the track.
  if (markers_) {
    for (const double value : {markers_->first, markers_->second}) {
      if (!in_range(value)) continue;
      const float at = span.x_of(scale.fraction_of(value));
      d.paint_placed(
          PaintShape{draw::PlacedPolyline{{{at, cy - s.thumb_height * 0.5F}, {at, cy + s.thumb_height * 0.5F}}}},
          std::nullopt, gui::Stroke{s.tick, s.marker}, gui::StrokeKind::Middle);
    }
  }

  // The thumb, lit while a press or drag holds it.
  const Held held = kept_held(cx, cx.id());
  const bool open = cx.gesture_open();
  const bool engaged = (open && held.pick) || part_press(cx).has_value();
  const tovrin_theme::stateful::Mix thumb_mix{motion.hover, engaged ? 1.0F : motion.press, 0.0F};
  const bool disabled = motion.mode == tovrin_theme::stateful::STATE_DISABLED;
  const SliderStyle::ThumbSurface& knob = disabled ? s.thumb_disabled : s.thumb;
  const gui::Color32 ring = s.ring.color.resolve(motion.mode, {}, thumb_mix);
  const float w = s.thumb_width;
  if (!pointer_thumb_) {
    const gui::Rect thumb{{x - w * 0.5F, cy - s.thumb_height * 0.5F}, {x + w * 0.5F, cy + s.thumb_height * 0.5F}};
    if (ring.a != 0) {
      const float e = s.ring.width * 0.5F + s.ring.gap;
      const auto grow = [&](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(c) + e), 0.0F, 255.0F));
      };
      const gui::CornerRadius cr{grow(knob.radius.nw), grow(knob.radius.ne), grow(knob.radius.sw), grow(knob.radius.se)};
      d.paint_placed(
          PaintShape{PlacedRect{cr, gui::Rect{{thumb.min.x - e, thumb.min.y - e}, {thumb.max.x + e, thumb.max.y + e}}}},
          std::nullopt, gui::Stroke{s.thick, ring}, gui::StrokeKind::Middle);
    }
    // One list for the thread: a steady frame paints its thumbs without allocating.
    thread_local std::vector<gui::Shape> shapes;
    shapes.clear();
    knob.append_shapes(shapes, std::nullopt, thumb, tovrin_ui_contract::style::surface_shapes::Corners::All, rtl,
                       p.ui().painter().pixels_per_point());
    for (gui::Shape& shape : shapes) p.ui().painter().add(std::move(shape));
    shapes.clear();
    return;
  }
  const float h = has_painter ? s.ramp_bar : g;
  const std::array<gui::Pos2, 3> tri{gui::Pos2{x, cy + h * 0.5F}, gui::Pos2{x + w * 0.5F, cy + h * 0.5F + w * 0.5F},
                                     gui::Pos2{x - w * 0.5F, cy + h * 0.5F + w * 0.5F}};
  ThumbRing::paint_pointer(s.ring, d, tri, ring);
  std::optional<gui::Color32> edge;
  if (const auto* line = std::get_if<SliderStyle::ThumbSurface::Line>(&knob.edge)) edge = line->color;
  if (const auto* bevel = std::get_if<SliderStyle::ThumbSurface::Bevel>(&knob.edge)) edge = bevel->dark;
  d.paint_placed(PaintShape{draw::PlacedPolygon{{tri.begin(), tri.end()}}}, knob.fill,
                 gui::Stroke{s.tick, edge.value_or(knob.fill)}, gui::StrokeKind::Middle);
}

void Slider::access(Access& a, const Cx<Slider>& cx) const {
  const Scale scale = settled_scale();
  ValueFacts facts;
  facts.min = scale.min;
  facts.max = scale.max;
  // Without a step, assistive steps move by a hundredth of the range.
  facts.step = scale.step ? *scale.step : (scale.max - scale.min) * 0.01;
  if (const double* v = cx.value()) facts.value = *v;
  if (auto text = value_text(cx)) facts.text = std::move(*text);
  a.value = std::move(facts);
}

std::optional<std::string> Slider::value_text(const Cx<Slider>& cx) const {
  const double* v = cx.value();
  if (v == nullptr) return std::nullopt;
  const auto& inherited = cx.env().inherited();
  if (value_label_) {
    static const tovrin_i18n::words::Words no_words{};
    return value_label_->text(inherited.words ? *inherited.words : no_words);
  }
  return word_value(*v, settled_scale().step, inherited.format.get());
}

std::optional<double> Slider::reset_value() const {
  if (!reset_) return std::nullopt;
  return assistive_value(settled_scale(), *reset_);
}

std::string Slider::reset_text(double v) const { return word_value(v, settled_scale().step); }

}  // namespace tovrin_ui_widgets::value_drag::slider
