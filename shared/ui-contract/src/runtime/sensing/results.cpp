// What components read back: the results of their declared parts, their members' states, single
// part presses and the hovered part's cursor.

#include <gui/context.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "arena_access.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::sensing {

namespace sensing_results {

// The outcome's records in a fixed order, and which of them name a known part of one owner.
enum Record : std::size_t { HOVER, HOVER_PASSIVE, PRESS, CLICK, CONTEXT_CLICK, RECORDS };

// The order must match Record, as its values index this array. The pointers lead into the given
// outcome, which has to outlive them.
std::array<const std::optional<Named>*, RECORDS> records_of(const Outcome& o) {
  return {&o.hover, &o.hover_passive, &o.press, &o.click, &o.context_click};
}

bool is_known(const std::optional<PartRef>& part, std::span<const PartRef> known) {
  // A missing part is looked up as a default PartRef.
  const PartRef want = part.value_or(PartRef{});
  return std::find(known.begin(), known.end(), want) != known.end();
}

using Valid = std::array<bool, RECORDS>;

// At most five scans of the known parts, however many parts the owner declares.
template <class Known>
Valid valid_for(const Outcome& o, gui::Id owner, Known&& known_of) {
  Valid v{};
  const auto recs = records_of(o);
  for (std::size_t i = 0; i < RECORDS; ++i) {
    const auto& r = *recs[i];
    // The known parts are asked for last, so a record of another owner or without a part costs no
    // scan.
    v[i] = r && r->owner == owner && r->part && is_known(r->part, known_of());
  }
  return v;
}

bool names(const std::optional<Named>& r, const PartRef& part) { return r && r->part && *r->part == part; }

// Combines the checked records into one part's result. Either kind of hover lights the part, while
// the press state is copied just for the part that the press names.
PartResult result_of(const Outcome& o, const Valid& v, const PointerRecord& facts, const PartRef& ref) {
  PartResult res;
  res.pos = facts.pos;
  res.mods = facts.mods;
  if ((v[HOVER] && names(o.hover, ref)) || (v[HOVER_PASSIVE] && names(o.hover_passive, ref))) res.lit = true;
  if (v[PRESS] && names(o.press, ref)) res.press = o.state;
  if (v[CONTEXT_CLICK] && names(o.context_click, ref)) res.context_clicked = true;
  return res;
}

void fill(const Outcome& o, const Valid& v, const PointerRecord& facts, std::span<const PartDecl> parts, PartResults& out) {
  out.clear();
  for (const PartDecl& p : parts) {
    const PartRef ref = p.ref();
    PartResult res = result_of(o, v, facts, ref);
    res.rect = p.shape.bounds();
    res.flags = p.flags;
    res.sense = p.sense;
    res.inactive = p.inactive;
    res.held = p.held;
    // If two declarations share a reference, the later one replaces the earlier.
    out.insert_or_assign(ref, res);
  }
}

// The pass pointer's facts for results without an outcome.
PointerRecord idle_facts(const PassRead& read) {
  // These facts are copied from the frame as they are, with no layer transform, unlike the pointer
  // record of an outcome.
  PointerRecord r;
  if (read.pointer && read.pointer->frame) {
    r.pos = read.pointer->frame->pos;
    r.mods = read.pointer->frame->mods;
  }
  return r;
}

// Looks up the parts from the previous declarations, so a part first declared now does not pick up
// a record. The first member with the id counts. The returned span views scratch and lasts until
// scratch is next changed.
std::span<const PartRef> previous_member_parts(const ArenaState& a, gui::Id id, KnownParts& scratch) {
  scratch.clear();
  for (const MemberDecl& m : a.previous_members) {
    if (m.id != id) continue;
    for (const PartDecl& p : m.parts) scratch.push_back(p.ref());
    break;
  }
  return scratch;
}

std::uint16_t member_state(const Outcome& o, const MemberDecl& m) {
  // A disabled member reports no bits at all, even while the pointer is over it.
  if (!m.enabled) return 0;
  std::uint16_t s = MEMBER_ENABLED;
  if ((o.hover && o.hover->owner == m.id) || (o.hover_passive && o.hover_passive->owner == m.id)) s |= MEMBER_HOVERED;
  if (o.press && o.press->owner == m.id) {
    // A release or cancel sets no press bit. An enabled member under the pointer with a held press
    // gets MEMBER_ENABLED, MEMBER_HOVERED and MEMBER_PRESSED.
    switch (o.state.phase) {
      case Phase::Pressed:
      case Phase::Held: s |= MEMBER_PRESSED; break;
      case Phase::DragStarted: s |= MEMBER_DRAG_STARTED; break;
      case Phase::Dragging: s |= MEMBER_DRAGGING; break;
      default: break;
    }
  }
  // A click on one of the member's parts is not a click on the member; it shows in that part's
  // result.
  if (o.click && o.click->owner == m.id && !o.click->part) s |= MEMBER_CLICKED;
  return s;
}

// Decides whether the member is given the pointer position. A release that was not a click counts
// too, so the owner learns where a drag ended.
bool takes_part(const Outcome& o, const MemberDecl& m) {
  const auto mine = [&](const std::optional<Named>& r) { return r && r->owner == m.id; };
  if (mine(o.hover) || mine(o.hover_passive)) return true;
  if (o.click && o.click->owner == m.id && !o.click->part) return true;
  if (!mine(o.press)) return false;
  const Phase ph = o.state.phase;
  return ph == Phase::Pressed || ph == Phase::Held || ph == Phase::DragStarted || ph == Phase::Dragging ||
         (ph == Phase::Released && !o.state.clicked);
}

}  // namespace sensing_results

