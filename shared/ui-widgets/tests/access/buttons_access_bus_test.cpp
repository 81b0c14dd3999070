// A split button and a link on the accessibility bus, used by an independent assistive client: the
// arrow is named by its own label, the link reads as a link with its address, and a click through
// its action reaches it.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace buttons_access_bus_test {
namespace {

TEST(ButtonsAccessBus, TheArrowIsNamedTheLinkCarriesItsAddressAndAClickReachesIt) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("buttons_access_app").string(),
                tovrin_test_support::test_path("buttons_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"arrow\t1\n", "link role\tlink\n", "uri\thttps://fonts.example.test/learn\n",
                           "app\tlink clicked\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace buttons_access_bus_test
