/*
 * Keeps command states on the Board and answers reads from a per-viewport record, so that an
 * unchanged command need not be resolved again. Publishing compares the new state with the earlier
 * one, bumps a counter on a change, and asks for a rerun if the old state was already read in the
 * same pass. set_input turns the tables over between frames and replaces host states, gate and
 * keymap. end drops what belonged to viewports and widgets that are no longer live.
 */
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "runtime/commands/board/shown.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "runtime/pass_tables.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

constexpr tovrin_log::Logger PUBLISH_LOG("tovrin_ui_contract::runtime::commands::board");
constexpr tovrin_log::Logger PUBLISH_RERUN_LOG("tovrin_ui::rerun");

// A publication as the pass journal keeps it, repeated by publishing again.
struct PublishNote {
  CommandChain chain{};
  CommandRef command{};
  CommandState state{};
  friend bool operator==(const PublishNote& a, const PublishNote& b) {
    return a.chain == b.chain && a.command == b.command && a.state == b.state;
  }
};

}  // namespace

// Built on the first call; later calls return the same pointer, so the shared list is const.
std::shared_ptr<const CommandInput::States> no_panel_toggles() {
  static const auto states = [] {
    auto list = std::make_shared<CommandInput::States>();
    CommandState off;
    off.flags.enabled = false;
    for (const char* id : {"window.toggle_panels", "window.toggle_panels_keep_tools"}) {
      list->emplace_back(CommandRef{id, nullptr}, off);
    }
    return std::shared_ptr<const CommandInput::States>(std::move(list));
  }();
  return states;
}

namespace {

void publish_repeat(const gui::Context& ctx, const PublishNote& p) { publish(ctx, p.chain, p.command, p.state); }

// What a lookup found in the viewport's shown record.
struct PublishLooked {
  std::shared_ptr<const ResolvedCommand> hit{};
  std::optional<reads::BindKey> depends{};
};

// A state key wins over the focus. resolve_in clears the state key when an editor takes the
// command, so that answer is noted on the focused edit if the live focus was asked, else on
// nothing.
std::optional<reads::BindKey> publish_read_key(const ResolveKey& key) {
  if (key.state_key) return reads::key::Command{key.state_key->number, key.state_key->owner};
  if (key.used_focus) return reads::key::FocusedEdit{key.number};
  return std::nullopt;
}

// Two absent editors are equal whatever their sets hold. With an editor on both sides, a change in
// either set counts, such as Undo closed then and open now.
bool publish_edits_changed(const FocusedEdits& now, const ViewEdits& seen) {
  const bool had = seen.editor;
  if (now.present != had) return true;
  return now.present && (now.edits != seen.performs || now.disabled != seen.closed);
}

}  // namespace

// ---- Reads ----

std::shared_ptr<const ResolvedCommand> read(const gui::Context& ctx, const Reader& reader, const CommandRef& command) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, inputs::Kind::Commands);
  const auto viewport = toolkit::pass::current_viewport(ctx);
  // Vantage and focused edits are worked out before the Board is borrowed, as both calls reach
  // into the focus state and vantage_under borrows the Board itself.
  const std::optional<Vantage> vantage = vantage_of(ctx, reader);
  const FocusedEdits edits = focused_edits(ctx, viewport);
  PublishLooked looked = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    PublishLooked out;
    const auto shown = b.shown.find(viewport);
    if (shown == b.shown.end()) return out;
    const std::uint32_t number = b.number(command.id);
    const auto found = shown->second.find(reader, number, command);
    if (!found) return out;
    const auto view = b.views.find(viewport);
    const ViewEdits seen = view == b.views.end() ? ViewEdits{} : view->second.edits;
    if (publish_edits_changed(edits, seen)) return out;
    HoldWords words{.generation = b.generation, .focus_revision = b.focus_revision};
    if (view != b.views.end()) {
      words.owner_changes = view->second.owner_changes;
      words.chain_changes = view->second.chain_changes;
      words.edit_changes = view->second.edit_changes;
    }
    Kept& kept = shown->second.entries.at(*found).kept;
    if (!holds(kept.key, words, b.state_generations, b.gate_answer(command), vantage)) return out;
    out.hit = kept.resolved;
    out.depends = publish_read_key(kept.key);
    return out;
  });
  if (!looked.hit) {
    // Resolved outside the borrow, since resolve_as opens the Board itself. The vantage goes into
    // the key for the check on the next read.
    Resolution fresh = resolve_as(ctx, reader, command, vantage);
    fresh.key.vantage = vantage;
    looked.depends = publish_read_key(fresh.key);
    looked.hit = std::make_shared<const ResolvedCommand>(std::move(fresh.resolved));
    pass_state::with<Board>(ctx, [&](Board& b) noexcept {
      const std::uint32_t number = fresh.key.number;
      b.shown[viewport].keep(reader, number, Kept{looked.hit, std::move(fresh.key)});
    });
  }
  // Noted for kept and fresh answers alike: a publication later in this pass finds the read
  // through this note and asks for a rerun.
  if (looked.depends) reads::note(ctx, *looked.depends, reads::NO_READER, measure::active(ctx), {});
  return std::move(looked.hit);
}

