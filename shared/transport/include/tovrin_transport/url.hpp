#pragma once
// What the HTTP clients read of an address before they send it: its scheme and authority, the host
// their messages name, where a redirect leads, and whether plain HTTP may go to it. These read an
// address as libcurl does when it is handed one, so that what is judged is where libcurl connects.

#include <optional>
#include <string>
#include <string_view>

namespace tovrin_transport::url {

// The scheme is a letter, then letters, digits, "+", "-" or ".", up to the first ":"; as libcurl
// reads an address it is sent to, it counts only when a "/" follows that ":" (else "host:port" is
// read as one). One to three "/" then open the authority, which runs to the first "/", "?" or "#"
// (user information included); with more of them it is empty. A text without a scheme has none,
// and its authority starts it.
struct Split {
  std::string_view scheme;
  std::string_view authority;
};
Split split(std::string_view url);

// The authority without its user information (up to its last "@"), as messages name the server:
// host and port, never a name or password. The whole text when it has no scheme.
std::string host(std::string_view url);

// An address with the scheme "https", in any case.
bool is_https(std::string_view url);

// Where a redirect's `location` leads from `base`, as a reference is resolved against its base: an
// address with a scheme stands as it is, "//authority…" takes the base's scheme, and a path, query
// or fragment takes the base's scheme and authority (dot segments removed). Blanks and bytes past
// ASCII are percent-encoded. None when `base` has no scheme or no authority, or when either holds a
// control byte (below 0x20, or 0x7f), which libcurl refuses to follow.
std::optional<std::string> resolve(std::string_view base, std::string_view location);

// Plain HTTP goes only to loopback: "http://" (in lower case) with the authority exactly "127.0.0.1"
// or "[::1]", a ":" and a port (digits, at most 65535). A name such as "localhost" is resolved by
// whoever answers for it, and a look-alike by the name rules, so neither counts; nor does user
// information, a missing port or another spelling of the address.
bool is_loopback(std::string_view url);

}  // namespace tovrin_transport::url
