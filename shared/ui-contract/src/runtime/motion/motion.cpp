// Motion drivers and tweens on the pass clock: 32-bit values, 64-bit clock and durations.

#include "tovrin_ui_contract/runtime/motion.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <tovrin_theme/scale.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::runtime::motion {

namespace motion_impl {
namespace {

using WantedStore = frame::PerViewport<Wanted>;

// A decay only approaches its target, so below this distance it is put exactly on it; the settled
// tests compare for equality and would otherwise keep asking for frames.
constexpr float SETTLE = 0.001F;

bool differs(float a, float b) { return a != b; }
bool differs(gui::Vec2 a, gui::Vec2 b) { return a.x != b.x || a.y != b.y; }
bool is_nan(float v) { return std::isnan(v); }
bool is_nan(gui::Vec2 v) { return std::isnan(v.x) || std::isnan(v.y); }
float gap(float a, float b) { return std::abs(a - b); }
float gap(gui::Vec2 a, gui::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The return after the switch covers a slot value outside the listed ones with the open motion.
const Motion& token(const MotionTokens& m, MotionSlot slot) {
  switch (slot) {
    case MotionSlot::Hover:
      return m.hover;
    case MotionSlot::Open:
      return m.open;
    case MotionSlot::Move:
      return m.move;
    case MotionSlot::Caret:
      return m.caret;
    case MotionSlot::Outline:
      return m.outline;
  }
  return m.open;
}

// Plain motion is skipped only when the level is Off; motion of another category runs only at
// Full, so a level between the two still animates the plain kind.
bool jumps(MotionCategory category, MotionLevel level) {
  if (category == MotionCategory::Plain) return level == MotionLevel::Off;
  return level != MotionLevel::Full;
}

// A start of 0 marks no real moment, so whoever gives a resting tween a new target must set the
// start as well.
template <class T>
Tween<T> at_rest(T value) {
  return {value, value, 0.0, value};
}

// One step of the tween toward its `to` at `now`.
template <class T>
void advance(Tween<T>& t, bool decay, const Motion& m, double now) {
  const double duration = static_cast<double>(m.millis) / 1000.0;
  if (decay) {
    float f = 1.0F;
    if (duration > 0.0) {
      // A clock that went back counts as no time passed, which leaves the value where it is.
      const auto elapsed = static_cast<float>(std::max(now - t.start, 0.0));
      // With 200 ms, a step of 16 ms covers 1 - exp(-0.24), about 21 percent of the remaining way,
      // and 200 ms cover about 95 percent. Two steps of 8 ms give the same as one of 16, so the
      // frame rate does not change the curve.
      f = 1.0F - std::exp(elapsed * -3.0F / static_cast<float>(duration));
    }
    t.value = t.value + (t.to - t.value) * f;
    if (gap(t.value, t.to) < SETTLE) t.value = t.to;
    // The next step measures from here, since the value already contains the time up to now.
    t.start = now;
    return;
  }
  if (duration <= 0.0) {
    t.value = t.to;
    return;
  }
  const auto time = static_cast<float>((now - t.start) / duration);
  // From 0 to 1 over 200 ms, 50 ms in, the easing is read at 0.25. From time 1 on, the target
  // itself is assigned, so no rounding keeps the tween unsettled.
  t.value = time >= 1.0F ? t.to : t.from + (t.to - t.from) * tovrin_theme::scale::at(m.easing, time);
}

struct Rule {
  bool decay = false;
  MotionCategory category = MotionCategory::Plain;
  MotionSlot slot = MotionSlot::Open;
};

// Steps 3 to 6 of an animation on a tween that exists (or starts at rest at the target). Answers
// whether the tween changed, for the journal.
template <class T>
bool step(Tween<T>& t, const Rule& rule, const Driver& d, T target, double now) {
  // Computed before the tween is touched: it is true if the tween was still moving or gets a new
  // target, even when this step finishes it.
  const bool changed = differs(t.value, t.to) || differs(target, t.to);
  if (jumps(rule.category, d.level)) {
    t = at_rest(target);
    return changed;
  }
  if (differs(target, t.to)) {
    // A decay steps from its last step; one leaving rest steps from now, or its first step would
    // cover the whole clock since the program started and jump.
    if (!rule.decay || !differs(t.value, t.to)) t.start = now;
    // A timed tween turned around midway continues from the value on show, so it does not jump
    // back to its old start.
    if (!rule.decay) t.from = t.value;
    t.to = target;
  }
  advance(t, rule.decay, token(d.motion, rule.slot), now);
  // A value that is not a number never settles: put it at rest rather than draw every frame.
  if (is_nan(t.to) || is_nan(t.value)) t = at_rest(target);
  return changed;
}

template <class T>
T animate(const Driver& d, std::string_view key, const Rule& rule, T target) {
  const gui::Context& ctx = d.stage.context();
  const gui::Id id = memory::sub(d.id, {"anim", key});
  const double now = frame::clock(ctx);
  if (d.stage.read_only()) {
    // Read-only runs step a copy and drop it, so the drawn value follows the clock while the
    // stored tween stays as it was.
    auto kept = toolkit::memory::peek_clone<Tween<T>>(ctx, id);
    if (!kept) return target;
    step(*kept, rule, d, target, now);
    return kept->value;
  }
  // The box is moved out of memory for the step, so both paths below have to put a tween back
  // under the id.
  auto box = toolkit::memory::take_boxed(ctx, toolkit::memory::key_of<Tween<T>>(id));
  Tween<T>* kept = box ? box->template get<Tween<T>>() : nullptr;
  // A key seen for the first time starts at its target and shows no motion.
  Tween<T> fresh = at_rest(target);
  bool changed = false;
  if (kept == nullptr) {
    box.reset();  // a stranger under the key, if any
    memory::adopt<Tween<T>>(ctx, id, d.stage.owner());
  } else {
    changed = step(*kept, rule, d, target, now);
  }
  Tween<T>& t = kept != nullptr ? *kept : fresh;
  const T value = t.value;
  // The NaN test is needed because NaN differs from itself and would ask for a repaint in every
  // pass.
  if (differs(value, t.to) && !is_nan(t.to)) {
    note_unsettled(ctx);
  } else if (changed) {
    // The tween settled in this very step: the journal is told that it changed, but no further
    // repaint is requested.
    tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  }
  if (box) {
    toolkit::memory::restore(ctx, id, std::move(*box));
  } else {
    toolkit::memory::put(ctx, id, fresh);
  }
  return value;
}

template <class T>
void jump_to(const Driver& d, std::string_view key, T value) {
  // A jump is a write to memory, which a read-only stage must not make.
  if (d.stage.read_only()) return;
  const gui::Context& ctx = d.stage.context();
  const gui::Id id = memory::sub(d.id, {"anim", key});
  auto box = toolkit::memory::take_boxed(ctx, toolkit::memory::key_of<Tween<T>>(id));
  if (Tween<T>* kept = box ? box->template get<Tween<T>>() : nullptr) {
    *kept = at_rest(value);
    toolkit::memory::restore(ctx, id, std::move(*box));
    return;
  }
  box.reset();
  memory::adopt<Tween<T>>(ctx, id, d.stage.owner());
  toolkit::memory::put(ctx, id, at_rest(value));
}

// At rest at or below 0: a layer's presence that has faded out.
bool faded(const std::optional<Tween<float>>& t) { return !t || (t->value <= 0.0F && t->to <= 0.0F && t->value == t->to); }

}  // namespace
}  // namespace motion_impl

float Driver::anim(std::string_view key, AnimSpec spec, float target) {
  return motion_impl::animate(*this, key, {spec.decay, spec.category, spec.slot}, target);
}

// Positions decay toward their target instead of following a timed curve, and move only at the
// Full level.
gui::Vec2 Driver::anim(std::string_view key, gui::Vec2 target) {
  return motion_impl::animate(*this, key, {true, MotionCategory::FullOnly, MotionSlot::Move}, target);
}

// Unlike the two-dimensional animation, this runs the Move motion as a timed tween with easing.
float Driver::run(std::string_view key, float target) {
  return motion_impl::animate(*this, key, {false, MotionCategory::FullOnly, MotionSlot::Move}, target);
}

void Driver::jump(std::string_view key, float value) { motion_impl::jump_to(*this, key, value); }
void Driver::jump(std::string_view key, gui::Vec2 value) { motion_impl::jump_to(*this, key, value); }

std::uint64_t Driver::frame() const {
  const gui::Context& ctx = stage.context();
  if (const auto* r = frame::running_of(ctx)) return r->frame;
  return ctx.cumulative_frame_nr_for(toolkit::pass::current_viewport(ctx));
}

gui::Id Driver::keyed_id() const { return id.with("presence_keyed").with("contextual"); }

// Works on a tween held by the caller, so it neither stores anything nor asks for another frame;
// the caller has to look at the tween to see if it is still moving. Only the Off level skips the
// motion.
void Driver::presence_toward(Tween<float>& presence, float target) const {
  const double now = frame::clock(stage.context());
  if (level == MotionLevel::Off) {
    presence = motion_impl::at_rest(target);
    return;
  }
  // Turning around at 0.6 fades from 0.6, with the full duration for the rest of the way.
  if (presence.to != target) {
    presence.from = presence.value;
    presence.to = target;
    presence.start = now;
  }
  motion_impl::advance(presence, false, motion.open, now);
  if (std::isnan(presence.value)) presence = motion_impl::at_rest(target);
}

// Runs a tween held by the caller toward 0; there is no other target. A skipped motion or a NaN
// value resets it to the default tween.
void advance_tween(const MotionTokens& motion, MotionLevel level, Tween<float>& tween, AnimSpec spec, double now) {
  if (motion_impl::jumps(spec.category, level)) {
    tween = {};
    return;
  }
  if (tween.to != 0.0F) {
    // A decay already on its way keeps the time of its last step; a timed tween or one at rest
    // starts counting now.
    if (!spec.decay || tween.value == tween.to) tween.start = now;
    if (!spec.decay) tween.from = tween.value;
    tween.to = 0.0F;
  }
  motion_impl::advance(tween, spec.decay, motion_impl::token(motion, spec.slot), now);
  if (std::isnan(tween.value)) tween = {};
}

// Sets a flag for the current viewport, which the end of the pass turns into one repaint request
// however often it was set.
void note_unsettled(const gui::Context& ctx) {
  tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  motion_impl::WantedStore::visit(ctx, toolkit::pass::current_viewport(ctx), [](Wanted& w) noexcept { w.unsettled = true; });
}

void wake_at(const gui::Context& ctx, double time) {
  tovrin_ui_contract::runtime::journal::note_wake(ctx, time);
  motion_impl::WantedStore::visit(ctx, toolkit::pass::current_viewport(ctx), [&](Wanted& w) noexcept {
    // A time that is not a number never replaces one already set.
    if (!w.wake || time < *w.wake) w.wake = time;
  });
}

Presence layer_presence(const gui::Context& ctx, gui::Id layer, gui::Id owner, const MotionTokens& motion,
                        MotionLevel level, bool open, AnimSpec spec) {
  // Has to be built from the same parts as the id in the driver's animation of "open", as the
  // tween is looked up here before and after that call.
  const gui::Id id = memory::sub(layer, {"anim", "open"});
  // A closed layer that has faded out, or has no tween at all, ends here before any stage is
  // opened.
  if (!open && motion_impl::faded(toolkit::memory::peek_clone<Tween<float>>(ctx, id))) return {};
  auto stage = memory::MemoryStage::open_after(ctx, layer, owner);
  Driver driver{stage, layer, motion, level};
  const float progress = driver.anim("open", spec, open ? 1.0F : 0.0F);
  // The animation has already put its tween back in memory; this call finishes the stage.
  std::move(stage).write_back();
  if (open) return {progress, true, false};
  // One more pass runs after the fade-out ends.
  if (motion_impl::faded(toolkit::memory::peek_clone<Tween<float>>(ctx, id))) note_unsettled(ctx);
  // While closing, the layer stays shown as long as some progress is left.
  const bool shown = progress > 0.0F;
  return {progress, shown, shown};
}

void end_pass(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const Wanted wanted =
      motion_impl::WantedStore::with(ctx, viewport, [](Wanted& w) noexcept { return std::exchange(w, Wanted{}); });
  // An unsettled pass repaints at once and its wake time is dropped with the rest, so a wake still
  // wanted has to be asked for again in the next pass.
  if (wanted.unsettled) {
    tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
    ctx.request_repaint_of(viewport);
  } else if (wanted.wake) {
    // The wake time is a moment on the clock and the request takes a delay: 12.5 at clock 12.0
    // asks for 0.5 seconds.
    toolkit::repaint::request_after(ctx, viewport, *wanted.wake - frame::clock(ctx));
  }
}

}  // namespace tovrin_ui_contract::runtime::motion
