/*
 * Turns the toolkit's raw pointer input into one snapshot per pass and viewport, and keeps what
 * must outlive a pass, such as click runs, touches and press holds, in a per-viewport Memory.
 * begin builds the snapshot, adding pen data and a pointer from another window, and then settles
 * what lies under the pointer and whether a press is captured. Readers get shared handles or
 * copies; before begin has run in a pass they still see the previous pass's record. Press capture
 * and cancellation are stamped with pass numbers, so old marks lapse by themselves.
 */
#include "tovrin_ui_contract/runtime/pointer.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "runtime/frame/pointer_frame.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pen_input.hpp"
#include "runtime/pointer/records.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::pointer {

namespace {

using PointerStore = frame::PerViewport<frame::Stamped<std::shared_ptr<PassPointer>>>;
using toolkit::input::PointerInput;

constexpr double DOUBLE_CLICK_GAP = 0.3;  // seconds between the presses of one click run
constexpr float TAP_SLOP = 16.0F;         // points a finger may move and still tap
constexpr double TAP_TIME = 0.5;          // seconds a tap may last
// Keeps the finger count within the 8-bit field of Tap.
constexpr std::size_t MAX_FINGERS = 255;

// The previous pass's record stays until this pass installs its own.
constexpr auto keep_record = [](std::shared_ptr<PassPointer>&, bool) noexcept {};

gui::ViewportId viewport_of(const gui::Context& ctx) { return toolkit::pass::current_viewport(ctx); }

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Mods merged(Mods a, Mods b) {
  return {.cmd = a.cmd || b.cmd, .ctrl = a.ctrl || b.ctrl, .alt = a.alt || b.alt, .shift = a.shift || b.shift};
}

bool is_sample(const PointerEvent& e) {
  return std::holds_alternative<PointerEvent::Moved>(e.kind) || std::holds_alternative<PointerEvent::Hovered>(e.kind) ||
         std::holds_alternative<PointerEvent::Dragged>(e.kind);
}

// Kinds without a position give a default Point, so the result means something only for events
// that is_sample accepts.
Point sample_pos(const PointerEvent& e) {
  return std::visit(
      [](const auto& k) -> Point {
        if constexpr (requires { k.pos; }) {
          return k.pos;
        } else {
          return {};
        }
      },
      e.kind);
}

// Click counting over the pass's events, which carry their counts on into the snapshot.
void count_clicks(Memory& m, std::vector<PointerEvent>& events, const PointerFrame& f) {
  for (PointerEvent& e : events) {
    if (is_sample(e)) {
      // Moving past the slop during a press ends the click run. Clearing `click_mods` is the mark
      // for it, since a run continues only while that is set.
      if (m.press_down && m.click_mods && distance(m.click_pos, sample_pos(e)) > f.click_slop) m.click_mods.reset();
    } else if (auto* p = std::get_if<PointerEvent::Pressed>(&e.kind)) {
      const Mods pm = f.press_mods.value_or(f.mods);
      // A run goes on with the same modifiers, a small enough gap and a near enough position.
      // Presses on one spot at 10.0, 10.2 and 10.6 seconds count 1, 2, 1, because the last gap of
      // 0.4 exceeds 0.3.
      const bool goes_on = m.click_mods && *m.click_mods == pm && p->time - m.click_time <= DOUBLE_CLICK_GAP &&
                           distance(p->pos, m.click_pos) <= f.click_slop;
      m.click_count = goes_on ? m.click_count + 1 : 1;
      m.click_pos = p->pos;
      m.click_time = p->time;
      m.click_mods = pm;
      m.press_down = true;
      // Every button's press advances the run, but only primary presses carry the count.
      if (p->button == PointerButton::Primary) p->clicks = m.click_count;
    } else if (!std::holds_alternative<PointerEvent::Gone>(e.kind)) {
      m.press_down = false;
    }
  }
}

// Also forgets fingers that are still down, so their later moves and ends are ignored until a new
// touch starts.
void reset_touches(Memory& m) {
  m.touch_ids.clear();
  m.touch_starts.clear();
  m.max_fingers = 0;
  m.gesture_start = 0.0;
  m.gesture_spoiled = false;
}

// Averages where the fingers landed, not where they are. Lifted fingers keep their starts, so the
// centre is still known when the last one goes: (10, 20) and (30, 40) give (20, 30).
std::optional<Point> starts_centroid(const Memory& m) {
  if (m.touch_starts.empty()) return std::nullopt;
  Point sum{};
  for (const auto& [id, p] : m.touch_starts) sum = {sum.x + p.x, sum.y + p.y};
  const auto n = static_cast<float>(m.touch_starts.size());
  return Point{sum.x / n, sum.y / n};
}

struct Touched {
  std::optional<Tap> tap;
  bool finger_joined = false;
};

// The two-finger tap tracker over the pass's touches.
Touched track_touches(const gui::Context& ctx, Memory& m, const PointerInput& in) {
  Touched out;
  for (const auto& t : in.touches) {
    // Used only by the move and end cases. A start can clear or grow the list, which invalidates
    // this iterator, so that case searches again.
    const auto down = std::find(m.touch_ids.begin(), m.touch_ids.end(), t.id);
    switch (t.phase) {
      case gui::TouchPhase::Start:
        // The first finger opens a new gesture and clears starts, maximum and spoiled mark left by
        // the one before.
        if (m.touch_ids.empty()) {
          reset_touches(m);
          m.gesture_start = in.time;
        }
        if (std::find(m.touch_ids.begin(), m.touch_ids.end(), t.id) == m.touch_ids.end()) {
          // Only a finger landing while another is down counts as joining; cancel_of_pass reports
          // it as a second touch.
          if (!m.touch_ids.empty()) out.finger_joined = true;
          m.touch_ids.push_back(t.id);
          m.touch_starts.emplace_back(t.id, t.pos);
        }
        m.max_fingers = std::max(m.max_fingers, m.touch_ids.size());
        break;
      case gui::TouchPhase::Move:
        if (down == m.touch_ids.end()) break;
        for (const auto& [id, start] : m.touch_starts) {
          // One finger straying too far from its start spoils the gesture for all of them, even if
          // it returns.
          if (id == t.id && distance(start, t.pos) > TAP_SLOP) m.gesture_spoiled = true;
        }
        break;
      case gui::TouchPhase::End:
      case gui::TouchPhase::Cancel: {
        // A touch that is not down ends nothing: a stray end after a tap must not tap again.
        if (down == m.touch_ids.end()) break;
        m.touch_ids.erase(down);
        // Each lift is tested, not only the last. Measured from the first finger's landing at 1.0,
        // a lift at 1.3 is in time and one at 1.6 spoils the gesture.
        m.gesture_spoiled = m.gesture_spoiled || t.phase == gui::TouchPhase::Cancel || in.time - m.gesture_start > TAP_TIME;
        // The tap comes when the last finger lifts, if two or more were down at once at some
        // moment.
        if (!m.gesture_spoiled && m.touch_ids.empty() && m.max_fingers >= 2) {
          const auto centre = starts_centroid(m);
          out.tap = Tap{*centre, static_cast<std::uint8_t>(std::min(m.max_fingers, MAX_FINGERS))};
        }
        break;
      }
    }
  }
  // Checked after the loop, at the centre the tap would have.
  if (out.tap && !sampler::wheel_allowed(ctx, out.tap->pos)) out.tap.reset();
  // A gesture over what a sampler covers never becomes a tap.
  if (!m.touch_ids.empty()) {
    if (const auto centre = starts_centroid(m); centre && !sampler::wheel_allowed(ctx, *centre)) reset_touches(m);
  }
  return out;
}

void fill_frame(PointerFrame& f, const PointerInput& in, const toolkit::input::RawState& raw,
                std::optional<Point> cross, std::optional<PointerSample> sample, bool stirred, std::optional<Mods> held) {
  // The record may be a reused one, so last pass's tap, press and gesture must go. install fills
  // in tap and press later.
  f.tap.reset();
  f.press.reset();
  f.time = in.time;
  f.wheel = in.wheel;
  f.gesture.reset();
  // A pointer position handed over from another window takes precedence over this window's own.
  f.pos = cross ? cross : in.pos;
  // While a press is held the pointer goes on moving: where it is now, not where the press began;
  // the press origin only when the pointer's position is unknown.
  f.held_pos = in.held ? (in.pos ? in.pos : std::optional(in.held->pos)) : f.pos;
  f.sample = sample;
  f.zoom_delta = in.zoom;
  f.rotation_delta = in.rotation;
  f.mods = in.mods;
  const bool kept = in.held && raw.press_mods;
  // Modifiers from the start of a press stay in force while it is held: with shift down at the
  // press and released since, `mods` lacks shift but `held_mods` has it.
  f.held_mods = kept ? merged(in.mods, *raw.press_mods) : in.mods;
  f.press_mods = raw.press_mods ? std::optional(merged(*raw.press_mods, in.mods)) : std::nullopt;
  f.click_slop = in.click_slop;
  if (held) {
    // Keys the host reports as held count even when the toolkit missed their events.
    f.mods = merged(f.mods, *held);
    f.held_mods = merged(f.held_mods, *held);
    if (f.press_mods) f.press_mods = merged(*f.press_mods, *held);
  }
  f.release_button = in.release_button;
  f.buttons = in.buttons;
  f.keys_stirred = stirred;
  f.focus_lost = in.focus_lost;
  f.pen = sample.has_value();
}

// The last press among the events wins. It copies that event's click count, so count_clicks has to
// run first. Without one, a press still held is reported with this pass's time and one click.
std::optional<PressStart> newest_press(const std::vector<PointerEvent>& events, const PointerInput& in) {
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (const auto* p = std::get_if<PointerEvent::Pressed>(&it->kind)) return PressStart{p->pos, p->time, p->clicks, p->button};
  }
  if (in.held) return PressStart{in.held->pos, in.time, 1, in.held->button};
  return std::nullopt;
}

