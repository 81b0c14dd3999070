#pragma once
// Which package kinds an install tries, in order.

#include <optional>
#include <span>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/manifest.hpp"

namespace palevo_launcher_native::install {

using palevo_launcher_core::platform::PackageKind;

// An installed copy keeps its own kind; otherwise the user's preferred kinds come first, then the
// platform's remaining ones. Empty when the app must be updated elsewhere.
std::vector<PackageKind> choose_kinds_on(const palevo_launcher_core::catalog::TovrinApp& app,
                                         const std::optional<palevo_launcher_core::status::Installed>& current,
                                         const std::optional<manifest::Record>& entry,
                                         std::span<const PackageKind> preferred, std::span<const PackageKind> platform,
                                         bool admits_arch);

}  // namespace palevo_launcher_native::install
