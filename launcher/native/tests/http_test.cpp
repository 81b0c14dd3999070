/*
 * Checks the HTTP client and the code host API built on it against real loopback peers: plain and
 * TLS servers, raw servers that send broken bytes, and a proxy. The fixture covers what depends on
 * the API origin, namely the token, the budget, rate limits and the body cap; the free tests cover
 * redirects, caps, broken answers and proxy choice. Most expectations compare exact error texts or
 * the list of requests a peer received, so a test can tell a request that failed from one that was
 * not sent. Environment variables have to be set before a client is created, and the tests keep to
 * that order.
 */
#include "palevo_launcher_native/net/http.hpp"

#include "palevo_launcher_native/source/github_api.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <mutex>

#include <fmt/format.h>
#include <tovrin_loopback_https/loopback_urls.hpp>
#include <tovrin_loopback_https/private_network.hpp>
#include <tovrin_loopback_https/raw_server.hpp>
#include <tovrin_transport/transport.hpp>
#include <tovrin_transport/url.hpp>
#include <tovrin_update/sha256.hpp>

#include "http_peers.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace http_test {

namespace {

namespace http = palevo_launcher_native::http;
namespace github_api = palevo_launcher_native::github_api;
using http_peers::Server;
using palevo_launcher_core::release::RequestPriority;
using tovrin_test_support::ScopedEnv;

// The API clock stands still at this second, so a deadline can be checked exactly, as NOW + 60 and
// not as a range.
constexpr std::int64_t NOW = 1'700'000'000;

using http_peers::CleanEnv;

http::Options options(std::optional<std::filesystem::path> ca = std::nullopt) {
  http::Options o;
  o.ca_file = std::move(ca);
  return o;
}

// The code host's API at `origin` through `client`, at a fixed time.
github_api::Api code_host(http::Http client, std::string origin = "https://api.example.invalid") {
  // The default origin is under .invalid, a name reserved so that it does not resolve; it serves
  // the tests that read only the token.
  return github_api::Api::create(std::move(client), {.origin = std::move(origin), .now = [] { return NOW; }});
}

TEST(HttpHelpers, RetryAfterDates) {
  // Midnight is 1 h 46 min 40 s after this moment, which is 6400 seconds and gives the
  // 1'700'006'400 expected below.
  const std::int64_t now = 1'700'000'000;  // Tue, 14 Nov 2023 22:13:20 GMT
  EXPECT_EQ(http::nightly_retry_after(now, " 30 "), now + 30);
  EXPECT_EQ(http::nightly_retry_after(now, "Wed, 15 Nov 2023 00:00:00 GMT"), 1'700'006'400);
  EXPECT_EQ(http::nightly_retry_after(now, "Mon, 15 Nov 2023 00:00:00 GMT"), 1'700'006'400);  // weekday not checked
  // A date already past gives now, not a moment before it.
  EXPECT_EQ(http::nightly_retry_after(now, "Wed, 01 Nov 2023 00:00:00 GMT"), now);
  // A day the month does not have is no date at all: it is not rolled over into March.
  EXPECT_EQ(http::nightly_retry_after(now, "Sat, 31 Feb 2024 00:00:00 GMT"), std::nullopt);
  // Month names are matched with their exact case.
  EXPECT_EQ(http::nightly_retry_after(now, "Wed, 15 NOV 2023 00:00:00 GMT"), std::nullopt);
  // A number of seconds too large for 64 bits gives the largest value instead of wrapping round or
  // being refused.
  EXPECT_EQ(http::nightly_retry_after(now, "99999999999999999999999"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(http::parse_signed(" -5 "), -5);
  // Blanks around a number are dropped and one sign is taken, but a second sign makes the text no
  // number.
  EXPECT_EQ(http::parse_signed("+-5"), std::nullopt);
  EXPECT_EQ(http::parse_unsigned("+7"), 7u);
  EXPECT_EQ(http::parse_unsigned("-7"), std::nullopt);
}

TEST(HttpToken, TrimmedAndOnlyWhenUsable) {
  // The comma keeps the temporary CleanEnv alive to the end of the whole expression, so the
  // variable is set while the client is made and the token read. Blanks round the token go; a
  // blank value, or bytes that are not UTF-8, counts as no token.
  EXPECT_EQ((CleanEnv(" tok \n"), code_host(http::Http::create(options())).token()), "tok");
  EXPECT_EQ((CleanEnv("   "), code_host(http::Http::create(options())).token()), std::nullopt);
  EXPECT_EQ((CleanEnv("\xff\xfe"), code_host(http::Http::create(options())).token()), std::nullopt);
}

// The API origin over TLS with a test certificate authority.
class HttpApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ca.ok);
    // Both servers add to the same list, so `seen` holds the Authorization header of every request
    // to these two paths, in order, with an empty string where none was sent. The lock is there
    // because handlers run on the servers' own threads.
    api->Get("/repos/x", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m);
      seen.push_back(req.get_header_value("Authorization"));
      reply(req, res);
    });
    api.start();
    plain->Get("/other", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m);
      seen.push_back(req.get_header_value("Authorization"));
      res.set_content("ok", "text/plain");
    });
    plain.start();
  }
  std::string origin() const {
    auto u = api.url("");
    return u;
  }
  // The environment is put back when this returns, so the token a test passes has to be picked up
  // while the Api is being created.
  github_api::Api client(std::optional<std::string> token) {
    CleanEnv env(std::move(token));
    return code_host(http::Http::create(options(ca.ca_cert)), origin());
  }

  // Declared before `api`, whose constructor takes the certificate and key paths from it.
  http_peers::TestCa ca;
  Server api{ca};
  Server plain;
  std::mutex m;
  std::vector<std::string> seen;
  // The default answer; a test assigns another function to change what /repos/x says without
  // registering the path again.
  std::function<void(const httplib::Request&, httplib::Response&)> reply = [](auto&, auto& res) {
    res.set_header("ETag", "\"v1\"");
    res.set_header("x-ratelimit-remaining", "57");
    res.set_header("x-ratelimit-reset", std::to_string(NOW + 100));
    res.set_content("[]", "application/json");
  };
};

