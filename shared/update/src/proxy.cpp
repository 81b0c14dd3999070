#include "tovrin_update/proxy.hpp"

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>
#include <tovrin_transport/transport.hpp>

#include "text.hpp"
#include "tovrin_update/process.hpp"

namespace tovrin_update::proxy {
namespace {

constexpr std::string_view PROXY_TARGET = "tovrin_update::proxy";

std::optional<std::string> unicode_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !tovrin_i18n::utf8::valid(v)) return std::nullopt;
  return std::string(v);
}

std::optional<std::uint16_t> port_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  unsigned long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

// The %-escapes decoded; a '%' without two hexadecimal digits stays as written, as URL readers keep it.
std::string proxy_percent_decoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? hex(text[i + 1]) : -1;
    const int low = high < 0 ? -1 : hex(text[i + 2]);
    if (low < 0) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3) return false;
    for (char c : host.substr(1, host.size() - 2))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
        return false;
    return true;
  }
  for (char c : host)
    if (!host_char(c)) return false;
  return true;
}

// The client refuses what it can't configure.
bool acceptable(const Proxy& p) {
  if (!valid_host(p.host)) return false;
  for (const auto& b : p.bypass)
    if (!parse_bypass(b)) return false;
  return true;
}

// The environment's bypass list as every client reads it, less the entries this client can't configure.
std::vector<std::string> environment_bypass() {
  std::vector<std::string> out;
  for (const auto& piece : tovrin_transport::environment_bypass())
    if (auto entry = parse_bypass(piece)) out.push_back(std::move(*entry));
  return out;
}

}  // namespace

std::string_view display(Protocol protocol) {
  switch (protocol) {
    case Protocol::Http: return "HTTP";
    case Protocol::Https: return "HTTPS";
    case Protocol::Socks4: return "SOCKS4";
    case Protocol::Socks4a: return "SOCKS4a";
    case Protocol::Socks5: return "SOCKS5";
    case Protocol::Socks5h: return "SOCKS5h";
  }
  return "";
}

std::uint16_t default_port(Protocol protocol) {
  switch (protocol) {
    case Protocol::Http: return 80;
    case Protocol::Https: return 443;
    default: return 1080;
  }
}

std::string_view scheme(Protocol protocol) {
  switch (protocol) {
    case Protocol::Http: return "http";
    case Protocol::Https: return "https";
    case Protocol::Socks4: return "socks4";
    case Protocol::Socks4a: return "socks4a";
    case Protocol::Socks5: return "socks5";
    case Protocol::Socks5h: return "socks5h";
  }
  return "http";
}

std::string Proxy::url() const { return fmt::format("{}://{}:{}", scheme(protocol), host, effective_port()); }

std::optional<Proxy> parse_address(std::string_view address, AddressRules rules) {
  Proxy p;
  auto rest = text::trim(address);
  if (auto sep = rest.find("://"); sep != std::string_view::npos) {
    const auto scheme = text::ascii_lower(rest.substr(0, sep));
    if (scheme == "http")
      p.protocol = Protocol::Http;
    else if (scheme == "https")
      p.protocol = Protocol::Https;
    else if (scheme == "socks4")
      p.protocol = Protocol::Socks4;
    else if (scheme == "socks4a")
      p.protocol = Protocol::Socks4a;
    else if (scheme == "socks5")
      p.protocol = Protocol::Socks5;
    else if (scheme == "socks5h")
      p.protocol = Protocol::Socks5h;
    else
      return std::nullopt;
    rest = rest.substr(sep + 3);
  }
  if (rules.ignore_path) {
    rest = rest.substr(0, rest.find_first_of("/?#"));
  } else {
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find_first_of("/?#") != std::string_view::npos) return std::nullopt;
  }
  if (auto at = rest.rfind('@'); at != std::string_view::npos) {
    const auto userinfo = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const auto colon = userinfo.find(':');
    const auto credential = [&](std::string_view text) {
      return rules.decode_credentials ? proxy_percent_decoded(text) : std::string(text);
    };
    p.user = credential(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) p.password = credential(userinfo.substr(colon + 1));
  }
  std::string_view host = rest;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, close + 1);
    rest = rest.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      p.port = port_number(rest.substr(1));
      if (!p.port) return std::nullopt;
    }
  } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    p.port = port_number(rest.substr(colon + 1));
    if (!p.port) return std::nullopt;
  }
  if (!valid_host(host)) return std::nullopt;
  p.host = std::string(host);
  return p;
}

