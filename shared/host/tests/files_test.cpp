/*
 * Checks the file service without a picker against real temporary folders: ids and one-time
 * answers, the naming of temporary files, replacement by rename and the kinds of error reported.
 * Each test makes its own service, so ids start at 1 in each.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tovrin_test_support/planted.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "tovrin_host/files.hpp"

namespace files_test {

namespace {

using tovrin_host::FileError;
using tovrin_host::NoPickFiles;
using tovrin_host::Picked;
using tovrin_host::PickRequest;

TEST(NoPickFiles, PicksAndSavesShareOneIdSequenceAndAnswerOnce) {
  NoPickFiles files;
  EXPECT_EQ(files.pick(PickRequest{.title = "one"}), 1U);
  EXPECT_EQ(files.save(PickRequest{.title = "two"}, {1, 2, 3}), 2U);
  EXPECT_EQ(files.pick(PickRequest{.title = "three"}), 3U);

  // Answers are taken by id and not in queue order: 2 goes first, and 1 is still there afterwards.
  auto two = files.take_answer(2);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->kind, Picked::Kind::NoPicker);
  EXPECT_FALSE(files.take_answer(2));
  // An id that was never given out reads the same as one already taken.
  EXPECT_FALSE(files.take_answer(99));
  EXPECT_TRUE(files.take_answer(1));

  files.forget(3);
  EXPECT_FALSE(files.take_answer(3));
  EXPECT_FALSE(files.pending_pick());
  EXPECT_FALSE(files.last_folder());
  EXPECT_FALSE(files.browser_saves());
  EXPECT_FALSE(files.picks_folders());
  auto next = files.answer_next(Picked{});
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, FileError::Kind::Unsupported);
}

TEST(NoPickFiles, TemporaryPathAppendsTmpToTheExtension) {
  struct Case {
    const char* name;
    const char* temp;
  };
  // The cases cover a plain extension, no dot, only a leading dot, several dots, and an extension
  // that is not valid UTF-8. The last is dropped, which leaves "a" with an empty extension and so
  // "a..tmp".
  const Case cases[] = {
      {"notes.json", "notes.json.tmp"},  {"settings", "settings..tmp"}, {".profile", ".profile..tmp"},
      {"archive.tar.gz", "archive.tar.gz.tmp"}, {"a.\xff", "a..tmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tovrin_host::files::temporary_path(std::filesystem::path("/d") / c.name),
              std::filesystem::path("/d") / c.temp)
        << c.name;
  }
}

TEST(NoPickFiles, WriteReplacesThroughTheTemporaryFileAndReadGivesTheBytes) {
  tovrin_test_support::TempDir dir;
  NoPickFiles files;
  const auto path = dir.path() / "settings";
  const std::vector<std::uint8_t> first{'a', 'b'};
  ASSERT_TRUE(files.write(path, first));
  const std::vector<std::uint8_t> second{'c'};
  ASSERT_TRUE(files.write(path, second));
  // The name has no extension, hence the two dots. The rename has moved the file away, so nothing
  // is left under it.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings..tmp"));
  EXPECT_TRUE(files.exists(path));
  auto read = files.read(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, second);
}

// A write goes through a file of its own at "<name>.<ext>.tmp", whatever stands there: a link planted at
// that name is never written through nor renamed into place, and the decoy it names keeps its bytes.
TEST(NoPickFiles, WriteNeverGoesThroughWhatStandsAtTheTemporaryName) {
  // Each kind of link gets a fresh folder, so one round's files cannot affect the next.
  for (const auto kind : tovrin_test_support::PLANTED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    tovrin_test_support::TempDir dir;
    NoPickFiles files;
    const auto path = dir.write("notes.json", "old");
    const tovrin_test_support::PlantedLink planted(dir.path() / "notes.json.tmp", kind, dir.path());
    ASSERT_TRUE(files.write(path, std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(tovrin_test_support::regular_with(path, "new"), "");
    EXPECT_EQ(planted.decoy_changed(), "");
    // `symlink_status` looks at the link itself; following it would report a dangling link as
    // absent and hide that it was left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / "notes.json.tmp")));
  }
}

TEST(NoPickFiles, ErrorsNameThePathForNotFoundAndDenied) {
  tovrin_test_support::TempDir dir;
  NoPickFiles files;
  // The whole error is compared, so the message must be empty too.
  const auto missing = dir.path() / "missing.json";
  auto read = files.read(missing);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (FileError{FileError::Kind::NotFound, missing, {}}));
  EXPECT_FALSE(files.exists(missing));

  const auto in_missing_folder = dir.path() / "nope" / "x.json";
  auto write = files.write(in_missing_folder, std::vector<std::uint8_t>{1});
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().kind, FileError::Kind::NotFound);
  // The failure comes from creating the temporary file, yet the error names the requested path.
  EXPECT_EQ(write.error().path, in_missing_folder);

  // Opening a folder for reading works on POSIX systems and the read then fails, so this reaches
  // the error branch inside the read loop. That error is neither NotFound nor Denied, so it
  // carries the system's message.
  auto folder = files.read(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, FileError::Kind::Io);
  EXPECT_FALSE(folder.error().message.empty());
}

}  // namespace

}  // namespace files_test
