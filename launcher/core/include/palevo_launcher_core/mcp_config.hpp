#pragma once
// Ready-made configuration text that declares the gateway, for AI clients whose files the launcher
// does not edit itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace palevo_launcher_core::mcp_config {

// The server name the gateway is declared under, here and in the client files the launcher edits.
inline constexpr std::string_view SERVER_NAME = "Palevo";

// Kind 0: the common "mcpServers" JSON; 1: the "servers" JSON of VS Code; any other value: TOML.
std::string mcp_config(std::uint8_t kind, std::string_view command);

}  // namespace palevo_launcher_core::mcp_config
