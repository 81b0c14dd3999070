/*
 * Checks how the store picks the user's font folder, which files in it count as the store's own,
 * and how fontconfig is told of changes. The folder is chosen from a platform, a home path and
 * environment variables, and each refusal is compared by its exact text. The later tests build
 * folders by hand over temporary directories, then probe ownership, symbolic links and the refresh
 * work. Choosing a folder reads process variables, so those tests set them aside first.
 */
#include "tovrin_font_store/os_fonts.hpp"

#include <tovrin_font_catalog/env.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tovrin_font_store::store::os_fonts {
namespace os_fonts_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovrin_font_catalog::env::FontEnv;
using tovrin_font_catalog::env::Platform;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

// Declared first in a test, so a run that is itself inside a sandbox or snap doesn't get a refusal
// where a folder is expected. Overrides in inner blocks end before this one does.
struct CleanEnv {
  ScopedEnv sandbox{"APP_SANDBOX_CONTAINER_ID", std::nullopt};
  ScopedEnv snap{"SNAP", std::nullopt};
  ScopedEnv host{"HOST_XDG_DATA_HOME", std::nullopt};
};

// Fills in just the platform and home; tests set the XDG, local app data, sandbox and root fields
// themselves where a case depends on them.
FontEnv env_for(Platform platform, std::optional<fs::path> home) {
  FontEnv env;
  env.platform = platform;
  env.home = std::move(home);
  return env;
}

// A chosen folder gives an empty string, so an unexpected success shows up as a text mismatch and
// not as a thrown bad_variant_access.
std::string reason(const std::variant<OsFontFolder, std::string>& r) {
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "";
}

TEST(OsFontFolder, ChosenByPlatformAndEnvironment) {
  CleanEnv clean;
  auto mac = OsFontFolder::for_env(env_for(Platform::MacOs, "/Users/ana"));
  ASSERT_TRUE(std::holds_alternative<OsFontFolder>(mac));
  EXPECT_EQ(std::get<OsFontFolder>(mac), (OsFontFolder{"/Users/ana/Library/Fonts", false, false, false}));
  // In the shared macOS folder the family id becomes part of the file name. With a two-part id its
  // slash stays, so "ofl/serif" puts the file one folder deeper, in "Tovrin-ofl".
  EXPECT_EQ(std::get<OsFontFolder>(mac).path_for("serif", "Serif-Bold.ttf"),
            fs::path("/Users/ana/Library/Fonts/Tovrin-serif-Serif-Bold.ttf"));
  EXPECT_EQ(std::get<OsFontFolder>(mac).path_for("ofl/serif", "Serif-Bold.ttf"),
            fs::path("/Users/ana/Library/Fonts/Tovrin-ofl/serif-Serif-Bold.ttf"));
  {
    // An empty variable counts as unset: the folder is still chosen.
    ScopedEnv empty("APP_SANDBOX_CONTAINER_ID", "");
    EXPECT_TRUE(std::holds_alternative<OsFontFolder>(OsFontFolder::for_env(env_for(Platform::MacOs, "/Users/ana"))));
  }
  {
    ScopedEnv set("APP_SANDBOX_CONTAINER_ID", "x");
    EXPECT_EQ(reason(OsFontFolder::for_env(env_for(Platform::MacOs, "/Users/ana"))),
              "a sandboxed app (such as the Mac App Store build) can't add fonts to ~/Library/Fonts");
  }
  EXPECT_EQ(reason(OsFontFolder::for_env(env_for(Platform::MacOs, std::nullopt))), "there is no home folder");

  auto linux_env = env_for(Platform::Unix, "/home/ana");
  auto lin = OsFontFolder::for_env(linux_env);
  ASSERT_TRUE(std::holds_alternative<OsFontFolder>(lin));
  EXPECT_EQ(std::get<OsFontFolder>(lin), (OsFontFolder{"/home/ana/.local/share/fonts/Tovrin", true, true, false}));
  // On Linux the store has a folder of its own, so the family id is a subfolder and the file keeps
  // its plain name.
  EXPECT_EQ(std::get<OsFontFolder>(lin).path_for("serif", "Serif-Bold.ttf"),
            fs::path("/home/ana/.local/share/fonts/Tovrin/serif/Serif-Bold.ttf"));
  // A relative XDG path is ignored and the default under home is used; an absolute one replaces
  // that default, so "/data" gives "/data/fonts/Tovrin".
  linux_env.xdg_data_home = "relative/data";
  EXPECT_EQ(std::get<OsFontFolder>(OsFontFolder::for_env(linux_env)).path, "/home/ana/.local/share/fonts/Tovrin");
  linux_env.xdg_data_home = "/data";
  EXPECT_EQ(std::get<OsFontFolder>(OsFontFolder::for_env(linux_env)).path, "/data/fonts/Tovrin");
  EXPECT_EQ(reason(OsFontFolder::for_env(env_for(Platform::Unix, std::nullopt))), "there is no home folder");
  {
    // The snap check wins although this environment has both a home and an absolute data folder.
    ScopedEnv snap("SNAP", "/snap/x");
    EXPECT_EQ(reason(OsFontFolder::for_env(linux_env)), "the Snap build can't write the user font folder");
  }

  auto windows = env_for(Platform::Windows, "/home/ana");
  // With local_app_data unset, a home is enough to get past the folder check, and the refusal is
  // then about the registry. A relative local_app_data is refused outright and doesn't fall back
  // to home.
  EXPECT_EQ(reason(OsFontFolder::for_env(windows)), "the Windows font registry exists only on Windows");
  windows.local_app_data = "relative";
  EXPECT_EQ(reason(OsFontFolder::for_env(windows)), "there is no local app data folder");
  EXPECT_EQ(reason(OsFontFolder::for_env(env_for(Platform::Windows, std::nullopt))),
            "there is no local app data folder");
  EXPECT_EQ(reason(OsFontFolder::for_env(env_for(Platform::Haiku, "/home/ana"))),
            "this system has no user font folder the store can add to");
}

