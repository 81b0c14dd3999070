#pragma once
// What registering a widget answers: how the pointer treated it in this pass (hovered, clicked,
// dragged) and whether it holds keyboard focus. Focus is read when asked, so a focus request made
// after registration shows.

#include <optional>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"

namespace gui {

class Response {
 public:
  Response(Context ctx, ViewportId viewport, const WidgetRect& widget)
      : ctx_(std::move(ctx)), viewport_(viewport), widget_(widget) {}

  const Context& ctx() const { return ctx_; }
  ViewportId viewport() const { return viewport_; }
  Id id() const { return widget_.id; }
  std::optional<Id> parent_id() const { return widget_.parent_id; }
  LayerId layer_id() const { return widget_.layer_id; }
  Rect rect() const { return widget_.rect; }
  Rect interact_rect() const { return widget_.interact_rect; }
  Sense sense() const { return widget_.sense; }
  bool enabled() const { return widget_.enabled; }
  bool visible() const { return widget_.visible; }
  const WidgetRect& widget() const { return widget_; }

  // The pointer is over the widget's interaction rectangle and nothing above it takes it.
  bool contains_pointer() const { return contains_pointer_; }
  // As `contains_pointer`, for an enabled widget that nothing else is being dragged over.
  bool hovered() const { return hovered_; }

  bool clicked() const { return clicked_by(PointerButton::Primary); }
  bool clicked_by(PointerButton button) const;
  bool secondary_clicked() const { return clicked_by(PointerButton::Secondary); }
  bool middle_clicked() const { return clicked_by(PointerButton::Middle); }
  bool double_clicked() const { return click_count(PointerButton::Primary) == 2; }
  bool triple_clicked() const { return click_count(PointerButton::Primary) == 3; }
  // A click of this pass (any button) landed outside this widget.
  bool clicked_elsewhere() const { return clicked_elsewhere_; }
  const std::vector<Click>& clicks() const { return clicks_; }

  bool drag_started() const { return drag_started_; }
  bool dragged() const { return dragged_; }
  bool drag_stopped() const { return drag_stopped_; }
  bool dragged_by(PointerButton button) const { return dragged_ && drag_button_ == button; }
  // Pointer movement of this pass while dragged, in the viewport's points.
  Vec2 drag_delta() const { return dragged_ ? drag_delta_ : Vec2{}; }
  // A button went down on the widget and is still held.
  bool is_pointer_button_down_on() const { return down_on_; }
  // Where the pointer is while it interacts with the widget (pressed, clicked or dragged).
  std::optional<Pos2> interact_pointer_pos() const { return interact_pointer_pos_; }
  std::optional<Pos2> hover_pos() const { return hovered_ ? hover_pos_ : std::nullopt; }

  bool has_focus() const;
  bool gained_focus() const;
  bool lost_focus() const;
  void request_focus() const;
  void surrender_focus() const;

  // The widget changed the value it shows (widgets mark it themselves).
  bool changed() const { return changed_; }
  void mark_changed() { changed_ = true; }

  // Shows the cursor while the widget is hovered.
  const Response& on_hover_cursor(CursorIcon icon) const;

  // Both widgets as one: the union of rectangles and senses; interactions of either.
  Response union_with(const Response& other) const;

 private:
  friend struct ResponseAccess;
  std::uint32_t click_count(PointerButton button) const;

  Context ctx_;
  ViewportId viewport_{};
  WidgetRect widget_{};
  bool contains_pointer_ = false;
  bool hovered_ = false;
  bool clicked_elsewhere_ = false;
  std::vector<Click> clicks_{};
  bool drag_started_ = false;
  bool dragged_ = false;
  bool drag_stopped_ = false;
  PointerButton drag_button_ = PointerButton::Primary;
  Vec2 drag_delta_{};
  bool down_on_ = false;
  std::optional<Pos2> interact_pointer_pos_{};
  std::optional<Pos2> hover_pos_{};
  bool changed_ = false;
};

}  // namespace gui
