#include "tovrin_transport/transport.hpp"

#include <gtest/gtest.h>
#include <tovrin_loopback_https/loopback_https.hpp>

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
  int port = http.bind_to_any_port("127.0.0.1");
  std::thread thread{[this] { http.listen_after_bind(); }};
  Server() {
    while (!http.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~Server() {
    http.stop();
    thread.join();
  }
  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port, path); }
};

// Collects what the exchange shows; stops where a test says.
struct Recorder : tovrin_transport::Listener {
  std::vector<long> heads;
  std::string body;
  bool stop_at_head = false;
  bool stop_in_body = false;
  std::atomic<bool> stop_ticking = false;
  bool on_head(const tovrin_transport::Head& head) override {
    heads.push_back(head.status);
    return !stop_at_head;
  }
  bool on_body(const tovrin_transport::Head&, std::string_view block) override {
    body.append(block);
    return !stop_in_body;
  }
  bool on_tick() override { return !stop_ticking; }
};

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
  EXPECT_EQ(out.head.get("x-padded"), "Mixed Value");
  EXPECT_EQ(out.head.get("location"), "/there?x=1");
}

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
    req.refuse_declared_over = refuse;
    Recorder r;
    const auto out = tovrin_transport::perform(req, r);
    EXPECT_EQ(out.failure, Failure::TooLarge);
    EXPECT_LE(r.body.size(), 1000u);
    EXPECT_EQ(out.received, r.body.size());
    if (refuse) {
      EXPECT_EQ(r.body, "");
    }
  }
  auto exact = plain(s.url("/big"));
  exact.max_body = big.size();
  Recorder r;
  EXPECT_TRUE(tovrin_transport::perform(exact, r).ok());
  EXPECT_EQ(r.body, big);
}

TEST(Transport, TheListenerAndTheHeadTimerEndAnExchange) {
  Server s;
  std::atomic<bool> release = false;
  s.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  s.http.Get("/fast", [](const httplib::Request&, httplib::Response& res) { res.set_content("body", "text/plain"); });

  auto timed = plain(s.url("/slow"));
  timed.head = 100ms;
  Recorder waiting;
  EXPECT_EQ(tovrin_transport::perform(timed, waiting).failure, Failure::HeadTimeout);

  Recorder ticking;
  ticking.stop_ticking = true;
  const auto stopped = tovrin_transport::perform(plain(s.url("/slow")), ticking);
  EXPECT_EQ(stopped.failure, Failure::Stopped);
  EXPECT_TRUE(ticking.heads.empty());
  release = true;

  Recorder at_head;
  at_head.stop_at_head = true;
  const auto headed = tovrin_transport::perform(plain(s.url("/fast")), at_head);
  EXPECT_EQ(headed.failure, Failure::Stopped);
  EXPECT_EQ(headed.head.status, 200);
  EXPECT_EQ(at_head.body, "");

  Recorder in_body;
  in_body.stop_in_body = true;
  const auto bodied = tovrin_transport::perform(plain(s.url("/fast")), in_body);
  EXPECT_EQ(bodied.failure, Failure::Stopped);
  EXPECT_EQ(bodied.received, 0u);
}

TEST(Transport, VerifiesTheServerAndRefusesSchemesNotAllowed) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  tovrin_loopback_https::Servers servers(ca);
  servers.serve("/file", "secret");
  const auto url = servers.url("/file");
  const std::filesystem::path trusted = ca.ca_cert;

  tovrin_transport::Request req{.url = url, .user_agent = "transport-test", .ca_file = &trusted};
  Recorder ok;
  const auto out = tovrin_transport::perform(req, ok);
  ASSERT_TRUE(out.ok()) << out.words;
  EXPECT_EQ(ok.body, "secret");

  // The system's authorities know nothing of the test's.
  req.ca_file = nullptr;
  Recorder unknown;
  EXPECT_EQ(tovrin_transport::perform(req, unknown).failure, Failure::Other);
  EXPECT_EQ(unknown.body, "");

  // Plain HTTP where only HTTPS is allowed.
  tovrin_transport::Request insecure{.url = servers.plain_url() + "/file", .user_agent = "transport-test"};
  Recorder refused;
  const auto no = tovrin_transport::perform(insecure, refused);
  EXPECT_EQ(no.failure, Failure::Other);
  EXPECT_EQ(no.head.status, 0);
}

}  // namespace transport_test
