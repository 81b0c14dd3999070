#pragma once
// The root environment the host hands in with every frame input: the theme, sizes, application
// values, appearance choices and the switches other runtime modules read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/color.hpp>
#include <tovrin_theme/theme.hpp>

#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/theme/control_size.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env::root {

using SharedText = std::shared_ptr<const std::string>;

// The factors of the four size steps, the maps empty.
std::shared_ptr<const tovrin_theme::app_sizes::AppSizes> default_app_sizes();
// "tovrin.palevo".
SharedText default_theme_id();

// The root's choices that may follow the system's.
enum class Appearance : std::uint8_t { Light, Dark, System };
enum class Contrast : std::uint8_t { Standard, Increased, System };
enum class MotionChoice : std::uint8_t { Full, Reduced, Off, System };

// The carried bytes the framework reads: the first set lets Escape leave a text field, the second
// at CARET_BLINK_OFF stops the caret's blink.
inline constexpr std::size_t CARRIED_ESCAPE_LEAVES = 0;
inline constexpr std::size_t CARRIED_CARET_BLINK = 1;
inline constexpr std::uint8_t CARET_BLINK_OFF = 2;

struct RootEnv {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> root_pair{};
  std::shared_ptr<const tovrin_theme::app_sizes::AppSizes> app_sizes = default_app_sizes();
  SharedText theme_id = default_theme_id();
  app_values::AppValues values{};
  std::shared_ptr<const tovrin_theme::theme::ThemeDef> library_theme{};
  // Wheel line and point scale factors.
  std::array<float, 2> scale{1.0F, 1.0F};
  float zoom = 1.0F;
  // The ANSI and OEM code pages of Alt-code text entry.
  std::array<std::uint16_t, 2> code_pages{1252, 437};
  // The control size of the whole tree; it also salts the root's styles with its number, and the
  // toolkit's styles carry it as their host flag (set for medium).
  theme::ControlSize control_size = theme::ControlSize::Small;
  bool comfortable = false;  // comfortable control sizes, else compact
  // Read by focus, not by the environment: Tab visits every control, also on a Mac.
  bool tab_all_controls = true;
  std::array<std::uint8_t, 5> carried{0, 0, 1, 1, 1};
  // Read by focus: Tab inside trapping dialogs visits only text inputs and lists.
  bool dialog_tab_text_only = false;
  std::optional<tovrin_theme::color::Rgba> accent{};
  bool fold_legacy_pinch = true;
  Appearance mode = Appearance::Light;
  Contrast contrast = Contrast::Standard;
  std::uint8_t token_option = 1;
  MotionChoice motion = MotionChoice::Full;

  // Uses the host's own theme definition; the theme id becomes its id.
  RootEnv& set_library_theme(std::shared_ptr<const tovrin_theme::theme::ThemeDef> theme);
  // A copy of the context's fallback, made once per context: every fallback shares its value set
  // and sizes, so the token cache knows them again.
  static RootEnv fallback(const gui::Context& ctx);
  // Whether the tree is dark: the mode (the system's for 2, unknown counting as light), unless the
  // theme has only one variant.
  bool effective_mode(const gui::Context& ctx) const;
};

// The theme a root names: its library theme, else the built-in with its id, else the default.
const tovrin_theme::theme::ThemeDef& chosen_theme(const tovrin_theme::theme::ThemeDef* library, std::string_view theme_id);

}  // namespace tovrin_ui_contract::runtime::env::root
