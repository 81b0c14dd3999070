/*
 * Runs perform() against live servers on this machine and checks both sides of each exchange: the
 * Outcome it returns and what its listener was shown on the way. A test builds a Request, mostly
 * with plain(), hands it over with a Recorder, and compares the two. Server answers with
 * well-formed HTTP, while RawServer and BrokenHeadServer send chosen bytes, which the tests of
 * heads and status lines need. The last two tests count what reaches a proxy, and they set the
 * process's proxy variables while they run, so they must not share a process with tests running at
 * the same time.
 */
#include "tovrin_transport/transport.hpp"

#include <gtest/gtest.h>
#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/wait.hpp>
#include <tovrin_loopback_https/private_network.hpp>
#include <tovrin_loopback_https/raw_server.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace transport_test {

using namespace std::chrono_literals;
using tovrin_transport::Failure;

// A plain-HTTP server on 127.0.0.1 with handlers the tests add.
struct Server {
  httplib::Server http;
  // Members are initialised in the order they stand, and the order matters: the port is bound
  // before the thread starts to listen on it, and is known to url() from then on.
  int port = http.bind_to_any_port("127.0.0.1");
  std::thread thread{[this] { http.listen_after_bind(); }};
  Server() {
    // Tests start only once the server runs. When it never does, the failure is recorded and the
    // test goes on, as an ASSERT_ macro cannot return from a constructor.
    if (!tovrin_test_support::wait_until([this] { return http.is_running(); }, [](bool up) { return up; })) {
      ADD_FAILURE() << "the server on port " << port << " never ran";
    }
  }
  ~Server() {
    // The thread stays in its listening loop until the server is stopped, so stopping must come
    // before the join, which would otherwise wait for good.
    http.stop();
    thread.join();
  }
  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port, path); }
};

// Collects what the exchange shows; stops where a test says.
struct Recorder : tovrin_transport::Listener {
  // One status for each head judged, in order: a redirect that is followed leaves its own before
  // that of the answer it leads to.
  std::vector<long> heads;
  std::string body;
  bool body_before_head = false;
  bool stop_at_head = false;
  bool stop_in_body = false;
  std::atomic<bool> stop_ticking = false;
  bool on_head(const tovrin_transport::Head& head) override {
    heads.push_back(head.status);
    return !stop_at_head;
  }
  bool on_body(const tovrin_transport::Head&, std::string_view block) override {
    // Once set, this stays set. As `heads` is never emptied, it tells only of a body that comes
    // before the first head of the exchange.
    body_before_head = body_before_head || heads.empty();
    // The block is kept before the answer is given, so `body` also holds the block at which
    // stop_in_body ends the transfer.
    body.append(block);
    return !stop_in_body;
  }
  bool on_tick() override { return !stop_ticking; }
};

// A request that is allowed plain HTTP and sets no limit, route or redirect count. Tests change
// only the field they are about.
tovrin_transport::Request plain(const std::string& url) {
  return {.url = url, .user_agent = "transport-test", .protocols = "http"};
}

TEST(Transport, CapturesTheFinalHeadAndReportsARedirectItDoesNotFollow) {
  Server s;
  s.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/there?x=1");
    res.set_header("X-Padded", "  Mixed Value\t ");
  });
  const auto url = s.url("/moved");
  Recorder r;
  const auto out = tovrin_transport::perform(plain(url), r);
  ASSERT_TRUE(out.ok()) << out.words;
  EXPECT_TRUE(out.head_seen);
  EXPECT_EQ(out.head.status, 302);
  EXPECT_EQ(r.heads, std::vector<long>{302});
  // on_header lowers the name and trims blanks from both ends of the value, so a lookup must use
  // lower case, while the value keeps its capitals and its inner blank.
  EXPECT_EQ(out.head.get("x-padded"), "Mixed Value");
  EXPECT_EQ(out.head.get("location"), "/there?x=1");
}

