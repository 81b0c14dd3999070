// Measuring through layout memory: measures and their kept transcripts, serving kept measures,
// input reads and their replay, drafts, probes, boundaries and contributions.

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

namespace {

// Looks up the viewport of the current pass first, then runs f on the entries kept for that
// viewport and returns what f returns.
template <class F>
auto here(const gui::Context& ctx, F&& f) {
  return with_entries(ctx, frame::facts(ctx).viewport, std::forward<F>(f));
}

// Removes the innermost open of kind O; false when there is none.
template <class O>
bool remove_innermost(Entries& e) {
  // Tests i before lowering it, so an empty list ends at once and the unsigned index never wraps.
  // Opens above the removed one stay and move down by one.
  for (std::size_t i = e.opens.size(); i-- > 0;) {
    if (std::holds_alternative<O>(e.opens[i])) {
      e.opens.erase(e.opens.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

// The leaf of a transcript recorded for a content scope: the served one, else the fresh one's.
const Leaf* scope_leaf(const Scope& s, gui::Id leaf) {
  for (const TranscriptRef* t : {&s.transcript, &s.kept_transcript}) {
    if (!*t) continue;
    const auto it = (*t)->leaves.find(leaf);
    // The first transcript present decides: if it lacks the leaf, the answer is null and the other
    // transcript is not tried.
    return it != (*t)->leaves.end() ? &it->second : nullptr;
  }
  return nullptr;
}

// The least size given with the first call whose room kind is Least, on x for axis 0 and on y for
// any other axis. A null leaf, or one without such a call, gives 0.
float first_fill_least(const Leaf* leaf, int axis) {
  if (leaf == nullptr) return 0.0F;
  for (const Call& c : leaf->calls) {
    if (c.room_kind == RoomKind::Least) return axis == 0 ? c.least.x : c.least.y;
  }
  return 0.0F;
}

// How far past the last one taken a contribution is searched for again in the earlier transcript.
constexpr std::size_t AGAIN_SEARCH = 32;

// The inputs a read table holds before it grows: a leaf call reads its own column and those of the
// few leaves it measures.
constexpr std::size_t READS_ROOM = 6;

using Collected = std::vector<std::shared_ptr<const Contribution>>;

// The contributions a serve applies, in a list that keeps its capacity from serve to serve. UI
// thread only; a serve inside a serve takes a list of its own.
Collected& serving_list() {
  thread_local Collected list;
  return list;
}

// Restores the found values and nested transcripts of a kept measure for this pass.
void serve(Entries& e, gui::Id id, const TranscriptRef& served, std::uint64_t frame, std::uint64_t pass, Collected& out) {
  // Walks the tree of nested transcripts with an explicit stack. The raw pointers on it stay valid
  // because served holds the root and each child item holds its own transcript.
  e.walk.clear();
  e.walk.push_back(served.get());
  // The served transcript goes in under its own id; nested ones under their child ids below.
  e.transcripts.insert_or_assign(id, served);
  // One transcript's items are handled in full before its children, and the last child pushed
  // comes first. A root with items Applied 1, Child A, Child B gives out Applied 1, then B's
  // contributions, then A's.
  while (!e.walk.empty()) {
    const Transcript* t = e.walk.back();
    e.walk.pop_back();
    for (const Item& item : t->items) {
      if (const auto* v = std::get_if<item::Value>(&item)) {
        // Even a nested value gets the outermost served id as its owner. That owner tells a
        // restored value from one measured in this pass: run_found and kept_also_under turn down
        // values that have one.
        e.found.insert_or_assign(v->id, Found{v->value, v->digest, pass, id});
      } else if (const auto* a = std::get_if<item::Applied>(&item)) {
        // Only collected here; kept_serves applies the list once it has left the entries.
        out.push_back(a->contribution);
      } else if (const auto* c = std::get_if<item::Child>(&item)) {
        e.transcripts.insert_or_assign(c->id, c->transcript);
        // A nested measure may have a kept entry of its own. Serving it through its parent counts
        // as use, so its frame is brought up to date too.
        if (const auto k = e.kept.find(c->id); k != e.kept.end()) k->second.last_frame = frame;
        e.walk.push_back(c->transcript.get());
      }
    }
  }
}

}  // namespace

// ---- Measures ----

void begin_measure(const gui::Context& ctx, gui::Id id) {
  // Pairs with an end_measure or end_measure_into for the same id, which finds this open again by
  // that id.
  here(ctx, [&](Entries& e) noexcept { e.opens.emplace_back(e.take_measure(id)); });
}

// Closes the measure under a ready-made key. Callers that want to look at the earlier key or
// refill the box in place use end_measure_into.
void detail::end_measure(const gui::Context& ctx, gui::Id id, AnyBox key) {
  end_measure_into(ctx, id, [&key](const AnyBox*, AnyBox& box) { box = std::move(key); });
}

// Turns the innermost open measure of this id into a transcript, makes it the kept one for the id
// and hands it to the enclosing open as a child. With no such measure open nothing is kept and put
// is not called.
void detail::end_measure_into(const gui::Context& ctx, gui::Id id,
                              absl::FunctionRef<void(const AnyBox* earlier, AnyBox& box)> put) {
  tovrin_ui_contract::runtime::journal::note_layout_keep(ctx, id);
  const auto facts = frame::facts(ctx);
  with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    std::size_t index = e.opens.size();
    for (std::size_t i = e.opens.size(); i-- > 0;) {
      if (const auto* m = std::get_if<open::Measure>(&e.opens[i]); m && m->id == id) {
        index = i;
        break;
      }
    }
    if (index == e.opens.size()) return;
    auto measure = std::get<open::Measure>(std::move(e.opens[index]));
    // Taken off before the child is pushed at the end, so that the child cannot land in the
    // measure it came from.
    e.opens.erase(e.opens.begin() + static_cast<std::ptrdiff_t>(index));

    // The measure's records go into an emptied transcript, whose emptied lists the next measure fills.
    std::shared_ptr<Transcript> transcript = e.take_transcript();
    // The swaps give the transcript the recorded lists and leave the measure with the transcript's
    // emptied ones, which give_back then takes in.
    std::swap(transcript->items, measure.items);
    std::swap(transcript->leaves, measure.leaves);
    // The earlier key is reached through measure.earlier, so put has to run before the measure is
    // given back. It gets null when there was no earlier transcript.
    put(measure.earlier ? &measure.earlier->key : nullptr, transcript->key);
    e.give_back(std::move(measure));
    TranscriptRef shared = std::move(transcript);

    TranscriptRef removed_transcript;
    // kept_serves looks in transcripts before kept, so an entry left here would go on answering
    // for the id in place of the new measure.
    if (auto t = e.transcripts.find(id); t != e.transcripts.end()) {
      removed_transcript = std::move(t->second);
      e.transcripts.erase(t);
    }
    std::optional<Kept> removed;
    if (auto k = e.kept.find(id); k != e.kept.end()) {
      removed = std::move(k->second);
      e.kept.erase(k);
    }
    // Only the frame of the last change carries over, so a fresh measure does not make a recently
    // changed id look settled. The extra keys in also belonged to the old transcript and are not
    // carried over.
    e.kept.insert_or_assign(id, Kept{.changed = removed ? removed->changed : std::nullopt,
                                     .transcript = shared,
                                     .last_frame = facts.frame,
                                     .valid = true});
    // The innermost draft takes over the replaced entries, empty or not, so that taking the draft
    // back can restore them. Without a draft they are dropped when the lambda ends.
    if (!e.drafts.empty()) {
      e.drafts.back().undo.push_back(undo::Kept{std::move(removed), std::move(removed_transcript), id});
    }
    e.push(item::Child{id, std::move(shared)});
  });
}

// Adds calls to the leaf's record in the order given, each distinct call once. The check also
// covers calls added by this same loop, so A, A, B is stored as A, B, and the first A keeps its
// reads.
void leaf_call(const gui::Context& ctx, gui::Id leaf, std::vector<Call> calls) {
  here(ctx, [&](Entries& e) noexcept {
    Leaf* l = e.leaf(leaf);
    if (l == nullptr) return;
    for (auto& call : calls) {
      const bool known = std::any_of(l->calls.begin(), l->calls.end(), [&](const Call& c) { return c.same_call(call); });
      if (known) {
        e.give_back(std::move(call.reads));
      } else {
        l->calls.push_back(std::move(call));
      }
    }
  });
}

// ---- Inputs ----

float read_input(const gui::Context& ctx, gui::Id id, std::size_t first_scope, float value) {
  // Answers from a replay if one recorded the input. Otherwise it notes the live value with the
  // opens from first_scope inward and returns it.
  return here(ctx, [&](Entries& e) noexcept {
    // The innermost replay wins. One that has no such leaf, call or input is passed over for the
    // next one outward, and if none has it the live value is used and recorded.
    for (std::size_t i = e.replays.size(); i-- > 0;) {
      const ReplayFrame& r = e.replays[i];
      const auto leaf = r.transcript->leaves.find(r.leaf);
      if (leaf == r.transcript->leaves.end() || r.call >= leaf->second.calls.size()) continue;
      const auto& reads = leaf->second.calls[r.call].reads;
      if (const auto read = reads.find(id); read != reads.end()) return read->second;
    }
    Draft* draft = e.drafts.empty() ? nullptr : &e.drafts.back();
    for (std::size_t i = first_scope; i < e.opens.size(); ++i) {
      IdMap<float>* reads = nullptr;
      // Only measures and callings keep read tables; probes and boundaries are stepped over
      // without ending the walk.
      if (auto* m = std::get_if<open::Measure>(&e.opens[i])) reads = &m->reads;
      if (auto* c = std::get_if<open::Calling>(&e.opens[i])) reads = &c->reads;
      if (reads == nullptr) continue;
      const auto it = reads->find(id);
      const std::optional<float> prev = it != reads->end() ? std::optional(it->second) : std::nullopt;
      // Opens below the mark were there before the draft began, so their tables outlive it and
      // need an undo entry. An empty prev says that the input was not in the table before.
      if (draft != nullptr && i < draft->mark) draft->undo.push_back(undo::ReadInput{prev, id, i});
      if (!prev) {
        // Spare read tables go from reader to reader with the room their last reader gave them; one
        // sized once for a few inputs keeps a steady frame's reads from growing it again.
        if (reads->capacity() < READS_ROOM) reads->reserve(READS_ROOM);
        reads->emplace(id, value);
      } else if (!std::isnan(value) && (std::isnan(*prev) || value > *prev)) {
        it->second = value;
      }
    }
    // The caller gets the value it passed in, not the largest one kept in the tables.
    return value;
  });
}

// Hands a leaf the served transcript once per scope; a second ask gets null because the leaf is
// already in calls_seen. That mark is also what close_content wants from each leaf with recorded
// calls, so a leaf that never asks makes the scope count as changed.
std::shared_ptr<const Transcript> check(const gui::Context& ctx, gui::Id leaf) {
  return here(ctx, [&](Entries& e) noexcept -> TranscriptRef {
    if (e.scopes.empty()) return nullptr;
    Scope& s = e.scopes.back();
    if (!s.transcript || !s.calls_seen.insert(leaf).second) return nullptr;
    return s.transcript;
  });
}

// Until the matching pop_replay, read_input answers from the reads recorded for this call of this
// leaf. The frame shares ownership of the transcript, which keeps those reads alive meanwhile.
void detail::push_replay(const gui::Context& ctx, std::shared_ptr<const Transcript> transcript, gui::Id leaf,
                         std::size_t call) {
  here(ctx, [&](Entries& e) noexcept { e.replays.push_back({std::move(transcript), leaf, call}); });
}

void detail::pop_replay(const gui::Context& ctx) {
  here(ctx, [](Entries& e) noexcept {
    if (!e.replays.empty()) e.replays.pop_back();
  });
}

// Opens a read table for one call; read_input fills it alongside those of the measures around it.
void detail::push_calling(const gui::Context& ctx) {
  here(ctx, [](Entries& e) noexcept { e.opens.emplace_back(open::Calling{e.take_reads()}); });
}

// Takes the innermost calling even if other opens lie above it, and moves its reads out to the
// caller. Empty when no calling is open, which differs from a call that read nothing and returns
// an empty table.
std::optional<IdMap<float>> detail::pop_calling(const gui::Context& ctx) {
  return here(ctx, [](Entries& e) noexcept -> std::optional<IdMap<float>> {
    for (std::size_t i = e.opens.size(); i-- > 0;) {
      if (auto* c = std::get_if<open::Calling>(&e.opens[i])) {
        auto reads = std::move(c->reads);
        e.opens.erase(e.opens.begin() + static_cast<std::ptrdiff_t>(i));
        return reads;
      }
    }
    return std::nullopt;
  });
}

// ---- Leaves ----

bool leaf_fill(const gui::Context& ctx, gui::Id owner, gui::Id leaf, tovrin_behavior::flow::Axis fill) {
  // While measuring, the fill is recorded and the answer is true. Otherwise it is checked against
  // the served transcript, and the answer is false only if the owner's scope has one in which this
  // leaf is absent or has another fill.
  const bool measuring = measure::active(ctx);
  return here(ctx, [&](Entries& e) noexcept {
    if (measuring) {
      auto* m = std::get_if<open::Measure>(e.innermost());
      // Recorded only if the innermost open is the owner's own measure; get_if also gives null for
      // a null or differently typed open.
      if (m != nullptr && m->id == owner) {
        if (Leaf* l = e.leaf(leaf)) l->fill = fill;
      }
      return true;
    }
    if (e.scopes.empty()) return true;
    Scope& s = e.scopes.back();
    if (!s.transcript || s.id != owner) return true;
    // Marked as seen even if the fill differs. close_content treats a leaf whose recorded fill was
    // never asked for as a change.
    s.fills_seen.insert(leaf);
    const auto it = s.transcript->leaves.find(leaf);
    return it != s.transcript->leaves.end() && it->second.fill == fill;
  });
}

float fill_least(const gui::Context& ctx, gui::Id leaf, int axis) {
  const bool measuring = measure::active(ctx);
  // Reads the innermost measure's own leaves while measuring, and the transcript of the innermost
  // scope otherwise. 0 stands for nothing recorded.
  return here(ctx, [&](Entries& e) noexcept {
    if (measuring) {
      auto* m = std::get_if<open::Measure>(e.innermost());
      if (m == nullptr) return 0.0F;
      const auto it = m->leaves.find(leaf);
      return first_fill_least(it != m->leaves.end() ? &it->second : nullptr, axis);
    }
    return e.scopes.empty() ? 0.0F : first_fill_least(scope_leaf(e.scopes.back(), leaf), axis);
  });
}

// ---- Drafts, probes and boundaries ----

void detail::push_draft(const gui::Context& ctx) {
  // Notes where the draft starts, so that its additions can be told from what was there before. If
  // the innermost measure holds 3 items, those of the draft begin at index 3, and opens from mark
  // upward were opened within it.
  here(ctx, [](Entries& e) noexcept {
    Draft d;
    d.undo = e.take_undo();
    std::size_t index = 0;
    if (auto* m = std::get_if<open::Measure>(e.innermost(&index))) d.open.emplace(index, m->items.size());
    d.mark = e.opens.size();
    e.drafts.push_back(std::move(d));
  });
}

// Closes the innermost draft. Kept, its changes stand and are settled by e.keep; otherwise
// e.take_back undoes them and returns the callbacks still to be run. Does nothing when no draft is
// open.
void detail::pop_draft(const gui::Context& ctx, bool keep) {
  const auto facts = frame::facts(ctx);
  const float tol = tolerance(ctx);
  TakenBack callbacks = with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    TakenBack out;
    if (e.drafts.empty()) return out;
    Draft d = std::move(e.drafts.back());
    e.drafts.pop_back();
    if (keep) {
      e.keep(std::move(d), facts.frame, facts.pass, tol);
    } else {
      out = e.take_back(std::move(d));
    }
    return out;
  });
  // The callbacks receive ctx and may come back to layout memory, so they run after with_entries
  // has returned.
  for (auto& [fn, contributed] : callbacks) {
    if (fn) fn(ctx);
  }
  // Cleared first, so that only the list's room goes back, and only if it is more than the spare
  // list already has.
  callbacks.clear();
  if (callbacks.capacity() > 0) {
    with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
      if (e.spare_taken.capacity() < callbacks.capacity()) e.spare_taken = std::move(callbacks);
    });
  }
}

