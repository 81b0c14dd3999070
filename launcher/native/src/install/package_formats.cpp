#include "palevo_launcher_native/package_formats.hpp"

#include <algorithm>

#include "internal/format_code.hpp"
#include "tovrin_log/log.hpp"

namespace palevo_launcher_native::package_formats {

// The formats' own steps, each in its file beside this one.
extern const FormatCode MSI_CODE;
extern const FormatCode PORTABLE_ZIP_CODE;
extern const FormatCode DMG_CODE;
extern const FormatCode APPIMAGE_CODE;
extern const FormatCode ARCH_PKG_CODE;
extern const FormatCode FLATPAK_CODE;

namespace {

constexpr DeveloperBuild PORTABLE_ZIP_BUILDS[] = {
    {Os::Windows, "portable_zip", "windows-x86_64-nightly.zip", true},
    {Os::MacOs, "portable_zip", "macos-aarch64-nightly.zip", true},
    {Os::FreeBsd, "portable_zip", "", true},
};
constexpr DeveloperBuild APPIMAGE_BUILDS[] = {{Os::Linux, "appimage", "linux-x86_64.AppImage", false, "-nightly.AppImage"}};
constexpr DeveloperBuild DEB_BUILDS[] = {{Os::Linux, "deb", "linux-x86_64.deb"}};
constexpr DeveloperBuild RPM_BUILDS[] = {{Os::Linux, "rpm", "linux-x86_64.rpm"}};
constexpr DeveloperBuild ARCH_PKG_BUILDS[] = {{Os::Linux, "arch_pkg", "linux-x86_64.pkg.tar.zst"}};
constexpr DeveloperBuild FLATPAK_BUILDS[] = {{Os::Linux, "flatpak", "linux-x86_64.flatpak"}};
constexpr DeveloperBuild TAR_GZ_BUILDS[] = {{Os::Linux, "tar_gz", "linux-x86_64-nightly.tar.gz", true}};

constexpr PackageFormat FORMATS[] = {
    {.kind = PackageKind::Msi,
     .origin = Origin::WindowsInstaller,
     .origin_label = "Windows Installer",
     .chosen_folder = true,
     .quit_first = true,
     .developer_builds = {},
     .code = &MSI_CODE},
    {.kind = PackageKind::PortableZip,
     .origin = std::nullopt,
     .origin_label = "",
     .chosen_folder = true,
     .kept_by_record = true,
     .developer_builds = PORTABLE_ZIP_BUILDS,
     .program_folder = true,
     .code = &PORTABLE_ZIP_CODE},
    {.kind = PackageKind::Dmg,
     .origin = Origin::AppBundle,
     .origin_label = "",
     .chosen_folder = true,
     .quit_first = true,
     .developer_builds = {},
     .code = &DMG_CODE},
    {.kind = PackageKind::AppImage,
     .origin = Origin::AppImage,
     .origin_label = "AppImage",
     .chosen_folder = true,
     .quit_first = true,
     .developer_builds = APPIMAGE_BUILDS,
     .program_folder = true,
     .code = &APPIMAGE_CODE},
    {.kind = PackageKind::Deb,
     .origin = Origin::DebianPackage,
     .origin_label = "Debian package",
     .chosen_folder = false,
     .developer_builds = DEB_BUILDS},
    {.kind = PackageKind::Rpm,
     .origin = Origin::RpmPackage,
     .origin_label = "RPM package",
     .chosen_folder = false,
     .developer_builds = RPM_BUILDS},
    {.kind = PackageKind::ArchPkg,
     .origin = Origin::ArchPackage,
     .origin_label = "Arch package",
     .chosen_folder = false,
     .arch_package = true,
     .developer_builds = ARCH_PKG_BUILDS,
     .code = &ARCH_PKG_CODE},
    {.kind = PackageKind::Flatpak,
     .origin = Origin::Flatpak,
     .origin_label = "Flatpak",
     .chosen_folder = false,
     .developer_builds = FLATPAK_BUILDS,
     .code = &FLATPAK_CODE},
    {.kind = PackageKind::TarGz,
     .origin = Origin::Outside,
     .origin_label = "",
     .chosen_folder = false,
     .developer_builds = TAR_GZ_BUILDS,
     .program_folder = true},
};

// The kinds developer builds come in, the most wanted first.
constexpr PackageKind DEVELOPER_PREFERENCE[] = {PackageKind::Flatpak,  PackageKind::Deb,   PackageKind::Rpm,
                                                PackageKind::ArchPkg,  PackageKind::AppImage, PackageKind::TarGz,
                                                PackageKind::PortableZip};

// A kind added to the platform's list has its format here too.
constexpr bool every_kind_has_one_format() {
  for (PackageKind kind : palevo_launcher_core::platform::ALL_PACKAGE_KINDS)
    if (std::ranges::count(FORMATS, kind, &PackageFormat::kind) != 1) return false;
  return std::size(FORMATS) == std::size(palevo_launcher_core::platform::ALL_PACKAGE_KINDS);
}
static_assert(every_kind_has_one_format());

// A format with developer builds is in the preference once; one without is not.
constexpr bool every_developer_format_preferred() {
  for (const PackageFormat& format : FORMATS)
    if (std::ranges::count(DEVELOPER_PREFERENCE, format.kind) != (format.developer_builds.empty() ? 0 : 1))
      return false;
  return true;
}
static_assert(every_developer_format_preferred());

constexpr FormatCode NO_CODE{};

}  // namespace

std::span<const PackageFormat> all() { return FORMATS; }

const PackageFormat& of(PackageKind kind) {
  const auto* found = std::ranges::find(FORMATS, kind, &PackageFormat::kind);
  if (found == std::end(FORMATS)) tovrin_log::fatal("palevo_launcher_native::install", "a package kind without a format");
  return *found;
}

const PackageFormat* of_origin(Origin origin) {
  const auto* found = std::ranges::find(FORMATS, std::optional(origin), &PackageFormat::origin);
  return found == std::end(FORMATS) ? nullptr : found;
}

const DeveloperBuild* developer_build(Os os, PackageKind kind) {
  const auto builds = of(kind).developer_builds;
  const auto found = std::ranges::find(builds, os, &DeveloperBuild::os);
  return found == builds.end() ? nullptr : &*found;
}

std::optional<PackageKind> developer_kind(Os os, std::string_view format) {
  for (const PackageFormat& f : FORMATS)
    for (const DeveloperBuild& build : f.developer_builds)
      if (build.os == os && build.format == format) return f.kind;
  return std::nullopt;
}

std::optional<PackageKind> portable_developer_kind(Os os) {
  for (const PackageFormat& f : FORMATS)
    if (const DeveloperBuild* build = developer_build(os, f.kind); build && build->portable) return f.kind;
  return std::nullopt;
}

std::span<const PackageKind> developer_preference() { return DEVELOPER_PREFERENCE; }

bool one_program_file(Os os, PackageKind kind) {
  const DeveloperBuild* build = developer_build(os, kind);
  return build != nullptr && !build->program.empty();
}

std::vector<PackageKind> installable_kinds() {
  std::vector<PackageKind> kinds;
  for (const PackageFormat& format : FORMATS)
    if (code_of(format).install) kinds.push_back(format.kind);
  return kinds;
}

bool must_quit_first(Origin origin) {
  if (origin == Origin::LauncherRecord) return true;
  const PackageFormat* format = of_origin(origin);
  return format != nullptr && format->quit_first;
}

const FormatCode& code_of(const PackageFormat& format) { return format.code ? *format.code : NO_CODE; }
const FormatCode& code_of(PackageKind kind) { return code_of(of(kind)); }

}  // namespace palevo_launcher_native::package_formats
