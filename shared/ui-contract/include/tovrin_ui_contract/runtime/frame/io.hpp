#pragma once
// The host's two calls around every run of the toolkit: `take_output` hands over what the passes
// collected (and acts on the runtime's own window commands), `set_input` hands in the input of the
// coming run and does the frame-level work outside a pass.

#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::frame {

// What the host takes after a run: the command board's lists and the frame's own output.
struct HostOutput {
  std::vector<commands::Fired> fired{};
  std::vector<commands::Fired> delivered{};
  std::vector<commands::Fired> dimmed{};
  std::vector<commands::Fired> declined{};
  FrameOutput frame{};
};

// Never from inside a pass.
void set_input(const gui::Context& ctx, FrameInput input, commands::board::CommandInput commands = {});
HostOutput take_output(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::frame
