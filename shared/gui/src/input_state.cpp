/*
 * Turns the raw input of each pass into a new input state built from the previous one. The next
 * overloads hand over the pointer state, then fold_into carries held keys and time forward,
 * applies the events in order and finally lets the pointer state replay the same events. Clicks
 * and drags are decided there, from flags that outlive a single pass. The queries afterwards scan
 * the events of the current pass, so consuming a key hides it from later key queries.
 */
#include "gui/input_state.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace gui {

namespace {

// Merges several lambdas into one visitor by inheriting their call operators. Overload resolution
// picks the lambda for the exact event type, and the generic one catches the rest.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

bool PointerState::any_down() const {
  return std::any_of(down_.begin(), down_.end(), [](bool d) { return d; });
}

bool PointerState::button_pressed(PointerButton b) const {
  return std::any_of(events_.begin(), events_.end(), [b](const PointerEvent& e) {
    const auto* p = std::get_if<pointer_event::Pressed>(&e);
    return p != nullptr && p->button == b;
  });
}

bool PointerState::button_released(PointerButton b) const {
  return std::any_of(events_.begin(), events_.end(), [b](const PointerEvent& e) {
    const auto* r = std::get_if<pointer_event::Released>(&e);
    return r != nullptr && r->button == b;
  });
}

bool PointerState::any_pressed() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const PointerEvent& e) { return std::holds_alternative<pointer_event::Pressed>(e); });
}

bool PointerState::any_released() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const PointerEvent& e) { return std::holds_alternative<pointer_event::Released>(e); });
}

bool PointerState::any_click() const {
  return std::any_of(events_.begin(), events_.end(), [](const PointerEvent& e) {
    const auto* r = std::get_if<pointer_event::Released>(&e);
    return r != nullptr && r->click.has_value();
  });
}

// Gives the highest count among this pass's clicks of the button, or 0 if there was none; releases
// that ended a drag carry no click.
std::uint32_t PointerState::click_count(PointerButton b) const {
  std::uint32_t count = 0;
  for (const auto& e : events_) {
    const auto* r = std::get_if<pointer_event::Released>(&e);
    if (r != nullptr && r->click && r->click->button == b) count = std::max(count, r->click->count);
  }
  return count;
}

bool PointerState::is_decidedly_dragging() const { return decidedly_dragging_; }

bool PointerState::could_any_button_be_click() const {
  return any_down() && !moved_too_much_for_click_ && !too_long_for_click_;
}

