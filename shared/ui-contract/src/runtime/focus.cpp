#include "tovrin_ui_contract/runtime/focus.hpp"

namespace tovrin_ui_contract::runtime::focus {

std::optional<StopRec> focused_rec(const gui::Context&) { return std::nullopt; }

std::optional<MenuReturn> out_of_menus(const gui::Context&, const StopRec&) { return std::nullopt; }

std::optional<StopRec> bar_return_of(const gui::Context&, gui::Id) { return std::nullopt; }

}  // namespace tovrin_ui_contract::runtime::focus
