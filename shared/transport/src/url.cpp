#include "tovrin_transport/url.hpp"

#include <algorithm>

namespace tovrin_transport::url {

Split split(std::string_view url) {
  const auto sep = url.find("://");
  const std::string_view scheme = sep == std::string_view::npos ? std::string_view() : url.substr(0, sep);
  const std::string_view rest = sep == std::string_view::npos ? url : url.substr(sep + 3);
  return {scheme, rest.substr(0, rest.find_first_of("/?#"))};
}

std::string host(std::string_view url) {
  if (url.find("://") == std::string_view::npos) return std::string(url);
  std::string_view authority = split(url).authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return std::string(authority);
}

bool is_loopback(std::string_view url) {
  constexpr std::string_view PLAIN = "http://";
  if (!url.starts_with(PLAIN)) return false;
  const Split parts = split(url);
  const std::string_view authority = parts.authority;
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = authority.substr(0, colon);
  if (name != "127.0.0.1" && name != "[::1]") return false;
  std::string_view port = authority.substr(colon + 1);
  if (port.starts_with('+')) port.remove_prefix(1);
  if (port.empty() || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return false;
  port.remove_prefix(std::min(port.find_first_not_of('0'), port.size()));
  return port.size() < 5 || (port.size() == 5 && port <= "65535");
}

}  // namespace tovrin_transport::url
