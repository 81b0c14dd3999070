/*
 * Connects the toolkit's plugin hooks to the frame runtime. Raw input goes through the filters and
 * then the frame's input hook, the pass hooks hand over to the frame's begin and end, and the
 * output hook repairs the accessibility update before it is recorded as settled.
 */
#include "tovrin_ui_contract/runtime/toolkit/plugin.hpp"

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>

#include "runtime/toolkit/settled.hpp"
#include "runtime/frame/begin_pass.hpp"
#include "tovrin_ui_contract/runtime/frame/end_pass.hpp"
#include "runtime/frame/input_hook.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "runtime/toolkit/input_filter.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::toolkit::plugin {

// The focus of an update must name a node that it contains. Pruning comes first, so the check sees
// the nodes that are left.
void repair_update(gui::access::TreeUpdate& update, gui::access::NodeId toolkit_root) {
  access::prune_controls(update);
  if (update.find(update.focus) != nullptr) return;
  // The update's own tree root is preferred and the toolkit's root node is the second choice. With
  // neither at hand the focus stays as it was.
  if (update.tree) {
    update.focus = update.tree->root;
  } else if (update.find(toolkit_root) != nullptr) {
    update.focus = toolkit_root;
  }
}

void RuntimePlugin::on_begin_pass(const gui::Context& ctx) noexcept { frame::begin_pass(ctx); }

void RuntimePlugin::input_hook(const gui::Context& ctx, gui::RawInput& input) noexcept {
  const auto window = frame::window_input(ctx);
  // Input counts as blocked only when the context has a window record and that record is
  // root_only.
  const bool blocked = window && window->root_only;
  const bool apple = windows::shell::os_of(ctx) == windows::shell::Os::MacOs;
  input_filter::plugin_filters(ctx, input, blocked, apple);
  frame::input_hook(ctx, input);
}

void RuntimePlugin::on_end_pass(const gui::Context& ctx) noexcept {
  runtime::toolkit::settled::note_ended(ctx, pass::current_viewport(ctx));
  frame::end_pass(ctx);
}

void RuntimePlugin::output_hook(const gui::Context& ctx, gui::FullOutput& output) noexcept {
  auto& update = output.platform_output.accessibility_update;
  if (update) repair_update(*update, gui::access::node_id(ctx.viewport_id()));
  // Runs also when there is no update, so settled::record is told of that case as well.
  runtime::toolkit::settled::record(ctx, update);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::plugin
