/*
 * Checks how the launcher chooses a proxy, from printed settings to real traffic. The first tests
 * hand text straight to the scutil parser and the address parser. The ProxyPick tests run the
 * whole choice: they unset the proxy variables, supply a folder that holds a scutil, and look at
 * what pick returns. The last test sends HTTPS requests through a tinyproxy child and reads its
 * log to prove the route. Environment variables belong to the whole process, so the ProxyPick
 * tests hold a NoProxyEnv before they pick a proxy or send a request.
 */
#include "net/proxy.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "http_peers.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace proxy_test {

namespace {

namespace fs = std::filesystem;
namespace proxy = palevo_launcher_native::proxy;
using tovrin_test_support::ScopedEnv;

// The closing brace follows the body directly, so a body that isn't empty has to end with its own
// newline.
std::string settings(std::string_view body) { return "<dictionary> {\n" + std::string(body) + "}\n"; }

TEST(ScutilProxy, PicksTheFirstUsableScheme) {
  struct Case {
    const char* name;
    std::string text;
    // nullopt here means no usable scheme. A nullopt port inside a SystemProxy is different: the
    // proxy is usable but named no port.
    std::optional<proxy::SystemProxy> expected;
  };
  // The exceptions rows put HTTPEnable after the array, so they fail if the array's closing brace
  // is taken for the end of the dictionary or if "{}" on one line is left open. The first also has
  // a "\r\n" line end, a line without a colon and an entry without a value; just the two real
  // patterns may come out.
  const std::vector<Case> cases = {
      {"https wins over http",
       settings("  HTTPEnable : 1\n  HTTPProxy : plain.example\n  HTTPPort : 80\n"
                "  HTTPSEnable : 1\n  HTTPSProxy : secure.example\n  HTTPSPort : 3128\n"),
       proxy::SystemProxy{"secure.example", 3128, {}}},
      {"a scheme prefix rejects https", settings("  HTTPSEnable : 1\n  HTTPSProxy : http://p.example\n"
                                                 "  HTTPEnable : 1\n  HTTPProxy : p.example\n  HTTPPort : +8080\n"),
       proxy::SystemProxy{"p.example", 8080, {}}},
      {"bad ports reject", settings("  HTTPSEnable : 1\n  HTTPSProxy : a\n  HTTPSPort : 70000\n"
                                    "  HTTPEnable : 1\n  HTTPProxy : b\n  HTTPPort : 8o\n"),
       std::nullopt},
      {"missing port", settings("  HTTPSEnable : 1\n  HTTPSProxy : a\n"), proxy::SystemProxy{"a", std::nullopt, {}}},
      {"disabled", settings("  HTTPSEnable : 0\n  HTTPSProxy : a\n  HTTPProxy : b\n  HTTPPort : 1\n"), std::nullopt},
      {"exceptions", settings("  ExceptionsList : <array> {\r\n    0 : *.local\n    1 : 169.254/16\n    junk\n"
                              "    2 :  \n  }\n  HTTPEnable : 1\n  HTTPProxy : h\n"),
       proxy::SystemProxy{"h", std::nullopt, {"*.local", "169.254/16"}}},
      {"one-line array does not swallow", settings("  ExceptionsList : <array> {}\n  HTTPEnable : 1\n  HTTPProxy : h\n"),
       proxy::SystemProxy{"h", std::nullopt, {}}},
      {"empty", settings(""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(proxy::parse_scutil(c.text), c.expected) << c.name;
}

TEST(ProxyAddress, ReadsSchemesCredentialsAndDefaults) {
  // The user name holds an escaped "@": "us%40er" must be split from the host first and decoded
  // afterwards, giving "us@er". No port is written, so the SOCKS default 1080 applies.
  auto p = proxy::parse_address("socks5://us%40er:pw@proxy.example");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->protocol, proxy::Protocol::Socks5);
  EXPECT_EQ(p->port, 1080);
  EXPECT_EQ(p->user, "us@er");
  EXPECT_EQ(p->password, "pw");
  EXPECT_TRUE(p->resolve_locally);
  // Without a scheme the address counts as an HTTP proxy.
  auto bare = proxy::parse_address("proxy.example:3128");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->protocol, proxy::Protocol::Http);
  EXPECT_EQ(bare->port, 3128);
  EXPECT_FALSE(proxy::parse_address("ftp://x"));
  EXPECT_FALSE(proxy::parse_address(""));
}

// A tool folder whose scutil prints the given text.
struct Tools {
  tovrin_test_support::TempDir dir;
  explicit Tools(const std::string& answer) {
    // The link's name is what makes the program answer as scutil, so it has to be exactly this.
    fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), dir / "scutil");
    // dump() escapes the newlines, so an answer of several lines stays one valid JSON string.
    dir.write("standins.json", nlohmann::json{{"scutil_proxy", answer}}.dump());
  }
  tovrin_tool_paths::ToolPaths paths() const { return tovrin_tool_paths::ToolPaths::standins(dir.path()); }
};

// Unsets the proxy variables and both spellings of the bypass list for as long as it lives, so
// settings on the machine that runs the tests can't decide a result. The unique_ptr lets the
// vector grow without moving a ScopedEnv.
struct NoProxyEnv {
  std::vector<std::unique_ptr<ScopedEnv>> vars;
  NoProxyEnv() {
    for (auto v : proxy::ENV_VARIABLES) vars.push_back(std::make_unique<ScopedEnv>(std::string(v), std::nullopt));
    for (auto v : {"NO_PROXY", "no_proxy"}) vars.push_back(std::make_unique<ScopedEnv>(v, std::nullopt));
  }
};

