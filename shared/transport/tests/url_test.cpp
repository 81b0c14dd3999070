#include "tovrin_transport/url.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <tovrin_loopback_https/loopback_urls.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url_test {

namespace url = tovrin_transport::url;

TEST(Url, PlainHttpGoesOnlyToALoopbackAddressWithAPort) {
  for (const auto& c : tovrin_loopback_https::LOOPBACK_URLS) EXPECT_EQ(url::is_loopback(c.url), c.loopback) << c.url;
}

TEST(Url, TheHostNamesTheServerWithoutItsUserInformation) {
  struct Case {
    std::string_view url;
    std::string_view host;
  };
  for (const auto& c : {
           Case{"https://h.example:8443/a/b", "h.example:8443"},
           Case{"https://user:secret@server:8443/path/x?q=1#f", "server:8443"},
           Case{"http://a@b@server/x", "server"},
           Case{"https://server?q=a/b", "server"},
           Case{"https://server#f/g", "server"},
           Case{"https://a.example://b/c", "a.example:"},
           Case{"https://", ""},
           Case{"no-scheme/here", "no-scheme/here"},
           Case{"user@no-scheme", "user@no-scheme"},
           // A scheme is letters, digits, "+", "-" and "." up to the first ":".
           Case{"htt#://254.0.0.1:9/x", "htt#://254.0.0.1:9/x"},
           Case{"a+b.c-d://server:9/x", "server:9"},
           Case{"1http://server/x", "1http://server/x"},
           // One to three slashes open the authority, as libcurl reads them.
           Case{"http:///server/x", "server"},
           Case{"http:/server:9/x", "server:9"},
           Case{"http:////server/x", ""},
       })
    EXPECT_EQ(url::host(c.url), c.host) << c.url;
}

TEST(Url, TheAuthorityKeepsItsUserInformation) {
  const auto s = url::split("HTTPS://u@Fonts.Example:8443/a?b");
  EXPECT_EQ(s.scheme, "HTTPS");
  EXPECT_EQ(s.authority, "u@Fonts.Example:8443");
  EXPECT_EQ(url::split("a/b").scheme, "");
  EXPECT_EQ(url::split("a/b").authority, "a");
  EXPECT_EQ(url::split("htt#://254.0.0.1:9/x").scheme, "");
  EXPECT_EQ(url::split("htt#://254.0.0.1:9/x").authority, "htt");
  EXPECT_EQ(url::split("localhost:9/x").scheme, "");
  EXPECT_EQ(url::split("localhost:9/x").authority, "localhost:9");
}

TEST(Url, HttpsIsTheSchemeInAnyCase) {
  for (const auto* yes : {"https://h/", "HTTPS://h/", "HttpS:/h"}) EXPECT_TRUE(url::is_https(yes)) << yes;
  for (const auto* no : {"http://h/", "https:h", "//h/", "httpss://h/", "xhttps://h/", "htt#ps://h/"})
    EXPECT_FALSE(url::is_https(no)) << no;
}

struct ResolveCase {
  std::string_view base;
  std::string_view location;
  std::optional<std::string_view> to;
};
using namespace std::string_view_literals;
const ResolveCase RESOLVES[] = {
    {"http://127.0.0.1:9/a/b?q", "http://10.200.0.1:9/landed", "http://10.200.0.1:9/landed"},
    {"http://127.0.0.1:9/a/b?q", "//10.200.0.1:9/landed", "http://10.200.0.1:9/landed"},
    {"HTTPS://h/a/b", "//g/x", "HTTPS://g/x"},
    {"https://h/a/b", "HTTP://g/x", "HTTP://g/x"},
    {"https://h/a/b?q#f", "/x?y", "https://h/x?y"},
    {"https://h/a/b?q#f", "c", "https://h/a/c"},
    {"https://h/a/b?q#f", "?y", "https://h/a/b?y"},
    {"https://h/a/b?q#f", "#g", "https://h/a/b?q#g"},
    {"https://h/a/b?q#f", "", "https://h/a/b?q"},
    {"https://h", "c", "https://h/c"},
    {"https://h/a/b/c", "../../d/./e", "https://h/d/e"},
    {"https://h/a/b/c", "../../../../d", "https://h/d"},
    {"https://h/a/b/c", "/x/../y/.", "https://h/y/"},
    {"https://h/a/", "r\xc3\xa9 x", "https://h/a/r%C3%A9%20x"},
    // No scheme before a ":" without a "/": a path on the same server.
    {"http://127.0.0.1:9/a/b", "http:10.200.0.1:9/x", "http://127.0.0.1:9/a/http:10.200.0.1:9/x"},
    {"https://h/a/b", "mailto:x@y", "https://h/a/mailto:x@y"},
    {"no-scheme/a", "b", std::nullopt},
    {"https:////h/a", "b", std::nullopt},
    // A control byte anywhere, as libcurl refuses to follow one: it would otherwise end a name early
    // and make the rest user information before a loopback address.
    {"https://h/a/b", "//elsewhere.test\x01@127.0.0.1:9/x", std::nullopt},
    {"https://h/a/b", "https://elsewhere.test\x1f@127.0.0.1:9/x", std::nullopt},
    {"http://127.0.0.1:9/a", "/x\ty", std::nullopt},
    {"http://127.0.0.1:9/a", "/x\r\nSet-Cookie: a=b", std::nullopt},
    {"http://127.0.0.1:9/a", "http://127.0.0.1:9/\x7f", std::nullopt},
    {"http://127.0.0.1:9/a", "/x\0y"sv, std::nullopt},
    {"https://h\x01/a", "b", std::nullopt},
};

