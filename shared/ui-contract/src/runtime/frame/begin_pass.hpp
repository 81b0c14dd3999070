#pragma once
// The runtime's begin of a pass: after the input hook and before any component runs, it prepares
// what the pass's components read — the running record and clock, pruned stores of closed
// viewports, the window's start, the pass pointer with its pen data, input generations, dropped
// files, the environment, chrome toggles, focus, the input method, key and wheel routing, the
// command board and live announcements.

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::frame {

// The runtime plug-in's begin-pass hook calls it once per pass of every viewport.
void begin_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::frame
