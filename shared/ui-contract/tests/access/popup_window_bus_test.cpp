// A popup body mounted as a window, on a real display (Xvfb with openbox): it opens as a second
// SDL window, and python3-pyatspi, an assistive client written apart from ours, reads from the
// bus the popup's role and name and the section tree inside it: each section holds its own rows.
// Closed, the popup's window leaves the bus.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "wm_session.hpp"

namespace popup_window_bus_test {
namespace {

// One node of what the client read below the popup: its depth, role and name.
struct Read {
  int depth = 0;
  std::string role;
  std::string name;
};

std::vector<Read> nodes_of(const std::string& text) {
  std::vector<Read> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    std::string depth;
    Read r;
    if (!std::getline(fields, kind, '\t') || kind != "node" || !std::getline(fields, depth, '\t') ||
        !std::getline(fields, r.role, '\t')) {
      continue;
    }
    std::getline(fields, r.name);
    r.depth = std::stoi(depth);
    out.push_back(std::move(r));
  }
  return out;
}

// The "role name" of each node below the first node with this role and name, in reading order;
// empty when there is none.
std::vector<std::string> below(const std::vector<Read>& nodes, const std::string& role, const std::string& name) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].role != role || nodes[i].name != name) continue;
    for (std::size_t j = i + 1; j < nodes.size() && nodes[j].depth > nodes[i].depth; ++j) {
      out.push_back(nodes[j].role + " " + nodes[j].name);
    }
    break;
  }
  return out;
}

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
  // Below it, the sections named by their titles in reading order; each holds its own row: the
  // row's side label, then the choice it names, and nothing of the other section's row.
  const std::vector<Read> nodes = nodes_of(text.substr(std::min(text.find("popup\t"), text.size())));
  const std::vector<std::string> popup = below(nodes, "frame", "Display options");
  const auto appearance = std::find(popup.begin(), popup.end(), "panel Appearance");
  EXPECT_NE(appearance, popup.end()) << text;
  EXPECT_NE(std::find(appearance, popup.end(), "panel Text"), popup.end()) << "missing or out of order\n" << text;
  const std::vector<std::string> rows[] = {
      below(nodes, "panel", "Appearance"),
      below(nodes, "panel", "Text"),
  };
  EXPECT_EQ(rows[0], (std::vector<std::string>{"label Theme", "push button Theme"})) << text;
  EXPECT_EQ(rows[1], (std::vector<std::string>{"label Size", "push button Size"})) << text;
  // Closed, the popup's window leaves the bus with its tree; the owner's stays.
  EXPECT_NE(text.find("closed\tPalevo Popup Window\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace popup_window_bus_test
