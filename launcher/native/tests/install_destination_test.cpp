/*
 * Exercises the decisions made around an install: which package kinds to try, which folder to use,
 * what a fresh install would overwrite, and what an uninstall may remove. The kind tests are pure
 * calls on an app, a detected copy, a record and preferences. The others work on a temporary
 * folder that doubles as the home folder, so paths with a tilde and the trash resolve inside it.
 * Throughout, a detected copy takes precedence over the user's settings, and refusals are compared
 * by exact text, in places also by error kind.
 */
#include "palevo_launcher_native/install/install_destination.hpp"

#include <array>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace install_destination_test {

namespace fs = std::filesystem;

using namespace palevo_launcher_native;
using namespace palevo_launcher_native::install;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::status::Installed;
using palevo_launcher_core::status::Origin;
using K = PackageKind;

namespace {

// Sets a signing team so disk images stay eligible. The name is left out, so tests that expect it
// in a path or a message set it themselves.
TovrinApp app_with_team() {
  TovrinApp app{};
  app.id = "lumetto";
  app.mac_team = "TEAM1";
  return app;
}

// Fills in just the origin. Tests that depend on a location, a package name or held updates add
// those afterwards.
Installed origin(Origin where) {
  Installed state;
  state.origin = where;
  return state;
}

// The order matters: expected results are compared as sequences, and this is the fallback order
// when preferences don't decide.
const std::vector<K> LINUX = {K::AppImage, K::Deb, K::Rpm, K::Flatpak, K::TarGz};

TEST(ChooseKinds, PreferredFirstThenThePlatformsOrder) {
  TovrinApp app = app_with_team();
  EXPECT_EQ(choose_kinds_on(app, std::nullopt, std::nullopt, {}, LINUX, false), LINUX);
  // Msi isn't offered here and drops out both times. Rpm and Deb move to the front in preferred
  // order, then AppImage, Flatpak and TarGz follow in platform order, without repeating the first
  // two.
  const std::vector<K> preferred = {K::Msi, K::Rpm, K::Msi, K::Deb};
  EXPECT_EQ(choose_kinds_on(app, std::nullopt, std::nullopt, preferred, LINUX, false),
            (std::vector<K>{K::Rpm, K::Deb, K::AppImage, K::Flatpak, K::TarGz}));
  // Preferences that match nothing on the platform must not empty the list; the result is the same
  // as with no preferences.
  const std::vector<K> none = {K::Msi};
  EXPECT_EQ(choose_kinds_on(app, std::nullopt, std::nullopt, none, LINUX, false), LINUX);
}

TEST(ChooseKinds, DiskImagesNeedASigningTeam) {
  TovrinApp app = app_with_team();
  const std::vector<K> mac = {K::Dmg};
  EXPECT_EQ(choose_kinds_on(app, std::nullopt, std::nullopt, {}, mac, false), mac);
  EXPECT_EQ(choose_kinds_on(app, origin(Origin::AppBundle), std::nullopt, {}, mac, false), mac);
  // Without a team the only offered kind disappears, and an app bundle that is already installed
  // doesn't bring it back.
  app.mac_team.reset();
  EXPECT_TRUE(choose_kinds_on(app, std::nullopt, std::nullopt, {}, mac, false).empty());
  EXPECT_TRUE(choose_kinds_on(app, origin(Origin::AppBundle), std::nullopt, {}, mac, false).empty());
}

TEST(ChooseKinds, AnInstalledCopyKeepsItsKind) {
  TovrinApp app = app_with_team();
  // TarGz is preferred so that the test can tell a kept kind from a preferred one: an installed
  // Debian package still yields Deb alone.
  const std::vector<K> preferred = {K::TarGz};
  EXPECT_EQ(choose_kinds_on(app, origin(Origin::DebianPackage), std::nullopt, preferred, LINUX, false),
            (std::vector<K>{K::Deb}));
  // This origin doesn't settle the kind by itself, so the record does: its AppImage wins over the
  // preferred TarGz.
  EXPECT_EQ(choose_kinds_on(app, origin(Origin::LauncherRecord),
                            manifest::Record{"1.0.0", K::AppImage, "/x", 0, {}, false}, preferred, LINUX, false),
            (std::vector<K>{K::AppImage}));
  // Without a record the preferences decide.
  EXPECT_EQ(choose_kinds_on(app, origin(Origin::LauncherRecord), std::nullopt, preferred, LINUX, false).front(),
            K::TarGz);

  Installed flatpak = origin(Origin::Flatpak);
  EXPECT_EQ(choose_kinds_on(app, flatpak, std::nullopt, {}, LINUX, false), (std::vector<K>{K::Flatpak}));
  // Held updates give an empty list. Falling back to another kind would put a second copy next to
  // the Flatpak.
  flatpak.updates_held = true;
  EXPECT_TRUE(choose_kinds_on(app, flatpak, std::nullopt, {}, LINUX, false).empty());

  // Three outcomes hang on the package name and the last argument. With the argument true, a
  // foreign name gives nothing and the app's own package name gives ArchPkg. With it false, the
  // same package falls back to the whole platform list.
  Installed arch = origin(Origin::ArchPackage);
  arch.package_name = "other";
  EXPECT_TRUE(choose_kinds_on(app, arch, std::nullopt, {}, LINUX, true).empty());
  arch.package_name = "ai.brevant.lumetto";
  EXPECT_EQ(choose_kinds_on(app, arch, std::nullopt, {}, LINUX, true), (std::vector<K>{K::ArchPkg}));
  EXPECT_EQ(choose_kinds_on(app, arch, std::nullopt, {}, LINUX, false), LINUX);
}

}  // namespace

