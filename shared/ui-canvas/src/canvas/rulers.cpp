#include "canvas/rulers.hpp"

namespace tovrin_ui_canvas::canvas::rulers {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> RulerCommands::defs() {
  constexpr std::string_view scope = "Application";
  constexpr auto none = std::nullopt;
  constexpr auto plain = registry::Routing::Focused;
  const registry::DefKind unit{registry::DefKind::Variant::Choice, "rulerUnit"};
  return registry::build_defs({
      {"canvasRulers.reset_zero", "Reset Zero Point", scope},
      {"canvasRulers.unit_pixels", "Pixels", scope, none, {}, plain, unit},
      {"canvasRulers.unit_points", "Points", scope, none, {}, plain, unit},
      {"canvasRulers.unit_picas", "Picas", scope, none, {}, plain, unit},
      {"canvasRulers.unit_inches", "Inches", scope, none, {}, plain, unit},
      {"canvasRulers.unit_centimetres", "Centimetres", scope, none, {}, plain, unit},
      {"canvasRulers.unit_millimetres", "Millimetres", scope, none, {}, plain, unit},
      {"canvasRulers.unit_percent", "Percent", scope, none, {}, plain, unit},
  });
}

}  // namespace tovrin_ui_canvas::canvas::rulers
