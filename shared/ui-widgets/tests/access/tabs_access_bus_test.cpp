// A tab strip on the accessibility bus, used by an independent assistive client: its tab list, its
// named tabs and its "More tabs" control are read, and a click on a tab switches the page.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace tabs_access_bus_test {
namespace {

TEST(TabsAccessBus, ATabListItsNamedTabsAndItsMoreTabsControlAreReadAndAClickOnATabSwitchesThePage) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("tabs_access_app").string(),
                tovrin_test_support::test_path("tabs_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"list\t1\n", "tabs\t1\t1\n", "more\t1\n", "app\tchosen\t1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace tabs_access_bus_test
