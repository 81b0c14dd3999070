#pragma once
// The built-in app icons, generated as PNG files when the library is built.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace palevo_launcher_core::details::generated {

struct Icon {
  std::string_view id;
  std::span<const std::uint8_t> png;
};

extern const std::array<Icon, 20> APP_ICONS;

}  // namespace palevo_launcher_core::details::generated
