#pragma once
// Nightly selection: the build and package an install would take, and whether it is offered.

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/app_services.hpp"
#include "backend/nightly_shared.hpp"

namespace palevo_launcher_native::backend {

// Why no nightly build is selected.
enum class SelectionErrorKind {
  NoProfile,     // the app has no nightly profile on this system
  NotTheMakers,  // the build isn't signed by the suite's maker
  SwitchedOff,   // nightly installs are off
  Stale,         // the last check is too old, or didn't verify a build
  NoListing,     // the signed catalog lists no current build
  TagDiffers,    // the checked build isn't the listed one
  RetryPending,  // its verification waits for the server's retry deadline
  NoPackage,     // no package of the build fits this system
};
using SelectionError = tovrin_error::Error<SelectionErrorKind>;

// The package of a listed build for this system, pointing into `release`.
[[nodiscard]] std::expected<std::pair<const Asset*, PackageKind>, SelectionError> listed_nightly_package(
    const TovrinApp& app, const Release& release, Os os, Arch arch, const std::vector<PackageKind>& preferred,
    const std::optional<Installed>& copy, const std::optional<manifest::Record>& record, const SystemKinds& kinds);
// Reads the view the caller holds under the lookup's lock.
[[nodiscard]] std::expected<NightlySelection, SelectionError> nightly_selection_impl(const TovrinApp& app,
                                                                                     const AppServices& services, Os os,
                                                                                     Arch arch, const NightlyView& view,
                                                                                     bool retry_check);
// Takes the lookup's lock itself.
[[nodiscard]]
std::expected<NightlySelection, SelectionError> selected_nightly(const TovrinApp& app, const AppServices& services,
                                                                 Os os, Arch arch);
// Reads the view the caller holds under the lookup's lock.
bool nightly_offer_ready(const TovrinApp& app, Os os, Arch arch, const NightlyView& view, std::int64_t now);
// Reads the view the caller holds under the lookup's lock; takes only leaf locks, one at a time.
bool nightly_installable(const TovrinApp& app, const AppServices& services, std::optional<Os> os, Arch arch,
                         const NightlyView& view, const SystemKinds& kinds, bool offer_ready);

}  // namespace palevo_launcher_native::backend
