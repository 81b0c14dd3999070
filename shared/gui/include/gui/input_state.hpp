#pragma once
// The input of one pass as widgets read it: the pass's events folded into pointer, key, scroll and
// zoom state that carries over from pass to pass.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/event.hpp"
#include "gui/geometry.hpp"
#include "gui/keys.hpp"
#include "gui/options.hpp"

namespace gui {

struct Click {
  Pos2 pos{};
  PointerButton button = PointerButton::Primary;
  std::uint32_t count = 1;  // 1 single, 2 double, 3 triple click
  Modifiers modifiers{};
  friend bool operator==(const Click&, const Click&) = default;
};

// The pointer's story of one pass, in the order it happened.
namespace pointer_event {
struct Moved {
  Pos2 pos{};
  friend bool operator==(const Moved&, const Moved&) = default;
};
struct Pressed {
  Pos2 pos{};
  PointerButton button = PointerButton::Primary;
  friend bool operator==(const Pressed&, const Pressed&) = default;
};
struct Released {
  std::optional<Click> click{};  // none when the release ended a drag
  PointerButton button = PointerButton::Primary;
  friend bool operator==(const Released&, const Released&) = default;
};
}  // namespace pointer_event
using PointerEvent = std::variant<pointer_event::Moved, pointer_event::Pressed, pointer_event::Released>;

class PointerState {
 public:
  // Where the pointer is, none when it left the window.
  std::optional<Pos2> hover_pos() const { return latest_pos_; }
  // Where a press under way began, else the hover position.
  std::optional<Pos2> interact_pos() const { return press_origin_ ? press_origin_ : latest_pos_; }
  std::optional<Pos2> press_origin() const { return press_origin_; }
  std::optional<double> press_start_time() const { return press_start_time_; }
  Vec2 delta() const { return delta_; }

  bool button_down(PointerButton b) const { return down_[index(b)]; }
  bool primary_down() const { return button_down(PointerButton::Primary); }
  bool any_down() const;
  bool button_pressed(PointerButton b) const;
  bool button_released(PointerButton b) const;
  bool any_pressed() const;
  bool any_released() const;
  bool button_clicked(PointerButton b) const { return click_count(b) >= 1; }
  bool button_double_clicked(PointerButton b) const { return click_count(b) == 2; }
  bool button_triple_clicked(PointerButton b) const { return click_count(b) == 3; }
  bool primary_clicked() const { return button_clicked(PointerButton::Primary); }
  bool any_click() const;

  // A press that moved or lasted too far to still become a click.
  bool is_decidedly_dragging() const;
  // The pass in which a press became a drag, and the pass in which that drag's button came up.
  bool drag_started() const { return drag_started_; }
  bool drag_stopped() const { return drag_stopped_; }
  bool could_any_button_be_click() const;

  const std::vector<PointerEvent>& pointer_events() const { return events_; }

  // Folds one pass's events into the state; `time` is the pass's input time.
  void begin_pass(double time, const std::vector<Event>& events, const InputOptions& options);

 private:
  static std::size_t index(PointerButton b) { return static_cast<std::size_t>(b); }
  std::uint32_t click_count(PointerButton b) const;

  double time_ = 0.0;
  std::optional<Pos2> latest_pos_{};
  std::optional<Pos2> press_origin_{};
  std::optional<double> press_start_time_{};
  Vec2 delta_{};
  std::array<bool, POINTER_BUTTON_COUNT> down_{};
  bool moved_too_much_for_click_ = false;
  bool decidedly_dragging_ = false;
  bool drag_started_ = false;
  bool drag_stopped_ = false;
  std::optional<double> last_click_time_{};
  std::optional<double> last_last_click_time_{};
  std::optional<PointerButton> last_click_button_{};
  bool too_long_for_click_ = false;
  std::vector<PointerEvent> events_{};
};

class InputState {
 public:
  // Seconds of the pass and since the previous pass of the same viewport.
  double time = 0.0;
  float unstable_dt = 1.0F / 60.0F;
  float predicted_dt = 1.0F / 60.0F;
  Rect screen_rect = Rect::from_min_size({}, {10000.0F, 10000.0F});
  float pixels_per_point = 1.0F;
  // Held at the end of the pass: the platform's report, or its last modifiers event.
  Modifiers modifiers{};
  bool focused = true;
  std::optional<Theme> system_theme{};
  // The pass's raw input after the plug-ins' input hooks, and its events, which widgets may consume.
  RawInput raw{};
  std::vector<Event> events{};
  PointerState pointer{};
  // Scroll of this pass in points: wheel lines and pages converted, sideways with the horizontal
  // scroll modifier, nothing while the zoom modifier turns the wheel into zoom.
  Vec2 raw_scroll_delta{};
  // Product of this pass's zoom gestures and wheel zooms (1 when none).
  float zoom_factor_delta = 1.0F;
  float rotation_radians = 0.0F;

  // The state of the next pass, from this one and the pass's raw input.
  InputState next(const RawInput& raw, float pixels_per_point, const InputOptions& options) const&;
  // The same, handing this state's lists on for their room: a steady pass copies its input into
  // storage it already has.
  InputState next(const RawInput& raw, float pixels_per_point, const InputOptions& options) &&;

  bool key_down(Key key) const { return keys_down_.test(static_cast<std::size_t>(key)); }
  bool key_pressed(Key key) const { return num_presses(key) > 0; }
  bool key_released(Key key) const;
  std::size_t num_presses(Key key) const;
  // Removes the presses of a shortcut from this pass's events and tells how many there were.
  std::size_t count_and_consume_key(Modifiers modifiers, Key key);
  bool consume_shortcut(const KeyboardShortcut& shortcut) { return count_and_consume_key(shortcut.modifiers, shortcut.logical_key) > 0; }
  // Forgets that the key is held, for a press taken away before its release arrived: the release
  // that comes later then changes nothing.
  void release_key(Key key) { keys_down_.reset(static_cast<std::size_t>(key)); }

 private:
  // Everything `next` does but starting the pointer state, raw input and events of `n`.
  void fold_into(InputState& n, const RawInput& input, float pixels_per_point, const InputOptions& options) const;

  std::bitset<KEY_COUNT> keys_down_{};
};

}  // namespace gui