TEST_F(HttpApi, TokenGoesOnlyToTheApiOrigin) {
  auto c = client(" secret ");
  auto fresh = c.get(api.url("/repos/x"), std::nullopt, RequestPriority::UserWaiting);
  ASSERT_TRUE(fresh) << fresh.error();
  auto& f = std::get<github_api::Fresh>(*fresh);
  EXPECT_EQ(f.body, "[]");
  EXPECT_EQ(f.etag, "\"v1\"");
  // Taken from the answer's rate limit headers: 57 requests left, and the reset time.
  EXPECT_EQ(c.budget().state().github, (std::pair<std::int64_t, std::int64_t>{57, NOW + 100}));
  EXPECT_TRUE(c.budget().state().asked.empty());  // a token spends no budget
  // The same Api object, and then its bare client, now ask a server that is not the API origin.
  // The last two entries of `seen` being empty shows that the token stayed behind.
  ASSERT_TRUE(c.get(plain.url("/other"), std::nullopt, RequestPriority::UserWaiting));
  ASSERT_TRUE(c.http().get_text(plain.url("/other")));
  EXPECT_EQ(seen, (std::vector<std::string>{"Bearer secret", "", ""}));
}

TEST_F(HttpApi, RefusedBudgetSendsNothing) {
  // Room for one request and no token. The first call uses it up, and the second comes back as
  // over budget until an hour after NOW, without reaching the server.
  auto c = github_api::Api::with_budget(client(std::nullopt), {std::nullopt, 1});
  ASSERT_TRUE(c.get(api.url("/repos/x"), "\"v0\"", RequestPriority::UserWaiting));
  auto over = c.get(api.url("/repos/x"), std::nullopt, RequestPriority::UserWaiting);
  ASSERT_TRUE(over);
  EXPECT_EQ(std::get<github_api::OverBudget>(*over).until, NOW + 3600);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HttpApi, RateLimitAnswers) {
  struct Case {
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::int64_t> until;  // none: an error is expected
    std::string error;
  };
  // A 403 counts as a rate limit only when the headers say so; with none it is an ordinary
  // refusal. In the second case the 120 seconds of retry-after win over a reset 50 seconds away,
  // and the blank before the 0 does not matter. A 429 is a limit even without headers and then
  // waits 60 seconds, while a negative wait ends at NOW, not before it.
  const std::vector<Case> cases = {
      {403, {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", std::to_string(NOW + 500)}}, NOW + 500, ""},
      {403,
       {{"x-ratelimit-remaining", " 0"}, {"x-ratelimit-reset", std::to_string(NOW + 50)}, {"retry-after", "120"}},
       NOW + 120,
       ""},
      {403, {}, std::nullopt, "GitHub refused the request (HTTP 403)"},
      {429, {}, NOW + 60, ""},
      {429, {{"retry-after", "-5"}}, NOW, ""},
      {500, {}, std::nullopt, "GitHub answered HTTP 500"},
  };
  // One client serves all the cases, so a limit reported in one must not hold back the request of
  // the next: after a wait until NOW + 500, the second case still gets its own NOW + 120.
  auto c = client("t");
  for (const auto& k : cases) {
    // Holds `k` by reference, which is enough because the function is replaced at the start of the
    // next round, before another request is made.
    reply = [&](auto&, httplib::Response& res) {
      res.status = k.status;
      for (const auto& [n, v] : k.headers) res.set_header(n, v);
    };
    auto got = c.get(api.url("/repos/x"), std::nullopt, RequestPriority::UserWaiting);
    if (k.until) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(std::get<github_api::RateLimited>(*got).until, k.until) << k.status;
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text, k.error);
    }
  }
}

