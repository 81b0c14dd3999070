// The Arch package: a copy installed under another package name is the system's to update, with
// the AUR helper or pacman.

#include "install/format_code.hpp"
#include "install/hints.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode ARCH_PKG_CODE;

namespace arch_pkg {
namespace {

using palevo_launcher_core::status::Origin;

bool other_package(const TovrinApp& app, const Installed& copy) {
  return copy.origin == Origin::ArchPackage && copy.package_name != app.bundle_id();
}

std::optional<std::string> pacman_hint(const TovrinApp& app, const Installed& copy, bool override_hints,
                                       const std::optional<std::string>& search_path) {
  if (override_hints || copy.package_name == app.bundle_id()) return std::nullopt;
  std::string package = copy.package_name.value_or(std::string(app.id));
  std::optional<std::string> repository;
  if (auto pacman = install::which("pacman", search_path)) repository = install::pacman_repository(*pacman, package);
  return install::pacman_update_hint(app, package, repository, search_path);
}

}  // namespace
}  // namespace arch_pkg

const FormatCode ARCH_PKG_CODE{
    .held_elsewhere = arch_pkg::other_package,
    .hint = arch_pkg::pacman_hint,
};

}  // namespace palevo_launcher_native::package_formats