// Builds the pass's snapshot into `slot`, reusing the old record when no handle to it is out.
void install(std::shared_ptr<PassPointer>& slot, Memory& m, const toolkit::input::RawState& raw,
             std::optional<Point> cross, const std::optional<frame::pointer_frame::PassPen>& pen, bool stirred,
             std::optional<Mods> held, const gui::Context& ctx) {
  // The steps below depend on their order: count_clicks reads modifiers and slop from the filled
  // frame, and newest_press reads the counts it leaves in the events.
  const PointerInput& in = raw.pointer;
  // A handle still held by a reader must not see its snapshot change, so a new record is made
  // unless the slot is the only owner.
  if (!slot || slot.use_count() != 1) slot = std::make_shared<PassPointer>();
  PassPointer& p = *slot;
  if (!p.frame) p.frame.emplace();
  PointerFrame& f = *p.frame;
  std::optional<PointerSample> sample;
  // A pen in NO_READING mode gives no sample, and the frame's pen flag then stays false.
  if (pen && pen->current.mode != pen::PenSample::NO_READING) sample = pen->current.pointer_sample();
  fill_frame(f, in, raw, cross, sample, stirred, held);
  p.events.assign(in.events.begin(), in.events.end());
  frame::pointer_frame::attach(p.events, pen);
  count_clicks(m, p.events, f);
  const Touched touched = track_touches(ctx, m, in);
  f.tap = touched.tap;
  f.press = newest_press(p.events, in);
  // Replaced only when a press begins, so the targets last through the passes that follow; the
  // snapshot gets a copy.
  if (in.press_began || in.side_press) m.press_targets = {in.click_widget, in.drag_widget};
  p.press_targets = m.press_targets;
  p.hit_pos = f.pos;
  p.primary_down = in.primary_down;
  p.presses_cancelled = in.presses_cancelled;
  p.finger_joined = touched.finger_joined;
}

}  // namespace