TEST(OsFontFolder, FlatpakNeedsAWriteGrant) {
  CleanEnv clean;
  TempDir root;
  auto env = env_for(Platform::Unix, "/home/ana");
  // Turns on the Flatpak branch; the grant is then read from .flatpak-info under the root set
  // next.
  env.sandbox_host = true;
  env.root = root.path();
  const std::string refused =
      "the Flatpak has no write access to the user font folder (--filesystem=xdg-data/fonts:create)";
  // The file doesn't exist yet, and a missing one is treated like a missing grant.
  EXPECT_EQ(reason(OsFontFolder::for_env(env)), refused);
  // The indent and the trailing blanks around the key's line must not hide the grant.
  root.write(".flatpak-info", "[Context]\nshared=network;\n  filesystems=xdg-data/fonts:create;  \n");
  auto granted = OsFontFolder::for_env(env);
  ASSERT_TRUE(std::holds_alternative<OsFontFolder>(granted));
  // The second flag is off here, while the plain Linux folder has it on.
  EXPECT_EQ(std::get<OsFontFolder>(granted), (OsFontFolder{"/home/ana/.local/share/fonts/Tovrin", true, false, false}));
  {
    // The host's data folder takes the place of the one under home, and the same grant covers it.
    ScopedEnv host("HOST_XDG_DATA_HOME", "/host/data");
    EXPECT_EQ(std::get<OsFontFolder>(OsFontFolder::for_env(env)).path, "/host/data/fonts/Tovrin");
  }
  // The newlines fill 1 MiB (1,048,576 bytes) plus one, so the grant starts past that size and
  // isn't honoured.
  root.write(".flatpak-info", std::string(1'048'577, '\n') + "filesystems=host;");
  EXPECT_EQ(reason(OsFontFolder::for_env(env)), refused);
}

