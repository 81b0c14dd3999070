/*
 * Tests the reading of package file names and the choice of one package from a list. The grammar
 * tests run tables of names through parse_asset_name, arch and strip_stem_prefix, with an empty
 * result standing for a refused name. The choice tests build lists with files and go through
 * picked, which calls pick_asset with the stem "inkpad" and hands back the chosen file's name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_platform_names/asset_names.hpp"

namespace asset_names_test {
namespace {

using namespace tovrin_platform_names;

constexpr std::string_view INKPAD[] = {"inkpad"};
// Two stems, so a file of the second one is reached only after the first has failed to match.
constexpr std::string_view BOTH[] = {"inkpad", "oldpad"};
// The dash belongs to the stem here, while with INKPAD alone the same file name leaves "app" at
// the front of the rest.
constexpr std::string_view INKPAD_APP[] = {"inkpad-app"};
constexpr std::string_view LAUNCHER[] = {"palevo-launcher"};
// The first stem matches no case's file, which shows that the reader goes on to the next stem
// instead of giving up.
constexpr std::string_view FORMER_FIRST[] = {"old-name", "palevo-launcher"};

// Every name form the launcher's apps and its own update meet, read with one grammar.
TEST(AssetNameGrammar, OneTableOfNameForms) {
  struct Case {
    std::string_view file;
    std::span<const std::string_view> stems;
    std::optional<AssetName> expected;
  };
  // Some refusals, traced: "inkpad-1.2.3-aarch64.dmg" leaves "1.2.3-aarch64", whose single dash
  // can't part both a system and a processor from the version.
  // "palevo-launcher-0.21.0-portable.zip" loses its whole ending and leaves "0.21.0" with no
  // platform. "inkpad_1.2.3.dmg" has no second underscore, so no processor.
  // "inkpad_1.2.3_x64.tar.gz" has a known processor, but its kind has no platforms in the
  // underscore form.
  const Case cases[] = {
      // Dash form, every kind.
      {"inkpad-1.2.3-macos-aarch64.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      {"inkpad-1.2.3-beta.1-macos-arm64.tar.gz", INKPAD,
       AssetName{"inkpad", "1.2.3-beta.1", "macos-arm64", PackageKind::TarGz}},
      {"inkpad-1.2-linux-x86_64.AppImage", INKPAD, AssetName{"inkpad", "1.2", "linux-x86_64", PackageKind::AppImage}},
      {"inkpad-1.2.3-windows-x64-portable.zip", INKPAD,
       AssetName{"inkpad", "1.2.3", "windows-x64", PackageKind::PortableZip}},
      {"inkpad-1.2.3-linux-x86_64.pkg.tar.zst", INKPAD,
       AssetName{"inkpad", "1.2.3", "linux-x86_64", PackageKind::ArchPkg}},
      {"inkpad-1.2.3-linux-aarch64.flatpak", INKPAD, AssetName{"inkpad", "1.2.3", "linux-aarch64", PackageKind::Flatpak}},
      {"inkpad-1.2.3-linux-x86_64.rpm", INKPAD, AssetName{"inkpad", "1.2.3", "linux-x86_64", PackageKind::Rpm}},
      {"inkpad-1.2.3-linux-x86_64.deb", INKPAD, AssetName{"inkpad", "1.2.3", "linux-x86_64", PackageKind::Deb}},
      {"palevo-launcher-0.21.0-macos-arm64.dmg", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "macos-arm64", PackageKind::Dmg}},
      {"palevo-launcher-0.21.0-beta.1-linux-x86_64.tar.gz", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0-beta.1", "linux-x86_64", PackageKind::TarGz}},
      {"palevo-launcher-0.21.0-windows-x64-portable.zip", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "windows-x64", PackageKind::PortableZip}},
      // Mixed case: the stem matches without regard to case and comes back as the caller wrote it;
      // the platform is kept as written (and so is never picked).
      {"INKPAD-1.2.3-macos-aarch64.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      {"Palevo-Launcher-0.21.0-macos-arm64.dmg", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "macos-arm64", PackageKind::Dmg}},
      {"Palevo-Launcher_0.21.0_universal.dmg", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "macos-universal", PackageKind::Dmg}},
      {"inkpad-1.2.3-macOS-arm64.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macOS-arm64", PackageKind::Dmg}},
      // Underscore form: Windows installers and disk images.
      {"inkpad_1.2.3_x64_en-US.msi", INKPAD, AssetName{"inkpad", "1.2.3", "windows-x64", PackageKind::Msi}},
      {"inkpad_1.2.3_x86_64.msi", INKPAD, AssetName{"inkpad", "1.2.3", "windows-x64", PackageKind::Msi}},
      {"inkpad_1.2.3_x86_64_en-US.msi", INKPAD, AssetName{"inkpad", "1.2.3", "windows-x64", PackageKind::Msi}},
      {"inkpad_1.2.3_x86.msi", INKPAD, AssetName{"inkpad", "1.2.3", "windows-x86", PackageKind::Msi}},
      {"inkpad_1.2.3_aarch64-portable.zip", INKPAD,
       AssetName{"inkpad", "1.2.3", "windows-arm64", PackageKind::PortableZip}},
      {"inkpad_1.2.3_universal.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macos-universal", PackageKind::Dmg}},
      {"inkpad_1.2.3_x64.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macos-x86_64", PackageKind::Dmg}},
      {"palevo-launcher_0.21.0_x64_en-US.msi", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "windows-x64", PackageKind::Msi}},
      // An underscore disk image naming arm64 reads as aarch64, as the other spelling does.
      {"inkpad_1.2.3_arm64.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      {"palevo-launcher_0.21.0_arm64.dmg", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "macos-aarch64", PackageKind::Dmg}},
      {"inkpad_1.2.3_aarch64.dmg", INKPAD, AssetName{"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      // What follows the processor token is not read.
      {"palevo-launcher_0.21.0_x64_en-.msi", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "windows-x64", PackageKind::Msi}},
      {"palevo-launcher_0.21.0_x64_en_US.msi", LAUNCHER,
       AssetName{"palevo-launcher", "0.21.0", "windows-x64", PackageKind::Msi}},
      // A stem with a dash in it: the dash form fails and, its prefix having matched, stops there.
      {"inkpad-app_1.2.3_aarch64.dmg", INKPAD, std::nullopt},
      {"inkpad-app_1.2.3_aarch64.dmg", INKPAD_APP,
       AssetName{"inkpad-app", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      // Stems in list order.
      {"oldpad-2.0.0-linux-x86_64.AppImage", BOTH, AssetName{"oldpad", "2.0.0", "linux-x86_64", PackageKind::AppImage}},
      {"palevo-launcher-1.0.0-linux-x86_64.deb", FORMER_FIRST,
       AssetName{"palevo-launcher", "1.0.0", "linux-x86_64", PackageKind::Deb}},
      // No asset name.
      {"inkpad-v1.2.3-macos-aarch64.dmg", INKPAD, std::nullopt},
      {"palevo-launcher-v0.21.0-macos-arm64.dmg", LAUNCHER, std::nullopt},
      {"inkpad-1.2.3-aarch64.dmg", INKPAD, std::nullopt},
      {"inkpad-1.2.3-macos-aarch64.zip", INKPAD, std::nullopt},
      {"palevo-launcher-0.21.0-macos-arm64.zip", LAUNCHER, std::nullopt},
      {"palevo-launcher-0.21.0-portable.zip", LAUNCHER, std::nullopt},
      {"inkpad_1.2.3_x86.dmg", INKPAD, std::nullopt},
      {"inkpad_1.2.3_amd64.deb", INKPAD, std::nullopt},
      {"palevo-launcher_0.21.0_ppc.dmg", LAUNCHER, std::nullopt},
      {"palevo-launcher_0.21.0_linux.tar.gz", LAUNCHER, std::nullopt},
      {"inkpad_1.2.3.dmg", INKPAD, std::nullopt},
      {"inkpad_v1.2.3_x64.msi", INKPAD, std::nullopt},
      {"inkpad_1.2.3_x64.tar.gz", INKPAD, std::nullopt},
      {"inkpad-1.2.3-macos-aarch64.DMG", INKPAD, std::nullopt},
      {"inkpad.dmg", INKPAD, std::nullopt},
      {"inkpadx1.2.3-macos-aarch64.dmg", INKPAD, std::nullopt},
      {"other-1.2.3-macos-aarch64.dmg", INKPAD, std::nullopt},
      {"-1.2.3-macos-x.dmg", INKPAD, std::nullopt},
      {"inkpad--macos-aarch64.dmg", INKPAD, std::nullopt},
      {"inkpad-1.2.3.4-macos-aarch64.dmg", INKPAD, std::nullopt},
      {".dmg", INKPAD, std::nullopt},
      {"x.a", LAUNCHER, std::nullopt},
      {"a.b", INKPAD, std::nullopt},
      {"", INKPAD, std::nullopt},
  };
  // The file name is printed with a failure, as the line number is the same for every case. EXPECT
  // lets the remaining cases run.
  for (const auto& c : cases) EXPECT_EQ(parse_asset_name(c.file, c.stems), c.expected) << c.file;
}

TEST(AssetNameGrammar, ArchOfPlatform) {
  // Only the text after the last dash counts, and its case matters: "macos-ARM64" gives none,
  // while a bare "x64" without a dash is read whole. "macos-universal" names no single processor,
  // so it gives none too.
  const std::pair<std::string_view, std::optional<Arch>> cases[] = {
      {"macos-universal", std::nullopt}, {"windows-x86", Arch::X86},     {"macos-x86_64", Arch::X64},
      {"windows-x64", Arch::X64},        {"linux-aarch64", Arch::Arm64}, {"macos-arm64", Arch::Arm64},
      {"linux-riscv64", Arch::Riscv64},  {"macos-ARM64", std::nullopt},  {"x64", Arch::X64},
  };
  for (const auto& [platform, arch] : cases) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The stem, version and kind are fillers, since arch reads only the platform.
    EXPECT_EQ((AssetName{"s", "1", std::string(platform), PackageKind::Dmg}.arch()), arch) << platform;
  }
}

TEST(AssetNameGrammar, StripStemPrefix) {
  EXPECT_EQ(strip_stem_prefix("InkPad-rest", "inkpad", '-'), "rest");
  // An empty rest is still a match, unlike the next three, which give no value.
  EXPECT_EQ(strip_stem_prefix("inkpad-", "inkpad", '-'), "");
  // Text as long as the stem has no room for the separator.
  EXPECT_FALSE(strip_stem_prefix("inkpad", "inkpad", '-').has_value());
  EXPECT_FALSE(strip_stem_prefix("inkpad_x", "inkpad", '-').has_value());
  // The text is long enough, but position 6 holds "x" where the separator should stand.
  EXPECT_FALSE(strip_stem_prefix("inkpa-x", "inkpad", '-').has_value());
}

// The choice tests need nothing of a listed file but its name.
struct File {
  std::string name;
};

// Copies each name into a string of its own, so the list doesn't depend on the texts it was built
// from.
std::vector<File> files(std::initializer_list<std::string_view> names) {
  std::vector<File> out;
  for (const auto n : names) out.push_back(File{std::string(n)});
  return out;
}

// Gives the chosen name as a string of its own, so the result stays valid when the list was a
// temporary, as in some calls below. None means nothing in the list fitted.
std::optional<std::string> picked(const std::vector<File>& list, Os os, Arch arch, std::span<const PackageKind> kinds,
                                  std::optional<PackageKind> want_kind = std::nullopt) {
  const auto got = pick_asset(std::span<const File>(list), INKPAD, os, arch, kinds);
  if (!got) return std::nullopt;
  if (want_kind) {
    // The kind is compared only after a file was chosen; an empty choice shows up in the caller's
    // comparison of names. EXPECT is needed here, as ASSERT can't be used in a function that
    // returns a value.
    EXPECT_EQ(got->kind, *want_kind);
  }
  return got->asset->name;
}

TEST(PickAsset, PreferredKindOutranksPlatform) {
  // Both files fit an Arm64 Mac, one by its universal platform and one by its own processor, so
  // the order of kinds has to decide between them.
  const auto list = files({"inkpad_1.0.0_universal.dmg", "inkpad-1.0.0-macos-aarch64.tar.gz"});
  const PackageKind tar_first[] = {PackageKind::TarGz, PackageKind::Dmg};
  const PackageKind dmg_first[] = {PackageKind::Dmg, PackageKind::TarGz};
  // The tarball has kind position 0 and the image 1, so the tarball wins even though a universal
  // platform ranks ahead of aarch64. Swapping the kinds in the next check swaps the result.
  EXPECT_EQ(picked(list, Os::MacOs, Arch::Arm64, tar_first, PackageKind::TarGz), "inkpad-1.0.0-macos-aarch64.tar.gz");
  EXPECT_EQ(picked(list, Os::MacOs, Arch::Arm64, dmg_first, PackageKind::Dmg), "inkpad_1.0.0_universal.dmg");
  // No aarch64 tarball fits an Intel Mac; the universal image does.
  EXPECT_EQ(picked(list, Os::MacOs, Arch::X64, tar_first, PackageKind::Dmg), "inkpad_1.0.0_universal.dmg");
}

TEST(PickAsset, CandidateOrderAndTies) {
  // The two 1.0.0 files for arm64 and aarch64 differ in spelling only, the 2.0.0 file ties with
  // the aarch64 one, and "macOS-universal" would win if the platform's case were ignored. The text
  // file has to be passed over without ending the search.
  const auto list = files({"inkpad-1.0.0-macos-x86_64.dmg", "inkpad-1.0.0-macos-arm64.dmg",
                           "inkpad-1.0.0-macos-aarch64.dmg", "inkpad-2.0.0-macos-aarch64.dmg",
                           "inkpad-1.0.0-macOS-universal.dmg", "notes.txt"});
  const PackageKind dmg[] = {PackageKind::Dmg};
  // The aarch64 spelling beats arm64 although it is listed later. Against the 2.0.0 file both
  // positions are equal, so the earlier entry stays; the version plays no part in the choice.
  EXPECT_EQ(picked(list, Os::MacOs, Arch::Arm64, dmg), "inkpad-1.0.0-macos-aarch64.dmg");
  EXPECT_EQ(picked(list, Os::MacOs, Arch::X64, dmg), "inkpad-1.0.0-macos-x86_64.dmg");
  // No file is chosen if any one condition fails: here the processor, then the system, then an
  // empty list of kinds, then an empty list of files.
  EXPECT_FALSE(picked(list, Os::MacOs, Arch::Riscv64, dmg));
  EXPECT_FALSE(picked(list, Os::Linux, Arch::X64, dmg));
  EXPECT_FALSE(picked(list, Os::MacOs, Arch::Arm64, {}));
  EXPECT_FALSE(picked({}, Os::MacOs, Arch::Arm64, dmg));
  // A universal image outranks a processor's own, wherever it is listed.
  EXPECT_EQ(picked(files({"inkpad-1.0.0-macos-arm64.dmg", "inkpad-1.0.0-macos-universal.dmg"}), Os::MacOs, Arch::Arm64,
                   dmg),
            "inkpad-1.0.0-macos-universal.dmg");

  // The x86 installer is listed first on purpose, so taking the first file that fits by kind would
  // fail the Arm64 check below.
  const auto win = files({"inkpad_1.0.0_x86.msi", "inkpad_1.0.0_x64_en-US.msi"});
  const PackageKind msi[] = {PackageKind::Msi};
  // There is no arm64 installer in the list, and an Arm64 Windows falls back to the x64 one.
  EXPECT_EQ(picked(win, Os::Windows, Arch::Arm64, msi), "inkpad_1.0.0_x64_en-US.msi");
  // An x86 system takes only the x86 installer from this list, since the x64 one would not be a
  // fit.
  EXPECT_EQ(picked(win, Os::Windows, Arch::X86, msi), "inkpad_1.0.0_x86.msi");
  const PackageKind appimage[] = {PackageKind::AppImage};
  // Only the presence of a result is checked, which is enough with a single file in the list.
  EXPECT_TRUE(picked(files({"inkpad-1.0.0-linux-riscv64.AppImage"}), Os::Linux, Arch::Riscv64, appimage));
}

}  // namespace
}  // namespace asset_names_test
