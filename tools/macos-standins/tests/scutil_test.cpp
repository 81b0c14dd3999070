#include "harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include "tovrin_test_support/test_support.hpp"

namespace scutil_test {

using standin_test::Tools;
using tovrin_tool_paths::Tool;

namespace {

TEST(StandinScutil, PrintsTheConfiguredProxyAnswer) {
  Tools tools;
  auto r = tools.run(Tool::Scutil, {"--proxy"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "<dictionary> {\n}\n");

  const std::string answer =
      "<dictionary> {\n  ExceptionsList : <array> {\n    0 : *.local\n    1 : 169.254/16\n  }\n"
      "  HTTPSEnable : 1\n  HTTPSPort : 3128\n  HTTPSProxy : proxy.example.com\n}\n";
  tools.configure({{"scutil_proxy", answer}});
  r = tools.run(Tool::Scutil, {"--proxy"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, answer);
  EXPECT_EQ(tools.calls().back(), (std::vector<std::string>{"scutil", "--proxy"}));

  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--dns"}, {"--proxy", "x"}}) {
    r = tools.run(Tool::Scutil, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
  }
}

TEST(StandinConfiguration, ABrokenFileStopsEveryTool) {
  Tools tools;
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"scutil_answer", "x"}}, "scutil: standins.json: unknown key \"scutil_answer\"\n"},
      {{{"faults", {{"attach_fail_first", -1}}}}, "scutil: standins.json: \"attach_fail_first\" must be a whole number\n"},
      {{{"faults", {{"detach_busy", "sometimes"}}}},
       "scutil: standins.json: \"detach_busy\" must be \"never\", \"unforced\" or \"always\"\n"},
  };
  for (const auto& [settings, err] : cases) {
    tools.configure(settings);
    const auto r = tools.run(Tool::Scutil, {"--proxy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, err);
  }
}

TEST(StandinConfiguration, AnUnwritableToolFolderKeepsStateAtHome) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  namespace fs = std::filesystem;
  tovrin_test_support::TempDir tmp;
  fs::permissions(tmp.path(), fs::perms(0755));
  const fs::path tools = tmp.path() / "tools";
  const fs::path home = tmp.path() / "home";
  fs::create_directories(tools);
  fs::create_directories(home);
  // A copy, not a link: the build folder may sit under a private temporary folder the other user can't enter.
  fs::copy_file(tovrin_test_support::test_path("macos-standin"), tools / "hdiutil");
  fs::permissions(tools / "hdiutil", fs::perms(0755));
  fs::permissions(tools, fs::perms(0555));
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);

  const auto r = standin_test::run_program(
      "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env", "HOME=" + home.string(),
                           (tools / "hdiutil").string(), "info", "-plist"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(home / ".local/state/tovrin-macos-standins/lock"));
  EXPECT_FALSE(fs::exists(tools / "standins-state"));
  fs::permissions(tools, fs::perms(0755));
}

}  // namespace

}  // namespace scutil_test