namespace {

// A running app must be refused before its bundle is touched, and the same call must succeed once
// the app has quit. Package origins are refused whatever the running check says.
TEST(Uninstall, TrashesOwnCopiesAndRefusesTheRest) {
  tovrin_test_support::TempDir dir;
  TovrinApp app = app_with_team();
  app.name = "Lumetto";
  // The path written is the plist, so two steps up, past Contents, lead to the bundle itself.
  fs::path bundle = dir.write("Applications/Lumetto.app/Contents/Info.plist", "x").parent_path().parent_path();
  Installed installed = origin(Origin::AppBundle);
  installed.location = bundle.string();

  // Records each location passed to the running check, to show that it is the bundle's path and is
  // asked once per attempt.
  std::vector<std::string> asked;
  bool running = true;
  auto check = [&](std::string_view location) {
    asked.emplace_back(location);
    return running;
  };
  EXPECT_EQ(uninstall(app, installed, check, dir.path()).error().text, "Lumetto is running. Quit it, then try again.");
  EXPECT_TRUE(fs::exists(bundle));
  running = false;
  fs::create_directories(dir.path() / ".Trash");
  ASSERT_TRUE(uninstall(app, installed, check, dir.path()));
  EXPECT_TRUE(fs::exists(dir.path() / ".Trash/Lumetto.app/Contents/Info.plist"));
  EXPECT_EQ(asked, (std::vector<std::string>{bundle.string(), bundle.string()}));

  // The running check answers false by now, so these refusals come from the origin alone. Outside
  // has its own sentence and error kind; the other origins share ManagedElsewhere.
  const std::pair<Origin, std::string> refusals[] = {
      {Origin::WindowsInstaller, "Windows Installer can't be removed from here"},
      {Origin::DebianPackage, "Debian package can't be removed from here"},
      {Origin::RpmPackage, "RPM package can't be removed from here"},
      {Origin::ArchPackage, "Arch package can't be removed from here"},
      {Origin::Flatpak, "Flatpak can't be removed from here"},
      {Origin::AppImage, "AppImage can't be removed from here"},
      {Origin::Outside, "Lumetto was installed outside the launcher. Update or remove it the way it was installed."},
  };
  for (const auto& [where, sentence] : refusals) {
    EXPECT_EQ(uninstall(app, origin(where), check, dir.path()).error().text, sentence);
    EXPECT_EQ(uninstall(app, origin(where), check, dir.path()).error().kind,
              where == Origin::Outside ? ErrorKind::Outside : ErrorKind::ManagedElsewhere);
  }
}

}  // namespace