TEST(OsFontFolder, FlatpakGrantTable) {
  // Both paths are absolute and fit together, so xdg-data, home, ~ and plain absolute entries can
  // all name the same place.
  const fs::path data = "/home/ana/.local/share";
  const std::optional<fs::path> home = fs::path("/home/ana");
  struct Case {
    const char* metadata;
    bool grants;
  };
  // The last entry that applies wins: ":ro" then plain grants, the reverse refuses. An entry must
  // cover the whole fonts folder, so a parent such as xdg-data counts and fonts/Tovrin below it
  // doesn't. Paths match by whole components: ".local/sh" isn't a parent of ".local/share". A
  // "!home" in another section still takes the grant back, blanks before "=" spoil the key, and an
  // entry that isn't valid UTF-8 doesn't stop the next one from counting.
  for (const auto& c : std::vector<Case>{
           {"filesystems=xdg-data/fonts:create;", true},
           {"filesystems=xdg-data/fonts:ro;", false},
           {"filesystems=xdg-data/fonts/;", true},
           {"filesystems=xdg-data/fonts/Tovrin;", false},
           {"filesystems=xdg-data;", true},
           {"filesystems=home;", true},
           {"filesystems=home;!home;", false},
           {"filesystems=home;\n[Other]\nfilesystems=!home", false},
           {"filesystems=host;", true},
           {"filesystems=~/.local/share/fonts:rw;", true},
           {"filesystems=/home/ana/.local;", true},
           {"filesystems=/home/ana/.local/sh;", false},
           {"filesystems=xdg-data/fonts:ro;xdg-data/fonts;", true},
           {"filesystems=xdg-data/fonts;xdg-data/fonts:ro;", false},
           {"filesystems=relative/path;", false},
           {"filesystems = host;", false},
           {"filesystems=\xFF;host", true},
       }) {
    EXPECT_EQ(flatpak_grants_fonts(c.metadata, data, home), c.grants) << c.metadata;
  }
  // Without a known home, a "home" entry can't be tied to the data folder, so it grants nothing.
  EXPECT_FALSE(flatpak_grants_fonts("filesystems=home;", data, std::nullopt));
}

TEST(OsFontFolder, OwnsOnlyTheStoresUnlinkedCopies) {
  TempDir dir;
  const OsFontFolder mac{dir / "Library/Fonts", false, false, false};
  // The base record: each case below copies it and changes what it tests. Nothing exists on disk
  // yet, so ownership doesn't depend on the file being there.
  LedgerFile copy{"Serif-Bold.ttf",     mac.path_for("serif", "Serif-Bold.ttf"),
                  std::string(64, 'a'), {},
                  Mechanism::Copy,      State::Active,
                  std::nullopt,         std::nullopt};
  EXPECT_TRUE(mac.owns("serif", copy));
  LedgerFile two_part = copy;
  two_part.path = mac.path_for("ofl/serif", "Serif-Bold.ttf");
  EXPECT_TRUE(mac.owns("ofl/serif", two_part));
  EXPECT_TRUE(mac.no_links(two_part.path));

  LedgerFile present = copy;
  // Only the mechanism differs from the owned record, so a file recorded as already present is
  // left out of the store's reach.
  present.mechanism = Mechanism::Present;
  EXPECT_FALSE(mac.owns("serif", present));
  // The path was built for "serif", and ids are compared with their case.
  EXPECT_FALSE(mac.owns("Serif", copy));
  // A leading dot, an empty extension, 201 characters and a blank. The path is rebuilt from the
  // same bad name, so the refusal comes from the name and not from a path mismatch.
  for (std::string bad :
       {std::string(".Serif.ttf"), std::string("Serif."), std::string(201, 'a'), std::string("Serif Bold.ttf")}) {
    LedgerFile f = copy;
    f.store_file = bad;
    f.path = mac.path_for("serif", bad);
    EXPECT_FALSE(mac.owns("serif", f)) << bad;
  }
  LedgerFile elsewhere = copy;
  // The right file name, but one level above the font folder.
  elsewhere.path = dir / "Library/Tovrin-serif-Serif-Bold.ttf";
  EXPECT_FALSE(mac.owns("serif", elsewhere));

  // A link in the place of the copy itself.
  fs::create_directories(mac.path);
  // The record is the one owned at the start, so the answer depends on the disk at the time of the
  // call. A link is refused whatever it points to.
  fs::create_symlink("/etc/hostname", copy.path);
  EXPECT_FALSE(mac.owns("serif", copy));
}

