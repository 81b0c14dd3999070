#pragma once
// An application window embedded in the desktop: the first fit of a window that opens larger than
// its monitor.

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_shell::shell::embed {

// Whether the first-fit check was made in a context; kept in the toolkit's memory, never saved.
struct Fitted {
  bool fitted = false;
};

// Once per context, at the first frame that knows both the monitor's size and the main window's
// rectangle: a plain window wider than the monitor, or taller than it less 48 points, is asked to
// zoom (never on macOS, where the system fits windows itself). Later calls cost one lookup.
void fit_once(const gui::Context& ctx);

}  // namespace tovrin_ui_shell::shell::embed
