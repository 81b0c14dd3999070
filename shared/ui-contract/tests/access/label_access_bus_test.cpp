// One labelled field on the accessibility bus, read by an independent assistive client: the label
// is the field's name and the note, joined with the container's description, its description.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

namespace label_access_bus_test {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LabelAccessBus, ALabelledFieldIsNamedByItsLabelAndDescribedByItsNote) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("label_access_app").string(),
                tovrin_test_support::test_path("label_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  EXPECT_NE(text.find("entry\tFont size\tIn points. Applies to body text\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace label_access_bus_test
