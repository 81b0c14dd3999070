// The arenas: declarations and their two generations, members and over parts, the roots' own
// registration, and the per-viewport scans (end-of-pass sweep, pressed parts, hand-over).

#include <gui/context.hpp>
#include <gui/interact.hpp>
#include <gui/response.hpp>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "arena_access.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::sensing {

namespace sensing_arenas {

using tovrin_behavior::hit::Shape;

// Keys of the end-of-pass hooks: one registration for all of sensing.
struct SweepKey {};
struct PressedPartsKey {};

tovrin_behavior::geom::Vec2 by_of(const runtime::shift::Offset& o) { return {o.by.x, o.by.y}; }

Rect moved(Rect r, tovrin_behavior::geom::Vec2 d) { return {r.min + d, r.max + d}; }

gui::Rect to_toolkit(Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

Shape shape_of(const PartDecl& p, gui::Id owner, std::uint32_t position, std::uint8_t local, float min_across) {
  Shape s;
  s.shape = p.shape;
  s.sense = p.sense;
  s.owner = owner.value();
  s.part = p.ref();
  s.priority = p.priority;
  s.position = position;
  s.local = local;
  // An exact part asks for no minimum size; the others pass on the frame's hit target as the least
  // width across.
  s.min_across = p.exact ? 0.0F : min_across;
  s.stacking = p.stacking;
  s.drag_to_root = p.drag_to_root;
  return s;
}

// Over parts that take presses are toolkit widgets too, so toolkit hover, tooltips and focus see them.
struct OverWidget {
  gui::Id id;
  Rect rect;
  Sense sense;
};

// The index is shifted by one so that a part without an index (0) differs from the part with index
// 0 (1).
gui::Id over_widget_id(gui::Id owner, const PartDecl& p) {
  return owner.with("over").with(p.key.name).with(p.index ? *p.index + 1 : std::uint64_t{0});
}

// Places the parts marked `over` of one member, or of the root itself. Shapes and widgets are
// first gathered inside the arena access and handed to the pointer records and the toolkit after
// it. The three lists are shared by all calls on the thread, so a nested call would overwrite
// them.
void over_shapes(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, const OverSpec& spec) {
  const float min_across = runtime::frame::frame_hit(ctx).target;
  // Kept from call to call: a steady pass places its over parts without allocating.
  thread_local std::vector<Shape> shapes;
  thread_local std::vector<OverWidget> widgets;
  thread_local std::vector<gui::Id> ids;
  shapes.clear();
  widgets.clear();
  ids.clear();
  detail::with_arena(ctx, viewport, pass, spec.arena, [&](ArenaState& a, bool) noexcept {
    rotate(a, pass);
    // Over parts get odd positions and members even ones. After three members at 2, 4 and 6, over
    // parts placed now get 7 and a member joining later gets 8, so the order of the calls is kept.
    const auto position = static_cast<std::uint32_t>(2 * a.members.size() + 1);
    const auto take = [&](const PartDecl& p, std::uint8_t local) {
      if (!p.over) return;
      shapes.push_back(shape_of(p, spec.owner, position, local, min_across));
      // A part that senses neither clicks nor drags still gets its shape, but no toolkit widget.
      if (p.sense.intersects(Sense::CLICK | Sense::DRAG)) {
        widgets.push_back({over_widget_id(spec.owner, p), p.shape.bounds(), p.sense});
      }
    };
    if (spec.member) {
      // Searched from the back, so the latest of two members with the same id is used. A member
      // that hasn't joined in this pass leaves the lists empty, and nothing is placed.
      const auto it = std::find_if(a.members.rbegin(), a.members.rend(), [&](const MemberDecl& m) { return m.id == spec.owner; });
      if (it == a.members.rend()) return;
      // Replaces the position `join_member` assumed, since other members may have joined in
      // between.
      it->over_at = position;
      for (const PartDecl& p : it->parts) take(p, it->local ? 1 : 0);
    } else {
      a.over_at = position;
      for (const PartDecl& p : a.parts) take(p, 0);
    }
  });
  if (shapes.empty()) return;
  runtime::pointer::add_shapes_in(ctx, viewport, spec.layer, spec.arena, spec.clip, shapes);
  if (widgets.empty()) return;
  bool clicks = false;
  for (const OverWidget& w : widgets) {
    gui::Sense sense{};
    if (w.sense.contains(Sense::CLICK)) sense.bits |= gui::Sense::CLICK;
    if (w.sense.contains(Sense::DRAG)) sense.bits |= gui::Sense::DRAG;
    (void)ctx.create_widget({.id = w.id, .layer_id = spec.layer, .rect = to_toolkit(w.rect), .interact_rect = to_toolkit(w.rect), .sense = sense});
    // Only a press target: the owner's node tells what the part is (a list's scroll values), so
    // the widget is no nameless node of its own.
    tovrin_ui_contract::runtime::toolkit::access::set_hidden(ctx, w.id);
    ids.push_back(w.id);
    clicks = clicks || w.sense.contains(Sense::CLICK);
  }
  runtime::pointer::record_widgets_in(ctx, viewport, spec.layer, spec.arena, ids, clicks);
}

void join_all(const gui::Context& ctx, const JoinNote& note) {
  const PassRead read = PassRead::of(ctx);
  const auto& [arena, layer, clip, members] = note;
  const float min_across = runtime::frame::frame_hit(ctx).target;
  std::vector<Shape> shapes;
  // Joins all members of the note in one access and adds their shapes in one call, so they share a
  // clip and an ordinal. Each member is copied, because the note may be replayed again.
  detail::with_arena(ctx, read.viewport, read.pass, arena, [&](ArenaState& a, bool) noexcept {
    rotate(a, read.pass);
    for (const MemberDecl& m : members) join_member(a, m, layer, min_across, shapes);
  });
  const Rect r{{clip.rect.min.x, clip.rect.min.y}, {clip.rect.max.x, clip.rect.max.y}};
  if (!shapes.empty()) runtime::pointer::add_shapes_in(ctx, read.viewport, layer, arena, r, shapes);
}

void store_root(ArenaState& a, std::uint64_t pass, const RootRegistration& reg) {
  // Must come before the parts are assigned; otherwise the next rotation in this pass would move
  // the new parts into the previous generation.
  rotate(a, pass);
  a.parts.assign(reg.own.begin(), reg.own.end());
  a.root_info = reg.info;
  a.widgets.assign(reg.widgets.begin(), reg.widgets.end());
  a.root_layer = reg.layer;
}

// The strict comparison also turns away a rectangle of zero width or height.
bool finite_nonempty(Rect r) { return r.is_finite() && r.min.x < r.max.x && r.min.y < r.max.y; }

void sweep_hook(const gui::Context& ctx) { sweep_undrawn(ctx); }
void pressed_hook(const gui::Context& ctx) { note_pressed_parts(ctx); }

}  // namespace sensing_arenas

// ---- Declarations ----

PartDecl PartDecl::shifted(const runtime::shift::Offset& o) const {
  PartDecl out = *this;
  out.shape = shape.translated(sensing_arenas::by_of(o));
  return out;
}

// Copies the parts, so the declaration doesn't depend on the caller's span. `local` and `over_at`
// are left for `join_member`, which knows the arena.
MemberDecl MemberDecl::of(const MemberSpec& spec) {
  MemberDecl m;
  m.id = spec.id;
  m.rect = spec.rect;
  m.sense = spec.sense;
  m.parts.assign(spec.parts.begin(), spec.parts.end());
  m.enabled = spec.enabled;
  return m;
}

MemberDecl MemberDecl::shifted(const runtime::shift::Offset& o) const {
  MemberDecl out = *this;
  // The rectangle and the parts move together, as the parts are placed in the same space as the
  // member.
  out.rect = sensing_arenas::moved(rect, sensing_arenas::by_of(o));
  for (PartDecl& p : out.parts) p = p.shifted(o);
  return out;
}

RootRegistration RootRegistration::shifted(const runtime::shift::Offset& o) const {
  RootRegistration out = *this;
  for (PartDecl& p : out.own) p = p.shifted(o);
  return out;
}

OverSpec OverSpec::shifted(const runtime::shift::Offset& o) const {
  OverSpec out = *this;
  // Moving the clip is enough: the shapes come from the declarations in the arena, which are read
  // when the over parts are placed.
  out.clip = sensing_arenas::moved(clip, sensing_arenas::by_of(o));
  return out;
}

PassRead PassRead::of(const gui::Context& ctx) {
  return {runtime::toolkit::pass::current_viewport(ctx), runtime::pointer::pass_pointer(ctx), runtime::pointer::pass_of(ctx)};
}

// ---- Generations ----

void rotate(ArenaState& a, std::uint64_t pass) {
  // Later calls in the same pass do nothing, so each operation can rotate first without knowing
  // whether another one already did.
  if (a.last_pass == pass) return;
  // Swapping keeps both arrays' storage, so a steady pass declares without allocating.
  std::swap(a.members, a.previous_members);
  a.members.clear();
  // `previous_parts` becomes the last generation declared, which needn't be from the pass just
  // before: a root last seen in pass 8 and again in 10 finds its parts of pass 8. `root_info`,
  // `widgets` and `root_layer` aren't rotated and stay until the next registration.
  std::swap(a.parts, a.previous_parts);
  a.parts.clear();
  // No over parts are placed yet in this pass; `over_shapes` sets a real position.
  a.over_at = UINT32_MAX;
  a.member_sense = {};
  a.wide = false;
  a.last_pass = pass;
}

// Lists the parts a root or member had in its previous generation. Rotate first, or
// `previous_parts` is still the generation before that. An id that is neither the root nor a
// previous member gets an empty list.
void known_in(const ArenaState& a, gui::Id who, KnownParts& out) {
  // Erased rather than cleared, which would give the room back.
  out.erase(out.begin(), out.end());
  // A state whose root was never registered has id 0, which must not match a question about id 0.
  if (a.root_info.id.value() != 0 && who == a.root_info.id) {
    out.reserve(a.previous_parts.size() + 2);
    for (const PartDecl& p : a.previous_parts) out.push_back(p.ref());
    // The empty reference stands beside the named parts, so a root without parts still gets one
    // entry. The room for two extra entries above is for this one and the carried part.
    out.push_back(PartRef{});
    // A part handed over counts just in the pass of the hand-over, before the root has declared it
    // itself.
    if (a.carried_part && a.carried_part->second == a.last_pass) out.push_back(a.carried_part->first);
    return;
  }
  for (const MemberDecl& m : a.previous_members) {
    // With duplicate ids the first member supplies the parts.
    if (m.id != who) continue;
    for (const PartDecl& p : m.parts) out.push_back(p.ref());
    break;
  }
}

KnownParts known_in(const ArenaState& a, gui::Id who) {
  KnownParts out;
  known_in(a, who, out);
  return out;
}

// Gives a member its place in the arena and appends its shapes to `shapes`, which the caller
// records. The arena must be rotated already, as the place follows from the number of members
// joined so far.
void join_member(ArenaState& a, MemberDecl member, std::optional<gui::LayerId> layer, float min_across,
                 std::vector<tovrin_behavior::hit::Shape>& shapes) {
  const auto n = static_cast<std::uint32_t>(a.members.size());
  // Needs both layers known and equal, so `set_layer` has to run before the members join.
  member.local = a.sensing_layer && layer && *a.sensing_layer == *layer;
  // The second member (n = 1) gets position 4 for its shapes and 5 for its over parts, and the
  // third starts at 6. Each member's over parts thus fall between it and the next.
  member.over_at = 2 * n + 3;
  const std::uint8_t local = member.local ? 1 : 0;
  // A member that senses nothing gets no shape of its own, though its parts still get theirs.
  if (!member.sense.empty()) {
    tovrin_behavior::hit::Shape whole;
    whole.shape = HitShape{HitShape::Rect{member.rect}};
    whole.sense = member.sense;
    whole.owner = member.id.value();
    whole.priority = {tovrin_behavior::hit::HitLevel::Body, 0};
    whole.position = 2 * n + 2;
    whole.local = local;
    shapes.push_back(std::move(whole));
  }
  Sense senses = member.sense;
  for (const PartDecl& p : member.parts) {
    // Over parts count towards the senses here although `over_shapes` adds their shapes later, so
    // `widen_root` reports them too.
    senses |= p.sense;
    if (!p.over) shapes.push_back(sensing_arenas::shape_of(p, member.id, 2 * n + 2, local, min_across));
  }
  a.member_sense |= senses;
  a.members.push_back(std::move(member));
}

// Undoes the layer's transform. With a translation of 10 and a scale of 2, a point at 30 becomes
// (30 - 10) / 2 = 10. The scale must not be zero.
Point in_owner_space(Point p, const std::optional<LayerTransform>& t) {
  if (!t) return p;
  return {(p.x - t->translation.x) / t->scale, (p.y - t->translation.y) / t->scale};
}

// A distance isn't affected by the translation, so 30 at a scale of 2 becomes 15.
Vec2 in_owner_space(Vec2 v, const std::optional<LayerTransform>& t) {
  if (!t) return v;
  return {v.x / t->scale, v.y / t->scale};
}

namespace detail {

namespace {

// The lists of states dropped as their roots left (a scrolled list's rows), for the roots that come
// next: a root seen for the first time then fills kept room. Bounded; UI thread only.
constexpr std::size_t KEPT_LISTS = 64;
struct KeptLists {
  std::vector<MemberDecl> members;
  std::vector<MemberDecl> previous_members;
  std::vector<PartDecl> parts;
  std::vector<PartDecl> previous_parts;
  std::vector<gui::Id> widgets;
};
std::vector<KeptLists>& kept_lists() {
  thread_local std::vector<KeptLists> kept;
  return kept;
}

}  // namespace

bool prepare(Arenas& arenas, std::uint64_t pass) noexcept {
  // True for the first call on these arenas alone, which keeps the hooks from being registered in
  // each pass.
  const bool first = !arenas.registered;
  arenas.registered = true;
  if (pass != arenas.swept_pass) {
    arenas.swept_pass = pass;
    auto& kept = kept_lists();
    absl::erase_if(arenas.states, [&](auto& entry) {
      // In pass 10 a state last used in pass 8 stays and one of pass 7 goes, since 7 + 2 < 10. The
      // slack leaves the state of a root that skips a pass in place.
      if (!(entry.second.last_pass + 2 < pass)) return false;
      if (kept.size() < KEPT_LISTS) {
        ArenaState& a = entry.second;
        // The lists move with their old contents; `take_kept_lists` clears them when they are
        // handed out.
        kept.push_back({std::move(a.members), std::move(a.previous_members), std::move(a.parts),
                        std::move(a.previous_parts), std::move(a.widgets)});
      }
      return true;
    });
  }
  return first;
}

void take_kept_lists(ArenaState& fresh) noexcept {
  auto& kept = kept_lists();
  if (kept.empty()) return;
  KeptLists& k = kept.back();
  const auto lend = [](auto& from, auto& to) {
    // Clearing drops the old declarations but leaves the storage, which the move then hands to the
    // new state.
    from.clear();
    to = std::move(from);
  };
  lend(k.members, fresh.members);
  lend(k.previous_members, fresh.previous_members);
  lend(k.parts, fresh.parts);
  lend(k.previous_parts, fresh.previous_parts);
  lend(k.widgets, fresh.widgets);
  kept.pop_back();
}

void register_hooks(const gui::Context& ctx) {
  // The sweep runs before the pressed parts are noted, so a swept press is not noted.
  runtime::frame::register_end_sweep(ctx, runtime::type_id::of<sensing_arenas::SweepKey>(), &sensing_arenas::sweep_hook);
  runtime::frame::register_end_sweep(ctx, runtime::type_id::of<sensing_arenas::PressedPartsKey>(), &sensing_arenas::pressed_hook);
  // Lets the pointer side ask about open presses without knowing the arenas.
  runtime::pointer::register_press_probe(ctx, &any_press_open);
}

}  // namespace detail

// ---- Operations ----

std::optional<gui::LayerId> sense_early(const gui::Context& ctx, ArenaId root) {
  // Lets a root be sensed before it is declared in this pass, based on the declaration it made
  // last. It answers with the layer of that registration, or nothing if there isn't enough to go
  // by.
  const PassRead read = PassRead::of(ctx);
  return detail::with_arena(ctx, read.viewport, read.pass, root, [&](ArenaState& a, bool) noexcept -> std::optional<gui::LayerId> {
    // In pass 10 the state must be from pass 10 or 9. Leaving before the rotation keeps
    // `last_pass` unchanged for an older state.
    const bool recent = a.last_pass == read.pass || a.last_pass + 1 == read.pass;
    if (!recent) return std::nullopt;
    // The check on `previous_parts` below needs this: after the rotation they are the parts last
    // declared, before it they may be one generation older.
    rotate(a, read.pass);
    if (a.root_info.id.value() == 0 || !a.root_layer || !sensing_arenas::finite_nonempty(a.root_info.rect) ||
        a.previous_parts.empty()) {
      return std::nullopt;
    }
    // Tells `sense_root` that an outcome cached in this pass may rest on the old layer.
    a.early_pass = read.pass;
    return a.root_layer;
  });
}

// Gives the joined members' senses and the root's layer if the root was sensed wide in this pass.
// It reads existing arenas and creates none. The senses grow with each member, so the answer is
// complete once all members have joined.
std::optional<std::pair<Sense, std::optional<gui::LayerId>>> widen_root(const gui::Context& ctx, ArenaId root) {
  const PassRead read = PassRead::of(ctx);
  using Answer = std::optional<std::pair<Sense, std::optional<gui::LayerId>>>;
  const auto found = detail::Store::with_existing(ctx, read.viewport, [&](Arenas& arenas) noexcept -> Answer {
    const auto it = arenas.states.find(root);
    if (it == arenas.states.end()) return std::nullopt;
    const ArenaState& a = it->second;
    // The pass is checked as well, because `wide` is reset by the rotation and until then still
    // holds an earlier pass's value.
    if (a.last_pass != read.pass || !a.wide) return std::nullopt;
    return std::pair(a.member_sense, a.root_layer);
  });
  return found ? *found : std::nullopt;
}

void sense_root(const gui::Context& ctx, RootInfo info, std::span<const PartDecl> parts, std::span<const gui::Id> widgets,
                gui::LayerId layer, bool wide, KnownParts& known) {
  const PassRead read = PassRead::of(ctx);
  // The registration is copied into the journal, since the spans belong to the caller and the
  // replay comes later.
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    RootRegistration reg{info, {parts.begin(), parts.end()}, {widgets.begin(), widgets.end()}, layer};
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<RootNote, &register_root_again>>(
                                      RootNote{info.id, std::move(reg)}));
  }
  detail::with_arena(ctx, read.viewport, read.pass, info.id, [&](ArenaState& a, bool) noexcept {
    rotate(a, read.pass);
    // An outcome worked out early from the last pass's layer is worked out again now, unless the
    // root keeps it wide.
    if (a.early_pass == read.pass && a.cached_outcome && a.cached_outcome->pass == read.pass && !wide) {
      a.cached_outcome.reset();
    }
    a.wide = wide;
    a.parts.assign(parts.begin(), parts.end());
    a.root_info = info;
    a.widgets.assign(widgets.begin(), widgets.end());
    a.root_layer = layer;
    // Runs after `root_info` is set: on a first registration the id wouldn't be recognised before.
    // Assigning `parts` above doesn't matter, as the previous generation is read.
    known_in(a, info.id, known);
  });
}

