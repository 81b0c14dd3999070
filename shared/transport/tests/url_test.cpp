#include "tovrin_transport/url.hpp"

#include <gtest/gtest.h>
#include <tovrin_loopback_https/loopback_urls.hpp>

#include <string>
#include <string_view>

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
       })
    EXPECT_EQ(url::host(c.url), c.host) << c.url;
}

TEST(Url, TheAuthorityKeepsItsUserInformation) {
  const auto s = url::split("HTTPS://u@Fonts.Example:8443/a?b");
  EXPECT_EQ(s.scheme, "HTTPS");
  EXPECT_EQ(s.authority, "u@Fonts.Example:8443");
  EXPECT_EQ(url::split("a/b").scheme, "");
  EXPECT_EQ(url::split("a/b").authority, "a");
}

}  // namespace url_test
