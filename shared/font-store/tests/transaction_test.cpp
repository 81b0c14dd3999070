/*
 * Checks how font files reach a family folder in steps that can be undone. Files are first written
 * into a Stage, a temporary folder under .staging, and a Commit then moves them into place and
 * takes the moves back unless it is marked done. Replaced files wait in the stage, so the stage
 * has to outlive the commit. Many tests end a scope on purpose, because the cleanup and the
 * rollback happen when these objects are destroyed. The rest cover merging the result into the
 * manifest and sweeping out stages whose process has ended.
 */
#include "transaction.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tovrin_font_store::store::transaction {
namespace transaction_test {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

TEST(Stage, ValidNames) {
  // A name is two decimal numbers joined by one dash, each with an optional plus sign. The first
  // has to fit 32 bits and the second 64, and the third name here holds both maximums.
  for (const char* ok : {"12-34", "+12-+34", "4294967295-18446744073709551615", "0-0"})
    EXPECT_TRUE(Stage::valid_name(ok)) << ok;
  // The first two names are each one past a maximum. Names with path parts are refused too, so a
  // valid name stays a single folder directly under .staging.
  for (const char* bad : {"4294967296-1", "1-18446744073709551616", "12-", "-34", "12-34-5", "12_34", "12 -34", "+-1",
                          "1-+", "", "a-1", "1-0x1", "../1-2", "1-2/x"})
    EXPECT_FALSE(Stage::valid_name(bad)) << bad;
}

TEST(Stage, NamesSkipLeftoversAndTheFolderGoesWithTheStage) {
  TempDir dir;
  fs::path first_path;
  {
    auto first = Stage::make(dir.path());
    ASSERT_TRUE(first) << first.error().message();
    first_path = first->path();
    EXPECT_EQ(first_path.parent_path(), dir / ".staging");
    const std::string name = first_path.filename().string();
    const auto dash = name.find('-');
    EXPECT_EQ(name.substr(0, dash), std::to_string(::getpid()));
    // The counter is read from the name, not assumed, since other tests in the same process may
    // have made stages before.
    const std::uint64_t counter = std::stoull(name.substr(dash + 1));

    // A leftover with the next name is skipped.
    fs::create_directory(dir / ".staging" / fmt::format("{}-{}", ::getpid(), counter + 1));
    auto second = Stage::make(dir.path());
    ASSERT_TRUE(second);
    // If the first stage had counter 5, the leftover holds 6 and the new stage has to be 7.
    EXPECT_EQ(second->path().filename().string(), fmt::format("{}-{}", ::getpid(), counter + 2));

    auto part = first->write("Serif.ttf", "bytes");
    ASSERT_TRUE(part);
    EXPECT_EQ(*part, first_path / "Serif.ttf.part");
    EXPECT_EQ(read_file(*part), "bytes");
    // A second write under the same name fails and does not overwrite the first file.
    auto again = first->write("Serif.ttf", "other");
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().message().starts_with("saving Serif.ttf: ")) << again.error().message();
    // The link leads out of the stage. Removing the stage has to delete the link itself and not
    // follow it, or the file in "outside" would be lost.
    fs::create_symlink(dir / "outside", first_path / "link");
    dir.write("outside/keep", "x");
  }
  EXPECT_FALSE(fs::exists(first_path));
  EXPECT_TRUE(fs::exists(dir / "outside/keep"));

  dir.write("file", "x");
  // A plain file can't hold a .staging folder, so making the stage fails.
  auto refused = Stage::make(dir / "file");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("creating a temporary folder: "));
}

// The commit tests share one stage and one family folder path. Members are destroyed in reverse
// order, so the stage removes its folder while the temporary folder around it still exists. The
// family folder is not created here; a test that needs it to exist beforehand writes a file into
// it.
class CommitTest : public ::testing::Test {
 protected:
  TempDir dir;
  Stage stage = std::move(*Stage::make(dir.path()));
  fs::path family = dir / "ofl/serif";

  // Writes each file into the stage and pairs its final name with the path of its .part file, the
  // form Commit::apply takes.
  StagedFiles staged(std::initializer_list<std::pair<const char*, const char*>> files) {
    StagedFiles out;
    for (auto [name, bytes] : files) out.emplace_back(name, *stage.write(name, bytes));
    return out;
  }
};

TEST_F(CommitTest, DoneCommitKeepsNewFilesAndOldCopiesLeaveWithTheStage) {
  dir.write("ofl/serif/A.ttf", "old A");
  {
    auto commit = Commit::apply(family, stage.path(), staged({{"A.ttf", "new A"}, {"B.ttf", "new B"}}));
    ASSERT_TRUE(commit) << commit.error().message();
    // The replaced file is moved into the stage under an .old name, from where a rollback can
    // fetch it.
    EXPECT_EQ(read_file(stage.path() / "A.ttf.old"), "old A");
    // Without this call the end of the scope would undo both files, as the next test shows.
    commit->mark_done();
  }
  EXPECT_EQ(read_file(family / "A.ttf"), "new A");
  EXPECT_EQ(read_file(family / "B.ttf"), "new B");
  // The path is copied first, because stage.path() names the new folder after the assignment.
  // Replacing the stage drops the old folder, and A.ttf.old with it.
  const fs::path stage_path = stage.path();
  stage = std::move(*Stage::make(dir.path()));
  EXPECT_FALSE(fs::exists(stage_path));
}

