#include <gui_atspi/plugin.hpp>

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/output.hpp>

namespace gui_atspi {

void BridgePlugin::input_hook(const gui::Context&, gui::RawInput& input) {
  bridge_->iterate();
  for (auto& e : bridge_->take_events(input.viewport_id)) input.events.push_back(std::move(e));
}

void BridgePlugin::output_hook(const gui::Context& ctx, gui::FullOutput& output) {
  if (const auto& update = output.platform_output.accessibility_update) {
    // Nodes are placed on the screen from the window's content corner, when the window system tells it.
    const auto geometry = ctx.input([](const gui::InputState& in) {
      WindowGeometry g;
      g.pixels_per_point = in.pixels_per_point;
      const gui::ViewportInfo* info = in.raw.viewport();
      if (info != nullptr && info->inner_rect) {
        g.origin = gui::Pos2{info->inner_rect->min.x * g.pixels_per_point, info->inner_rect->min.y * g.pixels_per_point};
      }
      return g;
    });
    bridge_->update(ctx.viewport_id(), *update, geometry);
  }
  bridge_->iterate();
}

}  // namespace gui_atspi