TEST_F(HttpApi, ApiBodyCapIsSixteenMebibytes) {
  auto c = client("t");
  // The cap is inclusive: 16 * 1024 * 1024 = 16777216 bytes pass, and one byte more is an error,
  // not a shortened body.
  for (std::size_t extra : {0, 1}) {
    reply = [&](auto&, httplib::Response& res) {
      res.set_content(std::string(github_api::ANSWER_CAP + extra, 'a'), "x/y");
    };
    auto got = c.get(api.url("/repos/x"), std::nullopt, RequestPriority::UserWaiting);
    EXPECT_EQ(got.has_value(), extra == 0);
    if (!got) {
      EXPECT_EQ(got.error().text, "unreadable answer from GitHub (the answer is larger than 16777216 bytes)");
    }
  }
}

TEST_F(HttpApi, RedirectsNeverLeaveHttps) {
  api->Get("/down", [this](auto&, httplib::Response& res) { res.set_redirect(plain.url("/other")); });
  auto c = client(std::nullopt);
  auto got = c.http().get_text(api.url("/down"));
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().text.find("couldn't reach 127.0.0.1"), std::string::npos) << got.error();
  EXPECT_EQ(got.error().kind, http::ErrorKind::Unreachable);
  // An empty list means the plain server was not asked: the redirect was refused before a request
  // went out, not after its answer came back.
  EXPECT_TRUE(seen.empty());
}

// A plain loopback service whose "/to" redirects to its "to" parameter; "/landed" counts its visits.
struct Redirector {
  Server server;
  // Counted on the server's threads and read by the test, hence atomic.
  std::atomic<int> landed{0};
  Redirector() {
    // Without the parameter the answer is a 302 with no Location, which the test uses as a
    // redirect leading nowhere.
    server->Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      if (req.has_param("to")) res.set_header("Location", req.get_param_value("to"));
    });
    server->Get("/landed", [this](const httplib::Request&, httplib::Response& res) {
      ++landed;
      res.set_content("landed", "text/plain");
    });
    server.start();
  }
  std::string to(std::string_view location) const {
    // Encoded so that the target survives the server's decoding of the query: the "%2E" in one of
    // the spellings has to reach the Location header as written, not as a dot.
    return server.url("/to?to=") + httplib::detail::encode_query_param(std::string(location));
  }
  std::string port() const { return std::to_string(server.port()); }
  // A client that would reach this service even at another host's address, were it to go there.
  http::Http client() const {
    auto o = options();
    o.connect_to = {fmt::format("10.200.0.1:{}:127.0.0.1:{}", port(), port())};
    return http::Http::create(std::move(o));
  }
};

