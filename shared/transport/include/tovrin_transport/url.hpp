#pragma once
// What the HTTP clients read of an address before they send it: its authority, the host their
// messages name, and whether plain HTTP may go to it.

#include <string>
#include <string_view>

namespace tovrin_transport::url {

// The text before the first "://" and the authority after it, up to the first "/", "?" or "#"
// (user information included). A text without "://" has no scheme, and its authority starts it.
struct Split {
  std::string_view scheme;
  std::string_view authority;
};
Split split(std::string_view url);

// The authority without its user information (up to its last "@"), as messages name the server:
// host and port, never a name or password. The whole text when it holds no "://".
std::string host(std::string_view url);

// Plain HTTP goes only to loopback: "http://" (in lower case) with the authority exactly "127.0.0.1"
// or "[::1]", a ":" and a port (digits after an optional "+", at most 65535). A name such as
// "localhost" is resolved by whoever answers for it, and a look-alike by the name rules, so neither
// counts; nor does user information, a missing port or another spelling of the address.
bool is_loopback(std::string_view url);

}  // namespace tovrin_transport::url
