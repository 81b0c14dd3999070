/*
 * Tests how the launcher registers its MCP gateway with AI clients, using real files in temporary
 * folders. The first test edits client JSON files through register_in and unregister_in; the
 * second drives the feature flag, the main switch and one client together, steered by environment
 * variables; the third covers how command-line tools are located and listed. Steps within the
 * first two tests build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <tovrin_json/json.hpp>

#include "agents/agents.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace agents_registration_test {

namespace {

namespace agents = palevo_launcher_native::agents;
namespace fs = std::filesystem;
using palevo_launcher_core::protocol::McpClient;
using tovrin_test_support::ScopedEnv;

// The parse result is dereferenced unchecked, so the file must hold valid JSON.
nlohmann::json read_json(const fs::path& p) { return *tovrin_json::parse(tovrin_test_support::read_file(p)); }

TEST(AgentsRegistration, ClientFilesGainAndLoseOnlyTheLaunchersEntry) {
  tovrin_test_support::TempDir dir;
  const fs::path gateway = dir / "mcp" / "tovrin-ai-mcp";
  const fs::path config = dir.write("client.json", R"({"theme":"dark","mcpServers":{"other":{"command":"x"}}})");
  ASSERT_TRUE(agents::register_in(config, gateway));
  auto j = read_json(config);
  EXPECT_EQ(j["theme"], "dark");
  EXPECT_EQ(j["mcpServers"]["Palevo"]["command"], gateway.string());
  EXPECT_EQ(j["mcpServers"]["Palevo"]["args"], nlohmann::json::array({"--stdio"}));
  EXPECT_TRUE(agents::register_in(config, gateway));  // again: replaced, not refused

  // Removal takes out the Palevo key alone: the neighbouring entry, there before the first
  // registration, has to survive both steps.
  ASSERT_TRUE(agents::unregister_in(config, gateway));
  j = read_json(config);
  EXPECT_FALSE(j["mcpServers"].contains("Palevo"));
  EXPECT_TRUE(j["mcpServers"].contains("other"));

  // Another program's entry of that name, and a malformed servers member, stay as they are.
  const std::string foreign = R"({"mcpServers":{"Palevo":{"command":"/opt/else"}}})";
  const fs::path theirs = dir.write("theirs.json", foreign);
  const auto refused = agents::register_in(theirs, gateway);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, theirs.string() +
                                 " already has its own `Palevo` entry; the launcher leaves it unchanged. Rename or "
                                 "remove it to add the launcher's");
  // Leaving another program's entry alone counts as success for a removal, though the same entry
  // made the addition fail. The comparison of the text shows that neither call rewrote the file.
  EXPECT_TRUE(agents::unregister_in(theirs, gateway));
  EXPECT_EQ(tovrin_test_support::read_file(theirs), foreign);
  const fs::path odd = dir.write("odd.json", R"({"mcpServers":[]})");
  EXPECT_EQ(agents::register_in(odd, gateway).error().text,
            "`mcpServers` in " + odd.string() + " is not an object; the launcher leaves it unchanged");

  // A missing file is created for an addition and left missing for a removal.
  EXPECT_TRUE(agents::unregister_in(dir / "none.json", gateway));
  EXPECT_FALSE(fs::exists(dir / "none.json"));
  EXPECT_TRUE(agents::register_in(dir / "new" / "c.json", gateway));
  EXPECT_TRUE(fs::exists(dir / "new" / "c.json"));
}

TEST(AgentsRegistration, TheSwitchNeedsTheFlagAndTheGatewayAndUndoesEverything) {
  tovrin_test_support::TempHome home;
  tovrin_test_support::TempDir dir;
  ScopedEnv mcp("TOVRIN_MCP_DIR", (dir / "mcp").string());
  ScopedEnv flags_file("TOVRIN_FLAGS_FILE", (dir / "no-flags.toml").string());
  const fs::path program = dir.write("bin/tovrin-ai-mcp", "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all);
  ScopedEnv gateway("PALEVO_LAUNCHER_GATEWAY_PATH", program.string());
  const fs::path app_folder = dir / "Applications";
  const fs::path cli = dir.write("Applications/lumetto-cli", "#!/bin/sh\n");
  const std::vector<agents::InstalledApp> apps{
      {"lumetto", "Lumetto", (app_folder / "Lumetto.app").string(), cli},
      {"nodric", "Nodric", (app_folder / "Nodric.app").string(), std::nullopt}};

  {
    // The block ends this override before the flag is turned on below. With the flag off,
    // set_enabled must fail and state must report the feature as off.
    ScopedEnv off("TOVRIN_FLAGS", std::nullopt);
    EXPECT_EQ(agents::set_enabled(true, apps).error().text,
              "the AI-MCP feature flag is off (Palevo/flags.toml or TOVRIN_FLAGS)");
    EXPECT_FALSE(agents::state(apps).feature_on);
  }
  ScopedEnv on("TOVRIN_FLAGS", std::string("AI-MCP"));
  // The flag is on now but the switch isn't, so a client can't be registered yet.
  EXPECT_EQ(agents::set_client(McpClient::Cursor, true).error().text, "turn on \"Let AI agents use Tovrin apps\" first");
  EXPECT_EQ(agents::set_client(McpClient::Cursor, true).error().kind, agents::ErrorKind::SwitchedOff);
  ASSERT_TRUE(agents::set_enabled(true, apps));
  auto s = agents::state(apps);
  EXPECT_TRUE(s.enabled && s.feature_on && s.gateway_found);
  // Two apps are passed in but only lumetto has a command-line tool, so one is counted.
  EXPECT_EQ(s.apps, 1u);
  ASSERT_TRUE(s.gateway);
  // Clients are checked by position: index 2 is the one that set_client changes for
  // McpClient::Cursor below.
  ASSERT_EQ(s.clients.size(), 4u);
  EXPECT_TRUE(s.clients[0].restartable);
  EXPECT_FALSE(s.clients[2].registered);

  ASSERT_TRUE(agents::set_client(McpClient::Cursor, true));
  s = agents::state(apps);
  EXPECT_TRUE(s.clients[2].registered);
  EXPECT_TRUE(s.clients[2].present);

  // Turning the switch off also undoes the client's registration and removes apps.json, without a
  // separate set_client call. Cursor's config file itself stays, since it can hold settings that
  // aren't the launcher's.
  ASSERT_TRUE(agents::set_enabled(false, apps));
  s = agents::state(apps);
  EXPECT_FALSE(s.enabled);
  EXPECT_FALSE(s.gateway);
  EXPECT_FALSE(s.clients[2].registered);
  EXPECT_FALSE(fs::exists(dir / "mcp" / "apps.json"));
  EXPECT_TRUE(fs::exists(home.path() / ".cursor" / "mcp.json"));
}

TEST(AgentsRegistration, CommandLineToolsAreFoundBesideTheApp) {
  tovrin_test_support::TempDir dir;
  const auto& folivo = *palevo_launcher_core::catalog::builtin_app("folivo");
  // Under a former id, and only as a regular file.
  dir.write("Apps/presslo-cli", "x");
  // A folder bears the name built from the current id, so the search has to pass over it and
  // settle on the regular file named after the former id.
  fs::create_directories(dir / "Apps" / "folivo-cli");
  EXPECT_EQ(agents::cli_path_for((dir / "Apps" / "Folivo.app").string(), folivo), dir / "Apps" / "presslo-cli");
  // A bare app name gives no folder to look in, so no tool is found.
  EXPECT_EQ(agents::cli_path_for("Folivo.app", folivo), std::nullopt);
  // The second app's relative tool path keeps it out of the entries, which leaves folivo's alone.
  const auto entries = agents::app_entries({{"folivo", "Folivo", "", dir / "Apps" / "presslo-cli"},
                                            {"x", "X", "", fs::path("relative-cli")}});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].args, std::vector<std::string>{"mcp"});
}

}  // namespace

}  // namespace agents_registration_test
