#pragma once
// Whether a suite app is installed, where, and at which version.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"

namespace tovrin_update::install::macos {
struct Bundle;
}

namespace palevo_launcher_native::detect {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::status::Installed;

// Where app bundles are looked for. The defaults are the system's folder and the user's own.
struct Roots {
  std::filesystem::path system_applications = "/Applications";
  std::optional<std::filesystem::path> home;  // none: the home folder is unknown

  static Roots current();
};

// The launcher's record first, then the bundles on disk.
std::optional<Installed> detect(const TovrinApp& app, const manifest::Manifest& manifest);
std::optional<Installed> detect(const TovrinApp& app, const manifest::Manifest& manifest, const Roots& roots);

// Bundle-name stem first, then the display name, then former names.
std::vector<std::string_view> name_list(const TovrinApp& app);

}  // namespace palevo_launcher_native::detect

namespace palevo_launcher_native::detect::macos {

std::vector<std::filesystem::path> candidates(const TovrinApp& app);
std::vector<std::filesystem::path> candidates(const TovrinApp& app, const Roots& roots);

// The app as its bundles show it: the names above, its bundle identifier and its former ones.
tovrin_update::install::macos::Bundle bundle_of(const TovrinApp& app);

// None when the bundle is missing, unreadable or another app's.
std::optional<Installed> read_bundle(const TovrinApp& app, const std::filesystem::path& bundle);

std::optional<Installed> detect(const TovrinApp& app);
std::optional<Installed> detect(const TovrinApp& app, const Roots& roots);

}  // namespace palevo_launcher_native::detect::macos
