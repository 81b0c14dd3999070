/*
 * Works out what a command means for one reader: whether it goes to a widget or the app, whether
 * it is enabled, and what it shows. target_of and the chain walk pick the target, a Vantage says
 * from where the question is asked, and resolve_in combines definition, stored state, focused
 * editor, covering layers and gate. Beside the answer it fills a key with the counters it relied
 * on, by which read judges whether a kept answer still holds. fall_through resolves an edit
 * command with no editor in the way.
 */
#include "runtime/commands/board/resolve.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

constexpr tovrin_log::Logger RESOLVE_LOG("tovrin_ui_contract::runtime::commands::board");
constexpr std::uint8_t RESOLVE_ROUTE_EDIT = static_cast<std::uint8_t>(registry::Routing::TextFirst);
constexpr std::uint8_t RESOLVE_ROUTE_QUIT = static_cast<std::uint8_t>(registry::Routing::Global);
constexpr std::uint8_t RESOLVE_ROUTE_PANEL = static_cast<std::uint8_t>(registry::Routing::Canvas);

bool resolve_holds_id(std::span<const gui::Id> ids, gui::Id id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

SharedText resolve_share(std::string_view text) { return std::make_shared<const std::string>(text); }

// A view's three change counters; zeros without a view.
struct ResolveWords {
  std::uint64_t owner = 0;
  std::uint64_t chain = 0;
  std::uint64_t edit = 0;
};

ResolveWords resolve_view_words(const Board& b, gui::ViewportId viewport) {
  const auto it = b.views.find(viewport);
  if (it == b.views.end()) return {};
  return {it->second.owner_changes, it->second.chain_changes, it->second.edit_changes};
}

// Looks at this frame's and last frame's publishers, so the answer does not flip before a widget
// has published again in the current frame. Publications without an owner do not count.
bool resolve_published_by_widget(const Board& b, std::uint32_t number) {
  const auto by_widget = [&](const StateKey& k) { return k.number == number && k.owner.has_value(); };
  return std::any_of(b.publishers.begin(), b.publishers.end(), by_widget) ||
         std::any_of(b.publishers_last.begin(), b.publishers_last.end(), by_widget);
}

const Vantage& resolve_vantage_or(const Board& b, const std::optional<Vantage>& vantage) {
  return vantage ? *vantage : b.vantage;
}

}  // namespace

// ---- Scope rules ----

bool Board::to_app(const registry::Registry& registry, std::string_view scope) {
  if (scope == tovrin_keymap::scope::APPLICATION) return true;
  return std::any_of(registry.holds.begin(), registry.holds.end(), [&](const auto& h) { return h.second == scope; });
}

std::string_view Board::scope_of(const CommandRef& command) const {
  const CommandDef* d = def(command);
  // A command without a definition gets the application scope and so goes to the app.
  return d != nullptr ? std::string_view(d->scope.name()) : tovrin_keymap::scope::APPLICATION;
}

std::pair<bool, std::optional<gui::Id>> Board::target_of(
    const gui::Context& ctx, const CommandRef& command,
    std::span<const std::pair<gui::ViewportId, std::vector<gui::Id>>> chains) const {
  const std::string_view scope = scope_of(command);
  // The first value says app, the second names the widget. A false without an id is the third
  // case: a widget command for which no live instance is recorded.
  if (to_app(*registry, scope)) return {true, std::nullopt};
  absl::InlinedVector<gui::Id, 16> hits;
  for (const Instance& r : instances.records) {
    if (within(r.scope.name(), scope) && live(ctx, r.viewport, r.pass)) hits.push_back(r.id);
  }
  if (hits.empty()) return {false, std::nullopt};
  // Candidates from the last to the first: the chains' inner ids come before the key focus.
  for (auto c = chains.rbegin(); c != chains.rend(); ++c) {
    for (auto id = c->second.rbegin(); id != c->second.rend(); ++id) {
      if (resolve_holds_id(hits, *id)) return {false, *id};
    }
  }
  if (key_focus && resolve_holds_id(hits, *key_focus)) return {false, *key_focus};
  if (const auto view = views.find(toolkit::pass::current_viewport(ctx)); view != views.end()) {
    for (auto id = view->second.chain.rbegin(); id != view->second.chain.rend(); ++id) {
      if (resolve_holds_id(hits, *id)) return {false, *id};
    }
  }
  // Nothing on the focus path matched, so the live instance recorded first is taken.
  return {false, hits.front()};
}

