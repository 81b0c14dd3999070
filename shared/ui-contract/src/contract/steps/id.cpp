#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/contract/held.hpp"
#include "contract/steps/id_draft.hpp"

#include <gui/ui.hpp>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "runtime/pass_tables.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::steps::id {

namespace {
using IdPasses = runtime::frame::PerViewport<runtime::frame::Stamped<IdPass>>;

// Ids restart their occurrence numbers and claims every pass.
void renew_id_pass(IdPass& p, bool) noexcept {
  runtime::tables::empty(p.counts);
  runtime::tables::empty(p.claimed);
}

template <class F>
auto with_id_pass(const gui::Context& ctx, F&& f) {
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = runtime::toolkit::pass::pass_nr(ctx, viewport);
  return IdPasses::with_pass(ctx, viewport, pass, renew_id_pass, f);
}

// While measuring, each count a run raises is logged with its value before, so that the end of the
// measuring run undoes just those changes instead of copying the whole table. Kept for its capacity.
struct CountChange {
  std::uint64_t key;
  std::uint32_t before;
};
thread_local std::vector<CountChange> COUNT_LOG;
thread_local std::size_t KEPT_DEPTH = 0;

void report_duplicate(const gui::Ui& ui, gui::Id id, std::string_view type_name) {
  const std::string shown = fmt::format("{:016X}", id.value());
  tovrin_log::warn("tovrin_ui_contract::contract::steps::id", "{} was shown twice with the id {} in one pass",
                   type_name, shown);
  runtime::inspect::finding(ui.ctx(), {"duplicate-id", shown, std::string(type_name)});
}
}  // namespace

gui::Id id(const gui::Ui& ui, const props::IdKey& key, bool claim, bool count, const TypeFacts& facts,
           std::string_view type_name) {
  gui::Id out;
  std::optional<gui::Id> under;
  if (const gui::Id* given = std::get_if<gui::Id>(&key)) {
    out = *given;
  } else if (const props::SaltId* salt = std::get_if<props::SaltId>(&key)) {
    out = ui.id().with(salt->salt);
  } else {
    under = ui.id().with(facts.id());
  }
  // Every run asks this: its occurrence number and its claim in one visit of the pass's table.
  bool fresh = true;
  if (under || claim) {
    with_id_pass(ui.ctx(), [&](IdPass& p) noexcept {
      if (under) {
        std::uint32_t& c = p.counts[under->value()];
        const std::uint32_t found = c;
        if (count) {
          if (KEPT_DEPTH != 0) COUNT_LOG.push_back({under->value(), found});
          ++c;
        }
        out = under->with(static_cast<std::uint64_t>(found));
      }
      if (claim) fresh = p.claimed.insert(out.value()).second;
    });
  }
  if (!claim) return out;
  runtime::memory::register_owner(ui.ctx(), out);
  if (!fresh) report_duplicate(ui, out, type_name);
  return out;
}

void claim_id(const gui::Ui& ui, gui::Id id, std::string_view type_name) {
  const bool fresh =
      with_id_pass(ui.ctx(), [&](IdPass& p) noexcept { return p.claimed.insert(id.value()).second; });
  if (!fresh) report_duplicate(ui, id, type_name);
}

Counts keep_counts(const gui::Ui& ui) {
  return with_id_pass(ui.ctx(), [](IdPass& p) noexcept { return p.counts; });
}

void restore_counts(const gui::Ui& ui, Counts counts) {
  with_id_pass(ui.ctx(), [&](IdPass& p) noexcept { p.counts = std::move(counts); });
}

SavedIds save_ids(const gui::Context& ctx) {
  return with_id_pass(ctx, [](IdPass& p) { return SavedIds{p.counts, p.claimed}; });
}

void restore_ids(const gui::Context& ctx, SavedIds saved) {
  with_id_pass(ctx, [&](IdPass& p) noexcept {
    p.counts = std::move(saved.counts);
    p.claimed = std::move(saved.claimed);
  });
}

namespace {
// Refills `to` with what `from` holds in the slots `to` already has.
template <class Table>
void refill_keeping_slots(Table& to, const Table& from) {
  runtime::tables::empty(to);
  to.insert(from.begin(), from.end());
}

// Saved ids by nesting depth, kept for their capacity.
thread_local std::vector<SavedIds> DRAFT_IDS;
thread_local std::size_t DRAFT_IDS_DEPTH = 0;
}  // namespace

DraftIds::DraftIds(const gui::Context& ctx) : ctx_(ctx), depth_(DRAFT_IDS_DEPTH++) {
  if (DRAFT_IDS.size() <= depth_) DRAFT_IDS.resize(depth_ + 1);
  SavedIds& saved = DRAFT_IDS[depth_];
  with_id_pass(ctx_, [&](IdPass& p) noexcept {
    refill_keeping_slots(saved.counts, p.counts);
    refill_keeping_slots(saved.claimed, p.claimed);
  });
}

DraftIds::~DraftIds() { DRAFT_IDS_DEPTH = depth_; }

void DraftIds::put_back() const {
  const SavedIds& saved = DRAFT_IDS[depth_];
  with_id_pass(ctx_, [&](IdPass& p) noexcept {
    refill_keeping_slots(p.counts, saved.counts);
    refill_keeping_slots(p.claimed, saved.claimed);
  });
}

namespace detail {

std::size_t snapshot_counts(const gui::Context&) {
  ++KEPT_DEPTH;
  return COUNT_LOG.size();
}

void put_back_counts(const gui::Context& ctx, std::size_t snapshot) {
  // Newest first, so that a count raised twice ends at its value before the first raise; a count
  // that was absent goes again (a zero reads as absent).
  if (COUNT_LOG.size() > snapshot) {
    with_id_pass(ctx, [&](IdPass& p) noexcept {
      for (std::size_t i = COUNT_LOG.size(); i > snapshot; --i) {
        const CountChange& change = COUNT_LOG[i - 1];
        if (change.before == 0) {
          p.counts.erase(change.key);
        } else {
          p.counts[change.key] = change.before;
        }
      }
    });
    COUNT_LOG.resize(snapshot);
  }
  --KEPT_DEPTH;
}
}  // namespace detail

}  // namespace tovrin_ui_contract::contract::steps::id

namespace tovrin_ui_contract::contract {

gui::Id id_of(const gui::Ui& ui, const props::IdKey& key, const TypeFacts& facts, bool count) {
  return steps::id::id(ui, key, false, count, facts, facts.type_name);
}

}  // namespace tovrin_ui_contract::contract
