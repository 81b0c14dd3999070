/*
 * Checks the tool table in its three forms: the macOS paths, links in a given folder, and the
 * default for the platform the test runs on. The last of these looks at the real file system, so
 * it needs the links to be in place.
 */
#include "tovrin_tool_paths/tool_paths.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tool_paths_test {

namespace tp = tovrin_tool_paths;

TEST(ToolPaths, SystemPathsAreTheOnesMacOsUses) {
  const auto t = tp::ToolPaths::system();
  const std::pair<tp::Tool, const char*> cases[] = {
      {tp::Tool::Hdiutil, "/usr/bin/hdiutil"}, {tp::Tool::Ditto, "/usr/bin/ditto"},
      {tp::Tool::Codesign, "/usr/bin/codesign"}, {tp::Tool::Spctl, "/usr/sbin/spctl"},
      {tp::Tool::Scutil, "/usr/sbin/scutil"}, {tp::Tool::Open, "/usr/bin/open"},
      {tp::Tool::Osascript, "/usr/bin/osascript"}, {tp::Tool::Lipo, "/usr/bin/lipo"},
  };
  for (const auto& [tool, path] : cases) EXPECT_EQ(t.path(tool), path) << tp::tool_name(tool);
}

TEST(ToolPaths, StandinsAreLinksNamedLikeTheToolsInTheGivenFolder) {
  const auto t = tp::ToolPaths::standins("/tmp/tools");
  // Counting distinct paths shows that no two tools share a link.
  std::set<std::filesystem::path> seen;
  for (tp::Tool tool : tp::ALL_TOOLS) {
    EXPECT_EQ(t.path(tool).parent_path(), "/tmp/tools");
    EXPECT_EQ(t.path(tool).filename(), tp::tool_name(tool));
    seen.insert(t.path(tool));
  }
  EXPECT_EQ(seen.size(), tp::ALL_TOOLS.size());
}

TEST(ToolPaths, DefaultOnThisPlatformIsTheBuiltLinkFolder) {
#ifndef __APPLE__
  // On macOS the body is compiled out and the test passes without checking anything.
  const auto t = tp::ToolPaths::platform_default();
  EXPECT_EQ(t.path(tp::Tool::Hdiutil), tp::default_standins_dir() / "hdiutil");
  EXPECT_TRUE(tp::default_standins_dir().is_absolute());
  // The build makes the links before anything that uses this table.
  for (tp::Tool tool : tp::ALL_TOOLS) {
    // The overloads that take an error code report a failed lookup as false instead of throwing,
    // so the loop goes on to the other tools.
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_symlink(t.path(tool), ec)) << t.path(tool);
    // is_symlink looks at the link itself while exists follows it, so a link whose target is gone
    // passes the first check and fails this one.
    EXPECT_TRUE(std::filesystem::exists(t.path(tool), ec)) << t.path(tool);
  }
#endif
}

}  // namespace tool_paths_test
