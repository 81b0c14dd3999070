// The initial answer of the injected-input service: pen values stamped with a pass number, kept
// as a per-context service so a host thread may write them.

#include "runtime/toolkit/injected.hpp"

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::toolkit::injected {

void inject_pen(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, PenValues values) {
  memory::Service<Injected>::run(ctx, [&](Injected& in) noexcept {
    for (auto& [id, held] : in.viewports) {
      if (id == viewport) {
        held.pen.emplace(pass, values);
        return;
      }
    }
    in.viewports.emplace_back(viewport, Held{.pen = std::pair{pass, values}});
  });
}

std::optional<PenValues> pen_for(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  return memory::Service<Injected>::run(ctx, [&](Injected& in) noexcept -> std::optional<PenValues> {
    for (const auto& [id, held] : in.viewports) {
      if (id == viewport && held.pen && held.pen->first == pass) return held.pen->second;
    }
    return std::nullopt;
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::injected
