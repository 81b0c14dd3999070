// Overlay layers: the drawing stack, recording, families and stacking, the key layer and the end of
// pass that hands the layer order and the modal layer to the toolkit.

#include <gui/context.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "stores.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::overlay {

namespace layers_impl {
namespace {

// Entries grouped into families and sorted bottom to top, by index into the grouped list.
struct Grouping {
  struct Group {
    std::size_t head = 0;  // the first entry of the family in list order: its root
    std::size_t first = 0;
    std::size_t count = 0;
    std::uint8_t rank = 0;  // highest rank index among the members
    std::uint64_t order = 0;
    std::optional<std::uint32_t> place{};  // smallest place among the members
  };
  // For each entry index, the position of its family in `groups`.
  std::vector<std::size_t> group_of{};
  std::vector<std::size_t> members{};  // entry indices, each group's run in list order
  std::vector<Group> groups{};         // in first-appearance order
  std::vector<std::size_t> sorted{};   // group indices, bottom to top
  // Positions in `sorted` held by families that have a place; `placed` lists the families that are
  // dealt back into them.
  std::vector<std::size_t> slots{};
  std::vector<std::size_t> placed{};

  // Valid only after `build`, and only until the next one, since the span points into `members`.
  std::span<const std::size_t> of(std::size_t group) const {
    return std::span(members).subspan(groups[group].first, groups[group].count);
  }

  // Counts each family first, then lays the members out in one array. For a list A, B, A1 with A1
  // under A, `group_of` is 0, 1, 0, the runs start at 0 and 2, and `members` becomes 0, 2, 1.
  void build(std::span<const OpenEntry> list, std::span<const std::pair<gui::Id, std::uint64_t>> family_order) {
    group_of.assign(list.size(), 0);
    groups.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::size_t root = stores::root_index(list, i);
      std::size_t g = 0;
      while (g < groups.size() && list[groups[g].head].id != list[root].id) ++g;
      if (g == groups.size()) groups.push_back({.head = i, .order = stores::order_of(family_order, list[root].id)});
      Group& group = groups[g];
      if (group.count == 0) group.head = i;
      ++group.count;
      // One high-ranked member lifts its whole family, so a family is never split by the stacking.
      group.rank = std::max(group.rank, list[i].rank.index());
      if (list[i].place && (!group.place || *list[i].place < *group.place)) group.place = list[i].place;
      group_of[i] = g;
    }
    // The family's root is its head only when it comes first; a root recorded after a descendant
    // of its own cannot happen, as recording keeps parents first.
    std::size_t at = 0;
    for (Group& g : groups) {
      g.first = at;
      at += g.count;
      // The count restarts at zero to serve as the write position in the next loop, which brings
      // it back to its full value.
      g.count = 0;
    }
    members.assign(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
      Group& g = groups[group_of[i]];
      members[g.first + g.count++] = i;
    }
    sort(list);
  }

 private:
  // Stable insertion sorts: the lists are short, and a library stable sort would allocate.
  void sort(std::span<const OpenEntry> list) {
    sorted.clear();
    for (std::size_t g = 0; g < groups.size(); ++g) sorted.push_back(g);
    auto before = [&](std::size_t a, std::size_t b) {
      // Rank decides before order, so raising a family moves it only among families of equal rank.
      return std::pair(groups[a].rank, groups[a].order) < std::pair(groups[b].rank, groups[b].order);
    };
    insertion_sort(sorted, before);
    // Families of modal rank with an explicit place trade their slots by place.
    slots.clear();
    placed.clear();
    for (std::size_t k = 0; k < sorted.size(); ++k) {
      const Group& g = groups[sorted[k]];
      // Tests the root's own rank, not the highest rank in the family. A modal child under a root
      // of another rank does not bring its family into the trade.
      if (list[g.head].rank.is_modal() && g.place) {
        slots.push_back(k);
        placed.push_back(sorted[k]);
      }
    }
    insertion_sort(placed, [&](std::size_t a, std::size_t b) { return *groups[a].place < *groups[b].place; });
    // Only the places' owners swap; other families stay put. If `sorted` is A with place 3, B
    // without one, C with place 1, the slots are 0 and 2, the placed families sort to C, A, and
    // the result is C, B, A.
    for (std::size_t k = 0; k < slots.size(); ++k) sorted[slots[k]] = placed[k];
  }

