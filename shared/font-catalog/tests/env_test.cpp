/*
 * Fills FontEnv values and checks which home, font and store folders they lead to, then checks
 * which files StoreWalk collects below a folder. Only the first test reads the process
 * environment, through ScopedEnv; the other environment tests set the fields by hand, so the Mac,
 * Windows and Haiku rules can be checked without those systems. Where a folder list is compared
 * whole, its order counts as much as its members. Temporary folders serve as the root or the
 * store, which keeps the host's own fonts out of the results.
 */
#include "tovrin_font_catalog/env.hpp"
#include "system.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/test_support.hpp>

#include <algorithm>

namespace env_test {

namespace env = tovrin_font_catalog::env;
namespace imp = tovrin_font_catalog::system::imp;
namespace fs = std::filesystem;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using Paths = std::vector<fs::path>;

TEST(FontEnv, FromProcessTreatsEmptyAsUnset) {
  // HOME is set but empty, while FONTCONFIG_FILE is given no value at all; both must read back as
  // absent.
  ScopedEnv home("HOME", "");
  ScopedEnv data("XDG_DATA_HOME", "relative/data");
  ScopedEnv store("TOVRIN_FONT_STORE", "rel/store");
  ScopedEnv cfg("FONTCONFIG_FILE", std::nullopt);
  auto e = env::FontEnv::from_process();
  EXPECT_FALSE(e.home);
  EXPECT_EQ(e.xdg_data_home, "relative/data");
  EXPECT_FALSE(e.fontconfig_file);
  EXPECT_EQ(e.root, fs::path("/"));
  EXPECT_FALSE(e.sandbox_host);
  EXPECT_EQ(e.platform, env::Platform::Unix);
  // A relative data home is ignored; without HOME there is none.
  EXPECT_FALSE(e.data_home());
  // A relative store folder is used as it is.
  EXPECT_EQ(env::font_store_dir(e), fs::path("rel/store"));
}

TEST(FontEnv, RootedAndHomes) {
  env::FontEnv e;
  // A ".." component is dropped, not resolved: /usr/../share keeps usr and gives /usr/share, where
  // ordinary resolution gives /share. So the path cannot climb above the root.
  EXPECT_EQ(e.rooted("/usr/../share//fonts/./x"), fs::path("/usr/share/fonts/x"));
  e.root = "/tmp/root";
  EXPECT_EQ(e.rooted("/usr/share/fonts"), fs::path("/tmp/root/usr/share/fonts"));
  EXPECT_EQ(e.rooted("/usr/../share"), fs::path("/tmp/root/usr/share"));
  // An empty root acts like "/".
  e.root = "";
  EXPECT_EQ(e.rooted("/a"), fs::path("/a"));
  e.home = "/h";
  // A relative data home is passed over for .local/share below home, while an absolute config home
  // is taken as it is.
  e.xdg_data_home = "rel";
  e.xdg_config_home = "/cfg";
  EXPECT_EQ(e.data_home(), fs::path("/h/.local/share"));
  EXPECT_EQ(e.config_home(), fs::path("/cfg"));
}

TEST(FontDirs, PlatformsAndStoreFolders) {
  TempDir dir;
  env::FontEnv mac;
  mac.platform = env::Platform::MacOs;
  mac.root = dir.path();
  // Font7 is made before Font5, but the result lists Font5 first: matching folders come sorted by
  // name. The folder ending in Other is left out, as it lacks the Font prefix.
  fs::create_directories(dir / "System/Library/AssetsV2/com_apple_MobileAsset_Font7");
  fs::create_directories(dir / "System/Library/AssetsV2/com_apple_MobileAsset_Font5");
  fs::create_directories(dir / "System/Library/AssetsV2/com_apple_MobileAsset_Other");
  dir.write("System/Library/AssetsV2/PreinstalledAssetsV2/InstallWithOs/com_apple_MobileAsset_Font", "");
  // Library/Fonts and Network/Library/Fonts were never created, yet they are listed: the fixed
  // folders are not tested for existence.
  EXPECT_EQ(env::font_dirs(mac),
            (Paths{dir / "System/Library/Fonts", dir / "Library/Fonts", dir / "Network/Library/Fonts",
                   dir / "System/Library/Assets", dir / "System/Library/AssetsV2/com_apple_MobileAsset_Font5",
                   dir / "System/Library/AssetsV2/com_apple_MobileAsset_Font7",
                   dir / "System/Library/AssetsV2/PreinstalledAssetsV2/InstallWithOs/com_apple_MobileAsset_Font"}));
  EXPECT_FALSE(env::font_store_dir(mac));
  mac.home = "/Users/a";
  // The user's folder goes in fourth, after the three shared Fonts folders, and home does not get
  // the root put in front.
  EXPECT_EQ(env::font_dirs(mac)[3], fs::path("/Users/a/Library/Fonts"));
  EXPECT_EQ(env::font_store_dir(mac), fs::path("/Users/a/Library/Application Support/Tovrin Fonts"));

  env::FontEnv win;
  win.platform = env::Platform::Windows;
  EXPECT_EQ(env::font_dirs(win), (Paths{"C:\\Windows/Fonts"}));
  win.local_app_data = "C:\\Users\\a\\AppData\\Local";
  EXPECT_EQ(env::font_store_dir(win), fs::path("C:\\Users\\a\\AppData\\Local/Tovrin Fonts"));

  env::FontEnv haiku;
  haiku.platform = env::Platform::Haiku;
  haiku.home = "/boot/home";
  EXPECT_EQ(env::font_dirs(haiku).size(), 4u);
  EXPECT_EQ(env::font_store_dir(haiku), fs::path("/boot/home/.local/share/tovrin-fonts"));

  env::FontEnv other;
  EXPECT_TRUE(env::font_dirs(other).empty());
  EXPECT_FALSE(env::font_store_dir(other));
}

TEST(FontDirs, UnixListWithDataFoldersAndDuplicates) {
  TempDir dir;
  fs::create_directories(dir / "usr/share/fonts");
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "home");
  fs::create_directory_symlink(dir / "real", dir / "home/.fonts-link-target");
  // The first entry names the link, the second reaches its target through the parent of home; the
  // list keeps the first spelling.
  dir.write("fonts.conf", "<fontconfig><dir>~/.fonts-link-target</dir><dir>~/../real</dir></fontconfig>");
  env::FontEnv e;
  e.platform = env::Platform::Unix;
  e.root = dir.path();
  e.home = dir / "home";
  // Of these four entries just /opt/share adds a folder: the empty and the relative one are
  // skipped, and /usr/share repeats the first folder of the list.
  e.xdg_data_dirs = "/opt/share::share:/usr/share";
  e.fontconfig_file = dir / "fonts.conf";
  EXPECT_EQ(env::font_dirs(e),
            (Paths{dir / "usr/share/fonts", dir / "usr/local/share/fonts", dir / "run/host/fonts",
                   dir / "run/host/local-fonts", dir / "run/host/user-fonts", dir / "home/.local/share/fonts",
                   dir / "home/.fonts", dir / "opt/share/fonts", dir / "home/.fonts-link-target"}));
  // ".local/share/fonts" appears once although it is also the data home's fonts folder; the
  // link and its target are one folder.
}

