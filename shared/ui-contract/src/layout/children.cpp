// The children step every layout runs its children through: the per-run records first, then the
// body's column-group setting around the engine's callback.

#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "layout/column_tables.hpp"

namespace tovrin_ui_contract::layout::body {

namespace cg = column_group;

namespace {
// Pops the frame a scope or pass-through pushed when the children unwind before it was closed.
struct ChildrenFrameGuard {
  const gui::Context& ctx;
  bool open = true;
  ~ChildrenFrameGuard() {
    if (open) cg::detail::pop(ctx);
  }
};
}  // namespace

Grouping grouping_of_role(RunMode mode, gui::Id body, float width) {
  switch (mode) {
    case RunMode::Fitted:
    case RunMode::Natural:
      return Grouping{GroupMode::Through, mode == RunMode::Natural, cg::through_id(body), width};
    case RunMode::Settling:
      return Grouping{GroupMode::Scope, false, cg::group_id(body), width};
    case RunMode::Labelled:
      return Grouping{GroupMode::BlockLabels, false, gui::Id{}, width};
    case RunMode::Mounted:
      break;
  }
  return Grouping{GroupMode::Block, false, gui::Id{}, width};
}

void ChildrenStep::operator()(gui::Ui& ui) const {
  const gui::Context& ctx = ui.ctx();
  open_sweep(ctx, first_lines_key, row_line_id, line_floor);
  open_flow_start(ctx, body, flow_start);
  if (bracket) open_bracket(ctx, body);

  RunCallback& r = *run;
  switch (r.group.mode) {
    case GroupMode::Scope: {
      // The settled widths are copied into a spare table: a body may run its children twice.
      std::optional<cg::Widths> seed;
      if (r.offered && !r.offered->empty()) {
        seed = cg::spare_table(ctx);
        seed->insert(r.offered->begin(), r.offered->end());
      }
      cg::ColumnGroup group = cg::ColumnGroup::open_scope(ctx, r.group.id, std::move(seed));
      ChildrenFrameGuard guard{ctx};
      cg::ColumnGroup::offer(ctx, r.group.id, r.group.width);
      r.children(ui);
      guard.open = false;
      cg::Scoped outcome = cg::ColumnGroup::close_scope(std::move(group));
      r.scope_width = outcome.widest;
      // A table replaced or left empty goes back for the next group.
      if (outcome.widths.empty()) {
        cg::give_back(ctx, std::move(outcome.widths));
      } else {
        if (r.scope_widths) cg::give_back(ctx, std::move(*r.scope_widths));
        r.scope_widths = std::move(outcome.widths);
      }
      return;
    }
    case GroupMode::Through:
      if (cg::open_through(ctx, r.group.id, r.group.through_flag, r.group.width)) {
        ChildrenFrameGuard guard{ctx};
        r.children(ui);
        guard.open = false;
        r.through_result = cg::close_through(ctx);
      } else {
        cg::ColumnGroup::framed(ui, cg::Barrier{}, [&] { r.children(ui); });
        r.through_result.reset();
      }
      return;
    case GroupMode::BlockLabels:
      cg::ColumnGroup::framed(ui, cg::LabelBarrier{}, [&] { r.children(ui); });
      return;
    case GroupMode::Block:
      cg::ColumnGroup::framed(ui, cg::Barrier{}, [&] { r.children(ui); });
      return;
  }
}

}  // namespace tovrin_ui_contract::layout::body
