#pragma once
// The package formats release files come in, one row each of one table that the launcher's window
// and back end both read: the names a format is stored and shown under and how its files end, the
// origin a copy found in it is detected as and how its removal is worded, what each system does
// with it, and the nightly builds published in it. The back end keeps each format's own steps,
// keyed by kind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tovrin_platform_names/platform_names.hpp"

namespace tovrin_platform_names {

// The table's rows come in this order.
enum class PackageKind : std::uint8_t { Msi, PortableZip, Dmg, AppImage, Deb, Rpm, ArchPkg, Flatpak, TarGz };

// Where an installed copy was found. Past AppBundle only other platforms' detection gives them.
enum class Origin : std::uint8_t {
  LauncherRecord = 0,  // the launcher's own install record, which names the copy's format
  AppBundle = 1,       // a macOS app bundle read from disk
  WindowsInstaller = 2,
  DebianPackage = 3,
  RpmPackage = 4,
  ArchPackage = 5,
  Flatpak = 6,
  AppImage = 7,
  Outside = 8,  // installed outside the launcher
};

// Whether a number is an origin's. The switch names each, with no default: an origin added above
// does not compile (-Wswitch) until it is named here too, and then formats.cpp checks that it is
// numbered next and is one format's.
constexpr bool is_origin(std::uint8_t number) {
  switch (static_cast<Origin>(number)) {
    case Origin::LauncherRecord:
    case Origin::AppBundle:
    case Origin::WindowsInstaller:
    case Origin::DebianPackage:
    case Origin::RpmPackage:
    case Origin::ArchPackage:
    case Origin::Flatpak:
    case Origin::AppImage:
    case Origin::Outside: return true;
  }
  return false;
}

// What a system does with a format, as the bits of `OnSystem::uses`.
namespace use {
// A release's files are matched against it: downloads, sizes and the version picker.
inline constexpr std::uint8_t ASSETS = 1U << 0;
// The launcher itself ships in it.
inline constexpr std::uint8_t LAUNCHER = 1U << 1;
// The release facts name it under "Download".
inline constexpr std::uint8_t FACTS = 1U << 2;
// A fresh install may take it before any preference.
inline constexpr std::uint8_t FRESH = 1U << 3;
// A copy found as the format's origin is updated in it.
inline constexpr std::uint8_t FOUND = 1U << 4;
// A copy the launcher's record names is updated in it.
inline constexpr std::uint8_t RECORDED = 1U << 5;
}  // namespace use

struct OnSystem {
  Os os;
  std::uint8_t uses = 0;
  // Its place among the kinds "Install new apps as" offers there, from 1; 0: not offered.
  std::uint8_t choice = 0;
};

// One system's nightly builds in a format.
struct NightlyFormat {
  Os os;
  // The build descriptor's name for the format: "deb", "portable_zip".
  std::string_view format;
  // What follows "{id}-{version}-" in the build's file name; empty when no build of this system is
  // taken in the format, though it is the system's own.
  std::string_view suffix;
  // The form a nightly build of this system is kept in once installed.
  bool portable = false;
  // What the installed build's program is named after the app id; empty: the profile's own
  // executable.
  std::string_view program = {};
};

struct PackageFormat {
  PackageKind kind;
  // The variant name written into stored forms and lookup keys: "PortableZip".
  std::string_view name;
  // The words people read, in English: "Installer (.msi)". The window shows them translated.
  std::string_view label;
  // How its release files end, as the asset-name grammar reads them; the longest ending that
  // matches tells the kind.
  std::string_view ending;
  // How a copy in it is found on the system when the launcher has no record of it.
  std::optional<Origin> origin;
  // How a refused removal names that copy's installer: "Debian package"; empty when the launcher
  // removes such copies itself or names no installer.
  std::string_view installer = {};
  // The window's words for uninstalling such a copy, in English; empty: the app is just removed.
  std::string_view removal = {};
  // Such a copy is the system's package, which can't go back to an older version.
  bool system_package = false;
  // Going back over such a copy runs an older release's own installer, so that release must still
  // be published to be put back; a pre-release of the installed version may stand in for it.
  bool restore_point = false;
  // Such a copy was installed outside the launcher, which neither updates nor removes it.
  bool outside = false;
  // Only an app with a signing team is offered in it: without one the signature check would fail.
  bool signing_team = false;
  // A fresh install may go to a folder the user chose.
  bool chosen_folder = false;
  // A running copy must quit before it is replaced or removed.
  bool quit_first = false;
  // A recorded copy with no copy found is updated in the format, in its default place.
  bool kept_by_record = false;
  // Installable wherever the system's Arch package tools are found, whatever kinds it lists.
  bool arch_package = false;
  // A nightly build in it is unpacked into the channel's own program folder.
  bool program_folder = false;
  std::span<const OnSystem> systems = {};
  std::span<const NightlyFormat> nightly_formats = {};
};

namespace format_rows {

constexpr std::uint8_t EVERYWHERE = use::ASSETS | use::LAUNCHER | use::FACTS | use::FRESH;

inline constexpr std::string_view PACKAGE_MANAGER_REMOVES =
    "Your system's package manager will remove it, and may ask for your password. Your documents and settings stay.";

inline constexpr OnSystem MSI_ON[] = {{Os::Windows, EVERYWHERE | use::FOUND, 1}};
inline constexpr OnSystem PORTABLE_ZIP_ON[] = {{Os::Windows, EVERYWHERE | use::RECORDED, 2}};
inline constexpr OnSystem DMG_ON[] = {{Os::MacOs, EVERYWHERE | use::FOUND | use::RECORDED}};
inline constexpr OnSystem APPIMAGE_ON[] = {{Os::Linux, use::ASSETS | use::LAUNCHER | use::FACTS | use::FOUND, 5}};
inline constexpr OnSystem DEB_ON[] = {{Os::Linux, use::ASSETS | use::LAUNCHER, 1}};
inline constexpr OnSystem RPM_ON[] = {{Os::Linux, use::ASSETS, 2}};
inline constexpr OnSystem ARCH_PKG_ON[] = {{Os::Linux, use::ASSETS, 3}};
inline constexpr OnSystem FLATPAK_ON[] = {{Os::Linux, use::ASSETS, 4}};
inline constexpr OnSystem TAR_GZ_ON[] = {{Os::Linux, use::ASSETS | use::FACTS}, {Os::FreeBsd, EVERYWHERE}};

inline constexpr NightlyFormat PORTABLE_ZIP_BUILDS[] = {
    {Os::Windows, "portable_zip", "windows-x86_64-nightly.zip", true},
    {Os::MacOs, "portable_zip", "macos-aarch64-nightly.zip", true},
    {Os::FreeBsd, "portable_zip", "", true},
};
inline constexpr NightlyFormat APPIMAGE_BUILDS[] = {
    {Os::Linux, "appimage", "linux-x86_64.AppImage", false, "-nightly.AppImage"}};
inline constexpr NightlyFormat DEB_BUILDS[] = {{Os::Linux, "deb", "linux-x86_64.deb"}};
inline constexpr NightlyFormat RPM_BUILDS[] = {{Os::Linux, "rpm", "linux-x86_64.rpm"}};
inline constexpr NightlyFormat ARCH_PKG_BUILDS[] = {{Os::Linux, "arch_pkg", "linux-x86_64.pkg.tar.zst"}};
inline constexpr NightlyFormat FLATPAK_BUILDS[] = {{Os::Linux, "flatpak", "linux-x86_64.flatpak"}};
inline constexpr NightlyFormat TAR_GZ_BUILDS[] = {{Os::Linux, "tar_gz", "linux-x86_64-nightly.tar.gz", true}};

}  // namespace format_rows

inline constexpr PackageFormat FORMATS[] = {
    {.kind = PackageKind::Msi,
     .name = "Msi",
     .label = "Installer (.msi)",
     .ending = ".msi",
     .origin = Origin::WindowsInstaller,
     .installer = "Windows Installer",
     .removal = "Windows will remove it like any installed program. Your documents and settings stay.",
     .restore_point = true,
     .chosen_folder = true,
     .quit_first = true,
     .systems = format_rows::MSI_ON},
    {.kind = PackageKind::PortableZip,
     .name = "PortableZip",
     .label = "Portable (.zip)",
     .ending = "-portable.zip",
     .origin = std::nullopt,
     .chosen_folder = true,
     .kept_by_record = true,
     .program_folder = true,
     .systems = format_rows::PORTABLE_ZIP_ON,
     .nightly_formats = format_rows::PORTABLE_ZIP_BUILDS},
    {.kind = PackageKind::Dmg,
     .name = "Dmg",
     .label = "Disk image (.dmg)",
     .ending = ".dmg",
     .origin = Origin::AppBundle,
     .removal = "The app will be moved to the Trash. Your documents and settings stay.",
     .signing_team = true,
     .chosen_folder = true,
     .quit_first = true,
     .systems = format_rows::DMG_ON},
    {.kind = PackageKind::AppImage,
     .name = "AppImage",
     .label = "AppImage",
     .ending = ".AppImage",
     .origin = Origin::AppImage,
     .installer = "AppImage",
     .chosen_folder = true,
     .quit_first = true,
     .program_folder = true,
     .systems = format_rows::APPIMAGE_ON,
     .nightly_formats = format_rows::APPIMAGE_BUILDS},
    {.kind = PackageKind::Deb,
     .name = "Deb",
     .label = "Debian package (.deb)",
     .ending = ".deb",
     .origin = Origin::DebianPackage,
     .installer = "Debian package",
     .removal = format_rows::PACKAGE_MANAGER_REMOVES,
     .system_package = true,
     .systems = format_rows::DEB_ON,
     .nightly_formats = format_rows::DEB_BUILDS},
    {.kind = PackageKind::Rpm,
     .name = "Rpm",
     .label = "RPM package (.rpm)",
     .ending = ".rpm",
     .origin = Origin::RpmPackage,
     .installer = "RPM package",
     .removal = format_rows::PACKAGE_MANAGER_REMOVES,
     .system_package = true,
     .systems = format_rows::RPM_ON,
     .nightly_formats = format_rows::RPM_BUILDS},
    {.kind = PackageKind::ArchPkg,
     .name = "ArchPkg",
     .label = "Arch package (.pkg.tar.zst)",
     .ending = ".pkg.tar.zst",
     .origin = Origin::ArchPackage,
     .installer = "Arch package",
     .removal = format_rows::PACKAGE_MANAGER_REMOVES,
     .system_package = true,
     .arch_package = true,
     .systems = format_rows::ARCH_PKG_ON,
     .nightly_formats = format_rows::ARCH_PKG_BUILDS},
    {.kind = PackageKind::Flatpak,
     .name = "Flatpak",
     .label = "Flatpak bundle",
     .ending = ".flatpak",
     .origin = Origin::Flatpak,
     .installer = "Flatpak",
     .systems = format_rows::FLATPAK_ON,
     .nightly_formats = format_rows::FLATPAK_BUILDS},
    {.kind = PackageKind::TarGz,
     .name = "TarGz",
     .label = "Tarball (.tar.gz)",
     .ending = ".tar.gz",
     .origin = Origin::Outside,
     .outside = true,
     .program_folder = true,
     .systems = format_rows::TAR_GZ_ON,
     .nightly_formats = format_rows::TAR_GZ_BUILDS},
};

inline constexpr std::size_t KIND_COUNT = std::size(FORMATS);

// The kinds nightly builds come in, the most wanted first.
inline constexpr PackageKind NIGHTLY_PREFERENCE[] = {PackageKind::Flatpak,    PackageKind::Deb,      PackageKind::Rpm,
                                                     PackageKind::ArchPkg,    PackageKind::AppImage, PackageKind::TarGz,
                                                     PackageKind::PortableZip};

// Every kind, in the table's order.
inline constexpr std::array<PackageKind, KIND_COUNT> ALL_PACKAGE_KINDS = [] {
  std::array<PackageKind, KIND_COUNT> kinds{};
  for (std::size_t i = 0; i < KIND_COUNT; ++i) kinds[i] = FORMATS[i].kind;
  return kinds;
}();

// The row of a kind (formats.cpp checks that each row stands at its kind's place).
constexpr const PackageFormat& format_of(PackageKind kind) { return FORMATS[static_cast<std::size_t>(kind)]; }

// The row a copy of that origin is in; none for the launcher's own record, whose entry names it.
constexpr const PackageFormat* format_found_as(Origin origin) {
  for (const PackageFormat& format : FORMATS)
    if (format.origin == origin) return &format;
  return nullptr;
}

// The variant names written into stored forms and lookup keys, and the words people read; empty
// for a value that is no kind.
constexpr std::string_view name(PackageKind kind) {
  return static_cast<std::size_t>(kind) < KIND_COUNT ? format_of(kind).name : std::string_view();
}
constexpr std::string_view label(PackageKind kind) {
  return static_cast<std::size_t>(kind) < KIND_COUNT ? format_of(kind).label : std::string_view();
}

// What `os` does with the format; nothing when the format isn't its own. (Compile-time callers
// compare no addresses: an inline table's address isn't a constant to the compiler.)
constexpr OnSystem on_system(const PackageFormat& format, Os os) {
  for (const OnSystem& on : format.systems)
    if (on.os == os) return on;
  return {os};
}

// Some of the kinds, at most one of each, in a fixed room.
struct KindList {
  std::array<PackageKind, KIND_COUNT> kinds{};
  std::size_t size = 0;
  constexpr std::span<const PackageKind> view() const { return {kinds.data(), size}; }
};

// The kinds `os` uses in every way `uses` names, in the table's order.
constexpr KindList kinds_on(Os os, std::uint8_t uses) {
  KindList list;
  for (const PackageFormat& format : FORMATS)
    if (const OnSystem on = on_system(format, os); on.uses != 0 && (on.uses & uses) == uses)
      list.kinds[list.size++] = format.kind;
  return list;
}

// The kinds "Install new apps as" offers on `os`, in their order.
constexpr KindList choices_on(Os os) {
  KindList list;
  for (std::size_t place = 1; place <= KIND_COUNT; ++place)
    for (const PackageFormat& format : FORMATS)
      if (on_system(format, os).choice == place) list.kinds[list.size++] = format.kind;
  return list;
}

// The system's nightly builds in that kind, or none when its nightly builds never come in it.
const NightlyFormat* nightly_format(Os os, PackageKind kind);
// The kind a nightly build descriptor of that system names by its format text.
std::optional<PackageKind> nightly_kind(Os os, std::string_view format);
// The kind an installed nightly build of that system is kept in.
std::optional<PackageKind> portable_nightly_kind(Os os);
// An installed nightly build of that system and kind is its one program file.
bool one_program_file(Os os, PackageKind kind);

// A running copy of that origin must quit before it is replaced or removed.
bool must_quit_first(Origin origin);

}  // namespace tovrin_platform_names