KnownParts sense_root(const gui::Context& ctx, RootInfo info, std::span<const PartDecl> parts,
                      std::span<const gui::Id> widgets, gui::LayerId layer, bool wide) {
  KnownParts known;
  sense_root(ctx, info, parts, widgets, layer, wide, known);
  return known;
}

void set_layer(const gui::Context& ctx, ArenaId arena, gui::LayerId layer) {
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    using Note = tovrin_ui_contract::runtime::journal::Note<std::pair<ArenaId, gui::LayerId>, &set_layer_again>;
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const Note>(std::pair(arena, layer)));
  }
  // The work is done by the function the replay uses. Calling that one directly keeps a replay
  // from being journalled again through here.
  set_layer_again(ctx, {arena, layer});
}

void set_layer_again(const gui::Context& ctx, const std::pair<ArenaId, gui::LayerId>& note) {
  const PassRead read = PassRead::of(ctx);
  // Doesn't rotate. The layer is kept across rotations, until it is set again or the state is
  // dropped.
  detail::with_arena(ctx, read.viewport, read.pass, note.first, [&](ArenaState& a, bool) noexcept { a.sensing_layer = note.second; });
}

void place_over(const gui::Context& ctx, const OverSpec& spec) {
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<OverSpec, &place_over_again>>(spec));
  }
  place_over_again(ctx, spec);
}