TEST(OsFontFolder, NoLinks) {
  TempDir dir;
  const OsFontFolder lin{dir / "fonts/Tovrin", true, true, false};
  // The folder itself is not a file inside it.
  EXPECT_FALSE(lin.no_links(lin.path));
  // Refused for the ".." alone, although the path would resolve to a place inside the folder.
  EXPECT_FALSE(lin.no_links(lin.path / "serif/../x.ttf"));
  EXPECT_FALSE(lin.no_links(lin.path / "./x.ttf"));
  EXPECT_FALSE(lin.no_links(dir / "fonts/other/x.ttf"));
  // Parts that don't exist yet are not links, so a path can be checked before the first copy is
  // made.
  EXPECT_TRUE(lin.no_links(lin.path / "serif/not-yet.ttf"));

  fs::create_directories(dir / "elsewhere/serif");
  fs::create_directories(dir / "fonts");
  // Here the folder belongs to the store, so a link in its own place is refused too.
  fs::create_directory_symlink(dir / "elsewhere", lin.path);
  EXPECT_FALSE(lin.no_links(lin.path / "serif/x.ttf"));
  // Removes the link and not its target, so elsewhere/serif is still there for the next link.
  fs::remove(lin.path);
  fs::create_directories(lin.path);
  fs::create_directory_symlink(dir / "elsewhere/serif", lin.path / "serif");
  EXPECT_FALSE(lin.no_links(lin.path / "serif/x.ttf"));
  // Only paths that pass through the link are refused; its neighbour stays usable.
  EXPECT_TRUE(lin.no_links(lin.path / "sans/x.ttf"));

  // On macOS the shared folder itself is not the store's, so a link there is not examined.
  TempDir mac_home;
  fs::create_directories(mac_home / "real");
  fs::create_directories(mac_home / "Library");
  fs::create_directory_symlink(mac_home / "real", mac_home / "Library/Fonts");
  const OsFontFolder mac{mac_home / "Library/Fonts", false, false, false};
  EXPECT_TRUE(mac.no_links(mac.path_for("serif", "Serif.ttf")));
}

TEST(OsFontFolder, RefreshRunsFcCacheOnTheParentWithoutAShell) {
  TempDir dir;
  const fs::path log = dir / "log";
  const fs::path done = dir / "done";
  // A stand-in that records its arguments one per line, then that it is done; a shell would have
  // run the folder name.
  auto tool = dir.write("bin/fc-cache", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() +
                                            "'; done\n[ -t 0 ] && echo tty >> '" + log.string() + "'\n: > '" +
                                            done.string() + "'\nexit 3\n");
  fs::permissions(tool, fs::perms::owner_all);
  // With a shell, the part after the semicolon would run and leave a "pwned" file in the working
  // directory.
  const fs::path fonts = dir / "data/fonts; touch pwned";
  OsFontFolder folder{fonts / "Tovrin", true, true, false, tool.string()};
  // This start runs the work on another thread, hence the wait that follows.
  folder.refresh(threads::own_thread);
  ASSERT_TRUE(tovrin_test_support::wait_until([&] { return fs::exists(done); }, [](bool ran) { return ran; }))
      << "the stand-in never ran to its end";
  // Exactly one line: the single argument is the parent of "Tovrin", and no "tty" line means
  // standard input was not a terminal.
  EXPECT_EQ(read_file(log), fonts.string() + "\n");
  EXPECT_FALSE(fs::exists("pwned"));

  // The refresh is work its owner starts, under its name; the test runs it here.
  std::vector<std::pair<std::string, threads::Work>> started;
  const threads::Start held = [&](std::string name, threads::Work work) {
    started.emplace_back(std::move(name), std::move(work));
  };
  // Clears the marker of the first run, so its return can only come from the held work.
  fs::remove(done);
  folder.refresh(held);
  ASSERT_EQ(started.size(), 1U);
  EXPECT_EQ(started[0].first, "fc-cache");
  EXPECT_FALSE(fs::exists(done)) << "nothing ran before its start ran it";
  // Empties the list before the work runs, which the later check for "starts nothing" relies on.
  // The work returns only after the tool has ended, so no wait is needed.
  std::exchange(started, {})[0].second();
  EXPECT_TRUE(fs::exists(done));

  OsFontFolder quiet{dir / "mac/Library/Fonts", false, false, false, tool.string()};
  // Both earlier runs wrote to the log; it must be gone for the last check to mean anything.
  fs::remove(log);
  quiet.refresh(held);
  EXPECT_TRUE(started.empty()) << "a folder without fc-cache starts nothing";
  OsFontFolder missing{dir / "x/Tovrin", true, true, false, (dir / "no-such-tool").string()};
  missing.refresh(held);
  ASSERT_EQ(started.size(), 1U);
  // A tool that can't be found still gets its work started, and running that work must not throw.
  started[0].second();
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace os_fonts_test
}  // namespace tovrin_font_store::store::os_fonts
