#include "tovrin_ui_contract/runtime/layout_memory.hpp"

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

bool discard_pending(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t frame) {
  return frame::PerViewport<Entries>::with(
      ctx, viewport, [&](Entries& e) noexcept { return e.asked && e.honoured != frame; });
}

void ask_discard(const gui::Context& ctx, std::source_location where) {
  tovrin_log::debug("tovrin_ui::rerun", "a discard asked at {}:{}", where.file_name(), where.line());
  frame::PerViewport<Entries>::visit(ctx, toolkit::pass::current_viewport(ctx), [](Entries& e) noexcept { e.asked = true; });
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