TEST(Url, ARedirectResolvesAgainstTheAddressItCameFrom) {
  for (const auto& c : RESOLVES) EXPECT_EQ(url::resolve(c.base, c.location), c.to) << c.base << " + " << c.location;
}

// libcurl's reading of an address as a transfer reads it: a scheme guessed where none is given,
// any scheme taken.
struct Curl {
  CURLU* u = curl_url();
  ~Curl() { curl_url_cleanup(u); }
  bool set(std::string_view text) {
    return curl_url_set(u, CURLUPART_URL, std::string(text).c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
           CURLUE_OK;
  }
  std::string get(CURLUPart part) const {
    char* s = nullptr;
    if (curl_url_get(u, part, &s, 0) != CURLUE_OK || !s) return {};
    std::string out(s);
    curl_free(s);
    return out;
  }
};

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// Wherever libcurl takes an address, the scheme and the server read here are the ones it connects
// with; and the loopback rule says yes only to an address libcurl reads as the loopback host.
TEST(Url, TheReadingAgreesWithLibcurl) {
  std::vector<std::string_view> urls;
  for (const auto& c : tovrin_loopback_https::LOOPBACK_URLS) urls.push_back(c.url);
  for (const auto* more : {"htt#://254.0.0.1:9/x", "http:///host/x", "http:/host:9/x", "http:host:9/x",
                           "HTTPS://Host:8443/a", "https://a.example://b/c", "https://u:p@h:9/x?y#z", "h:9/x",
                           "user@h:9/x", "a+b://h:9/", "https://h?q/r", "https://h#f/g", "http://127.0.0.1:9\\@h/"})
    urls.push_back(more);
  int taken = 0;
  for (const auto url : urls) {
    Curl curl;
    if (!curl.set(url)) {
      EXPECT_FALSE(url::is_loopback(url)) << url;
      continue;
    }
    ++taken;
    const auto parts = url::split(url);
    if (!parts.scheme.empty()) {
      EXPECT_EQ(lowered(parts.scheme), curl.get(CURLUPART_SCHEME)) << url;
    }
    // The server read here, read by libcurl again, is the server libcurl read in the whole address.
    Curl server;
    const std::string named =
        parts.scheme.empty() ? url::host("http://" + std::string(parts.authority)) : url::host(url);
    ASSERT_TRUE(server.set("http://" + named + "/")) << url << " names " << named;
    EXPECT_EQ(server.get(CURLUPART_HOST), curl.get(CURLUPART_HOST)) << url;
    EXPECT_EQ(server.get(CURLUPART_PORT), curl.get(CURLUPART_PORT)) << url;
    if (url::is_loopback(url)) {
      EXPECT_EQ(curl.get(CURLUPART_SCHEME), "http") << url;
      EXPECT_TRUE(curl.get(CURLUPART_HOST) == "127.0.0.1" || curl.get(CURLUPART_HOST) == "[::1]") << url;
      EXPECT_FALSE(curl.get(CURLUPART_PORT).empty()) << url;
      EXPECT_TRUE(curl.get(CURLUPART_USER).empty()) << url;
    }
  }
  EXPECT_GT(taken, 0);
}

// libcurl's own following of a location from the address it came from, with the flags its redirects
// use: a control byte it refuses is refused here, and where both follow they reach the same server.
TEST(Url, ARedirectLeadsWhereLibcurlWouldFollowIt) {
  const auto has_control = [](std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  };
  int both = 0;
  for (const auto& c : RESOLVES) {
    if (c.location.find('\0') != std::string_view::npos) continue;  // libcurl reads a header as a C string
    SCOPED_TRACE(std::string(c.base) + " + " + std::string(c.location));
    Curl followed;
    const bool follows =
        followed.set(c.base) && curl_url_set(followed.u, CURLUPART_URL, std::string(c.location).c_str(),
                                             CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK;
    const auto to = url::resolve(c.base, c.location);
    if (has_control(c.base) || has_control(c.location)) {
      EXPECT_FALSE(follows);
      EXPECT_FALSE(to);
      continue;
    }
    // libcurl refuses some paths that read here as paths on the same server ("mailto:x@y").
    if (!follows || !to) continue;
    ++both;
    Curl reread;
    ASSERT_TRUE(reread.set(*to)) << *to;
    for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT})
      EXPECT_EQ(reread.get(part), followed.get(part)) << *to;
  }
  EXPECT_GT(both, 0);
}

}  // namespace url_test