void place_over_again(const gui::Context& ctx, const OverSpec& spec) {
  // The pass and viewport are read at the time of the call, so a replay lands in the pass that
  // runs it.
  const PassRead read = PassRead::of(ctx);
  sensing_arenas::over_shapes(ctx, read.viewport, read.pass, spec);
}

void join_again(const gui::Context& ctx, const JoinNote& note) { sensing_arenas::join_all(ctx, note); }

void register_root_again(const gui::Context& ctx, const RootNote& note) {
  const PassRead read = PassRead::of(ctx);
  detail::with_arena(ctx, read.viewport, read.pass, note.first,
                     [&](ArenaState& a, bool) noexcept { sensing_arenas::store_root(a, read.pass, note.second); });
}

// ---- Scans of the viewport's arenas ----

void sweep_undrawn(const gui::Context& ctx) {
  // Drops presses whose owner wasn't declared in this pass. It belongs at the end of the pass, as
  // before that an owner may still be on its way.
  const PassRead read = PassRead::of(ctx);
  const auto dropped = detail::Store::with_existing(ctx, read.viewport, [&](Arenas& arenas) noexcept {
    bool any = false;
    for (auto& [id, a] : arenas.states) {
      if (!a.open_press) continue;
      const gui::Id owner = a.open_press->owner;
      // The owner counts as drawn if the arena was used in this pass and the owner is the root or
      // a joined member. While no root is registered (id 0), using the arena is enough.
      const bool drawn = a.last_pass == read.pass &&
                         (a.root_info.id.value() == 0 || owner == a.root_info.id ||
                          std::any_of(a.members.begin(), a.members.end(), [&](const MemberDecl& m) { return m.id == owner; }));
      if (drawn) continue;
      // The secondary press goes along with it, so it isn't left without its main press.
      a.open_press.reset();
      a.secondary.reset();
      any = true;
    }
    return any;
  });
  // Reported after the arenas are released, and once for any number of dropped presses.
  if (dropped.value_or(false)) runtime::frame::note_cancelled_press(ctx);
}

