/*
 * Tests the replacing of a file one step at a time, the clearing away of what killed saves left,
 * and the small file operations around them. `ScriptedFs` records the calls made and can refuse
 * them, which shows their order, their number and the stage a failure is reported at. `HeldSave`
 * runs a save in a child process and stops it just before its rename, so that it can be killed or
 * let go while the test looks at the folder. A process looks through a folder for leftovers once,
 * and a forked child inherits that knowledge, so the order of saves within a test matters.
 */
#include "tovrin_atomic/core.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "peers.hpp"
#include "scripted_fs.hpp"
#include "tovrin_test_support/planted.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace core_test {

namespace {

using tovrin_atomic::ErrorKind;
using tovrin_atomic::core::Request;
using tovrin_atomic::core::Stage;
using tovrin_atomic_tests::always;
using tovrin_atomic_tests::first;
using tovrin_atomic_tests::ScriptedFs;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

std::span<const std::byte> bytes(std::string_view s) { return std::as_bytes(std::span(s)); }

// Counts hidden names too, so a temporary file that stayed makes the number one higher than
// expected.
std::size_t entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// GoogleTest builds a new fixture for each test, so the folder starts empty and no calls or faults
// carry over.
class AtomicCore : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedFs fs;

  // Sets only the folder, the target and the number of names to try. Tests that need callbacks or
  // retries add them to the returned copy.
  Request request(std::uint32_t attempts = 4) {
    Request r;
    r.folder = dir.path();
    r.target = dir.path() / "state.json";
    r.create_attempts = attempts;
    return r;
  }
};

TEST_F(AtomicCore, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  dir.write("state.json", "old");
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, request(), bytes("new contents")));
  EXPECT_EQ(read_file(dir / "state.json"), "new contents");
  // Renaming before the flush could, after a crash, leave the target's name on contents that never
  // reached the disk. Flushing the folder afterwards makes the rename itself last. No `remove`
  // appears, since the rename used the temporary name up.
  EXPECT_EQ(fs.calls, (std::vector<std::string>{"create_new", "sync", "rename", "sync_dir"}));
  EXPECT_EQ(entries(dir.path()), 1u);
  struct ::stat st {};
  ASSERT_EQ(::stat((dir / "state.json").c_str(), &st), 0);
  // The mask drops the file type bits, so only the permission and special bits are compared.
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the replaced file's mode is not carried over by the core";
}

// The step before the rename sees the new contents flushed and the target still as it was.
TEST_F(AtomicCore, TheStepBeforeTheRenameRunsOnceTheFileIsFlushed) {
  dir.write("state.json", "old");
  auto req = request();
  std::vector<std::string> calls_then;
  std::string target_then;
  // The calls are copied here because the list goes on growing after this step. The return type is
  // written out since `{}` alone does not tell the lambda what to return.
  req.before_rename = [&]() -> tovrin_atomic::IoResult<> {
    calls_then = fs.calls;
    target_then = read_file(dir / "state.json");
    return {};
  };
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, req, bytes("new")));
  EXPECT_EQ(calls_then, (std::vector<std::string>{"create_new", "sync"}));
  EXPECT_EQ(target_then, "old");
  EXPECT_EQ(fs.calls, (std::vector<std::string>{"create_new", "sync", "rename", "sync_dir"}));
  EXPECT_EQ(read_file(dir / "state.json"), "new");
}

