// The settings screen's whole accessibility tree against a reviewed golden.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "access_screen.hpp"

namespace access_screen_test {
namespace {

std::string read_golden(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AccessScreen, TheTreeMatchesTheReviewedGolden) {
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  access_screen::State st;
  st.modal = true;
  // The dialog's layer order settles in the second frame; the tree, written before the overlays
  // settle, hides what lies beneath the dialog from the third.
  for (int i = 0; i < 3; ++i) h.frame([&](const gui::Context& c) { (void)access_screen::show(c, st); });
  const std::string tree = h.tree() + "\n";
  const auto golden = tovrin_test_support::test_path("test_dir") / "tests/runtime/golden/access_screen.json";
  const std::string want = read_golden(golden);
  if (tree != want) {
    const auto fresh = std::filesystem::temp_directory_path() / "access_screen.json";
    std::ofstream(fresh) << tree;
    ADD_FAILURE() << "the tree differs from " << golden << "; this build's is in " << fresh;
  }
  // What the golden must show, stated outright.
  const auto& u = *h.tree_update();
  const auto* token = u.find(gui::access::node_id(access_screen::sid("token")));
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->role, gui::access::Role::PasswordInput);
  EXPECT_NE(token->value, "hunter2");
  EXPECT_TRUE(u.find(gui::access::node_id(access_screen::APPLY))->hidden);
  EXPECT_FALSE(u.find(gui::access::node_id(access_screen::sid("discard")))->hidden);
}

}  // namespace
}  // namespace access_screen_test
