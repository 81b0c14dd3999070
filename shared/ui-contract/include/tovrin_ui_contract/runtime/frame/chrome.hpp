#pragma once
// What a panel toggle shortcut or command toggles in the window chrome, as the host's output
// carries it.

#include <cstdint>

namespace tovrin_ui_contract::runtime::frame {

enum class ChromeKind : std::uint8_t { Panels = 3, PanelsKeepTools = 4 };

}  // namespace tovrin_ui_contract::runtime::frame
