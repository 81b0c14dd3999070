// The Arch package: a copy installed under another package name is the system's to update.

#include "internal/format_code.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode ARCH_PKG_CODE;

namespace arch_pkg {
namespace {

using palevo_launcher_core::status::Origin;

bool other_package(const TovrinApp& app, const Installed& copy) {
  return copy.origin == Origin::ArchPackage && copy.package_name != app.bundle_id();
}

}  // namespace
}  // namespace arch_pkg

const FormatCode ARCH_PKG_CODE{
    .held_elsewhere = arch_pkg::other_package,
};

}  // namespace palevo_launcher_native::package_formats