void detail::push_probe(const gui::Context& ctx) {
  // While e.probing() holds, kept measures are not served and values found in this pass are not
  // handed out.
  here(ctx, [](Entries& e) noexcept { e.opens.emplace_back(open::Probe{}); });
}

void detail::pop_probe(const gui::Context& ctx) {
  here(ctx, [](Entries& e) noexcept { remove_innermost<open::Probe>(e); });
}

void detail::push_boundary(const gui::Context& ctx) {
  // Contributions shown inside a boundary are left out of the reports of the scope around it;
  // contribute_shown looks for this open.
  here(ctx, [](Entries& e) noexcept { e.opens.emplace_back(open::Boundary{}); });
}

void detail::pop_boundary(const gui::Context& ctx) {
  here(ctx, [](Entries& e) noexcept { remove_innermost<open::Boundary>(e); });
}

// ---- Reuse of kept measures ----

bool reuse_allowed(const gui::Context& ctx) {
  // The first pass of a frame may always reuse. A later one may only if the pass before it asked
  // for nothing but a layout rerun; the test for pass > 0 keeps pass - 1 from wrapping.
  if (ctx.current_pass_index() == 0) return true;
  const std::uint64_t pass = pointer::pass_of(ctx);
  return pass > 0 && toolkit::sizing::asked_only(ctx, pass - 1, toolkit::sizing::Rerun::Layout{});
}

