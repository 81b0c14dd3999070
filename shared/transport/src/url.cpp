/*
 * Takes addresses apart as text alone, with no lookup and no decoding, and puts redirect targets
 * together. parts() does the cutting: it finds the scheme, counts the slashes after it, and leaves
 * path, query and fragment to tail(). split() narrows that to two pieces, and host(), is_https()
 * and is_loopback() judge from them, while resolve() works on the full parts of its base. Nothing
 * is kept between calls, and the pieces are views into the caller's text, so that text must
 * outlive them.
 */
#include "tovrin_transport/url.hpp"

#include <algorithm>

namespace tovrin_transport::url {
namespace url_local {
namespace {

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The position of the ":" that ends the scheme, when the text starts with one.
std::optional<std::size_t> scheme_colon(std::string_view url) {
  if (url.empty() || !alpha(url[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < url.size() && (alpha(url[i]) || digit(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.')) ++i;
  // In "localhost:8080/x" the scan stops at the ":", but "8" follows, so there is no scheme. A
  // text that ends at its ":" has none either.
  if (i + 1 < url.size() && url[i] == ':' && url[i + 1] == '/') return i;
  return std::nullopt;
}

// An address in its parts: the scheme, the authority, and the path, query and fragment after it.
struct Parts {
  std::string_view scheme;
  std::string_view authority;
  std::string_view path;
  std::string_view query;     // with its "?", or empty
  std::string_view fragment;  // with its "#", or empty
  bool has_authority = false;
};

// The path, query and fragment of what follows an authority (or of a whole reference).
void tail(std::string_view rest, Parts& p) {
  // The "#" is cut off first, so that a "?" after it stays in the fragment: "/a#b?c" gives the
  // path "/a", no query and the fragment "#b?c".
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    p.fragment = rest.substr(hash);
    rest = rest.substr(0, hash);
  }
  const auto question = rest.find('?');
  if (question != std::string_view::npos) {
    p.query = rest.substr(question);
    rest = rest.substr(0, question);
  }
  p.path = rest;
}

Parts parts(std::string_view url) {
  Parts p;
  const auto colon = scheme_colon(url);
  if (!colon) {
    tail(url, p);
    return p;
  }
  p.scheme = url.substr(0, *colon);
  std::string_view rest = url.substr(*colon + 1);
  const auto slashes = std::min(rest.find_first_not_of('/'), rest.size());
  if (slashes > 3) {
    tail(rest, p);
    return p;
  }
  rest.remove_prefix(slashes);
  const auto end = std::min(rest.find_first_of("/?#"), rest.size());
  p.authority = rest.substr(0, end);
  p.has_authority = true;
  tail(rest.substr(end), p);
  return p;
}

// RFC 3986's removal of "." and ".." segments from a path.
std::string without_dots(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) in.remove_prefix(3);
    else if (in.starts_with("./")) in.remove_prefix(2);
    else if (in.starts_with("/./")) in.remove_prefix(2);
    else if (in == "/.") in = "/";
    else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // A ".." drops the last segment written: "/a/b/../c" has "/a/b" in `out` here, which becomes
      // "/a", and ends as "/a/c". With nothing written yet, it drops nothing.
      const auto slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // The search starts past the leading "/", so that each step moves at least one byte and the
      // loop ends.
      const auto next = in.find('/', 1);
      const auto n = next == std::string_view::npos ? in.size() : next;
      out.append(in.substr(0, n));
      in.remove_prefix(n);
    }
  }
  return out;
}

// What libcurl refuses anywhere in an address it is handed, a redirect's location included.
bool has_control(std::string_view text) {
  // The cast keeps bytes past ASCII, negative where char is signed, from counting as control
  // bytes.
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string encoded(std::string_view text) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // "%" passes unchanged, so what is already encoded is not encoded twice: "a b%20" becomes
    // "a%20b%20".
    if (b > 0x20 && b < 0x7f) {
      out += c;
    } else {
      out += '%';
      out += DIGITS[b >> 4];
      out += DIGITS[b & 0xF];
    }
  }
  return out;
}

}  // namespace
}  // namespace url_local

Split split(std::string_view url) {
  const auto p = url_local::parts(url);
  // parts() gives no authority to a text without a scheme, so it is cut here: "example.test:80/x"
  // gives "example.test:80".
  if (p.scheme.empty()) return {{}, url.substr(0, url.find_first_of("/?#"))};
  return {p.scheme, p.authority};
}

std::string host(std::string_view url) {
  const Split parts = split(url);
  if (parts.scheme.empty()) return std::string(url);
  std::string_view authority = parts.authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return std::string(authority);
}

bool is_https(std::string_view url) {
  const std::string_view scheme = split(url).scheme;
  constexpr std::string_view HTTPS = "https";
  return scheme.size() == HTTPS.size() && std::ranges::equal(scheme, HTTPS, [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

std::optional<std::string> resolve(std::string_view base_url, std::string_view location) {
  using url_local::encoded;
  using url_local::without_dots;
  if (url_local::has_control(base_url) || url_local::has_control(location)) return std::nullopt;
  // This comes before the base is examined, so a full address resolves even against a base with no
  // scheme.
  if (!url_local::parts(location).scheme.empty()) return encoded(location);
  const auto base = url_local::parts(base_url);
  if (base.scheme.empty() || !base.has_authority) return std::nullopt;
  const std::string scheme(base.scheme);
  if (location.starts_with("//")) return encoded(scheme + ":" + std::string(location));
  const std::string origin = scheme + "://" + std::string(base.authority);
  url_local::Parts ref;
  url_local::tail(location, ref);
  std::string path;
  std::string_view query = ref.query;
  if (ref.path.empty()) {
    path = base.path;
    if (ref.query.empty()) query = base.query;
  } else if (ref.path.starts_with('/')) {
    path = without_dots(ref.path);
  } else {
    // The reference replaces what follows the base's last "/": "c" against "/a/b" gives "/a/c",
    // and against an empty path "/c".
    const auto slash = base.path.rfind('/');
    const std::string merged = slash == std::string_view::npos
                                   ? "/" + std::string(ref.path)
                                   : std::string(base.path.substr(0, slash + 1)) + std::string(ref.path);
    path = without_dots(merged);
  }
  return encoded(origin + path + std::string(query) + std::string(ref.fragment));
}

bool is_loopback(std::string_view url) {
  constexpr std::string_view PLAIN = "http://";
  // A third slash is refused here because split() would skip it and still find the authority.
  if (!url.starts_with(PLAIN) || url.substr(PLAIN.size()).starts_with('/')) return false;
  const std::string_view authority = split(url).authority;
  // The last ":" is the one before the port, as "[::1]" holds some of its own.
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = authority.substr(0, colon);
  if (name != "127.0.0.1" && name != "[::1]") return false;
  std::string_view port = authority.substr(colon + 1);
  if (port.empty() || !std::ranges::all_of(port, url_local::digit)) return false;
  // Leading zeros go first, so "00080" is judged as "80". Five digits then compare as text just as
  // they would as numbers, and a longer port is refused without a conversion that could overflow.
  port.remove_prefix(std::min(port.find_first_not_of('0'), port.size()));
  return port.size() < 5 || (port.size() == 5 && port <= "65535");
}

}  // namespace tovrin_transport::url
