// Version rules: which release an app installs, whether it lags behind or can't reach the newest
// release, why a version is refused over the installed copy, whether a release has a checked
// download here, and what a fresh install would take.

#include <algorithm>
#include <string>

#include <palevo_launcher_core/rollback.hpp>
#include <palevo_launcher_core/version.hpp>

#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "versions/rules.hpp"

namespace palevo_launcher_ui::versions {

namespace {

namespace translate = i18n::translate;
namespace version = palevo_launcher_core::version;

}  // namespace

// Answers questions about versions from the settings, the loaded version lists and an app's entry,
// without changing any of them. An empty result means that there is nothing to say: no pin, no
// release to name, or no reason to refuse. has_version_download is the base of listed_latest,
// which chosen_tag asks first for an app on the stable line. behind_latest handles pinned apps
// itself and leaves the rest to out_of_reach, while version_refusal takes its last message from
// no_way_back.
std::optional<std::string_view> pinned_version(const settings::Settings& settings, std::string_view app) {
  const VersionTrack* track = nullptr;
  if (app == app::LAUNCHER_ID) {
    track = &settings.launcher_version;
  } else if (const auto it = settings.versions.find(std::string(app)); it != settings.versions.end()) {
    track = &it->second;
  }
  if (track == nullptr || track->pinned() == nullptr) return std::nullopt;
  // A view into the settings: it is valid only until that track is changed or erased, so a caller
  // that keeps it must copy it.
  return std::string_view(track->pinned()->version);
}

// The track decides, in this order: a pin gives its tag without checking that the release is still
// listed, the nightly line accepts only a nightly release, and the stable line never gives a
// prerelease.
std::optional<std::string> chosen_tag(const app::Apps& apps, const settings::Settings& settings,
                                      const model::AppEntry& entry) {
  const auto it = settings.versions.find(std::string(entry.app->id));
  if (it != settings.versions.end()) {
    if (const auto* pinned = it->second.pinned()) return pinned->version;
    if (it->second.is_nightly()) {
      const Release* latest = entry.latest_release();
      if (latest != nullptr && palevo_launcher_core::release::is_nightly(*latest)) return latest->tag;
      return std::nullopt;
    }
  }
  const Release* latest = entry.latest_release();
  if (latest == nullptr || latest->prerelease) return std::nullopt;
  // The version list comes first, so that the tag agrees with the one the picker marks as latest;
  // the entry's own release serves when the list gives none.
  if (auto listed = listed_latest(apps, *entry.app)) return listed;
  return latest->tag;
}

std::optional<std::string> listed_latest(const app::Apps& apps, const TovrinApp& app) {
  const auto it = apps.versions.find(app.id);
  // A list that was never loaded and one that failed to load are treated alike.
  if (it == apps.versions.end() || !it->second) return std::nullopt;
  // Build metadata takes part: of two equal precedences the later build wins.
  const auto chosen =
      palevo_launcher_core::release::choose_version_with_policy(*it->second, palevo_launcher_core::protocol::Stable{}, false);
  // Only the newest stable release is tested, with no step back to an older one: if 2.1.0 has no
  // package here but 2.0.0 has, the result is empty.
  if (!chosen || !has_version_download(apps.os, apps.arch, app, *chosen)) return std::nullopt;
  return chosen->tag;
}

// Takes two things: an asset that fits this system, and a checksum for it, either its own or a
// sums file in the release. An unknown system or processor counts as no download.
bool has_version_download(std::optional<Os> os, std::optional<Arch> arch, const TovrinApp& app,
                          const Release& release) {
  if (!os || !arch) return false;
  const install_target::AssetNames names(app);
  // A disk image counts here even without a signing team: the picker lists what is published.
  const auto picked =
      palevo_launcher_core::platform::pick_asset(release, names.names(), *os, *arch, install_target::asset_kinds(*os));
  if (!picked) return false;
  if (picked->asset->sha256) return true;
  // The presence of the sums file is enough here; whether it lists the picked asset is not looked
  // at.
  return std::ranges::any_of(release.assets, [](const palevo_launcher_core::release::Asset& a) {
    return a.name == palevo_launcher_core::release::SUMS_FILE_NAME;
  });
}

std::optional<std::string> out_of_reach(const app::Apps& apps, const settings::Settings& settings,
                                        const model::AppEntry& entry) {
  const auto track = settings.versions.find(std::string(entry.app->id));
  if (track != settings.versions.end() && !track->second.is_stable()) return std::nullopt;
  const Release* latest = entry.latest_release();
  if (!entry.installed || entry.installed->updates_held || latest == nullptr || !latest->version ||
      !entry.installed->version) {
    return std::nullopt;
  }
  // Precedence alone: a rebuild of the installed version is no newer release.
  if (version::compare_precedence(*latest->version, *entry.installed->version) <= 0) return std::nullopt;
  // The entry's own verdict wins when it has one, even over a matching asset; has_download is
  // asked only when there is none.
  const bool reachable = entry.downloadable ? *entry.downloadable : entry.has_download(apps.os, apps.arch);
  if (reachable) return std::nullopt;
  return latest->version_label();
}

std::optional<std::string> behind_latest(const app::Apps& apps, const settings::Settings& settings,
                                         const model::AppEntry& entry) {
  const auto track = settings.versions.find(std::string(entry.app->id));
  const auto list = apps.versions.find(entry.app->id);
  // A pinned app is measured against the newest stable release of the full list, not against its
  // pin: with 1.2.0 installed and 1.4.0 published, the label of 1.4.0 comes back.
  if (track != settings.versions.end() && track->second.pinned() != nullptr && list != apps.versions.end() &&
      list->second && entry.installed && entry.installed->version) {
    const auto newest = palevo_launcher_core::release::choose_version_with_policy(
        *list->second, palevo_launcher_core::protocol::Stable{}, false);
    if (newest && newest->version && version::is_newer(*newest->version, *entry.installed->version)) {
      return newest->version_label();
    }
  }
  // Gives nothing for a pinned app, since out_of_reach turns away every track but the stable one.
  return out_of_reach(apps, settings, entry);
}

// Returns the sentence to show as the reason, or nothing when no rule here objects. The checks go
// from the missing package to the step back, so the first that applies is the one told.
std::optional<std::string> version_refusal(const app::Apps& apps, const model::AppEntry& entry,
                                           std::string_view wanted) {
  if (!entry.installed) return std::nullopt;
  const Release* latest = entry.latest_release();
  if (latest != nullptr && latest->tag == wanted) {
    const bool here = entry.downloadable ? *entry.downloadable : entry.has_download(apps.os, apps.arch);
    if (!here) {
      return translate::fmt(translate::t("Palevo Launcher can't install version {version} over this copy."),
                            {{"version", wanted}});
    }
  }
  const auto& installed = *entry.installed;
  if (!installed.version) return std::nullopt;
  // The kind of install is read from the copy's origin, and it decides which rule for going back
  // applies.
  const tovrin_platform_names::PackageFormat* format = tovrin_platform_names::format_found_as(installed.origin);
  if (format != nullptr && format->system_package) {
    const auto target = version::parse(wanted);
    // System packages refuse each step to an older version, whatever is published. A tag that
    // can't be parsed can't be compared, so it is not refused here.
    if (target && version::is_newer(*installed.version, *target)) {
      return translate::fmt(
          translate::t("Going back to an older version of {app} isn't available for this kind of install yet."),
          {{"app", entry.app->name}});
    }
    return std::nullopt;
  }
  // From here on only formats that go back by way of a restore point matter; the others leave
  // without an objection.
  if (format == nullptr || !format->restore_point) return std::nullopt;
  const auto list = apps.versions.find(entry.app->id);
  if (list == apps.versions.end() || !list->second) return std::nullopt;
  const auto target = std::ranges::find(*list->second, wanted, &Release::tag);
  // Only a listed release older than the installed one is a step back. The same version, a newer
  // one or an unknown tag needs no restore point.
  if (target == list->second->end() || !target->version || !version::is_newer(*installed.version, *target->version)) {
    return std::nullopt;
  }
  // Going back is refused when the list offers nothing to put the installed version back from,
  // should the change fail.
  if (palevo_launcher_core::rollback::restore_point(*list->second, installed, *target, false)) return std::nullopt;
  return no_way_back(entry.app->name, installed.version->to_string());
}

std::optional<std::pair<PackageKind, std::optional<Arch>>> fresh_package(const app::Apps& apps,
                                                                         const settings::Settings& settings,
                                                                         const model::AppEntry& entry) {
  if (!apps.os) return std::nullopt;
  const auto kinds = install_target::fresh_kinds(entry.app->mac_team, *apps.os, settings.preferred_kinds);
  const Release* latest = entry.latest_release();
  // With no release known, the first kind in order of preference stands in, without a processor,
  // as there is no asset to read one from.
  if (latest == nullptr) {
    if (kinds.empty()) return std::nullopt;
    return std::pair{kinds.front(), std::optional<Arch>{}};
  }
  if (!apps.arch) return std::nullopt;
  const install_target::AssetNames names(*entry.app);
  const auto picked = palevo_launcher_core::platform::pick_asset(*latest, names.names(), *apps.os, *apps.arch, kinds);
  if (!picked) return std::nullopt;
  // The processor is read from the asset's name and not taken from this machine, so it stays empty
  // when the name can't be parsed or states none.
  const auto parsed = palevo_launcher_core::platform::parse_asset_name(picked->asset->name, names.names());
  return std::pair{picked->kind, parsed ? parsed->arch() : std::nullopt};
}

// `version` is the installed version, the one that would have to be put back, not the older one
// asked for.
std::string no_way_back(std::string_view app, std::string_view version) {
  return translate::fmt(
      translate::t("{app} {version} isn't published any more, so it couldn't be put back if going back fails."),
      {{"app", app}, {"version", version}});
}

}  // namespace palevo_launcher_ui::versions
