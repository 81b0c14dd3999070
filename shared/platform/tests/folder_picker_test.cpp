#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <tovrin_test_support/test_support.hpp>

#include "private_bus.hpp"
#include "tovrin_platform/folder_picker.hpp"

namespace folder_picker_test {

namespace {

using namespace tovrin_platform::folder_picker;

class FolderPickerBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty());
    // Set only once the bus has an address. As env_ is declared after bus_, it is destroyed before
    // the daemon stops.
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  void start_portal(const std::vector<std::string>& mode) {
    std::vector<std::string> argv{tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "portal"};
    argv.insert(argv.end(), mode.begin(), mode.end());
    // The assignment also stops and reaps the portal of an earlier call, so a test can switch
    // modes.
    portal_ = private_bus::Child::start(argv, {bus_.env()});
    ASSERT_EQ(portal_.line(), "ready");
  }
  // A zenity stand-in that logs its arguments and prints `answer` (exit 1 when empty: cancelled).
  std::string fake_zenity(const std::string& answer) {
    // The shell's printf reuses its format for each argument, giving one per line, and ">" empties
    // the log on each run.
    const std::string body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir_ / "zenity.args").string() + "\"\n" +
                             (answer.empty() ? "exit 1\n" : "printf '%s\\n' '" + answer + "'\n");
    const auto path = dir_.write("bin/zenity", body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }

  private_bus::Bus bus_;
  std::optional<tovrin_test_support::ScopedEnv> env_;
  tovrin_test_support::TempDir dir_;
  private_bus::Child portal_;
};

TEST_F(FolderPickerBus, ThePortalAnswersWithTheChosenFolderOrACancel) {
  const auto chosen = dir_ / "My Apps";
  std::filesystem::create_directories(chosen);
  // The portal answers with a URI, so "%20" has to come back as the space in "My Apps".
  start_portal({"choose", "file://" + (dir_ / "My%20Apps").string()});
  const auto picked = pick({dir_.path(), "/nonexistent/zenity"});
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_EQ(*picked, chosen);
  EXPECT_EQ(portal_.line(), "current_folder " + dir_.path().string());
  EXPECT_EQ(portal_.line(), "directory yes");

  start_portal({"cancel"});
  const auto cancelled = pick({std::nullopt, "/nonexistent/zenity"});
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
  EXPECT_EQ(portal_.line(), "current_folder none");
}

TEST_F(FolderPickerBus, APortalThatLeavesTheBusEndsTheWaitWithNothing) {
  start_portal({"vanish"});
  const auto picked = pick({dir_.path(), fake_zenity("/should/not/be/asked")});
  ASSERT_TRUE(picked);
  EXPECT_FALSE(*picked);
  // The script writes this log before it answers, so a missing log shows that zenity never ran.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "zenity.args"));
}

TEST_F(FolderPickerBus, ABusThatGoesAwayWhileThePortalSaysNothingEndsTheWait) {
  start_portal({"hang"});
  // pick() blocks the test's thread, so a second one waits until the portal has the request and
  // only then stops the bus.
  std::thread killer([this] {
    EXPECT_EQ(portal_.line(), "current_folder none");
    bus_.stop();
  });
  const auto picked = pick({std::nullopt, "/nonexistent/zenity"});
  killer.join();
  ASSERT_TRUE(picked);
  EXPECT_FALSE(*picked);
}

TEST_F(FolderPickerBus, WithoutAPortalZenityIsAskedWithAnArgumentVector) {
  // A start folder that a shell would take apart.
  const auto start = dir_ / "it's $(here); ok";
  std::filesystem::create_directories(start);
  const auto picked = pick({start, fake_zenity("/chosen/folder")});
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_EQ(*picked, std::filesystem::path("/chosen/folder"));
  // The quote, "$(here)" and the semicolon arrive untouched within one argument, with a slash
  // added at the end.
  EXPECT_EQ(tovrin_test_support::read_file(dir_ / "zenity.args"),
            "--file-selection\n--directory\n--filename=" + start.string() + "/\n");

  const auto cancelled = pick({std::nullopt, fake_zenity("")});
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
  EXPECT_EQ(tovrin_test_support::read_file(dir_ / "zenity.args"), "--file-selection\n--directory\n");

  const auto none = pick({std::nullopt, (dir_ / "no-zenity-here").string()});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no folder picker: neither the desktop portal nor zenity is available");
}

}  // namespace

}  // namespace folder_picker_test
