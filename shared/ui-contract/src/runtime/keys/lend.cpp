// Lending Enter and Escape to components other than the focused one, a scope's Escape, and the
// cancels nobody in the window took.

#include <gui/context.hpp>

#include <algorithm>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::runtime::keys::intents {

namespace {

// The cancel that this code looks for, both by kind through holds and take_from and by full
// equality in the window snapshot.
const Intent LEND_CANCEL{Intent::Dismiss{}};

bool lendable(const Intent& i) {
  return std::holds_alternative<Intent::Confirm>(i.kind) || std::holds_alternative<Intent::Dismiss>(i.kind);
}

// The focused stop's node for the window-level cancel: none for a plain text entry.
NodeKey window_node_of(const gui::Context& ctx) {
  const auto stop = focus::focused_rec(ctx);
  if (!stop) return std::nullopt;
  const bool entry = stop->key_facts.key_kind == focus::registration::KeyOwner::Text;
  // A text entry keeps Escape to itself, except when it is a canvas or belongs to one; such an
  // entry still offers its cancel to the window.
  if (entry && !stop->key_facts.canvas && !focus::is_canvas_member(ctx, *stop)) {
    return std::nullopt;
  }
  return NodeKey{stop->id};
}

}  // namespace

// Moves Confirm and Dismiss items, and one scroll step, from the source to the borrower, and
// records in out where each came from so that give_back can return the rest. The borrower's own
// items stay in front of the lent ones.
void lend(const gui::Context& ctx, const NodeKey& borrower, const NodeKey& source, bool window_too, Lent& out) {
  with_stage(ctx, [&](Stage& s) noexcept {
    // Collected here first, because making the borrower's bundle can move the map's entries and
    // would break references into them.
    std::vector<Item> moved;
    std::optional<ScrollStep> scroll;
    const auto take = [&](const NodeKey& from) {
      const auto it = s.routed.find(from);
      if (it == s.routed.end()) return;
      auto& items = it->second.items;
      std::size_t kept = 0;
      for (std::size_t at = 0; at < items.size(); ++at) {
        if (lendable(items[at].intent)) {
          out.lent.emplace_back(from, items[at].intent);
          moved.push_back(std::move(items[at]));
          continue;
        }
        if (kept != at) items[kept] = std::move(items[at]);
        ++kept;
      }
      items.resize(kept);
      // Only the first scroll step found is lent; with window_too, the source goes before the
      // window, whose step then stays where it is.
      if (!scroll && it->second.scroll_step) {
        scroll = std::exchange(it->second.scroll_step, std::nullopt);
        out.lent_scroll = from;
      }
    };
    take(source);
    // When the source is already the window's empty key, the first walk has covered it.
    if (window_too && source != NodeKey{}) take(NodeKey{});
    Routed& mine = s.routed[borrower];
    for (Item& i : moved) mine.items.push_back(std::move(i));
    if (scroll) mine.scroll_step = std::move(scroll);
  });
}

// Returns what the borrower did not use. It must run after the borrower has settled, since an
// intent that is still in the bundle counts as unused.
void give_back(const gui::Context& ctx, const NodeKey& borrower, const Lent& lent) {
  if (lent.lent.empty() && !lent.lent_scroll) return;
  with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = s.routed.find(borrower);
    if (it == s.routed.end()) return;
    std::vector<std::pair<NodeKey, Item>> back;
    for (const auto& [source, intent] : lent.lent) {
      auto& items = it->second.items;
      const auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.intent == intent; });
      // A lent intent that can no longer be found was taken, so nothing goes back for it.
      if (found == items.end()) continue;
      back.emplace_back(source, std::move(*found));
      items.erase(found);
    }
    std::optional<ScrollStep> scroll;
    if (lent.lent_scroll && it->second.scroll_step) scroll = std::exchange(it->second.scroll_step, std::nullopt);
    // The borrower's entry may move when sources are made; it is not used past this point.
    if (scroll) s.routed[*lent.lent_scroll].scroll_step = std::move(scroll);
    // Returned items go to the end of their source's bundle, so they may stand behind items that
    // once followed them.
    for (auto& [source, item] : back) s.routed[source].items.push_back(std::move(item));
  });
}

