/*
 * Writes files into a real temporary folder and reads back what ended up there: the bytes, the
 * permission bits and the folder's listing. Failures are checked by their exact wording and by
 * what is left on disk. Each test makes its own TempDir, so none depends on another's files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <tovrin_test_support/test_support.hpp>

#include "tovrin_update/paths.hpp"

namespace paths_test {

namespace {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using tovrin_update::paths::write_atomic;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so a
  // regular file its owner can read and write gives 0600.
  return st.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // directory_iterator promises no order, and ElementsAre compares by position.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteAtomic, CreatesFoldersAndOwnerOnlyFile) {
  TempDir dir;
  const auto target = dir / "a" / "b" / "c.txt";
  ASSERT_TRUE(write_atomic(target, std::string_view("hello")));
  EXPECT_EQ(read_file(target), "hello");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_THAT(names_in(dir / "a" / "b"), testing::ElementsAre("c.txt"));
}

TEST(WriteAtomic, ReplacesWholeAndDropsTheOldMode) {
  TempDir dir;
  const auto target = dir.write("f.txt", "a much longer old content");
  // Starting from 0644 shows that the 0600 below isn't the old file's mode carried over.
  fs::permissions(target, fs::perms(0644));
  ASSERT_TRUE(write_atomic(target, std::string_view("")));
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(mode_of(target), 0600u);
}

TEST(WriteAtomic, FailuresNameThePathAndLeaveNoTemporaryFile) {
  TempDir dir;
  // A file can't take the place of a folder that holds an entry, which forces the replace step to
  // fail.
  fs::create_directories(dir / "target-is-folder" / "inside");
  auto r = write_atomic(dir / "target-is-folder", std::string_view("x"));
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text, testing::StartsWith("couldn't replace " + (dir / "target-is-folder").string() + " ("));
  EXPECT_THAT(names_in(dir.path()), testing::ElementsAre("target-is-folder"));

  // A plain file in the parent's position makes creating the folder fail with ENOTDIR.
  dir.write("plain", "x");
  r = write_atomic(dir / "plain" / "sub" / "f", std::string_view("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "couldn't create " + (dir / "plain" / "sub").string() + " (Not a directory)");

  EXPECT_EQ(write_atomic("/", std::string_view("x")).error().text, "no parent folder");
  EXPECT_EQ(write_atomic("", std::string_view("x")).error().text, "no parent folder");
}

}  // namespace

}  // namespace paths_test