std::string_view edit_id(EditCommand command) {
  switch (command) {
    case EditCommand::Cut: return "edit.cut";
    case EditCommand::Copy: return "edit.copy";
    case EditCommand::Paste: return "edit.paste";
    case EditCommand::SelectAll: return "edit.select_all";
    case EditCommand::Undo: return "edit.undo";
    case EditCommand::Redo: return "edit.redo";
    case EditCommand::Delete: return "edit.delete";
  }
  return "edit.delete";
}

// ---- Vantages ----

FocusedEdits focused_edits(const gui::Context& ctx, gui::ViewportId) {
  const auto stop = focus::focused_rec(ctx);
  if (!stop) return {};
  // The first value is true even when both sets are empty, which tells a stop that takes no edits
  // from no stop at all.
  return {true, stop->key_facts.edit_mask, stop->key_facts.closed_edits};
}

// Describes the focus as if the keys were with the given stop, for a reader in an overlay or menu
// that stands in front of it.
Vantage vantage_under(const gui::Context& ctx, gui::Id reader, const std::optional<focus::StopRec>& stop) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  const auto beneath = overlay::beneath(ctx, reader);
  Vantage v;
  v.covered = beneath.has_value() || overlay::modal_viewport(ctx, viewport).has_value();
  const auto scopes = stop ? focus::scope_chain(ctx, *stop) : std::vector<gui::Id>{};
  v.key_owner_7 = keys::route::owner_at(ctx, stop, scopes, beneath) == keys::route::KeyOwner::Dialog;
  // Known even without a stop: the sets are then empty, and resolve_in must not turn to the live
  // focus instead.
  v.edits_known = true;
  v.disabled_known = true;
  if (stop) {
    v.edits = stop->key_facts.edit_mask;
    v.disabled = stop->key_facts.closed_edits;
  }
  std::vector<gui::Id> ids = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    std::vector<gui::Id> out;
    if (stop) {
      const auto from = [&](const auto& map) -> const CommandChain* {
        const auto it = map.find(viewport);
        return it != map.end() && it->second.first == stop->id ? &it->second.second : nullptr;
      };
      const CommandChain* chain = from(b.focus_chains);
      // This frame's chain may not be recorded yet, so last frame's is used. Either counts only if
      // it was recorded for the same stop.
      if (chain == nullptr) chain = from(b.focus_chains_last);
      if (chain != nullptr) {
        for (const auto& item : chain->items()) out.push_back(item.second);
      }
    } else if (beneath) {
      out.push_back(*beneath);
    }
    return out;
  });
  if (beneath) {
    // With ids window, dialog, list and dialog as the beneath id, layer_ids becomes dialog, list.
    // It stays empty when that id is not on the chain, and a reader without a chain then reaches
    // no target under a cover.
    if (const auto at = std::find(ids.begin(), ids.end(), *beneath); at != ids.end()) v.layer_ids.assign(at, ids.end());
  }
  v.chains.emplace_back(viewport, std::move(ids));
  return v;
}