// Serves a measure without running it, either from the transcript already in place for the id or
// from the kept one. Only a measure at depth 1 may be served; nested ones come along with their
// parent.
bool detail::kept_serves(const gui::Context& ctx, gui::Id id, absl::FunctionRef<bool(const AnyBox&)> matches) {
  if (!reuse_allowed(ctx) || measure::depth(ctx) != 1) return false;
  tovrin_ui_contract::runtime::journal::note_layout_keep(ctx, id);
  const auto facts = frame::facts(ctx);
  // Moved out for the time of this serve, because apply may lead to another serve on the same
  // thread. That one then finds a list it can use without disturbing this one.
  Collected apply = std::move(serving_list());
  apply.clear();
  const bool served = with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    if (e.probing()) return false;
    const auto kept = e.kept.find(id);
    if (const auto t = e.transcripts.find(id); t != e.transcripts.end()) {
      const TranscriptRef& transcript = t->second;
      // The extra keys belong to the kept transcript, so they count here only if the transcript in
      // place is that very one.
      const bool alias = kept != e.kept.end() && kept->second.transcript == transcript &&
                         std::any_of(kept->second.also.begin(), kept->second.also.end(), matches);
      if (matches(transcript->key) || alias) {
        // The transcript is already in place, so only the child item is added: no values are
        // restored and no contributions collected.
        e.push(item::Child{id, transcript});
        return true;
      }
    }
    if (kept == e.kept.end()) return false;
    Kept& k = kept->second;
    // A change needs one full frame in between before the kept measure serves again: changed in
    // frame 10, it is refused in 11 and served from 12 on.
    const bool settled = !k.changed || *k.changed + 1 < facts.frame;
    const bool keyed = matches(k.transcript->key) || std::any_of(k.also.begin(), k.also.end(), matches);
    if (!k.valid || !settled || !keyed) return false;
    k.last_frame = facts.frame;
    const TranscriptRef served_transcript = k.transcript;
    serve(e, id, served_transcript, facts.frame, facts.pass, apply);
    e.push(item::Child{id, served_transcript});
    return true;
  });
  // Applied outside with_entries, as contributions get ctx and may enter layout memory again.
  for (const auto& c : apply) c->apply(ctx);
  apply.clear();
  // Puts the list back, emptied, for its room.
  serving_list() = std::move(apply);
  return served;
}

