/*
 * Remembers layout measurements for a viewport within a pass and across passes, undoes tentative
 * work, and asks for another pass when a kept measurement turns out stale. Open measures form a
 * stack that receives items, leaves and reads, while drafts log how to reverse the changes made
 * since they began. A draft ends either in `keep`, which compares replaced values with the current
 * ones, or in `take_back`, which restores them. A stale value goes through `changed` to
 * `ask_discard`, and `close_pass` turns that into a discard or a repaint after `end_hook` has
 * reset the per-pass state. Emptied records go to spare lists and are refilled later, so a record
 * must be cleared before it is reused.
 */
#include "tovrin_ui_contract/runtime/layout_memory.hpp"

#include <absl/container/flat_hash_map.h>
#include <gui/context.hpp>
#include <tovrin_hash/siphash13.hpp>
#include <tovrin_log/log.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "runtime/toolkit/scale.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

namespace {

constexpr std::string_view LM_RERUN_TARGET = "tovrin_ui::rerun";

// Pads to 18 characters including the `0x`, so an id of 1 reads 0x0000000000000001 and ids line up
// in the log.
std::string optional_id_text(std::optional<gui::Id> id) {
  return id ? fmt::format("{:#018x}", id->value()) : std::string("none");
}

template <class Map>
void empty_keeping_capacity(Map& map) {
  // absl's clear() gives large tables back; erasing keeps them for the next pass.
  absl::erase_if(map, [](const auto&) { return true; });
}

}  // namespace

// ---- Records ----

bool Call::same_call(const Call& other) const {
  if (room_kind != other.room_kind || offered != other.offered) return false;
  // The second room value is ignored for a width: rooms {100, 0} and {100, 50} are the same call
  // here but two different calls for a size.
  if (room_kind == RoomKind::Width) return room[0] == other.room[0];
  if (room_kind == RoomKind::Size) return room == other.room;
  return true;
}

// Const because transcripts are shared as pointers to const; the backstops are the one part
// written after that, hence the mutable fields and the lock. A second value for the same id
// replaces the first.
void Transcript::set_backstop(gui::Id id, gui::Vec2 value) const {
  std::lock_guard lock(backstops_mutex_);
  backstops_recorded_ = true;
  backstops_[id] = value;
}

bool Transcript::backstop_agrees(gui::Id id, gui::Vec2 value, float tolerance) const {
  std::lock_guard lock(backstops_mutex_);
  if (!backstops_recorded_) return true;
  const auto it = backstops_.find(id);
  // Once anything was recorded, an id without a backstop counts as disagreement. With a tolerance
  // of 0.25, a recorded 100 agrees with 100.2 but not with 100.5 on either axis.
  return it != backstops_.end() && !beyond(it->second, value, tolerance);
}

void Transcript::drop_backstops() {
  std::lock_guard lock(backstops_mutex_);
  backstops_recorded_ = false;
  empty_keeping_capacity(backstops_);
}

// The comparison is strict, so 10 and 10.25 at a tolerance of 0.25 are still equal. Two equal
// infinities subtract to NaN and therefore count as equal too.
bool beyond(float a, float b, float tolerance) {
  // A NaN difference is no difference: NaN > tolerance is false.
  return std::fabs(a - b) > tolerance;
}

bool beyond(gui::Vec2 a, gui::Vec2 b, float tolerance) {
  // fmax drops a NaN in favour of the other axis.
  return std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) > tolerance;
}

// Staleness means that the same inputs gave another result. Measurements with different digests or
// a different `pair_a` are answers to different questions, so they don't make the kept measure
// stale.
std::optional<gui::Id> kept_differs(const Found& kept, const Found& now, std::uint64_t pass, float tolerance) {
  if (!kept.owner) return std::nullopt;
  bool differ = false;
  const auto measured_differ = [&](const Measured& a, const Measured& b) {
    return a.digest == b.digest && !beyond(a.pair_a, b.pair_a, tolerance) && beyond(a.pair_b, b.pair_b, tolerance);
  };
  if (const auto* a = std::get_if<Measured>(&kept.value), *b = std::get_if<Measured>(&now.value); a && b) {
    differ = measured_differ(*a, *b);
  } else if (const auto* sa = std::get_if<Shrunk>(&kept.value), *sb = std::get_if<Shrunk>(&now.value); sa && sb) {
    // The inputs are compared as for a plain measurement, but the result also includes `given`,
    // which is compared exactly and without the tolerance.
    const bool same_inputs =
        sa->measured.digest == sb->measured.digest && !beyond(sa->measured.pair_a, sb->measured.pair_a, tolerance);
    differ = same_inputs && (beyond(sa->measured.pair_b, sb->measured.pair_b, tolerance) || sa->given != sb->given);
  } else if (const auto* ta = std::get_if<Text>(&kept.value), *tb = std::get_if<Text>(&now.value); ta && tb) {
    // Two absent texts are equal, an absent and a present one are not, and two present ones are
    // compared by content rather than by pointer.
    const bool equal = (!ta->text && !tb->text) || (ta->text && tb->text && *ta->text == *tb->text);
    differ = !equal;
  } else {
    differ = true;  // the variants differ
  }
  // Only a value restored in this very pass can accuse its owner; one with another pass number is
  // ignored even when it differs.
  if (differ && kept.pass == pass) return kept.owner;
  return std::nullopt;
}

