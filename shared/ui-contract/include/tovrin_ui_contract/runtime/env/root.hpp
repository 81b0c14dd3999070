#pragma once
// The root environment the host hands in with every frame input.

#include <array>
#include <cstdint>
#include <memory>

#include <tovrin_theme/app_sizes.hpp>

namespace tovrin_ui_contract::runtime::env::root {

struct RootEnv {
  std::shared_ptr<const tovrin_theme::app_sizes::AppSizes> app_sizes =
      std::make_shared<const tovrin_theme::app_sizes::AppSizes>();
  // Wheel line and point scale factors.
  std::array<float, 2> scale{1.0F, 1.0F};
  // The ANSI and OEM code pages of Alt-code text entry.
  std::array<std::uint16_t, 2> code_pages{1252, 437};
  // 1: fold legacy pinch events.
  std::uint8_t input_flag = 1;
};

}  // namespace tovrin_ui_contract::runtime::env::root
