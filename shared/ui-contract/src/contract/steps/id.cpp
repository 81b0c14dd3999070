#include "tovrin_ui_contract/contract/steps/id.hpp"

#include <gui/ui.hpp>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::steps::id {

namespace {
using IdPasses = runtime::frame::PerViewport<runtime::frame::Stamped<IdPass>>;

// Ids restart their occurrence numbers and claims every pass.
void renew_id_pass(IdPass& p, bool) noexcept {
  p.counts.clear();
  p.claimed.clear();
}

template <class F>
auto with_id_pass(const gui::Context& ctx, F&& f) {
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = runtime::toolkit::pass::pass_nr(ctx, viewport);
  return IdPasses::with_pass(ctx, viewport, pass, renew_id_pass, f);
}
}  // namespace

gui::Id id(const gui::Ui& ui, const props::IdKey& key, bool claim, bool count, const TypeFacts& facts,
           std::string_view type_name) {
  gui::Id out;
  if (const gui::Id* given = std::get_if<gui::Id>(&key)) {
    out = *given;
  } else if (const props::SaltId* salt = std::get_if<props::SaltId>(&key)) {
    out = ui.id().with(salt->salt);
  } else {
    const gui::Id under = ui.id().with(facts.id());
    const std::uint32_t n = with_id_pass(ui.ctx(), [&](IdPass& p) noexcept {
      std::uint32_t& c = p.counts[under.value()];
      const std::uint32_t found = c;
      if (count) ++c;
      return found;
    });
    out = under.with(static_cast<std::uint64_t>(n));
  }
  if (!claim) return out;
  runtime::memory::register_owner(ui.ctx(), out);
  claim_id(ui, out, type_name);
  return out;
}

void claim_id(const gui::Ui& ui, gui::Id id, std::string_view type_name) {
  const bool fresh =
      with_id_pass(ui.ctx(), [&](IdPass& p) noexcept { return p.claimed.insert(id.value()).second; });
  if (fresh) return;
  const std::string shown = fmt::format("{:016X}", id.value());
  tovrin_log::warn("tovrin_ui_contract::contract::steps::id", "{} was shown twice with the id {} in one pass",
                   type_name, shown);
  runtime::inspect::finding(ui.ctx(), {"duplicate-id", shown, std::string(type_name)});
}

Counts keep_counts(const gui::Ui& ui) {
  return with_id_pass(ui.ctx(), [](IdPass& p) noexcept { return p.counts; });
}

void restore_counts(const gui::Ui& ui, Counts counts) {
  with_id_pass(ui.ctx(), [&](IdPass& p) noexcept { p.counts = std::move(counts); });
}

}  // namespace tovrin_ui_contract::contract::steps::id
