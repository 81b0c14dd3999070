#include <gtest/gtest.h>

#include "palevo_launcher_core/platform.hpp"

namespace platform_test {

namespace {

using namespace palevo_launcher_core::platform;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;

constexpr std::string_view INKPAD[] = {"inkpad"};
constexpr std::string_view BOTH[] = {"inkpad", "oldpad"};

std::optional<AssetName> read(std::string_view name, std::span<const std::string_view> stems = INKPAD) {
  return parse_asset_name(name, stems);
}

TEST(AssetNameGrammar, ReadableNames) {
  struct Case {
    std::string_view file;
    AssetName expected;
  };
  const Case cases[] = {
      {"inkpad-1.2.3-macos-aarch64.dmg", {"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      {"INKPAD-1.2.3-macos-aarch64.dmg", {"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      {"inkpad-1.2.3-beta.1-macos-arm64.tar.gz", {"inkpad", "1.2.3-beta.1", "macos-arm64", PackageKind::TarGz}},
      {"inkpad-1.2.3-macOS-arm64.dmg", {"inkpad", "1.2.3", "macOS-arm64", PackageKind::Dmg}},
      {"inkpad-1.2-linux-x86_64.AppImage", {"inkpad", "1.2", "linux-x86_64", PackageKind::AppImage}},
      {"inkpad-1.2.3-windows-x64-portable.zip", {"inkpad", "1.2.3", "windows-x64", PackageKind::PortableZip}},
      {"inkpad-1.2.3-linux-x86_64.pkg.tar.zst", {"inkpad", "1.2.3", "linux-x86_64", PackageKind::ArchPkg}},
      {"inkpad-1.2.3-linux-aarch64.flatpak", {"inkpad", "1.2.3", "linux-aarch64", PackageKind::Flatpak}},
      {"inkpad-1.2.3-linux-x86_64.rpm", {"inkpad", "1.2.3", "linux-x86_64", PackageKind::Rpm}},
      {"inkpad-1.2.3-linux-x86_64.deb", {"inkpad", "1.2.3", "linux-x86_64", PackageKind::Deb}},
      {"inkpad_1.2.3_x64_en-US.msi", {"inkpad", "1.2.3", "windows-x64", PackageKind::Msi}},
      {"inkpad_1.2.3_x86_64.msi", {"inkpad", "1.2.3", "windows-x64", PackageKind::Msi}},
      {"inkpad_1.2.3_x86_64_en-US.msi", {"inkpad", "1.2.3", "windows-x64", PackageKind::Msi}},
      {"inkpad_1.2.3_x86.msi", {"inkpad", "1.2.3", "windows-x86", PackageKind::Msi}},
      {"inkpad_1.2.3_aarch64-portable.zip", {"inkpad", "1.2.3", "windows-arm64", PackageKind::PortableZip}},
      {"inkpad_1.2.3_universal.dmg", {"inkpad", "1.2.3", "macos-universal", PackageKind::Dmg}},
      {"inkpad_1.2.3_arm64.dmg", {"inkpad", "1.2.3", "macos-aarch64", PackageKind::Dmg}},
      {"inkpad_1.2.3_x64.dmg", {"inkpad", "1.2.3", "macos-x86_64", PackageKind::Dmg}},
  };
  for (const auto& c : cases) {
    const auto got = read(c.file);
    ASSERT_TRUE(got.has_value()) << c.file;
    EXPECT_EQ(*got, c.expected) << c.file;
  }
  constexpr std::string_view app_stem[] = {"inkpad-app"};
  EXPECT_EQ(read("inkpad-app_1.2.3_aarch64.dmg", app_stem),
            (AssetName{"inkpad-app", "1.2.3", "macos-aarch64", PackageKind::Dmg}));
  EXPECT_EQ(read("oldpad-2.0.0-linux-x86_64.AppImage", BOTH)->stem, "oldpad");
}

TEST(AssetNameGrammar, UnreadableNames) {
  for (const auto file :
       {"inkpad-v1.2.3-macos-aarch64.dmg", "inkpad-1.2.3-aarch64.dmg", "inkpad-1.2.3-macos-aarch64.zip",
        "inkpad_1.2.3_x86.dmg", "inkpad_1.2.3_amd64.deb", "inkpad-app_1.2.3_aarch64.dmg", "inkpad_1.2.3.dmg",
        "inkpad_v1.2.3_x64.msi", "inkpad_1.2.3_x64.tar.gz", "inkpad-1.2.3-macos-aarch64.DMG", "inkpad.dmg",
        "inkpadx1.2.3-macos-aarch64.dmg", "other-1.2.3-macos-aarch64.dmg", ".dmg", "a.b", "", "-1.2.3-macos-x.dmg",
        "inkpad--macos-aarch64.dmg", "inkpad-1.2.3.4-macos-aarch64.dmg"}) {
    EXPECT_FALSE(read(file).has_value()) << file;
  }
}

TEST(AssetNameGrammar, ArchOfPlatform) {
  const std::pair<std::string_view, std::optional<Arch>> cases[] = {
      {"macos-universal", std::nullopt}, {"windows-x86", Arch::X86},      {"macos-x86_64", Arch::X64},
      {"windows-x64", Arch::X64},        {"linux-aarch64", Arch::Arm64},  {"macos-arm64", Arch::Arm64},
      {"linux-riscv64", Arch::Riscv64},  {"macos-ARM64", std::nullopt},   {"x64", Arch::X64},
  };
  for (const auto& [platform, arch] : cases) {
    EXPECT_EQ((AssetName{"s", "1", std::string(platform), PackageKind::Dmg}.arch()), arch) << platform;
  }
}

TEST(StripStemPrefix, Rules) {
  EXPECT_EQ(strip_stem_prefix("InkPad-rest", "inkpad", '-'), "rest");
  EXPECT_EQ(strip_stem_prefix("inkpad-", "inkpad", '-'), "");
  EXPECT_FALSE(strip_stem_prefix("inkpad", "inkpad", '-').has_value());
  EXPECT_FALSE(strip_stem_prefix("inkpad_x", "inkpad", '-').has_value());
  EXPECT_FALSE(strip_stem_prefix("inkpa-x", "inkpad", '-').has_value());
}

Release release_of(std::initializer_list<std::string_view> names) {
  Release r;
  for (const auto n : names) r.assets.push_back(Asset{std::string(n), 0, "https://x/" + std::string(n), {}});
  return r;
}

TEST(PickAsset, PreferredKindOutranksPlatform) {
  const Release r = release_of({"inkpad_1.0.0_universal.dmg", "inkpad-1.0.0-macos-aarch64.tar.gz"});
  const PackageKind tar_first[] = {PackageKind::TarGz, PackageKind::Dmg};
  const PackageKind dmg_first[] = {PackageKind::Dmg, PackageKind::TarGz};
  auto picked = pick_asset(r, INKPAD, Os::MacOs, Arch::Arm64, tar_first);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->asset->name, "inkpad-1.0.0-macos-aarch64.tar.gz");
  EXPECT_EQ(picked->kind, PackageKind::TarGz);
  picked = pick_asset(r, INKPAD, Os::MacOs, Arch::Arm64, dmg_first);
  EXPECT_EQ(picked->asset->name, "inkpad_1.0.0_universal.dmg");
  EXPECT_EQ(picked->kind, PackageKind::Dmg);
  // No aarch64 tarball fits an Intel Mac; the universal image does.
  picked = pick_asset(r, INKPAD, Os::MacOs, Arch::X64, tar_first);
  EXPECT_EQ(picked->asset->name, "inkpad_1.0.0_universal.dmg");
}

TEST(PickAsset, CandidateOrderAndTies) {
  const Release r = release_of({"inkpad-1.0.0-macos-x86_64.dmg", "inkpad-1.0.0-macos-arm64.dmg",
                                "inkpad-1.0.0-macos-aarch64.dmg", "inkpad-2.0.0-macos-aarch64.dmg",
                                "inkpad-1.0.0-macOS-universal.dmg", "notes.txt"});
  const PackageKind dmg[] = {PackageKind::Dmg};
  EXPECT_EQ(pick_asset(r, INKPAD, Os::MacOs, Arch::Arm64, dmg)->asset->name, "inkpad-1.0.0-macos-aarch64.dmg");
  EXPECT_EQ(pick_asset(r, INKPAD, Os::MacOs, Arch::X64, dmg)->asset->name, "inkpad-1.0.0-macos-x86_64.dmg");
  EXPECT_FALSE(pick_asset(r, INKPAD, Os::MacOs, Arch::Riscv64, dmg).has_value());
  EXPECT_FALSE(pick_asset(r, INKPAD, Os::Linux, Arch::X64, dmg).has_value());
  EXPECT_FALSE(pick_asset(r, INKPAD, Os::MacOs, Arch::Arm64, {}).has_value());
  EXPECT_FALSE(pick_asset(Release{}, INKPAD, Os::MacOs, Arch::Arm64, dmg).has_value());

  const Release win = release_of({"inkpad_1.0.0_x86.msi", "inkpad_1.0.0_x64_en-US.msi"});
  const PackageKind msi[] = {PackageKind::Msi};
  EXPECT_EQ(pick_asset(win, INKPAD, Os::Windows, Arch::Arm64, msi)->asset->name, "inkpad_1.0.0_x64_en-US.msi");
  EXPECT_EQ(pick_asset(win, INKPAD, Os::Windows, Arch::X86, msi)->asset->name, "inkpad_1.0.0_x86.msi");
  const Release linux_release = release_of({"inkpad-1.0.0-linux-riscv64.AppImage"});
  const PackageKind appimage[] = {PackageKind::AppImage};
  EXPECT_TRUE(pick_asset(linux_release, INKPAD, Os::Linux, Arch::Riscv64, appimage).has_value());
}

TEST(PlatformNames, LabelsAndStoredKinds) {
  EXPECT_EQ((Platform{Os::MacOs, Arch::Arm64}.label()), "macOS");
  EXPECT_EQ((Platform{Os::Linux, Arch::Riscv64}.label()), "Linux RISC-V");
  EXPECT_EQ((Platform{Os::Windows, Arch::X64}.label()), "Windows x64");
  EXPECT_EQ((Platform{Os::FreeBsd, Arch::Arm64}.label()), "FreeBSD ARM64");
  EXPECT_EQ(name(Os::FreeBsd), "FreeBsd");
  EXPECT_EQ(name(Arch::Riscv64), "Riscv64");
  EXPECT_EQ(build_platform().os, Os::MacOs);
#if defined(__x86_64__)
  EXPECT_EQ(build_platform().arch, Arch::X64);
#endif
  for (const PackageKind k : ALL_PACKAGE_KINDS) {
    EXPECT_EQ(package_kind_from_name(name(k)), k);
    EXPECT_EQ(package_kind_from_json(to_json(k)), k);
    EXPECT_EQ(package_kind_from_json(nlohmann::json{{std::string(name(k)), nullptr}}), k);
    EXPECT_EQ(tovrin_notation::write_compact(to_notation(k)), name(k));
    EXPECT_EQ(package_kind_from_notation(*tovrin_notation::parse(name(k))), k);
  }
  EXPECT_EQ(to_json(PackageKind::PortableZip), "PortableZip");
  for (const auto text : {"dmg", "\"Dmg\"", "Dmg(1)", "TARGZ"}) {
    EXPECT_FALSE(package_kind_from_notation(*tovrin_notation::parse(text)).has_value()) << text;
  }
  for (const auto& bad : {nlohmann::json("dmg"), nlohmann::json("DMG"), nlohmann::json("Zip"), nlohmann::json(2),
                          nlohmann::json{{"Dmg", 1}}, nlohmann::json{{"Dmg", nullptr}, {"Msi", nullptr}}}) {
    EXPECT_FALSE(package_kind_from_json(bad).has_value()) << bad;
  }
}

}  // namespace

}  // namespace platform_test
