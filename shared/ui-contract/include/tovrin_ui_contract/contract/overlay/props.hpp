#pragma once
// The settings of an overlay layer, the rules that close it, and the state a layer remembers
// between passes.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <bit>
#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/place_request.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/motion_level.hpp"
#include "tovrin_ui_contract/runtime/overlay_books/records.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/role.hpp"

namespace tovrin_ui_contract::contract::overlay::props {

// Where the layer stacks, and who owns the keys in it.
using runtime::overlay::OwnerClass;
using runtime::overlay::Rank;

// What a press outside the layer does.
enum class Outside : std::uint8_t { Close = 0, Note = 1, Absorb = 2 };

struct Dismiss {
  std::optional<float> after{};  // seconds after the first check
  bool on_intent = false;
  bool on_focus_leave = false;
  bool on_pick = false;
  bool on_opener_gone = false;
  bool on_commands = false;
  bool on_enter = false;  // an Enter no component took while the layer is on top
  Outside outside = Outside::Close;
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};

// The edges a layer or a window's content resizes by.
struct Edges {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
  static constexpr Edges all() { return {true, true, true, true}; }
  constexpr bool any() const { return left || right || top || bottom; }
  friend bool operator==(Edges, Edges) = default;
};

// The appear and disappear motion of a layer, as the presence animation takes it.
struct Motion {
  bool decay = false;  // approaches its target exponentially
  runtime::motion::MotionCategory category = runtime::motion::MotionCategory::Plain;
  runtime::motion::MotionSlot slot = runtime::motion::MotionSlot::Open;
  friend bool operator==(Motion, Motion) = default;
};

struct Overlay {
  runtime::focus::policy::FocusPolicy focus{};
  std::optional<opener::Opener> opener{};
  Dismiss dismiss{};
  place_request::MinWidth min_width{};
  std::optional<gui::Vec2> preferred_size{};  // a window-like body starts with it
  place_request::SizeLimits size_limits{};
  std::optional<gui::Rect> fixed_rect{};
  std::optional<gui::Pos2> fixed_pos{};
  std::optional<gui::Rect> bounds{};
  std::optional<gui::Vec2> size_hint{};  // carried for the container engine, in layer space
  place_request::Place place{};
  place_request::SizeMode max_size{};
  float opacity = 1.0F;
  bool resizable = false;
  Edges resize_edges{};
  bool movable = false;
  Motion motion{};
  bool scroll = false;
  bool window_parts = false;
  bool full_window = false;
  bool reports = false;  // assistive technology hears of the layer as a popup of `report_kind`
  gui::access::HasPopup report_kind = gui::access::HasPopup::Menu;
  runtime::overlay::Rank rank = runtime::overlay::Rank::popup();
  // Who owns the keys in it; a menu places pointer and point anchors as at a point.
  runtime::overlay::OwnerClass kind = runtime::overlay::OwnerClass::Widget;

  // Adds the component of `response` as an opener: the primary one, or one more of it. An anchored
  // place is then anchored at the opener's rectangle.
  Overlay opened_by(const gui::Context& ctx, const opener::ResponseFacts& response, opener::Trigger trigger) &&;
  Overlay opened_by(const gui::Context& ctx, const opener::ResponseFacts& response, opener::Trigger trigger) const&;

  // The overlay in screen space: positions scaled and moved, offsets scaled. Scale 1 and no offset
  // hand back this record itself.
  const Overlay& in_screen(float scale, gui::Vec2 offset, std::optional<Overlay>& storage) const;

  friend bool operator==(const Overlay&, const Overlay&) = default;
};

// The least width a layer's children are laid out at (application value of a layer's scope).
struct LayerFloor {
  float width = 0.0F;
  static void write_key(const LayerFloor& v, runtime::env::app_values::KeySink sink) {
    runtime::env::app_values::write_le(sink, std::bit_cast<std::uint32_t>(v.width), 4);
  }
  friend bool operator==(LayerFloor, LayerFloor) = default;
};

// What a layer remembers while it is shown (kind-0 memory under a key derived from its id).
struct LayerMemory {
  struct Timer {
    bool running = false;
    double start = 0.0;  // seconds on the pass clock
    friend bool operator==(const Timer&, const Timer&) = default;
  };
  Timer timer{};
  std::optional<runtime::focus::Target> focus_return{};  // recorded once, handed back on every push
  std::optional<gui::Pos2> pointer_point{};
  std::optional<opener::Opening> opening{};
  bool focus_inside = false;
  bool descendants_closed = false;
  bool focused_once = false;
  // A layer focuses its initial stop at the pops of its first showing only.
  runtime::focus::policy::Autofocus autofocus() const {
    return focused_once ? runtime::focus::policy::Autofocus::Never : runtime::focus::policy::Autofocus::AtPop;
  }
  friend bool operator==(const LayerMemory&, const LayerMemory&) = default;
};

}  // namespace tovrin_ui_contract::contract::overlay::props
