#pragma once
// Which proxy the update client goes through: the usual environment variables, else the macOS
// network settings as "scutil --proxy" prints them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_tool_paths/tool_paths.hpp>

namespace tovrin_update::proxy {

enum class Protocol { Http, Https, Socks4, Socks4a, Socks5, Socks5h };
std::string_view display(Protocol protocol);
// The address's scheme: "http", "socks5h".
std::string_view scheme(Protocol protocol);
std::uint16_t default_port(Protocol protocol);

// The client's proxy value.
struct Proxy {
  Protocol protocol = Protocol::Http;
  std::string host;
  std::optional<std::uint16_t> port;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::vector<std::string> bypass;  // hosts reached directly

  std::uint16_t effective_port() const { return port.value_or(default_port(protocol)); }
  // scheme://host:port, the form the client is configured with.
  std::string url() const;
  bool operator==(const Proxy&) const = default;
};

// How an address is read where its readers differ: the update client takes the credentials as
// written and refuses anything after the host; the launcher's client, as URL readers do, decodes
// %-escapes in the credentials and ignores a path, query or fragment.
struct AddressRules {
  bool decode_credentials = false;
  bool ignore_path = false;
};
inline constexpr AddressRules UPDATE_CLIENT_RULES{};
inline constexpr AddressRules URL_RULES{.decode_credentials = true, .ignore_path = true};

// A proxy address: [scheme://][user[:password]@]host[:port][/], read by `rules`.
std::optional<Proxy> parse_address(std::string_view address, AddressRules rules = UPDATE_CLIENT_RULES);
// The client's reading of one bypass entry (a host, a domain suffix, an address or a range).
std::optional<std::string> parse_bypass(std::string_view entry);

// Straight past the proxy: the loopback addresses the loopback rule takes, and no name (whoever answers
// for "localhost" is asked through the proxy like any other name).
inline constexpr std::string_view LOOPBACK_BYPASS[] = {"127.0.0.1", "[::1]"};
// The variables that may name a proxy, in the order they are read.
inline constexpr std::string_view ENV_VARIABLES[] = {"ALL_PROXY",   "all_proxy",  "HTTPS_PROXY",
                                                     "https_proxy", "HTTP_PROXY", "http_proxy"};

struct SystemProxy {
  std::string host;
  std::vector<std::string> exceptions;
  std::string source = "macOS proxy settings";
  std::optional<std::uint16_t> port;
  bool operator==(const SystemProxy&) const = default;
};

std::optional<SystemProxy> parse_scutil(std::string_view printout);

// The proxy to use, or none for direct connections: the first environment variable that holds a
// proxy address (read by `rules`), with the bypass list every client reads
// (`tovrin_transport::environment_bypass`), else the system settings. Never fails.
std::optional<Proxy> pick(const tovrin_tool_paths::ToolPaths& tools = tovrin_tool_paths::ToolPaths::platform_default(),
                          AddressRules rules = UPDATE_CLIENT_RULES);

}  // namespace tovrin_update::proxy
