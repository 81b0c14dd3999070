/*
 * Records, per viewport, which access nodes a pass emits, writes and folds, and finishes that
 * pass's tree from the record. Small calls such as emit and note_written fill the record in pass
 * state, while node edits run inside the context's write. order_children closes the pass: it takes
 * the record, stores the focused node for focused_node to read, hides what a modal covers and
 * sorts children by emission. It therefore has to run after the viewport's nodes are emitted and
 * written. Edits to a single node do nothing when the node cannot be had.
 */
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"

#include <gui/access.hpp>
#include <gui/access_json.hpp>
#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <algorithm>
#include <limits>

#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::toolkit::access {

namespace {

// Sort key of a child that was not emitted. Orders are 32-bit, so this is larger than each of them
// and such children go last, in the order they already had.
constexpr std::uint64_t NEVER_EMITTED = std::numeric_limits<std::uint64_t>::max();

// Stable in place; children lists are short, and this needs no buffer.
template <class Key>
void insertion_sort_children(std::vector<gui::access::NodeId>& children, const Key& key) {
  // Keys 3, 1, 1 show why the comparison is strict: the first 1 moves ahead of 3, and the second
  // passes 3 but stops behind the first. Equal keys keep their order.
  for (std::size_t i = 1; i < children.size(); ++i) {
    const gui::access::NodeId moving = children[i];
    const std::uint64_t k = key(moving);
    std::size_t j = i;
    while (j > 0 && key(children[j - 1]) > k) {
      children[j] = children[j - 1];
      --j;
    }
    children[j] = moving;
  }
}

// A viewport's tree is rooted at its window's node, whose id is the viewport's; a body mounted in
// a window of its own shares that id. A component without a node of its own leaves the window's
// node as the toolkit made it: its role and its title.
bool is_window_node(const gui::ContextState& s, gui::Id id) {
  // Without a tree for the viewport the answer is false, and callers go on to their own node
  // lookup, which must handle a missing node.
  const auto tree = s.access.building.find(s.viewport_id());
  return tree != s.access.building.end() && tree->second.root == gui::access::node_id(id);
}

}  // namespace

void Emitted::clear() {
  // Erasing the whole range keeps the tables' storage, where `clear` frees a large one.
  order.erase(order.begin(), order.end());
  written.erase(written.begin(), written.end());
  folded.erase(folded.begin(), folded.end());
  offered.erase(offered.begin(), offered.end());
  focus.reset();
}

// An entry that already bears the viewport is chosen first, live or not; then an idle one is
// handed over, and only then does the list grow. This keeps one entry per viewport, which
// order_children relies on when it stops at the first match.
Emitted& Reported::of(gui::ViewportId viewport) {
  for (auto& e : entries) {
    if (e.viewport == viewport) {
      // No clear is needed here: when order_children retires an entry, it swaps an emptied record
      // into it.
      e.live = true;
      return e.emitted;
    }
  }
  for (auto& e : entries) {
    if (!e.live) {
      e.viewport = viewport;
      e.live = true;
      e.emitted.clear();
      return e.emitted;
    }
  }
  entries.push_back(Entry{.viewport = viewport, .live = true, .emitted = {}});
  return entries.back().emitted;
}

gui::ViewportId current_viewport_for_access(const gui::Context& ctx) { return pass::current_viewport(ctx); }

void emit(const gui::Context& ctx, gui::Id id) {
  with_emitted(ctx, [&](Emitted& e) noexcept {
    // The first emission decides the place, and the table's size is the next free number. Emitting
    // A, B, A gives A 0 and B 1.
    e.order.try_emplace(id.value(), static_cast<std::uint32_t>(e.order.size()));
  });
}

// The order is recorded even when no node can be had. The result tells the caller whether there is
// a node to fill.
bool create_node(const gui::Context& ctx, gui::Id id) {
  emit(ctx, id);
  return ctx.write([&](gui::ContextState& s) { return gui::access::node(s, id) != nullptr; });
}

