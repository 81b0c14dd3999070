#include "palevo_launcher_native/package_formats.hpp"

#include "internal/format_code.hpp"

namespace palevo_launcher_native::package_formats {

// The formats' own steps, each in its file beside this one.
extern const FormatCode MSI_CODE;
extern const FormatCode PORTABLE_ZIP_CODE;
extern const FormatCode DMG_CODE;
extern const FormatCode APPIMAGE_CODE;
extern const FormatCode ARCH_PKG_CODE;
extern const FormatCode FLATPAK_CODE;

namespace {

// Each format's own steps, by kind; a format with none takes every step's default.
struct Steps {
  PackageKind kind;
  const FormatCode* code = nullptr;
};

constexpr Steps STEPS[] = {
    {PackageKind::Msi, &MSI_CODE},
    {PackageKind::PortableZip, &PORTABLE_ZIP_CODE},
    {PackageKind::Dmg, &DMG_CODE},
    {PackageKind::AppImage, &APPIMAGE_CODE},
    {PackageKind::Deb},
    {PackageKind::Rpm},
    {PackageKind::ArchPkg, &ARCH_PKG_CODE},
    {PackageKind::Flatpak, &FLATPAK_CODE},
    {PackageKind::TarGz},
};

// A kind added to the table of formats has its row of steps here too, in the table's order.
constexpr bool every_kind_has_one_row() {
  if (std::size(STEPS) != std::size(palevo_launcher_core::platform::ALL_PACKAGE_KINDS)) return false;
  for (std::size_t i = 0; i < std::size(STEPS); ++i)
    if (STEPS[i].kind != palevo_launcher_core::platform::ALL_PACKAGE_KINDS[i]) return false;
  return true;
}
static_assert(every_kind_has_one_row());

constexpr FormatCode NO_CODE{};

}  // namespace

std::vector<PackageKind> installable_kinds() {
  std::vector<PackageKind> kinds;
  for (const PackageFormat& format : all())
    if (code_of(format).install) kinds.push_back(format.kind);
  return kinds;
}

const FormatCode& code_of(const PackageFormat& format) { return code_of(format.kind); }
const FormatCode& code_of(PackageKind kind) {
  const FormatCode* code = STEPS[static_cast<std::size_t>(kind)].code;
  return code ? *code : NO_CODE;
}

}  // namespace palevo_launcher_native::package_formats
