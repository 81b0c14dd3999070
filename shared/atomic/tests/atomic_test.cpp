/*
 * Saves real files in temporary folders and checks what is left on disk: contents, mode, group,
 * extended attributes, inode, links and the exact message of a refusal. Cases that should work
 * mostly go through `save`, which uses the real filesystem. Cases that need a failure pass a
 * `ScriptedFs` with a fault set before the call, then check that the target still holds its old
 * contents and, where a temporary file could have been made, that none stays. Temporary names come
 * from a counter shared by the whole process, so tests about names compare counters with each
 * other and never expect a fixed number.
 */
#include "tovrin_atomic/atomic.hpp"
#include "tovrin_atomic/core.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <thread>

#include <fmt/format.h>

#include "peers.hpp"
#include "scripted_fs.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace atomic_test {

namespace {

namespace fs = std::filesystem;
using tovrin_atomic::ErrorKind;
using tovrin_atomic::IoError;
using tovrin_atomic::WriteOptions;
using tovrin_atomic_tests::always;
using tovrin_atomic_tests::first;
using tovrin_atomic_tests::run;
using tovrin_atomic_tests::ScriptedFs;
using tovrin_atomic_tests::stat_format;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// Ends the message of a failure that left an existing file in place. The table in
// MessagesFollowTheKindOfFailure spells the same words out, so a change of wording has to be made
// there too.
constexpr std::string_view UNCHANGED = "; the original file was not changed";

// The span borrows the characters and copies nothing, so the string behind it has to live until
// the save returns.
std::span<const std::byte> bytes(std::string_view s) { return std::as_bytes(std::span(s)); }

// The second zero is the number of rename retries, so a refused rename fails at once and no test
// waits here. ARefusedRenameReportsALockedFile passes other numbers directly.
tovrin_atomic::IoResult<> save(const fs::path& p, std::string_view contents, bool default_permissions = true) {
  tovrin_atomic::RealFs real;
  return WriteOptions{default_permissions}.atomic_write_custom(real, 0, 0, p, bytes(contents));
}

// Looks only at the folder itself, not below it, and throws if the folder does not exist. A test
// that writes in two folders has to ask for each.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().ends_with(".tovrin_tmp")) out.push_back(e.path().filename().string());
  }
  return out;
}

// The umask belongs to the whole process, so it is put back when the scope ends, even after a
// failed ASSERT returns early. Files made meanwhile by other threads would get this mask too.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t m) : old_(::umask(m)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// ---- new and replaced files ----

TEST(AtomicWrite, ANewFileGetsTheChosenPermissions) {
  // With this mask a default mode of 0666 becomes 0640, since 027 takes away the group's write bit
  // and everything from others. The private 0600 has none of those bits and stays 0600.
  ScopedUmask mask(027);
  TempDir dir;
  ASSERT_TRUE(save(dir / "shared.json", "{}", true));
  ASSERT_TRUE(save(dir / "private.json", "{}", false));
  tovrin_atomic::RealFs real;
  // Saving without any options has to give the same mode as `default_permissions` set to true.
  ASSERT_TRUE(tovrin_atomic::atomic_write_custom(real, 0, 0, dir / "plain.json", bytes("{}")));
  EXPECT_EQ(stat_format(dir / "shared.json", "%a"), "640");
  EXPECT_EQ(stat_format(dir / "private.json", "%a"), "600");
  EXPECT_EQ(stat_format(dir / "plain.json", "%a"), "640");
  EXPECT_EQ(read_file(dir / "shared.json"), "{}");
  EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());
}