std::optional<std::uint8_t> scope_escape(const gui::Context& ctx, focus::policy::EscapeMode policy, bool press_captured,
                                         bool alternate) {
  // The Escape is used up before any rule is looked at. An empty result means there was none to
  // take; every number means it is gone from the focused node, also with the policy Off.
  if (!take_untaken(ctx, LEND_CANCEL)) return std::nullopt;
  if (press_captured) return 0;
  // Being inside a row child outranks the policy, and a captured press outranks both.
  if (focus::with_state(ctx, [](focus::State& s) noexcept { return s.in_row_child(); })) return 2;
  if (policy == focus::policy::EscapeMode::Eager) return 4;
  if (policy == focus::policy::EscapeMode::Off) return 5;
  return alternate ? 3 : 4;
}

// Shows the taker a copy of the window's bundle, with the focused node's cancel added when the
// window has none of its own. The taker may flag items but must not add or remove any, because the
// borrowed cancel is found again as the last one.
void offer_window_intents(const gui::Context& ctx, absl::FunctionRef<void(Intents&)> taker) {
  const NodeKey node = window_node_of(ctx);
  Intents w = intents_of(ctx, NodeKey{}, 0);
  bool borrowed = false;
  if (node) {
    const bool has_own = std::any_of(w.items.begin(), w.items.end(), [](const auto& i) { return i.first == LEND_CANCEL; });
    if (!has_own && holds(ctx, node, LEND_CANCEL)) {
      w.items.emplace_back(LEND_CANCEL, false);
      w.presses.emplace_back(std::nullopt);
      borrowed = true;
    }
  }
  taker(w);
  if (borrowed) {
    const bool taken = w.items.back().second;
    w.items.pop_back();
    w.presses.pop_back();
    // The borrowed cancel lives in another node's bundle, so it is removed there; settle pairs by
    // position and must see only the window's items.
    if (taken && !measure::active(ctx)) with_stage(ctx, [&](Stage& s) noexcept { (void)take_from(s, node, LEND_CANCEL); });
  }
  const bool any = std::any_of(w.items.begin(), w.items.end(), [](const auto& i) { return i.second; });
  if (any) settle(ctx, NodeKey{}, w);
}

bool take_window_cancel(const gui::Context& ctx) {
  if (const auto stop = focus::focused_rec(ctx)) {
    // A focused stop outside a canvas keeps its cancel, so the window takes one only with no focus
    // or with focus on a canvas.
    if (!stop->key_facts.canvas && !focus::is_canvas_member(ctx, *stop)) return false;
  }
  bool took = false;
  offer_window_intents(ctx, [&](Intents& w) {
    for (auto& [intent, taken] : w.items) {
      if (!taken && intent == LEND_CANCEL) {
        taken = true;
        took = true;
        return;
      }
    }
  });
  return took;
}

void hand_on_cancel(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const auto target = windows::cancel_to(ctx, viewport);
  // Both an absent answer and an answer without a viewport end here, with the cancel left untaken.
  if (!target || !*target) return;
  if (overlay::popup_or_modal_open(ctx)) return;
  std::size_t count = 0;
  offer_window_intents(ctx, [&](Intents& w) {
    for (auto& [intent, taken] : w.items) {
      if (!taken && intent == LEND_CANCEL) {
        taken = true;
        // Unlike take_window_cancel, this takes every cancel on offer, and the count keeps their
        // number.
        ++count;
      }
    }
  });
  if (count == 0) return;
  const Mods mods = with_stage(ctx, [](Stage& s) noexcept { return s.cancel_mods.value_or(Mods{}); });
  // Two cancels become two entries in the other viewport's stage. Its next routing pass turns each
  // into a Dismiss for its window, and the repaint request below makes that pass come.
  frame::PerViewport<Stage>::visit(ctx, **target, [&](Stage& s) noexcept { s.handed_cancels.insert(s.handed_cancels.end(), count, mods); });
  ctx.request_repaint_of(**target);
}

}  // namespace tovrin_ui_contract::runtime::keys::intents
