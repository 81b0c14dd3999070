#include "canvas/tools.hpp"

namespace tovrin_ui_canvas::canvas::tools {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> ViewCommands::defs() {
  constexpr std::string_view scope = "canvasView";
  constexpr auto canvas = registry::Routing::Canvas;
  return registry::build_defs({
      {"canvasView.zoom_in", "Zoom In", scope, std::nullopt, {"Cmd+=", "Cmd++"}, canvas},
      {"canvasView.zoom_out", "Zoom Out", scope, std::nullopt, {"Cmd+-"}, canvas},
      {"canvasView.fit_on_screen", "Fit on Screen", scope, std::nullopt, {"Cmd+0"}, canvas},
      {"canvasView.fill_screen", "Fill Screen", scope},
      {"canvasView.actual_pixels", "100%", scope, std::nullopt, {"Cmd+1"}, canvas},
      {"canvasView.two_hundred_percent", "200%", scope},
      {"canvasView.print_size", "Print Size", scope},
      {"canvasView.fit_artboard", "Fit Artboard on Screen", scope},
      {"canvasView.fit_layers", "Fit Layer(s) on Screen", scope},
      {"canvasView.rotate_clockwise", "Rotate View Clockwise", scope},
      {"canvasView.rotate_counterclockwise", "Rotate View Counterclockwise", scope},
      {"canvasView.reset_rotation", "Reset Rotation", scope},
  });
}

}  // namespace tovrin_ui_canvas::canvas::tools