// From "/a" the end is two redirects away, by "/b" to "/c", so a count of 2 just reaches it and 1
// does not. "/away" has redirects to spare and fails on the scheme it leads to, which is not among
// the allowed protocols. libcurl's codes for both have no case of their own in failure_of, so they
// come out as Other.
TEST(Transport, FollowsRedirectsOnlyWithinItsProtocolsAndCount) {
  Server s;
  s.http.Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/b"); });
  s.http.Get("/b", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/c"); });
  s.http.Get("/c", [](const httplib::Request&, httplib::Response& res) { res.set_content("end", "text/plain"); });
  s.http.Get("/away", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("ftp://127.0.0.1/file");
  });
  struct Case {
    std::string path;
    long follow;
    Failure failure;
    std::string body;
  } cases[] = {
      {"/a", 2, Failure::None, "end"},
      {"/a", 1, Failure::Other, ""},  // one redirect too many
      {"/away", 5, Failure::Other, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " following " + std::to_string(c.follow));
    auto req = plain(s.url(c.path));
    req.follow = c.follow;
    Recorder r;
    const auto out = tovrin_transport::perform(req, r);
    EXPECT_EQ(out.failure, c.failure) << out.words;
    if (c.failure == Failure::None) {
      EXPECT_EQ(r.body, c.body);
    }
  }
}

TEST(Transport, EndsABodyOverItsLimitAndRefusesAStatedLengthOverItBeforeAnyByte) {
  Server s;
  const std::string big(100'000, 'x');
  s.http.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "stated length refused" : "counted");
    auto req = plain(s.url("/big"));
    req.max_body = 1000;
    // With this set, libcurl compares the stated length, 100000, with the limit of 1000 and gives
    // up before the body. Without it, on_write counts the blocks as they come, and both ways end
    // as TooLarge.
    req.refuse_declared_over = refuse;
    Recorder r;
    const auto out = tovrin_transport::perform(req, r);
    EXPECT_EQ(out.failure, Failure::TooLarge);
    // A block that would pass the limit is refused whole, not cut to fit, so the body may end well
    // short of 1000 bytes but never above.
    EXPECT_LE(r.body.size(), 1000u);
    EXPECT_EQ(out.received, r.body.size());
    if (refuse) {
      EXPECT_EQ(r.body, "");
    }
  }
  auto exact = plain(s.url("/big"));
  // A limit equal to the body's size lets it through: on_write refuses a block only when it is
  // longer than what is left, and the last one exactly fills it.
  exact.max_body = big.size();
  Recorder r;
  EXPECT_TRUE(tovrin_transport::perform(exact, r).ok());
  EXPECT_EQ(r.body, big);
}

TEST(Transport, TheListenerAndTheHeadTimerEndAnExchange) {
  Server s;
  std::atomic<bool> release = false;
  s.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    // Holds the answer back for about 5 seconds at most, 500 naps of 10 ms, so that a slow
    // exchange ends by its own rule and not by an answer. `release` cuts the wait short once both
    // slow exchanges are over.
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  s.http.Get("/fast", [](const httplib::Request&, httplib::Response& res) { res.set_content("body", "text/plain"); });

  auto timed = plain(s.url("/slow"));
  // on_progress compares the time since the start with this limit while no head has been seen, so
  // the exchange ends at the first progress call after 100 ms, long before the handler answers.
  timed.head = 100ms;
  Recorder waiting;
  EXPECT_EQ(tovrin_transport::perform(timed, waiting).failure, Failure::HeadTimeout);

  Recorder ticking;
  // Set before the exchange starts, so the first tick ends it. "/slow" sends nothing that early,
  // which is why no head may have been recorded.
  ticking.stop_ticking = true;
  const auto stopped = tovrin_transport::perform(plain(s.url("/slow")), ticking);
  EXPECT_EQ(stopped.failure, Failure::Stopped);
  EXPECT_TRUE(ticking.heads.empty());
  release = true;

  Recorder at_head;
  at_head.stop_at_head = true;
  const auto headed = tovrin_transport::perform(plain(s.url("/fast")), at_head);
  EXPECT_EQ(headed.failure, Failure::Stopped);
  // The head is filled in before the listener is asked about it, so an exchange stopped there
  // still reports its status.
  EXPECT_EQ(headed.head.status, 200);
  EXPECT_EQ(at_head.body, "");

  Recorder in_body;
  in_body.stop_in_body = true;
  const auto bodied = tovrin_transport::perform(plain(s.url("/fast")), in_body);
  EXPECT_EQ(bodied.failure, Failure::Stopped);
  // on_write adds a block to `received` only after the listener takes it, so the refused block
  // does not count, though the recorder has kept it.
  EXPECT_EQ(bodied.received, 0u);
}

