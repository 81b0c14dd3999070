#include "tovrin_ui_contract/runtime/pointer.hpp"

#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::pointer {

std::uint64_t pass_of(const gui::Context& ctx) {
  return toolkit::pass::pass_nr(ctx, toolkit::pass::current_viewport(ctx));
}

}  // namespace tovrin_ui_contract::runtime::pointer
