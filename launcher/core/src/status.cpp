/*
 * Works out the state to show for an app from its installed copy, if there is one, and the release
 * listing. Without a copy the listing alone decides; with one, versions are compared, and
 * is_installed groups the resulting states.
 */
#include "palevo_launcher_core/status.hpp"

namespace palevo_launcher_core::status {

Status status(const Installed* installed, const Listing& listing) {
  const Found* found = std::get_if<Found>(&listing);
  if (!installed) {
    if (std::holds_alternative<Pending>(listing)) return Status::Checking;
    if (std::holds_alternative<NoRelease>(listing)) return Status::ComingSoon;
    if (found && found->downloadable) return Status::Available;
    return Status::NotAvailable;
  }
  if (!found || !found->version || !installed->version) return Status::InstalledOnly;
  const bool update = version::is_update(*found->version, *installed->version);
  // A held or undownloadable update is shown as InstalledOnly, not UpToDate.
  if (update && (installed->updates_held || !found->downloadable)) return Status::InstalledOnly;
  return update ? Status::UpdateAvailable : Status::UpToDate;
}

bool is_installed(Status s) {
  return s == Status::UpToDate || s == Status::UpdateAvailable || s == Status::InstalledOnly;
}

}  // namespace palevo_launcher_core::status
