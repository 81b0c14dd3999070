#pragma once
// The system's appearance as the follow-the-system choices read it: what the toolkit's theme events
// said, and the appearance watcher's reader when one is installed, whose known facts win.

#include <cstdint>
#include <memory>
#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_platform::appearance {
struct Shared;
}  // namespace tovrin_platform::appearance

namespace tovrin_ui_contract::runtime::env::system {

// The context's source (a service): the toolkit's last theme event (none: unknown) and the reader.
struct Source {
  std::uint64_t revision = 0;
  std::optional<bool> dark{};
  std::shared_ptr<const tovrin_platform::appearance::Shared> reader{};
};

// Each fact, none where it is unknown.
struct SystemAppearance {
  std::uint64_t revision = 0;
  std::optional<bool> dark{};
  std::optional<bool> contrast{};  // increased contrast
  std::optional<bool> reduce_motion{};
  friend bool operator==(const SystemAppearance&, const SystemAppearance&) = default;
};

SystemAppearance system_appearance(const gui::Context& ctx);
// Installs the watcher's reader, replacing any earlier one.
void install_reader(const gui::Context& ctx, std::shared_ptr<const tovrin_platform::appearance::Shared> reader);
// Readers of the appearance read it anew (the window's first focus).
void mark_reread(const gui::Context& ctx);
// What the toolkit's theme events say (none: unknown); a change raises the revision.
void note_dark(const gui::Context& ctx, std::optional<bool> dark);

}  // namespace tovrin_ui_contract::runtime::env::system
