// Framework components on the accessibility bus, used by an independent assistive client: a
// button's role, name and click action, a click that fires the button's command (and none through a
// disabled button), and a password field whose text reaches the bus as bullets only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace component_access_bus_test {
namespace {

TEST(ComponentAccessBus, AClickFiresTheCommandAndAPasswordFieldGivesBulletsOnly) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("component_access_app").string(),
                tovrin_test_support::test_path("component_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"button\tpush button\tApply\n", "field\tentry\tToken\n", "action\tclick\n", "clicked\n",
                           "app\tcommand\tcomponent_access.apply\n",
                           "password\t\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_EQ(text.find("component_access.later"), std::string::npos) << text;
  // One click, one firing.
  EXPECT_EQ(text.find("app\tcommand\tcomponent_access.apply\n"), text.rfind("app\tcommand\tcomponent_access.apply\n"))
      << text;
}

}  // namespace
}  // namespace component_access_bus_test
