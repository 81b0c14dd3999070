#include "internal/proxy.hpp"

#include <chrono>
#include <cstdlib>
#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>

#include "palevo_launcher_native/process.hpp"
#include "tovrin_log/log.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::proxy {
namespace {

const tovrin_log::Logger LOG{"palevo_launcher_native::proxy"};
constexpr auto SCUTIL_LIMIT = std::chrono::seconds(3);

std::string_view trim(std::string_view s) {
  const auto ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string encode(std::string_view s) {
  char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

}  // namespace

std::string Proxy::url() const {
  static constexpr std::string_view schemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
  std::string creds;
  if (user) {
    creds = encode(*user);
    if (password) creds += ":" + encode(*password);
    creds += "@";
  }
  return fmt::format("{}://{}{}:{}", schemes[static_cast<int>(protocol)], creds, host, port);
}

std::optional<SystemProxy> parse_scutil(std::string_view text) {
  auto read = tovrin_update::proxy::parse_scutil(text);
  if (!read) return std::nullopt;
  return SystemProxy{.host = std::move(read->host), .port = read->port, .exceptions = std::move(read->exceptions)};
}

std::optional<Proxy> parse_address(std::string_view text) {
  auto read = tovrin_update::proxy::parse_address(text, tovrin_update::proxy::URL_RULES);
  if (!read) return std::nullopt;
  Proxy p;
  p.protocol = read->protocol;
  p.host = std::move(read->host);
  p.port = read->effective_port();
  p.user = std::move(read->user);
  p.password = std::move(read->password);
  p.resolve_locally = p.protocol == Protocol::Socks4 || p.protocol == Protocol::Socks5;
  return p;
}

bool valid_no_proxy_entry(std::string_view entry) {
  if (entry.empty()) return false;
  if (entry == "*") return true;
  for (char c : entry) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ':' || c == '[' || c == ']' || c == '/' || c == '*';
    if (!ok) return false;
  }
  return true;
}

std::optional<Proxy> pick(const tovrin_tool_paths::ToolPaths& tools) {
  for (std::string_view var : ENV_VARIABLES) {
    const std::string name(var);
    auto value = env(name.c_str());
    if (!value) continue;
    auto found = parse_address(*value);
    if (!found) continue;
    Proxy p = *found;
    std::optional<std::string> no_proxy;
    for (const char* n : {"NO_PROXY", "no_proxy"}) {
      auto v = env(n);
      if (v && tovrin_i18n::utf8::valid(*v)) {
        no_proxy = std::move(v);
        break;
      }
    }
    if (no_proxy) {
      std::string_view rest = *no_proxy;
      while (true) {
        auto comma = rest.find(',');
        auto piece = trim(rest.substr(0, comma));
        if (!piece.empty() && valid_no_proxy_entry(piece)) p.no_proxy.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
    for (auto entry : LOOPBACK_ENTRIES) p.no_proxy.emplace_back(entry);
    LOG.info("HTTP proxy: {} {}:{} (from environment variables)", tovrin_update::proxy::display(p.protocol), p.host, p.port);
    return p;
  }

  const auto& scutil = tools.path(tovrin_tool_paths::Tool::Scutil);
  auto ran = process::run_with_output(scutil.string(), {"--proxy"}, SCUTIL_LIMIT);
  if (!ran) return std::nullopt;
  auto out = process::output_result(scutil.string(), *ran);
  if (!out) return std::nullopt;
  auto system = parse_scutil(*out);
  if (!system) return std::nullopt;
  Proxy p;
  p.protocol = Protocol::Http;
  p.host = system->host;
  p.port = system->port.value_or(default_port(Protocol::Http));
  for (auto entry : LOOPBACK_ENTRIES) p.no_proxy.emplace_back(entry);
  for (const auto& e : system->exceptions) {
    if (valid_no_proxy_entry(e)) p.no_proxy.push_back(e);
  }
  LOG.info("HTTP proxy: {} {}:{} (from {})", tovrin_update::proxy::display(p.protocol), p.host, p.port, system->source);
  return p;
}

}  // namespace palevo_launcher_native::proxy