// Plain HTTP goes only where the loopback rule says, judged before each hop is sent: the first
// address and every redirect's. The service answers at every spelling of loopback here, so a hop
// that went would land.
TEST(HttpRules, PlainHttpGoesOnlyWhereTheLoopbackRuleSaysAtEveryHop) {
  CleanEnv env;
  Redirector r;
  const auto c = r.client();
  const std::string p = r.port();
  const std::string from = "127.0.0.1:" + p;
  // Folds the three outcomes into one string, so each case is a single comparison: the body,
  // "(none)" for a page that is not there, or the error text.
  const auto said = [](const std::expected<std::optional<std::string>, http::Error>& got) {
    return got ? got->value_or("(none)") : got.error().text;
  };
  // The first name is the host the caller asked for and the second the one refused. For a first
  // address they are the same; for a redirect the first is the redirecting service.
  const auto refused = [](std::string_view at, std::string_view to) {
    return fmt::format("couldn't reach {} (refused plain HTTP to {})", at, to);
  };
  const std::vector<std::string> spellings = {"10.200.0.1:" + p,  "localhost:" + p,          "127.1:" + p,
                                              "0x7f000001:" + p,  "0177.0.0.1:" + p,         "0.0.0.0:" + p,
                                              "127%2E0.0.1:" + p, "[::ffff:127.0.0.1]:" + p, "[::1%25lo]:" + p,
                                              "u@127.0.0.1:" + p};
  for (const auto& at : spellings) {
    const auto named = tovrin_transport::url::host("http://" + at);
    EXPECT_EQ(said(c.get_text("http://" + at + "/landed")), refused(named, named)) << at;
    EXPECT_EQ(said(c.get_bytes("http://" + at + "/landed", 100)), refused(named, named)) << at;
    // The second form has no scheme and takes over the http of the page that redirects, so it has
    // to be judged like the first.
    for (const auto& location : {"http://" + at + "/landed", "//" + at + "/landed"}) {
      EXPECT_EQ(said(c.get_text(r.to(location))), refused(from, named)) << location;
      EXPECT_EQ(said(c.get_bytes(r.to(location), 100)), refused(from, named)) << location;
    }
  }
  // The scheme in capitals is refused even with an address that is accepted in lower case further
  // down.
  EXPECT_EQ(said(c.get_text(r.to("HTTP://127.0.0.1:" + p + "/landed"))), refused(from, from));
  // A download's redirects keep the same rule.
  tovrin_test_support::TempDir dir;
  http::Stop stop;
  for (const auto& location : {"http://10.200.0.1:" + p + "/landed", "//127.1:" + p + "/landed"}) {
    // The size fits the body "landed" but the digest does not, so no outcome here is a finished
    // download. The exact text shows that the refusal came first, and not a failed check of the
    // fetched file.
    auto got = c.download(r.to(location), dir / "f", 6, std::string(64, 'a'), stop, [](const http::Transfer&) {});
    ASSERT_FALSE(got) << location;
    EXPECT_EQ(got.error().text,
              fmt::format("the download led to plain HTTP at {}, so it wasn't fetched",
                          tovrin_transport::url::host("http:" + location.substr(location.find("//")))))
        << location;
  }
  // With no "/" after its ":" the text has no scheme: no address the loopback rule takes, so not sent as one.
  EXPECT_FALSE(c.get_text("http:127.0.0.1:" + p + "/landed"));
  // Everything so far was refused before sending. This has to be checked before the accepted
  // redirects below begin to count.
  EXPECT_EQ(r.landed, 0);
  // The four accepted forms: a path from the root, a path relative to /to, an address without a
  // scheme, and a full address. Each one lands, which makes the count 4.
  for (const auto& location : {std::string("/landed"), std::string("landed"), "//127.0.0.1:" + p + "/landed",
                               "http://127.0.0.1:" + p + "/landed"})
    EXPECT_EQ(said(c.get_text(r.to(location))), "landed") << location;
  EXPECT_EQ(r.landed, 4);
  EXPECT_EQ(said(c.get_text(r.server.url("/to"))), from + " answered HTTP 302");

  // The loopback table, as first addresses and as redirect targets (nothing answers at its ports).
  for (const auto& [url, loopback] : tovrin_loopback_https::LOOPBACK_URLS) {
    // The rule is about plain HTTP, so the table's https addresses say nothing here.
    if (url.starts_with("https://")) continue;
    const std::string first = said(c.get_text(std::string(url)));
    std::string scheme(tovrin_transport::url::split(url).scheme);
    // Schemes do not depend on case, so they are lowered before the comparison with "http".
    for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // As a first address, only one that has the http scheme and is not loopback gets this refusal.
    // An address with another scheme, or none, must not carry these words, whatever else it fails
    // with.
    EXPECT_EQ(first.find("(refused plain HTTP to ") != std::string::npos, !loopback && scheme == "http")
        << url << ": " << first;
    if (tovrin_transport::url::split(url).scheme.empty()) continue;  // a path on the service
    const std::string hop = said(c.get_text(r.to(url)));
    // As a redirect target, an entry with a scheme is refused exactly when the table does not call
    // it loopback.
    EXPECT_EQ(hop.find("(refused plain HTTP to ") != std::string::npos, !loopback) << url << ": " << hop;
  }
}