std::shared_ptr<const ResolvedCommand> resolve_scoped(const gui::Context& ctx, const CommandChain& chain,
                                                      const CommandRef& command) {
  // Handled means that an item of the chain lies within the command's scope or that the scope goes
  // to the app. Otherwise the result is null, not a disabled command.
  const bool handled = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    const auto scope = b.scope_of(command);
    const auto items = chain.items();
    const bool inside = std::any_of(items.rbegin(), items.rend(), [&](const auto& item) {
      return b.within(item.first.name(), scope);
    });
    return inside || Board::to_app(*b.registry, scope);
  });
  if (!handled) return nullptr;
  // With a menu scope open the chain is read as a menu item's, which lets the resolution use the
  // vantage behind the menu instead of the Board's own.
  if (const auto scope = focus::open_scope(ctx)) {
    if (const auto menu = focus::menu_scope(ctx, *scope)) return read(ctx, Reader::menu_item(*menu, chain), command);
  }
  return read(ctx, Reader::chain(chain), command);
}

// ---- PublishNote ----

void publish(const gui::Context& ctx, const CommandChain& chain, const CommandRef& command, CommandState state) {
  if (measure::active(ctx)) return;
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) [[unlikely]] {
    // The note copies the state, so it has to be made before the store below moves from it.
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<PublishNote, &publish_repeat>>(
                             PublishNote{chain, command, state}));
  }
  struct Published {
    StateKey key{};
    bool changed = false;
  };
  const auto published = pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<Published> {
    const auto scope = b.scope_of(command);
    const auto items = chain.items();
    // An application command is owned by the chain's innermost item, others by the innermost item
    // within their scope. With items window, panel, list and a scope that only panel lies within,
    // panel is the owner.
    std::optional<gui::Id> owner;
    if (scope == tovrin_keymap::scope::APPLICATION) {
      if (!items.empty()) owner = items.back().second;
    } else {
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (b.within(it->first.name(), scope)) {
          owner = it->second;
          break;
        }
      }
    }
    if (!owner) return std::nullopt;
    const StateKey key{b.number(command.id), *owner};
    // The insert runs first, so the publisher is recorded either way. The generation moves for a
    // publisher new to both tables; one that publishes every frame leaves it alone.
    if (b.publishers.insert(key).second && !b.publishers_last.contains(key)) ++b.generation;
    static const CommandState DEFAULT_STATE{};
    // The state to compare with is this frame's, else last frame's, else the default. A first
    // publication of a default state is therefore no change and leads to no state bump or rerun.
    const CommandState* before = &DEFAULT_STATE;
    if (const auto it = b.published.find(key); it != b.published.end()) {
      before = &it->second;
    } else if (const auto last = b.published_last.find(key); last != b.published_last.end()) {
      before = &last->second;
    }
    // Compared before the store, because before may point at the very entry that is overwritten,
    // and state is moved from.
    const bool changed = !(*before == state);
    b.published.insert_or_assign(key, std::move(state));
    if (changed) b.bump_state(key.number, key.owner);
    return Published{key, changed};
  });
  if (!published || !published->changed) return;
  const reads::BindKey read_key = reads::key::Command{published->key.number, published->key.owner};
  lazy::note_edit(ctx, read_key);
  const auto earlier = reads::earlier(ctx, read_key, *published->key.owner);
  // Readers earlier in the pass saw the old state, so the pass is to be discarded and run again;
  // with no such reader the new state just stands.
  if (earlier.others || earlier.measured || !earlier.samples.empty()) {
    PUBLISH_RERUN_LOG.debug("Id({:#018x}) published a new state of {}, read earlier in the pass", published->key.owner->value(), command.key_text());
    toolkit::sizing::request_discard(ctx, toolkit::sizing::Rerun::Edit{});
  }
}

