#pragma once
// The canvas's hold tools: hand, zoom and rotation while their key is held.

#include <span>
#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_canvas::canvas::momentary {

struct MomentaryCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_canvas::canvas::momentary::MomentaryCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
  // The hand tool's hold name.
  static std::span<const tovrin_ui_contract::runtime::commands::registry::HoldScope> holds();
};

}  // namespace tovrin_ui_canvas::canvas::momentary