void note_written(const gui::Context& ctx, gui::Id id) {
  with_emitted(ctx, [&](Emitted& e) noexcept { e.written.insert(id.value()); });
}

void note_folded(const gui::Context& ctx, gui::Id widget, gui::Id owner) {
  // Folding the same widget again replaces its owner, so the last call decides where its focus
  // goes.
  with_emitted(ctx, [&](Emitted& e) noexcept { e.folded.insert_or_assign(widget.value(), owner.value()); });
}

void offer_context_menu(const gui::Context& ctx, gui::Id id) {
  // The offer is remembered in either case, but the action is added at once only to a node already
  // written. On an earlier one it would be lost, since node::write_node clears the actions it
  // finds. The answer leaves the borrow before the context is locked.
  const bool written = with_emitted(ctx, [&](Emitted& e) noexcept {
    e.offered.insert(id.value());
    return e.written.contains(id.value());
  });
  if (!written) return;
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) n->add_action(gui::access::Action::ShowContextMenu);
  });
}

bool offers_context_menu(const gui::Context& ctx, gui::Id id) {
  return with_emitted(ctx, [&](Emitted& e) noexcept { return e.offered.contains(id.value()); });
}

void set_focus(const gui::Context& ctx, gui::Id id) {
  // Kept in the record too, because order_children lets this choice win over the focus held in the
  // context's memory.
  with_emitted(ctx, [&](Emitted& e) noexcept { e.focus = id.value(); });
  gui::access::set_focus(ctx, id);
}

bool building(const gui::Context& ctx) { return gui::access::is_building(ctx); }

void set_enabled(const gui::Context& ctx, bool enabled) { gui::access::set_enabled(ctx, enabled); }

// Names nodes by their place in the update instead of by id: nodes with ids 900 and 17, in that
// order, become "n0" and "n1". An id that is referred to but not in the update gets no name here.
std::string tree_json(const gui::access::TreeUpdate& update) {
  absl::flat_hash_map<std::uint64_t, std::size_t> place;
  for (std::size_t i = 0; i < update.nodes.size(); ++i) place.try_emplace(update.nodes[i].first.value, i);
  return gui::access::to_json(update, [&](gui::access::NodeId id) -> std::optional<std::string> {
    auto it = place.find(id.value);
    if (it == place.end()) return std::nullopt;
    return "n" + std::to_string(it->second);
  });
}

