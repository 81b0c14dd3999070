#pragma once
// The layout memory of one viewport (`Entries`): open measures, drafts, content scopes, the values
// found by this pass, the kept measures and placed values kept across passes, and the operations
// on them that need no toolkit context. The free functions of layout_memory.hpp reach it through
// `with`.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/functional/function_ref.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/any_box.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/layout_memory/room_kind.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

template <class V>
using IdMap = absl::flat_hash_map<gui::Id, V, toolkit::memory::IdHash>;
using IdSet = absl::flat_hash_set<gui::Id, toolkit::memory::IdHash>;

// One measuring call of a leaf.
struct Call {
  std::optional<float> offered{};
  IdMap<float> reads{};
  gui::Vec2 least{};
  RoomKind room_kind = RoomKind::Ideal;
  std::array<float, 2> room{};
  // The same call: kind, the room values the kind uses (the first for a width, both for a size), and `offered`.
  bool same_call(const Call& other) const;
};

struct Leaf {
  std::vector<Call> calls{};
  std::optional<tovrin_behavior::flow::Axis> fill{};  // the axis it fills, when it asked one
};

struct Transcript;
using TranscriptRef = std::shared_ptr<const Transcript>;

namespace item {
struct Value {
  Recorded value;
  std::uint64_t digest = 0;
  gui::Id id{};
};
struct Applied {
  std::shared_ptr<const Contribution> contribution;
};
struct Child {
  gui::Id id{};
  TranscriptRef transcript;
};
}  // namespace item
using Item = std::variant<item::Value, item::Applied, item::Child>;

// The record of one finished measure, shared by the kept measures, this pass's transcripts, the
// content scopes and the transcripts it is nested in; never copied.
struct Transcript {
  std::vector<Item> items{};
  AnyBox key{};
  IdMap<Leaf> leaves{};

  // Backstop values: a fresh full run records them, a run that served the measure must agree.
  void set_backstop(gui::Id id, gui::Vec2 value) const;
  // True while none was recorded; else only when `id` has one within the tolerance of `value`.
  bool backstop_agrees(gui::Id id, gui::Vec2 value, float tolerance) const;
  // Forgets the backstops, for a transcript emptied to be filled again.
  void drop_backstops();

 private:
  mutable std::mutex backstops_mutex_{};
  // Emptied, not freed, when dropped: a transcript filled again records into the same table.
  mutable IdMap<gui::Vec2> backstops_{};
  mutable bool backstops_recorded_ = false;
};

namespace open {
struct Measure {
  std::vector<Item> items{};
  gui::Id id{};
  IdMap<Leaf> leaves{};
  IdMap<float> reads{};
  // The kept transcript this measure replaces, whose contributions an equal one takes over, and
  // where the search for the next one starts.
  TranscriptRef earlier{};
  std::size_t earlier_at = 0;
};
struct Boundary {};
struct Probe {};
struct Calling {
  IdMap<float> reads{};
};
}  // namespace open
using Open = std::variant<open::Measure, open::Boundary, open::Probe, open::Calling>;

struct Scope {
  std::vector<std::pair<std::uint64_t, float>> reports{};
  IdSet calls_seen{};
  IdSet fills_seen{};
  gui::Id id{};  // 0 for none
  TranscriptRef transcript{};       // served in this pass: the run is checked against it
  TranscriptRef kept_transcript{};  // measured afresh in this pass: the run records backstops into it
  std::size_t opens_at = 0;         // the opens when the scope opened: boundaries past it hide reports
  bool closed = false;
};

struct Found {
  Recorded value;
  std::uint64_t digest = 0;
  std::uint64_t pass = 0;
  std::optional<gui::Id> owner{};  // the kept measure that restored it
};

struct Kept {
  std::optional<std::uint64_t> changed{};
  std::vector<AnyBox> also{};
  TranscriptRef transcript{};
  std::uint64_t last_frame = 0;
  bool valid = true;
};