// Replays the pass's events in order. Buttons held, press origin, click history and the two
// click-spoiling flags persist between passes, while the event list and the drag start and stop
// signals are cleared each time.
void PointerState::begin_pass(double time, const std::vector<Event>& events, const InputOptions& options) {
  time_ = time;
  events_.clear();
  drag_started_ = false;
  drag_stopped_ = false;
  // Saved before the loop so that the delta spans the whole pass and not just its last move.
  const auto old_pos = latest_pos_;

  auto held_too_long = [&](double at) {
    return press_start_time_ && at - *press_start_time_ > options.max_click_duration;
  };

  for (const auto& event : events) {
    if (const auto* moved = std::get_if<event::PointerMoved>(&event)) {
      latest_pos_ = moved->pos;
      events_.emplace_back(pointer_event::Moved{moved->pos});
      // The distance is measured from the press origin, but the flag sticks: moving far away and
      // back no longer counts as a click.
      if (press_origin_ && moved->pos.distance(*press_origin_) > options.max_click_dist) {
        moved_too_much_for_click_ = true;
      }
    } else if (const auto* button = std::get_if<event::PointerButton>(&event)) {
      latest_pos_ = button->pos;
      const auto b = index(button->button);
      // The event's own time is preferred, so a press and release handled in the same pass can
      // still be measured as a long hold.
      const double at = button->time.value_or(time);
      if (button->pressed) {
        // Only the first button down starts a gesture. Further buttons share its origin, start
        // time and flags until all are up.
        if (!any_down()) {
          press_origin_ = button->pos;
          press_start_time_ = at;
          moved_too_much_for_click_ = false;
          too_long_for_click_ = false;
        }
        down_[b] = true;
        events_.emplace_back(pointer_event::Pressed{button->pos, button->button});
        continue;
      }
      if (!down_[b]) {
        // A release whose press this context never saw (it began outside the window).
        events_.emplace_back(pointer_event::Released{std::nullopt, button->button});
        continue;
      }
      down_[b] = false;
      if (press_origin_ && button->pos.distance(*press_origin_) > options.max_click_dist) {
        moved_too_much_for_click_ = true;
      }
      if (held_too_long(at)) too_long_for_click_ = true;
      const bool was_drag = decidedly_dragging_ || moved_too_much_for_click_ || too_long_for_click_;
      std::optional<Click> click;
      if (!was_drag) {
        // With a double-click delay of 0.3, clicks of one button at 0.0, 0.2 and 0.4 count 1, 2
        // and 3: the last is 0.2 after the second and 0.4 after the first, under the doubled limit
        // of 0.6.
        std::uint32_t count = 1;
        if (last_click_button_ == button->button && last_click_time_ &&
            at - *last_click_time_ < options.max_double_click_delay) {
          count = 2;
          if (last_last_click_time_ && at - *last_last_click_time_ < 2.0 * options.max_double_click_delay) {
            count = 3;
          }
        }
        click = Click{button->pos, button->button, count, button->modifiers};
        // Forgetting the older time after a triple click makes a quick fourth click count 2
        // instead of 3.
        last_last_click_time_ = count == 3 ? std::nullopt : last_click_time_;
        last_click_time_ = at;
        last_click_button_ = button->button;
      }
      events_.emplace_back(pointer_event::Released{click, button->button});
      if (!any_down()) {
        if (was_drag) {
          // A press that moved far and came up within one pass still started a drag.
          if (!decidedly_dragging_) drag_started_ = true;
          drag_stopped_ = true;
        }
        // Cleared here, inside the loop, so that another press later in the same pass starts as a
        // fresh gesture.
        decidedly_dragging_ = false;
        press_origin_.reset();
        press_start_time_.reset();
        moved_too_much_for_click_ = false;
        too_long_for_click_ = false;
      }
    } else if (std::holds_alternative<event::PointerGone>(event)) {
      // Only the position is forgotten; held buttons and the press origin stay, so a drag survives
      // the pointer leaving.
      latest_pos_.reset();
    }
  }

  delta_ = (latest_pos_ && old_pos) ? *latest_pos_ - *old_pos : Vec2{};
  // Checked without any event too, so a still press becomes a drag. With a limit of 0.8 and a
  // press at 10.0, a pass at 10.9 starts one.
  if (held_too_long(time)) too_long_for_click_ = true;
  const bool dragging = any_down() && (moved_too_much_for_click_ || too_long_for_click_);
  if (dragging && !decidedly_dragging_) drag_started_ = true;
  decidedly_dragging_ = dragging;
}

InputState InputState::next(const RawInput& input, float pixels_per_point_now, const InputOptions& options) const& {
  InputState n;
  n.pointer = pointer;
  fold_into(n, input, pixels_per_point_now, options);
  return n;
}

// The moved-in buffers are overwritten by fold_into, and can lend their storage to the new copies.
InputState InputState::next(const RawInput& input, float pixels_per_point_now, const InputOptions& options) && {
  InputState n;
  n.pointer = std::move(pointer);
  n.raw = std::move(raw);
  n.events = std::move(events);
  fold_into(n, input, pixels_per_point_now, options);
  return n;
}