// No value means that the Board's own vantage applies. That is so for chain readers and for menu
// items whose way back to a stop is not known; a component without a return stop still gets a
// vantage, one with no edits.
std::optional<Vantage> vantage_of(const gui::Context& ctx, const Reader& reader) {
  if (const auto* c = std::get_if<Reader::Component>(&reader.form)) {
    const auto stop = focus::return_stop(ctx, c->id);
    return vantage_under(ctx, c->id, stop);
  }
  if (const auto* m = std::get_if<Reader::MenuItem>(&reader.form)) {
    const auto out = focus::out_of_menus(ctx, m->id);
    if (!out) return std::nullopt;
    const auto stop = focus::stop_rec(ctx, out->target);
    if (!stop) return std::nullopt;
    return vantage_under(ctx, out->outermost, stop);
  }
  return std::nullopt;
}

// ---- Resolution ----

std::optional<gui::Id> resolve_from(const gui::Context& ctx, const CommandRef& command,
                                    const std::optional<Vantage>& vantage, bool& used_chain) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    const auto [app, target] = b.target_of(ctx, command, resolve_vantage_or(b, vantage).chains);
    if (!app) used_chain = true;
    return target;
  });
}

namespace {

std::optional<gui::Id> resolve_along_chain(const gui::Context& ctx, const CommandChain& chain, const CommandRef& command,
                                     const std::optional<Vantage>& vantage, bool& used_chain) {
  const auto found = pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<gui::Id> {
    const auto scope = b.scope_of(command);
    const auto items = chain.items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      // A hit on the chain itself leaves used_chain alone, as it does not depend on the recorded
      // focus chains.
      if (b.within(it->first.name(), scope)) return it->second;
    }
    return std::nullopt;
  });
  if (found) return found;
  return resolve_from(ctx, command, vantage, used_chain);
}

}  // namespace

Resolution resolve_as(const gui::Context& ctx, const Reader& reader, const CommandRef& command,
                      const std::optional<Vantage>& vantage) {
  bool used_chain = false;
  if (const auto* chain = std::get_if<CommandChain>(&reader.form)) {
    // A plain chain is resolved from the Board's own vantage, whatever vantage was passed in.
    const auto target = resolve_along_chain(ctx, *chain, command, std::nullopt, used_chain);
    return resolve_in(ctx, command, target, *chain, std::nullopt, used_chain, false);
  }
  if (const auto* m = std::get_if<Reader::MenuItem>(&reader.form)) {
    const auto target = resolve_along_chain(ctx, m->chain, command, vantage, used_chain);
    return resolve_in(ctx, command, target, m->chain, vantage, used_chain, false);
  }
  const auto target = resolve_from(ctx, command, vantage, used_chain);
  return resolve_in(ctx, command, target, std::nullopt, vantage, used_chain, false);
}

