// Overlay appearance records and the questions about open overlays and modals, answered from the
// previous pass's list and the per-viewport records of the last end of pass.

#include <gui/context.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "stores.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::overlay {

namespace queries_impl {
namespace {

// Scans the current viewport's records. An id has at most one there, since note_appeared
// overwrites a match before it would append.
std::optional<Appearance> appearance_of(const gui::Context& ctx, gui::Id id) {
  return stores::with_persist(ctx, [&](Persist& s) noexcept -> std::optional<Appearance> {
    for (const auto& [key, a] : s.appear) {
      if (key == id) return a;
    }
    return std::nullopt;
  });
}

// The root frame number and the current viewport's own pass number together, so two stamps are
// equal only within one pass of one frame.
Appearance now_of(const gui::Context& ctx) {
  return {stores::root_frame(ctx), toolkit::pass::pass_nr(ctx, stores::viewport(ctx))};
}

// The live viewports, in a list that keeps its storage from call to call.
const std::vector<gui::ViewportId>& live(const gui::Context& ctx) {
  // One list per thread, refilled by each call. A loop over the result must not call live again,
  // or the list changes under it.
  static thread_local std::vector<gui::ViewportId> list;
  toolkit::pass::live_viewports_into(ctx, list);
  return list;
}

}  // namespace
}  // namespace queries_impl

// True when the previous pass still drew this id on its way out; appears then treats a non-exiting
// use as a fresh appearance.
bool reopened(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    const std::size_t at = stores::find(p.last_entries, id);
    return at != stores::NONE && p.last_entries[at].exiting;
  });
}

// An id with a record does not appear again unless it comes back from its exit. An exiting overlay
// therefore appears only if it was never recorded.
bool appears(const gui::Context& ctx, gui::Id id, bool exiting) {
  if (!exiting && reopened(ctx, id)) return true;
  return !queries_impl::appearance_of(ctx, id).has_value();
}

bool note_appeared(const gui::Context& ctx, gui::Id id, bool exiting) {
  const bool appearing = appears(ctx, id, exiting);
  if (!appearing) return false;
  // Taken before the records are borrowed below, so the stamp is ready when the write starts.
  const Appearance now = queries_impl::now_of(ctx);
  stores::with_persist(ctx, [&](Persist& s) noexcept {
    for (auto& [key, a] : s.appear) {
      if (key == id) {
        // The reopened case: the old record gets the new stamp in place, which keeps one record
        // per id.
        a = now;
        return;
      }
    }
    s.appear.emplace_back(id, now);
  });
  return true;
}

// Compares the frame alone, so later passes of the same frame still answer true. With a record of
// frame 10, pass 42, asking in frame 10, pass 43 gives true here and false from opening.
bool appeared_this_frame(const gui::Context& ctx, gui::Id id) {
  const auto a = queries_impl::appearance_of(ctx, id);
  return a && a->frame == stores::root_frame(ctx);
}

bool opening(const gui::Context& ctx, gui::Id id) {
  const auto a = queries_impl::appearance_of(ctx, id);
  return a && *a == queries_impl::now_of(ctx);
}

// An exiting overlay is still in the list and counts as open here, unlike in any_open.
bool is_open(const gui::Context& ctx, gui::Id id) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, inputs::Kind::Overlays);
  return stores::with_pass(ctx, [&](Pass& p) noexcept { return stores::find(p.last_entries, id) != stores::NONE; });
}

bool any_open(const gui::Context& ctx, OpenKind kind) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, inputs::Kind::Overlays);
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    return std::any_of(p.last_entries.begin(), p.last_entries.end(), [&](const OpenEntry& e) {
      // Exiting layers and progress layers count for no kind, not even Any.
      if (e.exiting || e.role == LayerRole::Progress) return false;
      switch (kind) {
        case OpenKind::Any:
          return true;
        case OpenKind::Dialogs:
          return e.is_dialog();
        case OpenKind::Capturing:
          return e.captures();
      }
      // Reached only by a kind outside the three cases.
      return false;
    });
  });
}

// Takes no journal note, unlike is_open and any_open.
bool popup_or_modal_open(const gui::Context& ctx) {
  return stores::with_pass(ctx, [](Pass& p) noexcept {
    return std::any_of(p.last_entries.begin(), p.last_entries.end(), [](const OpenEntry& e) {
      return !e.exiting && (e.rank.kind == Rank::Kind::Popup || e.rank.is_modal());
    });
  });
}

// List position stands for stacking: a later entry lies above an earlier one. With `lower` at
// index 0 and the popup at index 2 the answer is true.
bool popup_above(const gui::Context& ctx, gui::LayerId upper, gui::LayerId lower) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    const auto& last = p.last_entries;
    const auto popup = std::find_if(last.begin(), last.end(), [&](const OpenEntry& e) {
      return !e.exiting && e.rank.kind == Rank::Kind::Popup && e.layer == upper;
    });
    if (popup == last.end()) return false;
    const auto under = std::find_if(last.begin(), last.end(), [&](const OpenEntry& e) { return e.layer == lower; });
    // A lower layer that is not in the list counts as beneath the popup. The search for it accepts
    // exiting entries, while the popup itself must not be exiting.
    return under == last.end() || popup > under;
  });
}

