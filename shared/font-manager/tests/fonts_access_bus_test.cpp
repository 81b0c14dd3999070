// The fonts panel on the accessibility bus, used by an independent assistive client: the tab list
// and its tabs, the card list's rows named by their family, an Install press through the bus that
// asks for consent and a Cancel that closes the prompt; then the row's click, which opens the family's
// details.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace fonts_access_bus_test {
namespace {

std::string run_pair(tovrin_test_support::SessionEnd& end) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("fonts_access_app").string(),
                tovrin_test_support::test_path("fonts_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  return tovrin_test_support::read_file(seen);
}

TEST(FontsAccessBus, TheTabsTheRowsAnInstallThatAsksAndACancel) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(end);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"tabs\t1\t1\t1\n", "row\tInter, ", "app\tprompt\topen\n", "prompt\t1\n",
                           "app\tprompt\tclosed\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  EXPECT_EQ(text.find("error\t"), std::string::npos) << text;
}

// The consent prompt takes the page off the bus while it is up, so the client finds the row again
// once it has closed; the row's click then opens the family's details, a dialog named by it.
TEST(FontsAccessBus, TheRowsClickOpensTheFamilysDetails) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(end);
  ASSERT_TRUE(end.ended) << text;
  for (const char* line : {"row actions\tclick", "app\tdetails\topen\n", "sheet\tInter"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace fonts_access_bus_test