TEST(HttpFetch, StatusesCapsAndRedirects) {
  CleanEnv env;
  Server s;
  s->Get("/text", [](auto&, httplib::Response& res) { res.set_content("héllo", "text/plain"); });
  s->Get("/binary", [](auto&, httplib::Response& res) { res.set_content("\xff\xfe", "x/y"); });
  s->Get("/busy", [](auto&, httplib::Response& res) {
    res.status = 429;
    res.set_header("Retry-After", " 7 ");
  });
  s->Get("/hop", [](auto&, httplib::Response& res) { res.set_redirect("/text"); });
  s->Get("/loop", [](auto&, httplib::Response& res) { res.set_redirect("/loop"); });
  s->Get("/latest", [](auto&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/releases/tag/v1");
  });
  // The Location holds bytes outside ASCII. The redirect is still a redirect, but its target is
  // given as none.
  s->Get("/odd", [](auto&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/r\xc3\xa9");
  });
  s->Get("/big", [](auto&, httplib::Response& res) { res.set_content(std::string(100, 'b'), "x/y"); });
  // Chunked, so no length is announced in the head: the cap has to be kept by counting the bytes
  // as they arrive, whereas /big states its length beforehand.
  s->Get("/chunked", [](auto&, httplib::Response& res) {
    res.set_chunked_content_provider("x/y", [](size_t, httplib::DataSink& sink) {
      sink.write(std::string(100, 'c').data(), 100);
      sink.done();
      return true;
    });
  });
  s.start();
  auto c = http::Http::create(options());
  EXPECT_EQ(c.get_text(s.url("/text")).value(), "héllo");
  EXPECT_EQ(c.get_text(s.url("/hop")).value(), "héllo");
  // A page that does not exist is a successful answer with no text, which callers must tell apart
  // from an error.
  EXPECT_EQ(c.get_text(s.url("/nothing")).value(), std::nullopt);
  EXPECT_EQ(c.get_text(s.url("/binary")).error().text, "unreadable answer (stream did not contain valid UTF-8)");
  EXPECT_EQ(c.get_text(s.url("/busy")).error().text, tovrin_transport::url::host(s.url("")) + " answered HTTP 429");
  EXPECT_EQ(c.get_text(s.url("/busy")).error().kind, http::ErrorKind::Status);
  EXPECT_EQ(c.get_text(s.url("/binary")).error().kind, http::ErrorKind::Unreadable);
  EXPECT_NE(c.get_text(s.url("/loop")).error().text.find("more than 10 redirects"), std::string::npos);

  // The header was sent as " 7 ", so the blanks are dropped before the number is read.
  auto busy = http::Http::get_bytes_with(c.general(), s.url("/busy"), 10);
  EXPECT_EQ(busy.error().retry_after, 7);
  EXPECT_TRUE(busy.error().too_many_requests);
  const std::string too_big = tovrin_transport::url::host(s.url("")) + " sent more than 99 bytes";
  EXPECT_EQ(http::Http::get_bytes_with(c.general(), s.url("/big"), 99).error().message, too_big);
  EXPECT_EQ(c.get_bytes(s.url("/chunked"), 99).error().kind, http::ErrorKind::TooLarge);
  EXPECT_EQ(http::Http::get_bytes_with(c.general(), s.url("/chunked"), 99).error().message, too_big);
  // Exactly the cap is accepted; the same body was one byte too many for 99.
  EXPECT_EQ(http::Http::get_bytes_with(c.general(), s.url("/chunked"), 100).value()->size(), 100u);

  // The Location comes back as the server wrote it, neither followed nor joined to the origin. An
  // answer that is no redirect is an error, even with status 200.
  EXPECT_EQ(c.redirect_target(s.url("/latest")).value(), "/releases/tag/v1");
  EXPECT_EQ(c.redirect_target(s.url("/odd")).value(), std::nullopt);
  EXPECT_EQ(c.redirect_target(s.url("/text")).error().text,
            tovrin_transport::url::host(s.url("")) + " answered HTTP 200");
  EXPECT_EQ(c.get_feed(s.url("/text")).value(), "héllo");

  // The port was free a moment ago and nothing listens on it, so the connection itself fails and
  // no status is involved.
  const auto dead = "http://127.0.0.1:" + std::to_string(http_peers::free_port()) + "/x";
  EXPECT_TRUE(c.get_text(dead).error().text.starts_with("couldn't reach 127.0.0.1:"));
}

