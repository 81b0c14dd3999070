/*
 * Checks how an Applications folder is chosen and how an app is moved to the user's Trash. Every
 * test works in a temporary folder of its own, lays out the home, the Applications folder and the
 * Trash there, calls the function and then reads the disk back. A successful move must take the
 * app away from its old place and put it whole into the Trash; a refusal must leave it where it
 * was. Refusal texts are compared to the letter almost throughout, so the wording and the system's
 * reason are fixed by these tests.
 */
#include "palevo_launcher_native/install/install.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace install_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native;
using namespace palevo_launcher_native::install::macos;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// Sorted because a directory iterator promises no order and callers index into the result; hidden
// names are included. A missing folder makes the iterator throw, which fails the test instead of
// passing for an empty one.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteProbe, LeavesNothingBehindAndReportsTheSystemError) {
  TempDir dir;
  EXPECT_TRUE(install::write_probe(dir.path()));
  EXPECT_TRUE(entries(dir.path()).empty());
  auto missing = install::write_probe(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST(DefaultApplicationsDir, SystemFolderWhenWritableElseHome) {
  TempDir dir;
  fs::create_directories(dir.path() / "Applications");
  // The home folder is never created on disk, so the fallback below has to be worked out from the
  // path alone.
  detect::Roots roots{dir.path() / "Applications", dir.path() / "home"};
  EXPECT_EQ(default_applications_dir(roots), dir.path() / "Applications");
  roots.system_applications = dir.path() / "absent";
  EXPECT_EQ(default_applications_dir(roots), dir.path() / "home" / "Applications");
  // With neither a writable system folder nor a home, the answer is empty rather than a guessed
  // path.
  roots.home.reset();
  EXPECT_EQ(default_applications_dir(roots), std::nullopt);
}

TEST(MoveToTrash, MakesAnOwnerOnlyTrashWhenTheHomeHasNone) {
  TempDir dir;
  fs::path home = dir.path() / "home";
  fs::create_directories(home);
  dir.write("Applications/Lumetto.app/Contents/Info.plist", "plist");

  ASSERT_TRUE(move_to_trash(dir.path() / "Applications/Lumetto.app", home));
  EXPECT_FALSE(fs::exists(dir.path() / "Applications/Lumetto.app"));
  EXPECT_EQ(read_file(home / ".Trash/Lumetto.app/Contents/Info.plist"), "plist");
  // Masking with perms::all (0777) drops the set-id and sticky bits, so only the owner, group and
  // other bits are compared.
  EXPECT_EQ(fs::status(home / ".Trash").permissions() & fs::perms::all, fs::perms::owner_all);

  // A home folder that is missing altogether is reported, and the app stays.
  dir.write("Applications/Lumetto.app/Contents/Info.plist", "plist");
  // Only the .Trash folder itself may be made on demand. The home above it is not, so the system's
  // "No such file or directory" comes through in the message.
  auto refused = move_to_trash(dir.path() / "Applications/Lumetto.app", dir.path() / "gone");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, fmt::format("couldn't move {} to Trash (No such file or directory). Remove it in Finder "
                                         "instead.",
                                         (dir.path() / "Applications/Lumetto.app").string()));
  EXPECT_TRUE(fs::exists(dir.path() / "Applications/Lumetto.app/Contents/Info.plist"));
}

TEST(MoveToTrash, NeverReplacesAnItemAlreadyInTheTrash) {
  TempDir dir;
  fs::path home = dir.path() / "home";
  // Writing this file also creates the home and its Trash, with the plain name Lumetto.app already
  // taken.
  dir.write("home/.Trash/Lumetto.app/Contents/old", "first");
  dir.write("Applications/Lumetto.app/Contents/new", "second");

  // The second item gets the Unix time in seconds added to its name. Reading the clock on both
  // sides of the move gives the two names to accept: with 1700000000 before and 1700000001 after,
  // either suffix passes.
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  ASSERT_TRUE(move_to_trash(dir.path() / "Applications/Lumetto.app", home));
  auto after = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_FALSE(fs::exists(dir.path() / "Applications/Lumetto.app"));
  EXPECT_EQ(read_file(home / ".Trash/Lumetto.app/Contents/old"), "first");
  // "Lumetto.app" is a prefix of the stamped name and so sorts first, which makes names[1] the
  // newcomer.
  auto names = entries(home / ".Trash");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[1] == fmt::format("Lumetto.app {}", before) || names[1] == fmt::format("Lumetto.app {}", after))
      << names[1];
  EXPECT_EQ(read_file(home / ".Trash" / names[1] / "Contents/new"), "second");

  // Taken under both names: refused, and both earlier items stay as they were.
  dir.write("Applications/Lumetto.app/Contents/third", "third");
  // The next move stamps its name with a later clock reading, so the names for `after` and the two
  // seconds following it are all occupied. One of them may be names[1] itself; create_directories
  // leaves an existing folder and its contents alone.
  for (int second = 0; second < 3; ++second) {
    fs::create_directories(home / ".Trash" / fmt::format("Lumetto.app {}", after + second));
  }
  auto refused = move_to_trash(dir.path() / "Applications/Lumetto.app", home);
  // A slow run can reach a second beyond the three occupied names and find a free one, so the
  // refusal is examined only if there was one. The two checks after this block hold in both
  // outcomes.
  if (!refused) {
    EXPECT_TRUE(refused.error().text.starts_with("couldn't move " + (dir.path() / "Applications/Lumetto.app").string() +
                                                 " to Trash ("))
        << refused.error();
    EXPECT_TRUE(refused.error().text.ends_with("). Remove it in Finder instead."));
    EXPECT_TRUE(fs::exists(dir.path() / "Applications/Lumetto.app/Contents/third"));
  }
  EXPECT_EQ(read_file(home / ".Trash/Lumetto.app/Contents/old"), "first");
  EXPECT_EQ(read_file(home / ".Trash" / names[1] / "Contents/new"), "second");
}

