#pragma once
// Version rules: which release an app installs, whether it lags behind or can't reach the newest
// release, why a version is refused over the installed copy, whether a release has a checked
// download here, and what a fresh install would take. None of them asks the back end.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "palevo_launcher_ui/records.hpp"

namespace palevo_launcher_ui::versions {

using app::Arch;
using app::Os;
using app::PackageKind;
using app::Release;
using app::TovrinApp;
using app::VersionTrack;

// The pinned tag of an app (the launcher's own track for its id), borrowed from the settings.
std::optional<std::string_view> pinned_version(const settings::Settings& settings, std::string_view app);
// The tag the launcher installs for the app under its track.
std::optional<std::string> chosen_tag(const app::Apps& apps, const settings::Settings& settings,
                                      const model::AppEntry& entry);
// The newest stable published tag with a checked download here.
std::optional<std::string> listed_latest(const app::Apps& apps, const TovrinApp& app);
// The newest release's version when it can't be installed over the installed copy.
std::optional<std::string> out_of_reach(const app::Apps& apps, const settings::Settings& settings,
                                        const model::AppEntry& entry);
// For a pinned app, the newer stable version it is held back from; else `out_of_reach`.
std::optional<std::string> behind_latest(const app::Apps& apps, const settings::Settings& settings,
                                         const model::AppEntry& entry);
// Why installing `version` (a tag) over the installed copy is refused; none when it isn't.
std::optional<std::string> version_refusal(const app::Apps& apps, const model::AppEntry& entry,
                                           std::string_view version);
// Whether the release has an asset for this machine whose digest is published.
bool has_version_download(std::optional<Os> os, std::optional<Arch> arch, const TovrinApp& app, const Release& release);
// The package kind (and the asset name's architecture) a fresh install would download.
std::optional<std::pair<PackageKind, std::optional<Arch>>> fresh_package(const app::Apps& apps,
                                                                         const settings::Settings& settings,
                                                                         const model::AppEntry& entry);
// "{app} {version} isn't published any more, …", translated.
std::string no_way_back(std::string_view app, std::string_view version);

}  // namespace palevo_launcher_ui::versions
