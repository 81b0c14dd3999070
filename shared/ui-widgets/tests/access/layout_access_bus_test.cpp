// Layout containers on the accessibility bus, read by an independent assistive client: an
// unlabelled row makes no node of its own (its texts hang under the window: layout containers are
// no accessibility parents), and a labelled scrolling stack is a named group that a scroll-down
// moves by one view height.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace layout_access_bus_test {
namespace {

TEST(LayoutAccessBus, AnUnlabelledRowHasNoNodeAndAScrollingStackPagesByItsHeight) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("layout_access_app").string(),
                tovrin_test_support::test_path("layout_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"stack\tpanel\tFilters\n", "row parent\tPalevo Layout Screen\n", "view\t200\n", "moved\t200\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace layout_access_bus_test
