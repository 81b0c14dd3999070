#pragma once
// What a component reads and drives of the pointer through its pass core: hover, drags it starts,
// drags it can accept and drops that land on it, its cursor, double and secondary clicks. Every
// operation works on what the sense steps left this pass; one that finds nothing answers empty.

#include <concepts>
#include <cstdint>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"

namespace tovrin_ui_contract::contract::cx::pointer {

using runtime::drag::DragPreview;
using runtime::drag::DropMark;
using runtime::drag::DropOperation;
using runtime::drag::Payload;

// The component's hover this pass, written by the state step.
struct Hover {
  bool hovered = false;
  bool entered = false;
  bool left = false;
  bool clicked = false;  // clicked while hovered
  friend bool operator==(const Hover&, const Hover&) = default;
};
// The widget-memory key of the hover record.
gui::Id hover_key(gui::Id component);

// Which key asks a drop to copy away from a Mac (where Option always does): Alt, or Ctrl; or a copy
// is refused.
enum class DropCopy : std::uint8_t { ByAlt = 0, ByCommand = 1, Refused = 2 };

// A drop target: whether it offers one this pass, its mark and how it copies. The answer carries
// the drop's operation.
struct DropSpec {
  bool offers = true;
  DropMark mark{};
  DropCopy copy = DropCopy::ByAlt;
  std::optional<DropOperation> operation{};
};

// The untyped forms, by the payload's type identity.
std::optional<std::pair<Payload, gui::Pos2>> dragging_of(const CxCore& core, std::type_index kind);
template <class Spec>
requires std::derived_from<Spec, DropSpec> std::optional<Spec> drop_target_of(const CxCore& core, std::type_index kind,
                                                                              Spec spec);
// Registers the target and answers the operation of a drop that landed on it this pass.
std::optional<DropOperation> drop_target_raw(const CxCore& core, std::type_index kind, const DropSpec& spec);

// The generic operations over a payload type.
struct Pointer {
  static Hover hover(const CxCore& core);

  template <class D>
  static void start_drag(const CxCore& core, D payload, DragPreview preview) {
    start_drag_also(core, std::move(payload), {}, std::move(preview));
  }
  template <class D>
  static void start_drag_also(const CxCore& core, D payload, std::vector<Payload> also, DragPreview preview) {
    start_raw(core, Payload::of(std::make_shared<const D>(std::move(payload))), std::move(also), std::move(preview));
  }
  // The payload as D with the pointer in the component's layer; nothing for another payload type.
  template <class D>
  static std::optional<std::pair<std::shared_ptr<const D>, gui::Pos2>> dragging(const CxCore& core) {
    auto found = dragging_of(core, typeid(D));
    if (!found) return std::nullopt;
    auto typed = found->first.template as<D>();
    if (!typed) return std::nullopt;
    return std::pair{std::move(typed), found->second};
  }
  template <class D, class Spec>
  requires std::derived_from<Spec, DropSpec>
  static std::optional<Spec> drop_target(const CxCore& core, Spec spec) {
    return drop_target_of(core, typeid(D), std::move(spec));
  }

  static void start_raw(const CxCore& core, Payload payload, std::vector<Payload> also, DragPreview preview);
};

template <class Spec>
requires std::derived_from<Spec, DropSpec> std::optional<Spec> drop_target_of(const CxCore& core, std::type_index kind,
                                                                              Spec spec) {
  const auto op = drop_target_raw(core, kind, spec);
  if (!op) return std::nullopt;
  spec.operation = *op;
  return spec;
}

// Hands the component's cursor request to the viewport's cursor state.
void write_cursor(const CxCore& core);
// The part double-clicked this pass; a part without a name stands for the component itself.
struct DoubleClicked {
  std::optional<tovrin_behavior::part::PartRef> part{};  // none: the component
  friend bool operator==(const DoubleClicked&, const DoubleClicked&) = default;
};
std::optional<DoubleClicked> double_click(const CxCore& core);
bool secondary_click(const CxCore& core);

// For a component without a value: while neither it nor a part is pressed or dragged, a held-off
// edit gesture is let go; otherwise its record is only kept.
void gesture_gate(const CxCore& core);
// For a component without a value: takes the first reset intent and records the part to reset,
// the focused part with an intent, else a double-clicked part, when it is resettable.
void reset_intent(CxCore& core);

}  // namespace tovrin_ui_contract::contract::cx::pointer
