#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <filesystem>

#include <tovrin_test_support/test_support.hpp>

namespace access_bus_test {

namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The application and the client share a private session bus, on which the accessibility bus
// is started on demand; the whole session goes with the dbus-run-session process.
TEST(AccessBus, AnAssistiveClientReadsLabelsSelectsTextClicksOnceAndHearsTheStatus) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("access_app").string(),
                tovrin_test_support::test_path("access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = read_all(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;

  for (const char* line :
       {"0\tapplication\tPalevo Access Screen\n", "\tentry\tDisplay name\n",
        "labelled by\tDisplay name\tDisplay name\n", "\tcheck box\tNightly builds\n", "\tslider\tVolume\n",
        "\tcombo box\tLanguage\n", "\tpush button\tApply\n",
        "password\t\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\n",
        "notes\tFixes a crash on start\n", "selection\t6\t13\n", "action\tclick\n", "heard\tstatus bar\tApplied 1\n",
        "app\tapplied a frame later\t1\n", "app\tapplied\t1\n", "app\tpasses clicked\t1\n",
        "app\tselection\t6\t13\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  // The password's characters never reach the bus.
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

}  // namespace

}  // namespace access_bus_test
