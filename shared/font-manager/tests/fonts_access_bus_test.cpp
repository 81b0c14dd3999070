// The fonts panel on the accessibility bus, used by an independent assistive client: the tab list
// and its tabs, the card list's rows named by their family, an Install press through the bus that
// asks for consent, a Cancel that closes the prompt, and the row's click that opens the family's
// details.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace fonts_access_bus_test {
namespace {

TEST(FontsAccessBus, TheTabsTheRowsAnInstallThatAsksACancelAndTheRowsClick) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("fonts_access_app").string(),
                tovrin_test_support::test_path("fonts_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"tabs\t1\t1\t1\n", "row\tInter, ", "app\tprompt\topen\n", "prompt\t1\n",
                           "app\tprompt\tclosed\n", "row actions\t", "click", "app\tdetails\topen\n",
                           "sheet\tInter"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  EXPECT_EQ(text.find("error\t"), std::string::npos) << text;
}

}  // namespace
}  // namespace fonts_access_bus_test