TEST(Transport, VerifiesTheServerAndRefusesSchemesNotAllowed) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  tovrin_loopback_https::Servers servers(ca);
  servers.serve("/file", "secret");
  const auto url = servers.url("/file");
  const std::filesystem::path trusted = ca.ca_cert;

  // `ca_file` is a pointer that perform() reads during the call, so `trusted` has to outlive each
  // exchange that names it.
  tovrin_transport::Request req{.url = url, .user_agent = "transport-test", .ca_file = &trusted};
  Recorder ok;
  const auto out = tovrin_transport::perform(req, ok);
  ASSERT_TRUE(out.ok()) << out.words;
  EXPECT_EQ(ok.body, "secret");

  // The system's authorities know nothing of the test's.
  req.ca_file = nullptr;
  Recorder unknown;
  // The certificate check fails before any request is sent. failure_of gives that code no case of
  // its own, hence Other, and the empty body shows that "secret" was not handed over.
  EXPECT_EQ(tovrin_transport::perform(req, unknown).failure, Failure::Other);
  EXPECT_EQ(unknown.body, "");

  // Plain HTTP where only HTTPS is allowed.
  tovrin_transport::Request insecure{.url = servers.plain_url() + "/file", .user_agent = "transport-test"};
  Recorder refused;
  const auto no = tovrin_transport::perform(insecure, refused);
  EXPECT_EQ(no.failure, Failure::Other);
  // No response was read, so there is no status: the scheme is refused before libcurl connects.
  EXPECT_EQ(no.head.status, 0);
}

using tovrin_loopback_https::RawServer;

// One exchange for /file with a server that sends `at`'s bytes: straight, over TLS, or through a proxy's
// tunnel, as `kind` says.
tovrin_transport::Outcome exchange_with(const tovrin_loopback_https::BrokenHeadServer& at, RawServer::Kind kind,
                                        const std::filesystem::path& trusted, Recorder& r) {
  // The request's route holds a pointer to this, so it must live until perform() returns. For a
  // server without a proxy it stays unused, as the route is then left alone.
  const tovrin_transport::Proxy proxy{.url = at.proxy.value_or("")};
  tovrin_transport::Request req{.url = at.origin + "/file",
                                .user_agent = "transport-test",
                                .protocols = kind == RawServer::Kind::Plain ? "http" : "https",
                                .ca_file = &trusted};
  if (at.proxy) req.route = &proxy;
  return tovrin_transport::perform(req, r);
}

// A broken head fails the exchange with the cut-short sentence, or is judged by its status before any
// of its body reaches the listener: straight, over TLS, and through a proxy's tunnel.
TEST(Transport, AnAnswerCountsOnlyOnceItsFinalHeadIsJudged) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  const std::filesystem::path trusted = ca.ca_cert;
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    for (const auto& c : tovrin_loopback_https::BROKEN_HEADS) {
      const tovrin_loopback_https::BrokenHeadServer at(c, kind, {ca.cert, ca.key});
      ASSERT_TRUE(at.server.ok());
      SCOPED_TRACE(at.origin + ": " + std::string(c.name));
      Recorder r;
      const auto out = exchange_with(at, kind, trusted, r);
      EXPECT_FALSE(r.body_before_head);
      // A case with status 0 has a head that never ended. libcurl may report such a transfer as
      // done or as cut off, and perform() turns both into Receive with the same words as long as
      // no head was judged.
      if (c.status == 0) {
        EXPECT_EQ(out.failure, Failure::Receive);
        EXPECT_EQ(out.words, tovrin_transport::CUT_SHORT);
        EXPECT_FALSE(out.head_seen);
        EXPECT_TRUE(r.heads.empty());
        EXPECT_EQ(r.body, "");
      } else {
        // Exactly one head, so neither a second judgement nor an interim one slips in. How the
        // exchange ended is left open for these cases.
        EXPECT_EQ(r.heads, std::vector<long>{c.status});
        EXPECT_EQ(out.head.status, c.status);
      }
    }
  }
}

