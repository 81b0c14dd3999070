/*
 * Answers pointer questions for one component: hover, drags and drops, cursors, double and
 * secondary clicks, and resets. Drag positions arrive in global coordinates; they are converted to
 * the component's layer for comparison with its rectangle, but stay global for finding the layer
 * under the pointer. Hover and gesture state are kept in the stage under ids derived from the
 * owner, so a core without a stage has neither.
 */
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/cx/drop_target.hpp"

#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "contract/run/sense.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

namespace tovrin_ui_contract::contract::cx::pointer {

namespace {
// With no facts the response is dereferenced, so one of the two must be present.
gui::Id pointer_owner(const CxCore& core) { return core.facts != nullptr ? core.facts->id : core.response->id(); }

// The drag's pointer, global, while a drag of that kind runs.
std::optional<std::pair<Payload, gui::Pos2>> drag_at(const gui::Context& ctx, std::type_index kind) {
  auto payload = runtime::drag::active_of(ctx, kind);
  if (!payload) return std::nullopt;
  const auto pos = runtime::drag::session_pointer(ctx);
  if (!pos) return std::nullopt;
  return std::pair{std::move(*payload), gui::Pos2{pos->x, pos->y}};
}

gui::Pos2 in_layer(const gui::Context& ctx, gui::LayerId layer, gui::Pos2 p) {
  // A layer's transform leads from layer to global coordinates, hence the inverse. Without a
  // transform the two are the same.
  if (const auto t = runtime::toolkit::areas::transform_of(ctx, layer)) return t->inverse().apply(p);
  return p;
}

// The layer a drop at the point would land in.
std::optional<gui::LayerId> layer_under(const gui::Context& ctx, gui::Pos2 p) {
  // A layer that is itself being dragged travels with the pointer and would be found in place of
  // the target beneath it, so it is left out of the search.
  if (const auto moving = runtime::drag::moving_layer(ctx)) {
    return runtime::toolkit::areas::layer_at_without(ctx, p, *moving);
  }
  if (const auto hole = runtime::sampler::layer_at(ctx, {p.x, p.y})) return hole;
  return runtime::toolkit::areas::layer_at(ctx, p);
}

// Whether a drop at the point lands in `layer`. Where no area lies under the point it lands on the
// background, which panels draw on without an area of their own.
bool lands_in(const gui::Context& ctx, gui::Pos2 p, gui::LayerId layer) {
  const auto under = layer_under(ctx, p);
  if (!under) return layer.order == gui::Order::Background;
  return *under == layer;
}
}  // namespace

gui::Id hover_key(gui::Id component) { return component.with("hover"); }

// Without a stage there is no memory to read, and a default Hover is returned.
Hover Pointer::hover(const CxCore& core) {
  if (core.stage == nullptr) return {};
  return core.stage->recall<Hover>(hover_key(pointer_owner(core)));
}

void Pointer::start_raw(const CxCore& core, Payload payload, std::vector<Payload> also, DragPreview preview) {
  const runtime::env::Env empty;
  runtime::drag::start(core.ctx, pointer_owner(core).value(), core.env != nullptr ? *core.env : empty,
                       std::move(payload), std::move(also), std::move(preview));
}

std::optional<std::pair<Payload, gui::Pos2>> dragging_of(const CxCore& core, std::type_index kind) {
  auto found = drag_at(core.ctx, kind);
  if (!found) return std::nullopt;
  // Callers get the position in their own layer's coordinates; drag_at() delivers it in global
  // ones.
  found->second = in_layer(core.ctx, core.layer, found->second);
  return found;
}

// Has an answer only in a pass where a drop is taken. While the drag merely hovers, the component
// is registered as a target and the result is still empty, so an empty result does not mean that
// the drag is elsewhere.
std::optional<DropOperation> drop_target_raw(const CxCore& core, std::type_index kind, const DropSpec& spec) {
  const gui::Context& ctx = core.ctx;
  const auto found = drag_at(ctx, kind);
  if (!found) return std::nullopt;
  if (runtime::drag::moves_viewport(ctx)) return std::nullopt;
  const gui::Pos2 local = in_layer(ctx, core.layer, found->second);
  // Edges count: a pointer on the right edge is still over the component.
  if (!core.visible_rect.contains(local)) return std::nullopt;
  // Being inside the rectangle is not enough: another layer may cover the component there. This
  // test takes the global point, not the local one.
  if (!lands_in(ctx, found->second, core.layer)) return std::nullopt;
  const DropOperation op = runtime::drag::current_operation(ctx, spec.copy == DropCopy::ByCommand);
  // A target that offers nothing, or refuses copies while the operation is a copy, leaves before
  // registering, so it shows no mark and takes no drop.
  if (!spec.offers || (spec.copy == DropCopy::Refused && op == DropOperation::Copy)) return std::nullopt;
  const gui::Id id = pointer_owner(core);
  const std::uint32_t ordinal = runtime::drag::next_ordinal(ctx, id);
  runtime::drag::Tokens tokens = core.env != nullptr && *core.env ? core.env->inherited().tokens : nullptr;
  runtime::drag::register_target(ctx, id, core.layer, spec.mark, op, std::move(tokens), false, false);
  // The ordinal tells apart several targets of one owner, so the one drawn just above must be used
  // for taking the drop too.
  if (!runtime::drag::take_drop(ctx, id, ordinal, op, kind)) return std::nullopt;
  return op;
}

// Registers the target without taking the drop. Owner, ordinal and operation are filled in before
// the checks, so they are set even when registered stays false; the ordinal is used up on every
// call, whether or not a drag is running.
DropRegistration register_drop(const CxCore& core, std::type_index kind, const DropMark& mark) {
  const gui::Context& ctx = core.ctx;
  DropRegistration out;
  out.owner = pointer_owner(core);
  out.ordinal = runtime::drag::next_ordinal(ctx, out.owner);
  out.operation = runtime::drag::current_operation(ctx, false);
  const auto found = drag_at(ctx, kind);
  if (!found || runtime::drag::moves_viewport(ctx)) return out;
  if (!core.visible_rect.contains(in_layer(ctx, core.layer, found->second))) return out;
  if (!lands_in(ctx, found->second, core.layer)) return out;
  runtime::drag::Tokens tokens = core.env != nullptr && *core.env ? core.env->inherited().tokens : nullptr;
  runtime::drag::register_target(ctx, out.owner, core.layer, mark, out.operation, std::move(tokens), false, false);
  out.registered = true;
  return out;
}

// At most one cursor is pushed, and the component's own takes precedence over the hover cursor.
void write_cursor(const CxCore& core) {
  if (core.own_cursor) {
    runtime::cursor::push(core.ctx, core.own_cursor->first, core.own_cursor->second);
  } else if (core.hover_cursor) {
    runtime::cursor::push(core.ctx, *core.hover_cursor, 3);
  }
}

std::optional<DoubleClicked> double_click(const CxCore& core) {
  using tovrin_ui_contract::runtime::sensing::Phase;
  // A double press on the component itself comes back without a part. Presses on parts are looked
  // for below, and the first match in layer_parts order wins.
  if (!core.press.on_part && core.press.phase == Phase::Pressed && core.press.clicks >= 2 && !core.press.click_flag) {
    return DoubleClicked{};
  }
  for (const PartRef& part : core.layer_parts) {
    const auto r = core.part_results.find(part);
    if (r != core.part_results.end() && r->second.press.phase == Phase::Pressed &&
        run::sense::repeat_press(r->second.press)) {
      return DoubleClicked{part};
    }
  }
  return std::nullopt;
}

// Reacts to the release of the button, not the press, and either source of hover is enough.
bool secondary_click(const CxCore& core) {
  const auto frame = runtime::pointer::frame_raw(core.ctx);
  if (frame.release_button != runtime::pointer::PointerButton::Secondary) return false;
  return core.states.hovered || (core.response && core.response->hovered());
}

// Clears the held flag once neither the component nor any of its parts is in a press or drag. It
// does not set the flag, so calling it during a press changes nothing.
void gesture_gate(const CxCore& core) {
  using tovrin_ui_contract::runtime::sensing::Phase;
  if (core.stage == nullptr) return;
  const auto busy = [](Phase p) {
    return p == Phase::Pressed || p == Phase::Held || p == Phase::DragStarted || p == Phase::Dragging;
  };
  bool pressed = busy(core.press.phase);
  for (const auto& [part, result] : core.part_results) pressed = pressed || busy(result.press.phase);
  auto& gesture = core.stage->shown<values::Gesture<values::NoValue>>(values::gesture_id(pointer_owner(core)));
  if (!pressed) gesture.held = false;
}

// A reset intent takes precedence over a double click and aims at the focused part. Only the first
// untaken one is consumed, so further ones stay for later calls. It counts as taken even when no
// resettable part has the focus.
void reset_intent(CxCore& core) {
  bool asked = false;
  for (auto& [intent, taken] : core.intents.items) {
    if (taken || !std::holds_alternative<tovrin_behavior::intent::Intent::Reset>(intent.kind)) continue;
    taken = true;
    asked = true;
    break;
  }
  std::optional<PartRef> candidate;
  if (asked) {
    if (const FocusCache& f = focus_facts(core); f.focused) candidate = f.part;
  } else if (const auto d = double_click(core)) {
    candidate = d->part;
  }
  // A double click on the component itself also ends here, as it names no part.
  if (!candidate) return;
  for (const PartRef& r : core.resettable_parts) {
    if (r == *candidate) {
      core.reset_part = r;
      return;
    }
  }
}

}  // namespace tovrin_ui_contract::contract::cx::pointer
