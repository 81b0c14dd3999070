/*
 * Checks the texts that tell a user how to update an app the launcher doesn't update itself.
 * managed_elsewhere picks the text from the recorded origin, and for Arch packages it asks the
 * pacman found on the search path for the repository and then names an AUR helper from the same
 * path. is_managed_elsewhere answers the yes or no question without building a text. The search
 * path is an argument, so temporary folders with fake programs stand in for the real system.
 */
#include "install/hints.hpp"

#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace hints_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::install;
using palevo_launcher_core::status::Origin;
using tovrin_test_support::TempDir;

namespace {

// Folders are tried from left to right and the first match wins, so b is chosen over c. Without a
// search path there is no result.
TEST(Which, FirstRegularFileOnTheSearchPath) {
  TempDir dir;
  fs::create_directories(dir.path() / "a/pacman");  // a folder is skipped
  dir.write("b/pacman", "");
  dir.write("c/pacman", "");
  std::string search = (dir.path() / "a").string() + ":" + (dir.path() / "b").string() + ":" + (dir.path() / "c").string();
  EXPECT_EQ(which("pacman", search), dir.path() / "b/pacman");
  EXPECT_EQ(which("pacman", std::nullopt), std::nullopt);
  EXPECT_EQ(which("yay", search), std::nullopt);
}

TEST(PacmanHint, NamesTheHelperAndTheRepository) {
  TempDir dir;
  palevo_launcher_core::catalog::TovrinApp app{};
  app.name = "Lumetto";
  // The bin folder doesn't exist yet, so the first hint finds no helper and falls back to the
  // general wording.
  std::string search = (dir.path() / "bin").string();
  EXPECT_EQ(pacman_update_hint(app, "lumetto-bin", std::nullopt, search),
            "Lumetto was installed from the AUR (lumetto-bin). Update it with your AUR helper (for example: yay -S "
            "lumetto-bin)");
  // An empty file is enough, because the helper is only looked up by name and not run.
  dir.write("bin/yay", "");
  // A known repository adds a second way to update, since the package may have come from there or
  // from the AUR.
  EXPECT_EQ(pacman_update_hint(app, "lumetto", std::string("extra"), search),
            "Lumetto was installed from the extra repository or the AUR (lumetto). Update it with yay -S lumetto or "
            "sudo pacman -Syu");
  // Both helpers are present now, and paru is preferred to yay.
  dir.write("bin/paru", "");
  EXPECT_EQ(pacman_update_hint(app, "lumetto", std::nullopt, search),
            "Lumetto was installed from the AUR (lumetto). Update it with paru -S lumetto");
}

}  // namespace

