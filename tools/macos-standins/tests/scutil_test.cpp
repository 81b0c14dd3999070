#include "harness.hpp"

#include <gtest/gtest.h>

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

}  // namespace
