#pragma once
// Ready-made configuration text that declares the gateway, for AI clients whose files the launcher
// does not edit itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace palevo_launcher_core::mcp_config {

// The server name the gateway is declared under, here and in the client files the launcher edits.
inline constexpr std::string_view SERVER_NAME = "Palevo";

// The common "mcpServers" JSON, the "servers" JSON of VS Code, or TOML (also for any other value).
enum class ConfigFormat : std::uint8_t { Json = 0, VsCode = 1, Toml = 2 };

std::string mcp_config(ConfigFormat format, std::string_view command);

}  // namespace palevo_launcher_core::mcp_config
