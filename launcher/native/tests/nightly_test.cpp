/*
 * Follows a nightly release from descriptor bytes to the package kind that gets installed, and on
 * to the check of an installed copy. Build collects artifacts in a descriptor, publish() turns
 * them into bytes, and verified_descriptor or collect_artifacts matches those against b.release
 * for one system and architecture. Artifacts have to be added before publish(), because the checks
 * read the bytes it returns. select_kind and owned_installation are tested apart from that, with
 * records written by hand.
 */
#include "nightly/nightly.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../../core/tests/nightly_fixture.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_test {

namespace fs = std::filesystem;
using tovrin_test_support::TempDir;

namespace core = palevo_launcher_core;
using namespace palevo_launcher_native::nightly;
using core::fixtures::NightlyBuild;
using palevo_launcher_native::manifest::Record;

namespace {

// A build of nodric whose artifacts carry the nightly channel's isolation.
struct Build : NightlyBuild {
  // Empties both the descriptor's artifacts and the release's assets, so a test sees exactly the
  // packages it adds and can rely on their number and order.
  Build() {
    descriptor["artifacts"] = nlohmann::ordered_json::array();
    std::erase_if(release.assets, [](const auto&) { return true; });
  }
  std::string name(std::string_view suffix) const {
    return fmt::format("nodric-{}-{}", release.version->to_string(), suffix);
  }
  // The architecture follows from the system: "macos" gets aarch64 and every other value x86_64,
  // so Linux artifacts are found with Arch::X64 only. The isolation fields are set on the last
  // array entry, which is the new artifact only as long as add_artifact appends.
  void add(const std::string& os, const std::string& format, std::string_view suffix, bool published = true) {
    add_artifact(os, os == "macos" ? "aarch64" : "x86_64", format, name(suffix), os == "linux" ? ".asc" : "", published);
    auto& isolation = descriptor["artifacts"].back()["isolation"];
    isolation["profile_contract"] = "nightly";
    isolation["profile_version"] = 1;
  }
};

TEST(NightlyArtifacts, VerifiesTheDescriptorOfTheSelectedRelease) {
  Build b;
  b.add("linux", "deb", "linux-x86_64.deb");
  b.add("macos", "portable_zip", "macos-aarch64-nightly.zip");
  b.add("linux", "tar_gz", "linux-x86_64-nightly.tar.gz");
  const auto bytes = b.publish();

  auto mac = verified_descriptor(b.app, b.release, bytes, Os::MacOs, Arch::Arm64);
  // There are three outcomes: an error text, NotOffered and VerifiedRelease. The message reads
  // alternative 0 only when the index says it is there, since std::get would throw otherwise.
  ASSERT_TRUE(std::holds_alternative<VerifiedRelease>(mac)) << (mac.index() == 0 ? std::get<0>(mac) : "not offered");
  const auto& verified = std::get<VerifiedRelease>(mac);
  ASSERT_EQ(verified.artifacts.size(), 1u);
  EXPECT_EQ(verified.artifacts[0].asset.name, b.name("macos-aarch64-nightly.zip"));
  EXPECT_EQ(verified.artifacts[0].kind, PackageKind::PortableZip);
  ASSERT_TRUE(verified.artifacts[0].download);
  EXPECT_EQ(verified.artifacts[0].download->url, verified.artifacts[0].asset.url);
  EXPECT_EQ(verified.adapter.id, "nodric");
  EXPECT_EQ(verified.release, b.release);

  auto linux = verified_descriptor(b.app, b.release, bytes, Os::Linux, Arch::X64);
  ASSERT_TRUE(std::holds_alternative<VerifiedRelease>(linux));
  const auto& kinds = std::get<VerifiedRelease>(linux).artifacts;
  // Both Linux packages are kept, in the order in which they were added: the deb first, then the
  // tar.gz.
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].kind, PackageKind::Deb);
  EXPECT_EQ(kinds[1].kind, PackageKind::TarGz);

  // A system without packages is a normal answer and gives NotOffered, while the unusable
  // descriptor "{}" gives an error text.
  EXPECT_TRUE(std::holds_alternative<NotOffered>(verified_descriptor(b.app, b.release, bytes, Os::Windows, Arch::X64)));
  EXPECT_TRUE(std::holds_alternative<std::string>(verified_descriptor(b.app, b.release, "{}", Os::MacOs, Arch::Arm64)));

  auto unversioned = b.release;
  unversioned.version.reset();
  // The result has two layers. Without a release version the call itself succeeds, but the
  // optional inside it is empty, so the outer and the inner value are checked separately.
  auto none = collect_artifacts(b.app, unversioned, core::nightly::parse(bytes, b.app, b.release)->artifacts, Os::Linux, Arch::X64);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(NightlyArtifacts, AMatchingArtifactWithoutItsAssetFails) {
  Build b;
  b.add("linux", "deb", "linux-x86_64.deb");
  b.add("linux", "rpm", "linux-x86_64.rpm");
  auto artifacts = core::nightly::parse(b.publish(), b.app, b.release)->artifacts;
  // The asset is removed after publish(), so the descriptor still lists the rpm while the release
  // no longer has a file for it.
  std::erase_if(b.release.assets, [&](const auto& a) { return a.name == b.name("linux-x86_64.rpm"); });
  auto collected = collect_artifacts(b.app, b.release, artifacts, Os::Linux, Arch::X64);
  // The deb is still complete, yet the whole collection fails instead of returning the packages
  // that are left.
  ASSERT_FALSE(collected);
  EXPECT_EQ(collected.error().text, PAYLOAD_MISSING);
  EXPECT_EQ(collected.error().kind, ErrorKind::PayloadMissing);
}