// ---- Frame input ----

std::vector<std::string> set_input(const gui::Context& ctx, const CommandInput& input) {
  std::vector<std::string> warned;
  pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    // A state that was not published again has lapsed. A key published in frame 1 but not in frame
    // 2 is bumped by the call after frame 2; until then lookups still fell back to published_last.
    for (const auto& [key, state] : b.published_last) {
      if (!b.published.contains(key)) b.bump_state(key.number, key.owner);
    }
    // Last frame's tables come back emptied in their own room.
    std::swap(b.published_last, b.published);
    tables::empty(b.published);
    // A publisher that dropped out matters too: resolve_in asks both publisher tables whether a
    // widget has published an edit command.
    if (std::any_of(b.publishers_last.begin(), b.publishers_last.end(),
                    [&](const StateKey& k) { return !b.publishers.contains(k); })) {
      ++b.generation;
    }
    std::swap(b.publishers_last, b.publishers);
    tables::empty(b.publishers);

    // The table last frame's states were taken from comes back emptied: a steady frame fills its slots.
    thread_local decltype(b.host_states) spare_host_states;
    // Filled beside b.host_states, which must keep last frame's states until the comparisons below
    // are done. A command listed twice keeps its last state.
    decltype(b.host_states) states = std::move(spare_host_states);
    tables::empty(states);
    if (input.states) {
      for (const auto& [command, state] : *input.states) {
        states.insert_or_assign(std::pair{b.number(command.id), params_key(command)}, state);
      }
    }
    // Bumped in the input's order, then for the states that are gone: no map order decides.
    if (input.states) {
      for (const auto& [command, state] : *input.states) {
        const auto key = std::pair{b.number(command.id), params_key(command)};
        // A new or changed host state is bumped without an owner, the form of key resolve_in
        // records for a command without a target.
        const auto old = b.host_states.find(key);
        if (old == b.host_states.end() || !(old->second == states.at(key))) b.bump_state(key.first, std::nullopt);
      }
    }
    std::vector<std::uint32_t> gone;
    for (const auto& [key, state] : b.host_states) {
      if (!states.contains(key)) gone.push_back(key.first);
    }
    std::sort(gone.begin(), gone.end());
    for (const auto number : gone) b.bump_state(number, std::nullopt);
    std::swap(b.host_states, states);
    tables::empty(states);
    spare_host_states = std::move(states);

    // Answers survive when there was and is no gate, or when both gates carry the same key. A gate
    // that would answer differently therefore needs a new key, even though the gate itself is
    // replaced each time.
    const bool same_gate = (!input.gate && !b.gate) || (input.gate && b.gate && input.gate_key == b.gate_key);
    if (!same_gate) b.gate_answers.clear();
    b.gate = input.gate;
    b.gate_key = input.gate_key;

    b.catalog = input.catalog;
    b.hold_delay = input.hold_delay.value_or(0.0);
    if (!input.holds) b.hold_wait.reset();
    b.paste_on_request = input.paste_on_request;

    const bool rebuild = !b.keymap || b.keymap->os != input.os || b.key_word != input.key_word ||
                         b.keymap->holds != input.holds || b.keymap->overrides != input.overrides;
    if (!rebuild) return;
    b.key_word = input.key_word;
    b.rebuild_keymap(input.os, input.overrides, input.holds);
    if (!input.catalog || !input.catalog->defs) return;
    for (const auto& def : *input.catalog->defs) {
      const auto& id = def.reference.id;
      if (b.registry->get(id) == nullptr || !b.reported_ids.insert(id).second) continue;
      warned.push_back(id);
    }
  });
  for (const auto& id : warned) {
    PUBLISH_LOG.warn("the app catalog defines {}, which a linked command set defines: the set's definition is the command's",
                   id);
  }
  return warned;
}

// ---- End of pass ----

