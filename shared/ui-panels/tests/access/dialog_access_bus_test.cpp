// A modal alert dialog on the accessibility bus, used by an independent assistive client: the
// alert and its description, the footer's "Actions" group and a click on a button that closes the
// dialog with the press's reason. (The client also prints whether a node above the alert is modal.)

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace dialog_access_bus_test {
namespace {

TEST(DialogAccessBus, AnAlertWithItsDescriptionAnActionsGroupAndAButtonClickThatCloses) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("dialog_access_app").string(),
                tovrin_test_support::test_path("dialog_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"dialog\t1\n", "description\tApps lose the family.\n", "actions\t1\n",
                           "app\tclosed\t6\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace dialog_access_bus_test
