// Values of layout memory: found by measuring in this pass, placed and recorded across passes, and
// the content scopes that check a full run against the kept measure it was served from.

#include <absl/container/inlined_vector.h>
#include <gui/context.hpp>
#include <tovrin_log/log.hpp>

#include <algorithm>
#include <bit>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "runtime/pass_tables.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

namespace {

constexpr std::string_view VALUES_RERUN_TARGET = "tovrin_ui::rerun";

std::string vec_text(gui::Vec2 v) { return fmt::format("[{}, {}]", v.x, v.y); }

std::string placement_text(const std::optional<gui::Vec2>& v) { return v ? vec_text(*v) : std::string("none"); }

// Floats in IEEE total order, as unsigned keys.
std::uint32_t total_order_key(float f) {
  // Negative floats have all bits flipped and the others get the top bit set, so unsigned order
  // follows float order: -1.0 (0xBF800000) becomes 0x407FFFFF, below 1.0, which becomes
  // 0xBF800000. NaN gets a fixed place too, which std::sort needs and a plain < would not give.
  const auto u = std::bit_cast<std::uint32_t>(f);
  return (u & 0x80000000U) != 0 ? ~u : (u | 0x80000000U);
}

using Reports = absl::InlinedVector<std::pair<std::uint64_t, float>, 8>;

// Sorted by key, then value; near duplicates of the pair kept before them dropped.
void settle_reports(Reports& r, float tol) {
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : total_order_key(a.second) < total_order_key(b.second);
  });
  std::size_t kept = 0;
  // Packs the list in place; kept never passes i, so no unread pair is overwritten. Each pair is
  // compared with the last one kept, not the last one seen, so a row of small steps cannot merge
  // values that lie far apart.
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (kept > 0 && r[kept - 1].first == r[i].first && !beyond(r[kept - 1].second, r[i].second, tol)) continue;
    r[kept++] = r[i];
  }
  r.resize(kept);
}

// Whether the full run of a content scope reported and called what its served transcript holds.
bool values_run_matches(const Scope& s, float tolerance) {
  // Kept per thread and emptied without letting go of their room: a scope of many reports
  // compares them every pass.
  thread_local Reports old_reports;
  thread_local Reports new_reports;
  // The lists still hold the pairs of the previous call on this thread.
  old_reports.resize(0);
  new_reports.resize(0);
  for (const Item& item : s.transcript->items) {
    if (const auto* a = std::get_if<item::Applied>(&item)) {
      if (const auto r = a->contribution->report()) old_reports.push_back(*r);
    }
  }
  // A copy, because settling sorts and shortens the list while the scope is passed as const.
  new_reports.insert(new_reports.end(), s.reports.begin(), s.reports.end());
  settle_reports(old_reports, tolerance);
  settle_reports(new_reports, tolerance);
  // Equal sizes are required first, so one index is in range for both lists below.
  bool match = old_reports.size() == new_reports.size();
  for (std::size_t i = 0; match && i < old_reports.size(); ++i) {
    match = old_reports[i].first == new_reports[i].first &&
            !beyond(old_reports[i].second, new_reports[i].second, tolerance);
  }
  if (match) {
    // Leaves must have taken part as well: one with recorded calls must have gone through check,
    // one with a recorded fill through leaf_fill. A leaf with neither is not asked for.
    for (const auto& [leaf_id, leaf] : s.transcript->leaves) {
      if ((!leaf.calls.empty() && !s.calls_seen.contains(leaf_id)) ||
          (leaf.fill && !s.fills_seen.contains(leaf_id))) {
        match = false;
        break;
      }
    }
  }
  return match;
}

template <class Pick>
auto found_now(const gui::Context& ctx, gui::Id id, Pick&& pick) {
  const std::uint64_t pass = frame::facts(ctx).pass;
  // The return type is spelled out because nullopt and the result of pick would not deduce to one
  // type. Values restored by a serve count here, unlike in run_found.
  return with_entries(ctx, frame::facts(ctx).viewport, [&](Entries& e) noexcept -> decltype(pick(std::declval<const Recorded&>())) {
    if (e.probing()) return std::nullopt;
    const auto f = e.found.find(id);
    if (f == e.found.end() || f->second.pass != pass) return std::nullopt;
    return pick(f->second.value);
  });
}

}  // namespace

// ---- Found values ----

