#pragma once
// The host services record: what the surrounding application offers the UI framework and its
// panels. A host never changes once built; the application replaces its shared host instead, and
// holders notice by the generation.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <toml++/toml.h>
#include <tovrin_i18n/i18n.hpp>

#include "tovrin_host/files.hpp"
#include "tovrin_host/os.hpp"
#include "tovrin_host/services.hpp"

namespace tovrin_host {

// Carried through unchanged; the launcher leaves it absent.
using PlainValue = std::array<std::uintptr_t, 2>;

struct Host {
  std::string app_id;
  std::string app_name;
  std::string app_version;
  std::shared_ptr<SectionStore> sections;
  std::shared_ptr<Commands> commands;
  std::shared_ptr<Jobs> jobs;
  std::shared_ptr<Files> files;
  std::optional<PlainValue> extra;
  std::shared_ptr<const tovrin_i18n::I18n> i18n;
  tovrin_i18n::Lang lang = 0;
  std::uint64_t generation = 0;

  // Shares every service, with another language and a new generation.
  Host with_lang(tovrin_i18n::Lang language) const;

  // A section type S names its key (S::KEY), has a default, and converts to and from a TOML table
  // (S::to_toml, S::from_toml). An unreadable stored table reads as the default and stays stored.
  template <class S>
  S setting() const {
    auto table = sections->read(S::KEY);
    if (!table) return S{};
    auto section = S::from_toml(*table);
    if (!section) return S{};
    return std::move(*section);
  }
  // A section that cannot be put as a table is not stored.
  template <class S>
  void set_setting(const S& section) const {
    auto table = section.to_toml();
    if (!table) return;
    sections->write(S::KEY, std::move(*table));
  }
};

struct HostBuilder {
  std::optional<tovrin_i18n::Lang> lang;
  std::string app_id;
  std::string app_name;
  std::string app_version;
  std::optional<PlainValue> extra;
  std::shared_ptr<const tovrin_i18n::I18n> i18n;
  std::shared_ptr<SectionStore> sections;
  std::shared_ptr<Commands> commands;
  std::shared_ptr<Jobs> jobs;
  std::shared_ptr<Files> files;

  Host build() &&;
};

// The next host generation; the first is 1.
std::uint64_t next_generation();

namespace target {

// Room the platform's own title-bar buttons take inside a window, in points.
struct EdgeInsets {
  float left = 0.0F;
  float right = 0.0F;
  float top = 0.0F;
  float bottom = 0.0F;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Other values are kept as they come; only the secondary kind changes a window's frame.
enum class WindowKind : std::uint8_t { Main = 0, Secondary = 2 };

// Who draws the title bar: the platform, the platform over the content, or the application.
enum class WindowChrome : std::uint8_t { System = 0, Overlay = 1, Drawn = 2 };

// Window states, as `WindowInfo::state` holds them.
inline constexpr std::uint8_t STATE_NORMAL = 0;
inline constexpr std::uint8_t STATE_MAXIMIZED = 1;
inline constexpr std::uint8_t STATE_MINIMIZED = 2;
inline constexpr std::uint8_t STATE_FULLSCREEN = 3;

// What the UI runtime knows of one window; compared to notice a change.
struct WindowInfo {
  EdgeInsets insets{};
  WindowKind kind = WindowKind::Main;
  std::uint8_t state = STATE_NORMAL;
  WindowChrome chrome = WindowChrome::System;
  std::uint8_t focused = 1;
  // Numeric comparison: NaN never equals, 0.0 equals -0.0.
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// What the title bar's double click does on a window whose title bar the platform draws over it.
enum class TitleBarAction : std::uint8_t { ToggleMaximize = 0, Minimize = 1, Nothing = 2 };

// Shell flags.
inline constexpr std::uint16_t SHELL_NATIVE_WINDOWS = 1U << 0U;
inline constexpr std::uint16_t SHELL_WINDOW_ACTIONS = 1U << 1U;
// The UI draws the pointer's painted cursors itself (as a cursor image or on the ghost layer).
inline constexpr std::uint16_t SHELL_SOFTWARE_POINTER = 1U << 5U;
inline constexpr std::uint16_t SHELL_RELEASE_AFTER_RESIZE = 1U << 7U;
inline constexpr std::uint16_t SHELL_FOLLOW_DRAG = 1U << 8U;

// How cursor images are made: at the native pixels per point, at the viewport's, or at the
// viewport's with sides of at most 255 pixels.
enum class CursorImages : std::uint8_t { Native, Viewport, ViewportSmall };

// The host's shell facts. The default is what readers use when a host installed none.
struct ShellInfo {
  WindowInfo window{};
  std::uint16_t flags = 0x17F;
  std::uint8_t reserved = 3;  // carried for the host; the runtime does not read it
  Os os = Os::MacOs;
  TitleBarAction title_bar_action = TitleBarAction::ToggleMaximize;
  bool placing_veto = false;  // secondary windows keep the system frame, popups get no placing
  bool placing = true;        // the application may place and focus its windows itself
  CursorImages cursor_images = CursorImages::Viewport;
  bool no_image_cursor = false;  // painted cursors are never handed to the system as images
  bool any_zoom = false;         // cursor images are used at any zoom, not only at exactly 1

  // The default facts with the system this build runs on, so a Linux build follows Linux rules
  // while the default still answers macOS.
  static ShellInfo of_host();
  friend bool operator==(const ShellInfo&, const ShellInfo&) = default;
};

}  // namespace target

}  // namespace tovrin_host
