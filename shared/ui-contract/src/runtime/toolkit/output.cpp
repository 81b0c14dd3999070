/*
 * Passes a link to the context as an owned string, and drops the request while the measuring depth
 * is above zero.
 */
#include "runtime/toolkit/output.hpp"

#include <gui/context.hpp>

#include <string>

#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::runtime::toolkit::output {

void open_url(const gui::Context& ctx, std::string_view url, bool new_tab) {
  if (measure::depth(ctx) > 0) return;
  ctx.open_url(std::string(url), new_tab);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::output