std::uint64_t pass_of(const gui::Context& ctx) { return toolkit::pass::pass_nr(ctx, viewport_of(ctx)); }

// The returned handle keeps its snapshot alive and makes the next install build a new record
// instead of overwriting this one. Before the first begin it refers to an empty record.
std::shared_ptr<const PassPointer> pass_pointer(const gui::Context& ctx) {
  return PointerStore::with_pass(ctx, viewport_of(ctx), pass_of(ctx), keep_record,
                                 [](std::shared_ptr<PassPointer>& p) noexcept {
                                   if (!p) p = std::make_shared<PassPointer>();
                                   return std::shared_ptr<const PassPointer>(p);
                                 });
}

PointerFrame frame_raw(const gui::Context& ctx) {
  return with_frame(ctx, PointerFrame{}, [](const PointerFrame& f) { return f; });
}

Mods mods(const gui::Context& ctx) {
  return with_frame(ctx, Mods{}, [](const PointerFrame& f) { return f.mods; });
}

std::optional<PressStart> primary_press_in(const gui::Context& ctx) {
  return with_frame(ctx, std::optional<PressStart>{}, [](const PointerFrame& f) { return f.press; });
}

Buttons buttons_of(const gui::Context& ctx) {
  return with_frame(ctx, Buttons{}, [](const PointerFrame& f) { return f.buttons; });
}

