/*
 * Keeps the list of bound values read in a pass, per viewport, with who read them and under which
 * runs. `note` adds a read, and `earlier` searches the list for reads that overlap a key. While a
 * measure is active, a read goes to the layout memory as a shared `MeasuredRead`, which can later
 * be applied to the list again and undone. `push_run` and `pop_run` maintain the stack of runs
 * that measuring reads copy. The runs lists are recycled through a spare pool, so reads that go
 * away should pass through `keep_runs` first.
 */
#include "tovrin_ui_contract/runtime/reads.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <algorithm>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::reads {

namespace {

// The runs lists of the reads of earlier passes, emptied: a read of this pass fills one of them.
// UI thread only.
std::vector<std::vector<gui::Id>>& spare_runs() {
  thread_local std::vector<std::vector<gui::Id>> spare;
  return spare;
}
constexpr std::size_t SPARE_RUNS = 4096;

std::vector<gui::Id> take_runs() {
  auto& spare = spare_runs();
  if (spare.empty()) return {};
  std::vector<gui::Id> out = std::move(spare.back());
  spare.pop_back();
  return out;
}

// Keeps the runs lists of the reads from `from` on, which are about to go.
void keep_runs(std::vector<Read>& list, std::size_t from) {
  auto& spare = spare_runs();
  for (std::size_t i = from; i < list.size(); ++i) {
    std::vector<gui::Id>& runs = list[i].runs;
    // A list without capacity has no room worth keeping, and once the pool is full the remaining
    // lists are freed with their reads. The reads from `from` on lose their runs here, so the
    // caller must drop them afterwards.
    if (runs.capacity() == 0 || spare.size() >= SPARE_RUNS) continue;
    runs.clear();
    spare.push_back(std::move(runs));
  }
}

template <class T>
void renew(T& v) {
  // Has to come before the clear, which would destroy the runs lists along with the reads.
  if constexpr (std::is_same_v<T, Reads>) keep_runs(v.list, 0);
  v.list.clear();
}

// `f` gets the list itself and may append to it or shorten it. It runs inside a `noexcept`
// callback, so an exception thrown by it ends the program.
template <class T>
void with_stamped_list(const gui::Context& ctx, absl::FunctionRef<void(decltype(T::list)&)> f) {
  const auto facts = frame::facts(ctx);
  frame::PerViewport<frame::Stamped<T>>::visit_pass(
      ctx, facts.viewport, facts.pass, [](T& v, bool) noexcept { renew(v); }, [&](T& v) noexcept { f(v.list); });
}

// `MeasuredRead::rebase` into a list that keeps its room.
void rebase_into(std::vector<gui::Id>& out, const std::vector<gui::Id>& current, const std::vector<gui::Id>& recorded) {
  // Joins the runs open now with the recorded ones below the point where both meet. Current [A, B]
  // and recorded [X, B, C] give [A, B, C]; when B isn't among the recorded runs, all of them are
  // appended. The search goes from the back, so the last match counts. `out` must not be one of
  // the two inputs, as it is overwritten first.
  out.assign(current.begin(), current.end());
  std::size_t from = 0;
  if (!current.empty() && !recorded.empty()) {
    for (std::size_t i = recorded.size(); i-- > 0;) {
      if (recorded[i] == current.back()) {
        from = i + 1;
        break;
      }
    }
  }
  out.insert(out.end(), recorded.begin() + static_cast<std::ptrdiff_t>(from), recorded.end());
}

// The measured reads made last per reader. A steady measure notes the same read in every pass, and
// a kept one is handed out again: a made read never changes. UI thread only.
struct MadeRead {
  BindKey key;
  std::vector<gui::Id> runs;
  Samples samples;
  std::shared_ptr<const MeasuredRead> read;
};
constexpr std::size_t MADE_READS = 4096;

std::shared_ptr<const MeasuredRead> measured_read(const gui::Context& ctx, const BindKey& key, gui::Id reader,
                                                  Samples&& samples) {
  // One entry per reader, so a reader that alternates between two keys makes a new read each time.
  thread_local absl::flat_hash_map<gui::Id, MadeRead, toolkit::memory::IdHash> made;
  MadeRead* kept = nullptr;
  if (const auto it = made.find(reader); it != made.end()) kept = &it->second;
  bool same = kept != nullptr && kept->key == key && kept->samples == samples;
  std::vector<gui::Id> runs;
  with_runs(ctx, [&](std::vector<gui::Id>& list) {
    // The runs are compared last, and copied just when a new read has to be made.
    same = same && kept->runs == list;
    if (!same) runs = list;
  });
  if (same) return kept->read;
  // Made before the next lines move `runs` and `samples` away, since it takes its values from
  // them.
  auto read = std::make_shared<const MeasuredRead>(key, reader, runs, samples);
  // Replacing a reader's entry doesn't grow the map, so the limit matters for new readers alone.
  // Clearing drops the map's references; reads still held elsewhere live on.
  if (kept == nullptr && made.size() >= MADE_READS) made.clear();
  made.insert_or_assign(reader, MadeRead{key, std::move(runs), std::move(samples), read});
  return read;
}

// The replay of a journalled read: appends the copy to the reads of the then current pass.
void append_read(const gui::Context& ctx, const Read& read) {
  with(ctx, [&](std::vector<Read>& list) { list.push_back(read); });
}

}  // namespace

