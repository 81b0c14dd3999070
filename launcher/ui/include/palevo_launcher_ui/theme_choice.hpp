#pragma once
// The user's theme choice, kept in the settings record.

#include <cstdint>

namespace palevo_launcher_ui::theme {

// Follow the operating system's appearance, or always dark, or always light.
enum class ThemeChoice : std::uint8_t { System, Dark, Light };

}  // namespace palevo_launcher_ui::theme
