// A search field on the accessibility bus, used by an independent assistive client: it reads the
// field's name, its hint and its text, focuses it and reads the caret after the text, selects a range, sets a
// new text, and clicks the clear part; a text of a million characters is held to the field's limit,
// and in a field without one to the bound of every node.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace text_field_access_bus_test {
namespace {

TEST(TextFieldAccessBus, AnAssistiveClientReadsTextAndCaretSelectsSetsAndClears) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("text_field_access_app").string(),
                tovrin_test_support::test_path("text_field_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"field\tFind\thello\n", "hint\tName or tag\n", "caret\t5\n", "selection\t1 4\n",
                           "app\ttext\tworld\n", "clear\tpush button\n", "app\ttext\t\n", "app\tnotes\t16384\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace text_field_access_bus_test
