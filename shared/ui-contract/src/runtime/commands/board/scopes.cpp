/*
 * Keeps the command board's record of which widget registered for which scope, which command chain
 * focus holds in each viewport and which modal root is open there. Board access goes through short
 * borrows of the pass state, and calls into focus and the journal are made outside them. New or
 * changed registrations and modal changes raise the board's generation, one of the words a cached
 * resolution is checked against, while an identical registration in the next pass leaves it alone.
 */
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"

#include <algorithm>
#include <memory>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

// A registration as the pass journal keeps it, repeated by registering again.
struct Registration {
  CommandScope scope = CommandScope::application();
  gui::Id id{};
  std::optional<gui::Id> parent{};
  friend bool operator==(const Registration&, const Registration&) = default;
};

void register_again(const gui::Context& ctx, const Registration& r) { register_in(ctx, r.scope, r.id, r.parent); }

}  // namespace

void register_in(const gui::Context& ctx, CommandScope scope, gui::Id id, std::optional<gui::Id> parent) {
  // The note holds the arguments as given, so repeating it runs this function again and takes the
  // viewport and pass from the context of that moment.
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) [[unlikely]] {
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<Registration, &register_again>>(Registration{scope, id, parent}));
  }
  tovrin_ui_contract::runtime::journal::note_instance(ctx, id);
  const auto viewport = toolkit::pass::current_viewport(ctx);
  const auto pass = toolkit::pass::pass_nr(ctx, viewport);
  pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    auto& instances = b.instances;
    const auto found = instances.index.find(id);
    if (found == instances.index.end()) {
      // The index stores the position the record is about to take, so the size is read before the
      // push: with 3 records it stores 3, and the new record lands there.
      instances.index.emplace(id, instances.records.size());
      instances.records.push_back(Instance{id, scope, viewport, pass, parent});
      ++b.generation;
      return;
    }
    Instance& record = instances.records[found->second];
    // Registering in consecutive passes keeps a record alive. With a record from pass 7, pass 8
    // gives 8 < 8 and it continues; pass 9 gives 8 < 9, so it counts as new and the generation
    // rises even if nothing else differs.
    const bool missed_a_pass = record.pass + 1 < pass;
    if (missed_a_pass || record.scope != scope || record.viewport != viewport) {
      record = Instance{id, scope, viewport, pass, parent};
      ++b.generation;
      return;
    }
    // Compared before the assignment below overwrites the old parent. A refresh that only moves
    // the pass number must not raise the generation, or cached resolutions would go stale in each
    // pass.
    const bool parent_changed = record.parent != parent;
    record.scope = scope;
    record.pass = pass;
    record.parent = parent;
    if (parent_changed) ++b.generation;
  });
}

void stand_for_viewport(const gui::Context& ctx, gui::Id id) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  // One default per viewport; a later call replaces the earlier one.
  pass_state::with<Board>(ctx, [&](Board& b) noexcept { b.default_scopes.insert_or_assign(viewport, id); });
}

void note_focus(const gui::Context& ctx, gui::Id id, CommandChain chain) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  // When the same widget already holds the viewport's chain, the focus lookups are skipped and
  // only its chain is replaced further down.
  const bool noted = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    const auto it = b.focus_chains.find(viewport);
    return it != b.focus_chains.end() && it->second.first == id;
  });
  // Asked between the two borrows: focus may reach for the pass state itself.
  std::optional<gui::Id> returns_to;
  if (!noted) {
    if (const auto stop = focus::focused_rec(ctx)) {
      if (const auto exit = focus::out_of_menus(ctx, stop->scope)) returns_to = exit->target.id;
    }
    if (!returns_to) {
      if (const auto target = focus::bar_return_of(ctx, id)) returns_to = target->id;
    }
  }
  // The displaced pair is handed out of the lambda, so it is destroyed after the borrow has ended.
  auto dropped = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    std::optional<std::pair<gui::Id, CommandChain>> replaced;
    auto [it, fresh] = b.focus_chains.try_emplace(viewport, id, chain);
    if (!fresh) {
      replaced = std::exchange(it->second, std::pair{id, std::move(chain)});
      // The holder focus left for the menus, so menu commands resolve as seen from it.
      if (replaced->first != id && (!returns_to || *returns_to == replaced->first)) {
        // Moving from editor A to menu item M1 with A as the return target stores A's chain here.
        // Going on from M1 to M2, the return target is still A and not M1, so A's chain stays.
        b.focus_chains_last.insert_or_assign(viewport, *std::move(replaced));
        replaced.reset();
      }
    }
    return replaced;
  });
}

bool focus_within(const gui::Context& ctx, gui::Id id) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    return std::any_of(b.vantage.chains.begin(), b.vantage.chains.end(), [&](const auto& chain) {
      return std::find(chain.second.begin(), chain.second.end(), id) != chain.second.end();
    });
  });
}

std::optional<gui::Id> innermost(const gui::Context& ctx, const CommandChain& chain, std::string_view scope) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<gui::Id> {
    const auto items = chain.items();
    // Walks from the back because the last item is the innermost; the first match wins.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (b.within(it->first.name(), scope)) return it->second;
    }
    return std::nullopt;
  });
}

std::optional<gui::Id> modal_root(const gui::Context& ctx, gui::ViewportId viewport) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<gui::Id> {
    const auto it = b.modals.find(viewport);
    if (it == b.modals.end()) return std::nullopt;
    return it->second;
  });
}

void set_modal_open(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Id> root, bool covered) {
  pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    bool changed = false;
    if (root) {
      const auto [it, fresh] = b.modals.try_emplace(viewport, *root);
      // Reopening with the same root is no change, so this can be called repeatedly without making
      // cached resolutions stale.
      changed = fresh || it->second != *root;
      it->second = *root;
    } else {
      changed = b.modals.erase(viewport) != 0;
    }
    // The covered flag sits on the board's one vantage rather than per viewport, so a change to it
    // counts even when this viewport's modal stayed the same.
    changed = changed || b.vantage.covered != covered;
    b.vantage.covered = covered;
    if (changed) ++b.generation;
  });
}

}  // namespace tovrin_ui_contract::runtime::commands::board
