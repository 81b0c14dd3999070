#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/log_capture.hpp>
#include "tovrin_update/app.hpp"
#include "tovrin_update/platform.hpp"
#include "tovrin_update/release.hpp"
#include "tovrin_update/version.hpp"

namespace release_test {

namespace {

using namespace tovrin_update;
using platform::Arch;
using platform::Os;
using platform::PackageKind;

const std::string A(64, 'a');
const std::string B(64, 'b');

TEST(FileNames, AcceptsOnlySafeNames) {
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {
      {std::string(200, 'x'), true},  {std::string(201, 'x'), false}, {"", false},
      {".hidden", false},             {"name.", false},               {"a b.dmg", false},
      {"dir/a.dmg", false},           {"a\\b", false},                {"caf\xC3\xA9.dmg", false},
      {"con.txt", false},             {"Lpt3.dmg", false},            {"aux.dmg", false},
      {"nul", false},                 {"console.txt", true},          {"COM0", true},
      {"COM10", true},                {"auxiliary.dmg", true},        {"a+b_c-1.2.tar.gz", true},
  };
  for (const auto& c : cases) EXPECT_EQ(release::valid_file_name(c.name), c.ok) << c.name;
}

TEST(Checksums, ReadsTheUsualFormsAlike) {
  const std::string plain = A + "  app.dmg\n" + B + "  app.tar.gz\n";
  const std::string messy = " " + std::string(64, 'A') + " *app.dmg \r\n\t" + B + " **app.tar.gz";
  const release::Checksums want{{A, "app.dmg"}, {B, "app.tar.gz"}};
  EXPECT_EQ(release::parse_sha256sums(plain), want);
  EXPECT_EQ(release::parse_sha256sums(messy), want);
}

TEST(Checksums, SkipsUnusableLines) {
  const std::string text = "\xEF\xBB\xBF" + A + "  bom.dmg\n" + "abc  short.dmg\n" + A + "\n" + A +
                           "  has space.dmg\n" + A + "  dir/x.dmg\n# comment line\n\n" + B + "  good.dmg\n";
  EXPECT_EQ(release::parse_sha256sums(text), (release::Checksums{{B, "good.dmg"}}));
}

TEST(Checksums, DuplicatesKeepTheFirstPlaceAndConflictsDropTheName) {
  tovrin_test_support::LogCapture log;
  const std::string text = A + "  x.dmg\n" + B + "  y.dmg\n" + A + "  x.dmg\n" + A + "  z.dmg\n" + A + "  z.dmg\n" +
                           B + "  z.dmg\n" + B + "  z.dmg\n";
  EXPECT_EQ(release::parse_sha256sums(text), (release::Checksums{{A, "x.dmg"}, {B, "y.dmg"}}));
  EXPECT_THAT(log.messages(),
              testing::ElementsAre("SHA256SUMS.txt lists z.dmg with different checksums; ignoring it"));
  EXPECT_EQ(log.lines()[0].target, "tovrin_update::release");
}

TEST(Versions, ParsesLenientForms) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"  v1.2.3 ", "1.2.3"},
      {"V1.2", "1.2.0"},
      {"1.2.0~beta1", "1.2.0-beta1"},
      {"1.2.0~rc1-2", "1.2.0-rc1"},
      {"1.4-beta.2", "1.4.0-beta.2"},
      {"v2.0+build7", "2.0.0+build7"},
      {"1.0.0-alpha.1+sha.5", "1.0.0-alpha.1+sha.5"},
      {"vv1.0.0", std::nullopt},
      {"1", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"01.2.3", std::nullopt},
      {"1.2.3-01", std::nullopt},
      {"1.2.3-", std::nullopt},
      {"", std::nullopt},
      {"1.0.0-" + std::string(59, 'a'), std::nullopt},  // 65 bytes
      {"1.0.0-" + std::string(58, 'a'), "1.0.0-" + std::string(58, 'a')},
  };
  for (const auto& c : cases) {
    auto v = version::parse(c.in);
    ASSERT_EQ(v.has_value(), c.out.has_value()) << c.in;
    if (v) {
      EXPECT_EQ(v->to_string(), *c.out) << c.in;
    }
  }
}

