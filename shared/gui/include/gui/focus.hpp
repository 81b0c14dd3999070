#pragma once
// Keyboard focus of one viewport: which widget holds it, the widgets that would take it (the Tab
// order of the pass), the navigation keys the focused widget keeps for itself, and whether a press
// elsewhere takes focus away.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gui/event.hpp"
#include "gui/geometry.hpp"
#include "gui/id.hpp"
#include "gui/shape.hpp"

namespace gui {

// The navigation keys a focused widget keeps for itself instead of letting them move focus.
struct EventFilter {
  bool tab = false;
  bool horizontal_arrows = false;
  bool vertical_arrows = false;
  bool escape = false;

  // Whether the focused widget gets the event: false only for a navigation key it leaves to focus
  // moves.
  bool matches(const Event& event) const;
  friend constexpr bool operator==(EventFilter, EventFilter) = default;
};

enum class FocusDirection : std::uint8_t { None, Next, Previous, Up, Down, Left, Right };

// What a press outside the focused widget does to its focus.
enum class FocusPolicy : std::uint8_t { SurrenderOnOutsidePress, KeepOnOutsidePress };

struct FocusedWidget {
  Id id{};
  EventFilter filter{};
  FocusPolicy policy = FocusPolicy::SurrenderOnOutsidePress;
  friend bool operator==(const FocusedWidget&, const FocusedWidget&) = default;
};

class Focus {
 public:
  std::optional<Id> focused() const { return focused_ ? std::optional<Id>(focused_->id) : std::nullopt; }
  const std::optional<FocusedWidget>& focused_widget() const { return focused_; }
  bool has_focus(Id id) const { return focused_ && focused_->id == id; }
  // The widget got focus since the previous pass ended, or lost it.
  bool gained_focus(Id id) const { return has_focus(id) && previous_pass_ != id; }
  bool lost_focus(Id id) const { return previous_pass_ == id && !has_focus(id); }
  std::optional<Id> focused_last_pass() const { return previous_pass_; }
  // Counts the times focus went to another widget (or to none), however it was moved: a scroll
  // area tells a new focus from one it already brought into view by it.
  std::uint64_t moves() const { return moves_; }
  // Whether the last move was the program's (`request_focus`), not the keys' (Tab, an arrow,
  // Escape) nor a pointer press's.
  bool given() const { return given_; }
  // Whether focus is to be shown: the keyboard or an assistive technology was used after the last
  // pointer press. A plain key press (no Control, Alt or Command) or an accessibility request sets
  // it, a press of a pointer button clears it; focus given by the program keeps what the last
  // input said.
  bool focus_visible() const { return visible_; }

  // Focus with the default filter (keeps no navigation key) and policy (an outside press takes it).
  void request_focus(Id id);
  void request_focus_with(FocusedWidget widget);
  // Focus to the widget a pointer press landed on.
  void press_focus(Id id);
  // Drops focus when the widget holds it.
  void surrender_focus(Id id);
  void clear() { take(std::nullopt); }
  // Only for the widget that holds focus; kept until focus moves.
  void set_focus_lock_filter(Id id, EventFilter filter);
  void set_focus_policy(Id id, FocusPolicy policy);

  // Adds the widget to this pass's Tab order, once.
  void interested_in_focus(Id id, LayerId layer);
  bool is_interested(Id id) const;
  // Moves the entries named in `ids` (in that order) to the front of this pass's Tab order from
  // position `from` on; the other entries there follow in their order. Names that are not there
  // are skipped. A caller that lays a row out from its far end puts it back in reading order.
  void reorder_interest(std::size_t from, std::span<const Id> ids);
  // Marks a widget of this pass as one of the toolkit's text edits.
  void mark_text_input(Id id);
  // A text edit in this pass or the one before.
  bool is_text_input(Id id) const;
  // Drops the focus move the keys of this pass asked for: someone else moves focus this pass.
  void cancel_move() { direction_ = FocusDirection::None; }
  // A key that someone else took from this pass's events still counts as keyboard use.
  void show_focus() { visible_ = true; }
  // This pass's Tab order, and the one of the pass before.
  const std::vector<std::pair<Id, LayerId>>& focus_order() const { return order_; }
  const std::vector<std::pair<Id, LayerId>>& last_focus_order() const { return last_order_; }
  // Where the keys of this pass move focus at its end.
  FocusDirection direction() const { return direction_; }

  // Reads the pass's navigation keys that the focused widget does not keep: Tab and Shift+Tab
  // move along the Tab order, arrows to the nearest candidate that way, Escape drops focus. Keys
  // and pointer presses also decide whether focus shows (`focus_visible`).
  void begin_pass(const std::vector<Event>& events);
  // Moves focus as the keys asked, among this pass's candidates (`global_rects` gives their
  // rectangles in the viewport's space), and drops the focus of a widget that was not registered
  // (`registered`) in a pass after the one that focused it. True when focus moved.
  template <class Registered>
  bool end_pass(const Registered& registered, const std::vector<std::pair<Id, Rect>>& global_rects) {
    bool moved = false;
    if (focused_ && previous_pass_ == focused_->id && !registered(focused_->id)) {
      take(std::nullopt);
      moved = true;
    }
    const auto before = focused();
    moved = navigate(global_rects) || moved;
    previous_pass_ = before;
    std::swap(last_order_, order_);
    order_.clear();
    std::swap(last_text_inputs_, text_inputs_);
    text_inputs_.clear();
    direction_ = FocusDirection::None;
    return moved;
  }

 private:
  bool navigate(const std::vector<std::pair<Id, Rect>>& global_rects);
  void take(std::optional<FocusedWidget> next);

  std::optional<FocusedWidget> focused_{};
  std::optional<Id> previous_pass_{};
  std::uint64_t moves_ = 0;
  bool given_ = false;
  FocusDirection direction_ = FocusDirection::None;
  bool visible_ = false;
  std::vector<std::pair<Id, LayerId>> order_{};
  std::vector<std::pair<Id, LayerId>> last_order_{};
  std::vector<Id> text_inputs_{};
  std::vector<Id> last_text_inputs_{};
};

}  // namespace gui