TEST(StoreWalk, ListsEveryFileWithinLimits) {
  TempDir dir;
  auto store = dir / "store";
  dir.write("store/a.ttf", "x");
  dir.write("store/README", "not a font, still listed");
  dir.write("store/tiny", "12345");
  // The explicit length 12 keeps the zero bytes, which would otherwise end the text. The last four
  // bytes are the big-endian face count: 0x40 is 64, still listed, and 0x41 is 65, left out.
  std::string ttc64 = std::string("ttcf\0\1\0\0\0\0\0\x40", 12);
  std::string ttc65 = std::string("ttcf\0\1\0\0\0\0\0\x41", 12);
  dir.write("store/c64.ttc", ttc64);
  dir.write("store/c65.ttc", ttc65);
  // A link back to the store: following it would list a.ttf again or never end.
  fs::create_directory_symlink(store, store / "loop");
  fs::path deep = store;
  for (int i = 0; i < 18; ++i) deep /= "d";
  dir.write(fs::relative(deep / "deep.ttf", dir.path()), "x");

  imp::StoreWalk walk;
  walk.dir(store, 0);
  std::vector<std::string> names;
  for (const auto& f : walk.files) names.push_back(fs::relative(f, store).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"README", "a.ttf", "c64.ttc", "tiny"}));  // deep.ttf lies at depth 18

  TempDir shallow;
  fs::path at16 = shallow.path();
  // A folder sixteen levels down is still read and one at eighteen is not, so the two checks place
  // the depth limit between them.
  for (int i = 0; i < 16; ++i) at16 /= "d";
  shallow.write(fs::relative(at16 / "f", shallow.path()), "x");
  imp::StoreWalk w2;
  w2.dir(shallow.path(), 0);
  EXPECT_EQ(w2.files.size(), 1u);
}

TEST(StoreWalk, StopsAfterTwentyThousandFiles) {
  TempDir dir;
  for (int i = 0; i < 20'001; ++i) {
    auto p = dir / ("f" + std::to_string(i));
    std::FILE* f = std::fopen(p.c_str(), "w");
    // Stops at once if a file cannot be made, as the count below needs one file more than the
    // limit.
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  imp::StoreWalk walk;
  walk.dir(dir.path(), 0);
  EXPECT_EQ(walk.files.size(), 20'000u);
}

}  // namespace env_test
