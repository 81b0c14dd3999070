// A number field on the accessibility bus, used by an independent assistive client: it reads the
// field's value, range and step and its "presets" and "slider" buttons; of the texts it sets only
// the number is taken, and a value it sets beyond the range is clamped into the bound value.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace number_access_bus_test {
namespace {

TEST(NumberFieldAccessBus, AnAssistiveClientReadsRangeStepAndButtonsAndASetIsClamped) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("number_access_app").string(),
                tovrin_test_support::test_path("number_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"field\tSize\t12.5\t0\t100\t0.5\n", "button\tPresets\tpush button\n",
                           "button\tSlider\tpush button\n", "app\tsize\t42\n", "app\tsize\t100\n", "after\t100\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  // The sum the field would have worked out from its text, and the words, changed nothing.
  EXPECT_EQ(text.find("app\tsize\t"), text.find("app\tsize\t42\n")) << text;
}

}  // namespace
}  // namespace number_access_bus_test