namespace undo {
struct Found {
  std::optional<layout_memory::Found> prev;
  gui::Id id{};
};
struct Kept {
  std::optional<layout_memory::Kept> prev;
  TranscriptRef prev_transcript;
  gui::Id id{};
};
struct KeptAlso {
  gui::Id id{};
};
struct Leaf {
  std::optional<layout_memory::Leaf> prev;
  gui::Id id{};
  std::size_t open = 0;
};
struct ReadInput {
  std::optional<float> prev;
  gui::Id id{};
  std::size_t open = 0;
};
struct Contributed {
  UndoFn fn;
};
struct Callback {
  UndoFn fn;
};
}  // namespace undo
using Undo = std::variant<undo::Found, undo::Kept, undo::KeptAlso, undo::Leaf, undo::ReadInput, undo::Contributed,
                          undo::Callback>;

struct Draft {
  // The innermost `Measure` when the draft began and its item count then.
  std::optional<std::pair<std::size_t, std::size_t>> open{};
  std::vector<Undo> undo{};
  std::size_t mark = 0;  // the number of opens when the draft began
};

struct ReplayFrame {
  TranscriptRef transcript;
  gui::Id leaf{};
  std::size_t call = 0;
};

// A value kept across passes per widget. `placed`: not placed (none), placed without a value (an
// empty inner optional), or placed by a vector.
struct Entry {
  std::optional<std::uint64_t> changed{};
  std::optional<gui::Vec2> value{};  // none: unset
  std::uint64_t placed_pass = 0;
  std::optional<std::optional<gui::Vec2>> placed{};
  std::uint64_t touched_frame = 0;
};

// Undo callbacks handed back by `take_back`, with whether a contribution made them.
using TakenBack = std::vector<std::pair<UndoFn, bool>>;

struct Entries {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::LayoutMemoryEntries;

  std::optional<std::uint64_t> honoured{};
  std::vector<Open> opens{};
  std::vector<Scope> scopes{};
  std::vector<ReplayFrame> replays{};
  std::vector<Draft> drafts{};
  IdMap<Entry> placed{};
  IdMap<Found> found{};
  IdMap<Kept> kept{};
  IdMap<TranscriptRef> transcripts{};
  std::uint64_t discards = 0;
  bool asked = false;

  // Scratch kept for its capacity, so that serving and digests allocate nothing once warm.
  std::vector<const Transcript*> walk{};
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted_reads{};
  // Closed content scopes, emptied, whose lists and sets the next scopes take over.
  std::vector<Scope> spare_scopes{};
  // Emptied records that keep their room, so that the measures of a steady frame refill them
  // instead of building new ones.
  std::vector<open::Measure> spare_measures{};
  std::vector<layout_memory::Leaf> spare_leaves{};
  std::vector<IdMap<float>> spare_reads{};
  std::vector<std::vector<Undo>> spare_undo{};
  TakenBack spare_taken{};
  // Every transcript a measure closed into: one that only this list holds is emptied and filled
  // again by a later measure.
  std::vector<std::shared_ptr<Transcript>> transcripts_made{};
  std::size_t transcripts_next = 0;

  open::Measure take_measure(gui::Id id);
  // Empties the record and keeps it for a later measure.
  void give_back(open::Measure&& measure);
  // An emptied transcript to fill: one no longer held elsewhere, else a new one.
  std::shared_ptr<Transcript> take_transcript();
  layout_memory::Leaf take_leaf();
  void give_back(layout_memory::Leaf&& leaf);
  IdMap<float> take_reads();
  void give_back(IdMap<float>&& reads);
  std::vector<Undo> take_undo();
  void give_back(std::vector<Undo>&& undo);
  // Empties the transcripts that only `transcripts_made` holds, and those they held in turn.
  void empty_unheld_transcripts();
  void empty(Transcript& t);

  // The innermost open past trailing `Calling` opens, with its index; none when there is none.
  Open* innermost(std::size_t* index = nullptr);
  // The innermost `Measure` searching outwards past `Boundary`, `Probe` and `Calling` opens.
  open::Measure* innermost_measure();
  bool probing() const;

  void push(Item item);
  layout_memory::Leaf* leaf(gui::Id id);
  void changed(std::uint64_t stamp, std::optional<gui::Id> owner);
  void ask_discard();
  void keep(Draft draft, std::uint64_t stamp, std::uint64_t pass, float tolerance);
  TakenBack take_back(Draft draft);