std::uint64_t input_digest(const IdMap<float>& reads, std::vector<std::pair<std::uint64_t, std::uint32_t>>& scratch) {
  // 0 is reserved for a measure without reads, which is why a hash that comes out as 0 is returned
  // as 1 below.
  if (reads.empty()) return 0;
  scratch.clear();
  for (const auto& [id, value] : reads) scratch.emplace_back(id.value(), std::bit_cast<std::uint32_t>(value));
  // The hash map iterates in no fixed order, so the pairs are sorted first; otherwise equal reads
  // could give different digests. Values enter as raw bits, so 0.0 and -0.0 count as different
  // inputs.
  std::sort(scratch.begin(), scratch.end());
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(scratch.size());
  for (const auto& [id, bits] : scratch) {
    h.write_u64(id);
    h.write_u32(bits);
  }
  const std::uint64_t digest = h.finish();
  return digest == 0 ? 1 : digest;
}

// ---- Entries ----

Open* Entries::innermost(std::size_t* index) {
  // Testing before decrementing lets the unsigned index stop at zero without wrapping. For opens
  // of Measure, Boundary, Calling the result is the Boundary at index 1, which hides the measure
  // behind it from `push` and `leaf`.
  for (std::size_t i = opens.size(); i-- > 0;) {
    if (std::holds_alternative<open::Calling>(opens[i])) continue;
    if (index != nullptr) *index = i;
    return &opens[i];
  }
  return nullptr;
}

open::Measure* Entries::innermost_measure() {
  for (std::size_t i = opens.size(); i-- > 0;) {
    if (auto* m = std::get_if<open::Measure>(&opens[i])) return m;
  }
  return nullptr;
}

bool Entries::probing() const {
  return std::any_of(opens.begin(), opens.end(), [](const Open& o) { return std::holds_alternative<open::Probe>(o); });
}

std::size_t Entries::calls_from() const {
  // Counts back over the trailing `Calling` opens: Measure, Calling, Calling gives 1, and a stack
  // without trailing calls gives its full depth.
  std::size_t n = opens.size();
  while (n > 0 && std::holds_alternative<open::Calling>(opens[n - 1])) --n;
  return n;
}

void Entries::push(Item item) {
  // `innermost` may return null, which `get_if` accepts. The item is dropped unless the innermost
  // open is a measure, so nothing is recorded directly under a boundary or probe.
  if (auto* m = std::get_if<open::Measure>(innermost())) m->items.push_back(std::move(item));
}

// Finds or creates the leaf record in the innermost measure, or returns null when the innermost
// open is something else. The pointer goes into a flat hash map, so a later insertion into the
// same map can invalidate it.
layout_memory::Leaf* Entries::leaf(gui::Id id) {
  std::size_t index = 0;
  auto* m = std::get_if<open::Measure>(innermost(&index));
  if (m == nullptr) return nullptr;
  auto [it, fresh] = m->leaves.try_emplace(id);
  // Only a measure that was already open when the draft began needs an undo record. With a mark of
  // 2, a leaf in open 1 is logged, while one in open 2 belongs to the draft's own work.
  if (!drafts.empty() && index < drafts.back().mark) {
    std::optional<layout_memory::Leaf> prev;
    if (!fresh) {
      // The copy fills a kept record, whose lists keep their room.
      prev = take_leaf();
      prev->calls.assign(it->second.calls.begin(), it->second.calls.end());
      prev->fill = it->second.fill;
    }
    // The record is written on every access, since the caller may change the leaf through the
    // returned pointer. An empty `prev` means the leaf did not exist and undoing erases it.
    drafts.back().undo.push_back(undo::Leaf{std::move(prev), id, index});
  }
  if (fresh) it->second = take_leaf();
  return &it->second;
}

