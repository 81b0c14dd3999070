#include "harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "tovrin_test_support/test_support.hpp"

namespace scutil_test {

using standin_test::Tools;
using tovrin_tool_paths::Tool;

namespace {

TEST(StandinScutil, PrintsTheConfiguredProxyAnswer) {
  Tools tools;
  // Nothing is configured yet, so this pins the default answer: an empty dictionary with exit code
  // 0, not an error.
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

  // The configured answer is still in place here, so empty output shows that it is given for
  // exactly one argument, --proxy. No argument, another flag or a trailing extra one all exit with
  // 1.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--dns"}, {"--proxy", "x"}}) {
    r = tools.run(Tool::Scutil, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
  }
}

TEST(StandinConfiguration, ABrokenFileStopsEveryTool) {
  Tools tools;
  // Two of these settings concern attaching and detaching, which scutil does not do, yet it must
  // still refuse to run: the settings are checked as a whole, whichever tool starts.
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

// Without a configured state folder the stand-ins keep their state in the account's state folder,
// never beside the links: a build or install tree is shared, read-only or thrown away.
TEST(StandinConfiguration, TheDefaultStateFolderIsTheAccountsOwn) {
  namespace fs = std::filesystem;
  tovrin_test_support::TempDir tmp;
  const fs::path tools = tmp.path() / "tools";
  const fs::path home = tmp.path() / "home";
  const fs::path state = tmp.path() / "state";
  fs::create_directories(tools);
  fs::create_symlink(tovrin_test_support::test_path("macos-standin"), tools / "hdiutil");
  struct Case {
    std::vector<std::string> env;
    fs::path lock;
  };
  const Case cases[] = {
      {{"HOME=" + home.string(), "XDG_STATE_HOME=" + state.string()}, state / "tovrin-macos-standins/lock"},
      // A relative state home is ignored, as the base-directory rules say.
      {{"HOME=" + home.string(), "XDG_STATE_HOME=state"}, home / ".local/state/tovrin-macos-standins/lock"},
      {{"HOME=" + home.string()}, home / ".local/state/tovrin-macos-standins/lock"},
  };
  for (const auto& c : cases) {
    // The second and third cases expect the same lock path, so a lock left by the former would let
    // the latter pass without creating anything.
    fs::remove_all(home);
    fs::remove_all(state);
    // env drops any XDG_STATE_HOME inherited from the test run, then applies the case's own
    // assignments. Without this the third case, which sets only HOME, could pick up the
    // developer's real state folder.
    std::vector<std::string> args{"-u", "XDG_STATE_HOME"};
    args.insert(args.end(), c.env.begin(), c.env.end());
    args.push_back((tools / "hdiutil").string());
    args.insert(args.end(), {"info", "-plist"});
    const auto r = standin_test::run_program("/usr/bin/env", args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(c.lock)) << c.lock;
    EXPECT_EQ(std::distance(fs::directory_iterator(tools), fs::directory_iterator()), 1) << "only the link";
  }

  // A state folder named in the configuration wins over the account's.
  std::ofstream(tools / "standins.json") << R"({"state_folder": "kept"})";
  const auto r = standin_test::run_program(
      "/usr/bin/env", {"HOME=" + home.string(), "XDG_STATE_HOME=" + state.string(), (tools / "hdiutil").string(), "info"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The relative name "kept" resolves against the folder holding standins.json and the link, even
  // though XDG_STATE_HOME is a valid absolute path here.
  EXPECT_TRUE(fs::exists(tools / "kept/lock"));
}

}  // namespace

}  // namespace scutil_test