TEST_F(CommitTest, RollbackPutsReplacedFilesBack) {
  dir.write("ofl/serif/A.ttf", "old A");
  {
    auto commit = Commit::apply(family, stage.path(), staged({{"A.ttf", "new A"}, {"B.ttf", "new B"}}));
    ASSERT_TRUE(commit);
    // The manifest write failed: the commit ends without being done.
  }
  // A.ttf was there before and gets its old content back; B.ttf was new, so it is removed.
  EXPECT_EQ(read_file(family / "A.ttf"), "old A");
  EXPECT_FALSE(fs::exists(family / "B.ttf"));
}

TEST_F(CommitTest, RollbackRemovesTheFolderItCreatedUnlessSomethingElseIsInIt) {
  {
    auto commit = Commit::apply(family, stage.path(), staged({{"A.ttf", "a"}}));
    ASSERT_TRUE(commit);
  }
  EXPECT_FALSE(fs::exists(family));
  {
    auto commit = Commit::apply(family, stage.path(), staged({{"B.ttf", "b"}}));
    ASSERT_TRUE(commit);
    // This file arrives from elsewhere while the commit is open. The rollback then takes away its
    // own B.ttf but leaves the folder, although the commit had created it.
    dir.write("ofl/serif/other.ttf", "someone else's");
  }
  EXPECT_TRUE(fs::exists(family / "other.ttf"));
  EXPECT_FALSE(fs::exists(family / "B.ttf"));
}

TEST_F(CommitTest, FailedMoveUndoesEverythingBeforeIt) {
  dir.write("ofl/serif/A.ttf", "old A");
  StagedFiles files = staged({{"A.ttf", "new A"}});
  // The staged file for B.ttf doesn't exist, so the move fails after A.ttf is already in place.
  // The caller gets an error and no Commit to roll back, so apply has to restore A.ttf before it
  // returns.
  files.emplace_back("B.ttf", stage.path() / "missing.part");
  auto commit = Commit::apply(family, stage.path(), files);
  ASSERT_FALSE(commit);
  EXPECT_TRUE(commit.error().message().starts_with("installing B.ttf: ")) << commit.error().message();
  EXPECT_EQ(read_file(family / "A.ttf"), "old A");
  EXPECT_FALSE(fs::exists(family / "B.ttf"));

  dir.write("blocker", "x");
  // Even with no files to move, apply creates the family folder first, and that step fails here
  // because its parent is a plain file.
  auto blocked = Commit::apply(dir / "blocker/serif", stage.path(), {});
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message().starts_with("creating the family folder: "));
}

// Makes an index entry whose digest is one character repeated 64 times, enough to tell the entries
// apart.
index::FontFile font(std::string path, char sha) {
  index::FontFile f;
  f.path = std::move(path);
  f.size = 10;
  f.sha256 = std::string(64, sha);
  f.postscript = {"PS"};
  return f;
}

