// Framework components on the accessibility bus, read by an independent assistive client: a
// button's role, name and click action, and a password field whose text reaches the bus as
// bullets only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace component_access_bus_test {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ComponentAccessBus, AButtonIsReadAndAPasswordFieldGivesBulletsOnly) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("component_access_app").string(),
                tovrin_test_support::test_path("component_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"button\tpush button\tApply\n", "field\tentry\tToken\n", "action\tclick\n",
                           "password\t\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

}  // namespace
}  // namespace component_access_bus_test
