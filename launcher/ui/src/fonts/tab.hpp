#pragma once
// The window's holder of the font manager: the installed-font catalog, the font store adapter, the
// fonts panel built on first use, the thread that watches the installed fonts while the Fonts page
// shows, and the short-lived caches of the Fonts settings page, so that the store is not asked
// every frame.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gui/id.hpp>

#include "palevo_launcher_ui/settings_record.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_font_catalog::catalog {
class Catalog;
}

namespace tovrin_font_manager::store {
class Installer;
}

namespace tovrin_font_manager::panel::app {
class FontsPanel;
struct PanelOptions;
}  // namespace tovrin_font_manager::panel::app

namespace tovrin_host {
class SectionStore;
}

namespace palevo_launcher_ui::fonts {

using Catalog = tovrin_font_catalog::catalog::Catalog;
using Installer = tovrin_font_manager::store::Installer;
using FontsPanel = tovrin_font_manager::panel::app::FontsPanel;
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// How often the page's store reads are renewed, in seconds of input time.
inline constexpr double REFRESH_SECONDS = 3.0;
inline constexpr std::chrono::milliseconds WATCH_INTERVAL{2000};
inline constexpr std::uint16_t MIN_SIZE = 8;
inline constexpr std::uint16_t MAX_SIZE = 200;
// Where the store's preview server address comes from, as `Installer::preview_service_source` says.
enum class Source : std::uint8_t { Environment, User, Default, None };
inline constexpr std::string_view PREVIEW_URL_VARIABLE = "TOVRIN_FONT_PREVIEW_URL";

// The preview-server editor of the Fonts settings page.
struct PreviewField {
  std::string text;  // empty when no address of the user or of the environment is in force
  std::optional<std::string> message;
  double read_at = 0.0;
  bool enabled = false;
  Source source = Source::None;
  bool operator==(const PreviewField&) const = default;
};

// Starts the catalog watch and hands back its stop flag; may throw `std::system_error`.
using WatchStarter =
    std::function<StopFlag(const std::shared_ptr<Catalog>&, std::chrono::milliseconds, std::function<void()>)>;

// Holds the watch's stop flag; setting it when dropped ends the thread at its next wake-up.
class WatchGuard {
 public:
  explicit WatchGuard(StopFlag flag) : flag_(std::move(flag)) {}
  WatchGuard(const WatchGuard&) = delete;
  WatchGuard& operator=(const WatchGuard&) = delete;
  WatchGuard(WatchGuard&& other) noexcept : flag_(std::move(other.flag_)) {}
  WatchGuard& operator=(WatchGuard&& other) noexcept;
  ~WatchGuard();
  const StopFlag& flag() const { return flag_; }

 private:
  StopFlag flag_;
};

// The built-in preview server address, normalised; none when the build's address is not accepted.
std::optional<std::string> default_preview_service();

// The panel's remembered options as the launcher's own give them.
tovrin_font_manager::panel::app::PanelOptions seeded_options(const settings::FontSettings& fonts);
// The panel's options written back into the launcher's; false (and `fonts` untouched) when all
// four are equal already.
bool write_back(const tovrin_font_manager::panel::app::PanelOptions& options, settings::FontSettings& fonts);

class FontsTab {
 public:
  FontsTab(std::shared_ptr<Catalog> catalog, std::shared_ptr<const Installer> installer, WatchStarter starter = {});
  // The process-wide catalog and the user's suite font store over it (given the built-in preview
  // server); the store of the built-in index alone when the user's can't be opened.
  static FontsTab for_user(WatchStarter starter = {});

  FontsTab(FontsTab&&) noexcept;
  FontsTab& operator=(FontsTab&&) noexcept;
  ~FontsTab();

  // The panel, built on first use: the catalog's first scan started, the offline indexes read and
  // "fonts_panel" seeded from `fonts`.
  FontsPanel& panel_mut(tovrin_host::SectionStore& sections, const settings::FontSettings& fonts);
  // Starts the catalog watch unless one was started; a change repaints the context's window.
  void watch_catalog(const gui::Context& ctx);
  // Lets the watch end; the next `watch_catalog` starts a new one.
  void stop_watch() { watch.reset(); }

  // ---- the Fonts settings page ----
  // "Allow font downloads" and its note; the error toast's text when a change failed.
  std::optional<std::string> downloads_ui(gui::Ui& ui);
  // The previews switch and the preview server editor.
  void preview_settings_ui(gui::Ui& ui);

  // The page's steps, each at input time `t`.
  void refresh_downloads(double t);
  std::optional<std::string> set_downloads(bool on);
  // Renewed when absent, or when stale while the field is not focused and shows no message.
  void refresh_preview(double t, bool focused);
  void read_preview(double t);
  void set_previews(bool on);
  // The field left: the typed address given to the store when it differs from the one in force.
  void commit_preview(double t);

  std::shared_ptr<Catalog> catalog;
  std::shared_ptr<const Installer> installer;
  std::unique_ptr<FontsPanel> panel;
  std::optional<PreviewField> preview_field;
  std::optional<WatchGuard> watch;
  std::optional<bool> downloads_allowed;
  double downloads_read_at = 0.0;
  bool defaults_applied = false;

 private:
  WatchStarter starter_;
  // The server field's id as last drawn, to know its focus before it is drawn again.
  std::optional<gui::Id> field_id_;
};

}  // namespace palevo_launcher_ui::fonts