TEST(ProxyPick, EnvironmentFirstThenSystemSettings) {
  NoProxyEnv clean;
  Tools tools(settings("  HTTPSEnable : 1\n  HTTPSProxy : sys.example\n  ExceptionsList : <array> {\n"
                       "    0 : *.corp\n    1 : bad entry\n  }\n"));
  // With no variable set, the choice falls to scutil's answer. It names no HTTPSPort, so port 80
  // comes from the HTTP protocol's default.
  auto sys = proxy::pick(tools.paths());
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->protocol, proxy::Protocol::Http);
  EXPECT_EQ(sys->host, "sys.example");
  EXPECT_EQ(sys->port, 80);
  // The loopback entries come first and the system's exceptions follow; "bad entry", which has a
  // space in it, is dropped.
  EXPECT_EQ(sys->no_proxy, (std::vector<std::string>{"127.0.0.1", "[::1]", "*.corp"}));

  // These are declared after clean and so are undone before it. Scutil still offers sys.example,
  // which shows that the environment wins, and the unreadable ALL_PROXY must not spoil a good
  // https_proxy.
  ScopedEnv https("https_proxy", "http://env.example:3128");
  ScopedEnv all("ALL_PROXY", "not a proxy");
  // An empty NO_PROXY turns nothing off that no_proxy lists.
  ScopedEnv none("NO_PROXY", "");
  ScopedEnv lower("no_proxy", "lower.example");
  auto env = proxy::pick(tools.paths());
  ASSERT_TRUE(env);
  EXPECT_EQ(env->host, "env.example");
  EXPECT_EQ(env->port, 3128);
  // The order is the reverse of the system case: the variable's own entries stand before the
  // loopback ones.
  EXPECT_EQ(env->no_proxy, (std::vector<std::string>{"lower.example", "127.0.0.1", "[::1]"}));
}

TEST(ProxyPick, FailingOrMissingScutilMeansDirect) {
  NoProxyEnv clean;
  tovrin_test_support::TempDir empty;
  EXPECT_FALSE(proxy::pick(tovrin_tool_paths::ToolPaths::standins(empty.path())));
  Tools broken("x");
  // Overwrites the answer that the constructor wrote, so scutil exists but has nothing it can
  // print. Like the folder without scutil above, this must give no proxy.
  broken.dir.write("standins.json", "{\"unknown_key\": 1}");
  EXPECT_FALSE(proxy::pick(broken.paths()));
}

// Requests travel through a real proxy to a loopback address outside the bypass list (over https:
// plain HTTP goes only to the loopback addresses the rule takes, and those stay direct).
TEST(ProxyPick, RequestsGoThroughTinyproxy) {
  // A machine without tinyproxy fails the test instead of skipping it, so the routing check can't
  // drop out unnoticed.
  if (!fs::exists("/usr/bin/tinyproxy")) GTEST_FAIL() << "tinyproxy is not installed";
  NoProxyEnv clean;
  tovrin_test_support::TempDir dir;
  // The proxy drops to nobody before it writes its log here.
  fs::permissions(dir.path(), fs::perms::all);
  const int port = http_peers::free_port();
  const auto log = dir / "tinyproxy.log";
  // LogLevel Connect matters: the checks at the end search the log for CONNECT lines.
  dir.write("tinyproxy.conf", fmt::format("Port {}\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                                          "User nobody\nGroup nogroup\nLogLevel Connect\nLogFile \"{}\"\n"
                                          "MaxClients 10\n",
                                          port, log.string()));
  // With -d tinyproxy stays in the foreground, so the Child holds the process that really serves.
  http_peers::Child tinyproxy({"/usr/bin/tinyproxy", "-d", "-c", (dir / "tinyproxy.conf").string()});
  ASSERT_TRUE(tinyproxy.started());
  // A started process may not be listening yet, and a request sent too early would fail.
  ASSERT_TRUE(http_peers::wait_for_port(port));

  http_peers::TestCa ca;
  ASSERT_TRUE(ca.ok);
  http_peers::Server server(ca);
  server->Get("/x", [&](const httplib::Request&, httplib::Response& res) { res.set_content("through", "text/plain"); });
  server.start("127.0.0.2");  // a loopback address outside the bypass list

  ScopedEnv https_proxy("https_proxy", fmt::format("http://127.0.0.1:{}", port));
  // The settings are empty, so https_proxy is the one source of a proxy here.
  Tools tools(settings(""));
  palevo_launcher_native::http::Options o;
  o.tools = tools.paths();
  // The server's certificate is signed by the test's own CA, which the client wouldn't accept
  // without this file.
  o.ca_file = ca.ca_cert;
  auto c = palevo_launcher_native::http::Http::create(o);
  auto got = c.get_text(server.url("/x"));
  ASSERT_TRUE(got) << got.error() << "\n" << tovrin_test_support::read_file(log);
  EXPECT_EQ(**got, "through");
  // A loopback service's redirect away from loopback goes by the general settings, through the proxy.
  http_peers::Server local;
  local->Get("/away", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.url("/x")); });
  local.start();
  auto redirected = c.get_text(local.url("/away"));
  ASSERT_TRUE(redirected) << redirected.error();
  EXPECT_EQ(**redirected, "through");
  // The proxy logs the request line before it connects onwards, so it is there once the answer is.
  const std::string logged = tovrin_test_support::read_file(log);
  // The space at the end closes the port number: without it, a search for port 4000 would also
  // match 40001.
  const std::string line = fmt::format("CONNECT 127.0.0.2:{} ", server.port());
  const auto first = logged.find(line);
  ASSERT_NE(first, std::string::npos) << logged;
  // Two CONNECT lines are needed, one for the direct request and one for the redirected one.
  // Searching from first + 1 keeps the first line from being counted twice.
  EXPECT_NE(logged.find(line, first + 1), std::string::npos) << logged;
}

}  // namespace

}  // namespace proxy_test