// A file linked aside stays where it is and is at its aside name too; taken names are stepped over and
// never replaced, a name that already holds the very file is taken again, and with every name taken
// nothing is linked.
TEST(LinkAside, LinksTheFileUnderTheFirstFreeNameReplacingNothing) {
  TempDir dir;
  const auto file = dir.write("records.json", "damaged");
  dir.write("records.json.bad", "earlier");
  std::filesystem::create_directory(dir / "records.json.bad.2");
  ScriptedFs fs;
  // The first name is taken by a file and the second by a folder, so the third is the first free
  // one.
  const auto aside = tovrin_atomic::link_aside(fs, file, ".bad");
  ASSERT_TRUE(aside) << aside.error().message;
  EXPECT_EQ(*aside, dir / "records.json.bad.3");
  EXPECT_EQ(read_file(file), "damaged");
  EXPECT_EQ(read_file(dir / "records.json.bad.3"), "damaged");
  EXPECT_EQ(read_file(dir / "records.json.bad"), "earlier");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "records.json.bad.2"));
  // Equal contents would also come from a copy; only the same inode number shows that both names
  // belong to one file.
  struct ::stat at_file {
  }, at_aside{};
  ASSERT_EQ(::stat(file.c_str(), &at_file), 0);
  ASSERT_EQ(::stat(aside->c_str(), &at_aside), 0);
  EXPECT_EQ(at_file.st_ino, at_aside.st_ino) << "copied, not linked";

  // Linked there before: the same name, and no other.
  EXPECT_EQ(tovrin_atomic::link_aside(fs, file, ".bad").value(), dir / "records.json.bad.3");
  EXPECT_FALSE(std::filesystem::exists(dir / "records.json.bad.4"));

  const auto other = dir.write("other.json", "damaged too");
  // The last number is included. A single free name would let the call below succeed.
  for (int n = 1; n <= tovrin_atomic::MAX_ASIDE_NAMES; ++n)
    dir.write(tovrin_atomic::aside_name(other, ".bad", n).filename(), "kept");
  const auto full = tovrin_atomic::link_aside(fs, other, ".bad");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(tovrin_atomic::aside_name(other, ".bad", 7)), "kept");

  // Any other failure stops at once.
  ScriptedFs refusing;
  refusing.hard_link_fault = always(EPERM);
  const auto refused = tovrin_atomic::link_aside(refusing, dir.write("third.json", "x"), ".bad");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::PermissionDenied);
  // Only a taken name leads on to the next one. A refusal would meet the other names just as well,
  // so a single link is tried.
  EXPECT_EQ(refusing.count("hard_link"), 1);
}

TEST_F(AtomicCore, TakenNamesMoveOnToTheNextUntilTheAttemptsRunOut) {
  fs.create_fault = first(2, EEXIST);
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, request(), bytes("x")));
  // Two taken names and the one that worked.
  EXPECT_EQ(fs.count("create_new"), 3);

  ScriptedFs full;
  full.create_fault = always(EEXIST);
  auto r = tovrin_atomic::core::replace(full, request(4), bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, Stage::CreateTemp);
  EXPECT_EQ(r.error().error.kind, ErrorKind::AlreadyExists);
  // The error carries the last name tried even though no file was made there.
  EXPECT_EQ(r.error().temp.parent_path(), dir.path());
  EXPECT_TRUE(r.error().temp.filename().string().starts_with(fmt::format(".state.json.{}-", ::getpid())))
      << "the last name tried: " << r.error().temp;
  // `create_attempts` counts the first try as well, so 4 means four creates. `rename_retries`
  // below counts only the tries after the first.
  EXPECT_EQ(full.count("create_new"), 4);
}

TEST_F(AtomicCore, OtherCreateFailuresStopAtOnce) {
  fs.create_fault = always(EACCES);
  auto r = tovrin_atomic::core::replace(fs, request(), bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, Stage::CreateTemp);
  EXPECT_EQ(r.error().error.kind, ErrorKind::PermissionDenied);
  // Another name would not help against a folder that refuses new files, so the remaining attempts
  // are not used.
  EXPECT_EQ(fs.count("create_new"), 1);
}

