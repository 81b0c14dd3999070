#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <tovrin_test_support/log_capture.hpp>
#include "tovrin_update/proxy.hpp"

namespace proxy_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update::proxy;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

// Every proxy variable unset for the scope, then the given ones set.
class ProxyEnv {
 public:
  explicit ProxyEnv(std::initializer_list<std::pair<std::string, std::string>> set) {
    for (const char* n : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY",
                          "no_proxy"})
      envs_.push_back(std::make_unique<ScopedEnv>(n, std::nullopt));
    for (const auto& [n, v] : set) envs_.push_back(std::make_unique<ScopedEnv>(n, v));
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> envs_;
};

// The scutil stand-in, printing `printout` for "--proxy".
tovrin_tool_paths::ToolPaths scutil_printing(const TempDir& dir, const std::string& printout) {
  fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), dir / "scutil");
  dir.write("standins.json", nlohmann::json{{"scutil_proxy", printout}}.dump());
  return tovrin_tool_paths::ToolPaths::standins(dir.path());
}

const std::string PRINTOUT = R"(<dictionary> {
  ExceptionsList : <array> {
    0 : *.local
    1 : 169.254/16
  }
  FTPPassive : 1
  HTTPEnable : 1
  HTTPPort : 8080
  HTTPProxy : plain.example
  HTTPSEnable : 1
  HTTPSPort : 3128
  HTTPSProxy : secure.example
}
)";

TEST(ParseScutil, PrefersHttpsAndCollectsExceptions) {
  auto p = parse_scutil(PRINTOUT);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (SystemProxy{"secure.example", {"*.local", "169.254/16"}, "macOS proxy settings", 3128}));
}

TEST(ParseScutil, RefusedKindsAndEdgeForms) {
  struct Case {
    std::string text;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"HTTPSEnable : 1\nHTTPSProxy : a\nHTTPSPort : 99999\nHTTPEnable : 1\nHTTPProxy : b\nHTTPPort : 81\n", "b", 81},
      {"HTTPSEnable : 1\nHTTPSProxy : user@a\nHTTPEnable : 1\nHTTPProxy : b\n", "b", std::nullopt},
      {"HTTPSEnable : 1\nHTTPSProxy : a/b\n", std::nullopt, std::nullopt},
      {"HTTPEnable : 1\r\nHTTPProxy : only\r\n", "only", std::nullopt},
      {"HTTPEnable : 0\nHTTPProxy : off\n", std::nullopt, std::nullopt},
      {"HTTPEnable : yes\nHTTPProxy : off\n", std::nullopt, std::nullopt},
      {"HTTPEnable : 1\nHTTPProxy : p\nHTTPPort : +80\n", "p", 80},
      {"HTTPEnable : 1\nHTTPProxy : p\nHTTPPort : +\n", std::nullopt, std::nullopt},
      // Trimmed, the line holds no " : ", so there is no port line at all.
      {"HTTPEnable : 1\nHTTPProxy : p\nHTTPPort : \n", "p", std::nullopt},
      {"HTTPEnable : 1\nHTTPProxy : p\nHTTPPort : 8o\n", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"<dictionary> {\n}\n", std::nullopt, std::nullopt},
      // The first occurrence of a key counts, nested or not.
      {"HTTPEnable : 1\nHTTPProxy : top\nsub : <dictionary> {\n HTTPProxy : nested\n}\n", "top", std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = parse_scutil(c.text);
    ASSERT_EQ(p.has_value(), c.host.has_value()) << c.text;
    if (p) {
      EXPECT_EQ(p->host, *c.host) << c.text;
      EXPECT_EQ(p->port, c.port) << c.text;
    }
  }
  auto same_line = parse_scutil("ExceptionsList : <array> { }\nHTTPEnable : 1\nHTTPProxy : h\n");
  ASSERT_TRUE(same_line);
  EXPECT_TRUE(same_line->exceptions.empty());
}

