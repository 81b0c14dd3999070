#pragma once
// The window shell and key layout as environments read them. The window registry and the key
// route are not in this library yet; until they are, these give their initial answers: the shell
// a host installed on the context (none: the default shell, operating system 0) and the default
// key layout.

#include <cstdint>
#include <memory>
#include <optional>

#include <gui/id.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_host/os.hpp>
#include <tovrin_keymap/layout.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env::neighbours {

// The window shell facts of a viewport's window.
struct ShellInfo {
  std::shared_ptr<const tovrin_host::target::WindowInfo> window =
      std::make_shared<const tovrin_host::target::WindowInfo>();
  std::uint16_t flags = 0x17F;
  tovrin_host::target::Os os = tovrin_host::target::Os::MacOs;

  // The window information's fourth one-byte field, the one it compares first.
  std::uint8_t window_byte() const { return window ? window->focused : 0; }
  friend bool operator==(const ShellInfo& a, const ShellInfo& b) {
    const bool same_window = a.window == b.window || (a.window && b.window && *a.window == *b.window);
    return same_window && a.flags == b.flags && a.os == b.os;
  }
};

// Installs the host's shell for the context's windows.
void install_shell(const gui::Context& ctx, ShellInfo shell);
// The shell of a viewport's window: the installed one, else the default.
std::shared_ptr<const ShellInfo> shell_of(const gui::Context& ctx, gui::ViewportId viewport);
// The installed shell's operating system; none without one.
std::optional<tovrin_host::target::Os> os_of(const gui::Context& ctx);
// The key layout in force.
std::shared_ptr<const tovrin_keymap::layout::Layout> layout_of(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::env::neighbours