// A Trash that is not the user's own folder could hand the app to someone else: nothing moves, and
// nothing lands outside the home.
TEST(MoveToTrash, RefusesATrashThatIsALinkOrNotTheUsersOwn) {
  // One way to spoil the Trash. `plant` builds it at `trash`, with `elsewhere` as a folder outside
  // the home to point at, and `reason` is the system text expected between the parentheses of the
  // message.
  struct Case {
    const char* what;
    std::function<void(const fs::path& trash, const fs::path& elsewhere)> plant;
    const char* reason;
    bool needs_root = false;  // only root can give a folder to another user; CI runs as root
  };
  const std::vector<Case> cases = {
      {"a link to a folder outside the home",
       [](const fs::path& trash, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, trash); },
       "Not a directory"},
      {"a folder everyone may write to",
       [](const fs::path& trash, const fs::path&) {
         fs::create_directory(trash);
         // Set in a second step because the mode of a new folder is cut down by the umask: with
         // 022, 0777 would become 0755 and the case would not test a folder open to everyone.
         fs::permissions(trash, fs::perms(0777));
       },
       "Operation not permitted"},
      {"a folder its group may write to",
       [](const fs::path& trash, const fs::path&) {
         fs::create_directory(trash);
         // Others get no access here, so the group's write bit alone has to cause the refusal.
         fs::permissions(trash, fs::perms(0770));
       },
       "Operation not permitted"},
      {"a folder another user owns",
       [](const fs::path& trash, const fs::path&) {
         fs::create_directory(trash);
         // The mode is what a good Trash has, leaving the owner as the only thing wrong.
         fs::permissions(trash, fs::perms(0700));
         ASSERT_EQ(::chown(trash.c_str(), 65534, 65534), 0);
       },
       "Operation not permitted", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(home);
    fs::create_directories(elsewhere);
    // Each case starts from a fresh tree, so nothing planted by an earlier one can affect it.
    c.plant(home / ".Trash", elsewhere);
    dir.write("Applications/Lumetto.app/Contents/Info.plist", "plist");

    auto refused = move_to_trash(dir.path() / "Applications/Lumetto.app", home);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Trash);
    EXPECT_EQ(refused.error().text, fmt::format("couldn't move {} to Trash ({}). Remove it in Finder instead.",
                                                (dir.path() / "Applications/Lumetto.app").string(), c.reason));
    EXPECT_EQ(read_file(dir.path() / "Applications/Lumetto.app/Contents/Info.plist"), "plist");
    // For the link case this shows that the move did not follow the link.
    EXPECT_TRUE(entries(elsewhere).empty());
    // The iterator does follow a link, so in that case this lists `elsewhere` again; in the others
    // it lists the planted folder.
    EXPECT_TRUE(entries(home / ".Trash").empty());
  }
}

TEST(MoveToTrash, RefusesOddPathsAndAMissingHome) {
  TempDir dir;
  // The missing home is reported by itself, without the "couldn't move" sentence around it.
  EXPECT_EQ(move_to_trash("/Applications/Lumetto.app", std::nullopt).error().text, "no home folder");
  // "/" has no last name and "/Applications/.." ends in "..", so neither gives a name to use in
  // the Trash. Both are turned away as NotAnApp, before this home has a Trash.
  EXPECT_EQ(move_to_trash("/", dir.path()).error().text, "not an app");
  EXPECT_EQ(move_to_trash("/", dir.path()).error().kind, ErrorKind::NotAnApp);
  EXPECT_EQ(move_to_trash("/Applications/..", dir.path()).error().text, "not an app");
  // Home and Trash both exist now, so "No such file or directory" can only be about the app.
  fs::create_directories(dir.path() / ".Trash");
  auto missing = move_to_trash(dir.path() / "Nothing.app", dir.path());
  EXPECT_EQ(missing.error().text, fmt::format("couldn't move {} to Trash (No such file or directory). Remove it in Finder "
                                         "instead.",
                                         (dir.path() / "Nothing.app").string()));
}

}  // namespace

}  // namespace install_test
