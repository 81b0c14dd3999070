#pragma once
// What the overlay sources share: reaching the current viewport's records, the root frame number,
// and bounded walks along parent links.

#include <gui/context.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/overlay_books/records.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::overlay::stores {

inline constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// Drops the requests nobody took that are not sticky, a frame after the one they were queued in.
void prune_closes(const gui::Context& ctx, std::uint64_t root_frame);

inline gui::ViewportId viewport(const gui::Context& ctx) { return toolkit::pass::current_viewport(ctx); }

// The root viewport's frame number: the running root pass's, else the toolkit's count.
inline std::uint64_t root_frame(const gui::Context& ctx) {
  if (const auto* r = frame::running_of(ctx); r != nullptr && r->viewport == gui::ViewportId::ROOT) return r->frame;
  return ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT);
}

// A new pass: this pass's list becomes the last one, unless passes were skipped; the rest empties
// keeping its storage.
inline void renew_pass(Pass& p, bool skipped) noexcept {
  std::swap(p.entries, p.last_entries);
  if (skipped) p.last_entries.clear();
  p.entries.clear();
  p.drawing.clear();
  p.exiting_flags.clear();
  p.sides.clear();
  p.parent_spaces.clear();
  p.activations.clear();
  p.claimed.clear();
  p.pressed_outside_ids.clear();
  p.dragged_release.reset();
  p.running_dialog.reset();
}

// Runs `f` on the current viewport's `Pass`, renewed for the current pass first.
template <class F>
decltype(auto) with_pass(const gui::Context& ctx, F&& f) {
  const gui::ViewportId vp = viewport(ctx);
  return PassStore::with_pass(ctx, vp, toolkit::pass::pass_nr(ctx, vp), renew_pass, f);
}

template <class F>
decltype(auto) with_persist(const gui::Context& ctx, F&& f) {
  return PersistStore::with(ctx, viewport(ctx), f);
}

inline std::size_t find(std::span<const OpenEntry> list, gui::Id id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return NONE;
}

template <class T>
bool contains(std::span<const T> list, const T& v) {
  for (const T& e : list) {
    if (e == v) return true;
  }
  return false;
}

// Whether following `parent` from the entry through the list reaches `ancestor`. A walk takes at
// most as many steps as the list has entries, so a parent cycle ends.
inline bool descends_from(std::span<const OpenEntry> list, const OpenEntry& e, gui::Id ancestor) {
  std::optional<gui::Id> up = e.parent;
  for (std::size_t steps = 0; up && steps <= list.size(); ++steps) {
    if (*up == ancestor) return true;
    const std::size_t at = find(list, *up);
    if (at == NONE) return false;
    up = list[at].parent;
  }
  return false;
}

// The family root of entry i: the last ancestor reached through the list.
inline std::size_t root_index(std::span<const OpenEntry> list, std::size_t i) {
  for (std::size_t steps = 0; steps < list.size(); ++steps) {
    if (!list[i].parent) return i;
    const std::size_t at = find(list, *list[i].parent);
    if (at == NONE) return i;
    i = at;
  }
  return i;
}

inline std::uint64_t order_of(std::span<const std::pair<gui::Id, std::uint64_t>> order, gui::Id id) {
  for (const auto& [root, n] : order) {
    if (root == id) return n;
  }
  return 0;
}

}  // namespace tovrin_ui_contract::runtime::overlay::stores