  std::size_t depth() const { return opens.size(); }
  std::size_t calls_from() const;
  bool discard_pending(std::uint64_t frame) const { return asked && honoured != frame; }

  struct EndOfPass {
    bool asked = false;
    bool request_now = false;
  };
  EndOfPass end_hook(std::uint64_t frame);
};

// Whether two measurements differ by more than the tolerance on either axis; a NaN difference on
// one axis counts for nothing.
bool beyond(gui::Vec2 a, gui::Vec2 b, float tolerance);
bool beyond(float a, float b, float tolerance);

// Whether a found value was replaced in a way that makes the kept measure that restored it stale;
// that measure's id.
std::optional<gui::Id> kept_differs(const Found& kept, const Found& now, std::uint64_t pass, float tolerance);

// The input digest of a measure's reads: 0 when there are none.
std::uint64_t input_digest(const IdMap<float>& reads, std::vector<std::pair<std::uint64_t, std::uint32_t>>& scratch);

namespace detail {
// Closes the measure of `id`; `put` stores its key into the transcript's box, which may still hold
// the key of an earlier measure (a key of the same type is assigned in place), given the key of the
// kept measure this one replaces, when there is one.
void end_measure_into(const gui::Context& ctx, gui::Id id,
                      absl::FunctionRef<void(const AnyBox* earlier, AnyBox& box)> put);
// Contributes again, while measuring, the contribution of the measure's earlier transcript that
// `same` accepts, instead of a new equal one; false when there is none.
bool contribute_again(const gui::Context& ctx, absl::FunctionRef<bool(const Contribution&)> same);
void push_calling(const gui::Context& ctx);
// Removes the innermost `Calling` open and hands back its reads; none when there is none.
std::optional<IdMap<float>> pop_calling(const gui::Context& ctx);
}  // namespace detail

// Measures one content call of a leaf: the body's result and the reads the call recorded.
template <class F>
auto measure_call(const gui::Context& ctx, F&& body) {
  detail::push_calling(ctx);
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    std::forward<F>(body)();
    return detail::pop_calling(ctx);
  } else {
    R out = std::forward<F>(body)();
    return std::pair<R, std::optional<IdMap<float>>>(std::move(out), detail::pop_calling(ctx));
  }
}

// Closes the measure of `id` under `keep(key)`, a key that owns what `key` borrows; where the
// measure it replaces was kept under an equal key, under a copy of that key, which owns it already.
template <class K, class Keep>
void end_measure_keeping(const gui::Context& ctx, gui::Id id, const K& key, Keep&& keep) {
  detail::end_measure_into(ctx, id, [&key, &keep](const AnyBox* earlier, AnyBox& box) {
    const K* held = earlier != nullptr ? earlier->get<K>() : nullptr;
    if (held != nullptr && *held == key) {
      box.set(*held);
    } else {
      box.set(keep(key));
    }
  });
}

// Borrows the viewport's entries for `f`, then notes a discard in the pass journal when `f` asked one.
template <class F>
auto with_entries(const gui::Context& ctx, gui::ViewportId viewport, F&& f) -> std::invoke_result_t<F&, Entries&>;

}  // namespace tovrin_ui_contract::runtime::layout_memory

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

template <class F>
auto with_entries(const gui::Context& ctx, gui::ViewportId viewport, F&& f) -> std::invoke_result_t<F&, Entries&> {
  using R = std::invoke_result_t<F&, Entries&>;
  bool discarded = false;
  if constexpr (std::is_void_v<R>) {
    frame::PerViewport<Entries>::visit(ctx, viewport, [&](Entries& e) noexcept {
      const std::uint64_t before = e.discards;
      f(e);
      discarded = e.discards != before;
    });
    if (discarded) tovrin_ui_contract::runtime::journal::note_discard(ctx);
  } else {
    R out = frame::PerViewport<Entries>::with(ctx, viewport, [&](Entries& e) noexcept {
      const std::uint64_t before = e.discards;
      R r = f(e);
      discarded = e.discards != before;
      return r;
    });
    if (discarded) tovrin_ui_contract::runtime::journal::note_discard(ctx);
    return out;
  }
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