TEST_F(AtomicCore, AFailureAfterCreationRemovesTheTemporaryFileAndKeepsTheTarget) {
  // `fault` points to the member of `ScriptedFs` to set, which lets one loop cover different
  // operations. It is null where the failure comes from a callback, and then one of the two flags
  // is set.
  struct Case {
    const char* name;
    ScriptedFs::Fault ScriptedFs::*fault;
    Stage stage;
    bool prepare_fails;
    bool step_fails = false;
  };
  const Case cases[] = {
      {"sync", &ScriptedFs::sync_fault, Stage::Sync, false},
      {"rename", &ScriptedFs::rename_fault, Stage::Rename, false},
      {"prepare", nullptr, Stage::Prepare, true},
      {"the step before the rename", nullptr, Stage::BeforeRename, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a folder of its own, so one case's files cannot change the count of entries in
    // the next.
    TempDir here;
    here.write("state.json", "old");
    ScriptedFs f;
    if (c.fault) f.*c.fault = always(EIO);
    // The fixture's request points at the fixture's folder, so both the folder and the target have
    // to be redirected together.
    auto req = request();
    req.folder = here.path();
    req.target = here / "state.json";
    if (c.prepare_fails) {
      req.prepare = [](tovrin_atomic::File&) -> tovrin_atomic::IoResult<> {
        return std::unexpected(tovrin_atomic::IoError::with_kind(ErrorKind::Other, "refused"));
      };
    }
    if (c.step_fails) {
      req.before_rename = []() -> tovrin_atomic::IoResult<> {
        return std::unexpected(tovrin_atomic::IoError::with_kind(ErrorKind::Other, "refused"));
      };
    }
    auto r = tovrin_atomic::core::replace(f, req, bytes("new"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().stage, c.stage);
    // The error still names the temporary file, though it has been removed by then.
    EXPECT_FALSE(r.error().temp.empty());
    EXPECT_EQ(read_file(here / "state.json"), "old");
    EXPECT_EQ(entries(here.path()), 1u) << "the temporary file stayed";
    EXPECT_EQ(f.count("remove"), 1);
  }
}

TEST_F(AtomicCore, RenameRetriesOnlyWhilePermissionIsRefused) {
  auto req = request();
  // The shortest pause above zero, so that the retries do not slow the test down.
  req.rename_first_pause_ms = 1;
  req.rename_retries = 3;
  fs.rename_fault = first(2, EACCES);
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, req, bytes("x")));
  EXPECT_EQ(fs.count("rename"), 3);

  ScriptedFs busy;
  busy.rename_fault = always(EACCES);
  auto r = tovrin_atomic::core::replace(busy, req, bytes("x"));
  ASSERT_FALSE(r);
  // One first try and three retries.
  EXPECT_EQ(busy.count("rename"), 4);

  ScriptedFs other;
  other.rename_fault = always(EIO);
  r = tovrin_atomic::core::replace(other, req, bytes("x"));
  ASSERT_FALSE(r);
  // Only a refused permission may pass with time, for example when another program lets go of the
  // file; an I/O error is reported at once although retries are left.
  EXPECT_EQ(other.count("rename"), 1);
}

TEST_F(AtomicCore, AFolderThatCannotBeFlushedStillCountsAsWritten) {
  // By the time the folder is flushed the rename has put the new contents in place. Reporting a
  // failure here would tell the caller that the save did not happen while the target already reads
  // as new.
  fs.sync_dir_fault = always(EIO);
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, request(), bytes("done")));
  EXPECT_EQ(read_file(dir / "state.json"), "done");
}

TEST_F(AtomicCore, ALeftoverStaysOnlyWhenItsRemovalFails) {
  dir.write("state.json", "old");
  fs.sync_fault = always(EIO);
  // The clean-up after the failed flush fails as well, so the old target and the temporary file
  // are both there and the count is 2.
  fs.remove_fault = always(EACCES);
  ASSERT_FALSE(tovrin_atomic::core::replace(fs, request(), bytes("new")));
  EXPECT_EQ(read_file(dir / "state.json"), "old");
  EXPECT_EQ(entries(dir.path()), 2u);
}

