#pragma once
// Widgets as the toolkit sees them: what each senses, the records a pass registers (its id, layer,
// rectangles, sense and state), which widgets the pointer hits over the layers of a viewport, and
// the per-viewport interaction state that turns presses, releases and drags into responses.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gui/areas.hpp"
#include "gui/geometry.hpp"
#include "gui/id.hpp"
#include "gui/id_table.hpp"
#include "gui/input_state.hpp"
#include "gui/shape.hpp"

namespace gui {

// What a widget reacts to besides being hovered. A widget that senses clicks or drags can also take
// keyboard focus, as buttons and sliders do.
struct Sense {
  static constexpr std::uint8_t CLICK = 1;
  static constexpr std::uint8_t DRAG = 2;
  static constexpr std::uint8_t FOCUSABLE = 4;

  std::uint8_t bits = 0;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense click() { return {CLICK | FOCUSABLE}; }
  static constexpr Sense drag() { return {DRAG | FOCUSABLE}; }
  static constexpr Sense click_and_drag() { return {CLICK | DRAG | FOCUSABLE}; }
  // Takes focus (a label read by keyboard) without reacting to the pointer.
  static constexpr Sense focusable_noninteractive() { return {FOCUSABLE}; }

  constexpr bool senses_click() const { return (bits & CLICK) != 0; }
  constexpr bool senses_drag() const { return (bits & DRAG) != 0; }
  constexpr bool is_focusable() const { return (bits & FOCUSABLE) != 0; }
  constexpr bool interactive() const { return senses_click() || senses_drag(); }
  constexpr bool contains(Sense o) const { return (bits & o.bits) == o.bits; }
  friend constexpr Sense operator|(Sense a, Sense b) { return {static_cast<std::uint8_t>(a.bits | b.bits)}; }
  constexpr Sense& operator|=(Sense o) {
    bits = static_cast<std::uint8_t>(bits | o.bits);
    return *this;
  }
  friend constexpr bool operator==(Sense, Sense) = default;
};

// One widget as a pass registered it. Rectangles are in the layer's own space.
struct WidgetRect {
  Id id{};
  // The accessibility parent (the area or widget it sits in); none for a top-level widget.
  std::optional<Id> parent_id{};
  LayerId layer_id{};
  Rect rect{};
  // Where it takes the pointer: normally `rect` clipped to what the widget's area shows.
  Rect interact_rect{};
  Sense sense{};
  bool enabled = true;
  bool visible = true;
  friend bool operator==(const WidgetRect&, const WidgetRect&) = default;
};

// The widgets of one pass of a viewport, per layer in the order registered (later ones lie on top).
class WidgetRects {
 public:
  // Adds the widget. A second registration of the same id in the pass updates the first in place:
  // the latest rectangles and parent, the union of both senses, enabled and visible when either
  // was; a changed layer moves it to the top of the new layer.
  const WidgetRect& insert(WidgetRect widget);
  const WidgetRect* get(Id id) const;
  bool contains(Id id) const { return by_id_.contains(id); }
  std::span<const WidgetRect> layer(LayerId layer) const;
  // Layers in the order their first widget was registered.
  const std::vector<LayerId>& layers() const { return layer_list_; }
  std::size_t size() const { return by_id_.size(); }
  bool empty() const { return by_id_.empty(); }
  void clear();

  // Accessibility parents registered apart from widgets (a widget's own parent is registered too).
  void set_parent(Id child, Id parent) { parents_[child] = parent; }
  std::optional<Id> parent_of(Id child) const;
  const IdTable<Id>& parents() const { return parents_; }

 private:
  // Cleared lists keep their room for the next pass; a layer left empty for a whole pass goes.
  std::unordered_map<LayerId, std::vector<WidgetRect>> by_layer_{};
  std::vector<LayerId> layer_list_{};
  IdTable<std::pair<LayerId, std::size_t>> by_id_{};
  IdTable<Id> parents_{};
};

// What lies under one pointer position.
struct WidgetHits {
  // Every widget of the hit layer whose interaction rectangle holds the point, bottom first.
  std::vector<WidgetRect> contains_pointer{};
  // The widget a press there would click, and the one it would drag. A button over a scrolled
  // body clicks the button and drags the body; a drag surface over a button takes the press alone.
  std::optional<WidgetRect> click{};
  std::optional<WidgetRect> drag{};
  // The layer the search stopped at: the one drawn on top under the point.
  std::optional<LayerId> layer{};
  friend bool operator==(const WidgetHits&, const WidgetHits&) = default;
};

// Hit testing over a viewport's layers, topmost first in drawing order: debug layers and layers
// under the modal layer within its reach are passed over; the first layer with a widget under the point is the hit
// layer; a layer whose interactable area holds the point but no widget there stops the search, so
// nothing behind a window reacts through it. Layer transforms map rectangles to the viewport.
WidgetHits hit_test(const WidgetRects& widgets, const AreaStore& areas, Pos2 pos);
// The same into `out`, which keeps its room: the hover's hit test runs every pass.
void hit_test_into(const WidgetRects& widgets, const AreaStore& areas, Pos2 pos, WidgetHits& out);

// The few widgets under the pointer, refilled every pass in the room the last pass left.
class IdList {
 public:
  bool contains(Id id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  void insert(Id id) {
    if (!contains(id)) ids_.push_back(id);
  }
  void clear() { ids_.clear(); }
  std::size_t size() const { return ids_.size(); }

 private:
  std::vector<Id> ids_;
};

// Sizes equal but for rounding: a widget laid out again in another pass.
inline bool same_size(Vec2 a, Vec2 b) {
  return a.x - b.x <= 0.5F && b.x - a.x <= 0.5F && a.y - b.y <= 0.5F && b.y - a.y <= 0.5F;
}

// One click of the pass and the widget it went to.
struct WidgetClick {
  Id id{};
  Click click{};
  // An assistive click's: the size its widget had where the platform saw it. A widget of another
  // size under the id this pass is another control that took the id over, and takes no click.
  std::optional<Vec2> size{};
  friend bool operator==(const WidgetClick&, const WidgetClick&) = default;
};

// The pointer's interaction with the widgets of a viewport, worked out when its pass begins from the
// pass's pointer events and the widgets of the pass before.
struct Interaction {
  WidgetRects this_pass{};
  WidgetRects prev_pass{};

  // Under the hover position.
  WidgetHits hits{};
  IdList contains_pointer{};
  IdList hovered{};

  // The widgets a press under way may click or drag; kept until its button comes up.
  std::optional<Id> potential_click_id{};
  std::optional<Id> potential_drag_id{};
  std::optional<PointerButton> press_button{};
  std::optional<Id> dragged_id{};
  std::optional<PointerButton> drag_button{};

  std::vector<WidgetClick> clicks{};
  std::optional<Id> drag_started_id{};
  std::optional<Id> drag_stopped_id{};
};

}  // namespace gui
