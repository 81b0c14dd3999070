/*
 * Asks the toolkit to discard and rerun a pass, and remembers the distinct reasons in temporary
 * memory so that asked_only can tell whether one reason stood alone. Each record belongs to one
 * viewport and one pass number.
 */
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

#include <gui/context.hpp>
#include <tovrin_log/log.hpp>

#include <algorithm>

#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::toolkit::sizing {

namespace {

constexpr std::string_view RERUN_TARGET = "tovrin_ui::rerun";

}  // namespace

void request_discard(const gui::Context& ctx, Rerun reason) {
  const std::uint64_t pass = pointer::pass_of(ctx);
  // Tested before anything is formatted: a pass may ask many times.
  if (tovrin_log::enabled(tovrin_log::Level::Debug, RERUN_TARGET)) {
    tovrin_log::write(tovrin_log::Level::Debug, RERUN_TARGET, fmt::format("pass {} asks for a rerun: {}", pass, reason));
  }
  // Worked out before the write below, as it reads the context itself.
  const gui::Id id = asked_id(ctx);
  ctx.write([&](gui::ContextState& s) {
    auto& record = s.memory.data.get_temp_mut_or_default<Asked>(id);
    // The first ask of a new pass empties the old list, so reasons do not carry over between
    // passes.
    if (record.pass != pass) {
      record.reasons.clear();
      record.pass = pass;
    }
    if (std::find(record.reasons.begin(), record.reasons.end(), reason) == record.reasons.end()) {
      record.reasons.push_back(reason);
    }
  });
  ctx.request_discard(gui::StaticText(reason.text()));
}

gui::Id asked_id(const gui::Context& ctx) {
  static const gui::Id BASE = gui::Id::make("tovrin_ui.sizing.asked");
  return BASE.with(pass::current_viewport(ctx).value());
}

bool asked_only(const gui::Context& ctx, std::uint64_t pass, Rerun reason) {
  const gui::Id id = asked_id(ctx);
  return ctx.read([&](const gui::ContextState& s) {
    const Asked* record = s.memory.data.peek<Asked>(id);
    // The empty test matters because all_of is true for an empty list. After asks for A, A and B
    // in pass 7 the list is A, B, so asking about A in pass 7 gives false, as does any question
    // about pass 8.
    return record != nullptr && record->pass == pass && !record->reasons.empty() &&
           std::all_of(record->reasons.begin(), record->reasons.end(), [&](const Rerun& r) { return r == reason; });
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::sizing