// May run after pointer, raw and events were moved out of this object, so it must read only the
// other members of the old state. The caller has to fill n.pointer first.
void InputState::fold_into(InputState& n, const RawInput& input, float pixels_per_point_now,
                           const InputOptions& options) const {
  n.keys_down_ = keys_down_;
  // Without a reported time the clock advances by the predicted step.
  const double new_time = input.time.value_or(time + static_cast<double>(input.predicted_dt));
  n.time = new_time;
  // Clamped to between 0 and 1: going from 5.0 to 7.5 gives 1, and a clock running backwards gives
  // 0.
  n.unstable_dt = static_cast<float>(std::clamp(new_time - time, 0.0, 1.0));
  n.predicted_dt = input.predicted_dt;
  n.screen_rect = input.screen_rect.value_or(screen_rect);
  n.pixels_per_point = pixels_per_point_now;
  n.modifiers = input.modifiers;
  n.focused = input.focused;
  n.system_theme = input.system_theme;
  n.raw = input;
  n.events = input.events;

  // An empty modifier setting switches that wheel conversion off.
  const bool zoom_modifier_set = options.zoom_modifier.any();
  const bool horizontal_modifier_set = options.horizontal_scroll_modifier.any();
  for (const auto& event : n.events) {
    std::visit(Overload{
                   [&](const event::Key& k) {
                     n.keys_down_.set(static_cast<std::size_t>(k.key), k.pressed);
                   },
                   [&](const event::WindowFocused& f) {
                     // Keys held when focus left never report their release to us.
                     if (!f.focused) n.keys_down_.reset();
                   },
                   [&](const event::MouseWheel& w) {
                     Vec2 d = w.delta;
                     switch (w.unit) {
                       case MouseWheelUnit::Point: break;
                       case MouseWheelUnit::Line: d = d * options.line_scroll_speed; break;
                       case MouseWheelUnit::Page:
                         // Uses the new screen rectangle, which is why it is assigned before the
                         // events are visited.
                         d = Vec2{d.x * n.screen_rect.width(), d.y * n.screen_rect.height()};
                         break;
                     }
                     if (zoom_modifier_set && w.modifiers.contains(options.zoom_modifier)) {
                       // The exponential makes opposite scrolls cancel, as the factors multiply:
                       // 50 forward and 50 back end at 1 again. The return below keeps a zooming
                       // wheel from scrolling as well.
                       const float factor = std::exp(options.scroll_zoom_speed * (d.x + d.y));
                       if (std::isfinite(factor) && factor > 0.0F) n.zoom_factor_delta *= factor;
                       return;
                     }
                     if (horizontal_modifier_set && w.modifiers.contains(options.horizontal_scroll_modifier)) {
                       // Both axes are added into the horizontal one, so (5, 30) becomes (35, 0).
                       d = Vec2{d.x + d.y, 0.0F};
                     }
                     if (std::isfinite(d.x) && std::isfinite(d.y)) n.raw_scroll_delta += d;
                   },
                   [&](const event::Zoom& z) {
                     // Zero, subnormal, infinite and NaN factors are dropped, since one of them
                     // would spoil the running product.
                     if (std::isnormal(z.factor) && z.factor > 0.0F) n.zoom_factor_delta *= z.factor;
                   },
                   [&](const event::Rotate& r) {
                     if (std::isfinite(r.radians)) n.rotation_radians += r.radians;
                   },
                   [&](const event::ModifiersChanged& m) { n.modifiers = m.modifiers; },
                   [](const auto&) {},
               },
               event);
  }
  // Comes last because it needs the final time and event list.
  n.pointer.begin_pass(n.time, n.events, options);
}

std::size_t InputState::num_presses(Key key) const {
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [key](const Event& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k != nullptr && k->pressed && k->key == key;
  }));
}

bool InputState::key_released(Key key) const {
  return std::any_of(events.begin(), events.end(), [key](const Event& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k != nullptr && !k->pressed && k->key == key;
  });
}

// Removes the matching presses so that later callers don't act on them again. Releases, the
// held-key set and the copy in raw are left as they are.
std::size_t InputState::count_and_consume_key(Modifiers modifiers, Key key) {
  const auto before = events.size();
  std::erase_if(events, [&](const Event& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k != nullptr && k->pressed && k->key == key && k->modifiers.matches_logically(modifiers);
  });
  return before - events.size();
}

}  // namespace gui