using tovrin_loopback_https::RawServer;

// No proxy variable, no-proxy list included, comes in from the machine running the tests.
struct NoProxies {
  CleanEnv clean;
  // Both spellings are cleared, since a list in either one could send a request past the proxy a
  // test sets up.
  ScopedEnv no_proxy{"no_proxy", std::nullopt}, no_proxy_upper{"NO_PROXY", std::nullopt};
};

// A client with no waits between attempts, through the proxy `server` stands behind when it stands
// behind one.
http::Http client_for(const tovrin_loopback_https::BrokenHeadServer& server, const http_peers::TestCa& ca) {
  // The variable lasts only until this function returns, so the proxy has to be read while the
  // client is created, not when it makes a request.
  std::optional<ScopedEnv> proxy;
  if (server.proxy) proxy.emplace("https_proxy", *server.proxy);
  auto o = options(ca.ca_cert);
  // Retries run at once, so a test that uses up the attempts does not spend time waiting.
  o.sleep = [](std::chrono::milliseconds) {};
  return http::Http::create(std::move(o));
}

// A broken head is no answer: a text or a download over it fails with its status or as cut short, and
// no file is kept. Straight, over TLS, and through a proxy's tunnel.
TEST(HttpRules, ABrokenHeadFailsWithItsStatusOrAsCutShort) {
  NoProxies env;
  http_peers::TestCa ca;
  ASSERT_TRUE(ca.ok);
  const RawServer::Tls tls{ca.cert.string(), ca.key.string()};
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    for (const auto& c : tovrin_loopback_https::BROKEN_HEADS) {
      const tovrin_loopback_https::BrokenHeadServer server(c, kind, tls);
      ASSERT_TRUE(server.server.ok());
      const auto client = client_for(server, ca);
      const std::string origin = server.origin;
      const std::string at = tovrin_transport::url::host(origin);
      SCOPED_TRACE(origin + ": " + std::string(c.name));
      // Status 0 in the table marks a head for which no status is to be reported, so the failure
      // is worded as a connection cut short. Otherwise the status that was read is named, even
      // though the head after it is broken.
      const std::string said = c.status == 0 ? fmt::format("couldn't reach {} ({})", at, tovrin_transport::CUT_SHORT)
                                             : fmt::format("{} answered HTTP {}", at, c.status);
      const auto text = client.get_text(origin + "/file");
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error().text, said);
      const auto bytes = client.get_bytes(origin + "/file", 100);
      ASSERT_FALSE(bytes);
      EXPECT_EQ(bytes.error().text, said);
      tovrin_test_support::TempDir dir;
      http::Stop stop;
      // Only the failure and the absence of a file are checked, because the wording of a
      // download's error depends on how its attempts ended.
      EXPECT_FALSE(client.download(origin + "/file", dir / "file", 4, std::string(64, 'a'), stop, {}));
      EXPECT_FALSE(std::filesystem::exists(dir / "file"));
    }
  }
}

