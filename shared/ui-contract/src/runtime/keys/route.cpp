/*
 * Answers questions about key ownership and reads or updates the stage for the routing pass and
 * its neighbours. owner_at combines the focused stop with the overlay layer into one owner, which
 * decides later what is withheld from the toolkit and the command board. The remaining functions
 * are short visits to the stage or the focus state that return copies, so no caller holds a
 * reference into either.
 */
#include "runtime/keys/route.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::keys::route {

void push(RoutedMap& routed, const NodeKey& node, Intent intent, bool mirrors) {
  routed[node].items.push_back(Item{std::move(intent), std::nullopt, mirrors});
}

KeyOwner owner_at(const gui::Context& ctx, const std::optional<focus::StopRec>& focused,
                  std::span<const gui::Id> chain, std::optional<gui::Id> beneath) {
  const overlay::KeyLayer layer = overlay::key_layer(ctx, chain, beneath);
  // A blocked layer wins over any stop, even a menu or a recorder.
  if (layer == overlay::KeyLayer::Blocked) return KeyOwner::Blocked;
  using O = KeyOwner;
  constexpr std::array<O, 8> PRIORITY{O::Menu,  O::Recorder,     O::Dialog, O::Text,
                                      O::Popup, O::PassivePopup, O::Widget, O::App};
  // Plain values with flags: optional bytes read as maybe-uninitialised in optimised builds.
  const bool has_stop = focused.has_value();
  // Without a stop the Widget value is a filler; has_stop keeps it from matching.
  const KeyOwner stop_kind = has_stop ? focused->key_facts.key_kind : KeyOwner::Widget;
  // The layers of the owner classes share their numbers with the key owners.
  const bool has_layer = layer <= overlay::KeyLayer::Dialog;
  // The first kind in the list that either the stop or the layer has wins. A text field in a
  // dialog matches Dialog before Text, so the dialog owns the keys, while a recorder in the same
  // dialog comes earlier and keeps them.
  for (const KeyOwner kind : PRIORITY) {
    const bool layer_is = has_layer && static_cast<std::uint8_t>(layer) == static_cast<std::uint8_t>(kind);
    if ((has_stop && stop_kind == kind) || layer_is) return kind;
  }
  // A kind outside 0 to 7 on the stop alone: the application owns the keys.
  return KeyOwner::App;
}

std::optional<focus::StopRec> unfocused_canvas(const gui::Context& ctx) {
  if (overlay::any_open(ctx, overlay::OpenKind::Dialogs)) return std::nullopt;
  return focus::document_canvas(ctx);
}

bool focus_in_modal_dialog(const gui::Context& ctx) {
  const auto stop = focus::focused_rec(ctx);
  if (!stop) return false;
  const std::vector<gui::Id> chain = focus::scope_chain(ctx, *stop);
  if (overlay::key_layer(ctx, chain, std::nullopt) != overlay::KeyLayer::Dialog) return false;
  for (const gui::Id scope : chain) {
    // The first scope in the chain with an overlay entry decides. If that overlay is not modal the
    // answer is false, even with a modal one further along.
    if (const auto entry = overlay::entry(ctx, scope)) return entry->rank.is_modal();
  }
  return false;
}

bool page_key_runs(const gui::Context& ctx, KeyOwner key_kind, bool canvas, Mods mods, Key key) {
  const bool page = key == Key::Home || key == Key::End || key == Key::PageUp || key == Key::PageDown;
  // Text entries and stops that are no canvas keep their page keys, and the command board is not
  // asked.
  if (!page || key_kind == KeyOwner::Text || !canvas) return false;
  return commands::board::runs_now(ctx, toolkit::pass::current_viewport(ctx), Chord{mods, key});
}

std::optional<gui::Id> activated_member(const gui::Context& ctx, gui::Id widget) {
  return with_stage(ctx, [&](Stage& s) noexcept -> std::optional<gui::Id> {
    const auto it = s.activated.find(widget);
    if (it == s.activated.end()) return std::nullopt;
    return it->second;
  });
}

std::optional<ClipContent> pasted(const gui::Context& ctx, gui::Id widget) {
  return with_stage(ctx, [&](Stage& s) noexcept -> std::optional<ClipContent> {
    // Only the widget that was focused when the paste was routed gets the content. Reading does
    // not use it up.
    if (!s.pasted || s.pasted->first != widget) return std::nullopt;
    return s.pasted->second;
  });
}

Layout layout_of(const gui::Context& ctx) {
  return with_stage(ctx, [](Stage& s) noexcept { return s.layout; });
}

Shortcuts take_shortcuts(const gui::Context& ctx) {
  // A second call in the same pass gets an empty record, so the shortcuts run once.
  return with_stage(ctx, [](Stage& s) noexcept { return std::exchange(s.shortcuts, Shortcuts{}); });
}

bool queue_edit(const gui::Context& ctx, const NodeKey& node, EditCommand command) {
  return with_stage(ctx, [&](Stage& s) noexcept {
    if (s.intents_out) {
      // The queue holds the command without its node: route_edits gives it to the stop focused in
      // the next pass, or to the window.
      s.queued_edits.push_back(command);
      return true;
    }
    push(s.routed, node, Intent{Intent::Edit{command}}, false);
    return false;
  });
}

void withdraw_taken(Stage& stage, std::span<const bool> taken, std::span<const Press> presses) {
  const std::size_t n = std::min(taken.size(), presses.size());
  for (std::size_t i = 0; i < n; ++i) {
    // A press without a held key has no later events to match, so it is passed over. The check
    // below keeps a key from being listed twice.
    if (!taken[i] || !presses[i].held_key) continue;
    const Key key = *presses[i].held_key;
    auto& list = stage.swallowed_keys;
    if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
  }
}

std::optional<std::pair<gui::Id, focus::Target>> list_of_field(const gui::Context& ctx, gui::Id field) {
  return focus::with_state(ctx, [&](focus::State& s) noexcept -> std::optional<std::pair<gui::Id, focus::Target>> {
    const focus::ScopeRec* rec = s.scope_rec(field);
    // Only a scope with an Anchored start and a list target counts; any other gives nothing, and
    // list_target_of goes on to the next scope.
    if (rec == nullptr || rec->policy.initial != focus::policy::Initial::Anchored || !rec->policy.list_target) {
      return std::nullopt;
    }
    return std::pair{field, focus::Target{*rec->policy.list_target, std::nullopt}};
  });
}

}  // namespace tovrin_ui_contract::runtime::keys::route
