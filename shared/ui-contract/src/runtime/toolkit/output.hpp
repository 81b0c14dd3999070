#pragma once
// Links opened through the toolkit.

#include <string_view>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::output {

// Asks the toolkit to open the link, except while the framework is only measuring.
void open_url(const gui::Context& ctx, std::string_view url, bool new_tab);

}  // namespace tovrin_ui_contract::runtime::toolkit::output
