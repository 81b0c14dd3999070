/*
 * Describes an installation as a variant whose alternatives carry the path a replacement acts on,
 * and declares the functions that work one out from an executable's path and the file system
 * around it. An absent Install means the running copy must not replace itself. The constants name
 * the files that give away a build tree, and the limit that keeps folder scans short.
 */
#pragma once
// How the running launcher was installed, and whether it may replace itself.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrin_update/app.hpp"
#include "tovrin_update/platform.hpp"
#include "tovrin_update/version.hpp"

namespace tovrin_update::self_update {

struct MacApp {
  std::filesystem::path bundle;
  bool operator==(const MacApp&) const = default;
};
struct MsiInstall {
  std::filesystem::path path;
  bool operator==(const MsiInstall&) const = default;
};
struct PortableInstall {
  std::filesystem::path path;
  bool operator==(const PortableInstall&) const = default;
};
struct AppImageInstall {
  std::filesystem::path path;
  bool operator==(const AppImageInstall&) const = default;
};
// Carries its kind because the path alone doesn't tell it; package_kind hands it back unchanged.
struct PackageInstall {
  std::filesystem::path path;
  platform::PackageKind kind;
  bool operator==(const PackageInstall&) const = default;
};
struct FlatpakInstall {
  bool operator==(const FlatpakInstall&) const = default;
};
struct Standalone {
  std::filesystem::path executable;
  bool operator==(const Standalone&) const = default;
};
using Install = std::variant<MacApp, MsiInstall, PortableInstall, AppImageInstall, PackageInstall, FlatpakInstall, Standalone>;

// The package kind whose release file replaces an install.
platform::PackageKind package_kind(const Install& install);

}  // namespace tovrin_update::self_update

namespace tovrin_update::self_update::detect {

// Build markers of the project's tool chain (CMake with Ninja) and of its test archive.
inline constexpr std::string_view BUILD_INFO_FILE = "CMakeCache.txt";
inline constexpr std::string_view PROFILE_LOCK_FILE = "build.ninja";
// Counts only beside folders named "deps" and "build", while the file above is enough alone.
inline constexpr std::string_view PROFILE_FINGERPRINT_FOLDER = "CMakeFiles";
inline constexpr std::string_view TEST_ARCHIVE_METADATA = "Testing/archive-metadata.json";

// Directory entries one scan may read; what lies beyond goes unexamined.
inline constexpr std::size_t SCAN_BUDGET = 4096;

std::optional<Install> current(const app::App& app);
bool is_self_updating(const app::App& app);
// With `dev_override`, build trees are accepted and the permission checks skipped, but
// package-manager locations are still refused.
std::optional<Install> current_at(const app::App& app, const std::filesystem::path& executable, bool dev_override);
bool can_replace_share(const app::App& app, const std::filesystem::path& executable);
std::optional<std::filesystem::path> prefix_with_share(std::string_view app_id, const std::filesystem::path& folder);
// Appends to `out` without clearing it.
void walk_folders(const std::filesystem::path& root, std::vector<std::filesystem::path>& out);
std::optional<version::Version> current_version(const app::App& app, std::string_view built_in);
std::string pretend_var(std::string_view app_id);

}  // namespace tovrin_update::self_update::detect
