#include "canvas/momentary.hpp"

#include <array>

namespace tovrin_ui_canvas::canvas::momentary {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> MomentaryCommands::defs() {
  constexpr std::string_view scope = "canvasView";
  constexpr auto canvas = registry::Routing::Canvas;
  // Held, not pressed: the kind says so, the chords are plain.
  const registry::DefKind held{registry::DefKind::Variant::Momentary};
  return registry::build_defs({
      {"canvasMomentary.hand", "Hand (Hold)", scope, std::nullopt, {"Space"}, canvas, held},
      {"canvasMomentary.zoom_in", "Zoom In (Hold)", scope, std::nullopt, {"Cmd+Space"}, canvas, held},
      {"canvasMomentary.zoom_out", "Zoom Out (Hold)", scope, std::nullopt, {"Alt+Space"}, canvas, held},
      {"canvasMomentary.rotate_view", "Rotate View (Hold)", scope, std::nullopt, {}, canvas, held},
  });
}

std::span<const registry::HoldScope> MomentaryCommands::holds() {
  static constexpr std::array<registry::HoldScope, 1> HAND_HOLD = {{{"canvasMomentary.hand", "canvasHand"}}};
  return HAND_HOLD;
}

}  // namespace tovrin_ui_canvas::canvas::momentary
