#pragma once
// Scrubbing a value by dragging: when the pointer reaches an edge of the window it is warped to the
// opposite side, and the distance the jump took away is added to an offset once the pointer is seen
// there, so the value keeps changing smoothly over a whole window.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>
#include <span>

#include <tovrin_behavior/part.hpp>

#include "tovrin_ui_contract/runtime/sensing.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract {
struct CxCore;
class RunCx;
template <class W>
class Cx;
namespace internal {
template <class C>
CxCore& core_of(const C& c);
}  // namespace internal
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::steps::label {

// Kept in the component's transient memory for the length of a scrub.
struct ScrubWarp {
  bool pending = false;
  gui::Pos2 from{};   // the pointer when the warp was asked for
  gui::Vec2 jump{};   // the warp asked for
  gui::Vec2 offset{};  // the distance the completed jumps took away: minus their sum
  friend bool operator==(const ScrubWarp&, const ScrubWarp&) = default;
};

// The drag-domain value at the start of a label scrub, in the component's transient memory under
// its own id for the length of the scrub; a new drag start overwrites it.
struct ScrubStart {
  double value = 0.0;
  friend bool operator==(ScrubStart, ScrubStart) = default;
};

// A part whose presses scrub, with the rate its scrub runs at.
struct ScrubPart {
  tovrin_behavior::part::PartRef part{};
  float rate = 1.0F;
};

// A component's scrub: whether it runs and along which axis, and what may drive it: its scrub
// parts first, then its label, then its body.
struct ScrubSpec {
  bool active = false;
  bool vertical = false;
  std::span<const ScrubPart> parts{};
  bool by_label = false;
  bool by_body = false;
};

// The press and pointer facts of a component's side label this pass.
struct LabelFacts {
  tovrin_ui_contract::runtime::sensing::PressState press{};
  std::optional<gui::Pos2> pos{};
  bool hovered = false;
};

// The press that drives a scrub, with the rate of the scrub part that gave it.
struct ScrubPress {
  tovrin_ui_contract::runtime::sensing::PressState press{};
  std::optional<gui::Pos2> pos{};
  std::optional<float> rate{};
};

// The "inside_label" part's facts, else those of the label leaf of the enclosing field's scope.
std::optional<LabelFacts> side_label(const CxCore& core);
// The label leaf `leaf` tells its press of this pass, for the field it labels to read.
void note_label_press(const gui::Context& ctx, gui::Id leaf, const LabelFacts& facts);
// Scrub parts win over the label, the label over the body; a body whose text step is under way
// does not scrub.
std::optional<ScrubPress> scrub_press(const CxCore& core, const ScrubSpec& spec);
// The same for a component's context, by settings the component adjusted itself.
std::optional<ScrubPress> scrub_press(const RunCx& cx, const ScrubSpec& spec);
// The scrub press of a component `w` shown in `cx`, by the component's own scrub settings.
template <class W>
std::optional<ScrubPress> scrub_press(const W& w, const Cx<W>& cx) {
  if constexpr (requires { w.scrub(); }) {
    const std::optional<ScrubSpec> spec = w.scrub();
    if (!spec) return std::nullopt;
    return scrub_press(internal::core_of(cx), *spec);
  } else {
    return std::nullopt;
  }
}

// Notes a pending warp the pointer shows completed; answers whether a new warp may be asked for.
bool settle_warp(ScrubWarp& warp, gui::Pos2 pointer);
// The jump that takes a pointer within 2 points of an edge of `content` to 4 points inside the
// opposite edge; none between the bands.
std::optional<gui::Vec2> edge_jump(gui::Rect content, gui::Pos2 pointer, bool vertical);

// The offset the caller adds to the pointer before turning it into a value. Warps the pointer
// through the window host at an edge; a failed warp records nothing and the scrub goes on.
gui::Vec2 scrub_warp(const gui::Context& ctx, gui::Id component, const ScrubSpec& spec, gui::Pos2 pointer);

}  // namespace tovrin_ui_contract::contract::steps::label