// A save of `target` in a child process, held between its write and its rename: the child tells the
// temporary file it wrote, then renames it once let go, unless it is killed first.
class HeldSave {
 public:
  // Makes one pipe for each direction: the child writes its temporary file's path to `reached`,
  // and the parent lets it go through `go`. If a pipe or the fork fails, `temp()` stays empty, so
  // each test checks that before it relies on the child.
  HeldSave(const std::filesystem::path& target, std::string_view contents) {
    int reached[2], go[2];
    if (::pipe2(reached, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(reached[0]);
      ::close(go[1]);
      // The child never returns from this branch, since it would then go on running the test a
      // second time. It leaves with `_exit`, which skips the exit handlers and output buffers
      // copied from the parent, and its status tells whether the save worked.
      Holding held(reached[1], go[0]);
      const Request request{.folder = target.parent_path(), .target = target};
      ::_exit(tovrin_atomic::core::replace(held, request, bytes(contents)) ? 0 : 1);
    }
    ::close(reached[1]);
    ::close(go[0]);
    reached_ = reached[0];
    go_ = go[1];
    // Reads one byte at a time up to the line's end. The parent has closed its own writing end, so
    // if the child ends early the read returns 0 and the line stays empty instead of waiting for
    // ever.
    std::string line;
    char c = 0;
    while (pid_ > 0 && ::read(reached_, &c, 1) == 1 && c != '\n') line += c;
    temp_ = line;
  }
  // Two copies would kill and wait for the same child and close the same descriptors twice.
  HeldSave(const HeldSave&) = delete;
  HeldSave& operator=(const HeldSave&) = delete;
  ~HeldSave() {
    // Comes before the pipes are closed: closing `go_` would also end the child's wait and let it
    // rename. After `kill` or `release` the pid is -1 and nothing is signalled.
    if (pid_ > 0) kill();
    for (const int fd : {reached_, go_})
      if (fd >= 0) ::close(fd);
  }

  const std::filesystem::path& temp() const { return temp_; }
  pid_t pid() const { return pid_; }
  // Ends the child before its rename; its process is gone once this returns.
  void kill() {
    ::kill(pid_, SIGKILL);
    // A killed child that nobody has waited for still holds its pid and would look alive to a
    // check by pid. Waiting for it makes it count as ended.
    reap();
  }
  // True when the save went on to replace the target.
  bool release() {
    (void)!::write(go_, "g", 1);
    // The child exits with 0 only if its save succeeded; a child ended by a signal counts as a
    // failure.
    const int status = reap();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  // Behaves like the real filesystem in all but the rename, so the file is already written and
  // flushed when the child stops there.
  struct Holding final : tovrin_atomic::RealFs {
    int reached, go;
    Holding(int reached_fd, int go_fd) : reached(reached_fd), go(go_fd) {}
    tovrin_atomic::IoResult<> rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
      const std::string line = from.string() + "\n";
      (void)!::write(reached, line.data(), line.size());
      char c = 0;
      // A signal that interrupts the read must not let the child go early, so only that error is
      // tried again.
      while (::read(go, &c, 1) < 0 && errno == EINTR) {
      }
      return RealFs::rename(from, to);
    }
  };
  int reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the child as gone. Passing -1 to the system's `kill` would signal every process this
    // one may signal, so neither `kill` nor `release` may be called again after this.
    pid_ = -1;
    return status;
  }

  // The -1 values mean that there is no child and no open pipe, and the destructor checks for
  // both.
  pid_t pid_ = -1;
  int reached_ = -1, go_ = -1;
  std::filesystem::path temp_;
};