// Lets the kept measure of id answer to a further key. This holds only for a value measured in
// this pass itself, not one restored by a serve.
void detail::kept_also_under(const gui::Context& ctx, gui::Id id, absl::FunctionRef<bool(const AnyBox&)> matches,
                             absl::FunctionRef<AnyBox()> boxed) {
  const std::uint64_t pass = frame::facts(ctx).pass;
  here(ctx, [&](Entries& e) noexcept {
    const auto f = e.found.find(id);
    if (f == e.found.end() || f->second.pass != pass || f->second.owner) return;
    const auto k = e.kept.find(id);
    if (k == e.kept.end()) return;
    Kept& kept = k->second;
    // At most two extra keys are stored, and none twice. boxed is called only after these tests,
    // so no key is built in vain.
    if (kept.also.size() >= 2 || matches(kept.transcript->key) ||
        std::any_of(kept.also.begin(), kept.also.end(), matches)) {
      return;
    }
    kept.also.push_back(boxed());
    if (!e.drafts.empty()) e.drafts.back().undo.push_back(undo::KeptAlso{id});
  });
}

bool run_found(const gui::Context& ctx, gui::Id id) {
  const std::uint64_t pass = frame::facts(ctx).pass;
  return here(ctx, [&](Entries& e) noexcept {
    // True only if id was measured in this very pass; a value restored by serve has an owner and
    // does not count.
    if (e.probing()) return false;
    const auto f = e.found.find(id);
    return f != e.found.end() && f->second.pass == pass && !f->second.owner;
  });
}