TEST(AtomicWrite, AReplacedFileKeepsItsPermissionBitsAndGroup) {
  // Root may give any group; otherwise use our own.
  const gid_t group = tovrin_atomic_tests::running_as_root() ? 100 : ::getegid();
  // The modes cover a group without rights beside others with some (0604), execute bits (0755) and
  // the set-group-ID bit (02750).
  for (const mode_t mode : {0600, 0604, 0640, 0664, 0755, 02750}) {
    SCOPED_TRACE(fmt::format("{:o}", mode));
    TempDir dir;
    // Longer than the new contents, so that writing over the old file without cutting it would
    // leave a tail behind and fail the comparison.
    const auto target = dir.write("fonts.json", "old contents that are longer");
    // The group is set before the mode because a chown can clear the set-group-ID bit that 02750
    // needs. An owner of -1 leaves the owner as it is.
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const auto inode_before = stat_format(target, "%i");
    // Asks for private permissions on purpose: a result such as 0664 can then come only from the
    // replaced file, not from the default for new files.
    ASSERT_TRUE(save(target, "new", false));
    EXPECT_EQ(read_file(target), "new");
    // The group matters only where it grants something.
    EXPECT_EQ(stat_format(target, "%a"), fmt::format("{:o}", mode));
    // 0600 and 0604 give 0 here and their group is not compared; 0640 gives 040 and it is.
    if ((mode & 070) != 0) {
      EXPECT_EQ(stat_format(target, "%g"), std::to_string(group));
    }
    EXPECT_NE(stat_format(target, "%i"), inode_before) << "the file was rewritten in place";
    EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());
  }
}

TEST(AtomicWrite, AGroupThatCannotBeGivenTakesTheGroupBitsAway) {
  TempDir dir;
  const auto target = dir.write("placement.ron", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ScriptedFs scripted;
  // Only a differing group is asked for; the new file's group is ours.
  if (tovrin_atomic_tests::running_as_root()) {
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), 100), 0);
  }
  // Refusing the group is not fatal, unlike refusing the permissions in the next test: the save
  // goes on with fewer rights.
  scripted.set_group_fault = always(EPERM);
  ASSERT_TRUE(WriteOptions{}.atomic_write_custom(scripted, 0, 0, target, bytes("new")));
  // As root the file's group 100 differs from the new file's, the change is refused, and 0640
  // loses its 040 to become 0600. Keeping the bits would grant them to the wrong group. Otherwise
  // the groups already match and 0640 stays.
  EXPECT_EQ(stat_format(target, "%a"), tovrin_atomic_tests::running_as_root() ? "600" : "640");
}

