#include "tovrin_font_store/http.hpp"

#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_loopback_https/loopback_urls.hpp>
#include <tovrin_loopback_https/private_network.hpp>
#include <tovrin_loopback_https/raw_server.hpp>
#include <tovrin_transport/transport.hpp>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <httplib.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tovrin_font_store::http {
namespace http_test {

using namespace std::chrono_literals;

using tovrin_loopback_https::TestCa;

class HttpPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    tls_ = std::make_unique<httplib::SSLServer>(ca_->cert.c_str(), ca_->key.c_str());
    plain_ = std::make_unique<httplib::Server>();
    for (httplib::Server* s : {static_cast<httplib::Server*>(tls_.get()), plain_.get()}) route(*s);
    tls_port_ = tls_->bind_to_any_port("127.0.0.1");
    plain_port_ = plain_->bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { tls_->listen_after_bind(); });
    threads_.emplace_back([this] { plain_->listen_after_bind(); });
    ASSERT_TRUE(tovrin_test_support::wait_until([this] { return tls_->is_running() && plain_->is_running(); },
                                                [](bool up) { return up; }));
  }

  void TearDown() override {
    release_ = true;
    tls_->stop();
    plain_->stop();
    for (auto& t : threads_) t.join();
  }

  void route(httplib::Server& s) {
    s.Get("/ten", [](const httplib::Request&, httplib::Response& res) { res.set_content("0123456789", "font/woff2"); });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("font/woff2", [](std::size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        sink.done();
        return true;
      });
    });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      if (req.has_param("to")) res.set_header("Location", req.get_param_value("to"));
    });
    s.Get("/landed", [this](const httplib::Request&, httplib::Response& res) {
      ++landed_;
      res.set_content("landed", "font/woff2");
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      slowed_ = true;
      // A server that answers late: it holds the answer until the test ends, or five seconds.
      for (int i = 0; i < 1000 && !release_; ++i) std::this_thread::sleep_for(5ms);
      res.set_content("late", "text/plain");
    });
  }

  std::string tls(const std::string& path) const { return fmt::format("https://127.0.0.1:{}{}", tls_port_, path); }
  std::string plain(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", plain_port_, path); }

  // A redirect to `location` from the server that `at` names.
  static std::string to(const std::string& at, std::string_view location) {
    return at + "?to=" + httplib::detail::encode_query_param(std::string(location));
  }

  Client client(bool https_only = true, std::chrono::milliseconds total = 10s) const {
    return Client::build(5s, 5s, total, https_only, Options{.ca_file = ca_->ca_cert, .now_ms = [this] { return now_; }});
  }

  static inline TestCa* ca_ = nullptr;
  std::unique_ptr<httplib::SSLServer> tls_;
  std::unique_ptr<httplib::Server> plain_;
  int tls_port_ = 0;
  int plain_port_ = 0;
  std::vector<std::thread> threads_;
  std::atomic<bool> release_{false};
  std::atomic<bool> slowed_{false};  // a request reached the late answer
  std::atomic<int> landed_{0};
  std::uint64_t now_ = 1'000'000;
};

TEST_F(HttpPeer, BodyUpToTheCap) {
  auto c = client();
  for (const char* path : {"/ten", "/chunked"}) {
    std::vector<std::uint64_t> seen;
    auto whole = c.request(tls(path), 10, {}, [&](std::uint64_t n) { seen.push_back(n); }, false);
    ASSERT_TRUE(whole) << path << ": " << whole.error().message();
    EXPECT_EQ(*whole, "0123456789");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 10u);

    auto over = c.request(tls(path), 9, {}, {}, false);
    ASSERT_FALSE(over) << path;
    EXPECT_EQ(over.error(), (FetchError{FetchError::Kind::TooLarge, 9}));
    EXPECT_EQ(over.error().message(), "the response is larger than 9 bytes");
  }
  auto empty = c.request(tls("/empty"), 10, {}, {}, false);
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_TRUE(empty->empty());
}

TEST_F(HttpPeer, ErrorStatusAndTimeOut) {
  auto missing = client().request(tls("/missing"), 100, {}, {}, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "HTTP 404");

  auto slow = Client::build(100ms, 100ms, 10s, true, Options{.ca_file = ca_->ca_cert, .now_ms = {}})
                  .request(tls("/slow"), 100, {}, {}, false);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().message(), "timed out");
  slow = client(true, 300ms).request(tls("/slow"), 100, {}, {}, false);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().message(), "timed out");
}