Resolution resolve_in(const gui::Context& ctx, const CommandRef& command, std::optional<gui::Id> target,
                      const std::optional<CommandChain>& chain, const std::optional<Vantage>& vantage,
                      bool used_chain, bool used_focus) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  // Asked before the borrow: the focus state is a part of its own.
  const FocusedEdits live_edits = focused_edits(ctx, viewport);
  bool warn = false;
  Resolution out = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    Resolution r;
    ResolvedCommand& rc = r.resolved;
    ResolveKey& key = r.key;
    const CommandDef* d = b.def(command);
    // The insert reports true the first time, so an unknown id is warned about once, after the
    // borrow.
    if (d == nullptr) warn = b.warned_ids.insert(command.id).second;
    const std::uint32_t number = b.number(command.id);
    const Vantage& v = resolve_vantage_or(b, vantage);
    const bool app = Board::to_app(*b.registry, d != nullptr ? std::string_view(d->scope.name())
                                                             : tovrin_keymap::scope::APPLICATION);
    // An app command has no widget, and without a target its state comes from host_states.
    if (app) target.reset();
    const bool cover = v.covered || v.key_owner_7;
    // -1: no definition, no routing class.
    const int routing = d != nullptr ? int{d->board_byte} : -1;

    bool routed = false;
    bool kept_from_routing = false;
    bool base = true;
    std::optional<EditCommand> e;
    FocusedEdits facts;
    if (routing == RESOLVE_ROUTE_EDIT) {
      used_chain = true;
      // Under a cover, a widget's own publication of the command outranks the editor; the command
      // is then also treated as reachable below.
      if (cover && resolve_published_by_widget(b, number)) {
        kept_from_routing = true;
      } else if (const auto it = b.registry->edits.find(command.id); it != b.registry->edits.end()) {
        e = it->second;
        // An answer from the vantage leaves used_focus alone; one from the live focus sets it, so
        // that the read is noted on the focused edit.
        if (v.edits_known) {
          facts = {true, v.edits, v.disabled_known ? v.disabled : EditCommands{}};
        } else {
          used_focus = true;
          facts = live_edits;
        }
        const bool possible = facts.present && (!cover || !v.layer_ids.empty());
        if (possible) {
          // A closed Undo or Redo is not routed and falls back to the published or host state,
          // which may still enable it. A closed Cut stays routed: base becomes false, and the
          // command ends up disabled and blocked.
          const bool nothing_to_redo = (*e == EditCommand::Undo || *e == EditCommand::Redo) && facts.disabled.contains(*e);
          routed = !nothing_to_redo && facts.edits.contains(*e);
        }
      }
    }

    const CommandState* state = nullptr;
    if (routed) {
      base = !facts.disabled.contains(*e);
    } else {
      if (!target) {
        const auto it = b.host_states.find(std::pair{number, params_key(command)});
        if (it != b.host_states.end()) state = &it->second;
        // The key is set even when no state was found, so that a state arriving later is noticed
        // through its counter.
        key.state_key = StateKey{number, std::nullopt};
      } else {
        const StateKey k{number, *target};
        if (auto it = b.published.find(k); it != b.published.end()) {
          state = &it->second;
        } else if (auto last = b.published_last.find(k); last != b.published_last.end()) {
          state = &last->second;
        }
        key.state_key = k;
      }
      // Without a state base stays true: a command is enabled until a state says otherwise.
      if (state != nullptr) base = state->flags.enabled;
    }

    bool allowed = true;
    if (!routed) {
      bool reachable = false;
      if (kept_from_routing) {
        reachable = true;
      } else if (target && !chain) {
        used_chain = true;
        reachable = resolve_holds_id(v.layer_ids, *target);
      } else if (target && chain) {
        const auto items = chain->items();
        // From the first modal on the chain inwards, everything is reachable. With items window,
        // dialog, button and dialog modal, button is reachable and window is not; a chain without
        // a modal reaches nothing.
        const auto root = std::find_if(items.begin(), items.end(), [&](const auto& item) {
          return std::any_of(b.modals.begin(), b.modals.end(), [&](const auto& m) { return m.second == item.second; });
        });
        reachable = std::any_of(root, items.end(), [&](const auto& item) { return item.second == *target; });
      }
      // A cover restrains defined commands alone. Global ones pass; Canvas ones pass if they go to
      // the app, if the vantage is not covered, or if the target is reachable or has the key
      // focus; the rest must be reachable.
      if (cover && d != nullptr) {
        if (routing == RESOLVE_ROUTE_QUIT) {
          allowed = true;
        } else if (routing == RESOLVE_ROUTE_PANEL) {
          allowed = app || !v.covered || reachable || (target && b.key_focus == target);
        } else {
          allowed = reachable;
        }
      }
    }

    if (app) {
      rc.enabled = allowed && base;
      // An app command whose state disables it is not blocked, which is what lets decline report
      // it.
      rc.blocked = !allowed || (routed && !base);
    } else {
      const Instance* instance = target ? b.instances.find(*target) : nullptr;
      // A target that has no record or is no longer live counts as blocked, not as merely
      // disabled.
      if (instance != nullptr && Board::live(ctx, instance->viewport, instance->pass) && allowed) {
        rc.enabled = base;
        rc.blocked = routed && !base;
      } else {
        rc.enabled = false;
        rc.blocked = true;
      }
    }

    rc.kind = d != nullptr ? d->kind : CommandKind{};
    rc.command = command;
    rc.target = target.value_or(gui::Id{});
    if (state != nullptr) {
      rc.checked = state->flags.checked;
      rc.marked = state->marked;
      rc.hint_alone = state->hint_alone;
      rc.hint = state->hint;
      rc.icon = state->icon;
      rc.title = state->title;
    }
    if (d != nullptr) rc.label = resolve_share(d->label);
    // The title is the state's, else the definition's label, else the command id.
    if (!rc.title) rc.title = rc.label ? rc.label : resolve_share(command.id);
    if (!rc.icon && d != nullptr && d->icon) rc.icon = IconName::owned(*d->icon);
    rc.edit = b.registry->edits.contains(command.id);
    if (b.keymap && b.keymap->keymap) {
      const auto& km = *b.keymap->keymap;
      if (const auto at = km.find(command); at && *at < km.shown().size()) {
        rc.chord = km.shown()[*at];
        if (rc.chord && b.keymap->labels) {
          if (const auto label = b.keymap->labels->find(*rc.chord); label != b.keymap->labels->end()) {
            rc.shortcut = label->second;
          }
        }
      }
    }
    // The gate comes after state and cover: it can take a command away but not enable one. Its
    // answer goes into the key even when it does not block, so a different answer later can be
    // noticed.
    if (const auto gate = b.gate_answer(command)) {
      key.gate = GateWords{gate->first, gate->second};
      if (gate->second == GateAnswer::Blocked) {
        rc.enabled = false;
        rc.blocked = true;
      }
    }

    // A routed answer came from the editor, not from a stored state. With the key gone,
    // publish_read_key turns to the focused edit.
    if (routed) key.state_key.reset();
    if (key.state_key) {
      const auto g = b.state_generations.find(*key.state_key);
      key.state_generation = g == b.state_generations.end() ? 0 : g->second;
    }
    key.used_focus = used_focus;
    key.used_chain = used_chain;
    const ResolveWords words = resolve_view_words(b, viewport);
    key.owner_changes = words.owner;
    key.chain_changes = words.chain;
    key.edit_changes = words.edit;
    key.focus_revision = b.focus_revision;
    key.generation = b.generation;
    key.number = number;
    return r;
  });
  if (warn) {
    RESOLVE_LOG.warn("the command {} is in no registered command set: it is an app command with its id as its label",
                     command.id);
  }
  return out;
}

}  // namespace tovrin_ui_contract::runtime::commands::board

