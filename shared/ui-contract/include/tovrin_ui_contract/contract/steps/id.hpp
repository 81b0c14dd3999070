#pragma once
// Component ids: automatic (the occurrence of the type under its parent), salted or explicit, and
// claims that report an id shown twice in one pass.

#include <gui/id.hpp>

#include <cstdint>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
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

}  // namespace tovrin_ui_contract::contract::steps::id
