// A select on the accessibility bus, used by an independent assistive client: it reads the combo's
// role, name and value, a set through the value interface picks a stop, and the combo's and an
// entry's click actions open the list and pick from it.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace select_access_bus_test {
namespace {

TEST(SelectAccessBus, AnAssistiveClientReadsTheValueSetsItAndPicksFromTheOpenList) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("select_access_app").string(),
                tovrin_test_support::test_path("select_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"combo\tWeight\tBlack\t1\t0\t2\t1\n", "app\tweight\tBold\n", "app\topen\t1\n",
                           "entry\tlist item\tBook\n", "app\tweight\tBook\n", "app\topen\t0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace select_access_bus_test
