// A list view's header on the accessibility bus, read by an independent assistive client: the
// column headers with their sort state, and a column's remove button named by its label.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace list_header_access_bus_test {
namespace {

TEST(ListHeaderAccessBus, TheHeaderIsReadWithItsSortAndTheRemoveButtonByItsLabel) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("list_header_access_app").string(),
                tovrin_test_support::test_path("list_header_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"header\tName\tascending\tin list\n", "header\tSize\tother\tin list\n",
                           "header\tKind\tnone\tin list\n", "remove\tbutton\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace list_header_access_bus_test
