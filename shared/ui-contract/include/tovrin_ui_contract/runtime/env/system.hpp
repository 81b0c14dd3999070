#pragma once
// The system's appearance as the follow-the-system choices read it: what the toolkit's theme events
// said, and the appearance watcher's reader when one is installed, whose known facts win.

#include <cstdint>
#include <memory>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_platform::appearance {
struct Shared;
}  // namespace tovrin_platform::appearance

namespace tovrin_ui_contract::runtime::env::system {

// The context's source (a service). Raw facts: 0 unknown; dark 1 dark, 2 light; contrast 1
// standard, 2 increased; motion 1 full, 2 reduced.
struct Source {
  std::uint64_t revision = 0;
  std::uint8_t dark_raw = 0;
  std::uint8_t contrast_raw = 0;
  std::uint8_t motion_raw = 0;
  std::shared_ptr<const tovrin_platform::appearance::Shared> reader{};
};

// Each fact: 1 yes, 0 no, 2 unknown.
struct SystemAppearance {
  std::uint64_t revision = 0;
  std::uint8_t dark = 2;
  std::uint8_t contrast = 2;
  std::uint8_t reduce_motion = 2;
  friend bool operator==(const SystemAppearance&, const SystemAppearance&) = default;
};

SystemAppearance system_appearance(const gui::Context& ctx);
// Installs the watcher's reader, replacing any earlier one.
void install_reader(const gui::Context& ctx, std::shared_ptr<const tovrin_platform::appearance::Shared> reader);
// Readers of the appearance read it anew (the window's first focus).
void mark_reread(const gui::Context& ctx);
// What the toolkit's theme events say (raw); a change raises the revision.
void note_dark_raw(const gui::Context& ctx, std::uint8_t dark_raw);

}  // namespace tovrin_ui_contract::runtime::env::system
