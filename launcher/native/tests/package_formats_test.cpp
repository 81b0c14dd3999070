// The package formats as the back end reads them: what each format's row says, the developer
// builds published in it, and the orders the install and nightly roads try them in.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/platform.hpp>
#include <tovrin_platform_names/formats.hpp>

#include "install/format.hpp"

namespace package_formats_test {

namespace {

namespace formats = tovrin_platform_names;
using formats::Origin;
using formats::Os;
using formats::PackageKind;
using K = PackageKind;

// What one entry of the format table should say. The rows are filled by position and five booleans
// stand side by side, so a change in the order of these members would shift their meaning without
// a compile error.
struct Row {
  K kind;
  std::optional<Origin> origin;
  std::string_view installer;
  bool chosen_folder, quit_first, kept_by_record, arch_package, program_folder;
};

TEST(PackageFormats, EachKindsRowInTheListsOrder) {
  const Row rows[] = {
      {K::Msi, Origin::WindowsInstaller, "Windows Installer", true, true, false, false, false},
      {K::PortableZip, std::nullopt, "", true, false, true, false, true},
      {K::Dmg, Origin::AppBundle, "", true, true, false, false, false},
      {K::AppImage, Origin::AppImage, "AppImage", true, true, false, false, true},
      {K::Deb, Origin::DebianPackage, "Debian package", false, false, false, false, false},
      {K::Rpm, Origin::RpmPackage, "RPM package", false, false, false, false, false},
      {K::ArchPkg, Origin::ArchPackage, "Arch package", false, false, false, true, false},
      {K::Flatpak, Origin::Flatpak, "Flatpak", false, false, false, false, false},
      {K::TarGz, Origin::Outside, "", false, false, false, false, true},
  };
  // Stops the test on a mismatch, because the loop uses the index of a row to read FORMATS and
  // could otherwise run past its end.
  ASSERT_EQ(std::size(formats::FORMATS), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const auto& f = formats::format_of(r.kind);
    // The position is checked as well as the contents: the table's order is part of what this test
    // fixes.
    EXPECT_EQ(formats::FORMATS[i].kind, r.kind) << i;
    EXPECT_EQ(f.origin, r.origin) << i;
    EXPECT_EQ(f.installer, r.installer) << i;
    EXPECT_EQ(f.chosen_folder, r.chosen_folder) << i;
    EXPECT_EQ(f.quit_first, r.quit_first) << i;
    EXPECT_EQ(f.kept_by_record, r.kept_by_record) << i;
    EXPECT_EQ(f.arch_package, r.arch_package) << i;
    EXPECT_EQ(f.program_folder, r.program_folder) << i;
    // The portable zip has no origin, so there is nothing to look up backwards for it.
    if (r.origin) {
      // Addresses are compared, so the lookup by origin must return the very entry that the lookup
      // by kind returned, not an equal copy.
      EXPECT_EQ(formats::format_found_as(*r.origin), &f) << i;
      EXPECT_EQ(palevo_launcher_native::package_formats::of_origin(*r.origin).facts(), &f) << i;
    }
  }
  // A copy known only from the launcher's own record belongs to no single format, so both lookups
  // give null.
  EXPECT_EQ(formats::format_found_as(Origin::LauncherRecord), nullptr);
  EXPECT_EQ(palevo_launcher_native::package_formats::of_origin(Origin::LauncherRecord).facts(), nullptr);
}

TEST(PackageFormats, RunningCopiesThatMustQuitFirst) {
  const Origin quitting[] = {Origin::LauncherRecord, Origin::AppBundle, Origin::WindowsInstaller, Origin::AppImage};
  // Walks the enumeration by number from 0 up to Outside. A new origin has to be declared before
  // Outside to be covered here.
  for (int o = 0; o <= static_cast<int>(Origin::Outside); ++o) {
    const auto origin = static_cast<Origin>(o);
    EXPECT_EQ(formats::must_quit_first(origin), std::ranges::find(quitting, origin) != std::end(quitting)) << o;
  }
}

TEST(PackageFormats, TheOrdersTheRoadsTry) {
  // The disk image is the sole kind expected from the install road.
  EXPECT_EQ(palevo_launcher_native::package_formats::installable_kinds(), std::vector{K::Dmg});
  const auto& preference = formats::NIGHTLY_PREFERENCE;
  // Compared as an ordered list, so swapping two kinds fails the test too. Msi and Dmg do not
  // appear in it.
  EXPECT_EQ(std::vector(std::begin(preference), std::end(preference)),
            (std::vector{K::Flatpak, K::Deb, K::Rpm, K::ArchPkg, K::AppImage, K::TarGz, K::PortableZip}));
}

TEST(PackageFormats, DeveloperBuildsPerSystem) {
  // One published developer build. program is empty unless the build is a single program file, and
  // the loop below relies on that to predict one_program_file.
  struct Build {
    Os os;
    K kind;
    std::string_view format, suffix;
    bool portable;
    std::string_view program;
  };
  const Build builds[] = {
      {Os::Windows, K::PortableZip, "portable_zip", "windows-x86_64-nightly.zip", true, ""},
      {Os::MacOs, K::PortableZip, "portable_zip", "macos-aarch64-nightly.zip", true, ""},
      {Os::FreeBsd, K::PortableZip, "portable_zip", "", true, ""},
      {Os::Linux, K::AppImage, "appimage", "linux-x86_64.AppImage", false, "-nightly.AppImage"},
      {Os::Linux, K::Deb, "deb", "linux-x86_64.deb", false, ""},
      {Os::Linux, K::Rpm, "rpm", "linux-x86_64.rpm", false, ""},
      {Os::Linux, K::ArchPkg, "arch_pkg", "linux-x86_64.pkg.tar.zst", false, ""},
      {Os::Linux, K::Flatpak, "flatpak", "linux-x86_64.flatpak", false, ""},
      {Os::Linux, K::TarGz, "tar_gz", "linux-x86_64-nightly.tar.gz", true, ""},
  };
  // Goes through each pair of system and format, not only the pairs in the table. With nine
  // formats that makes 36 pairs, of which nine have a build.
  for (const Os os : {Os::Windows, Os::MacOs, Os::Linux, Os::FreeBsd}) {
    for (const auto& format : formats::FORMATS) {
      // Stays null for a pair that is not in the table, such as Deb on Windows, and nightly_format
      // must then return null as well.
      const Build* want = nullptr;
      for (const Build& b : builds)
        if (b.os == os && b.kind == format.kind) want = &b;
      const auto* build = formats::nightly_format(os, format.kind);
      // Has to be an ASSERT: the lines below dereference build once want is known to be set.
      ASSERT_EQ(build != nullptr, want != nullptr) << palevo_launcher_core::platform::name(format.kind) << " on "
                                                 << palevo_launcher_core::platform::name(os);
      if (want == nullptr) continue;
      EXPECT_EQ(build->format, want->format);
      EXPECT_EQ(build->suffix, want->suffix);
      EXPECT_EQ(build->portable, want->portable);
      EXPECT_EQ(build->program, want->program);
      // The way back: the format's name on this system must lead to the same kind again.
      EXPECT_EQ(formats::nightly_kind(os, want->format), format.kind);
      EXPECT_EQ(formats::one_program_file(os, format.kind), !want->program.empty());
    }
  }
  // On Linux the tarball is the one build marked portable in the table, while macOS uses the zip.
  EXPECT_EQ(formats::portable_nightly_kind(Os::Linux), K::TarGz);
  EXPECT_EQ(formats::portable_nightly_kind(Os::MacOs), K::PortableZip);
  // The name "deb" is known, but only on Linux; elsewhere it gives no kind.
  EXPECT_EQ(formats::nightly_kind(Os::MacOs, "deb"), std::nullopt);
}

}  // namespace

}  // namespace package_formats_test
