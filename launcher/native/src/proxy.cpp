#include "internal/proxy.hpp"

#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>


namespace palevo_launcher_native::proxy {
namespace {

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

std::optional<Proxy> pick(const tovrin_tool_paths::ToolPaths& tools) {
  auto picked = tovrin_update::proxy::pick(tools, tovrin_update::proxy::URL_RULES);
  if (!picked) return std::nullopt;
  Proxy p;
  p.protocol = picked->protocol;
  p.host = std::move(picked->host);
  p.port = picked->effective_port();
  p.user = std::move(picked->user);
  p.password = std::move(picked->password);
  p.resolve_locally = p.protocol == Protocol::Socks4 || p.protocol == Protocol::Socks5;
  p.no_proxy = std::move(picked->bypass);
  return p;
}

}  // namespace palevo_launcher_native::proxy
