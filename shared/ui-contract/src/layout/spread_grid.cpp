// The spread and grid layouts: their runs arrive with later body layout work; until then
// a body that asks for them stops with a fixed message rather than placing its children wrongly.

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/layout/body.hpp"

namespace tovrin_ui_contract::layout::body {

namespace {
[[noreturn]] void spread_grid_missing() {
  tovrin_log::fatal("tovrin_ui_contract::layout::body", "the spread and grid layouts land later");
}
}  // namespace

std::optional<float> run_spread(gui::Ui&, gui::Id, bool, Body, float) { spread_grid_missing(); }

void run_grid(gui::Ui&, const runtime::env::Env&, gui::Id, const BodyLayout::Grid&, Body, float, float) {
  spread_grid_missing();
}

}  // namespace tovrin_ui_contract::layout::body
