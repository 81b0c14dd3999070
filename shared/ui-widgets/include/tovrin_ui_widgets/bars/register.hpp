#pragma once
// The widget library's command sets, entered into the process-wide table. A program calls this
// before it installs the runtime: a static library keeps no start-up constructor nothing refers to.

namespace tovrin_ui_widgets {

void register_command_sets();

}  // namespace tovrin_ui_widgets