void Entries::changed(std::uint64_t stamp, std::optional<gui::Id> owner) {
  if (tovrin_log::enabled(tovrin_log::Level::Debug, LM_RERUN_TARGET)) {
    tovrin_log::write(tovrin_log::Level::Debug, LM_RERUN_TARGET,
                      fmt::format("a kept transcript changed at {}", optional_id_text(owner)));
  }
  const auto mark = [&](gui::Id id) {
    if (const auto it = kept.find(id); it != kept.end()) {
      it->second.changed = stamp;
      it->second.valid = false;
    }
  };
  if (owner) mark(*owner);
  // Walks the scopes from the innermost outwards and marks their kept measures too, since they
  // contain the changed one. The first closed scope is still marked, then the walk ends.
  for (std::size_t i = scopes.size(); i-- > 0;) {
    if (scopes[i].id != gui::Id{}) mark(scopes[i].id);
    if (scopes[i].closed) break;
  }
  ask_discard();
}

void Entries::ask_discard() {
  asked = true;
  // A counter rather than a flag, because `with_entries` compares it before and after its
  // callback; a second ask in the same pass, when `asked` is already true, is still noticed.
  discards += 1;
}

// Accepts the draft's changes. Inside another draft the undo records only move outwards, because
// the enclosing draft may still be taken back; the check for stale values waits until the
// outermost draft is kept.
void Entries::keep(Draft draft, std::uint64_t stamp, std::uint64_t pass, float tolerance) {
  if (!drafts.empty()) {
    // The enclosing draft never restores opens that began after it.
    Draft& outer = drafts.back();
    for (auto& record : draft.undo) {
      // With an outer mark of 2, a record for open 1 is passed on and one for open 2 is dropped.
      // The remaining kinds carry no open index and are passed on.
      if (const auto* l = std::get_if<undo::Leaf>(&record); l && l->open >= outer.mark) continue;
      if (const auto* r = std::get_if<undo::ReadInput>(&record); r && r->open >= outer.mark) continue;
      outer.undo.push_back(std::move(record));
    }
    give_back(std::move(draft.undo));
    return;
  }
  for (const auto& record : draft.undo) {
    const auto* f = std::get_if<undo::Found>(&record);
    // Without a previous value nothing was replaced, so there is nothing to compare.
    if (f == nullptr || !f->prev) continue;
    const auto now = found.find(f->id);
    if (now == found.end()) continue;
    if (const auto owner = kept_differs(*f->prev, now->second, pass, tolerance)) changed(stamp, owner);
  }
  give_back(std::move(draft.undo));
}

// Reverses the draft's changes and hands back its undo callbacks, newest first, without running
// them.
TakenBack Entries::take_back(Draft draft) {
  TakenBack out = std::move(spare_taken);
  out.clear();
  // Newest first, so the oldest record has the last word. If a value went from 1 to 2 to 3, the
  // records hold 1 and 2; going backwards restores 2 and then 1.
  for (std::size_t i = draft.undo.size(); i-- > 0;) {
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, undo::Found>) {
            if (r.prev) {
              found.insert_or_assign(r.id, std::move(*r.prev));
            } else {
              found.erase(r.id);
            }
          } else if constexpr (std::is_same_v<R, undo::Kept>) {
            if (r.prev) {
              kept.insert_or_assign(r.id, std::move(*r.prev));
            } else {
              kept.erase(r.id);
            }
            if (r.prev_transcript) {
              transcripts.insert_or_assign(r.id, std::move(r.prev_transcript));
            } else {
              transcripts.erase(r.id);
            }
          } else if constexpr (std::is_same_v<R, undo::KeptAlso>) {
            // Removing the last key is right only because of the reverse order: keys added later
            // have been popped already.
            if (const auto it = kept.find(r.id); it != kept.end() && !it->second.also.empty()) it->second.also.pop_back();
          } else if constexpr (std::is_same_v<R, undo::Leaf>) {
            if (r.open >= opens.size()) return;
            auto* m = std::get_if<open::Measure>(&opens[r.open]);
            if (m == nullptr) return;
            const auto it = m->leaves.find(r.id);
            // Puts the current leaf's buffers in the spare list before it is replaced. The slot is
            // left moved-from, so each path below must assign or erase it.
            if (it != m->leaves.end()) give_back(std::move(it->second));
            if (r.prev) {
              if (it != m->leaves.end()) {
                it->second = std::move(*r.prev);
              } else {
                m->leaves.emplace(r.id, std::move(*r.prev));
              }
            } else if (it != m->leaves.end()) {
              m->leaves.erase(it);
            }
          } else if constexpr (std::is_same_v<R, undo::ReadInput>) {
            if (r.open >= opens.size()) return;
            IdMap<float>* reads = nullptr;
            if (auto* m = std::get_if<open::Measure>(&opens[r.open])) reads = &m->reads;
            if (auto* c = std::get_if<open::Calling>(&opens[r.open])) reads = &c->reads;
            if (reads == nullptr) return;
            if (r.prev) {
              (*reads)[r.id] = *r.prev;
            } else {
              reads->erase(r.id);
            }
          } else if constexpr (std::is_same_v<R, undo::Contributed>) {
            out.emplace_back(std::move(r.fn), true);
          } else {
            out.emplace_back(std::move(r.fn), false);
          }
        },
        draft.undo[i]);
  }
  if (draft.open) {
    const auto [index, length] = *draft.open;
    // Cuts the measure's items back to their count at the start of the draft: with a length of 3
    // and 5 items now, the last two go.
    if (index < opens.size()) {
      if (auto* m = std::get_if<open::Measure>(&opens[index]); m && m->items.size() >= length) {
        m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(length), m->items.end());
      }
    }
  }
  give_back(std::move(draft.undo));
  return out;
}