namespace {

// The id goes into package and Flatpak names, the name into the sentences shown to the user.
palevo_launcher_core::catalog::TovrinApp lumetto() {
  palevo_launcher_core::catalog::TovrinApp app{};
  app.id = "lumetto";
  app.name = "Lumetto";
  return app;
}

palevo_launcher_core::status::Installed installed(Origin origin) {
  palevo_launcher_core::status::Installed i;
  i.location = "/opt/lumetto";
  i.origin = origin;
  return i;
}

TEST(ManagedElsewhere, FlatpakRepositoriesNameTheirInstallation) {
  auto app = lumetto();
  struct Case {
    std::optional<std::string> installation;
    std::string scope;
  };
  // No installation and "system" both give --system, "user" gives --user, and another name is
  // passed through --installation.
  for (const auto& c : std::vector<Case>{{std::nullopt, "--system"},
                                         {"user", "--user"},
                                         {"system", "--system"},
                                         {"work", "--installation=work"}}) {
    auto i = installed(Origin::Flatpak);
    i.updates_held = true;
    // For Flatpak records this field carries the installation, not the app. With no package_name
    // set, the app's part of the command is built from the catalog id.
    i.package_id = c.installation;
    EXPECT_EQ(managed_elsewhere(app, i, false, std::nullopt),
              "Lumetto was installed from a Flatpak repository. Update it with flatpak update " + c.scope +
                  " ai.brevant.lumetto");
    EXPECT_TRUE(is_managed_elsewhere(app, i));
    // The true flag silences the text for Flatpak, while is_managed_elsewhere takes no such flag.
    EXPECT_EQ(managed_elsewhere(app, i, true, std::nullopt), std::nullopt);
  }
  // A Flatpak counts as managed elsewhere only when updates_held is set; the same record changes
  // its answer below. Its own package_name then replaces the name built from the id.
  auto bundle = installed(Origin::Flatpak);
  bundle.package_name = "ai.brevant.Lumetto.Beta";
  EXPECT_EQ(managed_elsewhere(app, bundle, false, std::nullopt), std::nullopt);
  bundle.updates_held = true;
  EXPECT_EQ(managed_elsewhere(app, bundle, false, std::nullopt),
            "Lumetto was installed from a Flatpak repository. Update it with flatpak update --system "
            "ai.brevant.Lumetto.Beta");

  // For this origin the text appears even with the flag set to true.
  EXPECT_EQ(managed_elsewhere(app, installed(Origin::Outside), true, std::nullopt),
            "Lumetto was installed outside the launcher. Update or remove it the way it was installed.");
  using enum Origin;
  for (auto origin : {LauncherRecord, AppBundle, WindowsInstaller, DebianPackage, RpmPackage, AppImage}) {
    EXPECT_EQ(managed_elsewhere(app, installed(origin), false, std::nullopt), std::nullopt);
    EXPECT_FALSE(is_managed_elsewhere(app, installed(origin)));
  }
}

TEST(ManagedElsewhere, ArchPackagesAskPacmanForTheRepository) {
  TempDir dir;
  auto app = lumetto();
  const std::string search = (dir.path() / "bin").string();
  auto arch = installed(Origin::ArchPackage);
  // This package name leaves the app in the launcher's hands; the different name set further down
  // makes the same origin count as managed elsewhere.
  arch.package_name = "ai.brevant.lumetto";
  EXPECT_EQ(managed_elsewhere(app, arch, false, search), std::nullopt);
  EXPECT_FALSE(is_managed_elsewhere(app, arch));

  arch.package_name = "lumetto-bin";
  EXPECT_TRUE(is_managed_elsewhere(app, arch));
  EXPECT_EQ(managed_elsewhere(app, arch, true, search), std::nullopt);
  // No pacman at all: only the AUR is named.
  EXPECT_EQ(managed_elsewhere(app, arch, false, search),
            "Lumetto was installed from the AUR (lumetto-bin). Update it with your AUR helper (for example: yay -S "
            "lumetto-bin)");

  // The repository line is read only in the C locale, as pacman words it there.
  dir.write("bin/pacman",
            "#!/bin/sh\n"
            "[ \"$1 $2 $3\" = \"-Si -- lumetto-bin\" ] || exit 2\n"
            "[ \"$LC_ALL\" = C ] || exit 3\n"
            "printf 'Repository Name : nope\\n Repository      : extra  \\nName            : lumetto-bin\\n'\n");
  // Without the execute permission the script could not be started.
  fs::permissions(dir.path() / "bin/pacman", fs::perms::owner_all);
  EXPECT_EQ(managed_elsewhere(app, arch, false, search),
            "Lumetto was installed from the extra repository or the AUR (lumetto-bin). Update it with your AUR helper "
            "(for example: yay -S lumetto-bin) or sudo pacman -Syu");

  // A record without a package name stands for the app id.
  arch.package_name.reset();
  // The query now asks for "lumetto", which the fake answers with exit 2, so the hint names no
  // repository.
  EXPECT_EQ(managed_elsewhere(app, arch, false, search),
            "Lumetto was installed from the AUR (lumetto). Update it with your AUR helper (for example: yay -S "
            "lumetto)");

  // A repository line with nothing after the colon counts as no repository, not as one with a
  // blank name.
  dir.write("bin/pacman", "#!/bin/sh\necho 'Repository : '\n");
  arch.package_name = "lumetto-bin";
  EXPECT_EQ(pacman_repository(dir.path() / "bin/pacman", "lumetto-bin"), std::nullopt);
}

}  // namespace

}  // namespace hints_test
