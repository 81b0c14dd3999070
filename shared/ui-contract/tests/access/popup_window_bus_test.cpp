// A popup body mounted as a window, on a real display (Xvfb with openbox): it opens as a second
// SDL window, and python3-pyatspi, an assistive client written apart from ours, reads from the
// bus the popup's role and name and the section tree inside it.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "wm_session.hpp"

namespace popup_window_bus_test {
namespace {

TEST(PopupWindowBus, PyatspiReadsThePopupWindowAndItsSectionTree) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto errors = dir / "stderr.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("popup_window_access_app").string(),
                tovrin_test_support::test_path("python3").string(),
                tovrin_test_support::test_path("popup_window_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime",
       // The session names the screen in DISPLAY for everything started from here.
       .env = {{"HOME", dir.path().string()}, {"XDG_CURRENT_DESKTOP", std::nullopt},
               {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
       .errors = errors,
       .limit = std::chrono::seconds(150)});
  session.stop_wm();
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text << tovrin_test_support::read_file(errors);

  // Two windows on the bus, each with a tree of its own: the popup's window does not stand in for
  // the window that showed it.
  for (const char* line : {"window\tframe\tPalevo Popup Window\n", "window\tframe\tDisplay options\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  // The popup's own node is its window's: a frame titled from the popup body's label.
  EXPECT_NE(text.find("popup\tframe\tDisplay options\n"), std::string::npos) << text;
  // Below it, in reading order: the sections named by their titles, and each row's side label
  // with the choice it names.
  for (const std::vector<const char*>& order :
       {std::vector<const char*>{"\tpanel\tAppearance\n", "\tpanel\tText\n"},
        std::vector<const char*>{"\tlabel\tTheme\n", "\tpush button\tTheme\n", "\tlabel\tSize\n",
                                 "\tpush button\tSize\n"}}) {
    std::size_t at = text.find("popup\t");
    for (const char* line : order) {
      const std::size_t found = at == std::string::npos ? at : text.find(line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "in:\n" << text;
      at = found;
    }
  }
}

}  // namespace
}  // namespace popup_window_bus_test