namespace {

using palevo_launcher_core::protocol::InstallLocations;

// Success has two forms: a folder, or an empty optional meaning that no custom folder applies. An
// unusable choice is an error instead, so it is never silently replaced by the default.
TEST(Destination, ChecksTheChosenFolder) {
  tovrin_test_support::TempDir dir;
  TovrinApp app = app_with_team();
  app.name = "Lumetto";
  // The temporary folder is the home here, so "~/Apps" becomes its Apps subfolder.
  Host host{false, dir.path()};
  fs::create_directories(dir.path() / "Apps");
  auto in = [](std::string folder) { return InstallLocations{std::move(folder), {}}; };
  auto wrapped = [&](const fs::path& folder, std::string_view reason) {
    return fmt::format("couldn't use install folder {}: {}", folder.string(), reason);
  };

  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, {}, host), std::nullopt);
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("~/Apps"), host), dir.path() / "Apps");
  // A disk image uses the chosen folder itself, while Msi gets a subfolder named after the app:
  // "~/Apps" becomes Apps/Lumetto.
  EXPECT_EQ(destination(app, K::Msi, std::nullopt, std::nullopt, in("~/Apps"), host), dir.path() / "Apps/Lumetto");
  // The general folder doesn't exist and would fail, so success shows that the entry for this app
  // id was used instead.
  InstallLocations per_app{std::string("/nowhere"), {{"lumetto", (dir.path() / "Apps").string()}}};
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, per_app, host), dir.path() / "Apps");

  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("Apps"), host).error().text,
            wrapped("Apps", "choose an absolute path"));
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("/nowhere/at/all"), host).error().text,
            wrapped("/nowhere/at/all", "the folder is unavailable. Create it or reconnect its drive first"));
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in((dir.path() / "A\x01pps").string()), host).error().text,
            wrapped(dir.path() / "A\x01pps", "the path contains invalid characters"));
  // These two bytes are U+0085 in UTF-8, a control character outside ASCII. A check for bytes
  // below 0x20 would let it through.
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in((dir.path() / "A\xC2\x85").string()), host).error().text,
            wrapped(dir.path() / "A\xC2\x85", "the path contains invalid characters"));
  EXPECT_EQ(destination(app, K::Deb, std::nullopt, std::nullopt, in("~/Apps"), host).error().text,
            "custom install folders aren't supported on this system");
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("~/Apps"), Host{true, dir.path()}).error().text,
            "custom install folders aren't supported on this system");
  // An empty Host has no home folder, so the tilde can't be expanded.
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("~"), Host{}).error().text, "no home folder");
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("~"), Host{}).error().kind, ErrorKind::NoHome);
  EXPECT_EQ(destination(app, K::Deb, std::nullopt, std::nullopt, in("~/Apps"), host).error().kind,
            ErrorKind::Unsupported);
  EXPECT_EQ(destination(app, K::Dmg, std::nullopt, std::nullopt, in("Apps"), host).error().kind,
            ErrorKind::FolderUnusable);

  // An installed copy decides by itself.
  Installed msi = origin(Origin::WindowsInstaller);
  // The location names the executable, and the destination is its parent folder, without the app
  // name added again.
  msi.location = "/opt/Lumetto/Lumetto.exe";
  EXPECT_EQ(destination(app, K::Msi, msi, std::nullopt, in("/ignored"), host), fs::path("/opt/Lumetto"));
  EXPECT_EQ(destination(app, K::Dmg, origin(Origin::AppBundle), std::nullopt, in("/ignored"), host), std::nullopt);
}

// Covers the check made before a fresh install. An installed copy is meant to be replaced, so it
// doesn't count as an obstacle.
TEST(Occupied, FindsWhatAFreshInstallWouldOverwrite) {
  tovrin_test_support::TempDir dir;
  TovrinApp app = app_with_team();
  app.name = "Lumetto";
  constexpr std::array<std::string_view, 1> FORMER = {"Lumen"};
  app.former_names = FORMER;
  Host host{false, dir.path()};
  paths::Paths paths{dir.path() / "data", dir.path() / "cache"};
  InstallLocations apps{(dir.path() / "Apps").string(), {}};
  fs::create_directories(dir.path() / "Apps");

  EXPECT_EQ(occupied(app, K::Dmg, std::nullopt, std::nullopt, apps, paths, host), std::nullopt);
  // The link points nowhere, so a test that follows links would report the path as free. It has to
  // count as occupied, and it also shows that former names are looked up.
  fs::create_symlink("/nowhere", dir.path() / "Apps/Lumen.app");
  EXPECT_EQ(occupied(app, K::Dmg, std::nullopt, std::nullopt, apps, paths, host), dir.path() / "Apps/Lumen.app");
  EXPECT_EQ(occupied(app, K::Dmg, origin(Origin::AppBundle), std::nullopt, apps, paths, host), std::nullopt);
  EXPECT_EQ(occupied(app, K::Dmg, std::nullopt, std::nullopt, {}, paths, host), std::nullopt);

  // A portable zip goes under the data folder by app id, not by name, and an empty folder there is
  // enough to count as occupied.
  fs::create_directories(dir.path() / "data/apps/lumetto");
  EXPECT_EQ(occupied(app, K::PortableZip, std::nullopt, std::nullopt, {}, paths, host), dir.path() / "data/apps/lumetto");
}

}  // namespace

}  // namespace install_destination_test