// ---- Contributions ----

bool undo_wanted(const gui::Context& ctx) {
  // Undo work matters only while measuring inside a draft; elsewhere there is nothing to take
  // back.
  return measure::active(ctx) && here(ctx, [](Entries& e) noexcept { return !e.drafts.empty(); });
}

bool detail::measuring(const gui::Context& ctx) { return measure::active(ctx); }

void detail::contribute_shown(const gui::Context& ctx, const Contribution& contribution) {
  // Applied in any case; what follows only notes the report, if there is one, for the comparison
  // in close_content.
  contribution.apply(ctx);
  const auto report = contribution.report();
  if (!report) return;
  here(ctx, [&](Entries& e) noexcept {
    if (e.scopes.empty() || !e.scopes.back().transcript) return;
    Scope& s = e.scopes.back();
    // A boundary opened inside the scope kept its contributions out of the measure the scope is
    // checked against, so they are no part of what the full run must report again.
    for (std::size_t i = s.opens_at; i < e.opens.size(); ++i) {
      if (std::holds_alternative<open::Boundary>(e.opens[i])) return;
    }
    s.reports.push_back(*report);
  });
}

// While measuring, a contribution is applied at once and also recorded, so that a later serve can
// apply it again without the run.
void contribute(const gui::Context& ctx, std::shared_ptr<const Contribution> contribution) {
  if (!measure::active(ctx)) {
    detail::contribute_shown(ctx, *contribution);
    return;
  }
  UndoFn undo;
  // The undo is asked for before apply, while the state it has to bring back is still there. It is
  // skipped without a draft, as nobody would run it.
  if (here(ctx, [](Entries& e) noexcept { return !e.drafts.empty(); })) undo = contribution->undo(ctx);
  contribution->apply(ctx);
  here(ctx, [&](Entries& e) noexcept {
    if (!e.drafts.empty() && undo) e.drafts.back().undo.push_back(undo::Contributed{std::move(undo)});
    e.push(item::Applied{std::move(contribution)});
  });
}

