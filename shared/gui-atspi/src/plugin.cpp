#include <gui_atspi/plugin.hpp>

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/output.hpp>

namespace gui_atspi {

void BridgePlugin::input_hook(const gui::Context&, gui::RawInput& input) {
  passes_.push_back(input.viewport_id);
  if (requests_taken_) return;
  bridge_->iterate();
  for (auto& e : bridge_->take_events(input.viewport_id)) input.events.push_back(std::move(e));
}

void RequestsPlugin::input_hook(const gui::Context&, gui::RawInput& input) {
  bridge_->iterate();
  for (auto& e : bridge_->take_events(input.viewport_id)) input.events.push_back(std::move(e));
}

void BridgePlugin::output_hook(const gui::Context& ctx, gui::FullOutput& output) {
  // By the output hook the pass has left its viewport: the context names the window that showed a
  // window shown from inside its pass, so the tree goes by the viewport the pass's input named.
  gui::ViewportId viewport = ctx.viewport_id();
  if (!passes_.empty()) {
    viewport = passes_.back();
    passes_.pop_back();
  }
  if (const auto& update = output.platform_output.accessibility_update) {
    // Nodes are placed on the screen from the window's content corner, when the window system tells it.
    const auto geometry = ctx.input_for(viewport, [](const gui::InputState& in) {
      WindowGeometry g;
      g.pixels_per_point = in.pixels_per_point;
      const gui::ViewportInfo* info = in.raw.viewport();
      if (info != nullptr && info->inner_rect) {
        g.origin = gui::Pos2{info->inner_rect->min.x * g.pixels_per_point, info->inner_rect->min.y * g.pixels_per_point};
      }
      return g;
    });
    bridge_->update(viewport, *update, geometry);
  }
  const auto shown_here = [&](gui::ViewportId child) {
    const auto it = output.viewport_output.find(child);
    return it != output.viewport_output.end() && it->second.parent == viewport;
  };
  // A pass that is run again may show fewer windows than the frame ends with.
  if (output.platform_output.request_discard_reasons.empty()) {
    std::vector<gui::ViewportId> gone;
    for (const auto& [child, parent] : parents_) {
      if (parent == viewport && !shown_here(child)) gone.push_back(child);
    }
    for (const gui::ViewportId child : gone) forget(child);
  }
  for (const auto& [child, out] : output.viewport_output) {
    if (child != viewport && out.parent == viewport) parents_[child] = viewport;
  }
  bridge_->iterate();
}

void BridgePlugin::forget(gui::ViewportId viewport) {
  parents_.erase(viewport);
  std::vector<gui::ViewportId> children;
  for (const auto& [child, parent] : parents_) {
    if (parent == viewport) children.push_back(child);
  }
  for (const gui::ViewportId child : children) forget(child);
  bridge_->remove(viewport);
}

}  // namespace gui_atspi