// Meant to run once per viewport and pass. A second call with nothing emitted in between finds no
// live entry and works on an empty record, so it would store the plain focused id in place of a
// folded owner or a set_focus choice.
void order_children(const gui::Context& ctx) {
  const gui::ViewportId viewport = current_viewport_for_access(ctx);
  const std::optional<gui::Id> modal = commands::board::modal_root(ctx, viewport);
  // Taken out of the pass state first: the context lock is never taken during a borrow. The
  // swap keeps both records' storage, so steady passes allocate nothing here.
  thread_local Emitted taken;
  const bool found = pass_state::with<Reported>(ctx, [&](Reported& r) noexcept {
    for (auto& e : r.entries) {
      if (e.viewport == viewport && e.live) {
        // `taken` has to be empty at this point, as it becomes the entry's record for the next
        // pass.
        std::swap(e.emitted, taken);
        e.live = false;
        return true;
      }
    }
    return false;
  });
  if (!found) taken.clear();
  const Emitted& em = taken;
  const gui::Id slot = focused_node_id(viewport);
  std::optional<gui::Boxed> dropped;
  ctx.write([&](gui::ContextState& s) {
    auto tree = s.access.building.find(s.viewport_id());
    gui::access::PassTree* t = tree == s.access.building.end() ? nullptr : &tree->second;
    // The slot is kept with accessibility off too: a bridge that starts later finds the focus.
    if (auto focused = s.memory.focus[s.viewport_id()].focused()) {
      std::optional<std::uint64_t> mapped;
      if (auto f = em.folded.find(focused->value()); f != em.folded.end()) mapped = f->second;
      if (mapped && !em.focus && t != nullptr) t->focus = gui::access::NodeId{*mapped};
      // An explicit set_focus comes first, then the owner of a folded widget, then the focused id
      // itself. With focus on widget 7 folded into 3, the slot gets 3; if set_focus named 9, it
      // gets 9 and the tree's focus is left as that call set it.
      const std::uint64_t node = em.focus ? *em.focus : mapped.value_or(focused->value());
      s.memory.data.get_temp_mut_or_default<FocusedNode>(slot).node = gui::Id::from_hash(node);
    } else {
      // With nothing focused the slot is removed, so focused_node returns none. The old value is
      // moved to a variable outside the lambda and so is destroyed only after the write has ended.
      dropped = s.memory.data.take_temp(gui::MemoryKey::of<FocusedNode>(slot));
    }
    // The focus slot is settled by now; the rest edits the tree and needs one.
    if (t == nullptr) return;
    if (modal) {
      if (const gui::ViewportState* vs = s.find_viewport(s.viewport_id())) {
        for (std::uint64_t id : em.written) {
          const gui::WidgetRect* w = vs->interaction.this_pass.get(gui::Id::from_hash(id));
          // A node without a widget rectangle in this pass has no known layer and stays as it is.
          // So does one on a layer above the modal.
          if (w == nullptr || vs->areas.is_above_modal_layer(w->layer_id)) continue;
          if (gui::access::Node* n = t->find(gui::access::NodeId{id})) {
            n->hidden = true;
            n->clear_actions();
          }
        }
      }
    }
    auto key = [&](gui::access::NodeId child) -> std::uint64_t {
      auto it = em.order.find(child.value);
      return it == em.order.end() ? NEVER_EMITTED : it->second;
    };
    // Only nodes noted as written are sorted; the children of other nodes keep the order the
    // toolkit gave them.
    for (std::uint64_t id : em.written) {
      gui::access::Node* n = t->find(gui::access::NodeId{id});
      if (n == nullptr || n->children.size() < 2) continue;
      // Insertion sort is quadratic, so longer lists go to the library sort, which may allocate a
      // buffer. Both are stable and use the same key, so the result does not depend on which one
      // runs.
      if (n->children.size() <= 32) {
        insertion_sort_children(n->children, key);
      } else {
        std::stable_sort(n->children.begin(), n->children.end(),
                         [&](gui::access::NodeId a, gui::access::NodeId b) { return key(a) < key(b); });
      }
    }
  });
  // Emptied for the next swap, which may hand this storage to another viewport's entry.
  taken.clear();
}

// Drops `controls` references to nodes that are not in this update. If node 1 controls 2 and 5 and
// the update holds 1 and 2, only 2 remains.
void prune_controls(gui::access::TreeUpdate& update) {
  thread_local absl::flat_hash_set<std::uint64_t> present;
  present.clear();
  bool any = false;
  // The set must be complete before anything is erased, as a node may control one that comes later
  // in the list.
  for (const auto& [id, n] : update.nodes) {
    present.insert(id.value);
    any = any || !n.controls.empty();
  }
  if (!any) return;
  for (auto& [id, n] : update.nodes) {
    std::erase_if(n.controls, [&](gui::access::NodeId c) { return !present.contains(c.value); });
  }
}

void set_modal(const gui::Context& ctx, gui::Id id) {
  ctx.write([&](gui::ContextState& s) {
    auto tree = s.access.building.find(s.viewport_id());
    if (tree == s.access.building.end()) return;
    if (gui::access::Node* n = tree->second.find(gui::access::node_id(id))) n->modal = true;
  });
}

void set_text_selection(const gui::Context& ctx, gui::Id id, const Selection& selection) {
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) {
      n->text_selection = gui::access::TextSelection{
          .anchor = {gui::access::node_id(selection.anchor), selection.anchor_character},
          .focus = {gui::access::node_id(selection.focus), selection.focus_character}};
    }
  });
}

