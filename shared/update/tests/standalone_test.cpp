/*
 * Runs the standalone replacement on a throwaway installation and reads the files back to see what
 * changed. Most tests build an Installed, write an archive to its archive path and then call
 * replace(), so the archive has to be there before the call. One test skips unpacking and hands
 * over a ready tree with a rename that fails on purpose, to exercise the rollback. Failed runs are
 * checked for untouched old contents, and several also for leftover staging folders or files. The
 * last tests cover two small install checks that need no archive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>

#include "archive_maker.hpp"
#include "install.hpp"
#include "standalone.hpp"

namespace standalone_test {

namespace {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using update_test::Entry;
using namespace tovrin_update;

const app::App LAUNCHER{.id = "palevo-launcher", .name = "Palevo Launcher"};

// An installed prefix: PREFIX/bin/palevo-launcher, a companion, and the share folder that opts
// shared files in.
struct Installed {
  // Has to stay the first member: the default values of the paths below read it, and members are
  // initialised in declaration order.
  TempDir dir;
  fs::path prefix = dir.path() / "opt";
  fs::path cache = dir.path() / "cache";
  fs::path exe = prefix / "bin" / "palevo-launcher";
  fs::path archive = dir.path() / "release.tar.gz";

  // The old files carry distinct texts, so a later read tells whether each was replaced or kept.
  // The archive is left for each test to write.
  Installed() {
    dir.write("opt/bin/palevo-launcher", "old exe");
    dir.write("opt/bin/palevo-launcher-cli", "old cli");
    dir.write("opt/share/palevo-launcher/keep", "");
    dir.write("opt/share/applications/ai.brevant.palevo-launcher.desktop", "old desktop");
    fs::create_directories(cache);
  }
  // The folder name ends in the process id, for example palevo-launcher.standalone.4242 for
  // process 4242. The test can work it out because the replacement runs inside the test process
  // itself.
  fs::path staging() const { return cache / fmt::format("palevo-launcher.standalone.{}", ::getpid()); }
  auto replace() { return self_update::replace::replace_standalone(LAUNCHER, cache, archive, exe); }
};

TEST(StandaloneReplace, PrefixTreeUnderOneTopFolderReplacesCompanionsAndSharedFiles) {
  Installed in;
  // The modes matter here: the executable is packed as 0700 but must end up 0755, and the 0500
  // folder comes before its own file, so unpacking has to fill a folder that the archive marks as
  // not writable, and the staging cleanup has to remove it afterwards.
  update_test::write_targz(in.archive, {
      {"palevo-launcher-2.0.0/", "", Entry::Dir, "", 0755},
      {"palevo-launcher-2.0.0/bin/palevo-launcher", "new exe", Entry::File, "", 0700},
      {"palevo-launcher-2.0.0/bin/palevo-launcher-cli", "new cli"},
      {"palevo-launcher-2.0.0/bin/not-installed", "x"},
      {"palevo-launcher-2.0.0/share/applications/ai.brevant.palevo-launcher.desktop", "new desktop"},
      {"palevo-launcher-2.0.0/share/readonly/", "", Entry::Dir, "", 0500},
      {"palevo-launcher-2.0.0/share/readonly/file", "r"},
  });
  ASSERT_TRUE(in.replace()) << in.replace().error();
  EXPECT_EQ(read_file(in.exe), "new exe");
  // The mask keeps only the owner, group and other bits, so special bits don't enter the
  // comparison.
  EXPECT_EQ(fs::status(in.exe).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  EXPECT_EQ(read_file(in.prefix / "bin/palevo-launcher-cli"), "new cli");
  // A program in the archive's bin is installed only if the prefix already has one of that name.
  // Shared files differ: share/readonly/file below is new to the prefix and is still added.
  EXPECT_FALSE(fs::exists(in.prefix / "bin/not-installed"));
  EXPECT_EQ(read_file(in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop"), "new desktop");
  EXPECT_EQ(read_file(in.prefix / "share/readonly/file"), "r");
  EXPECT_FALSE(fs::exists(in.staging()));
  // New files are first placed next to their targets under a .staged- name; none may remain after
  // success.
  for (const auto& e : fs::directory_iterator(in.prefix / "bin"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".staged-")) << e.path();
}

TEST(StandaloneReplace, PlainFilesAreArrangedIntoATree) {
  Installed in;
  // With no bin or share folders in the archive, the programs and the desktop file have to be
  // sorted into place by their names.
  update_test::write_targz(in.archive, {
      {"palevo-launcher", "new exe", Entry::File, "", 0755},
      {"palevo-launcher-cli", "new cli", Entry::File, "", 0755},
      {"ai.brevant.palevo-launcher.desktop", "new desktop"},
  });
  ASSERT_TRUE(in.replace());
  EXPECT_EQ(read_file(in.exe), "new exe");
  EXPECT_EQ(read_file(in.prefix / "bin/palevo-launcher-cli"), "new cli");
  EXPECT_EQ(read_file(in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop"), "new desktop");
  // The archive holds nothing for this folder, so it must not be created.
  EXPECT_FALSE(fs::exists(in.prefix / "share/pixmaps"));
}

TEST(StandaloneReplace, WithoutTheShareFolderNoSharedFileIsTouched) {
  Installed in;
  // Only the opt-in folder goes; the old desktop file stays, so the last check can tell "left
  // alone" from "never there".
  fs::remove_all(in.prefix / "share/palevo-launcher");
  update_test::write_targz(in.archive, {{"bin/palevo-launcher", "new exe"},
                                        {"share/applications/ai.brevant.palevo-launcher.desktop", "new desktop"}});
  ASSERT_TRUE(in.replace());
  EXPECT_EQ(read_file(in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop"), "old desktop");
}

struct Refusal {
  const char* name;
  std::vector<Entry> entries;
  // Matched as a substring, because an unpacking error continues with details after the opening
  // bracket.
  std::string sentence;
};

TEST(StandaloneReplace, RefusedArchivesLeaveTheInstallationUntouched) {
  // The first four cases fail during unpacking. The linked executable unpacks without error, since
  // its target "real" lies beside it, and is refused later because a symbolic link doesn't count
  // as the binary. The last archive has nothing that looks like the app at all.
  const std::vector<Refusal> cases{
      {"hard link to an absolute path", {{"bin/palevo-launcher", "", Entry::Hardlink, "/etc/passwd"}},
       "couldn't unpack archive entry ("},
      {"hard link climbing out", {{"bin/palevo-launcher", "", Entry::Hardlink, "../../../../etc/passwd"}},
       "couldn't unpack archive entry ("},
      {"hard link through a linked folder",
       {{"out", "", Entry::Symlink, "/etc"}, {"bin/palevo-launcher", "", Entry::Hardlink, "out/passwd"}},
       "couldn't unpack archive entry ("},
      {"file below a link leading out",
       {{"bin", "", Entry::Symlink, "/tmp"}, {"bin/palevo-launcher", "evil"}},
       "couldn't unpack archive entry ("},
      {"executable is a link",
       {{"r/bin/real", "new"}, {"r/bin/palevo-launcher", "", Entry::Symlink, "real"}},
       "release archive did not contain binary for palevo-launcher"},
      {"no executable at all", {{"README", "x"}}, "the download doesn't contain the app"},
  };
  for (const auto& c : cases) {
    // A fresh installation for each case, so damage done by one can't affect the next.
    Installed in;
    update_test::write_targz(in.archive, c.entries);
    auto done = in.replace();
    ASSERT_FALSE(done) << c.name;
    EXPECT_THAT(done.error().text, testing::HasSubstr(c.sentence)) << c.name;
    EXPECT_EQ(read_file(in.exe), "old exe") << c.name;
    EXPECT_EQ(read_file("/etc/passwd").find("evil"), std::string::npos);
    EXPECT_FALSE(fs::exists(in.staging())) << c.name;
  }
}

TEST(StandaloneReplace, AFolderInTheWayFailsBeforeAnythingIsWritten) {
  Installed in;
  fs::remove(in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop");
  // A folder now stands where the archive has a file, and a file can't be renamed over a folder.
  fs::create_directories(in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop");
  update_test::write_targz(in.archive, {{"bin/palevo-launcher", "new exe"},
                                        {"bin/palevo-launcher-cli", "new cli"},
                                        {"share/applications/ai.brevant.palevo-launcher.desktop", "d"}});
  auto done = in.replace();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, fmt::format("couldn't replace {} (it's a folder)",
                                      (in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop").string()));
  // The companion and the executable could have been replaced, yet both stay old: every target is
  // checked before the first one is changed.
  EXPECT_EQ(read_file(in.prefix / "bin/palevo-launcher-cli"), "old cli");
  EXPECT_EQ(read_file(in.exe), "old exe");
}

TEST(StandaloneReplace, ClimbingEntriesAreSkippedAndNothingLandsOutside) {
  Installed in;
  // A climbing entry is skipped and the rest of the archive still installs, unlike a climbing hard
  // link, which refuses the whole archive.
  update_test::write_targz(in.archive, {{"../evil", "evil"}, {"bin/palevo-launcher", "new exe"}});
  ASSERT_TRUE(in.replace());
  // Both places where "../evil" could land are checked: the parent of the cache if unpacking
  // started in the cache, and the cache itself if it started in the staging folder.
  EXPECT_FALSE(fs::exists(in.cache.parent_path() / "evil"));
  EXPECT_FALSE(fs::exists(in.cache / "evil"));
}

TEST(StandaloneReplace, HeaderLimitsRefuseTheArchive) {
  struct Case {
    std::string tar;
    std::string sentence;
  };
  // Sizes in tar headers are octal. The "z" in the first is no octal digit. 04000001 is 4 * 8^6 +
  // 1 = 1048577, one byte over 1 MiB, used for a long-name record and a pax record. 20000000001 is
  // 2 * 8^10 + 1 = 2147483649, one byte over 2 GiB.
  const std::vector<Case> cases{
      {update_test::raw_header("x", "12345678901z", '0'), "invalid tar header"},
      {update_test::raw_header("././@LongLink", "04000001", 'L'), "archive has an oversized metadata record"},
      {update_test::raw_header("pax", "04000001", 'x'), "archive has an oversized metadata record"},
      {update_test::raw_header("huge", "20000000001", '0'), "archive exceeds maximum unpacked size"},
  };
  for (const auto& c : cases) {
    Installed in;
    // The 1024 zero bytes are the two empty blocks that end a tar. No file data follows the
    // header, so the refusal has to come from the claimed size alone.
    update_test::write_raw_targz(in.archive, c.tar + std::string(1024, '\0'));
    auto done = in.replace();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, c.sentence);
    EXPECT_FALSE(fs::exists(in.staging()));
    EXPECT_EQ(read_file(in.exe), "old exe");
  }
}

TEST(StandaloneReplace, NotAGzipArchive) {
  Installed in;
  in.dir.write("release.tar.gz", "this is not gzip");
  auto done = in.replace();
  ASSERT_FALSE(done);
  EXPECT_EQ(read_file(in.exe), "old exe");
}

TEST(StandaloneReplace, AFailedRenameRestoresEveryReplacedFile) {
  Installed in;
  in.dir.write("tree/bin/palevo-launcher", "new exe");
  in.dir.write("tree/bin/palevo-launcher-cli", "new cli");
  in.dir.write("tree/share/applications/ai.brevant.palevo-launcher.desktop", "new desktop");
  in.dir.write("tree/share/applications/fresh.desktop", "fresh");
  int calls = 0;
  // The third rename (the fresh shared file) fails: the two before it are put back.
  const auto rename = [&](const fs::path& from, const fs::path& to) {
    if (++calls == 3) {
      errno = EIO;
      return -1;
    }
    return ::rename(from.c_str(), to.c_str());
  };
  auto done = self_update::replace::replace_from_tree(LAUNCHER, in.dir.path() / "tree", in.exe, rename);
  ASSERT_FALSE(done);
  EXPECT_THAT(done.error().text, testing::StartsWith("couldn't replace "));
  EXPECT_EQ(read_file(in.prefix / "bin/palevo-launcher-cli"), "old cli");
  EXPECT_EQ(read_file(in.prefix / "share/applications/ai.brevant.palevo-launcher.desktop"), "old desktop");
  // This file had no earlier version, so undoing the update means it is absent.
  EXPECT_FALSE(fs::exists(in.prefix / "share/applications/fresh.desktop"));
  EXPECT_EQ(read_file(in.exe), "old exe");
  for (const auto& folder : {in.prefix / "bin", in.prefix / "share/applications"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_FALSE(e.path().filename().string().starts_with(".staged-")) << e.path();
}

TEST(InstallChecks, SingleTopFolder) {
  TempDir dir;
  // An empty folder is its own top folder.
  EXPECT_EQ(*install::single_top_folder(dir.path()), dir.path());
  dir.write("a/x", "");
  EXPECT_EQ(*install::single_top_folder(dir.path()), dir.path() / "a");
  // A hidden file counts as a second entry, so the search no longer descends into "a".
  dir.write(".hidden", "");
  EXPECT_EQ(*install::single_top_folder(dir.path()), dir.path());
  TempDir link;
  // A link to a folder isn't followed, even as the only entry.
  fs::create_directory_symlink(dir.path(), link.path() / "l");
  EXPECT_EQ(*install::single_top_folder(link.path()), link.path());
  EXPECT_FALSE(install::single_top_folder(dir.path() / "missing"));
}

TEST(InstallChecks, NotRunning) {
  EXPECT_TRUE(install::not_running(LAUNCHER, false));
  EXPECT_EQ(install::not_running(LAUNCHER, true).error().text, "Palevo Launcher is running. Quit it, then try again.");
  // A failed process check blocks the update just as a running app does; it is never taken to mean
  // that the app isn't running.
  EXPECT_EQ(install::not_running(LAUNCHER, std::unexpected(process::Error(process::ErrorKind::Failed, "no pgrep"))).error().text,
            "couldn't check whether Palevo Launcher is running (no pgrep), so nothing was changed");
}

}  // namespace

}  // namespace standalone_test