// A status line that does not read is no answer, whatever libcurl made of it, nor is a head with a line
// longer than libcurl holds: every way of asking fails, with its words where the client says them, and
// a download of the page it carries (its length and digest those the release lists) keeps no file.
// Straight, over TLS, and through a proxy's tunnel.
TEST(HttpRules, AGarbledStatusLineOrAHeadTooLongIsNoAnswer) {
  NoProxies env;
  http_peers::TestCa ca;
  ASSERT_TRUE(ca.ok);
  const RawServer::Tls tls{ca.cert.string(), ca.key.string()};
  const std::string page = "<html>error page</html>";
  tovrin_test_support::TempDir sums;
  const auto page_sha = tovrin_update::sha256::file(sums.write("page", page));
  ASSERT_TRUE(page_sha);
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    // Starts a new server for each answer and asks it in every way the client offers. `words` is
    // the reason expected in brackets; the feed, the API and the redirect target are checked only
    // for failing.
    const auto refused = [&](std::string_view name, std::string_view answer, std::string_view words) {
      const tovrin_loopback_https::BrokenHeadServer server(answer, kind, tls);
      ASSERT_TRUE(server.server.ok());
      const auto client = client_for(server, ca);
      const std::string origin = server.origin;
      SCOPED_TRACE(origin + ": " + std::string(name));
      const std::string said = fmt::format("couldn't reach {} ({})", tovrin_transport::url::host(origin), words);
      const auto text = client.get_text(origin + "/file");
      ASSERT_FALSE(text) << "taken as the text: " << text->value_or("(none)");
      EXPECT_EQ(text.error().text, said);
      const auto bytes = client.get_bytes(origin + "/file", 100);
      ASSERT_FALSE(bytes) << "taken as the bytes: " << bytes->value_or("(none)");
      EXPECT_EQ(bytes.error().text, said);
      const auto feed = client.get_feed(origin + "/file");
      ASSERT_FALSE(feed) << "taken as the feed: " << *feed;
      const auto api = code_host(client).get(origin + "/repos/x", std::nullopt, RequestPriority::UserWaiting);
      EXPECT_FALSE(api) << "taken as the code host's answer";
      const auto target = client.redirect_target(origin + "/latest");
      ASSERT_FALSE(target) << "taken as a redirect's target: " << target->value_or("(none)");
      tovrin_test_support::TempDir dir;
      http::Stop stop;
      // With the page's own length and digest the body would pass both checks, so it has to be the
      // unreadable head that stops it.
      EXPECT_FALSE(client.download(origin + "/file", dir / "file", page.size(), *page_sha, stop, {}));
      EXPECT_FALSE(std::filesystem::exists(dir / "file"));
    };
    for (const auto& c : tovrin_loopback_https::GARBLED_STATUSES)
      refused(c.name, c.bytes, tovrin_transport::UNREADABLE_STATUS);
    for (const auto& c : tovrin_loopback_https::overlong_heads())
      refused(c.name, c.bytes, tovrin_transport::HEAD_TOO_LONG);
  }
}

// An answer refused for its own head, a line in it longer than libcurl holds, ends a download at once
// with its words: asking again brings the same answer. A head cut short, as a lost connection leaves it,
// is still asked again until the attempts without progress run out.
TEST(HttpRules, AHeadTooLongEndsADownloadAtOnceAndACutShortOneIsRetried) {
  NoProxies env;
  const std::string page = "<html>error page</html>";
  tovrin_test_support::TempDir sums;
  const auto page_sha = tovrin_update::sha256::file(sums.write("page", page));
  ASSERT_TRUE(page_sha);
  auto o = options();
  o.sleep = [](std::chrono::milliseconds) {};
  const auto client = http::Http::create(std::move(o));
  // Returns the outcome together with the number of requests the server received, which is what
  // tells giving up at once from trying again. The file must be missing in either case.
  const auto download = [&](std::string bytes) {
    const RawServer server([bytes](std::string_view) { return bytes; });
    EXPECT_TRUE(server.ok());
    tovrin_test_support::TempDir dir;
    http::Stop stop;
    const auto got = client.download(server.origin() + "/file", dir / "file", page.size(), *page_sha, stop, {});
    EXPECT_FALSE(std::filesystem::exists(dir / "file"));
    return std::pair{got ? std::string("downloaded") : got.error().text, server.requests().size()};
  };
  for (const auto& c : tovrin_loopback_https::overlong_heads()) {
    SCOPED_TRACE(c.name);
    // One request: the answer itself was refused, so it is not asked for again.
    EXPECT_EQ(download(c.bytes),
              std::pair(fmt::format("unreadable answer ({})", tovrin_transport::HEAD_TOO_LONG), std::size_t{1}));
  }
  // Eight requests without a byte of progress, after which the download reports "paused" and not a
  // failure of the answer.
  EXPECT_EQ(download(std::string(tovrin_loopback_https::BROKEN_HEADS[0].bytes)),
            std::pair(std::string("paused"), std::size_t{8}));
}

// Every agent of the client asks `origin` and gets the server's answers: "direct", and for /latest a
// redirect to /there.
void expect_answered_directly(const http::Http& c, const std::string& origin) {
  const auto api = code_host(c).get(origin + "/repos/x", std::nullopt, RequestPriority::UserWaiting);
  ASSERT_TRUE(api) << api.error();
  ASSERT_TRUE(std::holds_alternative<github_api::Fresh>(*api));
  EXPECT_EQ(std::get<github_api::Fresh>(*api).body, "direct");
  EXPECT_EQ(c.redirect_target(origin + "/latest").value(), "/there");
  EXPECT_EQ(c.get_text(origin + "/x").value(), "direct");
  EXPECT_EQ(c.get_feed(origin + "/x").value(), "direct");
  EXPECT_EQ(c.get_bytes(origin + "/x", 100).value(), "direct");
}