// Facts only add to the node: an unset text or a false flag leaves what is there, so this cannot
// enable or uncheck it. Mixed wins when both mixed and checked are set.
void merge_into(const gui::Context& ctx, gui::Id id, const MergeFacts& facts) {
  ctx.write([&](gui::ContextState& s) {
    gui::access::Node* n = gui::access::node(s, id);
    if (n == nullptr) return;
    if (facts.name) n->label = *facts.name;
    if (facts.description) n->description = *facts.description;
    if (facts.disabled) n->disabled = true;
    if (facts.selected) n->selected = true;
    if (facts.mixed) {
      n->toggled = gui::access::Toggled::Mixed;
    } else if (facts.checked) {
      n->toggled = gui::access::Toggled::True;
    }
    if (facts.invalid) n->invalid = true;
    if (facts.busy) n->busy = true;
  });
}

void make_generic(const gui::Context& ctx, gui::Id id) {
  ctx.write([&](gui::ContextState& s) {
    if (is_window_node(s, id)) return;
    if (gui::access::Node* n = gui::access::node(s, id)) {
      // The children are moved out first because the reset below would drop them, and their
      // subtrees with them. Name, state and actions are meant to go.
      std::vector<gui::access::NodeId> children = std::move(n->children);
      *n = gui::access::Node{};
      n->role = gui::access::Role::GenericContainer;
      n->children = std::move(children);
    }
  });
}

void set_hidden(const gui::Context& ctx, gui::Id id) {
  ctx.write([&](gui::ContextState& s) {
    if (is_window_node(s, id)) return;
    // Unlike node::hide_node, this leaves the node's actions in place.
    if (gui::access::Node* n = gui::access::node(s, id)) n->hidden = true;
  });
}

void set_text_value(const gui::Context& ctx, gui::Id id, std::string_view value, bool writable, bool takes_value) {
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) {
      n->value = std::string(value);
      n->read_only = !writable;
      if (takes_value) {
        n->add_action(gui::access::Action::SetValue);
      } else {
        // Removed explicitly, since an earlier write may have put the action on the node.
        n->remove_action(gui::access::Action::SetValue);
      }
    }
  });
}

void offer_open_step(const gui::Context& ctx, gui::Id id, bool open) {
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) {
      // Open and closed are treated as two steps: an open node can step down, a closed one up. The
      // opposite action is not removed if the node already has it.
      n->add_action(open ? gui::access::Action::Decrement : gui::access::Action::Increment);
    }
  });
}

void set_position(const gui::Context& ctx, gui::Id id, std::size_t position, std::optional<std::size_t> size) {
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) {
      n->position_in_set = position;
      // An unknown size leaves the node's earlier size untouched.
      if (size) n->size_of_set = size;
    }
  });
}

// order_children writes under this key and focused_node reads it, so both must derive it from the
// same viewport.
gui::Id focused_node_id(gui::ViewportId viewport) { return gui::Id::make("tovrin access focused node").with(viewport.id()); }

// Gives what the viewport's latest order_children stored. During a pass that is still the result
// of the one before.
std::optional<gui::Id> focused_node(const gui::Context& ctx, gui::ViewportId viewport) {
  const gui::Id slot = focused_node_id(viewport);
  return ctx.read([&](const gui::ContextState& s) -> std::optional<gui::Id> {
    if (const auto* f = s.memory.data.peek<FocusedNode>(slot)) return f->node;
    return std::nullopt;
  });
}

gui::Id status_node(gui::ViewportId viewport) { return viewport.id().with("tovrin_ui.live"); }

void write_status(const gui::Context& ctx, gui::ViewportId viewport, std::string_view text, bool assertive) {
  ctx.write([&](gui::ContextState& s) {
    gui::access::Node* n = gui::access::node(s, status_node(viewport));
    if (n == nullptr) return;
    n->role = gui::access::Role::Status;
    n->live = assertive ? gui::access::Live::Assertive : gui::access::Live::Polite;
    n->live_atomic = true;
    // Empty text keeps the old label, while role and live setting are still written, so the node
    // remains a status region between messages.
    if (!text.empty()) n->label = std::string(text);
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::access