  template <class Less>
  static void insertion_sort(std::vector<std::size_t>& v, Less less) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      const std::size_t x = v[i];
      std::size_t j = i;
      // Stops at an equal element, which is what keeps the sort stable. A `less` that is true for
      // equals would reverse ties.
      for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
      v[j] = x;
    }
  }
};

// Scratch of the end of pass and `top`, reused from pass to pass on the UI thread.
struct EndScratch {
  Grouping grouping{};
  std::vector<OpenEntry> open{};
  std::vector<gui::Id> placed{};
  std::vector<gui::LayerId> layers{};
};
// The contents survive from one use to the next, so a caller must clear or rebuild what it reads.
// `top` and `end_pass` share the object, and results of one do not hold after the other has run.
EndScratch& end_scratch() {
  static thread_local EndScratch scratch;
  return scratch;
}

// Button state of the pass as `begin_layer` needs it. `release_at` can stay empty even when
// `released` is set, if the pointer has no known position.
struct Pointer {
  bool held = false;
  bool released = false;
  std::optional<gui::Pos2> release_at{};
};

gui::Pos2 to_gui(tovrin_behavior::geom::Pos2 p) { return {p.x, p.y}; }

// Prefers the newest release event, which carries its own position. Without one it falls back to
// the frame's release button and the pointer's current position. No frame means nothing held and
// nothing released.
Pointer pointer_facts(const gui::Context& ctx) {
  return pointer::with_pass_raw(ctx, [](const pointer::PassPointer& p) {
    Pointer out;
    if (!p.frame) return out;
    out.held = !p.frame->buttons.empty();
    for (auto it = p.events.rbegin(); it != p.events.rend(); ++it) {
      if (const auto* r = std::get_if<tovrin_behavior::press::PointerEvent::Released>(&it->kind)) {
        out.released = true;
        out.release_at = to_gui(r->pos);
        return out;
      }
    }
    if (p.frame->release_button) {
      out.released = true;
      if (p.frame->pos) out.release_at = to_gui(*p.frame->pos);
    }
    return out;
  });
}

// The newest press among this pass's pointer events; a press held from before raises nothing.
std::optional<gui::Pos2> press_point(const gui::Context& ctx) {
  return pointer::with_pass_raw(ctx, [](const pointer::PassPointer& p) -> std::optional<gui::Pos2> {
    for (auto it = p.events.rbegin(); it != p.events.rend(); ++it) {
      if (const auto* r = std::get_if<tovrin_behavior::press::PointerEvent::Pressed>(&it->kind)) return to_gui(r->pos);
    }
    return std::nullopt;
  });
}

// Overwrites the root's number or appends it, so each root has at most one number in the list.
void set_order(std::vector<std::pair<gui::Id, std::uint64_t>>& order, gui::Id root, std::uint64_t n) {
  for (auto& [id, value] : order) {
    if (id == root) {
      value = n;
      return;
    }
  }
  order.emplace_back(root, n);
}

std::optional<std::size_t> z_position(std::span<const gui::Id> z, gui::Id id) {
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (z[i] == id) return i;
  }
  return std::nullopt;
}

// `a` lies below `b` in the stacking; false when either is missing from it.
bool lies_below(std::span<const gui::Id> z, gui::Id a, gui::Id b) {
  const auto pa = z_position(z, a);
  const auto pb = z_position(z, b);
  return pa && pb && *pa < *pb;
}

// The function a journal note carries: it hands the stored entry back to `record`.
void record_again(const gui::Context& ctx, const OpenEntry& e) { record(ctx, e); }

using PeersNote = std::pair<gui::Id, std::vector<gui::Rect>>;
void note_peers_again(const gui::Context& ctx, const PeersNote& n) { note_peers(ctx, n.first, n.second); }

// The last open dialog of the pass.
struct Dialog {
  gui::Id id{};
  gui::LayerId layer{};
  std::optional<gui::LayerId> cover{};
  bool window = false;
};

}  // namespace
}  // namespace layers_impl

