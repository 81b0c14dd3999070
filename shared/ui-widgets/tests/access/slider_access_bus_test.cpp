// A slider on the accessibility bus, used by an independent assistive client: it reads the
// slider's value, range and step, and a value it sets lands on the step grid in the bound value.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace slider_access_bus_test {
namespace {

TEST(SliderAccessBus, AnAssistiveClientReadsTheRangeAndSetsASnappedValue) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("slider_access_app").string(),
                tovrin_test_support::test_path("slider_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"slider\tVolume\t2\t0\t10\t0.5\n", "app\tvolume\t7.5\n", "after\t7.5\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace slider_access_bus_test