// The pointer leads into the given results and is null for a part they do not hold.
const PartResult* part_state(const PartResults& results, const PartRef& part) {
  const auto it = results.find(part);
  return it == results.end() ? nullptr : &it->second;
}

// The parts that may take a record and the parts that get results are separate lists. A part
// missing from known still gets its result, but without hover, press or context click.
void part_results_in(const Outcome& outcome, const PointerRecord& facts, std::span<const PartRef> known, gui::Id owner,
                     std::span<const PartDecl> parts, PartResults& out) {
  const auto valid = sensing_results::valid_for(outcome, owner, [&] { return known; });
  sensing_results::fill(outcome, valid, facts, parts, out);
}

PartResult part_press(const gui::Context& ctx, ArenaId root, gui::Id owner, const PartRef& part) {
  const PassRead read = PassRead::of(ctx);
  const PointerRecord idle = sensing_results::idle_facts(read);
  const auto found = detail::Store::with_existing(ctx, read.viewport, [&](Arenas& arenas) noexcept -> std::optional<PartResult> {
    const auto it = arenas.states.find(root);
    if (it == arenas.states.end()) return std::nullopt;
    const ArenaState& a = it->second;
    // An outcome of another pass is ignored, so an old press or click is not read twice.
    if (!a.cached_outcome || a.cached_outcome->pass != read.pass) return sensing_results::result_of({}, {}, idle, part);
    const Outcome& o = *a.cached_outcome;
    // The buffer is kept per thread to spare an allocation on each call; known_in fills it for
    // this owner before it is read.
    static thread_local KnownParts known;
    known_in(a, owner, known);
    const auto valid = sensing_results::valid_for(o, owner, [&] { return std::span<const PartRef>(known); });
    return sensing_results::result_of(o, valid, o.pointer.value_or(idle), part);
  });
  return found && *found ? **found : sensing_results::result_of({}, {}, idle, part);
}

// Declares the members for this pass and reads their results from the outcome cached for it. It
// walks no events: without a current outcome the members get idle results.
void sense_members(const gui::Context& ctx, ArenaId root, gui::LayerId layer, Rect clip,
                   std::span<const MemberSpec> members, std::vector<MemberResult>& out) {
  const PassRead read = PassRead::of(ctx);
  const float min_across = runtime::frame::frame_hit(ctx).target;
  const PointerRecord idle = sensing_results::idle_facts(read);
  const bool journaling = tovrin_ui_contract::runtime::journal::journaling(ctx);
  std::vector<MemberDecl> noted;
  // Entries left from an earlier call are reused, so the loop below has to write each field again,
  // also when there is nothing to report.
  out.resize(members.size());
  detail::with_arena(ctx, read.viewport, read.pass, root, [&](ArenaState& a, bool) noexcept {
    rotate(a, read.pass);
    static thread_local std::vector<tovrin_behavior::hit::Shape> shapes;
    static thread_local KnownParts scratch;
    shapes.clear();
    // Members joined earlier in this pass stay in front. With three already there, the first
    // member of this call is a.members[3] and fills out[0].
    const std::size_t start = a.members.size();
    for (const MemberSpec& spec : members) {
      MemberDecl m = MemberDecl::of(spec);
      // The copy has to be made before the declaration is moved into the arena.
      if (journaling) noted.push_back(m);
      join_member(a, std::move(m), layer, min_across, shapes);
    }
    if (!shapes.empty()) runtime::pointer::add_shapes_in(ctx, read.viewport, layer, root, clip, shapes);

    static const Outcome EMPTY{};
    const Outcome& o = a.cached_outcome && a.cached_outcome->pass == read.pass ? *a.cached_outcome : EMPTY;
    const PointerRecord& facts = o.pointer ? *o.pointer : idle;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const MemberDecl& m = a.members[start + i];
      MemberResult& r = out[i];
      r.id = m.id;
      r.local = m.local;
      r.state = sensing_results::member_state(o, m);
      // A member the pointer has nothing to do with gets no position, so it cannot take a pointer
      // elsewhere for its own.
      r.pos = m.enabled && sensing_results::takes_part(o, m) ? facts.pos : std::nullopt;
      const auto valid = sensing_results::valid_for(o, m.id, [&] { return sensing_results::previous_member_parts(a, m.id, scratch); });
      sensing_results::fill(o, valid, facts, m.parts, r.parts);
    }
  });
  if (journaling) {
    // An empty or inverted clip is noted as nothing: from x 40 to x 40 it has no width.
    const gui::Rect c = clip.min.x < clip.max.x && clip.min.y < clip.max.y
                            ? gui::Rect{{clip.min.x, clip.min.y}, {clip.max.x, clip.max.y}}
                            : gui::Rect::nothing();
    using Note = tovrin_ui_contract::runtime::journal::Note<JoinNote, &join_again>;
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const Note>(JoinNote{root, layer, runtime::shift::Clip{c}, std::move(noted)}));
  }
}

std::vector<MemberResult> sense_members(const gui::Context& ctx, ArenaId root, gui::LayerId layer, Rect clip,
                                        std::span<const MemberSpec> members) {
  std::vector<MemberResult> out;
  sense_members(ctx, root, layer, clip, members, out);
  return out;
}

// The first lit part with a cursor wins, in order of declaration. A lit part without a cursor does
// not end the search, so a later lit part can still supply one.
std::optional<Cursor> hovered_cursor(std::span<const PartDecl> parts, const PartResults& results) {
  for (const PartDecl& p : parts) {
    if (!p.cursor) continue;
    const PartResult* r = part_state(results, p.ref());
    if (r != nullptr && r->lit) return p.cursor;
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::runtime::sensing
