#pragma once
// The addresses plain HTTP may go to, and look-alikes it may not: the one table every HTTP client's
// tests run through the client's own choice. Ports are where nothing answers plain HTTP in tests.

#include <string_view>

namespace tovrin_loopback_https {

struct LoopbackCase {
  std::string_view url;
  bool loopback;
};

inline constexpr LoopbackCase LOOPBACK_URLS[] = {
    {"http://127.0.0.1:9/x", true},
    {"http://[::1]:65535", true},
    {"http://127.0.0.1:1?q", true},
    {"http://[::1]:9#f", true},
    {"http://127.0.0.1:00009/", true},
    // Names: resolved by whoever answers for them.
    {"http://localhost:9/x", false},
    {"http://LOCALHOST:9/", false},
    {"http://localhost.:9/", false},
    {"http://127.0.0.1.example.test:9/", false},
    // A port is part of the address.
    {"http://127.0.0.1/x", false},
    {"http://[::1]/x", false},
    {"http://127.0.0.1:/", false},
    {"http://[::1]:65536", false},
    {"http://127.0.0.1:99999/", false},
    {"http://127.0.0.1:9a/", false},
    {"http://127.0.0.1: 9/", false},
    {"http://127.0.0.1:-9/", false},
    {"http://127.0.0.1:+9/", false},
    // The scheme, exactly.
    {"HTTP://127.0.0.1:9/", false},
    {"Http://[::1]:9/x", false},
    {"https://127.0.0.1:9/", false},
    {"http:/127.0.0.1:9/", false},
    {"//127.0.0.1:9/", false},
    {"http:///127.0.0.1:9/", false},
    {"htt#://127.0.0.1:9/x", false},
    // User information, before or after the address.
    {"http://user@127.0.0.1:9/", false},
    {"http://user:secret@[::1]:9/", false},
    {"http://127.0.0.1:9@example.test/", false},
    {"http://example.test@127.0.0.1:9/", false},
    // Other spellings of loopback and its neighbours.
    {"http://127.0.0.2:9/", false},
    {"http://127.1:9/", false},
    {"http://0x7f.0.0.1:9/", false},
    {"http://2130706433:9/", false},
    {"http://[0:0:0:0:0:0:0:1]:9/", false},
    {"http://[::ffff:127.0.0.1]:9/", false},
    {"http://0x7f000001:9/", false},
    {"http://0177.0.0.1:9/", false},
    {"http://0.0.0.0:9/", false},
    {"http://127%2E0.0.1:9/", false},
    {"http://[::1%25lo]:9/", false},
    {"http://[::1:9/", false},
    {"http://[::1]", false},
    // Look-alikes that name rules fold onto ASCII: full-width digits and stops, an ideographic stop.
    {"http://\uFF11\uFF12\uFF17.\uFF10.\uFF10.\uFF11:9/", false},
    {"http://127\uFF0E0\uFF0E0\uFF0E1:9/", false},
    {"http://127\u30020\u30020\u30021:9/", false},
    {"http://\uFF4C\uFF4F\uFF43\uFF41\uFF4C\uFF48\uFF4F\uFF53\uFF54:9/", false},
};

}  // namespace tovrin_loopback_https