// Moves only the geometry: rect, anchor, region and peers. Identity, parent, rank and layer are
// copied unchanged.
OpenEntry OpenEntry::shifted(const shift::Offset& offset) const {
  OpenEntry out = *this;
  out.rect = shift::shifted(rect, offset);
  out.anchor = shift::shifted(anchor, offset);
  out.region = shift::shifted(region, offset);
  for (gui::Rect& r : out.peers) r = shift::shifted(r, offset);
  return out;
}

// Opens a layer on the drawing stack and follows a press that was already held when the layer
// appeared. Each call needs a matching `end_layer`, or later layers see a wrong parent and tier.
void begin_layer(const gui::Context& ctx, gui::Id id, Tier tier, bool exiting, std::optional<Side> side) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, inputs::Kind::Presses);
  const bool appeared = note_appeared(ctx, id, exiting);
  // A closing layer gets blank pointer facts, so it cannot take part in a drag release.
  const auto facts = exiting ? layers_impl::Pointer{} : layers_impl::pointer_facts(ctx);
  std::optional<gui::Pos2> release;
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    // The drawing stack and the exiting flags grow together, also for a closing layer, because
    // `end_layer` pops both.
    p.drawing.emplace_back(id, tier);
    p.exiting_flags.push_back(exiting);
    if (side) p.sides.emplace_back(id, *side);
  });
  if (exiting) return;
  stores::with_persist(ctx, [&](Persist& s) noexcept {
    // Press, drag, release in one gesture: the layer is listed when it appears under a held
    // button, stays listed while the button is down, and the release is then reported for it. A
    // layer that appeared with no button held is not listed.
    if (appeared && facts.held && !stores::contains<gui::Id>(s.held_opened, id)) s.held_opened.push_back(id);
    if (!facts.released) {
      // Forgotten only in a pass with neither hold nor release, so the entry is still there
      // throughout the releasing pass.
      if (!facts.held) std::erase(s.held_opened, id);
    } else if (stores::contains<gui::Id>(s.held_opened, id)) {
      release = facts.release_at;
    }
  });
  if (release) note_dragged_release(ctx, id, *release);
}

void end_layer(const gui::Context& ctx) {
  stores::with_pass(ctx, [](Pass& p) noexcept {
    if (!p.drawing.empty()) p.drawing.pop_back();
    if (!p.exiting_flags.empty()) p.exiting_flags.pop_back();
  });
}

// Adds or replaces an entry of the running pass while keeping parents ahead of their descendants.
// `family`, `close_descendants` and the grouping depend on that order, as they go through the list
// once, front to back.
void record(const gui::Context& ctx, OpenEntry entry) {
  // The note takes its copy before the entry is moved into the list and before the running dialog
  // is filled in.
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<OpenEntry, &layers_impl::record_again>>(entry));
  }
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    if (!entry.dialog) entry.dialog = p.running_dialog;
    const std::size_t same = stores::find(p.entries, entry.id);
    if (same != stores::NONE) {
      // Recording an id again replaces the whole entry, including its peers, but keeps its
      // position in the list.
      p.entries[same] = std::move(entry);
      return;
    }
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
      // A parent recorded late goes in front of its first descendant: with A and C listed, C being
      // a child of B, recording B gives A, B, C.
      if (stores::descends_from(p.entries, p.entries[i], entry.id)) {
        p.entries.insert(p.entries.begin() + static_cast<std::ptrdiff_t>(i), std::move(entry));
        return;
      }
    }
    p.entries.push_back(std::move(entry));
  });
}

void note_peers(const gui::Context& ctx, gui::Id id, std::span<const gui::Rect> rects) {
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    using Note = tovrin_ui_contract::runtime::journal::Note<layers_impl::PeersNote, &layers_impl::note_peers_again>;
    // The note owns a copy of the rects, since the span only borrows the caller's.
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const Note>(layers_impl::PeersNote(id, {rects.begin(), rects.end()})));
  }
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    const std::size_t at = stores::find(p.entries, id);
    // Peers for an id not yet recorded in this pass are dropped, so `record` must come first.
    if (at != stores::NONE) p.entries[at].peers.assign(rects.begin(), rects.end());
  });
}

