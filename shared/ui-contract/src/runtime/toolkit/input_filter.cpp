// The filters over the arrived-input list and the small readers of a pass's raw input.

#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/prepare.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input {

namespace {

namespace ev = gui::event;

tovrin_behavior::geom::Pos2 geom_of(gui::Pos2 p) { return {p.x, p.y}; }

bool hole_holds(const sampler::Hole& hole, gui::Pos2 p) { return hole.contains(geom_of(p)); }

// The modifiers are read by the build platform's rules here, through the one-argument `mods_of`.
bool hole_admits(const sampler::Hole& hole, const ev::PointerButton& b) {
  return hole.admits_press(static_cast<tovrin_behavior::press::PointerButton>(b.button), mods_of(b.modifiers),
                           geom_of(b.pos));
}

tovrin_behavior::intent::AccessData access_data_of(const gui::access::ActionData& data) {
  using tovrin_behavior::intent::AccessData;
  return std::visit(
      [](const auto& v) -> AccessData {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::int32_t>) {
          return AccessData{AccessData::CustomAction{v}};
        } else if constexpr (std::is_same_v<V, std::string>) {
          return AccessData{AccessData::Value{tovrin_behavior::intent::SharedText(v)}};
        } else if constexpr (std::is_same_v<V, double>) {
          return AccessData{AccessData::NumericValue{v}};
        } else if constexpr (std::is_same_v<V, gui::access::ScrollUnit>) {
          return AccessData{AccessData::ScrollUnit{static_cast<std::uint8_t>(v)}};
        } else if constexpr (std::is_same_v<V, gui::access::ScrollHint>) {
          return AccessData{AccessData::ScrollHint{static_cast<std::uint8_t>(v)}};
        } else if constexpr (std::is_same_v<V, gui::Pos2>) {
          return AccessData{AccessData::ScrollToPoint{v.x, v.y}};
        } else if constexpr (std::is_same_v<V, gui::Vec2>) {
          return AccessData{AccessData::SetScrollOffset{v.x, v.y}};
        } else {
          // This last branch takes whatever alternative is not named above and needs its `anchor`
          // and `focus`, so a new alternative without them stops the build here.
          return AccessData{AccessData::SetTextSelection{{v.anchor.node.value, v.anchor.character_index},
                                                         {v.focus.node.value, v.focus.character_index}}};
        }
      },
      data);
}

// Accepts Tab in both directions despite its name; `shift` tells them apart and is written only
// when the answer is true.
bool is_forward_tab(const gui::Event& e, bool& shift) {
  const auto* k = std::get_if<ev::Key>(&e);
  if (k == nullptr || !k->pressed || k->key != gui::Key::Tab) return false;
  const auto& m = k->modifiers;
  if (m.ctrl || m.alt || m.mac_cmd || m.command) return false;
  shift = m.shift;
  return true;
}

}  // namespace

// Removes the input that must not reach what lies under a modal, except presses and wheel turns
// that the hole lets through. The answer is whether any button press arrived, counted even when
// the hole admitted it. `pointer` is a copy that starts at the caller's position and follows the
// events.
bool drop_under_modal(std::vector<Arrived>& arrived, const std::optional<sampler::Hole>& hole,
                      std::optional<gui::Pos2> pointer) {
  bool pressed = false;
  std::erase_if(arrived, [&](const Arrived& a) {
    return std::visit(
        [&](const auto& e) -> bool {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, ev::PointerMoved>) {
            pointer = e.pos;
            return false;
          } else if constexpr (std::is_same_v<E, ev::PointerButton>) {
            pointer = e.pos;
            // Releases of buttons and keys stay in the list, so that a press begun before the
            // modal can still end.
            if (!e.pressed) return false;
            pressed = true;
            return !(hole && hole_admits(*hole, e));
          } else if constexpr (std::is_same_v<E, ev::Key>) {
            return e.pressed;
          } else if constexpr (std::is_same_v<E, ev::Copy> || std::is_same_v<E, ev::Cut> ||
                               std::is_same_v<E, ev::Paste> || std::is_same_v<E, ev::Text> ||
                               std::is_same_v<E, ev::Touch>) {
            return true;
          } else if constexpr (std::is_same_v<E, ev::MouseWheel>) {
            // The wheel event carries no position, so the last one seen decides. With a hole
            // around (10, 10), a wheel turn after a move there stays, and one after a move out of
            // the hole is dropped. Without a known position it is dropped as well.
            return !(hole && pointer && hole_holds(*hole, *pointer));
          } else {
            return false;
          }
        },
        a.event);
  });
  return pressed;
}

