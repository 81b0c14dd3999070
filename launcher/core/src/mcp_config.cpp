/*
 * Renders the configuration snippet that registers one stdio server, as JSON for two of the
 * formats and as TOML otherwise.
 */
#include "palevo_launcher_core/mcp_config.hpp"

#include <nlohmann/json.hpp>

namespace palevo_launcher_core::mcp_config {

std::string mcp_config(ConfigFormat format, std::string_view command) {
  const std::string cmd(command);
  if (format == ConfigFormat::Json || format == ConfigFormat::VsCode) {
    nlohmann::json server = {{"args", {"--stdio"}}, {"command", cmd}};
    if (format == ConfigFormat::VsCode) server["type"] = "stdio";
    const nlohmann::json doc = {{format == ConfigFormat::Json ? "mcpServers" : "servers", {{SERVER_NAME, server}}}};
    // With the replace handler, invalid UTF-8 in the command becomes U+FFFD, where the default
    // handler would throw from dump. The TOML branch does the same.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  // A JSON string literal is also a valid TOML basic string.
  const std::string literal = nlohmann::json(cmd).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "[mcp_servers." + std::string(SERVER_NAME) + "]\ncommand = " + literal + "\nargs = [\"--stdio\"]\n";
}

}  // namespace palevo_launcher_core::mcp_config