void note_parent_space(const gui::Context& ctx, gui::Id id, gui::TSTransform transform) {
  stores::with_pass(ctx, [&](Pass& p) noexcept { p.parent_spaces.emplace_back(id, transform); });
}

// The newest note for the id wins; an id without one gets a default-constructed transform.
gui::TSTransform parent_space(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    for (auto it = p.parent_spaces.rbegin(); it != p.parent_spaces.rend(); ++it) {
      if (it->first == id) return it->second;
    }
    return gui::TSTransform{};
  });
}

// Tooltips always get tier 2. Outside any layer a window gets 0 and the rest 1. Inside a layer a
// window shares the tier around it, while the rest get at least 1: a popup in a tier 0 window gets
// 1, a popup inside a tooltip gets 2.
Tier layer_tier(const gui::Context& ctx, Rank rank) {
  const auto top = stores::with_pass(ctx, [](Pass& p) noexcept -> std::optional<Tier> {
    if (p.drawing.empty()) return std::nullopt;
    return p.drawing.back().second;
  });
  if (rank.kind == Rank::Kind::Tooltip) return 2;
  if (!top) return rank.kind == Rank::Kind::Window ? 0 : 1;
  if (rank.kind == Rank::Kind::Window) return *top;
  return *top >= 2 ? *top : Tier{1};
}

std::optional<gui::Id> drawing_parent(const gui::Context& ctx) {
  return stores::with_pass(ctx, [](Pass& p) noexcept -> std::optional<gui::Id> {
    if (p.drawing.empty()) return std::nullopt;
    return p.drawing.back().first;
  });
}

// Searches the drawing stack from the innermost layer outwards.
std::optional<gui::Id> modal_drawing(const gui::Context& ctx) {
  return stores::with_pass(ctx, [](Pass& p) noexcept -> std::optional<gui::Id> {
    auto modal_in = [](std::span<const OpenEntry> list, gui::Id id) {
      const std::size_t at = stores::find(list, id);
      return at != stores::NONE && list[at].rank.is_modal();
    };
    for (auto it = p.drawing.rbegin(); it != p.drawing.rend(); ++it) {
      // The last entries are asked as well, because a layer can be drawing before it has been
      // recorded in this pass.
      if (modal_in(p.entries, it->first) || modal_in(p.last_entries, it->first)) return it->first;
    }
    return std::nullopt;
  });
}

// One closing layer anywhere on the stack is enough, so content nested inside it counts as closing
// too.
bool drawing_exiting(const gui::Context& ctx) {
  return stores::with_pass(ctx, [](Pass& p) noexcept {
    return std::find(p.exiting_flags.begin(), p.exiting_flags.end(), true) != p.exiting_flags.end();
  });
}

// Reads the entries of the running pass, so it answers only after the overlay was recorded.
// Closing overlays and native windows give nothing.
std::optional<gui::LayerId> current_toolkit_layer(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept -> std::optional<gui::LayerId> {
    const std::size_t at = stores::find(p.entries, id);
    if (at == stores::NONE || p.entries[at].exiting || p.entries[at].window) return std::nullopt;
    return p.entries[at].layer;
  });
}

// The side given to the most recent `begin_layer` for this id in the pass; layers begun without a
// side leave no trace here.
std::optional<Side> placed_side(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept -> std::optional<Side> {
    for (auto it = p.sides.rbegin(); it != p.sides.rend(); ++it) {
      if (it->first == id) return it->second;
    }
    return std::nullopt;
  });
}

// Looks in the last entries, not in those recorded so far in this pass, so an overlay recorded for
// the first time is not found yet. The result is a copy.
std::optional<OpenEntry> entry(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept -> std::optional<OpenEntry> {
    const std::size_t at = stores::find(p.last_entries, id);
    if (at == stores::NONE) return std::nullopt;
    return p.last_entries[at];
  });
}

// The id itself comes first, then its descendants in list order. One sweep suffices because
// parents precede children; an id missing from the last entries gives an empty family.
Family family(const gui::Context& ctx, gui::Id id) {
  return stores::with_pass(ctx, [&](Pass& p) noexcept {
    Family out;
    if (stores::find(p.last_entries, id) == stores::NONE) return out;
    out.push_back(id);
    for (const OpenEntry& e : p.last_entries) {
      if (e.parent && stores::contains<gui::Id>(out, *e.parent) && !stores::contains<gui::Id>(out, e.id)) {
        out.push_back(e.id);
      }
    }
    return out;
  });
}