TEST(Versions, OrderFollowsSemanticVersioning) {
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",  "1.0.0-beta.2",
                           "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",            "1.0.1",       "1.10.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_LT(*version::parse(ordered[i]), *version::parse(ordered[i + 1])) << ordered[i];
  EXPECT_EQ(*version::parse("1.0.0+a") <=> *version::parse("1.0.0+b"), std::strong_ordering::equal);
  EXPECT_NE(*version::parse("1.0.0+a"), *version::parse("1.0.0+b"));
}

TEST(Versions, LocalBuilds) {
  for (const char* v : {"1.2.3", "1.2.3-beta.4", "1.2.3-RC.1", "1.2.3-nightly.20", "1.2.3-ALPHA.1"})
    EXPECT_FALSE(version::is_local_build(*version::parse(v))) << v;
  for (const char* v : {"1.2.3-dev", "1.2.3-local.7", "1.2.3-rc1", "1.2.3-snapshot", "1.2.3-beta1", "1.2.3-nightly-2"})
    EXPECT_TRUE(version::is_local_build(*version::parse(v))) << v;
}

TEST(Versions, LabelIsCanonicalVersionElseTag) {
  release::Release r{.tag = "v1.2", .version = version::parse("v1.2")};
  EXPECT_EQ(r.version_label(), "1.2.0");
  r.version.reset();
  EXPECT_EQ(r.version_label(), "v1.2");
}

release::Release release_with(std::initializer_list<const char*> names) {
  release::Release r{.tag = "v1"};
  for (const char* n : names) r.assets.push_back({n, std::string("https://h/") + n, std::nullopt, 1});
  return r;
}

TEST(AssetChoice, KindOutranksTokenWhichOutranksOrder) {
  const std::string_view ids[] = {"palevo-launcher"};
  auto r = release_with({"palevo-launcher-1.0.0-macos-arm64.dmg", "palevo-launcher-1.0.0-macos-universal.dmg",
                         "palevo-launcher-1.0.0-macos-x86_64.tar.gz"});
  const PackageKind dmg[] = {PackageKind::Dmg};
  auto got = platform::pick_asset(r, ids, Os::MacOs, Arch::Arm64, dmg);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->asset->name, "palevo-launcher-1.0.0-macos-universal.dmg");
  EXPECT_FALSE(platform::pick_asset(r, ids, Os::MacOs, Arch::X86, dmg));

  const PackageKind both[] = {PackageKind::TarGz, PackageKind::Dmg};
  got = platform::pick_asset(r, ids, Os::MacOs, Arch::Arm64, both);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->asset->name, "palevo-launcher-1.0.0-macos-x86_64.tar.gz");
  EXPECT_EQ(got->kind, PackageKind::TarGz);
  EXPECT_FALSE(platform::pick_asset(release_with({"readme.txt"}), ids, Os::MacOs, Arch::Arm64, dmg));
}

TEST(Display, PlatformTexts) {
  EXPECT_EQ(platform::display_platform(Os::Linux, Arch::Arm64), "Linux ARM64");
  EXPECT_EQ(platform::display_platform(Os::MacOs, Arch::X64), "macOS");
  EXPECT_EQ(platform::label(PackageKind::ArchPkg), "Arch package (.pkg.tar.zst)");
}

TEST(DownloadUrls, EscapesPlusAndComparesEitherWay) {
  auto url = release::expected_download_url("o/r", "1.0.0+build.5", "app+x.dmg");
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, "https://github.com/o/r/releases/download/1.0.0%2Bbuild.5/app%2Bx.dmg");
  EXPECT_TRUE(release::same_download_url(*url, "https://github.com/o/r/releases/download/1.0.0+build.5/app+x.dmg"));
  EXPECT_FALSE(release::same_download_url(*url, "https://github.com/o/r/releases/download/1.0.0%2bbuild.5/app%2bx.dmg"));
  EXPECT_FALSE(release::expected_download_url("o/r", std::string(65, '1'), "a.dmg"));
  EXPECT_FALSE(release::expected_download_url("o/r", ".v1", "a.dmg"));
  EXPECT_FALSE(release::expected_download_url("o/r", "v1/x", "a.dmg"));
  EXPECT_FALSE(release::expected_download_url("o/r", "v1", "con.dmg"));
}

TEST(BundleId, ExplicitElsePrefixAndId) {
  app::App a{.id = "x"};
  EXPECT_EQ(a.bundle_id(), "ai.brevant.x");
  a.bundle_identifier = "org.example.y";
  EXPECT_EQ(a.bundle_id(), "org.example.y");
}

}  // namespace

}  // namespace release_test