void note_pressed_parts(const gui::Context& ctx) {
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  std::vector<std::pair<gui::Id, PartRef>> parts;
  const auto seen = detail::Store::with_existing(ctx, viewport, [&](Arenas& arenas) noexcept {
    for (const auto& [id, a] : arenas.states) {
      // A press that has ended, or that rests on no named part, is left out.
      if (a.open_press && a.open_press->end == Press::End::Held && a.open_press->part) {
        parts.emplace_back(a.open_press->owner, *a.open_press->part);
      }
    }
    return true;
  });
  // An empty list is written too, which clears the parts of an earlier pass. Without arenas in
  // this viewport nothing is written.
  if (seen) runtime::pointer::set_pressed_parts(ctx, viewport, parts);
}

// Counts each press still stored, whichever its button and whether it is held or has ended. A
// viewport without arenas has none.
bool any_press_open(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto open = detail::Store::with_existing(ctx, viewport, [](Arenas& arenas) noexcept {
    return std::any_of(arenas.states.begin(), arenas.states.end(), [](const auto& e) { return e.second.open_press.has_value(); });
  });
  return open.value_or(false);
}

// Makes the running press a drag on a part of `to`. A held primary press of another root is taken
// away from it, keeping its start time. If the others have just presses of a different kind,
// nothing happens. If they have none, the pointer itself must be down on the primary button.
void hand_over_press(const gui::Context& ctx, ArenaId to, const PartRef& part, Point pos) {
  const PassRead read = PassRead::of(ctx);
  const Held held = detail::Store::with(ctx, read.viewport, [&](Arenas& arenas) noexcept {
    bool any = false;
    for (auto& [id, a] : arenas.states) {
      // The target's own press isn't a candidate, so it can't be taken from itself.
      if (id == to || !a.open_press) continue;
      any = true;
      const Press& p = *a.open_press;
      // Such a press marks the viewport as busy, but the search goes on for one that can be taken.
      if (p.button != PointerButton::Primary || p.end != Press::End::Held) continue;
      const Held taken{Held::Kind::Taken, p.time};
      a.open_press.reset();
      a.secondary.reset();
      return taken;
    }
    return Held{any ? Held::Kind::Busy : Held::Kind::NoPress, 0.0};
  });
  double time = held.time;
  if (held.kind == Held::Kind::Busy) return;
  if (held.kind == Held::Kind::NoPress) {
    const auto& frame = read.pointer->frame;
    if (!read.pointer->primary_down || !frame) return;
    // Uses the moment the press began when the frame knows it, otherwise the frame's time.
    time = frame->press ? frame->press->time : frame->time;
  }
  detail::with_arena(ctx, read.viewport, read.pass, to, [&](ArenaState& a, bool) noexcept {
    // A press already open on the target stays as it is; the part below is still carried over.
    if (!a.open_press) {
      Press p;
      p.owner = to;
      p.part = part;
      p.origin = pos;
      p.at = pos;
      p.time = time;
      p.sense = Sense::DRAG;
      p.dragging = true;
      p.reported = true;
      a.open_press = p;
    }
    // `known_in` lists this part for the rest of the pass, although the root may not have declared
    // it yet.
    a.carried_part.emplace(part, read.pass);
  });
}

// True when a root on the layer has, in this pass, a cached outcome cancelled with the key routing
// reason.
bool escape_cancelled_in_layer(const gui::Context& ctx, gui::LayerId layer) {
  const PassRead read = PassRead::of(ctx);
  const auto found = detail::Store::with_existing(ctx, read.viewport, [&](Arenas& arenas) noexcept {
    return std::any_of(arenas.states.begin(), arenas.states.end(), [&](const auto& e) {
      const ArenaState& a = e.second;
      // A root with a new press open is passed over, even if its cached outcome still says
      // cancelled.
      if (a.open_press || !a.cached_outcome) return false;
      const Outcome& o = *a.cached_outcome;
      return o.pass == read.pass && o.layer == layer && o.state.phase == Phase::Cancelled &&
             o.state.cancel == tovrin_behavior::press::PressCancel{tovrin_behavior::press::PressCancel::KEY_ROUTING};
    });
  });
  return found.value_or(false);
}

}  // namespace tovrin_ui_contract::runtime::sensing