void emit(const gui::Context& ctx, gui::Id id, Recorded value) {
  const auto facts = frame::facts(ctx);
  const float tol = tolerance(ctx);
  with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    std::uint64_t digest = 0;
    // The digest covers the inputs the innermost measure has read up to now, so reads must come
    // before the emit they influence. Text keeps digest 0, as does a value emitted with no measure
    // open.
    if (!std::holds_alternative<Text>(value)) {
      if (const auto* m = e.innermost_measure()) digest = input_digest(m->reads, e.sorted_reads);
    }
    // Written into the value before it is copied, so the found entry and the pushed item carry the
    // same digest.
    if (auto* m = std::get_if<Measured>(&value)) m->digest = digest;
    if (auto* s = std::get_if<Shrunk>(&value)) s->measured.digest = digest;
    Found now{value, digest, facts.pass, std::nullopt};
    std::optional<Found> replaced;
    if (auto it = e.found.find(id); it != e.found.end()) {
      replaced = std::exchange(it->second, std::move(now));
    } else {
      e.found.emplace(id, std::move(now));
    }
    // Inside a draft the old value is only set aside, since the new one may yet be taken back.
    // Outside, a difference from the old value is noted as a change right away.
    if (!e.drafts.empty()) {
      e.drafts.back().undo.push_back(undo::Found{std::move(replaced), id});
    } else if (replaced) {
      if (const auto owner = kept_differs(*replaced, e.found.at(id), facts.pass, tol)) e.changed(facts.frame, owner);
    }
    e.push(item::Value{std::move(value), digest, id});
  });
}

std::optional<Measured> measured(const gui::Context& ctx, gui::Id id) {
  // Empty too if the value found is of another kind; shrink below works the same way for its own.
  return found_now(ctx, id, [](const Recorded& r) -> std::optional<Measured> {
    if (const auto* m = std::get_if<Measured>(&r)) return *m;
    return std::nullopt;
  });
}

std::optional<std::pair<Measured, ShrinkGiven>> shrink(const gui::Context& ctx, gui::Id id) {
  return found_now(ctx, id, [](const Recorded& r) -> std::optional<std::pair<Measured, ShrinkGiven>> {
    if (const auto* s = std::get_if<Shrunk>(&r)) return std::pair(s->measured, s->given);
    return std::nullopt;
  });
}

// ---- Placed values ----

std::optional<gui::Vec2> read(const gui::Context& ctx, gui::Id id) {
  const auto facts = frame::facts(ctx);
  // A measuring run only looks: it neither creates an entry nor notes a placement, so record still
  // compares with what the shown pass read.
  if (measure::active(ctx)) {
    return with_entries(ctx, facts.viewport, [&](Entries& e) noexcept -> std::optional<gui::Vec2> {
      const auto it = e.placed.find(id);
      return it != e.placed.end() ? it->second.value : std::nullopt;
    });
  }
  tovrin_ui_contract::runtime::journal::note_layout_keep(ctx, id);
  return with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    Entry& entry = e.placed[id];
    entry.touched_frame = facts.frame;
    // The first read of a pass notes what it was given. The outer optional says that the pass has
    // read, the inner one whether there was a value to place by.
    if (!(entry.placed && entry.placed_pass == facts.pass)) {
      entry.placed_pass = facts.pass;
      entry.placed.emplace(entry.value);
    }
    return entry.value;
  });
}

// Compares the measured value with the one this pass was placed by, asks for the pass to be
// discarded if they disagree, and stores the value for later reads.
void record(const gui::Context& ctx, gui::Id id, gui::Vec2 value) {
  tovrin_ui_contract::runtime::journal::note_layout_keep(ctx, id);
  const auto facts = frame::facts(ctx);
  const float tol = tolerance(ctx);
  with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    Entry& entry = e.placed[id];
    entry.touched_frame = facts.frame;
    // Taken out, so each placement is judged once; a second record without a new read counts as
    // stale and asks for nothing.
    const auto placement = std::exchange(entry.placed, std::nullopt);
    const bool stale = !placement || entry.placed_pass != facts.pass;
    // Worked out before changed is updated below. A change in frame 10 makes frame 11 recent, and
    // then a differing value does not ask again, so a value that moves every frame does not
    // discard a pass each time.
    const bool recent = entry.changed && *entry.changed + 1 == facts.frame;
    // A pass that read nothing to place by asks in any case, recent or not.
    if (!stale && (!*placement || (beyond(**placement, value, tol) && !recent))) {
      if (tovrin_log::enabled(tovrin_log::Level::Debug, VALUES_RERUN_TARGET)) {
        tovrin_log::write(tovrin_log::Level::Debug, VALUES_RERUN_TARGET,
                          fmt::format("{:#018x} measured {}; the pass placed it by {}", id.value(), vec_text(value),
                                      placement_text(*placement)));
      }
      e.ask_discard();
    }
    // Within tolerance the old value stays, so tiny differences neither move the layout nor count
    // as a change.
    if (!entry.value || beyond(*entry.value, value, tol)) {
      entry.changed = facts.frame;
      entry.value = value;
    }
  });
}