std::size_t BindKeyHash::operator()(const BindKey& k) const noexcept {
  return std::visit(
      [&](const auto& v) -> std::size_t {
        using V = std::decay_t<decltype(v)>;
        // The variant index goes into the hash, so keys of different kinds with equal contents are
        // likely to differ.
        const std::size_t tag = k.index();
        if constexpr (std::is_same_v<V, key::Place>) {
          return absl::HashOf(tag, v.place, v.value_type.value);
        } else if constexpr (std::is_same_v<V, key::Tracked>) {
          return absl::HashOf(tag, v.owner, v.start, v.size, v.value_type.value);
        } else if constexpr (std::is_same_v<V, key::Command>) {
          // An absent scope hashes as (false, 0) and a scope of value 0 as (true, 0), which keeps
          // the two apart.
          return absl::HashOf(tag, v.command, v.scope.has_value(), v.scope ? v.scope->value() : 0);
        } else if constexpr (std::is_same_v<V, key::FocusedEdit>) {
          return absl::HashOf(tag, v.edit);
        } else {
          return absl::HashOf(tag, v.widget.value());
        }
      },
      k);
}

void with(const gui::Context& ctx, absl::FunctionRef<void(std::vector<Read>&)> f) { with_stamped_list<Reads>(ctx, f); }

void with_runs(const gui::Context& ctx, absl::FunctionRef<void(std::vector<gui::Id>&)> f) {
  with_stamped_list<Runs>(ctx, f);
}

bool matches(const BindKey& asked, const BindKey& read) {
  const auto* a = std::get_if<key::Tracked>(&asked);
  // A key that isn't tracked, or covers no bytes, has no range to overlap and must be equal. For
  // tracked ranges the value type is ignored.
  if (a == nullptr || a->size == 0) return asked == read;
  const auto* r = std::get_if<key::Tracked>(&read);
  if (r == nullptr || r->owner != a->owner || r->size == 0) return false;
  // Wrapping unsigned arithmetic: x - start < size is "x in [start, start + size)".
  return r->start - a->start < a->size || a->start - r->start < r->size;
}

void note(const gui::Context& ctx, const BindKey& key, gui::Id reader, bool measuring, Samples samples) {
  // With a measure active the read isn't appended here; it is contributed as a shared
  // `MeasuredRead`, whose `apply` does the appending.
  if (measuring && measure::active(ctx)) {
    tovrin_ui_contract::runtime::journal::note_read(ctx, key);
    layout_memory::contribute(ctx, measured_read(ctx, key, reader, std::move(samples)));
    return;
  }
  std::vector<gui::Id> runs;
  if (measuring) {
    runs = take_runs();
    with_runs(ctx, [&](std::vector<gui::Id>& list) { runs.assign(list.begin(), list.end()); });
  }
  Read read{key, reader, measuring, std::move(runs), std::move(samples)};
  tovrin_ui_contract::runtime::journal::note_read(ctx, key);
  if (!std::holds_alternative<key::Place>(key) && tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    // The journal note copies the read, so it must be made before the read is moved into the list
    // below.
    tovrin_ui_contract::runtime::journal::journal_distinct(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<Read, &append_read>>(read));
  }
  with(ctx, [&](std::vector<Read>& list) { list.push_back(std::move(read)); });
}

EarlierReads earlier(const gui::Context& ctx, const BindKey& key, gui::Id reader) {
  EarlierReads out;
  with(ctx, [&](std::vector<Read>& list) {
    for (const Read& r : list) {
      if (!matches(key, r.key)) continue;
      // Another reader's match sets just the flag; its samples and measuring state are left out of
      // the answer.
      if (r.reader != reader) {
        out.others = true;
        continue;
      }
      out.measured = out.measured || r.measuring;
      for (const Sample& s : r.samples) {
        if (std::find(out.samples.begin(), out.samples.end(), s) == out.samples.end()) out.samples.push_back(s);
      }
    }
  });
  return out;
}

void detail::push_run(const gui::Context& ctx, gui::Id run, std::size_t& length) {
  with_runs(ctx, [&](std::vector<gui::Id>& list) {
    // `length` is the depth before the push, which `pop_run` needs to restore the stack.
    length = list.size();
    list.push_back(run);
  });
}

void detail::pop_run(const gui::Context& ctx, std::size_t length) {
  with_runs(ctx, [&](std::vector<gui::Id>& list) {
    // Cutting back to the old depth also removes runs left above it. A list already shorter is
    // left alone, because resizing would fill it with default ids.
    if (list.size() >= length) list.resize(length);
  });
}

std::vector<gui::Id> MeasuredRead::rebase(const std::vector<gui::Id>& current, const std::vector<gui::Id>& recorded) {
  std::vector<gui::Id> out;
  rebase_into(out, current, recorded);
  return out;
}

void MeasuredRead::apply(const gui::Context& ctx) const {
  std::vector<gui::Id> runs = take_runs();
  // The recorded runs are rebased on the runs open at this moment, so a read replayed elsewhere
  // carries its new surroundings.
  with_runs(ctx, [&](std::vector<gui::Id>& list) { rebase_into(runs, list, runs_); });
  with(ctx, [&](std::vector<Read>& list) { list.push_back(Read{key_, reader_, true, std::move(runs), samples_}); });
}

layout_memory::UndoFn MeasuredRead::undo(const gui::Context& ctx) const {
  // The length is fixed when this is called, so it must be taken before `apply` for the undo to
  // remove the applied read. Undoing also removes whatever was appended after it.
  std::size_t length = 0;
  with(ctx, [&](std::vector<Read>& list) { length = list.size(); });
  return [length](const gui::Context& c) {
    with(c, [&](std::vector<Read>& list) {
      // A list that has become shorter holds nothing to undo, and resizing would grow it.
      if (list.size() < length) return;
      keep_runs(list, length);
      list.resize(length);
    });
  };
}

}  // namespace tovrin_ui_contract::runtime::reads