TEST_F(HttpPeer, CancelStopsWithoutWaitingForTheServer) {
  Cancel already;
  already.set();
  EXPECT_EQ(client().request(tls("/ten"), 100, already, {}, false).error().kind, FetchError::Kind::Cancelled);

  // Cancelled once the request waits on the server.
  Cancel cancel;
  std::thread canceller{[this, cancel] {
    tovrin_test_support::wait_until([this] { return slowed_.load(); }, [](bool slowed) { return slowed; });
    cancel.set();
  }};
  auto r = client().request(tls("/slow"), 100, cancel, {}, false);
  canceller.join();
  // The server is still holding the answer back, so only the cancel can have ended the request.
  EXPECT_FALSE(release_.load());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "cancelled");
}

// A fetch runs where the client's owner starts it, under the fetch's name; one the start drops unrun,
// or cannot start, fails the request with words that say so.
TEST_F(HttpPeer, AFetchRunsWhereTheOwnersStartPutsIt) {
  std::mutex mutex;
  std::vector<std::string> names;
  const auto built = [&](tovrin_font_store::threads::Start start) {
    return Client::build(5s, 5s, 10s, true, Options{.ca_file = ca_->ca_cert, .now_ms = {}, .start = std::move(start)});
  };
  const auto ten = built([&](std::string name, tovrin_font_store::threads::Work work) {
                     {
                       std::lock_guard lock(mutex);
                       names.push_back(name);
                     }
                     tovrin_font_store::threads::own_thread(std::move(name), std::move(work));
                   }).request(tls("/ten"), 100, {}, {}, false);
  ASSERT_TRUE(ten) << ten.error().message();
  EXPECT_EQ(*ten, "0123456789");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(names, std::vector<std::string>{"font-store-fetch"});
  }

  const auto dropped =
      built([](std::string, tovrin_font_store::threads::Work) {}).request(tls("/ten"), 100, {}, {}, false);
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().message(), "the download stopped unexpectedly");

  const auto refused = built([](std::string, tovrin_font_store::threads::Work) {
                         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                       }).request(tls("/ten"), 100, {}, {}, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "can't start the download: " + std::make_error_code(std::errc::resource_unavailable_try_again).message());
}

TEST_F(HttpPeer, LoopbackRule) {
  auto c = client(true);
  auto refused = c.request(plain("/ten"), 100, {}, {}, false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text, "");
  EXPECT_FALSE(refused.error().text.starts_with("HTTP "));

  auto allowed = c.request(plain("/ten"), 100, {}, {}, true);
  ASSERT_TRUE(allowed) << allowed.error().message();
  EXPECT_EQ(*allowed, "0123456789");

  auto by_name = c.request(fmt::format("http://localhost:{}/ten", plain_port_), 100, {}, {}, true);
  EXPECT_FALSE(by_name);
}

// A redirect from the loopback service is a failure, never an empty answer; one from an https server
// is followed only to https. Neither goes anywhere else over plain HTTP.
TEST_F(HttpPeer, RedirectsKeepToTheLoopbackRule) {
  auto c = client();
  const auto said = [](const Result& r) { return r ? std::string(*r) : r.error().message(); };
  const std::string p = std::to_string(plain_port_);
  const std::vector<std::string> away = {"http://10.200.0.1:" + p + "/landed", "//10.200.0.1:" + p + "/landed",
                                         "http://127.1:" + p + "/landed", "http://localhost:" + p + "/landed",
                                         "http://[::ffff:127.0.0.1]:" + p + "/landed"};
  for (const auto& location : away) {
    EXPECT_EQ(said(c.get_from_service(to(plain("/to"), location), 100, {}, {})), "HTTP 302") << location;
    // From https, a scheme-relative address stays https (to another host: not made here).
    if (location.starts_with("http://")) {
      EXPECT_EQ(said(c.request(to(tls("/to"), location), 100, {}, {}, false)),
                "refused a redirect from https to an insecure address")
          << location;
    }
  }
  EXPECT_EQ(said(c.get_from_service(to(plain("/to"), "/landed"), 100, {}, {})), "HTTP 302");
  EXPECT_EQ(said(c.get_from_service(plain("/to"), 100, {}, {})), "HTTP 302");
  EXPECT_FALSE(c.service_is_down(plain("/")));
  EXPECT_EQ(said(c.request(to(tls("/to"), plain("/landed")), 100, {}, {}, true)),
            "refused a redirect from https to an insecure address");
  EXPECT_EQ(landed_, 0);

  // Followed from https: a path, a scheme-relative address, and no further than three hops.
  EXPECT_EQ(said(c.request(to(tls("/to"), "/landed"), 100, {}, {}, false)), "landed");
  EXPECT_EQ(said(c.request(to(tls("/to"), "//127.0.0.1:" + std::to_string(tls_port_) + "/landed"), 100, {}, {}, false)),
            "landed");
  EXPECT_EQ(said(c.request(tls("/to"), 100, {}, {}, false)), "HTTP 302");
  std::string chain = tls("/landed");
  for (int i = 0; i < 3; ++i) chain = to(tls("/to"), chain);
  EXPECT_EQ(said(c.request(chain, 100, {}, {}, false)), "landed");
  EXPECT_EQ(said(c.request(to(tls("/to"), chain), 100, {}, {}, false)), "more than 3 redirects");
  EXPECT_EQ(landed_, 3);

  // The loopback table as redirect targets.
  for (const auto& [url, loopback] : tovrin_loopback_https::LOOPBACK_URLS) {
    EXPECT_EQ(said(c.get_from_service(to(plain("/to"), url), 100, {}, {})), "HTTP 302") << url;
    if (url.starts_with("https://") || url.starts_with("//") || url.starts_with("htt#")) continue;
    EXPECT_EQ(said(c.request(to(tls("/to"), url), 100, {}, {}, false)),
              "refused a redirect from https to an insecure address")
        << url;
  }
}