std::optional<std::string> parse_bypass(std::string_view entry) {
  entry = text::trim(entry);
  if (entry.empty() || entry.find_first_of(" ,\t") != std::string_view::npos) return std::nullopt;
  // Wildcard domains ("*.local") and address ranges ("169.254/16") are kept as the settings give them.
  for (char c : entry)
    if (!(host_char(c) || c == '*' || c == '/' || c == ':' || c == '[' || c == ']')) return std::nullopt;
  return std::string(entry);
}

std::optional<SystemProxy> parse_scutil(std::string_view printout) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> exceptions;
  bool in_exceptions = false;
  for (auto raw : text::lines(printout)) {
    const auto line = text::trim(raw);
    if (in_exceptions) {
      if (line.starts_with("}")) {
        in_exceptions = false;
        continue;
      }
      if (auto sep = line.find(" : "); sep != std::string_view::npos) {
        const auto value = text::trim(line.substr(sep + 3));
        if (!value.empty()) exceptions.emplace_back(value);
      }
      continue;
    }
    const auto sep = line.find(" : ");
    if (sep == std::string_view::npos) continue;
    const auto key = text::trim(line.substr(0, sep));
    const auto value = text::trim(line.substr(sep + 3));
    if (key == "ExceptionsList" && value.starts_with("<array>")) {
      in_exceptions = value.back() != '}';
      continue;
    }
    pairs.emplace_back(std::string(key), std::string(value));
  }
  if (pairs.empty()) return std::nullopt;
  const auto lookup = [&](const std::string& name) -> std::optional<std::string_view> {
    for (const auto& [k, v] : pairs)
      if (k == name) return std::string_view(v);
    return std::nullopt;
  };
  for (const std::string prefix : {"HTTPS", "HTTP"}) {
    if (lookup(prefix + "Enable") != "1") continue;
    const auto host = lookup(prefix + "Proxy");
    if (!host || host->empty() || host->find_first_of(" /@") != std::string_view::npos) continue;
    std::optional<std::uint16_t> port;
    if (auto p = lookup(prefix + "Port")) {
      port = port_number(*p);
      if (!port) continue;
    }
    return SystemProxy{std::string(*host), exceptions, "macOS proxy settings", port};
  }
  return std::nullopt;
}

std::optional<Proxy> pick(const tovrin_tool_paths::ToolPaths& tools, AddressRules rules) {
  for (const std::string_view name : ENV_VARIABLES) {
    const auto value = unicode_env(std::string(name).c_str());
    if (!value) continue;
    auto found = parse_address(*value, rules);
    if (!found) continue;
    Proxy rebuilt = *found;
    rebuilt.bypass = environment_bypass();
    for (auto l : LOOPBACK_BYPASS) rebuilt.bypass.emplace_back(l);
    const auto& chosen = acceptable(rebuilt) ? rebuilt : *found;
    tovrin_log::info(PROXY_TARGET, "HTTP proxy: {} {}:{} (from environment variables)", display(chosen.protocol), chosen.host,
                     chosen.effective_port());
    return chosen;
  }

  auto printout = process::run(tools.path(tovrin_tool_paths::Tool::Scutil).string(), {"--proxy"}, std::chrono::seconds(3));
  if (!printout) return std::nullopt;
  auto system = parse_scutil(*printout);
  if (!system) return std::nullopt;
  Proxy p{.protocol = Protocol::Http, .host = system->host, .port = system->port};
  for (auto l : LOOPBACK_BYPASS) p.bypass.emplace_back(l);
  for (const auto& e : system->exceptions)
    if (auto entry = parse_bypass(e)) p.bypass.push_back(*entry);
  if (!acceptable(p)) {
    tovrin_log::warn(PROXY_TARGET, "ignoring the proxy in {} ({}); connecting directly", system->source,
                     fmt::format("invalid proxy host {}", system->host));
    return std::nullopt;
  }
  tovrin_log::info(PROXY_TARGET, "HTTP proxy: {} {}:{} (from {})", display(p.protocol), p.host, p.effective_port(),
                   system->source);
  return p;
}

}  // namespace tovrin_update::proxy
