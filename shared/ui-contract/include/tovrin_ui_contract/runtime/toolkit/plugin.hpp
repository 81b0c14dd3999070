#pragma once
// The runtime's plug-in in the toolkit: its input hook runs the plug-in's input filters and the
// frame's input hook before the toolkit reads a pass's raw input, its begin-pass hook begins the
// runtime's pass and its end-pass hook ends it, and its output hook keeps each pass's
// accessibility update consistent for the platform's bridge and records it per viewport.

#include <gui/access.hpp>
#include <gui/plugin.hpp>

#include <string_view>

namespace gui::access {
struct TreeUpdate;
}  // namespace gui::access

namespace tovrin_ui_contract::runtime::toolkit::plugin {

class RuntimePlugin final : public gui::Plugin {
 public:
  std::string_view debug_name() const noexcept override { return "tovrin_ui.runtime"; }
  void setup(const gui::Context&) noexcept override {}
  void on_begin_pass(const gui::Context& ctx) noexcept override;
  void input_hook(const gui::Context& ctx, gui::RawInput& input) noexcept override;
  // Notes the viewport as settled and ends the pass; the output hook keeps the pass's
  // accessibility update.
  void on_end_pass(const gui::Context& ctx) noexcept override;
  void output_hook(const gui::Context& ctx, gui::FullOutput& output) noexcept override;
};

// Controls that no longer exist are dropped, and a focus on no node of the update moves to the
// tree's root (with a tree description) or to the toolkit's root node when the update holds it.
void repair_update(gui::access::TreeUpdate& update, gui::access::NodeId toolkit_root);

}  // namespace tovrin_ui_contract::runtime::toolkit::plugin