// The plain request to loopback only when asked for, and then only where the loopback table says.
TEST(LoopbackRule, Table) {
  for (const auto& [url, loopback] : tovrin_loopback_https::LOOPBACK_URLS) {
    EXPECT_EQ(is_loopback_http(url, true), loopback) << url;
    EXPECT_FALSE(is_loopback_http(url, false)) << url;
  }
}

TEST(ServiceOrigin, Table) {
  EXPECT_EQ(service_origin("HTTPS://Fonts.Example:8443/a?b"), "https://fonts.example:8443");
  EXPECT_EQ(service_origin("a/b"), "://a");
  EXPECT_EQ(service_origin("http://u@h#f"), "http://u@h");
}

TEST_F(HttpPeer, ServiceDownMemory) {
  auto c = client();
  auto missing = c.get_from_service(tls("/missing"), 100, {}, {});
  EXPECT_EQ(missing.error().message(), "HTTP 404");
  EXPECT_FALSE(c.service_is_down(tls("/")));

  // A port that was free a moment ago: nothing listens there, so the connection is refused.
  int port = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    ::close(fd);
  }
  std::string dead = fmt::format("http://127.0.0.1:{}/v1/faces/x.woff2", port);
  auto refused = c.get_from_service(dead, 100, {}, {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text, "the preview service is down");
  EXPECT_NE(refused.error().text, "timed out");

  auto copy = c;
  auto again = copy.get(fmt::format("HTTP://127.0.0.1:{}/other", port), 100, {});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "the preview service is down");
  EXPECT_TRUE(c.get_from_service(plain("/ten"), 100, {}, {}));

  now_ += SERVICE_DOWN_MS - 1;
  EXPECT_TRUE(c.service_is_down(dead));
  now_ += 1;
  EXPECT_FALSE(c.service_is_down(dead));

  Cancel cancel;
  cancel.set();
  c.get_from_service(dead, 100, cancel, {});
  EXPECT_FALSE(c.service_is_down(dead));
}

using tovrin_loopback_https::RawServer;
using tovrin_test_support::ScopedEnv;

// The proxy variables libcurl reads, cleared for a test's scope.
struct NoProxies {
  std::vector<std::unique_ptr<ScopedEnv>> vars;
  NoProxies() {
    for (const char* name :
         {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "http_proxy", "NO_PROXY", "no_proxy"})
      vars.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
  }
};

// A fetch of /file from a server that sends `at`'s bytes: from the loopback service, over https, or
// through a proxy's tunnel, as `kind` says.
Result fetch_from(const tovrin_loopback_https::BrokenHeadServer& at, RawServer::Kind kind, const TestCa& ca) {
  std::optional<ScopedEnv> proxy;
  if (at.proxy) proxy.emplace("https_proxy", *at.proxy);
  const std::string url = at.origin + "/file";
  const auto client = Client::build(5s, 5s, 10s, true, Options{.ca_file = ca.ca_cert, .now_ms = {}});
  return kind == RawServer::Kind::Plain ? client.get_from_service(url, 100, {}, {})
                                        : client.request(url, 100, {}, {}, false);
}