// A set, because a folder is listed in no fixed order and whole listings are compared.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// What saves killed between their write and their rename left beside a file goes at its next load;
// nothing else does: not a name of another form, a link or a folder of that name, this process's own
// file, nor the temporary file of a save another process is making, which then lands.
TEST(LeftTemporaries, TheLoadOfAFileRemovesWhatKilledSavesLeftAndNothingElse) {
  TempDir dir;
  const auto target = dir / "state.json";
  tovrin_atomic::RealFs real;
  // Written here first, so that the saves of the children, who share what this process did, remove nothing.
  ASSERT_TRUE(tovrin_atomic::core::replace(real, Request{.folder = dir.path(), .target = target}, bytes("old")));
  std::vector<std::string> killed;
  pid_t ended = 0;
  for (int n = 0; n < 5; ++n) {
    HeldSave save(target, "killed");
    ASSERT_FALSE(save.temp().empty()) << "the save never reached its rename";
    // Read before the kill, which resets it to -1. The number of an ended process is needed for
    // the names built below.
    ended = save.pid();
    save.kill();
    ASSERT_TRUE(std::filesystem::is_regular_file(save.temp()));
    killed.push_back(save.temp().filename().string());
  }
  EXPECT_EQ(read_file(target), "old");
  const auto left_by = [](pid_t pid, std::string_view rest) { return fmt::format(".state.json.{}{}", pid, rest); };
  // Names that come close to a removable one but miss its form: no leading dot, text after the
  // ending, a counter that is no number, no pid, or another file's name. Most carry the ended pid,
  // so a living owner cannot be why they stay. The last has the right form but this process's own
  // pid.
  const std::vector<std::string> others = {
      ".state.json.tmpAb12Cd",
      ".tmpAb12Cd",
      "state.json." + std::to_string(ended) + "-0.tovrin_tmp",
      left_by(ended, "-0.tovrin_tmp.bak"),
      left_by(ended, "-x.tovrin_tmp"),
      ".state.json.-0.tovrin_tmp",
      fmt::format(".other.json.{}-0.tovrin_tmp", ended),
      left_by(::getpid(), "-999999.tovrin_tmp"),
  };
  for (const auto& name : others) dir.write(name, "kept");
  const auto decoy = dir.write("decoy", "decoy");
  // The name is exactly that of a leftover, so only its being a link can keep it. The decoy is
  // read afterwards to show that nothing was done through the link.
  const auto link = left_by(ended, "-100.tovrin_tmp");
  std::filesystem::create_symlink(decoy, dir / link);
  const auto folder = left_by(ended, "-101.tovrin_tmp");
  dir.write(folder + "/inside", "kept");
  HeldSave live(target, "live");
  ASSERT_FALSE(live.temp().empty()) << "the save never reached its rename";

  // Listed with everything planted and the live save's file in place, then reduced by the killed
  // saves' files. Comparing whole listings catches a file removed too many as well as one left
  // over.
  auto expected = names_in(dir.path());
  for (const auto& name : killed) ASSERT_EQ(expected.erase(name), 1u);
  tovrin_atomic::core::remove_left_temps(real, target);
  EXPECT_EQ(names_in(dir.path()), expected);
  EXPECT_EQ(read_file(decoy), "decoy");
  EXPECT_EQ(read_file(dir / folder / "inside"), "kept");

  // The child can rename only if its temporary file survived the clearing, so its success proves
  // that the file was left alone.
  ASSERT_TRUE(live.release());
  EXPECT_EQ(read_file(target), "live");
  EXPECT_FALSE(std::filesystem::exists(live.temp()));
}

// Before this process's first save into a folder, what killed saves of any file left there goes, and
// only that; later saves look no more.
TEST(LeftTemporaries, TheFirstSaveIntoAFolderRemovesWhatKilledSavesOfAnyFileLeft) {
  TempDir dir;
  pid_t ended = 0;
  {
    HeldSave save(dir / "a.json", "killed");
    ASSERT_FALSE(save.temp().empty()) << "the save never reached its rename";
    ended = save.pid();
    save.kill();
  }
  const auto of = [ended](std::string_view file) { return fmt::format(".{}.{}-7.tovrin_tmp", file, ended); };
  dir.write(of("b.json"), "left");
  dir.write(".b.json.tmpAb12Cd", "kept");
  const auto before = names_in(dir.path());
  // The killed save's file and the two written here. `a.json` itself does not exist, as its save
  // never reached the rename.
  ASSERT_EQ(before.size(), 3u);
  tovrin_atomic::RealFs real;
  // The first save this process makes into the folder. The child's earlier one does not count,
  // since what a child remembers ends with it.
  ASSERT_TRUE(tovrin_atomic::core::replace(real, Request{.folder = dir.path(), .target = dir / "c.json"}, bytes("c")));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{".b.json.tmpAb12Cd", "c.json"}));

  // The name has the same form as those just removed, so it stays only because the folder has
  // already been looked through.
  dir.write(of("d.json"), "left later");
  ASSERT_TRUE(tovrin_atomic::core::replace(real, Request{.folder = dir.path(), .target = dir / "c.json"}, bytes("c")));
  EXPECT_TRUE(std::filesystem::exists(dir / of("d.json"))) << "a folder is looked through once a process";
}

