#include "tovrin_ui_contract/runtime/pen.hpp"

#include <utility>

namespace tovrin_ui_contract::runtime::pen {

void install(const gui::Context& ctx, std::optional<PenSource> source) {
  // The old handle leaves the part here and is dropped after the borrow.
  std::optional<PenSource> old = pass_state::with<InstalledPen>(ctx, [&](InstalledPen& p) noexcept {
    return std::exchange(p.source, std::move(source));
  });
}

std::optional<PenSource> source(const gui::Context& ctx) {
  return pass_state::with<InstalledPen>(ctx, [](InstalledPen& p) noexcept { return p.source; });
}

}  // namespace tovrin_ui_contract::runtime::pen