// A broken head is no answer: the request fails with its status or as cut short, and no body is handed
// on as the file. From the loopback service, over https, and through a proxy's tunnel.
TEST(BrokenHead, FailsWithItsStatusOrAsCutShort) {
  NoProxies clean;
  TestCa ca;
  ASSERT_TRUE(ca.ok);
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    for (const auto& c : tovrin_loopback_https::BROKEN_HEADS) {
      const tovrin_loopback_https::BrokenHeadServer at(c, kind, {ca.cert, ca.key});
      ASSERT_TRUE(at.server.ok());
      SCOPED_TRACE(at.origin + ": " + std::string(c.name));
      const auto got = fetch_from(at, kind, ca);
      ASSERT_FALSE(got) << "taken as the file: " << *got;
      EXPECT_EQ(got.error(), (FetchError{FetchError::Kind::Failed, 0,
                                         c.status == 0 ? std::string(tovrin_transport::CUT_SHORT)
                                                       : fmt::format("HTTP {}", c.status)}));
    }
  }
}

// A status line that does not read is no answer, whatever libcurl made of it, nor is a head with a line
// longer than libcurl holds: the request fails with the sentence that says which, and the page it
// carries is never handed on as the file. From the loopback service, over https, and through a proxy's
// tunnel.
TEST(BrokenHead, AGarbledStatusLineOrAHeadTooLongIsNoAnswer) {
  NoProxies clean;
  TestCa ca;
  ASSERT_TRUE(ca.ok);
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    const auto refused = [&](std::string_view name, std::string_view bytes, std::string_view words) {
      const tovrin_loopback_https::BrokenHeadServer at(bytes, kind, {ca.cert, ca.key});
      ASSERT_TRUE(at.server.ok());
      SCOPED_TRACE(at.origin + ": " + std::string(name));
      const auto got = fetch_from(at, kind, ca);
      ASSERT_FALSE(got) << "taken as the file: " << *got;
      EXPECT_EQ(got.error(), (FetchError{FetchError::Kind::Failed, 0, std::string(words)}));
    };
    for (const auto& c : tovrin_loopback_https::GARBLED_STATUSES)
      refused(c.name, c.bytes, tovrin_transport::UNREADABLE_STATUS);
    for (const auto& c : tovrin_loopback_https::overlong_heads())
      refused(c.name, c.bytes, tovrin_transport::HEAD_TOO_LONG);
  }
}

// With a proxy on an address off loopback in the environment, the loopback service is reached straight,
// at [::1] as much as at 127.0.0.1; an https address goes through the proxy.
TEST(LoopbackRule, ALoopbackHopNeverReachesTheProxy) {
  NoProxies clean;
  tovrin_loopback_https::ProxyOffLoopback net;
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer& proxy = net.proxy;
  ScopedEnv http_proxy("http_proxy", proxy.origin()), https_proxy("https_proxy", proxy.origin());
  const auto client = Client::build(5s, 5s, 10s, true);
  for (const auto* server : {&net.v6, &net.v4}) {
    const auto got = client.get_from_service(server->origin() + "/x", 100, {}, {});
    ASSERT_TRUE(got) << server->origin() << ": " << got.error().message();
    EXPECT_EQ(*got, "direct");
  }
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
  EXPECT_FALSE(client.request("https://files.example.test/x", 100, {}, {}, false));
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{"CONNECT files.example.test:443 HTTP/1.1"});
}

// A host either bypass variable lists goes straight to its server, whatever the other says: "*" bypasses
// every host wherever it stands in a list. With https_proxy on an address off loopback, the named server
// answers and nothing reaches the proxy.
TEST(LoopbackRule, AHostEitherBypassVariableListsGoesDirect) {
  NoProxies clean;
  TestCa ca;
  ASSERT_TRUE(ca.ok);
  tovrin_loopback_https::ProxyOffLoopback net;
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer named(tovrin_loopback_https::ProxyOffLoopback::direct, RawServer::Kind::Tls, {ca.cert, ca.key});
  ASSERT_TRUE(named.ok());
  ScopedEnv https_proxy("https_proxy", net.proxy.origin());
  const std::string url = fmt::format("https://localhost:{}/x", named.port());
  for (const auto& c : tovrin_loopback_https::BYPASSES_OF_LOCALHOST) {
    SCOPED_TRACE(tovrin_loopback_https::describe(c));
    const tovrin_loopback_https::ScopedBypass bypass(c);
    const auto client = Client::build(5s, 5s, 10s, true, Options{.ca_file = ca.ca_cert, .now_ms = {}});
    const auto got = client.request(url, 100, {}, {}, false);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, "direct");
    if (c.every_host) {
      EXPECT_FALSE(client.request("https://files.example.test/x", 100, {}, {}, false));
    }
  }
  EXPECT_EQ(net.proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
}

}  // namespace http_test
}  // namespace tovrin_font_store::http