// Renewing the pass resets this value, so it never carries over from an earlier pass.
std::optional<gui::Id> running_dialog(const gui::Context& ctx) {
  return stores::with_pass(ctx, [](Pass& p) noexcept { return p.running_dialog; });
}

std::optional<TopModal> top_modal_in(const gui::Context& ctx, gui::ViewportId viewport) {
  // Two levels of optional: the outer is empty when the viewport has no record, the inner when its
  // record names no modal. Both come out as empty.
  const auto found = PersistStore::with_existing(ctx, viewport, [](Persist& s) noexcept { return s.top_modal; });
  return found ? *found : std::nullopt;
}

bool is_top_modal(const gui::Context& ctx, gui::Id id) {
  for (const gui::ViewportId vp : queries_impl::live(ctx)) {
    const auto top = top_modal_in(ctx, vp);
    if (top && top->id == id) return true;
  }
  return false;
}

bool popup_over_modal(const gui::Context& ctx, gui::ViewportId viewport) {
  return PersistStore::with_existing(ctx, viewport, [](Persist& s) noexcept { return s.popup_on_modal; }).value_or(false);
}

// Lists the live viewports that have a modal stamp, in live order, which the tie rule of the
// callers depends on.
ModalStamps modal_viewports(const gui::Context& ctx) {
  const auto named = frame::app_modal(ctx);
  ModalStamps out;
  for (const gui::ViewportId vp : queries_impl::live(ctx)) {
    auto stamp = PersistStore::with_existing(ctx, vp, [](Persist& s) noexcept { return s.modal_stamp; }).value_or(std::nullopt);
    // The viewport named by app_modal gets the larger of both stamps: stored 5 and named 8 give 8,
    // and with nothing stored the named 8 stands. A named viewport that is not live is never
    // reached.
    if (named && named->first == vp) stamp = std::max(stamp.value_or(named->second), named->second);
    if (stamp) out.emplace_back(vp, *stamp);
  }
  return out;
}

// Finds the other viewport whose modal is newer than this one's own. With stamps A 3, B 7 and C 5,
// both A and C get B, while B gets nothing. A viewport without a stamp yields to any other that
// has one.
std::optional<gui::ViewportId> modal_viewport(const gui::Context& ctx, gui::ViewportId viewport) {
  const ModalStamps stamps = modal_viewports(ctx);
  std::optional<std::uint64_t> own;
  // A separate walk, because the own stamp may come after entries that have to be compared with
  // it.
  for (const auto& [vp, stamp] : stamps) {
    if (vp == viewport) own = stamp;
  }
  std::optional<std::pair<gui::ViewportId, std::uint64_t>> best;
  for (const auto& [vp, stamp] : stamps) {
    if (vp == viewport || (own && stamp <= *own)) continue;
    // Equal stamps go to the later viewport in live order.
    if (!best || stamp >= best->second) best.emplace(vp, stamp);
  }
  if (!best) return std::nullopt;
  return best->first;
}

std::optional<gui::ViewportId> app_modal_viewport(const gui::Context& ctx) {
  std::optional<std::pair<gui::ViewportId, std::uint64_t>> best;
  for (const auto& [vp, stamp] : modal_viewports(ctx)) {
    if (!best || stamp >= best->second) best.emplace(vp, stamp);
  }
  if (!best) return std::nullopt;
  return best->first;
}

// Finds the nearest open dialog under `id`. With z_order D1, D2, D3, asking for D3 gives D2, or D1
// if D2 is exiting.
std::optional<gui::Id> beneath(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    return stores::with_persist(ctx, [&](Persist& s) noexcept -> std::optional<gui::Id> {
      const auto& z = s.z_order;
      auto position = [&](gui::Id x) -> std::optional<std::size_t> {
        const auto it = std::find(z.begin(), z.end(), x);
        if (it == z.end()) return std::nullopt;
        return static_cast<std::size_t>(it - z.begin());
      };
      // An id missing from z_order is taken as above everything, so the topmost open dialog is the
      // answer.
      const std::size_t limit = position(id).value_or(z.size());
      std::optional<std::pair<gui::Id, std::size_t>> best;
      for (const OpenEntry& e : p.last_entries) {
        if (!e.is_dialog() || e.exiting || e.id == id) continue;
        const auto at = position(e.id);
        // A dialog in the list but not in z_order has no position and is passed over.
        if (at && *at < limit && (!best || *at > best->second)) best.emplace(e.id, *at);
      }
      if (!best) return std::nullopt;
      return best->first;
    });
  });
}

}  // namespace tovrin_ui_contract::runtime::overlay
