// A popup body on the accessibility bus, read by an independent assistive client: the settings tree
// inside it, sections named by their titles and the rows their side labels name.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace popup_access_bus_test {
namespace {

TEST(PopupAccessBus, TheClientReadsThePopupAndItsSectionTree) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("popup_access_app").string(),
                tovrin_test_support::test_path("popup_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  // In reading order: each section as a panel named by its title, then each row's side label and
  // the choice it names.
  std::size_t at = 0;
  for (const char* line : {"\tpanel\tAppearance\n", "\tpanel\tText\n"}) {
    const std::size_t found = text.find(line);
    EXPECT_NE(found, std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  for (const char* line : {"\tlabel\tTheme\n", "\tpush button\tTheme\n", "\tlabel\tSize\n", "\tpush button\tSize\n"}) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "in:\n" << text;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace popup_access_bus_test
