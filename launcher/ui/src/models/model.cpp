/*
 * Turns an app's entry (its installed copy, the newest release found, a running or paused job)
 * into the status, texts and colours that pages show. `status` folds detection, the release lookup
 * and the search for a download into one AppStatus through the core's status function. The text
 * functions map that value to translated words and a tone, and `tone_color` turns the tone into a
 * palette colour. Nothing here changes an entry, so an answer holds for its fields as they are at
 * the call.
 */
#include "palevo_launcher_ui/model.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <variant>
#include <vector>

#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"

namespace palevo_launcher_ui::model {

namespace {

using palevo_launcher_core::platform::PackageKind;
namespace core_status = palevo_launcher_core::status;

// The launcher's own entry is left out although it isn't a community app: ComingSoon on it keeps
// its plain text instead of reading as nightly only.
bool entry_is_own_app(const TovrinApp& app) {
  return !app.community && app.id != palevo_launcher_core::catalog::LAUNCHER_APP_ID;
}

}  // namespace

// Null while no lookup has answered, and also when one failed or found no release. The pointer
// reaches into `latest`, so it lasts only as long as that field is left alone.
const palevo_launcher_core::release::Release* AppEntry::latest_release() const {
  if (!latest) return nullptr;
  const auto* found = std::get_if<LatestRelease::Found>(&latest->value);
  return found ? &found->release : nullptr;
}

bool AppEntry::has_download(std::optional<Os> os, std::optional<Arch> arch, bool installs) const {
  const auto* release = latest_release();
  if (!os || !arch || release == nullptr) return false;
  // The apps page asks this for every app every frame: the kinds and the names stay on the stack.
  tovrin_platform_names::KindList kinds;
  // Kinds not offered for this app's `mac_team` are dropped before an asset is picked, so a
  // release holding only such files counts as no download.
  for (const PackageKind kind : install_target::asset_kinds(*os))
    if (install_target::offered(kind, app->mac_team)) kinds.kinds[kinds.size++] = kind;
  const install_target::AssetNames names(*app);
  const auto picked = palevo_launcher_core::platform::pick_asset(*release, names.names(), *os, *arch, kinds.view());
  // An asset the install road couldn't check is no download: the window doesn't offer it.
  return picked && (!installs || palevo_launcher_core::release::checkable_download(*release, *picked->asset));
}

AppStatus AppEntry::status(std::optional<Os> os, std::optional<Arch> arch, bool installs) const {
  // Where the back end installs, detection has to finish first: until then a missing `installed`
  // may only mean that nobody has looked yet.
  if (installs && !detected) return AppStatus::Checking;
  core_status::Listing listing = core_status::Pending{};
  if (latest) {
    if (const auto* found = std::get_if<LatestRelease::Found>(&latest->value)) {
      // Only an installed entry uses its stored `downloadable`. When that is unset, or the app
      // isn't installed, the release's assets are searched on this call.
      const bool downloadable_here =
          installed && downloadable ? *downloadable : has_download(os, arch, installs);
      // A release without a version is passed on as a null version, not as a failed lookup.
      listing = core_status::Found{downloadable_here, found->release.version ? &*found->release.version : nullptr};
    } else if (std::holds_alternative<LatestRelease::NoRelease>(latest->value)) {
      listing = core_status::NoRelease{};
    } else {
      listing = core_status::Failed{};
    }
  }
  return core_status::status(installed, listing);
}

std::optional<std::string> AppEntry::installed_label() const {
  if (!installed) return std::nullopt;
  if (installed->version) return installed->version->to_string();
  return std::string(i18n::translate::t("Installed"));
}

bool AppEntry::is_nightly_only(std::optional<Os> os, std::optional<Arch> arch, bool installs) const {
  if (!entry_is_own_app(*app) || (installs && !detected)) return false;
  return status(os, arch, installs) == AppStatus::ComingSoon;
}

StatusText status_text(AppStatus status, bool long_form) {
  using i18n::translate::t;
  const auto text = [](std::string_view english, StatusTone tone) { return StatusText{t(english), tone}; };
  switch (status) {
    case AppStatus::Checking: break;
    case AppStatus::Available: return text(long_form ? TR("Available to install") : TR("Available"), StatusTone::Accent);
    case AppStatus::UpToDate: return text(TR("Installed · up to date"), StatusTone::Good);
    case AppStatus::UpdateAvailable: return text(TR("Update available"), StatusTone::Warn);
    case AppStatus::InstalledOnly: return text(TR("Installed"), StatusTone::Muted);
    case AppStatus::NotAvailable: return text(TR("Not available here"), StatusTone::Faint);
    case AppStatus::ComingSoon: return text(TR("Coming soon"), StatusTone::Faint);
  }
  // Checking, and any code past the last.
  return text(TR("Checking…"), StatusTone::Faint);
}

StatusText entry_status_text(const AppEntry& entry, AppStatus status, bool long_form) {
  using i18n::translate::t;
  const bool installed = core_status::is_installed(status);
  // A job outranks a pause: `paused` is read only when there is no job. A job in another phase,
  // such as verifying, falls through to the texts for the plain status.
  if (entry.job) {
    if (std::holds_alternative<JobPhase::Reconnecting>(entry.job->value)) {
      return {t("Reconnecting…"), StatusTone::Warn};
    }
    if (std::holds_alternative<JobPhase::Downloading>(entry.job->value)) {
      return {t(installed ? "Updating…" : "Downloading…"), StatusTone::Accent};
    }
  } else if (entry.paused) {
    return {t(installed ? "Update paused" : "Download paused"), StatusTone::Warn};
  }
  // The same status reads "Coming soon" for community apps and the launcher itself, through
  // `status_text` below.
  if (status == AppStatus::ComingSoon && entry_is_own_app(*entry.app)) {
    return {t("Nightly only"), StatusTone::Accent};
  }
  return status_text(status, long_form);
}

gui::Color32 tone_color(const theme::Palette& palette, StatusTone tone) {
  switch (tone) {
    case StatusTone::Good: return palette.good;
    case StatusTone::Warn: return palette.warn;
    case StatusTone::Accent: return palette.accent_text;
    case StatusTone::Muted: return palette.ink_muted;
    // Faint shares the return below with values outside the enum, so every input gets a colour.
    case StatusTone::Faint: break;
  }
  return palette.ink_faint;
}

gui::Color32 app_color(const TovrinApp& app) { return {app.color.r, app.color.g, app.color.b, 255}; }

gui::Color32 app_ink(const TovrinApp& app, const theme::Palette& palette) {
  const auto ink = palette.dark ? app.ink_dark : app.ink_light;
  return {ink.r, ink.g, ink.b, 255};
}

}  // namespace palevo_launcher_ui::model
