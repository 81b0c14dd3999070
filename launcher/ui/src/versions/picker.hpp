#pragma once
// The version picker (which line of versions an app follows, from "Latest release" through every
// published version usable here) and the lock beside a pinned app's version.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/id.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::versions {

using app::PackageKind;
using app::Release;
using app::TovrinApp;
using app::VersionTrack;

// The picker of `app` (the launcher's own for its id); a choice is stored as its track, sent to the
// back end and checked at once. `label`: the caption widget that names the box for assistive
// technology. `reach`: how far under the box its open list covers at least (the sentences that
// follow it), however few its entries.
void version_combo(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, const app::Reports& reports,
                   app::Queues& queues, std::string_view app, const TovrinApp& record, gui::Id label, float width,
                   float reach = 0.0F);
// The lock of a pinned app, which asks to unlock it; nothing for an app that follows a line.
void version_lock(gui::Ui& ui, const settings::Settings& settings, app::Queues& queues, std::string_view app);

// The names and kinds a release row's size is looked for under.
struct VersionPackage {
  std::vector<std::string_view> names;
  std::vector<PackageKind> kinds;
};
VersionPackage version_package(const app::Apps& apps, const settings::Settings& settings, const app::Reports& reports,
                               std::string_view app);
// One release row of the open picker; the track it sets when chosen.
std::optional<VersionTrack> version_row(gui::Ui& ui, const app::Apps& apps, const Release& release,
                                        const std::optional<std::string>& listed, const VersionTrack& current,
                                        const VersionPackage& package);

}  // namespace palevo_launcher_ui::versions
