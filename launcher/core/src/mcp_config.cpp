#include "palevo_launcher_core/mcp_config.hpp"

#include <nlohmann/json.hpp>

namespace palevo_launcher_core::mcp_config {

std::string mcp_config(std::uint8_t kind, std::string_view command) {
  const std::string cmd(command);
  if (kind == 0 || kind == 1) {
    nlohmann::json server = {{"args", {"--stdio"}}, {"command", cmd}};
    if (kind == 1) server["type"] = "stdio";
    const nlohmann::json doc = {{kind == 0 ? "mcpServers" : "servers", {{SERVER_NAME, server}}}};
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  // A JSON string literal is also a valid TOML basic string.
  const std::string literal = nlohmann::json(cmd).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "[mcp_servers." + std::string(SERVER_NAME) + "]\ncommand = " + literal + "\nargs = [\"--stdio\"]\n";
}

}  // namespace palevo_launcher_core::mcp_config