TEST(MergeEntry, UpdatesTheMatchingEntryAndKeepsTheManifestSorted) {
  // The families start out of order, "zeta" before "Serif", so that the merge has something to
  // sort.
  Manifest m;
  m.families.push_back({"zeta", "acme/fonts", "zeta", "OFL", std::nullopt, {}, std::nullopt});
  m.families.push_back({"Serif",
                        "acme/fonts",
                        "serif",
                        "OFL",
                        "OLD.txt",
                        {{"B.ttf", "old/B.ttf", 1, std::string(64, '0'), "", {}},
                         {"C.ttf", "old/C.ttf", 1, std::string(64, '0'), "", {}}},
                        true});
  // "SERIF" from the same source matches the installed "Serif" regardless of case. The entry keeps
  // its recorded name, folder and available_to_all flag, so the "other-dir" of the index is
  // ignored, while the licence is taken from the index with its path cut to the file name.
  index::Family family;
  family.family = "SERIF";
  family.source = "acme/fonts";
  family.dir = "other-dir";
  family.license = "Apache-2.0";
  family.license_path = "docs/LICENSE.txt";
  index::FontSource source;
  source.key = "acme/fonts";
  source.commit = std::string(40, 'c');
  const auto a = font("fonts/A.ttf", 'a');
  const auto b = font("fonts/B.ttf", 'b');
  // The files go in as B, A and come out as A, B, C. A is added, B replaces the old record with
  // the same file name although its source path differs, and C stays because this install doesn't
  // touch it.
  InstalledFamily entry = merge_entry(m, {source}, family, {&b, &a});
  EXPECT_EQ(entry.family, "Serif");
  EXPECT_EQ(entry.dir, "serif");
  EXPECT_EQ(entry.available_to_all, true);
  EXPECT_EQ(entry.license, "Apache-2.0");
  EXPECT_EQ(entry.license_file, "LICENSE.txt");
  ASSERT_EQ(entry.files.size(), 3u);
  EXPECT_EQ(entry.files[0], (InstalledFile{"A.ttf", "fonts/A.ttf", 10, std::string(64, 'a'), source.commit, {"PS"}}));
  EXPECT_EQ(entry.files[1].path, "fonts/B.ttf");
  EXPECT_EQ(entry.files[2].path, "old/C.ttf");
  ASSERT_EQ(m.families.size(), 2u);
  EXPECT_EQ(m.families[0].family, "Serif");
  EXPECT_EQ(m.families[1].family, "zeta");

  index::Family fresh;
  fresh.family = "Alpha";
  fresh.source = "other/src";
  fresh.dir = "alpha";
  fresh.license = "OFL";
  InstalledFamily added = merge_entry(m, {source}, fresh, {&a});
  EXPECT_EQ(added.dir, "alpha");
  EXPECT_FALSE(added.license_file);
  // No source with the key "other/src" was passed in, so there is no commit to record and the
  // field stays empty.
  EXPECT_EQ(added.files[0].commit, "");
  ASSERT_EQ(m.families.size(), 3u);
  EXPECT_EQ(m.families[0].family, "Alpha");

  // The same family name from another source is a separate entry. Entries with equal names are
  // sorted by source, so "aaa/src" comes before "other/src".
  index::Family same_name = fresh;
  same_name.source = "aaa/src";
  merge_entry(m, {}, same_name, {});
  EXPECT_EQ(m.families[0].source, "aaa/src");
  EXPECT_EQ(m.families[1].source, "other/src");
}

// Sets the access and modification times of an entry, split into whole seconds and the nanoseconds
// left over. AT_SYMLINK_NOFOLLOW makes it work on a link itself, which the old-link case below
// needs.
void set_mtime(const fs::path& p, std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = s.count();
  times[0].tv_nsec = times[1].tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - s).count();
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Returns the id of a process that has ended. The child leaves through _exit, so it doesn't run
// the exit handlers copied from the test program. The waitpid matters: until it is collected, an
// ended child still counts as an existing process.
std::uint32_t finished_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return std::uint32_t(child);
}

TEST(ClearStaleStages, OldAndOwnerlessOnly) {
  TempDir dir;
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  const fs::path staging = dir / ".staging";
  const std::uint32_t gone = finished_pid();
  struct Entry {
    std::string name;
    std::chrono::seconds age;
    bool removed;
  };
  // A stage of exactly 3600 s stays and one of 3601 s goes. A time in the future doesn't count as
  // old, and a stage of this running process stays at 7200 s. 4000000000 is too large for a
  // positive 32-bit pid_t, so it can have no owner. An old folder whose name isn't a stage name
  // goes as well.
  const std::vector<Entry> entries = {
      {fmt::format("{}-1", gone), std::chrono::seconds(3600), false},
      {fmt::format("{}-2", gone), std::chrono::seconds(3601), true},
      {fmt::format("{}-3", gone), std::chrono::seconds(-10), false},
      {fmt::format("{}-4", ::getpid()), std::chrono::seconds(7200), false},
      {"4000000000-1", std::chrono::seconds(7200), true},
      {"not-a-stage", std::chrono::seconds(7200), true},
  };
  for (const auto& e : entries) {
    dir.write(".staging/" + e.name + "/inner.part", "x");
    // The time is set after the inner file is written, because adding a file to a folder updates
    // the folder's own modification time.
    set_mtime(staging / e.name, now - e.age);
  }
  dir.write(".staging/plain-file", "x");
  // Old enough to go, but a plain file is left alone.
  set_mtime(staging / "plain-file", now - std::chrono::seconds(7200));
  dir.write("target/keep", "x");
  fs::create_directory_symlink(dir / "target", staging / "old-link");
  set_mtime(staging / "old-link", now - std::chrono::seconds(7200));

  clear_stale_stages(dir.path(), now);
  for (const auto& e : entries) EXPECT_EQ(fs::exists(staging / e.name), !e.removed) << e.name;
  EXPECT_TRUE(fs::exists(staging / "plain-file"));
  // The link goes and its target keeps its content. is_symlink looks at the entry itself, where
  // exists would follow it.
  EXPECT_FALSE(fs::is_symlink(staging / "old-link"));
  EXPECT_TRUE(fs::exists(dir / "target/keep"));

  // A store without a .staging folder is accepted quietly.
  clear_stale_stages(dir / "nothing-here", now);
}

}  // namespace transaction_test
}  // namespace tovrin_font_store::store::transaction
