// Cases that depend on what an ordinary user may do. As root they run the probe writer as an
// unprivileged account; otherwise as the current user.

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "peers.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace unprivileged_test {

namespace {

namespace fs = std::filesystem;
using tovrin_atomic_tests::give_away;
using tovrin_atomic_tests::run;
using tovrin_atomic_tests::run_unprivileged;
using tovrin_atomic_tests::stat_format;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// Gives each test its own temporary folder with a `home` inside that the writing account owns. The
// test process prepares files and checks results under its own account; only the probe runs with
// fewer rights.
class AtomicUnprivileged : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home;  // a folder the unprivileged account owns

  void SetUp() override {
    // The unprivileged account needs the execute bit on the parent to reach `home`; without the
    // read bit it can pass through but not list the folder.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    home = dir / "home";
    fs::create_directories(home);
    give_away(home);
  }

  // The mode is set last, so a read-only mode such as 0444 cannot get in the way of writing the
  // contents, and the umask has no say in the result.
  fs::path owned_file(const std::string& name, std::string_view contents, mode_t mode) {
    const auto p = dir.write(home.lexically_relative(dir.path()) / name, contents);
    give_away(p);
    EXPECT_EQ(::chmod(p.c_str(), mode), 0);
    return p;
  }

  // The write happens in a separate process because the test process itself may be root, which the
  // permission checks would not stop.
  tovrin_atomic_tests::Run write(const fs::path& target, const std::string& contents,
                                 const std::vector<gid_t>& groups = {}) {
    return run_unprivileged({tovrin_test_support::test_path("tovrin_atomic_probe").string(), target.string(), contents}, groups);
  }

  // Looks only at direct entries of `home`, where the targets made by `owned_file` lie.
  bool leftover() const {
    for (const auto& e : fs::directory_iterator(home)) {
      if (e.path().string().ends_with(".tovrin_tmp")) return true;
    }
    return false;
  }
};

// The folder is writable, so a rename over the target would be allowed by the system. The refusal
// therefore has to come from looking at the file's own permissions.
TEST_F(AtomicUnprivileged, AFileTheUserMayNotWriteIsReportedReadOnly) {
  const auto target = owned_file("fonts.json", "old", 0444);
  const auto r = write(target, "new");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, fmt::format("PermissionDenied\ncannot save {}: the file is read-only (Permission denied); the "
                               "original file was not changed\n",
                               target.string()));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_FALSE(leftover());
}

// Mode 0555 still lets the writer enter and list the folder, so creating a file is what fails. As
// root the folder also stays root's, since it is not given away.
TEST_F(AtomicUnprivileged, AFolderTheUserMayNotWriteIsNamed) {
  const auto locked = dir / "locked";
  fs::create_directories(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const auto r = write(locked / "fonts.json", "new");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, fmt::format("PermissionDenied\ncannot save {}: the folder {} is not writable (Permission denied)\n",
                               (locked / "fonts.json").string(), locked.string()));
  EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(AtomicUnprivileged, AGroupTheUserCannotGiveLeavesAnOwnerOnlyFile) {
  if (!tovrin_atomic_tests::running_as_root()) GTEST_SKIP() << "needs a file of a foreign group, made as root";
  const auto target = owned_file("placement.ron", "old", 0640);
  // An owner of -1 leaves the owner as it is; only the group becomes 0, which the writer is not
  // in, as its supplementary groups are cleared.
  ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), 0), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const auto r = write(target, "new");
  ASSERT_EQ(r.out, "ok\n");
  EXPECT_EQ(read_file(target), "new");
  // From 640 the group's read bit is gone: keeping it would have opened the file to a group other
  // than the original one.
  EXPECT_EQ(stat_format(target, "%a %u"), fmt::format("600 {}", tovrin_atomic_tests::UNPRIVILEGED_UID));
}

TEST_F(AtomicUnprivileged, AGroupTheUserBelongsToIsKept) {
  gid_t other = 0;
  if (tovrin_atomic_tests::running_as_root()) {
    other = 100;
  } else {
    // The first getgroups call only returns the count; the second fills the list, which is then
    // cut to the number really written.
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
    for (const gid_t g : groups) {
      // A group equal to the effective one would prove little, since new files normally get that
      // group anyway. The last other group wins, and 0 stands for none found.
      if (g != ::getegid()) other = g;
    }
    if (other == 0) GTEST_SKIP() << "the current user has no second group";
  }
  const auto target = owned_file("placement.ron", "old", 0640);
  ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), other), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // The group list matters only as root; an ordinary user already has the group.
  const auto r = write(target, "new", {other});
  ASSERT_EQ(r.out, "ok\n");
  EXPECT_EQ(stat_format(target, "%a %g"), fmt::format("640 {}", other));
}

TEST_F(AtomicUnprivileged, AnUnreadableFileWithAttributesIsNotReplaced) {
  const auto target = owned_file("fonts.json", "old", 0600);
  ASSERT_EQ(run({"setfattr", "-n", "user.origin", "-v", "kept", target.string()}).exit_code, 0);
  // Write-only: the owner may still change the file but cannot read the attribute's value to copy
  // it.
  ASSERT_EQ(::chmod(target.c_str(), 0200), 0);
  auto r = write(target, "new");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, fmt::format("PermissionDenied\ncannot save {}: the original's extended attributes cannot be kept "
                               "(the file can't be read, so its extended attributes can't be copied); the original "
                               "file was not changed\n",
                               target.string()));
  EXPECT_FALSE(leftover());

  // Without attributes there is nothing to lose.
  ASSERT_EQ(run({"setfattr", "-x", "user.origin", target.string()}).exit_code, 0);
  r = write(target, "new");
  ASSERT_EQ(r.out, "ok\n");
  EXPECT_EQ(stat_format(target, "%a"), "200");
  // The replacement kept mode 200, so the owner needs the read bit back before the contents can be
  // checked.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  EXPECT_EQ(read_file(target), "new");
}

}  // namespace

}  // namespace unprivileged_test