void end(const gui::Context& ctx) {
  // Kept across passes: a steady end of pass allocates nothing here.
  thread_local std::vector<gui::ViewportId> live;
  toolkit::pass::live_viewports_into(ctx, live);
  const auto current = toolkit::pass::current_viewport(ctx);
  const auto current_pass = toolkit::pass::pass_nr(ctx, current);
  const auto is_live = [&](gui::ViewportId v) { return std::find(live.begin(), live.end(), v) != live.end(); };
  std::vector<Shown> dropped_records;
  pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    absl::flat_hash_set<gui::Id> dropped;
    // The records that stay close up in place, in their order.
    auto& records = b.instances.records;
    std::size_t staying = 0;
    bool bump = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      Instance& r = records[i];
      if (is_live(r.viewport) && Board::live(ctx, r.viewport, r.pass)) {
        // A live record from an earlier pass of this viewport was not renewed in the current one,
        // so answers that rest on it have to be worked out again.
        if (r.viewport == current && r.pass < current_pass) bump = true;
        if (staying != i) records[staying] = std::move(r);
        ++staying;
      } else {
        dropped.insert(r.id);
      }
    }
    if (!dropped.empty() || bump) ++b.generation;
    if (!dropped.empty()) {
      // A dropped owner's counter would start again from 0 if the id came back, and could equal
      // one in an old key; the generation bump above tells them apart.
      absl::erase_if(b.state_generations, [&](const auto& e) { return e.first.owner && dropped.contains(*e.first.owner); });
    }
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(staying), records.end());
    // Positions shifted while closing up, so the index is rebuilt whole, and it must be ready
    // before stays is asked below.
    b.instances.index.clear();
    for (std::size_t i = 0; i < b.instances.records.size(); ++i) b.instances.index.emplace(b.instances.records[i].id, i);

    const auto stays = [&](gui::Id id) { return b.instances.index.contains(id); };
    std::erase_if(b.queued, [&](const Fired& f) { return !stays(f.target); });
    std::erase_if(b.held, [&](const Held& h) { return h.target && !stays(*h.target); });
    if (b.hold_wait && !is_live(b.hold_wait->viewport)) b.hold_wait.reset();
    absl::erase_if(b.focus_chains, [&](const auto& e) { return !is_live(e.first); });
    absl::erase_if(b.default_scopes, [&](const auto& e) { return !is_live(e.first) || !stays(e.second); });
    absl::erase_if(b.focus_chains_last, [&](const auto& e) { return !is_live(e.first); });
    absl::erase_if(b.views, [&](const auto& e) { return !is_live(e.first); });
    std::erase_if(b.vantage.chains, [&](const auto& e) { return !is_live(e.first); });

    for (auto it = b.shown.begin(); it != b.shown.end();) {
      Shown& s = it->second;
      if (is_live(it->first) && !dropped.empty()) {
        // Entries read for a dropped widget are forgotten; chain readers name no widget and stay.
        // Keys are collected first so that nothing is removed while the entries are being walked.
        std::vector<Shown::EntryKey> gone;
        for (const auto& [key, entry] : s.entries) {
          const auto* c = std::get_if<Reader::Component>(&entry.reader.form);
          const auto* m = std::get_if<Reader::MenuItem>(&entry.reader.form);
          const std::optional<gui::Id> widget = c != nullptr ? std::optional(c->id)
                                                : m != nullptr ? std::optional(m->id)
                                                               : std::nullopt;
          if (widget && dropped.contains(*widget)) gone.push_back(key);
        }
        for (const auto key : gone) s.forget(key);
      }
      if (!is_live(it->first) || s.entries.empty()) {
        dropped_records.push_back(std::move(s));
        b.shown.erase(it++);
      } else {
        ++it;
      }
    }

    if (b.shown.empty()) {
      b.revisions.clear();
    } else {
      // Revisions at or below the oldest clock seen can go. With records seen at 9 and 12, entries
      // up to 9 are erased and later ones kept; if no record has a seen mark, nothing is erased.
      std::optional<std::uint64_t> oldest;
      for (const auto& [viewport, s] : b.shown) {
        if (s.seen && (!oldest || s.seen->state_clock < *oldest)) oldest = s.seen->state_clock;
      }
      if (oldest) std::erase_if(b.revisions, [&](const auto& r) { return r.first <= *oldest; });
    }
  });
  // The records' resolutions are dropped after the borrow.
  dropped_records.clear();
}

}  // namespace tovrin_ui_contract::runtime::commands::board
