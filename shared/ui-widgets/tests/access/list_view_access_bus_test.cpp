// A list view on the accessibility bus, used by an independent assistive client: the list and its
// rows are read with their selected states, a click through the bus selects a row, and a click on
// a disabled row changes nothing; a closed row with children opens by its expand action or by an
// increment, and an open one closes by a decrement; a row's switch flips by its click, a disabled
// row's does not.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace list_view_access_bus_test {
namespace {

TEST(ListViewAccessBus, RowsAreReadWithTheirSelectionAndAClickSelects) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("list_view_access_app").string(),
                tovrin_test_support::test_path("list_view_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"list\t1\n", "rows\t11111\n", "selected before\t010\n", "app\tselected\tGamma\n",
                           "selected after\t001\n", "app\tselected\tEpsilon\n", "gamma before\t10\n",
                           "app\topened\tGamma\t1\n", "gamma after\t11\n", "alpha closed\t010\n",
                           "app\topened\tAlpha\t1\n", "alpha open\t101\n", "app\topened\tAlpha\t0\n", "alpha shown before\t0\n",
                           "app\ttoggled\tAlpha\t1\n", "alpha shown after\t1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  // The disabled row is neither chosen, activated nor flipped.
  EXPECT_EQ(text.find("Delta"), std::string::npos) << text;
}

}  // namespace
}  // namespace list_view_access_bus_test