TEST(NightlyArtifacts, SelectsTheKindToInstall) {
  using K = PackageKind;
  // This system takes Deb before AppImage. The flag after the list is false here; ArchPkg is
  // chosen below only where it is true.
  const SystemKinds debian{{K::Deb, K::AppImage}, false};
  const std::vector<K> all{K::TarGz, K::AppImage, K::Deb, K::ArchPkg};
  // On macOS the zip is chosen even though the request names Deb, and an empty offer gives no kind
  // at all.
  EXPECT_EQ(select_kind({K::PortableZip}, Os::MacOs, {K::Deb}, std::nullopt, std::nullopt, debian), K::PortableZip);
  EXPECT_EQ(select_kind({}, Os::MacOs, {}, std::nullopt, std::nullopt, debian), std::nullopt);

  // Without a request the system's order decides, not the order of the offer: Deb wins although
  // TarGz and AppImage come first in all.
  EXPECT_EQ(select_kind(all, Os::Linux, {}, std::nullopt, std::nullopt, debian), K::Deb);
  // Rpm is requested first but not offered, so the next requested kind, TarGz, is taken.
  EXPECT_EQ(select_kind(all, Os::Linux, {K::Rpm, K::TarGz}, std::nullopt, std::nullopt, debian), K::TarGz);
  // ArchPkg is offered and requested, but this system does not take it, so the choice falls back
  // to Deb. The next line makes the same request with the flag set and gets ArchPkg.
  EXPECT_EQ(select_kind(all, Os::Linux, {K::ArchPkg}, std::nullopt, std::nullopt, debian), K::Deb);
  EXPECT_EQ(select_kind(all, Os::Linux, {K::ArchPkg}, std::nullopt, std::nullopt, SystemKinds{{}, true}), K::ArchPkg);
  EXPECT_EQ(select_kind({K::Rpm}, Os::Linux, {}, std::nullopt, std::nullopt, debian), std::nullopt);

  // A record of an installed copy binds the choice to its kind. An ArchPkg record gives nothing
  // here rather than a switch to Deb, and a TarGz record keeps TarGz although Deb is requested.
  Record arch_record{"1.0.0-nightly.1", K::ArchPkg, "/x", 0, {}, false};
  EXPECT_EQ(select_kind(all, Os::Linux, {K::Deb}, std::nullopt, arch_record, debian), std::nullopt);
  Record tar_record{"1.0.0-nightly.1", K::TarGz, "/x", 0, {}, false};
  EXPECT_EQ(select_kind(all, Os::Linux, {K::Deb}, std::nullopt, tar_record, debian), K::TarGz);
  core::status::Installed owned;
  // An installation owned by a package source outweighs the request: "deb" gives Deb although
  // TarGz was asked for, and "snap" leads to no kind at all.
  owned.package_source = "deb";
  EXPECT_EQ(select_kind(all, Os::Linux, {K::TarGz}, owned, std::nullopt, debian), K::Deb);
  owned.package_source = "snap";
  EXPECT_EQ(select_kind(all, Os::Linux, {K::TarGz}, owned, std::nullopt, debian), std::nullopt);
}

}  // namespace

namespace {

TEST(NightlyArtifacts, OwnedInstallationOnlyAfterTheRecordCheck) {
  TempDir tmp;
  const palevo_launcher_native::paths::Paths channel{tmp.path() / "data/pre-release/v1", tmp.path() / "cache/pre-release/v1"};
  const auto copy = channel.data / "apps/nodric";
  const auto program = copy / "nodric";
  Record record{"1.4.0-nightly.3", PackageKind::TarGz, program, 1, {program}, false};
  fs::create_directories(copy);
  tmp.write("elsewhere", "x");
  // The recorded program is a link to an existing regular file, so a check that followed the link
  // would find nothing unusual.
  fs::create_symlink(tmp.path() / "elsewhere", program);
  const auto& app = *core::catalog::TovrinApp::by_id("nodric");
  auto linked = owned_installation(app, record, channel, Os::Linux, Arch::X64, tmp.path());
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text, "The nightly file is an alias, hardlink or non-regular file.") << "refused before its metadata is read";

  // The link is still in place, so this also shows that a missing profile for the system and
  // architecture is reported ahead of the state of the file.
  EXPECT_EQ(owned_installation(app, record, channel, Os::MacOs, Arch::X64, tmp.path()).error().text,
            palevo_launcher_native::nightly_profile::NO_PROFILE);
}

}  // namespace

}  // namespace nightly_test
