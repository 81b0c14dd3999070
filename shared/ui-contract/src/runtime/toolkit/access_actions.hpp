#pragma once
// The platform accessibility layer's action numbers that assistive requests carry.

#include <gui/access.hpp>

#include <cstdint>

namespace tovrin_ui_contract::runtime::toolkit::access_actions {

inline constexpr auto COLLAPSE = static_cast<std::uint8_t>(gui::access::Action::Collapse);
inline constexpr auto EXPAND = static_cast<std::uint8_t>(gui::access::Action::Expand);
// The scroll actions a scrolled body takes.
inline constexpr auto SCROLL_UP = static_cast<std::uint8_t>(gui::access::Action::ScrollUp);
inline constexpr auto SCROLL_DOWN = static_cast<std::uint8_t>(gui::access::Action::ScrollDown);
inline constexpr auto SCROLL_LEFT = static_cast<std::uint8_t>(gui::access::Action::ScrollLeft);
inline constexpr auto SCROLL_RIGHT = static_cast<std::uint8_t>(gui::access::Action::ScrollRight);
inline constexpr auto SET_SCROLL_OFFSET = static_cast<std::uint8_t>(gui::access::Action::SetScrollOffset);

}  // namespace tovrin_ui_contract::runtime::toolkit::access_actions