Entries::EndOfPass Entries::end_hook(std::uint64_t frame) {
  EndOfPass out;
  out.asked = std::exchange(asked, false);
  // At most one discard is requested per frame. If two passes of frame 7 both ask, the first sets
  // `honoured` to 7 and gets `request_now`; the second reports only `asked`.
  out.request_now = out.asked && honoured != frame;
  if (out.request_now) honoured = frame;
  // Each survives one frame without use and goes after the second.
  absl::erase_if(placed, [&](const auto& e) { return e.second.touched_frame + 1 < frame; });
  absl::erase_if(kept, [&](const auto& k) { return k.second.last_frame + 1 < frame; });
  empty_keeping_capacity(found);
  empty_keeping_capacity(transcripts);
  // Open drafts go unapplied: something open now broke the pairing of a push and its pop.
  opens.clear();
  drafts.clear();
  scopes.clear();
  replays.clear();
  // Must come after the clearing above, which releases references to transcripts. Those still
  // referenced by a kept measure have a higher use count and stay filled.
  empty_unheld_transcripts();
  return out;
}

// ---- Kept records ----

namespace {
// Enough for the measures, leaves and reads of a large window; beyond it records go as before.
constexpr std::size_t SPARE_MEASURES = 64;
constexpr std::size_t SPARE_LEAVES = 4096;
constexpr std::size_t SPARE_READS = 4096;
constexpr std::size_t SPARE_UNDO = 16;
constexpr std::size_t TRANSCRIPTS_MADE = 4096;
}  // namespace

open::Measure Entries::take_measure(gui::Id id) {
  open::Measure m;
  if (!spare_measures.empty()) {
    m = std::move(spare_measures.back());
    spare_measures.pop_back();
  }
  m.id = id;
  if (const auto k = kept.find(id); k != kept.end()) m.earlier = k->second.transcript;
  // `give_back` leaves this position as it was, so a reused record has to restart the search here.
  m.earlier_at = 0;
  return m;
}

void Entries::give_back(open::Measure&& measure) {
  measure.items.clear();
  // The nested leaves go back to their own spare list before the map is emptied; erasing them
  // directly would free their buffers.
  for (auto& [id, leaf] : measure.leaves) give_back(std::move(leaf));
  empty_keeping_capacity(measure.leaves);
  empty_keeping_capacity(measure.reads);
  measure.id = gui::Id{};
  measure.earlier.reset();
  if (spare_measures.size() < SPARE_MEASURES) spare_measures.push_back(std::move(measure));
}

void Entries::empty(Transcript& t) {
  t.items.clear();
  for (auto& [id, leaf] : t.leaves) give_back(std::move(leaf));
  empty_keeping_capacity(t.leaves);
  // The key stays boxed: the next measure's key of the same type is assigned into it.
  t.drop_backstops();
}

std::shared_ptr<Transcript> Entries::take_transcript() {
  // Round the list from where the last search stopped: the transcripts let go of first lie there.
  const std::size_t n = transcripts_made.size();
  // With 3 transcripts and a start at 2 the order is 2, 0, 1. An empty list skips the loop, so the
  // modulo never sees zero.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (transcripts_next + k) % n;
    std::shared_ptr<Transcript>& t = transcripts_made[i];
    // A count of 1 means that only this list holds the transcript, so emptying it can't change a
    // record that a kept measure, scope or parent transcript still refers to.
    if (t.use_count() != 1) continue;
    transcripts_next = (i + 1) % n;
    empty(*t);
    return t;
  }
  auto made = std::make_shared<Transcript>();
  // Past the limit the transcript is still returned but not listed, so it is freed with its last
  // holder instead of being reused.
  if (n < TRANSCRIPTS_MADE) transcripts_made.push_back(made);
  return made;
}

