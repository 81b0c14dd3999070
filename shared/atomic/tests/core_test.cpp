#include "tovrin_atomic/core.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scripted_fs.hpp"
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

std::size_t entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

class AtomicCore : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedFs fs;
  int names = 0;

  Request request(std::uint32_t attempts = 4) {
    Request r;
    r.folder = dir.path();
    r.target = dir.path() / "state.json";
    r.create_attempts = attempts;
    r.temp_name = [this] { return ".state.tmp" + std::to_string(names++); };
    return r;
  }
};

TEST_F(AtomicCore, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  dir.write("state.json", "old");
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, request(), bytes("new contents")));
  EXPECT_EQ(read_file(dir / "state.json"), "new contents");
  EXPECT_EQ(fs.calls, (std::vector<std::string>{"create_new", "sync", "rename", "sync_dir"}));
  EXPECT_EQ(entries(dir.path()), 1u);
  struct ::stat st {};
  ASSERT_EQ(::stat((dir / "state.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the replaced file's mode is not carried over by the core";
}

// The step before the rename sees the new contents flushed and the target still as it was.
TEST_F(AtomicCore, TheStepBeforeTheRenameRunsOnceTheFileIsFlushed) {
  dir.write("state.json", "old");
  auto req = request();
  std::vector<std::string> calls_then;
  std::string target_then;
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
  const auto aside = tovrin_atomic::link_aside(fs, file, ".bad");
  ASSERT_TRUE(aside) << aside.error().message;
  EXPECT_EQ(*aside, dir / "records.json.bad.3");
  EXPECT_EQ(read_file(file), "damaged");
  EXPECT_EQ(read_file(dir / "records.json.bad.3"), "damaged");
  EXPECT_EQ(read_file(dir / "records.json.bad"), "earlier");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "records.json.bad.2"));
  struct ::stat at_file {
  }, at_aside{};
  ASSERT_EQ(::stat(file.c_str(), &at_file), 0);
  ASSERT_EQ(::stat(aside->c_str(), &at_aside), 0);
  EXPECT_EQ(at_file.st_ino, at_aside.st_ino) << "copied, not linked";

  // Linked there before: the same name, and no other.
  EXPECT_EQ(tovrin_atomic::link_aside(fs, file, ".bad").value(), dir / "records.json.bad.3");
  EXPECT_FALSE(std::filesystem::exists(dir / "records.json.bad.4"));

  const auto other = dir.write("other.json", "damaged too");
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
  EXPECT_EQ(refusing.count("hard_link"), 1);
}

TEST_F(AtomicCore, TakenNamesMoveOnToTheNextUntilTheAttemptsRunOut) {
  fs.create_fault = first(2, EEXIST);
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, request(), bytes("x")));
  EXPECT_EQ(fs.count("create_new"), 3);

  ScriptedFs full;
  full.create_fault = always(EEXIST);
  auto r = tovrin_atomic::core::replace(full, request(4), bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, Stage::CreateTemp);
  EXPECT_EQ(r.error().error.kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(r.error().temp, dir / ".state.tmp6") << "the last name tried";
  EXPECT_EQ(full.count("create_new"), 4);
}

TEST_F(AtomicCore, OtherCreateFailuresStopAtOnce) {
  fs.create_fault = always(EACCES);
  auto r = tovrin_atomic::core::replace(fs, request(), bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, Stage::CreateTemp);
  EXPECT_EQ(r.error().error.kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(fs.count("create_new"), 1);
}

TEST_F(AtomicCore, AFailureAfterCreationRemovesTheTemporaryFileAndKeepsTheTarget) {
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
    TempDir here;
    here.write("state.json", "old");
    ScriptedFs f;
    if (c.fault) f.*c.fault = always(EIO);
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
    EXPECT_FALSE(r.error().temp.empty());
    EXPECT_EQ(read_file(here / "state.json"), "old");
    EXPECT_EQ(entries(here.path()), 1u) << "the temporary file stayed";
    EXPECT_EQ(f.count("remove"), 1);
  }
}

TEST_F(AtomicCore, RenameRetriesOnlyWhilePermissionIsRefused) {
  auto req = request();
  req.rename_first_pause_ms = 1;
  req.rename_retries = 3;
  fs.rename_fault = first(2, EACCES);
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, req, bytes("x")));
  EXPECT_EQ(fs.count("rename"), 3);

  ScriptedFs busy;
  busy.rename_fault = always(EACCES);
  auto r = tovrin_atomic::core::replace(busy, req, bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(busy.count("rename"), 4);

  ScriptedFs other;
  other.rename_fault = always(EIO);
  r = tovrin_atomic::core::replace(other, req, bytes("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(other.count("rename"), 1);
}

TEST_F(AtomicCore, AFolderThatCannotBeFlushedStillCountsAsWritten) {
  fs.sync_dir_fault = always(EIO);
  ASSERT_TRUE(tovrin_atomic::core::replace(fs, request(), bytes("done")));
  EXPECT_EQ(read_file(dir / "state.json"), "done");
}

TEST_F(AtomicCore, ALeftoverStaysOnlyWhenItsRemovalFails) {
  dir.write("state.json", "old");
  fs.sync_fault = always(EIO);
  fs.remove_fault = always(EACCES);
  ASSERT_FALSE(tovrin_atomic::core::replace(fs, request(), bytes("new")));
  EXPECT_EQ(read_file(dir / "state.json"), "old");
  EXPECT_EQ(entries(dir.path()), 2u);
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
  EXPECT_EQ(created.error().os_error, EEXIST);

  ASSERT_TRUE(real.hard_link(file, dir / "b"));
  EXPECT_EQ(read_file(dir / "b"), "x");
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
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.fd(), fd);
  tovrin_atomic::File c(open_fd());
  const int replaced = c.fd();
  c = std::move(b);
  EXPECT_FALSE(is_open(replaced));
  EXPECT_EQ(c.fd(), fd);

  const int released = c.release();
  EXPECT_FALSE(c.is_open());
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

}  // namespace

}  // namespace core_test
