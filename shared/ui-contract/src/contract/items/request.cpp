/*
 * Remembers in the context's memory which position leads a collection, or that none does, and
 * reads it back under an id derived from the collection.
 */
#include "tovrin_ui_contract/contract/items/request.hpp"

#include <memory>

#include "tovrin_ui_contract/runtime/memory/registry.hpp"

namespace tovrin_ui_contract::contract::items::request {

namespace {

using SharedLead = std::shared_ptr<const LeadFact>;

gui::Id lead_id(gui::Id collection) { return collection.with("lead_fact"); }

}  // namespace

void record_lead(const gui::Context& ctx, gui::Id collection, std::optional<std::uint64_t> position) {
  const gui::Id id = lead_id(collection);
  // No position is stored as {0, 0} and a lead at position 0 as {1, 0}, so the two stay distinct
  // and two missing leads compare equal.
  const LeadFact fact{position ? 1U : 0U, position.value_or(0)};
  // A steady lead keeps the fact the last pass stored.
  const auto kept = runtime::toolkit::memory::peek_clone<SharedLead>(ctx, id);
  if (!kept || !*kept || (*kept)->present != fact.present || (*kept)->position != fact.position) {
    runtime::toolkit::memory::put<SharedLead>(ctx, id, std::make_shared<const LeadFact>(fact));
  }
  // Gone with the collection once it is no longer shown.
  runtime::memory::adopt<SharedLead>(ctx, id, collection);
}

std::optional<std::uint64_t> lead_position(const gui::Context& ctx, gui::Id collection) {
  const auto lead = runtime::toolkit::memory::peek_clone<SharedLead>(ctx, lead_id(collection));
  // A lead never recorded and one recorded as missing both read as nullopt.
  if (!lead || !*lead || (*lead)->present == 0) return std::nullopt;
  return (*lead)->position;
}

}  // namespace tovrin_ui_contract::contract::items::request
