#pragma once
// Which proxy the back end's HTTP connections use: the standard environment variables, else the
// system-wide settings as `scutil --proxy` prints them, else none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_tool_paths/tool_paths.hpp"
#include "tovrin_update/proxy.hpp"

namespace palevo_launcher_native::proxy {

inline constexpr std::string_view SYSTEM_SOURCE = "macOS proxy settings";
inline constexpr const auto& ENV_VARIABLES = tovrin_update::proxy::ENV_VARIABLES;

struct SystemProxy {
  std::string host;
  std::optional<std::uint16_t> port;
  std::vector<std::string> exceptions;
  std::string_view source = SYSTEM_SOURCE;
  bool operator==(const SystemProxy&) const = default;
};

using Protocol = tovrin_update::proxy::Protocol;
using tovrin_update::proxy::default_port;

struct Proxy {
  Protocol protocol = Protocol::Http;
  std::string host;
  std::uint16_t port = 80;
  std::optional<std::string> user;
  std::optional<std::string> password;
  bool resolve_locally = false;
  std::vector<std::string> no_proxy;
  bool operator==(const Proxy&) const = default;

  // The transport's form: "socks5://user:pw@host:port".
  std::string url() const;
};

std::optional<SystemProxy> parse_scutil(std::string_view text);
// A proxy address as the environment variables hold it; none when it does not parse.
std::optional<Proxy> parse_address(std::string_view text);

std::optional<Proxy> pick(const tovrin_tool_paths::ToolPaths& tools = tovrin_tool_paths::ToolPaths::platform_default());

}  // namespace palevo_launcher_native::proxy
