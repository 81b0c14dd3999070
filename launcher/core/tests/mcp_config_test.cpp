/*
 * Checks the configuration text built for a command in three formats, first against exact expected
 * strings and then by having Python's own JSON and TOML parsers read it back. The second test
 * needs python3 with tomllib on the path, and a shell that accepts single quotes.
 */
#include "palevo_launcher_core/mcp_config.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mcp_config_test {

using palevo_launcher_core::mcp_config::ConfigFormat;
using palevo_launcher_core::mcp_config::mcp_config;

TEST(McpConfig, ThreeSnippetsForTheGateway) {
  const std::string cmd = "/Users/ann/Library/Application Support/Palevo/mcp/bin/tovrin-ai-mcp";
  // The expected text also fixes the member order, with "args" ahead of "command".
  EXPECT_EQ(mcp_config(ConfigFormat::Json, cmd), "{\n  \"mcpServers\": {\n    \"Palevo\": {\n      \"args\": [\n        \"--stdio\"\n"
                                "      ],\n      \"command\": \"" + cmd + "\"\n    }\n  }\n}");
  EXPECT_EQ(mcp_config(ConfigFormat::VsCode, cmd), "{\n  \"servers\": {\n    \"Palevo\": {\n      \"args\": [\n        \"--stdio\"\n"
                                "      ],\n      \"command\": \"" + cmd + "\",\n      \"type\": \"stdio\"\n    }\n  }\n}");
  EXPECT_EQ(mcp_config(ConfigFormat::Toml, cmd), "[mcp_servers.Palevo]\ncommand = \"" + cmd + "\"\nargs = [\"--stdio\"]\n");
  // A value outside the named formats falls back to the TOML text.
  EXPECT_EQ(mcp_config(ConfigFormat{7}, cmd), mcp_config(ConfigFormat::Toml, cmd));
  // The expected string borrows the output's own start, so this line proves just the part from
  // "command" on: an empty command is written as "".
  EXPECT_EQ(mcp_config(ConfigFormat::Json, ""), mcp_config(ConfigFormat::Json, "").substr(0, mcp_config(ConfigFormat::Json, "").find("\"command\"")) + "\"command\": \"\"\n    }\n  }\n}");
}

TEST(McpConfig, OddCommandsStayValidForIndependentReaders) {
  // Holds a quote, a backslash, a non-ASCII letter and a tab, which need care in JSON or TOML. It
  // must not hold a single quote, because the shell command below wraps it in those.
  const std::string cmd = "/opt/we\"ird\\path/é\tx";
  tovrin_test_support::TempDir dir;
  dir.write("a.json", mcp_config(ConfigFormat::Json, cmd));
  dir.write("b.json", mcp_config(ConfigFormat::VsCode, cmd));
  dir.write("c.toml", mcp_config(ConfigFormat::Toml, cmd));
  const std::string check = "python3 -c 'import json,tomllib,sys; d=sys.argv[1]; c=sys.argv[2];"
                            "assert json.load(open(d+\"/a.json\"))[\"mcpServers\"][\"Palevo\"][\"command\"]==c;"
                            "assert json.load(open(d+\"/b.json\"))[\"servers\"][\"Palevo\"][\"type\"]==\"stdio\";"
                            "t=tomllib.load(open(d+\"/c.toml\",\"rb\"))[\"mcp_servers\"][\"Palevo\"];"
                            "assert t[\"command\"]==c and t[\"args\"]==[\"--stdio\"]' " +
                            dir.path().string() + " '" + cmd + "'";
  // A failed Python assertion gives a non-zero status, and so does a missing interpreter.
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace mcp_config_test