// A status is believed only once its line reads and libcurl read it the same: a garbled one fails the
// exchange before any head or body reaches the listener, and so does a head with a line longer than
// libcurl holds, each with its words; straight, over TLS, and through a proxy's tunnel.
TEST(Transport, AStatusLineThatDoesNotReadOrAHeadTooLongFailsTheExchange) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  const std::filesystem::path trusted = ca.ca_cert;
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    // The ASSERT_ inside returns from this lambda alone, so a server that fails to start costs one
    // case and the loops go on with the next.
    const auto refused = [&](std::string_view name, std::string_view bytes, std::string_view words) {
      const tovrin_loopback_https::BrokenHeadServer at(bytes, kind, {ca.cert, ca.key});
      ASSERT_TRUE(at.server.ok());
      SCOPED_TRACE(at.origin + ": " + std::string(name));
      Recorder r;
      const auto out = exchange_with(at, kind, trusted, r);
      EXPECT_EQ(out.failure, Failure::Receive);
      EXPECT_EQ(out.words, words);
      EXPECT_FALSE(out.head_seen);
      // Both ways clear the status: unreadable_status() sets it to 0, and perform() then does not
      // ask libcurl for its own reading; for a head too long, perform() clears it itself.
      EXPECT_EQ(out.head.status, 0);
      EXPECT_EQ(r.heads, std::vector<long>{});
      EXPECT_EQ(r.body, "");
      EXPECT_EQ(out.received, 0u);
    };
    for (const auto& c : tovrin_loopback_https::GARBLED_STATUSES)
      refused(c.name, c.bytes, tovrin_transport::UNREADABLE_STATUS);
    // libcurl reports such a line as out of memory. perform() reads that as a broken answer only
    // because the request had been sent and no head was judged.
    for (const auto& c : tovrin_loopback_https::overlong_heads())
      refused(c.name, c.bytes, tovrin_transport::HEAD_TOO_LONG);
  }
}

