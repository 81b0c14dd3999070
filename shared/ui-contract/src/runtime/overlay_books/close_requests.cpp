// Overlay dismissal: the queue of close requests, and the per-pass facts dismissal logic reads —
// presses outside, swallowed and dropped presses, activations and releases of held presses.

#include <gui/context.hpp>
#include <gui/event.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "stores.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::overlay {

// An ordinary request outlives the frame it was pushed in by one: pushed in frame 10, it stays
// while pruning at 10 and 11 and goes at 12. A sticky one is left alone here and stays until it is
// taken or replaced.
void stores::prune_closes(const gui::Context& ctx, std::uint64_t root_frame) {
  pass_state::with<Closes>(ctx, [&](Closes& c) noexcept {
    std::erase_if(c.list, [&](const CloseRequest& r) { return !r.sticky && r.frame + 1 < root_frame; });
  });
}

void push_close(const gui::Context& ctx, gui::Id id, CloseReason reason, bool sticky) {
  const std::uint64_t frame_nr = stores::root_frame(ctx);
  pass_state::with<Closes>(ctx, [&](Closes& c) noexcept {
    // Pruning skips sticky requests, so a new one replaces the old one for the same id instead of
    // piling up. Ordinary duplicates may sit side by side; taking the close clears them together.
    if (sticky) std::erase_if(c.list, [&](const CloseRequest& r) { return r.sticky && r.id == id; });
    c.list.push_back({id, frame_nr, reason, sticky});
  });
  // The owner runs again to take it.
  tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  frame::request_repaint(ctx);
}

void request_close(const gui::Context& ctx, gui::Id id, CloseReason reason) {
  // A measuring run must not dismiss anything, so the request is dropped here. The cascade
  // functions below call `push_close` directly and do not pass through this check.
  if (measure::active(ctx)) return;
  push_close(ctx, id, reason, false);
}

// The oldest request for the id gives the reason, and taking it removes every request for that id,
// sticky or not. A second call therefore returns nothing until a new request arrives.
std::optional<CloseReason> take_close(const gui::Context& ctx, gui::Id id) {
  return pass_state::with<Closes>(ctx, [&](Closes& c) noexcept -> std::optional<CloseReason> {
    std::optional<CloseReason> first;
    for (const CloseRequest& r : c.list) {
      if (r.id == id) {
        first = r.reason;
        break;
      }
    }
    if (first) std::erase_if(c.list, [&](const CloseRequest& r) { return r.id == id; });
    return first;
  });
}

// Gives the same reason `take_close` would, but leaves the queue as it is, so it can be asked
// repeatedly.
std::optional<CloseReason> peek_close(const gui::Context& ctx, gui::Id id) {
  return pass_state::with<Closes>(ctx, [&](Closes& c) noexcept -> std::optional<CloseReason> {
    for (const CloseRequest& r : c.list) {
      if (r.id == id) return r.reason;
    }
    return std::nullopt;
  });
}

// Closes what hangs below `id` but not `id` itself. The starting family comes from the last
// entries, so an id that is missing there closes nothing.
void close_descendants(const gui::Context& ctx, gui::Id id) {
  Family all = family(ctx, id);
  // A member may own a native window whose own overlays belong to the family too.
  for (std::size_t k = 0; k < all.size(); ++k) {
    // Taken by value, because `all` can grow and reallocate further down. The loop reads the size
    // afresh each round, so members added from another viewport are searched for windows of their
    // own.
    const gui::Id m = all[k];
    const auto there = family_in(ctx, gui::ViewportId(m));
    // `family_in` returns the viewport's whole entry list, so the member must be recorded there
    // itself before its descendants are collected.
    if (!there || stores::find(*there, m) == stores::NONE) continue;
    Family collected{m};
    for (const OpenEntry& e : *there) {
      // One forward sweep finds grandchildren too, because recording keeps a parent ahead of its
      // descendants.
      if (e.parent && stores::contains<gui::Id>(collected, *e.parent) && !stores::contains<gui::Id>(collected, e.id)) {
        collected.push_back(e.id);
      }
    }
    for (const gui::Id c : collected) {
      if (!stores::contains<gui::Id>(all, c)) all.push_back(c);
    }
  }
  for (const gui::Id m : all) {
    // Sticky, so the request waits for a descendant that does not run within the next frame.
    if (m != id) push_close(ctx, m, CloseReason::Cascade, true);
  }
}