void begin(const gui::Context& ctx, std::optional<Mods> held, bool stirred) {
  const gui::ViewportId viewport = viewport_of(ctx);
  const std::uint64_t pass = pass_of(ctx);
  const auto pen = frame::pointer_frame::pen_of_pass(ctx, viewport, pass);
  // Prepares the raw state that the visit below reads, so it has to come first.
  toolkit::input::prepare_pointer(ctx, viewport);
  const auto cross = drag::cross_window_pointer(ctx, viewport);

  // Copied out of the visit, because the later steps run after the records are given back.
  std::optional<Point> hit_pos;
  PressTargets targets;
  bool pen_flag = false;
  frame::PerViewport<toolkit::input::RawState>::visit(ctx, viewport, [&](toolkit::input::RawState& raw) noexcept {
    frame::PerViewport<Memory>::visit(ctx, viewport, [&](Memory& m) noexcept {
      PointerStore::visit_pass(ctx, viewport, pass, keep_record, [&](std::shared_ptr<PassPointer>& slot) noexcept {
        // Runs with all three records borrowed, including its call to sampler::wheel_allowed, so
        // nothing it calls may borrow them again.
        install(slot, m, raw, cross, pen, stirred, held, ctx);
        hit_pos = slot->hit_pos;
        targets = slot->press_targets;
        pen_flag = slot->frame->pen;
      });
    });
  });

  frame::pointer_frame::write_back(ctx, pen_flag);

  frame::PerViewport<Shapes>::visit(ctx, viewport, [](Shapes& s) noexcept { s.roll_over(); });
  // Asked before the Shapes visit below, since a registered probe runs inside it and may need
  // records of its own.
  const bool captured = press_captured(ctx);
  // With no known position there is nothing to look up, and the step is left out.
  if (hit_pos) (void)find_kept(ctx, viewport, UnderKey{targets, *hit_pos}, &Shapes::pass_under);
  frame::PerViewport<Shapes>::visit(ctx, viewport, [&](Shapes& s) noexcept { s.press_captured = captured; });
}

// ---- Press capture and cancel ----

bool press_captured(const gui::Context& ctx) {
  const gui::ViewportId viewport = viewport_of(ctx);
  // Copies both values so that the borrow ends before the probe is called. A surface hold answers
  // at once, and without a hold or probe nothing is captured.
  const auto [held, probe] = frame::PerViewport<Memory>::with(ctx, viewport, [](Memory& m) noexcept {
    return std::pair(m.surface_hold.has_value(), m.press_probe);
  });
  if (held) return true;
  // The probe runs with no record borrowed: it reads part sensing's own records.
  return probe != nullptr && probe(ctx, viewport);
}

void register_press_probe(const gui::Context& ctx, PressProbe probe) {
  // Null selects the standard probe, so registering never leaves the viewport without one.
  if (probe == nullptr) probe = &tovrin_ui_contract::runtime::sensing::any_press_open;
  frame::PerViewport<Memory>::visit(ctx, viewport_of(ctx), [&](Memory& m) noexcept { m.press_probe = probe; });
}

// The hold lasts until the end sweep of a pass that did not renew it. Held in pass 7, it survives
// that pass's sweep and is seen by begin in pass 8; if not renewed there, the sweep of pass 8
// drops it.
void hold_surface_press(const gui::Context& ctx) {
  const std::uint64_t pass = pass_of(ctx);
  frame::PerViewport<Memory>::visit(ctx, viewport_of(ctx), [&](Memory& m) noexcept { m.surface_hold = pass; });
  // Without its sweep a hold would never end; registering again keeps one entry.
  frame::register_end_sweep(ctx, type_id::of<Memory>(), &sweep_surface_press);
}

void sweep_surface_press(const gui::Context& ctx) {
  const std::uint64_t pass = pass_of(ctx);
  frame::PerViewport<Memory>::visit(ctx, viewport_of(ctx), [&](Memory& m) noexcept {
    // An empty hold also differs from the pass number, and resetting it changes nothing.
    if (m.surface_hold != pass) m.surface_hold.reset();
  });
}

// Stamped with the pass, so it needs no clearing later. A second call in the same pass replaces
// the reason.
void cancel_press(const gui::Context& ctx, PressCancel reason) {
  const std::uint64_t pass = pass_of(ctx);
  frame::PerViewport<Memory>::visit(ctx, viewport_of(ctx), [&](Memory& m) noexcept {
    m.cancel_pass = pass;
    m.cancel_reason = reason;
  });
}

// A reason recorded in this pass goes before those read from the snapshot; a reason from an
// earlier pass is ignored by its stamp.
std::optional<PressCancel> cancel_of_pass(const gui::Context& ctx) {
  const std::uint64_t pass = pass_of(ctx);
  const auto recorded = frame::PerViewport<Memory>::with(ctx, viewport_of(ctx), [&](Memory& m) noexcept {
    return m.cancel_pass == pass ? m.cancel_reason : std::nullopt;
  });
  if (recorded) return recorded;
  return with_pass_raw(ctx, [](const PassPointer& p) -> std::optional<PressCancel> {
    // When both happened in one pass, the toolkit's cancel is reported rather than the second
    // touch.
    if (p.presses_cancelled) return PressCancel{PressCancel::DRAG_OR_PLATFORM};
    if (p.finger_joined) return PressCancel{PressCancel::SECOND_TOUCH};
    return std::nullopt;
  });
}

}  // namespace tovrin_ui_contract::runtime::pointer