// Only this user's leftovers go: a killed save's temporary file that another user owns stays, at the
// load of its file and at the first save into its folder alike, since a writer of that user in another
// pid namespace reads as ended here.
TEST(LeftTemporaries, AnotherUsersTemporaryFileStays) {
  if (!tovrin_atomic_tests::running_as_root()) GTEST_SKIP() << "only root can give a file to another user";
  for (const bool at_load : {true, false}) {
    SCOPED_TRACE(at_load ? "at the load of its file" : "at the first save into its folder");
    // A new folder each round, since a save into one already looked through would remove nothing.
    TempDir dir;
    pid_t ended = 0;
    {
      HeldSave save(dir / "other.json", "killed");
      ASSERT_FALSE(save.temp().empty()) << "the save never reached its rename";
      ended = save.pid();
      save.kill();
      // The held save serves only to get the pid of a process that has ended; its own file would
      // be in the way.
      std::filesystem::remove(save.temp());
    }
    const auto left = [ended](int n) { return fmt::format(".state.json.{}-{}.tovrin_tmp", ended, n); };
    dir.write(left(1), "ours");
    // Differs from the file above only in its counter and, after the next step, in its owner.
    const auto theirs = dir.write(left(2), "theirs");
    ASSERT_EQ(::lchown(theirs.c_str(), tovrin_atomic_tests::UNPRIVILEGED_UID, tovrin_atomic_tests::UNPRIVILEGED_GID),
              0);
    tovrin_atomic::RealFs real;
    if (at_load) {
      tovrin_atomic::core::remove_left_temps(real, dir / "state.json");
    } else {
      ASSERT_TRUE(
          tovrin_atomic::core::replace(real, Request{.folder = dir.path(), .target = dir / "c.json"}, bytes("c")));
    }
    // Our file going shows that the clearing did take place, so the other one stayed because of
    // its owner and not because nothing was looked at.
    EXPECT_FALSE(std::filesystem::exists(dir / left(1)));
    ASSERT_TRUE(std::filesystem::exists(theirs)) << "another user's file was removed";
    EXPECT_EQ(read_file(theirs), "theirs");
  }
}

}  // namespace

namespace {

TEST(AtomicRealFs, OperationsReportTheSystemsKinds) {
  TempDir dir;
  tovrin_atomic::RealFs real;
  const auto file = dir.write("a", "x");
  auto created = real.create_new(file, true);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().kind, ErrorKind::AlreadyExists);
  // The system's own number is kept beside the kind, so a caller can still see it.
  EXPECT_EQ(created.error().os_error, EEXIST);

  ASSERT_TRUE(real.hard_link(file, dir / "b"));
  EXPECT_EQ(read_file(dir / "b"), "x");
  // Linking onto an existing name is refused instead of replacing it, even when both names already
  // belong to the same file. `link_aside` needs this to step over taken names.
  EXPECT_EQ(real.hard_link(file, dir / "b").error().kind, ErrorKind::AlreadyExists);
  ASSERT_TRUE(real.remove(dir / "b"));
  EXPECT_EQ(real.remove(dir / "b").error().kind, ErrorKind::NotFound);
  EXPECT_EQ(real.sync_dir(dir / "missing").error().kind, ErrorKind::NotFound);
  EXPECT_TRUE(real.sync_dir(dir.path()));
  EXPECT_EQ(real.rename(dir / "missing", dir / "c").error().kind, ErrorKind::NotFound);

  auto fresh = real.create_new(dir / "c", false);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(real.sync(*fresh));
  ASSERT_TRUE(real.set_permissions(*fresh, 0640));
  struct ::stat st {};
  ASSERT_EQ(::fstat(fresh->fd(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFile, OwnsItsDescriptorUntilClosedMovedOrReleased) {
  const auto open_fd = [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); };
  // Asking for the flags fails on a closed number and changes nothing on an open one. Numbers are
  // used again, so the answer means something only while nothing else has been opened since.
  const auto is_open = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };

  int dropped = -1;
  {
    tovrin_atomic::File f(open_fd());
    dropped = f.fd();
    ASSERT_TRUE(is_open(dropped));
  }
  EXPECT_FALSE(is_open(dropped));

  tovrin_atomic::File a(open_fd());
  const int fd = a.fd();
  tovrin_atomic::File b(std::move(a));
  // The moved-from object must no longer hold the number, or both would close it, the second time
  // perhaps after it was given to another file.
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.fd(), fd);
  tovrin_atomic::File c(open_fd());
  const int replaced = c.fd();
  // The assignment has to close the descriptor `c` held before, which would otherwise have no
  // owner left.
  c = std::move(b);
  EXPECT_FALSE(is_open(replaced));
  EXPECT_EQ(c.fd(), fd);