// Keeps the given overlays together with their ancestors: with C opened from B and B from A,
// keeping C spares all three. Other popups close only if they follow commands and are not already
// exiting.
void close_popups_outside(const gui::Context& ctx, std::span<const gui::Id> keep) {
  const Family closing = stores::with_pass(ctx, [&](Pass& p) noexcept {
    const std::span<const OpenEntry> last = p.last_entries;
    Family kept;
    for (const gui::Id k : keep) {
      std::optional<gui::Id> at = k;
      for (std::size_t steps = 0; at && steps <= last.size(); ++steps) {
        // An id already kept had its ancestors walked before, so the climb can stop here.
        if (stores::contains<gui::Id>(kept, *at)) break;
        const std::size_t i = stores::find(last, *at);
        if (i == stores::NONE) break;
        kept.push_back(*at);
        at = last[i].parent;
      }
    }
    Family out;
    for (const OpenEntry& e : last) {
      if (e.rank.kind == Rank::Kind::Popup && e.closes_on_commands && !e.exiting && !stores::contains<gui::Id>(kept, e.id)) {
        out.push_back(e.id);
      }
    }
    return out;
  });
  for (const gui::Id id : closing) push_close(ctx, id, CloseReason::Cascade, false);
}

bool pressed_outside(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept { return stores::contains<gui::Id>(p.pressed_outside_ids, id); });
}

void note_pressed_outside(const gui::Context& ctx, gui::Id id) {
  stores::with_pass(ctx, [&](Pass& p) noexcept { p.pressed_outside_ids.push_back(id); });
}

// Works from the regions `end_pass` stored for this viewport. Only button presses outside all of
// them are removed; releases and other events stay in the input. A viewport without stored state
// swallows nothing.
bool absorb_presses(const gui::Context& ctx, gui::RawInput& input) {
  const auto swallowed = PersistStore::with_existing(ctx, input.viewport_id, [&](Persist& s) noexcept {
    if (!s.absorbing) return false;
    std::optional<gui::Pos2> first;
    std::erase_if(input.events, [&](const gui::Event& e) {
      const auto* b = std::get_if<gui::event::PointerButton>(&e);
      if (b == nullptr || !b->pressed) return false;
      const bool inside =
          std::any_of(s.absorb_regions.begin(), s.absorb_regions.end(), [&](const gui::Rect& r) { return holds(r, b->pos); });
      // With several swallowed presses in one input, the position of the first is the one
      // remembered.
      if (!inside && !first) first = b->pos;
      return !inside;
    });
    // An input without a swallowed press leaves an earlier position standing; `end_pass` is what
    // clears it.
    if (first) s.absorbed_press = first;
    return first.has_value();
  });
  return swallowed.value_or(false);
}

std::optional<gui::Pos2> absorbed_press_raw(const gui::Context& ctx) {
  return stores::with_persist(ctx, [](Persist& s) noexcept { return s.absorbed_press; });
}

void note_dropped_press(const gui::Context& ctx, gui::ViewportId viewport) {
  PersistStore::visit(ctx, viewport, [](Persist& s) noexcept { s.dropped_press = true; });
}

bool take_dropped_press(const gui::Context& ctx, gui::ViewportId viewport) {
  // Reading clears the flag, so however many drops were noted, they are reported once.
  return PersistStore::with(ctx, viewport, [](Persist& s) noexcept { return std::exchange(s.dropped_press, false); });
}

void claim_activation(const gui::Context& ctx, gui::Id id) {
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    if (!stores::contains<gui::Id>(p.claimed, id)) p.claimed.push_back(id);
  });
}

// Credits the activation to the nearest enclosing layer that is not the component itself. With no
// such layer on the drawing stack, nothing is noted.
void note_activated(const gui::Context& ctx, gui::Id component, std::span<const gui::Id> closes) {
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    for (auto it = p.drawing.rbegin(); it != p.drawing.rend(); ++it) {
      if (it->first == component) continue;
      p.activations.emplace_back(it->first, Family(closes.begin(), closes.end()));
      return;
    }
  });
}

bool closed_by_activation(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    return std::any_of(p.activations.begin(), p.activations.end(), [&](const auto& a) {
      // Claims are looked up at the time of asking, so a claim made after the activation was noted
      // still cancels it.
      return stores::contains<gui::Id>(a.second, id) && !stores::contains<gui::Id>(p.claimed, a.first);
    });
  });
}

bool released_inside(const gui::Context& ctx, gui::Rect rect) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    if (!p.dragged_release) return false;
    const auto& [layer, point] = *p.dragged_release;
    // The release counts only while the layer it was noted for is still being drawn, so content
    // outside that layer does not react to it.
    const bool drawn =
        std::any_of(p.drawing.begin(), p.drawing.end(), [&](const auto& d) { return d.first == layer; });
    return drawn && holds(rect, point);
  });
}

void note_dragged_release(const gui::Context& ctx, gui::Id id, gui::Pos2 point) {
  stores::with_pass(ctx, [&](Pass& p) noexcept { p.dragged_release.emplace(id, point); });
}

// True only when at least one overlay of the class is open and none of them holds the point. With
// none open the answer is false, the same as for a point inside one.
bool class_open_away_from(const gui::Context& ctx, OwnerClass owner, gui::Pos2 point) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    bool any = false;
    for (const OpenEntry& e : p.last_entries) {
      if (e.exiting || e.keys != owner) continue;
      if (holds(e.rect, point)) return false;
      any = true;
    }
    return any;
  });
}

}  // namespace tovrin_ui_contract::runtime::overlay
