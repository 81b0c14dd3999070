// An open popup menu on the accessibility bus, used by an independent assistive client: its items read with their roles, names without the access marker,
// checked states, shortcut texts and access letters, and an item activated through the bus.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace menu_access_bus_test {
namespace {

TEST(MenuAccessBus, AnOpenedMenusItemsAreReadAndOneIsActivated) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("menu_access_app").string(),
                tovrin_test_support::test_path("menu_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"item\tmenu item\tCopy\t0\tCtrl+C\n", "item\tcheck menu item\tWord Wrap\t1\t\n",
                           "item\tradio menu item\tSerif\t1\t\n", "marked\t0\n", "app\tactivated\tCopy\n",
                           // The access letter, marked or first free, pressed with Alt; then the shortcut.
                           "keys\tCopy\t<Alt>C;;Ctrl+C\n", "keys\tWord Wrap\t<Alt>W;;\n", "keys\tSerif\t<Alt>S;;\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace menu_access_bus_test
