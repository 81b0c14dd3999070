/*
 * Checks the rules that decide whether an app has a Nightly channel on a platform, what its files
 * are called there, and which folders, artifacts and releases it accepts. Most tests start from
 * one valid input, change a single part and compare the exact error text, and in places the error
 * kind as well. The path tests build real links in temporary folders, since the guards judge what
 * is on disk. The helpers at the top turn a result into plain values that can be compared.
 */
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace nightly_profile_test {

namespace fs = std::filesystem;
namespace core = palevo_launcher_core;
using namespace palevo_launcher_native::nightly_profile;
using palevo_launcher_native::paths::Paths;
using tovrin_test_support::TempDir;

namespace {

// The id must be in the catalog, as the lookup is dereferenced directly. The result refers to the
// catalog's entry and is not a copy.
const core::catalog::TovrinApp& app(std::string_view id) { return *core::catalog::TovrinApp::by_id(id); }

// Success gives a fixed text instead of an empty one, so a test that expects a refusal fails with
// a readable message when the call went through.
std::string error_of(const auto& result) { return result ? std::string("(ok)") : result.error().text; }
// The failure's kind; none on success.
std::optional<ErrorKind> kind_of(const auto& result) {
  return result ? std::nullopt : std::optional(result.error().kind);
}

Adapter mac(std::string name = "Lumetto") { return Adapter{"lumetto", std::move(name), "wendmoor/lumetto", Os::MacOs, Arch::Arm64}; }

TEST(NightlyProfile, ProfilesExistOnlyForOfficialAppsOnSupportedPlatforms) {
  auto lumetto = for_app(app("lumetto"), Os::MacOs, Arch::Arm64);
  ASSERT_TRUE(lumetto);
  EXPECT_EQ(*lumetto, mac());
  EXPECT_TRUE(for_app(app("lumetto"), Os::Linux, Arch::X64));
  EXPECT_TRUE(for_app(app("lumetto"), Os::Windows, Arch::X64));
  EXPECT_FALSE(for_app(app("lumetto"), Os::MacOs, Arch::X64));
  EXPECT_FALSE(for_app(app("lumetto"), Os::Windows, Arch::Arm64));
  EXPECT_FALSE(for_app(app("lumetto"), Os::FreeBsd, Arch::X64));
  // Being on a supported platform is not enough: these two apps get no profile where lumetto does.
  EXPECT_FALSE(for_app(app("brontel"), Os::MacOs, Arch::Arm64));
  EXPECT_FALSE(for_app(app("postiva"), Os::Linux, Arch::X64));
  // auto drops the reference, so this is a copy and the catalog entry stays as it was. The id
  // still matches, which shows that the repository is checked too.
  auto moved = app("lumetto");
  moved.repo = "someone/lumetto";
  EXPECT_FALSE(for_app(moved, Os::MacOs, Arch::Arm64));
}

TEST(NightlyProfile, NamesFollowThePlatform) {
  // The space in the name shows where it is removed: "Lu Metto" becomes "LuMetto" in the paths and
  // the diagnostic name. The identifier and the icon file are built from the app's id instead.
  const auto two_words = mac("Lu Metto");
  EXPECT_EQ(two_words.executable(), "LuMetto Nightly.app/Contents/MacOS/LuMetto");
  EXPECT_EQ(two_words.bundle(), (std::pair<std::string, std::string>{"LuMetto Nightly.app", "ai.brevant.lumetto.nightly"}));
  EXPECT_EQ(two_words.badge(), "LuMetto Nightly.app/Contents/Resources/lumetto-nightly.icns");
  EXPECT_EQ(two_words.diagnostic(), "LuMettoMacV1");
  Adapter linux{"lumetto", "Lumetto", "wendmoor/lumetto", Os::Linux, Arch::X64};
  EXPECT_EQ(linux.executable(), "lumetto");
  // On Linux the recorded file depends on the package kind: an AppImage keeps its own file name,
  // while a tarball is recorded by the plain executable.
  EXPECT_EQ(linux.record_executable(PackageKind::AppImage), "lumetto-nightly.AppImage");
  EXPECT_EQ(linux.record_executable(PackageKind::TarGz), "lumetto");
  EXPECT_EQ(linux.badge(), "lumetto-nightly.png");
  EXPECT_FALSE(linux.bundle());
  Adapter windows{"lumetto", "Lumetto", "wendmoor/lumetto", Os::Windows, Arch::X64};
  EXPECT_EQ(windows.executable(), "lumetto.exe");
  EXPECT_FALSE(windows.badge());

  EXPECT_EQ(linux_format_kind("arch_pkg"), PackageKind::ArchPkg);
  // Format names are matched exactly, so a capital letter is enough to be turned down.
  EXPECT_FALSE(linux_format_kind("Deb"));
  EXPECT_EQ(suffix(Os::MacOs, PackageKind::PortableZip), "macos-aarch64-nightly.zip");
  EXPECT_FALSE(suffix(Os::MacOs, PackageKind::Dmg));
  EXPECT_FALSE(suffix(Os::Linux, PackageKind::PortableZip));
}

TEST(NightlyProfile, LaunchArgumentsNeedAnAbsolutePrivateDataFolder) {
  const auto adapter = mac();
  // The profile folder is the data folder plus profiles and the app's id. The closing "--"
  // separates the launcher's own options from the user's arguments, which follow it unchanged, so
  // "y z" stays one argument.
  EXPECT_EQ(adapter.launch_arguments("/d/pre-release/v1", {}).value(),
            (std::vector<std::string>{"--launch-profile", "nightly-v1", "--profile-root", "/d/pre-release/v1/profiles/lumetto", "--"}));
  EXPECT_EQ(adapter.launch_arguments("/d", {"--x", "y z"}).value().back(), "y z");
  // An empty path, a relative one and ones with dot components are refused before a profile folder
  // is derived from them.
  for (const char* bad : {"", "d/pre-release/v1", "/d/../v1", "/d/./v1"}) {
    EXPECT_EQ(error_of(adapter.profile_root(bad)), NOT_PRIVATE_DATA) << bad;
  }
  // The byte 0xff is not valid UTF-8, so this path cannot be passed on as text without changing
  // it.
  EXPECT_EQ(error_of(adapter.launch_arguments("/d/\xff", {})), LOSSY_PROFILE);
}

TEST(NightlyProfile, ChannelGuardRefusesLinksAndSharedFiles) {
  TempDir tmp;
  const Paths paths{tmp.path() / "data/pre-release/v1", tmp.path() / "cache/pre-release/v1"};
  EXPECT_TRUE(validate_paths(paths)) << "nothing exists yet";
  fs::create_directories(paths.data / "apps");
  fs::create_directories(paths.cache);
  tmp.write("data/pre-release/v1/installed.json", "{}");
  EXPECT_TRUE(validate_paths(paths));

  // These paths fail on their shape: the root has no parent, v2 is the wrong version folder, and
  // "pre-release/v1" has nothing above it. With "x" in front the shape is right, but the path is
  // still relative and so counts as outside.
  EXPECT_EQ(error_of(validate_paths(Paths{"/", paths.cache})), NO_PARENT);
  EXPECT_EQ(error_of(validate_paths(Paths{tmp.path() / "data/pre-release/v2", paths.cache})), NOT_VERSIONED);
  EXPECT_EQ(error_of(validate_paths(Paths{"pre-release/v1", paths.cache})), NO_OWNER);
  EXPECT_EQ(error_of(validate_paths(Paths{"x/pre-release/v1", paths.cache})), OUTSIDE);
  EXPECT_EQ(kind_of(validate_paths(Paths{"x/pre-release/v1", paths.cache})), ErrorKind::Unsafe);

  fs::create_directories(tmp.path() / "elsewhere");
  fs::create_directory_symlink(tmp.path() / "elsewhere", paths.data / "profiles");
  EXPECT_EQ(error_of(validate_paths(paths)), TREE_ALIAS);
  // Each obstacle is removed before the next is set up, so that each check meets a single cause.
  fs::remove(paths.data / "profiles");

  // The second name lies outside the channel's folders, yet the file now has two links, and a
  // write through either name would change both.
  fs::create_hard_link(paths.data / "installed.json", tmp.path() / "second");
  EXPECT_EQ(error_of(validate_paths(paths)), FILE_SHARED);
  fs::remove(tmp.path() / "second");
  // The target was deleted just above, so this link dangles. A check that followed it would find
  // nothing, so the guard has to look at the link itself.
  fs::create_symlink(tmp.path() / "second", paths.cache / "releases.json");
  EXPECT_EQ(error_of(validate_paths(paths)), FILE_ALIAS);

  // A link above the channel's folders counts too.
  TempDir other;
  fs::create_directories(other.path() / "real/pre-release/v1");
  fs::create_directory_symlink(other.path() / "real", other.path() / "link");
  EXPECT_EQ(error_of(validate_tree(other.path() / "link", other.path() / "link/pre-release/v1")), TREE_ALIAS);
  // "realm" begins with the letters of "real" but is a separate folder. Comparing the paths as
  // plain text would wrongly accept it.
  EXPECT_EQ(error_of(validate_tree(other.path() / "real", other.path() / "realm/pre-release")), OUTSIDE);
}

core::nightly::Artifact artifact(std::string os, std::string format, std::string name) {
  core::nightly::Artifact a;
  // Worked out before os is moved into the target below, because the string must not be read after
  // that.
  const std::string arch = os == "macos" ? "aarch64" : "x86_64";
  a.target = {std::move(os), arch, std::move(format)};
  a.asset.name = std::move(name);
  a.isolation = {"ai.brevant.lumetto.nightly", "nightly", 1, "none"};
  return a;
}

TEST(NightlyProfile, ArtifactsMatchOnlyTheirOwnProfile) {
  const auto version = *core::version::parse("1.2.0-nightly.7");
  const auto zip = artifact("macos", "portable_zip", "lumetto-1.2.0-nightly.7-macos-aarch64-nightly.zip");
  auto matched = adapter_for_artifact(app("lumetto"), Os::MacOs, Arch::Arm64, zip, version);
  ASSERT_TRUE(matched) << matched.error();
  EXPECT_EQ(matched->second, PackageKind::PortableZip);
  // The same artifact matches when no team is given, so the extra argument alone causes this
  // refusal.
  EXPECT_EQ(error_of(adapter_for_artifact(app("lumetto"), Os::MacOs, Arch::Arm64, zip, version, "ABCDEFGHIJ")), TEAM_DIFFERS);
  EXPECT_EQ(kind_of(adapter_for_artifact(app("lumetto"), Os::MacOs, Arch::Arm64, zip, version, "ABCDEFGHIJ")),
            ErrorKind::Mismatch);

  auto deb = adapter_for_artifact(app("lumetto"), Os::Linux, Arch::X64,
                                  artifact("linux", "deb", "lumetto-1.2.0-nightly.7-linux-x86_64.deb"), version);
  ASSERT_TRUE(deb) << deb.error();
  EXPECT_EQ(deb->second, PackageKind::Deb);

  auto wrong_identity = zip;
  wrong_identity.isolation.associations = "documents";
  // The file name says nightly.8 while the version asked for is nightly.7, so the name must agree
  // with the release and not just with the platform.
  auto wrong_name = zip;
  wrong_name.asset.name = "lumetto-1.2.0-nightly.8-macos-aarch64-nightly.zip";
  // The same package was accepted for Linux above; here it is offered to macOS.
  auto wrong_format = artifact("linux", "deb", "lumetto-1.2.0-nightly.7-linux-x86_64.deb");
  for (const auto& bad : {wrong_identity, wrong_name, wrong_format}) {
    EXPECT_EQ(error_of(adapter_for_artifact(app("lumetto"), Os::MacOs, Arch::Arm64, bad, version)), NO_ADAPTER);
    EXPECT_EQ(kind_of(adapter_for_artifact(app("lumetto"), Os::MacOs, Arch::Arm64, bad, version)),
              ErrorKind::Unavailable);
  }
  EXPECT_TRUE(new_installs_available(Os::MacOs, Arch::Arm64));
  EXPECT_FALSE(new_installs_available(Os::MacOs, Arch::X64));
  // Matching an artifact and offering new installs are separate questions: the Linux package above
  // finds its adapter, yet new installs are not available there.
  EXPECT_FALSE(new_installs_available(Os::Linux, Arch::X64));
  EXPECT_FALSE(new_installs_available(Os::MacOs, Arch::Arm64, "ABCDEFGHIJ"));
}

TEST(NightlyProfile, BindingChecksTheExactRelease) {
  core::release::Release release;
  release.tag = "v1.2.0-nightly.7";
  release.version = core::version::parse("1.2.0-nightly.7");
  core::release::Asset asset;
  asset.name = "lumetto-1.2.0-nightly.7-macos-aarch64-nightly.zip";
  // The address is put together from the code host, the repository, the tag and the file name. The
  // copies below each change one part of the release or the asset, so that one disagreement is
  // enough to refuse it.
  asset.url = std::string(core::release::CODE_HOST_WEB_ROOT) + "wendmoor/lumetto/releases/download/v1.2.0-nightly.7/" + asset.name;
  const auto adapter = mac();
  EXPECT_TRUE(adapter.bind_release_for_kind(PackageKind::PortableZip, release, asset));
  EXPECT_EQ(error_of(adapter.bind_release_for_kind(PackageKind::Dmg, release, asset)), UNSUPPORTED_FORMAT);
  EXPECT_EQ(kind_of(adapter.bind_release_for_kind(PackageKind::Dmg, release, asset)), ErrorKind::Unavailable);
  auto other_host = asset;
  other_host.url = "https://mirror.example/" + asset.name;
  EXPECT_EQ(error_of(adapter.bind_release_for_kind(PackageKind::PortableZip, release, other_host)), PAYLOAD_MISMATCH);
  EXPECT_EQ(kind_of(adapter.bind_release_for_kind(PackageKind::PortableZip, release, other_host)), ErrorKind::Mismatch);
  auto retagged = release;
  retagged.tag = "v1.2.0-nightly.6";
  EXPECT_EQ(error_of(adapter.bind_release_for_kind(PackageKind::PortableZip, retagged, asset)), PAYLOAD_MISMATCH);
  auto beta = release;
  // The tag still says nightly.7, so here it is the parsed version that no longer fits.
  beta.version = core::version::parse("1.2.0-beta.7");
  EXPECT_EQ(error_of(adapter.bind_release_for_kind(PackageKind::PortableZip, beta, asset)), PAYLOAD_MISMATCH);
  auto unversioned = release;
  unversioned.version.reset();
  EXPECT_EQ(error_of(adapter.bind_release_for_kind(PackageKind::PortableZip, unversioned, asset)), NO_EXACT_VERSION);
}

TEST(NightlyProfile, DownloadGuardCoversThePartialFile) {
  TempDir tmp;
  const Paths paths{tmp.path() / "data/pre-release/v1", tmp.path() / "cache/pre-release/v1"};
  core::release::Asset asset;
  asset.name = "lumetto-1.2.0-nightly.7-macos-aarch64-nightly.zip";
  asset.size = 42;
  // Neither folder exists yet, and the guard accepts that, so it can run before the first download
  // creates them.
  EXPECT_TRUE(validate_download(paths, asset));
  auto unsafe = asset;
  unsafe.name = "../escape.zip";
  EXPECT_EQ(error_of(validate_download(paths, unsafe)), UNSAFE_DOWNLOAD);
  fs::create_directories(paths.cache / "downloads");
  tmp.write("outside", "x");
  // The partial file is named after the asset and its size, here ending in ".42.part". A link at
  // that path would send the downloaded bytes to the file outside, so it is refused although the
  // finished file does not exist.
  fs::create_symlink(tmp.path() / "outside", paths.cache / "downloads" / (asset.name + ".42.part"));
  EXPECT_EQ(error_of(validate_download(paths, asset)), FILE_ALIAS);
}

}  // namespace

}  // namespace nightly_profile_test