// With a proxy on an address off loopback in the environment, every request to a loopback address goes
// straight to its server, [::1] as much as 127.0.0.1, whichever of the client's agents carries it.
TEST(HttpRules, ALoopbackHopNeverReachesTheProxy) {
  NoProxies env;
  // The proxy listens on an address off loopback, so a request to it cannot be mistaken for one to
  // the two loopback servers.
  tovrin_loopback_https::ProxyOffLoopback net([](std::string_view request) {
    if (tovrin_loopback_https::request_path(request) == "/latest")
      return std::string("HTTP/1.1 302 Found\r\nLocation: /there\r\nContent-Length: 0\r\n\r\n");
    return tovrin_loopback_https::ProxyOffLoopback::direct(request);
  });
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer& proxy = net.proxy;
  ScopedEnv https_proxy("https_proxy", proxy.origin());
  // Created after the proxy variable is set, so the proxy is in force for every request below.
  const auto c = http::Http::create(options());
  for (const auto* server : {&net.v6, &net.v4}) {
    const std::string origin = server->origin();
    SCOPED_TRACE(origin);
    expect_answered_directly(c, origin);
  }
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
  // Anything else goes through the proxy.
  EXPECT_FALSE(c.get_text("https://files.example.test/x"));
  // Proves that the proxy was in use: the empty list above would mean nothing if the client had
  // ignored the variable. The tunnel request arrives, though the fetch itself fails.
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{"CONNECT files.example.test:443 HTTP/1.1"});
}

// A host either bypass variable lists goes straight to its server, whatever the other says: "*" bypasses
// every host wherever it stands in a list. With https_proxy on an address off loopback, the named server
// answers whichever of the client's agents carries a request, and nothing reaches the proxy.
TEST(HttpRules, AHostEitherBypassVariableListsGoesDirect) {
  NoProxies env;
  http_peers::TestCa ca;
  ASSERT_TRUE(ca.ok);
  tovrin_loopback_https::ProxyOffLoopback net;
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer named(
      [](std::string_view request) {
        if (tovrin_loopback_https::request_path(request) == "/latest")
          return std::string("HTTP/1.1 302 Found\r\nLocation: /there\r\nContent-Length: 0\r\n\r\n");
        return tovrin_loopback_https::ProxyOffLoopback::direct(request);
      },
      RawServer::Kind::Tls, {ca.cert.string(), ca.key.string()});
  ASSERT_TRUE(named.ok());
  ScopedEnv https_proxy("https_proxy", net.proxy.origin());
  // Asked for by name and over https. A plain request to a loopback address would go direct anyway
  // and say nothing about the bypass lists.
  const std::string origin = fmt::format("https://localhost:{}", named.port());
  tovrin_test_support::TempDir sums;
  const auto direct_sha = tovrin_update::sha256::file(sums.write("direct", "direct"));
  ASSERT_TRUE(direct_sha);
  for (const auto& c : tovrin_loopback_https::BYPASSES_OF_LOCALHOST) {
    SCOPED_TRACE(tovrin_loopback_https::describe(c));
    // Set before the client is created and put back at the end of the round, so one case's lists
    // do not reach the next.
    const tovrin_loopback_https::ScopedBypass bypass(c);
    auto o = options(ca.ca_cert);
    o.sleep = [](std::chrono::milliseconds) {};
    const auto client = http::Http::create(std::move(o));
    expect_answered_directly(client, origin);
    tovrin_test_support::TempDir dir;
    http::Stop stop;
    // 6 is the length of the body "direct" and the digest is its own, so this download can finish.
    // That shows downloads take the bypass too, besides the agents asked above.
    const auto got = client.download(origin + "/x", dir / "x", 6, *direct_sha, stop, {});
    EXPECT_TRUE(got) << got.error();
    if (c.every_host) {
      // The name is under .test, which is reserved and has no server, so the fetch fails. What
      // counts is that a list naming every host keeps this request from the proxy as well.
      EXPECT_FALSE(client.get_text("https://files.example.test/x"));
    }
  }
  // Checked once after the loop, so it covers every case and every request made in it.
  EXPECT_EQ(net.proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
}

}  // namespace

}  // namespace http_test
