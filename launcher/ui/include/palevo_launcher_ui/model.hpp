#pragma once
// One app of the apps page as the back end last reported it, the status derived from it, and the
// status text with the colour tone every view draws it in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gui/geometry.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/status.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::model {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::protocol::LatestRelease;
using palevo_launcher_core::status::Installed;

// Checking, Available, UpToDate, UpdateAvailable, InstalledOnly, NotAvailable, ComingSoon: codes 0 to 6.
using AppStatus = palevo_launcher_core::status::Status;

enum class StatusTone : std::uint8_t { Good, Warn, Accent, Muted, Faint };

struct StatusText {
  std::string_view text;  // the catalog's own text
  StatusTone tone = StatusTone::Faint;
  bool operator==(const StatusText&) const = default;
};

struct Paused {
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0 when unknown
  bool operator==(const Paused&) const = default;
};

// A picture of the details drawer: asked for and not answered yet (the empty state), its JPEG
// bytes, or why it couldn't be loaded.
struct Picture {
  std::variant<std::monostate, std::shared_ptr<const std::vector<std::uint8_t>>, std::string> value;
  bool loading() const { return value.index() == 0; }
  bool operator==(const Picture&) const = default;
};

// A copy is a deep copy; the catalog record is shared, as the hosted catalog may replace it.
struct AppEntry {
  explicit AppEntry(std::shared_ptr<const TovrinApp> catalog_app) : app(std::move(catalog_app)) {}

  std::shared_ptr<const TovrinApp> app;
  std::optional<Paused> paused;
  std::optional<LatestRelease> latest;  // none until the first report
  std::optional<JobPhase> job;
  std::optional<Installed> installed;
  bool detected = false;  // the installed state was reported at least once
  bool failed = false;    // the last install or update failed
  std::optional<bool> downloadable;  // the back end's verdict on the latest release
  // Which service answered the latest release.
  palevo_launcher_core::protocol::Source source = palevo_launcher_core::protocol::Source::Other;

  // `installs`: the back end installs and detects apps itself, so nothing is known before its
  // first detection. An unknown system or architecture has no download.
  AppStatus status(std::optional<Os> os, std::optional<Arch> arch, bool installs) const;
  // A package of the newest release for the system; for a back end that installs, one whose
  // download it can check (a web download the browser fetches needs no checksum of ours).
  bool has_download(std::optional<Os> os, std::optional<Arch> arch, bool installs = true) const;
  // The installed version, "Installed" when it is unknown; none when not installed.
  std::optional<std::string> installed_label() const;
  // Offered only as a developer build: an official app with no release published.
  bool is_nightly_only(std::optional<Os> os, std::optional<Arch> arch, bool installs) const;

  const palevo_launcher_core::release::Release* latest_release() const;
};

// `long_form`: "Available to install" rather than "Available".
StatusText status_text(AppStatus status, bool long_form);
// A running or paused job speaks before the status.
StatusText entry_status_text(const AppEntry& entry, AppStatus status, bool long_form);

gui::Color32 tone_color(const theme::Palette& palette, StatusTone tone);

// The app's own colour, the same in both looks, and its ink for the palette's look; both opaque.
gui::Color32 app_color(const TovrinApp& app);
gui::Color32 app_ink(const TovrinApp& app, const theme::Palette& palette);

}  // namespace palevo_launcher_ui::model
