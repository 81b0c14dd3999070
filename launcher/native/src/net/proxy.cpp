/*
 * Turns what the update client's proxy reader finds into this client's records, and renders a
 * record as a URL. Parsing and choosing stay with tovrin_update::proxy, called with URL_RULES for
 * a single address and for the pick alike, and both results pass through one conversion. An empty
 * result there stays nullopt here.
 */
#include "net/proxy.hpp"

#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>


namespace palevo_launcher_native::proxy {
namespace {

std::string encode(std::string_view s) {
  char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
  // curl allocates the escaped text, so it is copied before it is freed; a null result becomes an
  // empty string.
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

// The update client's reading as this client's record: SOCKS4 and SOCKS5 resolve host names here.
Proxy from_update_client(tovrin_update::proxy::Proxy read) {
  Proxy p;
  p.protocol = read.protocol;
  p.host = std::move(read.host);
  p.port = read.effective_port();
  p.user = std::move(read.user);
  p.password = std::move(read.password);
  p.resolve_locally = p.protocol == Protocol::Socks4 || p.protocol == Protocol::Socks5;
  p.no_proxy = std::move(read.bypass);
  return p;
}

}  // namespace

std::string Proxy::url() const {
  std::string creds;
  if (user) {
    // Escaping keeps a ':' or '@' inside the credentials from ending them early: user "a@b" with
    // password "c:d" gives "a%40b:c%3Ad@".
    creds = encode(*user);
    if (password) creds += ":" + encode(*password);
    creds += "@";
  }
  return fmt::format("{}://{}{}:{}", tovrin_update::proxy::scheme(protocol), creds, host, port);
}

std::optional<SystemProxy> parse_scutil(std::string_view text) {
  auto read = tovrin_update::proxy::parse_scutil(text);
  if (!read) return std::nullopt;
  return SystemProxy{.host = std::move(read->host), .port = read->port, .exceptions = std::move(read->exceptions)};
}

std::optional<Proxy> parse_address(std::string_view text) {
  auto read = tovrin_update::proxy::parse_address(text, tovrin_update::proxy::URL_RULES);
  if (!read) return std::nullopt;
  return from_update_client(std::move(*read));
}

std::optional<Proxy> pick(const tovrin_tool_paths::ToolPaths& tools) {
  auto picked = tovrin_update::proxy::pick(tools, tovrin_update::proxy::URL_RULES);
  if (!picked) return std::nullopt;
  return from_update_client(std::move(*picked));
}

}  // namespace palevo_launcher_native::proxy
