#include "palevo_launcher_native/hints.hpp"

#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace fs = std::filesystem;
using namespace palevo_launcher_native::install;
using tovrin_test_support::TempDir;

namespace {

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
  std::string search = (dir.path() / "bin").string();
  EXPECT_EQ(pacman_update_hint(app, "lumetto-bin", std::nullopt, search),
            "Lumetto was installed from the AUR (lumetto-bin). Update it with your AUR helper (for example: yay -S "
            "lumetto-bin)");
  dir.write("bin/yay", "");
  EXPECT_EQ(pacman_update_hint(app, "lumetto", std::string("extra"), search),
            "Lumetto was installed from the extra repository or the AUR (lumetto). Update it with yay -S lumetto or "
            "sudo pacman -Syu");
  dir.write("bin/paru", "");
  EXPECT_EQ(pacman_update_hint(app, "lumetto", std::nullopt, search),
            "Lumetto was installed from the AUR (lumetto). Update it with paru -S lumetto");
}

}  // namespace