layout_memory::Leaf Entries::take_leaf() {
  if (spare_leaves.empty()) return {};
  layout_memory::Leaf l = std::move(spare_leaves.back());
  spare_leaves.pop_back();
  return l;
}

void Entries::give_back(layout_memory::Leaf&& leaf) {
  // The read tables inside the calls are pooled separately, so they must be saved before `calls`
  // is cleared.
  for (Call& c : leaf.calls) give_back(std::move(c.reads));
  leaf.calls.clear();
  leaf.fill.reset();
  if (spare_leaves.size() < SPARE_LEAVES) spare_leaves.push_back(std::move(leaf));
}

IdMap<float> Entries::take_reads() {
  if (spare_reads.empty()) return {};
  IdMap<float> r = std::move(spare_reads.back());
  spare_reads.pop_back();
  return r;
}

void Entries::give_back(IdMap<float>&& reads) {
  // A table that never held an entry has no room worth keeping.
  if (reads.capacity() == 0 || spare_reads.size() >= SPARE_READS) return;
  empty_keeping_capacity(reads);
  spare_reads.push_back(std::move(reads));
}

std::vector<Undo> Entries::take_undo() {
  if (spare_undo.empty()) return {};
  std::vector<Undo> u = std::move(spare_undo.back());
  spare_undo.pop_back();
  return u;
}

void Entries::give_back(std::vector<Undo>&& undo) {
  for (Undo& record : undo) {
    // Saves the list buffers of previous leaves that were never restored; clearing the undo list
    // alone would free them.
    if (auto* l = std::get_if<undo::Leaf>(&record); l && l->prev) give_back(std::move(*l->prev));
  }
  undo.clear();
  if (undo.capacity() > 0 && spare_undo.size() < SPARE_UNDO) spare_undo.push_back(std::move(undo));
}

void Entries::empty_unheld_transcripts() {
  // Emptying one lets go of the transcripts nested in it, which the next round empties.
  for (bool emptied = true; emptied;) {
    emptied = false;
    for (auto& t : transcripts_made) {
      // Skipping the already empty ones is what ends the outer loop, since a round that empties
      // nothing is the last.
      if (t.use_count() != 1 || (t->items.empty() && t->leaves.empty())) continue;
      empty(*t);
      emptied = true;
    }
  }
}

// ---- Free functions of the entries ----

float tolerance(const gui::Context& ctx) { return 0.5F / toolkit::scale::pixels_per_point(ctx); }

bool discard_pending(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t frame) {
  return with_entries(ctx, viewport, [&](Entries& e) noexcept { return e.discard_pending(frame); });
}

std::size_t depth(const gui::Context& ctx) {
  return with_entries(ctx, frame::facts(ctx).viewport, [](Entries& e) noexcept { return e.depth(); });
}

std::size_t calls_from(const gui::Context& ctx) {
  return with_entries(ctx, frame::facts(ctx).viewport, [](Entries& e) noexcept { return e.calls_from(); });
}

void ask_discard(const gui::Context& ctx, std::source_location where) {
  if (tovrin_log::enabled(tovrin_log::Level::Debug, LM_RERUN_TARGET)) {
    tovrin_log::write(
        tovrin_log::Level::Debug, LM_RERUN_TARGET,
        fmt::format("a discard asked at {}:{}:{}", where.file_name(), where.line(), where.column()));
  }
  with_entries(ctx, frame::facts(ctx).viewport, [](Entries& e) noexcept { e.ask_discard(); });
}

void close_pass(const gui::Context& ctx) {
  const auto facts = frame::facts(ctx);
  // Resets the pass state even when nothing was asked, so it has to run after the pass's last use
  // of opens, drafts and found values.
  const auto end = with_entries(ctx, facts.viewport, [&](Entries& e) noexcept { return e.end_hook(facts.frame); });
  if (end.request_now) {
    toolkit::sizing::request_discard(ctx, toolkit::sizing::Rerun::Layout{});
    // With the frame's passes spent the change settles in the next frame.
    if (!ctx.another_pass_fits()) ctx.request_repaint_of(facts.viewport);
  } else if (end.asked) {
    // A discard was already requested in this frame, so the new ask is met by a repaint instead of
    // one more pass.
    ctx.request_repaint_of(facts.viewport);
  }
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