  const int released = c.release();
  EXPECT_FALSE(c.is_open());
  // Does nothing after `release`: the number now belongs to the test, which closes it itself
  // below.
  c.close();
  EXPECT_TRUE(is_open(released));
  ::close(released);
}

// What others may plant where a small file is read: each is refused at once, never waited on, and
// a link is read only when following was asked for.
TEST(ReadRegular, ReadsOnlyARegularFileAndNeverWaits) {
  using tovrin_atomic::Links;
  TempDir dir;
  const auto plain = dir.write("plain", "twelve bytes");
  // A plain open for reading waits until someone opens the FIFO for writing. Nobody does here, so
  // a read that waits would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(plain, dir / "link");
  std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
  struct Case {
    const char* name;
    std::uint64_t limit;
    Links links;
    std::optional<std::string> read;  // or none, refused with `kind`
    ErrorKind kind = ErrorKind::Other;
  };
  // The text is 12 bytes long, so a limit of 12 still reads it and 11 is refused: the limit is the
  // largest size allowed. Following a link does not relax the rule on what it leads to, as the
  // link to the FIFO shows.
  const std::vector<Case> cases = {
      {"plain", 12, Links::Refuse, "twelve bytes"},
      {"plain", 11, Links::Refuse, std::nullopt, ErrorKind::FileTooLarge},
      {"fifo", 100, Links::Follow, std::nullopt, ErrorKind::InvalidInput},
      {"folder", 100, Links::Follow, std::nullopt, ErrorKind::InvalidInput},
      {"link", 100, Links::Refuse, std::nullopt, ErrorKind::FilesystemLoop},
      {"link", 100, Links::Follow, "twelve bytes"},
      {"link-to-fifo", 100, Links::Follow, std::nullopt, ErrorKind::InvalidInput},
      {"missing", 100, Links::Follow, std::nullopt, ErrorKind::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = tovrin_atomic::read_regular(dir / c.name, c.limit, c.links);
    if (c.read) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(*read, *c.read);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, c.kind) << read.error().message;
    }
  }
}

// A save's temporary file is made afresh at its name, whatever stands there: a file a killed save left,
// a link to a decoy, a second name of one, a link to where nothing is, a FIFO that would hold an open.
// None of them is opened or followed. A folder at the name stays, and nothing is made.
TEST(CreateTemporary, RemovesWhatStandsAtTheNameWithoutOpeningIt) {
  // Returns nothing because ASSERT needs a void function. A failed ASSERT leaves only this lambda,
  // and the test goes on with the next case.
  const auto made_at = [](const std::filesystem::path& temp) {
    auto created = tovrin_atomic::create_temporary(temp, 0600);
    ASSERT_TRUE(created) << created.error().message;
    ASSERT_TRUE(tovrin_atomic::write_all(*created, bytes("new")));
    struct ::stat st {};
    ASSERT_EQ(::fstat(created->fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(tovrin_test_support::regular_with(temp, "new"), "");
  };
  for (const auto kind : tovrin_test_support::PLANTED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    TempDir dir;
    // Planted before the file is made, and the decoy is checked afterwards, since opening or
    // following what stands at the name could change the file behind it.
    const tovrin_test_support::PlantedLink planted(dir / "app.ron.tmp", kind, dir.path());
    made_at(dir / "app.ron.tmp");
    EXPECT_EQ(planted.decoy_changed(), "");
  }
  TempDir dir;
  made_at(dir.write("left.tmp", "what a killed save wrote"));
  ASSERT_EQ(::mkfifo((dir / "fifo.tmp").c_str(), 0600), 0);
  made_at(dir / "fifo.tmp");
  // With nothing at the name there is nothing to remove, and that must not count as an error.
  made_at(dir / "nothing.tmp");

  const auto inside = dir.write("folder.tmp/inside", "kept");
  // A folder may hold files of others, so it is neither emptied nor replaced and the call fails
  // instead.
  const auto refused = tovrin_atomic::create_temporary(dir / "folder.tmp", 0600);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::IsADirectory);
  EXPECT_EQ(read_file(inside), "kept");
}

}  // namespace

}  // namespace core_test