TEST(Pick, EnvironmentOrderAndBypassList) {
  TempDir dir;
  const auto tools = scutil_printing(dir, PRINTOUT);
  {
    ProxyEnv env({{"HTTPS_PROXY", "http://secure:3128"}, {"http_proxy", "http://plain:80"}});
    EXPECT_EQ(pick(tools)->host, "secure");
  }
  {
    ProxyEnv env({{"HTTPS_PROXY", "http://secure:3128"}, {"ALL_PROXY", "socks5h://u:pw@all"}});
    tovrin_test_support::LogCapture log;
    auto p = pick(tools);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->protocol, Protocol::Socks5h);
    EXPECT_EQ(p->user, "u");
    EXPECT_EQ(p->password, "pw");
    EXPECT_EQ(p->effective_port(), 1080);
    EXPECT_THAT(log.messages(), testing::ElementsAre("HTTP proxy: SOCKS5h all:1080 (from environment variables)"));
  }
  {
    ProxyEnv env({{"HTTP_PROXY", "not a proxy"}, {"http_proxy", "corp:8080"}, {"NO_PROXY", "  intra.example ,, .corp.example"}});
    auto p = pick(tools);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->host, "corp");
    EXPECT_EQ(p->protocol, Protocol::Http);
    EXPECT_THAT(p->bypass, testing::ElementsAre("intra.example", ".corp.example", "127.0.0.1", "[::1]"));
  }
  {
    ProxyEnv env({{"https_proxy", "corp"}, {"no_proxy", "lower.example"}});
    EXPECT_THAT(pick(tools)->bypass, testing::ElementsAre("lower.example", "127.0.0.1", "[::1]"));
  }
  {
    // Where the two spellings disagree, a host either lists is bypassed; one both list, once.
    ProxyEnv env({{"https_proxy", "corp"},
                  {"no_proxy", "lower.example both.example"},
                  {"NO_PROXY", "both.example,upper.example"}});
    EXPECT_THAT(pick(tools)->bypass,
                testing::ElementsAre("lower.example", "both.example", "upper.example", "127.0.0.1", "[::1]"));
  }
}

TEST(Pick, SystemSettingsThroughScutil) {
  ProxyEnv env({});
  {
    TempDir dir;
    tovrin_test_support::LogCapture log;
    auto p = pick(scutil_printing(dir, PRINTOUT));
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Proxy{Protocol::Http,
                         "secure.example",
                         3128,
                         std::nullopt,
                         std::nullopt,
                         {"127.0.0.1", "[::1]", "*.local", "169.254/16"}}));
    EXPECT_THAT(log.messages(), testing::ElementsAre("HTTP proxy: HTTP secure.example:3128 (from macOS proxy settings)"));
  }
  {
    TempDir dir;
    auto p = pick(scutil_printing(dir, "HTTPEnable : 1\nHTTPProxy : plain\n"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->effective_port(), 80);
  }
  {
    TempDir dir;
    EXPECT_EQ(pick(scutil_printing(dir, "<dictionary> {\n}\n")), std::nullopt);
  }
  // No tool at all: a direct connection.
  EXPECT_EQ(pick(tovrin_tool_paths::ToolPaths::standins("/nonexistent")), std::nullopt);
}

TEST(ProxyAddress, ClientGrammar) {
  EXPECT_EQ(parse_address("https://[::1]:8443/")->host, "[::1]");
  EXPECT_EQ(parse_address("host:8080")->port, 8080);
  EXPECT_EQ(parse_address("ftp://host"), std::nullopt);
  EXPECT_EQ(parse_address("host:99999"), std::nullopt);
  EXPECT_EQ(parse_address("http://"), std::nullopt);
  EXPECT_EQ(parse_address("http://h:1")->url(), "http://h:1");
}

// The update client's rules and the URL rules of the launcher's client, side by side.
TEST(ProxyAddress, RulesDifferOnlyInCredentialsAndPaths) {
  using tovrin_update::proxy::URL_RULES;
  struct Read {
    std::string host;
    std::optional<std::uint16_t> port;
    std::optional<std::string> user;
    std::optional<std::string> password;
    bool operator==(const Read&) const = default;
  };
  const auto read = [](std::string_view address, tovrin_update::proxy::AddressRules rules) -> std::optional<Read> {
    auto p = parse_address(address, rules);
    if (!p) return std::nullopt;
    return Read{p->host, p->port, p->user, p->password};
  };
  const struct {
    std::string_view address;
    std::optional<Read> update_client;
    std::optional<Read> url;
  } cases[] = {
      {"socks5://us%40er:p%3Aw@proxy.example", Read{"proxy.example", std::nullopt, "us%40er", "p%3Aw"},
       Read{"proxy.example", std::nullopt, "us@er", "p:w"}},
      {"http://u:100%@h:8080", Read{"h", 8080, "u", "100%"}, Read{"h", 8080, "u", "100%"}},
      {"http://h:8080/path?q#f", std::nullopt, Read{"h", 8080, std::nullopt, std::nullopt}},
      {"http://h:8080/", Read{"h", 8080, std::nullopt, std::nullopt}, Read{"h", 8080, std::nullopt, std::nullopt}},
      {"  h  ", Read{"h", std::nullopt, std::nullopt, std::nullopt}, Read{"h", std::nullopt, std::nullopt, std::nullopt}},
      {"ftp://h", std::nullopt, std::nullopt},
      {"http://h:x", std::nullopt, std::nullopt},
      {"http:///path", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.address, {}), c.update_client) << c.address;
    EXPECT_EQ(read(c.address, URL_RULES), c.url) << c.address;
  }
}

}  // namespace

}  // namespace proxy_test