TEST(AtomicWrite, APermissionFailureKeepsTheOriginal) {
  TempDir dir;
  const auto target = dir.write("fonts.json", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  ScriptedFs scripted;
  // Comes after the temporary file is made and before the rename, so the save has to remove that
  // file and leave the target alone.
  scripted.set_permissions_fault = always(EPERM);
  auto r = WriteOptions{}.atomic_write_custom(scripted, 0, 0, target, bytes("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(r.error().message,
            fmt::format("cannot save {}: the new file cannot be given the original's permissions (Operation not "
                        "permitted){}",
                        target.string(), UNCHANGED));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());
}

TEST(AtomicWrite, ExtendedAttributesTravelAndTheModificationTimeIsNew) {
  TempDir dir;
  const auto target = dir.write("manifest.json", "old");
  ASSERT_EQ(run({"setfattr", "-n", "user.origin", "-v", "downloaded", target.string()}).exit_code, 0);
  // The value starts and ends with a zero byte, so copying it as a C string would lose it.
  // Together with the text value above and the empty one below it covers the lengths and bytes a
  // copy could get wrong.
  ASSERT_EQ(run({"setfattr", "-n", "user.blob", "-v", "0x00ff7f0a00", target.string()}).exit_code, 0);
  ASSERT_EQ(run({"setfattr", "-n", "user.empty", target.string()}).exit_code, 0);
  // Access and modification time are both set far back. A copied modification time would then
  // equal this value, while that of a newly written file is greater, however quickly the test
  // runs.
  const timespec long_ago[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), long_ago, 0), 0);
  const auto before = run({"getfattr", "--absolute-names", "-d", "-e", "hex", target.string()});
  ASSERT_EQ(before.exit_code, 0);
  // Makes sure the listing really holds the attributes. Two empty listings would also be equal,
  // and the comparison after the save would prove nothing.
  ASSERT_THAT(before.out, ::testing::HasSubstr("user.blob=0x00ff7f0a00"));

  ASSERT_TRUE(save(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(run({"getfattr", "--absolute-names", "-d", "-e", "hex", target.string()}).out, before.out);
  EXPECT_GT(std::stoll(stat_format(target, "%Y")), 978307200);
}

TEST(AtomicWrite, ConcurrentWritersEachLeaveAWholeFile) {
  TempDir dir;
  const auto target = dir / "index.json";
  std::vector<std::string> contents;
  // Each writer has its own letter and its own length, for example 4098 times `c` for i = 2. A
  // file mixed from two writers, or cut short, therefore equals none of the eight strings.
  for (int i = 0; i < 8; ++i) contents.push_back(std::string(4096 + i, static_cast<char>('a' + i)));
  std::vector<std::thread> threads;
  // The threads only count their failures; the check is made in the test's own thread after the
  // joins.
  std::atomic<int> failures{0};
  for (const auto& c : contents) {
    // Each thread holds its own copy of the contents but refers to `target` and `failures`, so the
    // joins have to come before those go out of scope.
    threads.emplace_back([&, c] {
      for (int round = 0; round < 5; ++round) failures += save(target, c) ? 0 : 1;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Which writer renames last is not fixed, so any one of the strings is right as long as it is
  // whole.
  EXPECT_THAT(contents, ::testing::Contains(read_file(target)));
  EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());
}

// ---- links ----

TEST(AtomicWrite, ALinkStaysALinkAndItsFileIsReplaced) {
  TempDir dir;
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "links");
  struct Case {
    const char* name;
    fs::path link_target;  // as stored in the link
    fs::path written;      // where the contents must land
  };
  const Case cases[] = {
      {"absolute", dir / "real" / "a.json", dir / "real" / "a.json"},
      {"relative to the link's folder", "../real/b.json", dir / "real" / "b.json"},
      {"dangling", dir / "real" / "missing.json", dir / "real" / "missing.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dangling case gets no file: the save has to create the one the link names instead of
    // replacing the link.
    if (std::string(c.name) != "dangling") dir.write(c.written.lexically_relative(dir.path()), "old");
    // The link lies in another folder than its file, so `../real/b.json` leads to the file only
    // when it is resolved from the link's folder and not from the working directory.
    const auto link = dir / "links" / c.written.filename();
    fs::create_symlink(c.link_target, link);
    ASSERT_TRUE(save(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.link_target);
    EXPECT_EQ(read_file(c.written), "new");
    EXPECT_THAT(leftovers(dir / "links"), ::testing::IsEmpty());
    EXPECT_THAT(leftovers(dir / "real"), ::testing::IsEmpty());
  }
}

TEST(AtomicWrite, LinkChainsAreFollowedThirtyNineLinksDeep) {
  TempDir dir;
  dir.write("file.json", "old");
  // link1 -> link2 -> ... -> linkN -> file.json
  const auto chain = [&](int links) {
    // The chain's length is part of each name, so the chains of 39 and 40 links can share one
    // folder.
    const auto name = [&](int i) { return fmt::format("c{}-{}", links, i); };
    // For two links this makes c2-1 -> c2-2 and c2-2 -> file.json. A link may be made before the
    // name it points to exists, so counting upwards works.
    for (int i = 1; i <= links; ++i) fs::create_symlink(i == links ? "file.json" : name(i + 1), dir / name(i));
    return dir / name(1);
  };
  const auto ok = chain(39);
  ASSERT_TRUE(save(ok, "via 39"));
  EXPECT_EQ(read_file(dir / "file.json"), "via 39");

  // One link more than the longest chain that is followed. It ends at the same good file, so only
  // its length can be the reason for the refusal.
  const auto too_long = chain(40);
  auto r = save(too_long, "via 40");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::InvalidInput);
  // The message names the path the caller gave, not the link at which following stopped.
  EXPECT_EQ(r.error().message, fmt::format("cannot save {}: too many levels of symbolic links", too_long.string()));
  EXPECT_EQ(read_file(dir / "file.json"), "via 39");

  // Each link points to the other, so following them has no end and only the limit on links stops
  // it.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  r = save(dir / "loop-a", "x");
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().message, ::testing::EndsWith("too many levels of symbolic links"));
}

// ---- refusals ----

TEST(AtomicWrite, APathWithoutAFileNameIsRefused) {
  TempDir dir;
  // `filename()` is empty for the root and for a trailing slash, and is `..` or `.` for the other
  // two. The folders `a` and `sub` are never made: the path alone is enough to refuse it.
  for (const fs::path& p : {fs::path("/"), dir / "a" / "..", dir / "sub" / "", dir / "."}) {
    SCOPED_TRACE(p.string());
    auto r = save(p, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(r.error().message, p.string() + ": not a file path");
  }
}

TEST(AtomicWrite, AMissingFolderIsNamedAndNothingIsCreated) {
  TempDir dir;
  const auto target = dir / "missing" / "fonts.json";
  auto r = save(target, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::NotFound);
  // There was no original, so the message does not end with the words that it was not changed.
  EXPECT_EQ(r.error().message, fmt::format("cannot save {}: the folder {} does not exist (No such file or directory)",
                                           target.string(), (dir / "missing").string()));
  // An empty folder shows that the missing one was not created on the way.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(AtomicWrite, EightTakenTemporaryNamesGiveUp) {
  TempDir dir;
  dir.write("fonts.json", "old");
  ScriptedFs scripted;
  scripted.create_fault = always(EEXIST);
  auto r = WriteOptions{}.atomic_write_custom(scripted, 0, 0, dir / "fonts.json", bytes("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(r.error().message, dir.path().string() + ": could not create a temporary file");
  // The names tried are limited to eight, so a folder in which each create reports a taken name
  // cannot keep the save going for ever. This path records `create_new_keeping`, where saves made
  // directly through the core record `create_new`.
  EXPECT_EQ(scripted.count("create_new_keeping"), 8);
  EXPECT_EQ(read_file(dir / "fonts.json"), "old");
}

TEST(AtomicWrite, RealTakenNamesAreSkipped) {
  TempDir dir;
  // The next names the counter will make are taken by leftovers of an earlier run.
  const auto probe = tovrin_atomic::core::temp_name("fonts.json");
  // Asking for the probe has used up one number. `stoull` stops at the dot, so a probe ending in
  // `-5.tovrin_tmp` gives 5; the files planted are 6, 7 and 8, and the save has to move on to 9.
  const auto counter = std::stoull(probe.substr(probe.rfind('-') + 1));
  for (std::uint64_t i = 1; i <= 3; ++i) {
    dir.write(fmt::format(".fonts.json.{}-{}.tovrin_tmp", ::getpid(), counter + i), "stale");
  }
  ASSERT_TRUE(save(dir / "fonts.json", "fresh"));
  EXPECT_EQ(read_file(dir / "fonts.json"), "fresh");
  // The planted files are stepped over, not removed or overwritten, though they carry this
  // process's own pid.
  EXPECT_EQ(leftovers(dir.path()).size(), 3u);
}

TEST(AtomicWrite, ARefusedRenameReportsALockedFile) {
  TempDir dir;
  const auto target = dir.write("fonts.json", "old");
  ScriptedFs scripted;
  scripted.rename_fault = always(EACCES);
  // With no retries the pause of 50 is never used, and exactly one rename is recorded.
  auto r = WriteOptions{}.atomic_write_custom(scripted, 50, 0, target, bytes("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(r.error().message, fmt::format("cannot save {}: the file is locked or read-only (Permission denied){}",
                                           target.string(), UNCHANGED));
  EXPECT_EQ(scripted.count("rename"), 1);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());

  ScriptedFs brief;
  // Two refusals and two retries: the third rename is the last one allowed, and it succeeds.
  brief.rename_fault = first(2, EACCES);
  ASSERT_TRUE(WriteOptions{}.atomic_write_custom(brief, 1, 2, target, bytes("new")));
  EXPECT_EQ(read_file(target), "new");
}

TEST(AtomicWrite, AFolderInTheWayIsLeftAlone) {
  TempDir dir;
  // Makes `fonts.json` a folder with something in it, which a rename cannot replace by a file.
  dir.write("fonts.json/inside", "keep");
  auto r = save(dir / "fonts.json", "new");
  ASSERT_FALSE(r);
  // Only the beginning and the end are compared; the system's reason in between is left open.
  EXPECT_THAT(r.error().message, ::testing::StartsWith(fmt::format("cannot save {}: ", (dir / "fonts.json").string())));
  EXPECT_THAT(r.error().message, ::testing::EndsWith(UNCHANGED));
  EXPECT_EQ(read_file(dir / "fonts.json" / "inside"), "keep");
  EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());
}

TEST(AtomicWrite, AFailedFlushKeepsTheOriginal) {
  TempDir dir;
  const auto target = dir.write("fonts.json", "old");
  ScriptedFs scripted;
  // A full disk may show only when the data is flushed, after each write has seemed to work, so a
  // failed flush has to count as a failed save.
  scripted.sync_fault = always(ENOSPC);
  auto r = WriteOptions{}.atomic_write_custom(scripted, 0, 0, target, bytes("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::StorageFull);
  EXPECT_EQ(r.error().message,
            fmt::format("cannot save {}: the disk is full (No space left on device){}", target.string(), UNCHANGED));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_THAT(leftovers(dir.path()), ::testing::IsEmpty());
}

// ---- names and messages ----

TEST(AtomicWrite, TemporaryNamesCarryPidAndAGrowingCounter) {
  const std::regex shape(R"(\.fonts\.json\.(\d+)-(\d+)\.tovrin_tmp)");
  std::smatch a, b;
  // The match results point into the matched strings, so both names are kept in variables that
  // outlive `a` and `b`.
  const auto first_name = tovrin_atomic::core::temp_name("fonts.json");
  const auto second_name = tovrin_atomic::core::temp_name("fonts.json");
  ASSERT_TRUE(std::regex_match(first_name, a, shape)) << first_name;
  ASSERT_TRUE(std::regex_match(second_name, b, shape)) << second_name;
  EXPECT_EQ(a[1], std::to_string(::getpid()));
  // Holds because nothing else in the process asks for a name between the two calls.
  EXPECT_EQ(std::stoull(b[2]), std::stoull(a[2]) + 1);
}

TEST(AtomicWrite, LongNamesAreCutAtWholeCharacters) {
  // Takes the name back out of a temporary name by finding the last hyphen and then the dot before
  // the pid. In `.f.12-3.tovrin_tmp` the hyphen is at 5 and the dot at 2, so one character from
  // position 1 gives `f`. Searching from the end keeps dots within the name from misleading it.
  const auto cut = [](const std::string& name) {
    const auto t = tovrin_atomic::core::temp_name(name);
    return t.substr(1, t.rfind('.', t.rfind('-')) - 1);
  };
  EXPECT_EQ(cut(std::string(200, 'f')), std::string(128, 'f'));
  // "é" is two bytes; at 127 + 2 it would straddle byte 128.
  EXPECT_EQ(cut(std::string(127, 'a') + "\xC3\xA9" + "zz"), std::string(127, 'a'));
  // Here the two bytes end exactly at 128, so the character is kept whole and only `zz` goes.
  EXPECT_EQ(cut(std::string(126, 'a') + "\xC3\xA9" + "zz"), std::string(126, 'a') + "\xC3\xA9");
}

TEST(AtomicWrite, SplitNamesTheFolderAndCleansTheName) {
  // A bare file name has an empty parent path, which is turned into `.` so that there is a folder
  // to open.
  auto s = tovrin_atomic::split("given", "fonts.json");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->folder, ".");
  EXPECT_EQ(s->name, "fonts.json");
  // The byte FF never occurs in UTF-8. It is replaced by the three bytes EF BF BD of the
  // replacement character, while the rest of the name and the folder stay as they are.
  s = tovrin_atomic::split("given", fs::path("/data") / "bad\xFFname");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->folder, "/data");
  EXPECT_EQ(s->name, "bad\xEF\xBF\xBDname");
}

TEST(AtomicWrite, MessagesFollowTheKindOfFailure) {
  const fs::path p = "/data/fonts.json";
  const fs::path folder = "/data";
  const auto e = [](int n) { return IoError::from_errno(n); };
  struct Case {
    IoError made;
    ErrorKind kind;
    std::string message;
  };
  // The last argument of `write_error` and `rename_error` decides whether the message ends by
  // saying that the original was not changed. `read_only_error` and `attributes_error` take no
  // such argument, and their messages here end that way regardless.
  const Case cases[] = {
      {tovrin_atomic::write_error(p, folder, e(ENOENT), false), ErrorKind::NotFound,
       "cannot save /data/fonts.json: the folder /data does not exist (No such file or directory)"},
      {tovrin_atomic::write_error(p, folder, e(EACCES), true), ErrorKind::PermissionDenied,
       "cannot save /data/fonts.json: the folder /data is not writable (Permission denied); the original file was "
       "not changed"},
      {tovrin_atomic::write_error(p, folder, e(EROFS), false), ErrorKind::ReadOnlyFilesystem,
       "cannot save /data/fonts.json: the folder /data is not writable (Read-only file system)"},
      {tovrin_atomic::write_error(p, folder, e(EEXIST), false), ErrorKind::AlreadyExists,
       "cannot save /data/fonts.json: the file already exists"},
      {tovrin_atomic::write_error(p, folder, e(ENOSPC), false), ErrorKind::StorageFull,
       "cannot save /data/fonts.json: the disk is full (No space left on device)"},
      {tovrin_atomic::write_error(p, folder, IoError::with_kind(ErrorKind::WriteZero, "failed to write whole buffer"),
                                  false),
       ErrorKind::WriteZero, "cannot save /data/fonts.json: failed to write whole buffer"},
      {tovrin_atomic::rename_error(p, e(EXDEV), true), ErrorKind::CrossesDevices,
       "cannot save /data/fonts.json: the temporary file is on a different volume than the destination (Invalid "
       "cross-device link); the original file was not changed"},
      {tovrin_atomic::rename_error(p, e(EBUSY), false), ErrorKind::ResourceBusy,
       "cannot save /data/fonts.json: Device or resource busy"},
      {tovrin_atomic::read_only_error(p, e(EROFS)), ErrorKind::ReadOnlyFilesystem,
       "cannot save /data/fonts.json: the file is read-only (Read-only file system); the original file was not "
       "changed"},
      {tovrin_atomic::read_only_error(p, e(ETXTBSY)), ErrorKind::ExecutableFileBusy,
       "cannot save /data/fonts.json: Text file busy; the original file was not changed"},
      {tovrin_atomic::attributes_error(p, e(ENOTSUP)), ErrorKind::Unsupported,
       "cannot save /data/fonts.json: the original's extended attributes cannot be kept (Operation not supported); "
       "the original file was not changed"},
  };
  for (const auto& c : cases) {
    // The texts are compared whole, including the system's own words for each errno, so the
    // expected strings depend on the C library's English messages.
    EXPECT_EQ(c.made.message, c.message);
    EXPECT_EQ(c.made.kind, c.kind) << c.message;
  }
}

}  // namespace

}  // namespace atomic_test