// Saves building a contribution that the earlier run of this measure already made: the first one
// that same accepts is contributed again. False means that the caller has to make its own.
bool detail::contribute_again(const gui::Context& ctx, absl::FunctionRef<bool(const Contribution&)> same) {
  if (!measure::active(ctx)) return false;
  std::shared_ptr<const Contribution> found;
  here(ctx, [&](Entries& e) noexcept {
    auto* m = std::get_if<open::Measure>(e.innermost());
    if (m == nullptr || !m->earlier) return;
    // A steady measure contributes in the earlier order: the search starts after the last one taken.
    const std::vector<Item>& items = m->earlier->items;
    // Wraps round the end: with 5 items and a start at 4 it looks at 4, 0, 1, 2, 3. An empty list
    // skips the loop, so the remainder is never taken by zero.
    for (std::size_t k = 0; k < std::min(items.size(), AGAIN_SEARCH); ++k) {
      const std::size_t i = (m->earlier_at + k) % items.size();
      const auto* a = std::get_if<item::Applied>(&items[i]);
      if (a == nullptr || !same(*a->contribution)) continue;
      m->earlier_at = i + 1;
      found = a->contribution;
      return;
    }
  });
  if (!found) return false;
  // contribute enters the entries itself, so it is called only after the search has left them.
  contribute(ctx, std::move(found));
  return true;
}

void note_undo(const gui::Context& ctx, UndoFn fn) {
  // Without an open draft fn is dropped and never runs.
  here(ctx, [&](Entries& e) noexcept {
    if (!e.drafts.empty()) e.drafts.back().undo.push_back(undo::Callback{std::move(fn)});
  });
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
