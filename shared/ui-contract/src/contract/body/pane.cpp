// Dragging a docked pane's grip, and the keys that move a reorderable section among its siblings.
#include <gui/context.hpp>

#include <cmath>

#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using Change = window::PlacementChange;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

struct ReorderChord {
  Chord chord;
  bool forward = false;
  bool to_end = false;
};

// In the order they are claimed; `cmd` is Command on macOS and Ctrl elsewhere.
const ReorderChord REORDER_CHORDS[] = {
    {{Mods{.cmd = true}, Key::CloseBracket}, true, false},
    {{Mods{.cmd = true}, Key::OpenBracket}, false, false},
    {{Mods{.cmd = true, .shift = true}, Key::CloseBracket}, true, true},
    {{Mods{.cmd = true, .shift = true}, Key::CloseCurlyBracket}, true, true},
    {{Mods{.cmd = true, .shift = true}, Key::OpenBracket}, false, true},
    {{Mods{.cmd = true, .shift = true}, Key::OpenCurlyBracket}, false, true},
};

// No one presses a chord this often in one pass; the bound keeps a faulty claims record finite.
constexpr int PRESSES_PER_PASS = 64;

// The pane's rectangle with its grip edge moved so that it is `extent` deep.
gui::Rect pane_at(gui::Rect r, regions::Edge edge, float extent) {
  switch (edge) {
    case regions::Edge::Top: r.min.y = r.max.y - extent; break;
    case regions::Edge::Bottom: r.max.y = r.min.y + extent; break;
    case regions::Edge::Left: r.min.x = r.max.x - extent; break;
    default: r.max.x = r.min.x + extent; break;
  }
  return r;
}

// A pane's grip reports the edge handle of its edge, which shares the edge's number.
window::Handle pane_handle(regions::Edge edge) { return static_cast<window::Handle>(edge); }

}  // namespace

void BodyHooks::pane_drag(const StepCx& cx) {
  if (props->pane() == nullptr || grip_edge == regions::NO_EDGE || cx.parts == nullptr || cx.stage == nullptr || !pane_rect) return;
  const auto* r = cx.part("pane_grip");
  if (r == nullptr) return;
  const Phase phase = r->press.phase;
  using Grip = mount::PaneGrip;
  Grip& slot = cx.stage->shown<Grip>(mount::pane_grip_key(cx.id));
  // A pass that ends the drag may be discarded and run again: the slot still knows the drag then.
  const bool running = slot.active || slot.reported;
  const bool start = phase == Phase::DragStarted;
  const bool drag = phase == Phase::Dragging && slot.active;
  const bool end = phase == Phase::Released && running;
  const bool cancel = phase == Phase::Cancelled && running;
  if (!start && !drag && !end && !cancel) return;

  const gui::Rect rect = *pane_rect;
  const bool vertical = grip_edge == regions::Edge::Top || grip_edge == regions::Edge::Bottom;
  const float current = vertical ? rect.height() : rect.width();
  const float from = running && !start ? slot.start : current;
  const gui::Vec2 moved = gui::Pos2{r->press.at.x, r->press.at.y} - gui::Pos2{r->press.origin.x, r->press.origin.y};
  float travel = 0.0F;
  switch (grip_edge) {
    case regions::Edge::Top: travel = -moved.y; break;
    case regions::Edge::Bottom: travel = moved.y; break;
    case regions::Edge::Left: travel = -moved.x; break;
    default: travel = moved.x; break;
  }
  if (!std::isfinite(travel) || !std::isfinite(from)) return;
  const float extent = cancel ? from : std::max(from + travel, pane_least);

  if (start) placement_changes.push_back(Change::of(pane_at(rect, grip_edge, from), Change::Phase::Start, pane_handle(grip_edge)));
  const Change::Phase ph = start || drag ? Change::Phase::Progress : end ? Change::Phase::Commit : Change::Phase::Cancel;
  placement_changes.push_back(Change::of(pane_at(rect, grip_edge, extent), ph, pane_handle(grip_edge)));

  const Grip before = slot;
  slot.active = start || drag;
  slot.reported = slot.active || before.active;
  slot.start = from;
  slot.size = extent;

  if (end && !pane_fixed) {
    const gui::Vec2 size = vertical ? gui::Vec2{rect.width(), extent} : gui::Vec2{extent, rect.height()};
    runtime::layout_memory::record(*cx.ctx, mount::pane_size_key(cx.id), size);
  }
  if (before.reported && std::abs(before.size - extent) > 0.5F) runtime::layout_memory::ask_discard(*cx.ctx);
}

void BodyHooks::reorder_keys(const StepCx& cx) const {
  if (!props->header || props->header->role != container::HeaderRole::Reorder || cx.intents == nullptr) return;
  const gui::Context& ctx = *cx.ctx;
  const bool within = runtime::commands::board::focus_within(ctx, cx.id);
  for (const ReorderChord& c : REORDER_CHORDS) {
    if (within) runtime::keys::claims::capture(ctx, cx.id, c.chord);
    for (int i = 0; i < PRESSES_PER_PASS && runtime::keys::claims::take_claimed(ctx, cx.id, c.chord); ++i) {
      using Intent = tovrin_behavior::intent::Intent;
      cx.intents->items.emplace_back(Intent{Intent::Reorder{c.forward, c.to_end}}, false);
    }
  }
}

}  // namespace tovrin_ui_contract::contract::body
