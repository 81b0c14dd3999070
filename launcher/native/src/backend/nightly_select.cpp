// Which developer build an install would take, and whether the window may offer one.

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

std::expected<std::pair<const Asset*, PackageKind>, std::string> listed_nightly_package(
    const TovrinApp&, const Release&, Os, Arch, const std::vector<PackageKind>&, const std::optional<Installed>&,
    const std::optional<manifest::Record>&, const SystemKinds&) {
  return std::unexpected(std::string("The selected catalog package is unavailable. Refresh before installing."));
}

// Takes no lock itself: the options and the lookup state come in as references, so the caller must
// hold whatever guards them for the whole call.
std::expected<NightlySelection, std::string> nightly_selection_impl(const TovrinApp&, Shared&, Os, Arch,
                                                                    const BackendOptions&,
                                                                    const nightly_lookup::State&, bool) {
  return std::unexpected(
      std::string("The Developer Builds catalog selection is stale or unavailable. Refresh before installing."));
}

std::expected<NightlySelection, std::string> selected_nightly(const TovrinApp& app, Shared& shared, Os os, Arch arch) {
  // Both locks are held until the selection is returned, so the options and the lookup state it is
  // made from belong to the same moment. Code that needs both must take them in this order,
  // options first and then lookup; the opposite order elsewhere could deadlock with this one.
  std::lock_guard options(shared.options_mutex);
  std::lock_guard lookup(shared.lookup_mutex);
  return nightly_selection_impl(app, shared, os, arch, shared.options, shared.lookup, true);
}

bool nightly_offer_ready(const TovrinApp&, Shared&, Os, Arch, const nightly_lookup::State&, std::int64_t) {
  return false;
}

bool nightly_installable(const TovrinApp&, Shared&, std::optional<Os>, Arch, const std::vector<PackageKind>&,
                         const SystemKinds&, bool) {
  return false;
}

}  // namespace palevo_launcher_native::backend
