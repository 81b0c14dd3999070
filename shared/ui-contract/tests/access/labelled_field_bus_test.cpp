// A framework text field named by its label leaf, read by an independent assistive client: the
// entry carries the label as its name and the field's text through the text interface.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace labelled_field_bus_test {
namespace {

std::string read_seen(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LabelledFieldBus, AFieldIsNamedByItsLabelAndGivesItsText) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("labelled_field_access_app").string(),
                tovrin_test_support::test_path("labelled_field_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = read_seen(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"entry\tentry\tCaption\n", "text\tGr\xC3\xBC\xC3\x9F" "e, 12 pt\n", "characters\t12\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace labelled_field_bus_test
