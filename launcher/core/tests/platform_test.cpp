/*
 * Checks that the choice of a download follows the caller's order of package kinds, and that the
 * names of systems, processors and package kinds have fixed spellings. Each package kind is
 * written and read back through its plain name, JSON and notation.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "palevo_launcher_core/platform.hpp"

namespace platform_test {

namespace {

using namespace palevo_launcher_core::platform;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;

constexpr std::string_view INKPAD[] = {"inkpad"};

TEST(PickAsset, ChoosesAmongTheReleasesAssets) {
  Release r;
  for (const auto n : {"inkpad_1.0.0_universal.dmg", "inkpad-1.0.0-macos-aarch64.tar.gz"})
    r.assets.push_back(Asset{std::string(n), 0, "https://x/" + std::string(n), {}});
  // The archive is second in the release but first in this preference, so the preference must
  // decide over the position.
  const PackageKind tar_first[] = {PackageKind::TarGz, PackageKind::Dmg};
  const auto picked = pick_asset(r, INKPAD, Os::MacOs, Arch::Arm64, tar_first);
  ASSERT_TRUE(picked.has_value());
  // Compares addresses: the pick points into the release's own asset list, so that release must
  // stay alive and unchanged while the pick is used.
  EXPECT_EQ(picked->asset, &r.assets[1]);
  EXPECT_EQ(picked->kind, PackageKind::TarGz);
  EXPECT_FALSE(pick_asset(Release{}, INKPAD, Os::MacOs, Arch::Arm64, tar_first).has_value());
}

TEST(PlatformNames, LabelsAndStoredKinds) {
  EXPECT_EQ((Platform{Os::MacOs, Arch::Arm64}.label()), "macOS");
  EXPECT_EQ((Platform{Os::Linux, Arch::Riscv64}.label()), "Linux RISC-V");
  EXPECT_EQ((Platform{Os::Windows, Arch::X64}.label()), "Windows x64");
  EXPECT_EQ((Platform{Os::FreeBsd, Arch::Arm64}.label()), "FreeBSD ARM64");
  EXPECT_EQ(name(Os::FreeBsd), "FreeBsd");
  EXPECT_EQ(name(Arch::Riscv64), "Riscv64");
  // Holds for a macOS build; the processor is checked only when compiling for x86-64.
  EXPECT_EQ(build_platform().os, Os::MacOs);
#if defined(__x86_64__)
  EXPECT_EQ(build_platform().arch, Arch::X64);
#endif
  // Runs over the full list, so a kind added there is covered at once.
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
  // Names are matched by exact case, and the object form takes exactly one member, holding null.
  for (const auto& bad : {nlohmann::json("dmg"), nlohmann::json("DMG"), nlohmann::json("Zip"), nlohmann::json(2),
                          nlohmann::json{{"Dmg", 1}}, nlohmann::json{{"Dmg", nullptr}, {"Msi", nullptr}}}) {
    EXPECT_FALSE(package_kind_from_json(bad).has_value()) << bad;
  }
}

}  // namespace

}  // namespace platform_test