// ---- Content scopes ----

void open_content(const gui::Context& ctx, gui::Id id, std::uint64_t pass, bool closed) {
  with_entries(ctx, frame::facts(ctx).viewport, [&](Entries& e) noexcept {
    Scope s;
    if (!e.spare_scopes.empty()) {
      s = std::move(e.spare_scopes.back());
      e.spare_scopes.pop_back();
    }
    s.id = id;
    s.closed = id == gui::Id{} || closed;
    // Opens from this index on lie inside the scope; contribute_shown searches them for a
    // boundary.
    s.opens_at = e.opens.size();
    if (id != gui::Id{}) {
      // A transcript in place is what the full run is checked against. Failing that, a measure
      // freshly made in this pass supplies kept_transcript, which is read and given backstops but
      // not compared on closing.
      if (const auto t = e.transcripts.find(id); t != e.transcripts.end()) {
        s.transcript = t->second;
      } else if (const auto k = e.kept.find(id); k != e.kept.end()) {
        const auto f = e.found.find(id);
        if (f != e.found.end() && f->second.pass == pass && !f->second.owner) s.kept_transcript = k->second.transcript;
      }
    }
    e.scopes.push_back(std::move(s));
  });
}

// Under a fresh measure the value is stored with its transcript; under a served one it must agree
// with the value stored there.
void backstop(const gui::Context& ctx, gui::Id id, gui::Vec2 value) {
  if (measure::active(ctx)) return;
  const auto facts = frame::facts(ctx);
  const float tol = tolerance(ctx);
  const bool well = with_entries(ctx, facts.viewport, [&](Entries& e) noexcept {
    if (e.scopes.empty()) return true;
    const Scope& s = e.scopes.back();
    if (s.kept_transcript) {
      s.kept_transcript->set_backstop(id, value);
      return true;
    }
    return !s.transcript || s.transcript->backstop_agrees(id, value, tol);
  });
  // mismatch enters the entries itself, so it is called after they have been left.
  if (!well) mismatch(ctx, facts, id);
}

void close_content(const gui::Context& ctx, float tolerance, std::uint64_t frame) {
  with_entries(ctx, frame::facts(ctx).viewport, [&](Entries& e) noexcept {
    if (e.scopes.empty()) return;
    Scope s = std::move(e.scopes.back());
    e.scopes.pop_back();
    // Only a scope with a served transcript is compared. A difference is noted against its id, or
    // against no owner if the id is empty.
    if (s.transcript && !values_run_matches(s, tolerance)) {
      e.changed(frame, s.id != gui::Id{} ? std::optional(s.id) : std::nullopt);
    }
    // Emptied, the scope's lists keep their room for the next scope.
    s.reports.clear();
    tables::empty(s.calls_seen);
    tables::empty(s.fills_seen);
    // A spare scope must not keep transcripts alive, so its references are dropped along with the
    // lists' contents.
    s.transcript.reset();
    s.kept_transcript.reset();
    s.id = gui::Id{};
    s.closed = false;
    s.opens_at = 0;
    e.spare_scopes.push_back(std::move(s));
  });
}

// ---- Reruns ----

void mismatch(const gui::Context& ctx, const frame::PassFacts& facts, gui::Id id) {
  if (tovrin_log::enabled(tovrin_log::Level::Debug, VALUES_RERUN_TARGET)) {
    tovrin_log::write(tovrin_log::Level::Debug, VALUES_RERUN_TARGET,
                      fmt::format("a kept transcript changed at {:#018x}", id.value()));
  }
  // Noted without an owner, so the change is not tied to a single measure.
  with_entries(ctx, facts.viewport, [&](Entries& e) noexcept { e.changed(facts.frame, std::nullopt); });
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
