#pragma once
// Component ids: automatic (the occurrence of the type under its parent), salted or explicit, and
// claims that report an id shown twice in one pass.

#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::steps::id {

using Counts = absl::flat_hash_map<std::uint64_t, std::uint32_t>;

// One viewport's ids of one pass.
struct IdPass {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::IdPasses;
  Counts counts{};
  absl::flat_hash_set<std::uint64_t> claimed{};
};

gui::Id id(const gui::Ui& ui, const props::IdKey& key, bool claim, bool count, const TypeFacts& facts,
           std::string_view type_name);
void claim_id(const gui::Ui& ui, gui::Id id, std::string_view type_name);

// Measuring runs keep the occurrence numbers they found: the counts before, and putting them back.
Counts keep_counts(const gui::Ui& ui);
void restore_counts(const gui::Ui& ui, Counts counts);

// Measuring drafts: the pass's occurrence counts and claimed ids before a draft, put back when the
// draft is undone so that running the same children again claims no id twice.
struct SavedIds {
  Counts counts{};
  absl::flat_hash_set<std::uint64_t> claimed{};
};
SavedIds save_ids(const gui::Context& ctx);
void restore_ids(const gui::Context& ctx, SavedIds saved);

namespace detail {
// Snapshots the occurrence counts of the current viewport's pass into storage kept by nesting
// depth; the depth names the snapshot.
std::size_t snapshot_counts(const gui::Context& ctx);
void put_back_counts(const gui::Context& ctx, std::size_t snapshot);
struct KeptCounts {
  const gui::Context& ctx;
  std::size_t snapshot;
  explicit KeptCounts(const gui::Context& c) : ctx(c), snapshot(snapshot_counts(c)) {}
  ~KeptCounts() { put_back_counts(ctx, snapshot); }
  KeptCounts(const KeptCounts&) = delete;
  KeptCounts& operator=(const KeptCounts&) = delete;
};
}  // namespace detail

// Runs `f` with the pass's occurrence counts kept and put back afterwards, so that automatic ids
// derived while measuring use up no occurrence numbers. Claimed ids are not kept.
template <class F>
decltype(auto) keeping_ids(const gui::Context& ctx, F&& f) {
  const detail::KeptCounts kept(ctx);
  return std::forward<F>(f)();
}

// The measuring run's wrapper.
template <class F>
decltype(auto) measuring(const gui::Context& ctx, F&& f) {
  return keeping_ids(ctx, std::forward<F>(f));
}

// A trial measure: `f` runs with ids kept inside a layout-memory draft, whose effects stay unless
// `rejects(result)` says the result is no good.
template <class F, class Rejects>
decltype(auto) draft(const gui::Context& ctx, F&& f, Rejects&& rejects) {
  return keeping_ids(ctx, [&]() -> decltype(auto) {
    return runtime::layout_memory::draft(ctx, std::forward<F>(f), [&](const auto&... result) {
      return !static_cast<bool>(rejects(result...));
    });
  });
}

}  // namespace tovrin_ui_contract::contract::steps::id