namespace tovrin_ui_contract::runtime::commands {

void fall_through(const gui::Context& ctx, tovrin_behavior::intent::EditCommand e) {
  const CommandRef command{std::string(board::edit_id(e)), nullptr};
  // Worked on as a copy, so the Board's own vantage stays as it is. With edits marked known and
  // empty, resolve_in neither routes to an editor nor asks the live focus.
  auto vantage = pass_state::with<board::Board>(ctx, [](board::Board& b) noexcept { return b.vantage; });
  // No focused editor may take the command again.
  vantage.edits_known = true;
  vantage.edits = {};
  vantage.disabled_known = true;
  vantage.disabled = {};
  const auto [app, target] = pass_state::with<board::Board>(
      ctx, [&](board::Board& b) noexcept { return b.target_of(ctx, command, vantage.chains); });
  if (!target && !app) return;
  const auto r = board::resolve_in(ctx, command, target, std::nullopt, vantage, false, false);
  if (!r.resolved.enabled) return;
  Fired fired;
  fired.command = command;
  fired.target = app ? r.resolved.target : target.value_or(gui::Id{});
  fired.time = toolkit::pass::now(ctx);
  // Put on the lists directly, because queue would offer the edit to the focused editor again.
  pass_state::with<board::Board>(ctx, [&](board::Board& b) noexcept {
    (fired.target != gui::Id{} ? b.queued : b.fired).push_back(std::move(fired));
  });
  tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  frame::request_repaint(ctx);
}

}  // namespace tovrin_ui_contract::runtime::commands
