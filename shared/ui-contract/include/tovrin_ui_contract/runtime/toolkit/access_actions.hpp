#pragma once
// The platform accessibility layer's action numbers that assistive requests carry.

#include <gui/access.hpp>

#include <cstdint>

namespace tovrin_ui_contract::runtime::toolkit::access_actions {

inline constexpr auto COLLAPSE = static_cast<std::uint8_t>(gui::access::Action::Collapse);
inline constexpr auto EXPAND = static_cast<std::uint8_t>(gui::access::Action::Expand);

}  // namespace tovrin_ui_contract::runtime::toolkit::access_actions
