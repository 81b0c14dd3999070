// The column run: children one below the other, sharing the spare height; under a holding
// environment a column that a child could make narrower is measured again as held.

#include <cmath>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::env::Restore;
namespace lm = runtime::layout_memory;

namespace {

gui::Layout column_layout(bool rtl) { return gui::Layout::top_down(rtl ? gui::Align::Max : gui::Align::Min); }

// The sites of a column's own scope and of its held scope, kept from pass to pass.
constexpr std::uint64_t COLUMN_SITE_SALT = runtime::type_id::fnv1a("layout.column.scope");
constexpr std::uint64_t COLUMN_HOLD_SITE_SALT = runtime::type_id::fnv1a("layout.column.hold_scope");

// The edit carries all that tells this copy from column_env: whether there is a hold, its column,
// and its width paired with the holding flag. Presence has a word of its own, so a collecting hold
// of width 0 differs from no hold in the first word too.
Env column_with_hold(const gui::Context& ctx, gui::Id body, const Env& column_env, std::optional<facts::Held> held) {
  const runtime::env::kept::Edit edit{held ? 1U : 0U, held ? held->column.value() : 0,
                                      held ? runtime::env::kept::pair_bits(held->width, held->holding ? 1.0F : 0.0F) : 0, 0};
  return runtime::env::kept::copy_of(ctx, body.with(COLUMN_HOLD_SITE_SALT).value(), column_env, edit, [&] {
    Env copy = column_env;
    facts::set_held(copy.local_mut(), held);
    return copy;
  });
}

// Runs the children as a held (or unheld) column: measured and placed, or shown.
void column_step(gui::Ui& ui, const Env& column_env, gui::Id body, std::optional<facts::Held> held, Body children) {
  // Declared before the guard, so it is destroyed only after the guard has put the earlier
  // environment back.
  const Env env = column_with_hold(ui.ctx(), body, column_env, held);
  Restore guard(ui.ctx(), Env::install_for(ui, env));
  run_sharing(ui, env, body, Axis::Vertical, column_layout(facts::right_to_left(*env)), children);
}

// Closes the column's held-widths collection however the trial ends.
struct ColumnHeldGuard {
  const gui::Context& ctx;
  gui::Id column;
  ~ColumnHeldGuard() { close_held(ctx, column); }
};
}  // namespace

// Without holding, the children run once. With it, a measuring pass tries the column, decides
// whether to hold it and records the decision; a shown pass reads that record and does not try
// again.
void run_column(gui::Ui& ui, const Env& env, gui::Id body, float gap_y, Body children) {
  const gui::Context& ctx = ui.ctx();
  // Body and gap are the two values the made copy takes from outside env, so both go into the
  // edit.
  const runtime::env::kept::Edit edit{body.value(), runtime::env::kept::pair_bits(gap_y, 0.0F), 0, 0};
  const Env column_env = runtime::env::kept::copy_of(ctx, body.with(COLUMN_SITE_SALT).value(), env, edit, [&] {
    Env made = env;
    facts::Scoped& s = made.local_mut();
    facts::set_shrink(s, facts::ShrinkMode::Off, gui::Id{});
    facts::set_column_flow(s, facts::ColumnFlow{body, gap_y});
    facts::set_flow_row(s, body);
    return made;
  });
  Restore outer(ctx, Env::install_for(ui, column_env));
  const gui::Layout layout = column_layout(facts::right_to_left(*column_env));

  // With no finite room there is no width to hold the column at, so no trial is made and no record
  // is written.
  if (!facts::holds_widths(*column_env) || !std::isfinite(flow_room(ui).width)) {
    run_sharing(ui, column_env, body, Axis::Vertical, layout, children);
    return;
  }

  if (!runtime::measure::active(ctx)) {
    const auto rec = lm::measured(ctx, hold_key(body));
    std::optional<facts::Held> held;
    // The record serves only as a yes or no here: the held width is the room of this pass, not the
    // recorded one.
    if (rec && rec->pair_b.x > 0.0F) held = facts::Held{body, flow_room(ui).width, true};
    column_step(ui, column_env, body, held, children);
    return;
  }

  // Taken before the trial because the children may run a second time; it is put back before that
  // run, or dropped when the trial stands.
  IdSnapshot ids(ui);
  open_held(ctx, body);
  ColumnHeldGuard close{ctx, body};
  gui::Rect measured{};
  {
    // Width 0 with holding false marks a column that still collects widths.
    const Env collecting = column_with_hold(ctx, body, column_env, facts::Held{body, 0.0F, false});
    Restore guard(ctx, Env::install_for(ui, collecting));
    measured = measure_sharing(ui, collecting, body, Axis::Vertical, layout, children);
  }
  const float smallest = held_width(ctx, body);
  const float w = measured.width();
  // Half a unit of tolerance: with w at 200, a smallest width of 199.6 leaves the trial standing,
  // while 199.4 runs the column again as held.
  if (smallest < w - 0.5F) {
    ids.put_back();
    lm::emit(ctx, hold_key(body), lm::Measured{{0.0F, 0.0F}, {w, 0.0F}, 0});
    column_step(ui, column_env, body, facts::Held{body, w, true}, children);
    return;
  }
  ids.drop();
  // The zero is written out because the shown pass holds on any recorded width above zero.
  lm::emit(ctx, hold_key(body), lm::Measured{{0.0F, 0.0F}, {0.0F, 0.0F}, 0});
  place_measured(ui, measured);
}

}  // namespace tovrin_ui_contract::layout::body