// Touches only presses that fall inside the hole and that the hole refuses; presses outside it,
// releases and other events stay.
void drop_unadmitted(std::vector<Arrived>& arrived, const sampler::Hole& hole) {
  std::erase_if(arrived, [&](const Arrived& a) {
    const auto* b = std::get_if<ev::PointerButton>(&a.event);
    return b != nullptr && b->pressed && hole_holds(hole, b->pos) && !hole_admits(hole, *b);
  });
}

// Takes every plain or Shift Tab press out of the list but reports only the first: true for
// forward, false for backward, none if there was no such press. Shift+Tab followed by Tab gives
// false, and both are gone. Tab releases remain.
std::optional<bool> take_tab(std::vector<gui::Event>& events) {
  std::optional<bool> first;
  std::erase_if(events, [&](const gui::Event& e) {
    bool shift = false;
    if (!is_forward_tab(e, shift)) return false;
    if (!first) first = !shift;
    return true;
  });
  return first;
}

std::optional<bool> take_tab(const gui::Context& ctx) {
  const gui::ViewportId viewport = pass::current_viewport(ctx);
  return ctx.write([&](gui::ContextState& s) -> std::optional<bool> {
    // The viewport is looked up rather than created, so asking about an unknown one adds no entry.
    auto it = s.viewports.find(viewport);
    if (it == s.viewports.end()) return std::nullopt;
    return take_tab(it->second.input.raw.events);
  });
}

gui::access::ActionRequest Action::request(gui::access::NodeId target) const {
  return {.action = action, .target = target, .data = data};
}

// The target node is not carried over; a caller that needs it must take it from the toolkit's
// request.
tovrin_behavior::intent::AccessRequest access_request(const gui::access::ActionRequest& request) {
  tovrin_behavior::intent::AccessRequest out;
  out.action = static_cast<std::uint8_t>(request.action);
  if (request.data) out.data = access_data_of(*request.data);
  return out;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input

namespace tovrin_ui_contract::runtime::toolkit::ime {

namespace {

// Matches presses only, so the releases of these keys stay in the list even while their presses
// are swallowed.
bool editing_key(const gui::Event& e) {
  const auto* k = std::get_if<gui::event::Key>(&e);
  if (k == nullptr || !k->pressed) return false;
  switch (k->key) {
    case gui::Key::Escape:
    case gui::Key::Backspace:
    case gui::Key::Enter:
    case gui::Key::Space:
    case gui::Key::Delete: return true;
    default: return false;
  }
}

}  // namespace

std::optional<Raw> raw_of(const gui::Event& event) {
  namespace ev = gui::event;
  if (const auto* p = std::get_if<ev::ImePreedit>(&event)) {
    if (!p->cursor) return Raw{.kind = Raw::Kind::Preedit, .text = p->text};
    return Raw{.kind = Raw::Kind::PreeditRange, .text = p->text, .start = p->cursor->first, .end = p->cursor->second};
  }
  if (const auto* c = std::get_if<ev::ImeCommit>(&event)) return Raw{.kind = Raw::Kind::Commit, .text = c->text};
  if (const auto* r = std::get_if<ev::ImeResetDone>(&event)) {
    return Raw{.kind = Raw::Kind::Acknowledged, .words = {r->id.context, r->id.serial}};
  }
  // The default record has the kind `Empty`, which sets these two events apart from the none
  // returned for events outside the input method.
  if (std::holds_alternative<ev::ImeEnabled>(event) || std::holds_alternative<ev::ImeDisabled>(event)) return Raw{};
  return std::nullopt;
}

// Moves input-method events from the arrived list to `out` while the context has an owner; without
// one they stay where they are. Each is paired with the number of events kept ahead of it, so the
// caller can tell where it fell among the rest. For move, commit, key release, commit, the two
// commits get positions 1 and 2.
void take_events(std::vector<input::Arrived>& arrived, const TakeContext& context,
                 std::vector<std::pair<Raw, std::size_t>>& out) {
  std::size_t position = 0;
  std::erase_if(arrived, [&](const input::Arrived& a) {
    if (context.owner) {
      if (auto raw = raw_of(a.event)) {
        // A confirmation whose identity is among `own_resets` stays in the list as an ordinary
        // event and counts towards later positions.
        const bool own = raw->confirms() && context.own_resets != nullptr &&
                         std::find(context.own_resets->begin(), context.own_resets->end(), raw->words) !=
                             context.own_resets->end();
        if (!own) {
          // Enabled and disabled events are removed without being reported.
          if (raw->kind != Raw::Kind::Empty) out.emplace_back(std::move(*raw), position);
          return true;
        }
      }
    }
    // Returning before the increment keeps positions in step with the list that remains, since a
    // swallowed key is no longer in it.
    if (context.swallow_editing_keys && editing_key(a.event)) return true;
    ++position;
    return false;
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::ime