// Returns every entry of that viewport, not a single family, so callers filter it themselves. A
// viewport without stored state gives an empty optional, which differs from an empty list.
std::optional<std::vector<OpenEntry>> family_in(const gui::Context& ctx, gui::ViewportId viewport) {
  return PassStore::with_existing(ctx, viewport, [](frame::Stamped<Pass>& s) noexcept { return s.value.entries; });
}

// The outer list runs bottom to top by family; inside a family the entries keep their list order.
std::vector<std::vector<OpenEntry>> families(std::span<const OpenEntry> entries,
                                             std::span<const std::pair<gui::Id, std::uint64_t>> family_order) {
  layers_impl::Grouping g;
  g.build(entries, family_order);
  std::vector<std::vector<OpenEntry>> out;
  for (const std::size_t group : g.sorted) {
    auto& list = out.emplace_back();
    for (const std::size_t i : g.of(group)) list.push_back(entries[i]);
  }
  return out;
}

// Closing overlays are left out before grouping, so they influence neither ranks nor places. The
// search then goes from the highest family down, newest member first, to the first one that
// captures keys.
std::optional<gui::Id> top(const gui::Context& ctx) {
  auto& scratch = layers_impl::end_scratch();
  scratch.open.clear();
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    for (const OpenEntry& e : p.last_entries) {
      if (!e.exiting) scratch.open.push_back(e);
    }
  });
  stores::with_persist(ctx, [&](Persist& s) noexcept { scratch.grouping.build(scratch.open, s.family_order); });
  const auto& g = scratch.grouping;
  for (auto k = g.sorted.rbegin(); k != g.sorted.rend(); ++k) {
    const auto members = g.of(*k);
    for (auto i = members.rbegin(); i != members.rend(); ++i) {
      if (scratch.open[*i].captures()) return scratch.open[*i].id;
    }
  }
  return std::nullopt;
}

// Decides who gets the keys for a chain of enclosing ids. The first one that is open and not
// closing is the owner; a dialog stacked above the owner, or any dialog when there is no owner,
// blocks the keys.
KeyLayer key_layer(const gui::Context& ctx, std::span<const gui::Id> chain, std::optional<gui::Id> beneath) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, inputs::Kind::Overlays);
  struct Answer {
    bool blocked = false;
    std::optional<OwnerClass> keys{};
  };
  Answer answer;
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    stores::with_persist(ctx, [&](Persist& s) noexcept {
      const std::span<const gui::Id> z = s.z_order;
      const std::span<const OpenEntry> last = p.last_entries;
      const OpenEntry* owner = nullptr;
      for (const gui::Id id : chain) {
        const std::size_t at = stores::find(last, id);
        if (at == stores::NONE || last[at].exiting) continue;
        // With `beneath` set, that overlay and whatever is stacked above it are ignored. An id
        // missing from the stacking cannot be compared, so it is not skipped on that ground.
        if (beneath && (id == *beneath ||
                        (layers_impl::z_position(z, id) && layers_impl::z_position(z, *beneath) &&
                         !layers_impl::lies_below(z, id, *beneath)))) {
          continue;
        }
        owner = &last[at];
        break;
      }
      bool any_dialog = false;
      bool above_owner = false;
      for (const OpenEntry& e : last) {
        if (!e.is_dialog() || e.exiting) continue;
        if (beneath && (e.id == *beneath || (layers_impl::z_position(z, e.id) && layers_impl::z_position(z, *beneath) &&
                                             !layers_impl::lies_below(z, e.id, *beneath)))) {
          continue;
        }
        any_dialog = true;
        // With the stacking D, P, where D is a dialog, an owner P lies above it and keeps its
        // keys. With P, D the same owner is blocked. An owner that is itself the only dialog does
        // not block itself.
        if (owner != nullptr && e.id != owner->id && layers_impl::lies_below(z, owner->id, e.id)) above_owner = true;
      }
      if (any_dialog && (owner == nullptr || above_owner)) answer.blocked = true;
      if (owner != nullptr) answer.keys = owner->keys;
    });
  });
  if (answer.blocked) return KeyLayer::Blocked;
  // A modal viewport blocks the keys here even when this viewport's own overlays would let them
  // through.
  if (modal_viewport(ctx, stores::viewport(ctx))) return KeyLayer::Blocked;
  return answer.keys ? key_layer_of(*answer.keys) : KeyLayer::Base;
}