// What the reading takes: each version, no reason, an empty one or a long one, lines ended by LF alone, the
// interim heads libcurl skips, and a redirect libcurl follows to an answer of its own.
TEST(Transport, EveryStatusLineThatReadsIsJudgedByItsStatus) {
  // Kept in a string of its own because the cases hold views: built inside the table, it would be
  // gone before the loop reads it.
  const std::string reason_of_64k = "HTTP/1.1 503 " + std::string(64'000, 'R') + "\r\nContent-Length: 4\r\n\r\nbody";
  struct Case {
    std::string_view name;
    std::string_view bytes;
    long status;
  };
  // In the last case four interim heads come before the answer. on_header skips each one, as its
  // status lies from 100 to 199 and is not 101, and expects a status line again, so the recorder
  // sees only the 200.
  const Case cases[] = {
      {"HTTP/1.1 with a reason", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", 200},
      {"HTTP/1.0 without one, lines ended by LF", "HTTP/1.0 404\nContent-Length: 4\n\nbody", 404},
      {"HTTP/2 with an empty reason", "HTTP/2 204 \r\n\r\n", 204},
      {"a reason of many words", "HTTP/1.1 503 Service  Unavailable, try later\r\nContent-Length: 4\r\n\r\nbody", 503},
      {"the last status there is", "HTTP/1.1 599 Last\r\nContent-Length: 4\r\n\r\nbody", 599},
      {"a reason of 64 KB, within what libcurl holds", reason_of_64k, 503},
      {"interim heads of every kind libcurl skips",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
       "HTTP/1.1 199 Other\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody",
       200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawServer server([bytes = std::string(c.bytes)](std::string_view) { return bytes; });
    ASSERT_TRUE(server.ok());
    Recorder r;
    const auto out = tovrin_transport::perform(plain(server.origin() + "/file"), r);
    EXPECT_TRUE(out.ok()) << out.words;
    EXPECT_EQ(r.heads, std::vector<long>{c.status});
    EXPECT_EQ(out.head.status, c.status);
  }

  // A followed redirect's answer is read as the first one was: a garbled one fails.
  const RawServer server([](std::string_view request) -> std::string {
    const auto path = tovrin_loopback_https::request_path(request);
    if (path == "/a") return "HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n";
    if (path == "/b") return "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody";
    // Any other path gets this, among them the "/garbled" that the second server redirects to.
    // "HTTP/F.1" is none of the versions status_of takes, so the line has no status.
    return "HTTP/F.1 404 Not Found\r\nContent-Length: 4\r\n\r\npage";
  });
  ASSERT_TRUE(server.ok());
  auto followed = plain(server.origin() + "/a");
  followed.follow = 1;
  Recorder r;
  const auto out = tovrin_transport::perform(followed, r);
  EXPECT_TRUE(out.ok()) << out.words;
  // A status line after a judged head makes on_header start over, so both heads reach the
  // listener, each with its own status.
  EXPECT_EQ(r.heads, (std::vector<long>{302, 200}));
  EXPECT_EQ(r.body, "body");
  // Redirects to the first server, whose origin it reads through a reference at each request. That
  // server is declared earlier and so outlives this one.
  const RawServer garbled([&server](std::string_view) {
    return fmt::format("HTTP/1.1 302 Found\r\nLocation: {}/garbled\r\nContent-Length: 0\r\n\r\n", server.origin());
  });
  ASSERT_TRUE(garbled.ok());
  auto to_garbled = plain(garbled.origin() + "/a");
  to_garbled.follow = 1;
  Recorder g;
  const auto refused = tovrin_transport::perform(to_garbled, g);
  EXPECT_EQ(refused.words, tovrin_transport::UNREADABLE_STATUS);
  // The 302 was judged and shown before the next answer came, and what was shown is not taken
  // back: the recorder keeps it while the outcome reports the failure.
  EXPECT_EQ(g.heads, std::vector<long>{302});
  EXPECT_EQ(g.body, "");
}

// With a proxy on an address off loopback, in the environment and chosen: a hop the loopback rule takes
// goes straight to its server, the first as much as one libcurl follows itself; a bypass entry is
// matched as settings write it; and anything else goes through the proxy.
TEST(Transport, ALoopbackHopNeverReachesTheProxy) {
  // The proxy sends a plain request for files.example.test on to loopback, and refuses the rest.
  tovrin_loopback_https::ProxyOffLoopback net(
      tovrin_loopback_https::ProxyOffLoopback::direct, [&net](std::string_view request) {
        // A client sends a proxy the whole address in the request line, and that is what this
        // matches. The redirect then leads to loopback, a hop that libcurl takes without coming
        // back to perform().
        if (request.starts_with("GET http://files.example.test/"))
          return fmt::format("HTTP/1.1 302 Found\r\nLocation: {}/x\r\nContent-Length: 0\r\n\r\n", net.v6.origin());
        return tovrin_loopback_https::ProxyOffLoopback::refused(request);
      });
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer& v6 = net.v6;
  const RawServer& v4 = net.v4;
  const RawServer& proxy = net.proxy;
  using tovrin_test_support::ScopedEnv;
  ScopedEnv http_proxy("http_proxy", proxy.origin()), https_proxy("https_proxy", proxy.origin());
  // environment_bypass() reads both variables, so the upper-case one is cleared to leave this
  // entry as the whole list, whatever the tests were started with.
  ScopedEnv no_proxy("no_proxy", "*.internal.test"), no_proxy_upper("NO_PROXY", std::nullopt);
  const tovrin_transport::Proxy chosen{.url = proxy.origin(), .bypass = {"*.internal.test"}};
  const std::string internal = fmt::format("files.internal.test:{0}:127.0.0.1:{0}", v4.port());
  for (const tovrin_transport::Route route :
       {tovrin_transport::Route{&chosen}, tovrin_transport::Route{tovrin_transport::EnvironmentProxy{}}}) {
    SCOPED_TRACE(std::holds_alternative<tovrin_transport::EnvironmentProxy>(route) ? "from the environment" : "chosen");
    // The proxy's list grows over both routes, so each round compares against what it held at its
    // start.
    const auto asked = proxy.requests();
    for (const auto& url :
         {v6.origin() + "/x", v4.origin() + "/x", fmt::format("http://files.internal.test:{}/x", v4.port())}) {
      auto req = plain(url);
      req.route = route;
      req.connect_to = std::span(&internal, 1);
      Recorder r;
      const auto out = tovrin_transport::perform(req, r);
      EXPECT_TRUE(out.ok()) << url << ": " << out.words;
      EXPECT_EQ(r.body, "direct") << url;
    }
    EXPECT_EQ(proxy.requests(), asked) << "the proxy was asked";

    auto away = plain("http://files.example.test/x");
    away.route = route;
    away.follow = 1;
    Recorder followed;
    const auto out = tovrin_transport::perform(away, followed);
    EXPECT_TRUE(out.ok()) << out.words;
    EXPECT_EQ(followed.body, "direct");
    auto through = asked;
    through.push_back("GET http://files.example.test/x HTTP/1.1");
    EXPECT_EQ(proxy.requests(), through);

    auto secure = away;
    secure.url = "https://files.example.test/x";
    secure.protocols = "https";
    Recorder refused;
    EXPECT_FALSE(tovrin_transport::perform(secure, refused).ok());
    // For https a proxy is asked to open a tunnel, and this one refuses, so the exchange fails.
    // The CONNECT line proves that the request did take the proxy.
    EXPECT_EQ(proxy.requests().back(), "CONNECT files.example.test:443 HTTP/1.1");
  }
}

// A bypass list that holds "*" bypasses every host, wherever the "*" stands in it: with a proxy off
// loopback, in the environment and chosen, a name over https and one over plain HTTP go straight to
// their servers and nothing reaches the proxy. The environment's list is both variables'.
TEST(Transport, ABypassListHoldingAStarBypassesEveryHost) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  tovrin_loopback_https::ProxyOffLoopback net;
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer named(tovrin_loopback_https::ProxyOffLoopback::direct, RawServer::Kind::Tls, {ca.cert, ca.key});
  ASSERT_TRUE(named.ok());
  const RawServer& proxy = net.proxy;
  const std::filesystem::path trusted = ca.ca_cert;
  using tovrin_test_support::ScopedEnv;
  ScopedEnv http_proxy("http_proxy", proxy.origin()), https_proxy("https_proxy", proxy.origin());
  ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  const std::string elsewhere = fmt::format("files.example.test:{0}:127.0.0.1:{0}", net.v4.port());
  // Each spelling is split at commas and blanks before it is searched, so "files.internal.test, *"
  // gives two pieces, and one of them being "*" makes no_proxy() return "*" alone.
  for (const std::string spelling : {"*", " * ", "*,files.internal.test", "files.internal.test, *", "*.corp,*"}) {
    ScopedEnv no_proxy("no_proxy", spelling);
    const tovrin_transport::Proxy chosen{.url = proxy.origin(), .bypass = {spelling}};
    for (const tovrin_transport::Route route :
         {tovrin_transport::Route{&chosen}, tovrin_transport::Route{tovrin_transport::EnvironmentProxy{}}}) {
      SCOPED_TRACE(fmt::format(
          "\"{}\" {}", spelling,
          std::holds_alternative<tovrin_transport::EnvironmentProxy>(route) ? "in the environment" : "chosen"));
      // is_loopback takes neither https nor the name "localhost", so this request keeps its route,
      // and the added loopback addresses do not match the name. Only the star keeps it off the
      // proxy.
      tovrin_transport::Request secure{.url = fmt::format("https://localhost:{}/x", named.port()),
                                       .user_agent = "transport-test",
                                       .route = route,
                                       .ca_file = &trusted};
      Recorder over_tls;
      const auto out = tovrin_transport::perform(secure, over_tls);
      EXPECT_TRUE(out.ok()) << out.words;
      EXPECT_EQ(over_tls.body, "direct");

      auto clear = plain(fmt::format("http://files.example.test:{}/x", net.v4.port()));
      clear.route = route;
      clear.connect_to = std::span(&elsewhere, 1);
      Recorder in_clear;
      EXPECT_TRUE(tovrin_transport::perform(clear, in_clear).ok());
      EXPECT_EQ(in_clear.body, "direct");
    }
  }

  // The environment's list holds what either variable lists, each entry once, so that a host either
  // lists goes straight to its server, whatever the other says.
  {
    ScopedEnv lower("no_proxy", " a.test, b.test\t"), upper("NO_PROXY", "b.test,,c.test *.d.test");
    // The lower-case variable's entries come first. The second "b.test" and the empty piece
    // between the two commas are dropped, and "*.d.test" stays as written, since only no_proxy()
    // respells entries for libcurl.
    EXPECT_EQ(tovrin_transport::environment_bypass(),
              (std::vector<std::string>{"a.test", "b.test", "c.test", "*.d.test"}));
  }
  for (const auto& c : tovrin_loopback_https::BYPASSES_OF_LOCALHOST) {
    SCOPED_TRACE(tovrin_loopback_https::describe(c));
    const tovrin_loopback_https::ScopedBypass bypass(c);
    tovrin_transport::Request secure{.url = fmt::format("https://localhost:{}/x", named.port()),
                                     .user_agent = "transport-test",
                                     .route = tovrin_transport::EnvironmentProxy{},
                                     .ca_file = &trusted};
    Recorder over_tls;
    const auto out = tovrin_transport::perform(secure, over_tls);
    EXPECT_TRUE(out.ok()) << out.words;
    EXPECT_EQ(over_tls.body, "direct");
    // The other lists name only some hosts, so the request below would rightly go to the proxy and
    // spoil the count at the end.
    if (!c.every_host) continue;
    secure.url = "https://files.example.test/x";
    Recorder away;
    // No server stands behind this name, so the exchange fails either way. What counts is that the
    // proxy was not asked, which the last check shows.
    EXPECT_FALSE(tovrin_transport::perform(secure, away).ok());
  }
  // Checked once for the whole test: the list only grows, so a single request from any exchange
  // above would still be in it.
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
}

}  // namespace transport_test
