// A scrolled body on the accessibility bus, driven by an independent assistive client: a row out of
// view asked to scroll into view brings the body's offset to where the row's end meets the view's
// end, and the body's "scroll-down" action moves it one page.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace body_scroll_access_bus_test {
namespace {

TEST(BodyScrollAccessBus, ScrollToRevealsARowAndScrollDownMovesOnePage) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("body_scroll_access_app").string(),
                tovrin_test_support::test_path("body_scroll_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  // Rows of 20 points in a view of 200: row 40 ends at 820, so the offset becomes 620; a page
  // later it is 820. The client reads it from the row's place, the app reports what it settled on.
  for (const char* line : {"start\t0\n", "revealed\t620\n", "paged\t820\n", "app\toffset\t620\n", "app\toffset\t820\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace body_scroll_access_bus_test