// Turns the entries recorded in this pass into the state the next input and queries use. The order
// matters: families are numbered before grouping, a press may then raise one, and only then are
// the stacking, the dialog and the absorb regions derived. The toolkit and the command board are
// told last, after the store callbacks have returned.
void end_pass(const gui::Context& ctx) {
  const gui::ViewportId vp = stores::viewport(ctx);
  const std::uint64_t frame_nr = stores::root_frame(ctx);
  const std::optional<gui::Pos2> press = layers_impl::press_point(ctx);
  auto& scratch = layers_impl::end_scratch();
  scratch.layers.clear();
  scratch.placed.clear();
  std::optional<layers_impl::Dialog> dialog;
  stores::with_pass(ctx, [&](Pass& p) noexcept {
    stores::with_persist(ctx, [&](Persist& s) noexcept {
      const std::span<const OpenEntry> list = p.entries;
      // New families get an order number; families and appearances of closed overlays go.
      for (const OpenEntry& e : list) {
        // An entry whose parent is not recorded in this pass counts as a root and can head a
        // family of its own.
        const bool root = !e.parent || stores::find(list, *e.parent) == stores::NONE;
        // Only a root absent from the last entries is numbered, so a family that stays open keeps
        // its place among its peers.
        if (root && stores::find(p.last_entries, e.id) == stores::NONE) layers_impl::set_order(s.family_order, e.id, ++s.next_order);
      }
      // An order number also goes when its overlay now has a recorded parent, since only roots are
      // ordered.
      std::erase_if(s.family_order, [&](const auto& o) {
        const std::size_t at = stores::find(list, o.first);
        return at == stores::NONE || (list[at].parent && stores::find(list, *list[at].parent) != stores::NONE);
      });
      std::erase_if(s.appear, [&](const auto& a) { return stores::find(list, a.first) == stores::NONE; });

      // A press inside a family raises it, except on tooltips and closing overlays.
      auto& g = scratch.grouping;
      g.build(list, s.family_order);
      if (press) {
        // Topmost family first and only one is raised, so a press where two overlap does not reach
        // the lower one. With A at 1, B at 2 and equal rank, a press inside A alone gives A number
        // 3 and puts it above B.
        for (auto k = g.sorted.rbegin(); k != g.sorted.rend(); ++k) {
          const auto members = g.of(*k);
          const bool hit = std::any_of(members.begin(), members.end(), [&](std::size_t i) {
            return !list[i].exiting && list[i].rank.kind != Rank::Kind::Tooltip && holds(list[i].rect, *press);
          });
          if (hit) {
            layers_impl::set_order(s.family_order, list[g.groups[*k].head].id, ++s.next_order);
            // The grouping was sorted by the old numbers and must be built again before the
            // stacking is read from it.
            g.build(list, s.family_order);
            break;
          }
        }
      }

      // Stacking; window-ranked roots and native windows keep the toolkit's own order.
      s.z_order.clear();
      for (const std::size_t k : g.sorted) {
        for (const std::size_t i : g.of(k)) {
          const OpenEntry& e = list[i];
          // Every entry enters the stacking, also those left out of the toolkit's order below, so
          // `key_layer` can compare them.
          s.z_order.push_back(e.id);
          if (e.window) continue;
          // A window-ranked entry follows only a parent that was itself placed. This works because
          // parents come before their children within a family.
          if (e.rank.kind == Rank::Kind::Window && !(e.parent && stores::contains<gui::Id>(scratch.placed, *e.parent))) {
            continue;
          }
          // The cover goes in directly before its own layer, so it lies over everything stacked
          // earlier but under its overlay.
          if (e.cover) scratch.layers.push_back(*e.cover);
          scratch.layers.push_back(e.layer);
          scratch.placed.push_back(e.id);
        }
      }

      // The topmost dialog and its stamp.
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // A closing dialog is passed over, so modality falls back to a dialog recorded before it
        // or ends at once.
        if (it->is_dialog() && !it->exiting) {
          dialog = layers_impl::Dialog{it->id, it->layer, it->cover, it->window};
          break;
        }
      }
      if (dialog) {
        std::optional<std::uint64_t> appeared;
        for (const auto& [id, a] : s.appear) {
          if (id == dialog->id) appeared = a.frame;
        }
        // The stamp is the frame in which the dialog appeared, so it stays the same while that
        // dialog is open. Without a noted appearance the current frame stands in.
        s.modal_stamp = appeared.value_or(frame_nr);
        s.top_modal = TopModal{dialog->id, dialog->cover};
      } else {
        s.modal_stamp.reset();
        s.top_modal.reset();
      }

      s.popup_on_modal = std::any_of(list.begin(), list.end(), [&](const OpenEntry& e) {
        if (e.exiting || e.rank.kind != Rank::Kind::Popup) return false;
        std::optional<gui::Id> up = e.parent;
        // The step limit ends the climb even if parent links form a loop.
        for (std::size_t steps = 0; up && steps < list.size(); ++steps) {
          const std::size_t at = stores::find(list, *up);
          if (at == stores::NONE) return false;
          // A closing modal does not count, but the climb goes on past it to an open one further
          // up.
          if (!list[at].exiting && list[at].rank.is_modal()) return true;
          up = list[at].parent;
        }
        return false;
      });

      // A position noted by `absorb_presses` before the pass can be read until here, and is not
      // carried into the next pass.
      s.absorbed_press.reset();

      // Absorb regions of the topmost key-capturing overlay, when it absorbs.
      s.absorbing = false;
      s.absorb_regions.clear();
      for (auto k = g.sorted.rbegin(); k != g.sorted.rend() && !s.absorbing; ++k) {
        const auto members = g.of(*k);
        const auto found = std::find_if(members.rbegin(), members.rend(), [&](std::size_t i) {
          return !list[i].exiting && list[i].captures();
        });
        // A family without a key-capturing member, such as one that is wholly closing, is passed
        // over and the next lower one is tried.
        if (found == members.rend()) continue;
        const OpenEntry& e = list[*found];
        // An overlay without finite bounds would swallow every press.
        if (e.absorbs && finite(list[members.front()].rect)) {
          s.absorbing = true;
          s.absorb_regions.push_back(list[members.front()].rect);
          // The anchor and the peers stay reachable too, so a press on them is delivered instead
          // of being swallowed.
          if (e.anchor) s.absorb_regions.push_back(*e.anchor);
          s.absorb_regions.insert(s.absorb_regions.end(), e.peers.begin(), e.peers.end());
        }
        // The search ends at the first capturing overlay whether or not it absorbs: one that does
        // not absorb keeps lower ones from absorbing as well.
        break;
      }
    });
  });

  // With nothing to place, the toolkit's order is left untouched.
  if (!scratch.layers.empty()) ctx.set_layer_order(std::span<const gui::LayerId>(scratch.layers));
  stores::prune_closes(ctx, frame_nr);
  if (dialog) {
    // A dialog in a native window sets no modal layer here; only the command board learns of it.
    if (!dialog->window) {
      // What the dialog's cover shades is out of the pointer's reach; what it leaves unshaded (the
      // window's head beside a dialog kept on its page) stays live.
      std::optional<gui::Rect> reach;
      if (dialog->cover) {
        // Without a known size for the cover, `reach` stays empty and the modal layer is set
        // without a bounding rect.
        if (const auto cover = ctx.area_state(dialog->cover->id); cover && cover->size) reach = cover->rect();
      }
      ctx.set_modal_layer(dialog->layer, reach);
    }
    commands::board::set_modal_open(ctx, vp, dialog->id, true);
  } else {
    // This viewport has no dialog, yet commands still count as modal while `modal_viewport` names
    // one.
    commands::board::set_modal_open(ctx, vp, std::nullopt, modal_viewport(ctx, vp).has_value());
  }
}

}  // namespace tovrin_ui_contract::runtime::overlay
