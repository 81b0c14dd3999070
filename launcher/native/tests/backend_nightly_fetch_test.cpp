/*
 * Runs the nightly fetch against three in-process servers: a TLS one acting as the code host's
 * API, a TLS one holding downloads, and a plain-HTTP one on loopback. The fixture registers the
 * routes and starts the servers before a test body runs; a test then builds a client, fetches one
 * address and compares the body or the exact failure message. Requests logged by the handlers show
 * what was sent and with which Authorization header, so a test can also prove that nothing was
 * sent. The clock is fixed, which makes retry times exact numbers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tovrin_loopback_https/loopback_urls.hpp>

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <vector>

#include "developer_channel/fetch.hpp"
#include "http_peers.hpp"
#include "palevo_launcher_native/source/github_api.hpp"

namespace backend_nightly_fetch_test {

namespace {

namespace dc = palevo_launcher_native::backend::developer_channel;
namespace http = palevo_launcher_native::http;
namespace gb = palevo_launcher_native::github_budget;
namespace github_api = palevo_launcher_native::github_api;
using namespace std::chrono_literals;

// The clock handed to the fetch, 15 Jan 2027 08:00:00 GMT. The dated retry-after case below names
// 09:00:00 of that day and so expects 1'800'003'600, one hour more; changing this value means
// changing that date too.
constexpr std::int64_t NOW = 1'800'000'000;
// The default byte cap. The cap test asks for 64 and 65 bytes and its expected messages spell out
// 64, so those literals have to change together with this one.
constexpr std::uint64_t CAP = 64;

// Every request a server saw: its path and its Authorization header.
struct Seen {
  // Handlers add entries on the server's threads while the test thread reads them, so both sides
  // take this lock.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> requests;
  void add(const httplib::Request& req) {
    std::lock_guard lock(mutex);
    requests.emplace_back(req.path, req.get_header_value("Authorization"));
  }
  // Returns a copy, so a caller can index or loop over the entries after the lock is released,
  // even if a handler adds more meanwhile.
  std::vector<std::pair<std::string, std::string>> all() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

struct NightlyFetch : ::testing::Test {
  // One certificate authority serves the whole suite. It has to exist before a fixture object is
  // built, because the TLS servers below dereference it in their initializers; SetUpTestSuite runs
  // early enough for that.
  static inline http_peers::TestCa* ca = nullptr;
  static void SetUpTestSuite() { ca = new http_peers::TestCa; }
  static void TearDownTestSuite() {
    delete ca;
    ca = nullptr;
  }

  http_peers::Server api{*ca};        // the code host's API
  http_peers::Server files{*ca};      // where its downloads live
  http_peers::Server loopback;        // a plain-HTTP fixture
  Seen api_seen, files_seen, loopback_seen;

  void SetUp() override {
    ASSERT_TRUE(ca->ok);
    // The 41 sent here is read back by the token test as the host's own remaining figure.
    api->Get("/repos/build", [this](const httplib::Request& req, httplib::Response& res) {
      api_seen.add(req);
      res.set_header("x-ratelimit-remaining", "41");
      res.set_header("x-ratelimit-reset", std::to_string(NOW + 900));
      res.set_content("descriptor", "application/json");
    });
    // The target is worked out when the request is served, not when the route is registered: the
    // files server is started further down, and its address is needed only then.
    api->Get("/repos/moved", [this](const httplib::Request& req, httplib::Response& res) {
      api_seen.add(req);
      res.set_redirect(files.url("/final"));
    });
    api.start();
    // Counts down one redirect per request. /hop/3 answers with "2", "1" and "0" in turn and then
    // the body, which makes three redirects and four requests.
    files->Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      files_seen.add(req);
      const int n = std::stoi(req.matches[1]);
      if (n == 0)
        res.set_content("arrived", "text/plain");
      else
        res.set_redirect(std::to_string(n - 1));  // relative to /hop/
    });
    files->Get("/final", [this](const httplib::Request& req, httplib::Response& res) {
      files_seen.add(req);
      res.set_content("arrived", "text/plain");
    });
    // A step down from HTTPS to plain HTTP. Its target is a loopback address that may be fetched
    // directly, so a refusal here comes from the downgrade and not from the address.
    files->Get("/insecure", [this](const httplib::Request& req, httplib::Response& res) {
      files_seen.add(req);
      res.set_redirect(loopback.url("/plain"));
    });
    files.start();
    // The same countdown, but with absolute addresses in Location.
    loopback->Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      loopback_seen.add(req);
      const int n = std::stoi(req.matches[1]);
      if (n == 0)
        res.set_content("arrived", "text/plain");
      else
        res.set_redirect(loopback.url("/hop/" + std::to_string(n - 1)));
    });
    loopback->Get("/plain", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
    // Without x it redirects to a sibling name, with x it echoes the value and the path. The
    // second form lets a test see that a redirect's query arrived and on which path.
    loopback->Get("/a/b/c.json", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_param("x"))
        res.set_content("query " + req.get_param_value("x") + " at " + req.path, "text/plain");
      else
        res.set_redirect("next.json");
    });
    // Redirects with a query alone. Resolved rightly, the path stays and the next request is
    // /a/b/d.json?x=1, which takes the echo branch; a lost query would redirect again.
    loopback->Get("/a/b/d.json", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_param("x"))
        res.set_content("query " + req.get_param_value("x") + " at " + req.path, "text/plain");
      else
        res.set_redirect("?x=1");
    });
    // Sleeps well beyond the 200ms limit that the time-out test sets for it.
    loopback->Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(800ms);
      res.set_content("late", "text/plain");
    });
    loopback->Get("/a/b/next.json", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("sibling " + req.path, "text/plain");
    });
    // Sends whatever Location the test passes in "to", unaltered. The status is set by hand
    // because set_redirect would write a Location, and leaving "to" out must give a 302 that has
    // none.
    loopback->Get("/a/redirect", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      if (req.has_param("to")) res.set_header("Location", req.get_param_value("to"));
    });
    // set_content sends a Content-Length, so the client knows the size before it reads the body.
    loopback->Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // Chunked transfer carries no Content-Length, so the excess can be noticed only while the body
    // is being read.
    loopback->Get(R"(/stream/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_chunked_content_provider("application/octet-stream", [n](std::size_t, httplib::DataSink& sink) {
        const std::string body(n, 'x');
        sink.write(body.data(), body.size());
        sink.done();
        return true;
      });
    });
    // Answers with the status in the path and copies just those back-off headers that the query
    // names; one left out of the query is not sent at all.
    loopback->Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      for (const auto& name : {"retry-after", "x-ratelimit-remaining", "x-ratelimit-reset"})
        if (req.has_param(name)) res.set_header(name, req.get_param_value(name));
    });
    loopback.start();
  }

  // Builds a client whose API origin is the api server; requests to other servers count as
  // downloads. The server must already be started, since its address is read here. budget_limit is
  // the number of requests allowed without a token, so 0 gives a budget that is spent from the
  // start.
  github_api::Api client(std::optional<std::string> token, std::int64_t budget_limit = 5) {
    http_peers::CleanEnv env(std::move(token));
    http::Options options;
    // Trusts the suite's own authority; without it the TLS servers' certificates would not verify.
    options.ca_file = ca->ca_cert;
    return github_api::Api::with_budget(
        github_api::Api::create(http::Http::create(std::move(options)), {.origin = api.url("")}),
        gb::GitHubBudget(std::nullopt, budget_limit));
  }

  // The result has three outcomes: a failure, an empty optional for a 404, or the body. Hence the
  // double dereference in tests that read the text.
  static std::expected<std::optional<std::string>, dc::NightlyFetchFailure> get(const github_api::Api& c,
                                                                                const std::string& url,
                                                                                std::uint64_t cap = CAP,
                                                                                std::chrono::nanoseconds limit = 10s) {
    return dc::nightly_get(c, url, cap, limit, [] { return NOW; });
  }
};

// Reduces a result to one comparable string. A 404 also gives "(fetched)", because an empty
// optional is still a success, so tests that care about the body have to read it themselves.
std::string message(const std::expected<std::optional<std::string>, dc::NightlyFetchFailure>& got) {
  return got ? std::string("(fetched)") : got.error().message;
}

TEST_F(NightlyFetch, TheTokenGoesOnlyToTheApiAndOnlyOnTheFirstHop) {
  const auto c = client("secret-token");
  auto got = get(c, api.url("/repos/build"));
  ASSERT_TRUE(got) << message(got);
  EXPECT_EQ(**got, "descriptor");
  ASSERT_EQ(api_seen.all().size(), 1u);
  EXPECT_EQ(api_seen.all()[0].second, "Bearer secret-token");
  // With a token the budget is not spent, but the host's figures are kept.
  EXPECT_TRUE(c.budget().state().asked.empty());
  ASSERT_TRUE(c.budget().state().github);
  EXPECT_EQ(c.budget().state().github->first, 41);

  // A redirect away from the API is refused before anything else is asked.
  auto moved = get(c, api.url("/repos/moved"));
  // The target is a working HTTPS address, so it is the API's redirect as such that is refused;
  // the empty log next shows the target was never asked.
  EXPECT_EQ(message(moved), "Nightly resource refused redirect (HTTP 302)");
  EXPECT_TRUE(files_seen.all().empty());

  // Downloads off the API, redirects included, never carry it.
  auto files_got = get(c, files.url("/hop/3"));
  ASSERT_TRUE(files_got) << message(files_got);
  EXPECT_EQ(**files_got, "arrived");
  // Four entries, for hops 3, 2, 1 and 0, so the header check below covers the first request as
  // well as the redirected ones.
  ASSERT_EQ(files_seen.all().size(), 4u);
  for (const auto& [path, authorization] : files_seen.all()) EXPECT_EQ(authorization, "") << path;
}

TEST_F(NightlyFetch, WithoutATokenTheApiSpendsTheBudgetAndASpentBudgetSendsNothing) {
  // A limit of 0 is refused locally. The failure carries the budget flag and no retry time, and
  // the API's log stays empty.
  const auto spent = client(std::nullopt, 0);
  auto refused = get(spent, api.url("/repos/build"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The launcher's GitHub budget is spent for now.");
  EXPECT_TRUE(refused.error().budget_spent);
  EXPECT_FALSE(refused.error().retry_at);
  EXPECT_TRUE(api_seen.all().empty());

  const auto open = client(std::nullopt, 5);
  auto got = get(open, api.url("/repos/build"));
  ASSERT_TRUE(got) << message(got);
  EXPECT_EQ(open.budget().state().asked.size(), 1u);
  // Entry 0 belongs to the second client, as the first one sent nothing.
  EXPECT_EQ(api_seen.all().at(0).second, "");
  // Other hosts cost nothing.
  ASSERT_TRUE(get(open, files.url("/final")));
  EXPECT_EQ(open.budget().state().asked.size(), 1u);
}

TEST_F(NightlyFetch, OnlyHttpsOrAnExplicitLoopbackFixtureIsFetched) {
  const auto c = client(std::nullopt);
  const std::string port = std::to_string(loopback.port());
  const std::string https_only = "Nightly resources must use HTTPS or an explicit loopback fixture";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1:" + port + "/plain", "(fetched)"},
      {"http://localhost:" + port + "/plain", https_only},
      {"http://127.0.0.1/plain", https_only},
      {"http://example.invalid:" + port + "/plain", https_only},
      {"ftp://127.0.0.1:" + port + "/plain", https_only},
      {"https://user@127.0.0.1:" + std::to_string(files.port()) + "/final",
       "Nightly resource URLs must not contain credentials"},
      {"not a url", "Invalid Nightly resource URL"},
      {"https:///final", "Invalid Nightly resource URL"},
      // Read as the transport reads an address: a scheme needs a "/" after its ":", and one slash opens the server.
      {"mailto:someone@example.invalid", "Invalid Nightly resource URL"},
      {"https:/127.0.0.1:" + std::to_string(files.port()) + "/final", "(fetched)"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(message(get(c, url)), expected) << url;
}

// The loopback table: a plain address it refuses is refused before any request (or does not read as
// an address), and one it takes is sent (nothing answers there).
TEST_F(NightlyFetch, PlainHttpGoesOnlyWhereTheLoopbackTableSays) {
  const auto c = client(std::nullopt);
  const std::string https_only = "Nightly resources must use HTTPS or an explicit loopback fixture";
  for (const auto& [url, loopback] : tovrin_loopback_https::LOOPBACK_URLS) {
    // The table also has HTTPS rows, which the plain-HTTP rule does not govern.
    if (url.starts_with("https://")) continue;
    const std::string said = message(get(c, std::string(url)));
    // An accepted address still fails to connect, so the test asks only that the failure is a
    // different one from the rule's refusal.
    if (loopback) EXPECT_NE(said, https_only) << url;
    else EXPECT_THAT(said, testing::AnyOf(https_only, "Invalid Nightly resource URL")) << url;
  }
}

TEST_F(NightlyFetch, RedirectsAreCheckedHopByHop) {
  const auto c = client(std::nullopt);
  const auto loop = [&](std::string_view path) { return loopback.url(path); };
  // Percent-encodes the location, so that its own "?", "&" or "#" stays inside the "to" value
  // instead of splitting the outer address.
  const auto where = [&](std::string location) {
    return loop("/a/redirect?to=") + httplib::detail::encode_query_param(location);
  };
  EXPECT_EQ(message(get(c, loop("/hop/3"))), "(fetched)");
  // Three redirects are followed and the fourth is refused: from /hop/4 the fetch reaches 3, 2 and
  // 1, and the redirect sent by /hop/1 is one too many.
  EXPECT_EQ(message(get(c, loop("/hop/4"))), "Nightly resource refused redirect (HTTP 302)");
  EXPECT_EQ(message(get(c, files.url("/hop/4"))), "Nightly resource refused redirect (HTTP 302)");
  EXPECT_EQ(message(get(c, files.url("/insecure"))), "Nightly redirect must retain HTTPS");
  EXPECT_EQ(message(get(c, loop("/a/redirect"))), "Nightly redirect has no Location");
  EXPECT_EQ(message(get(c, where("next.json#part"))), "Invalid Nightly redirect URL");
  EXPECT_EQ(message(get(c, where("..\\next.json"))), "Invalid Nightly redirect URL");
  // A location starting with "//" takes the current scheme, here plain HTTP, and so names a host
  // that plain HTTP may not reach.
  EXPECT_EQ(message(get(c, where("//example.invalid/x"))), "Nightly redirect must retain HTTPS");
  // From loopback, plain HTTP goes on only to what the loopback rule takes; the scheme is read in any case.
  const std::string port = std::to_string(loopback.port());
  for (const auto& away :
       {"http://10.200.0.1:" + port + "/plain", "//10.200.0.1:" + port + "/plain", "http://127.1:" + port + "/plain",
        "http://localhost:" + port + "/plain", "HTTP://127.0.0.1:" + port + "/plain"})
    EXPECT_EQ(message(get(c, where(away))), "Nightly redirect must retain HTTPS") << away;
  EXPECT_EQ(get(c, where("//127.0.0.1:" + port + "/plain")).value().value(), "plain");
  EXPECT_EQ(get(c, where("HTTPS://127.0.0.1:" + std::to_string(files.port()) + "/final")).value().value(), "arrived");

  // Relative locations resolve against the current address.
  EXPECT_EQ(get(c, loop("/a/b/c.json")).value().value(), "sibling /a/b/next.json");
  EXPECT_EQ(get(c, loop("/a/b/d.json")).value().value(), "query 1 at /a/b/d.json");
  // The base is /a/redirect, whose folder is /a/, so "b/next.json" becomes /a/b/next.json.
  EXPECT_EQ(get(c, where("b/next.json")).value().value(), "sibling /a/b/next.json");
  EXPECT_EQ(get(c, where("/a/b/c.json?x=abs")).value().value(), "query abs at /a/b/c.json");
}

TEST_F(NightlyFetch, TheByteCapHoldsWithAndWithoutADeclaredLength) {
  const auto c = client(std::nullopt);
  const auto loop = [&](std::string path) { return loopback.url(path); };
  // The cap is inclusive: 64 bytes pass and 65 fail. The two routes fail with different messages,
  // the first for a declared length and the second for a body that outgrew the cap while being
  // read.
  EXPECT_EQ(get(c, loop("/size/64")).value().value().size(), CAP);
  EXPECT_EQ(message(get(c, loop("/size/65"))), "Nightly resource sent more than 64 bytes");
  EXPECT_EQ(get(c, loop("/stream/64")).value().value().size(), CAP);
  EXPECT_EQ(message(get(c, loop("/stream/65"))), "unreadable Nightly answer (the answer is larger than 64 bytes)");
}

TEST_F(NightlyFetch, StatusesAndServerBackOff) {
  const auto c = client(std::nullopt);
  const auto status = [&](std::string query) { return get(c, loopback.url("/status/" + query)); };
  // A missing resource is a success without a body, not a failure.
  auto missing = status("404");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  struct Case {
    std::string query;
    std::optional<std::int64_t> retry_at;
  };
  // With both a retry-after and a reset time, the later one wins: 30 against 500 gives NOW + 500,
  // 900 against 500 gives NOW + 900. A 429, or a 403 with no requests remaining, falls back to 60
  // seconds. A plain 403 sets no time, and a reset time is ignored while requests remain.
  const std::vector<Case> cases = {
      {"429", NOW + 60},
      {"403", std::nullopt},
      {"403?retry-after=30", NOW + 30},
      {"429?retry-after=Thu,%2015%20Jan%202027%2009:00:00%20GMT", 1'800'003'600},
      {"403?x-ratelimit-remaining=0", NOW + 60},
      {"403?x-ratelimit-remaining=0&retry-after=30&x-ratelimit-reset=" + std::to_string(NOW + 500), NOW + 500},
      {"429?x-ratelimit-remaining=0&retry-after=900&x-ratelimit-reset=" + std::to_string(NOW + 500), NOW + 900},
      {"403?x-ratelimit-remaining=3&x-ratelimit-reset=" + std::to_string(NOW + 500), std::nullopt},
  };
  for (const auto& [query, retry_at] : cases) {
    auto got = status(query);
    ASSERT_FALSE(got) << query;
    EXPECT_EQ(got.error().message, fmt::format("Nightly resource answered HTTP {}", query.substr(0, 3))) << query;
    EXPECT_EQ(got.error().retry_at, retry_at) << query;
    EXPECT_FALSE(got.error().budget_spent);
  }
  // The same header that delays a 403 is ignored on a 500.
  auto broken = status("500?retry-after=30");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "Nightly resource answered HTTP 500");
  EXPECT_FALSE(broken.error().retry_at);
}

TEST_F(NightlyFetch, TheTimeOutCoversTheWholeFetch) {
  const auto c = client(std::nullopt);
  // With no time at all even a route that answers at once is reported as timed out.
  EXPECT_EQ(message(get(c, loopback.url("/plain"), CAP, 0s)), "Nightly request timed out");
  auto slow = get(c, loopback.url("/slow"), CAP, 200ms);
  ASSERT_FALSE(slow);
  // Either wording is accepted, since the limit can surface as a failed transfer or as the fetch's
  // own time-out.
  EXPECT_TRUE(slow.error().message.starts_with("couldn't reach Nightly resource (") ||
              slow.error().message == "Nightly request timed out")
      << slow.error().message;
}

// The verification's own fetch keeps the budget's verdict, so that nothing is published for it.
TEST_F(NightlyFetch, TheVerificationFetchCarriesTheBudgetVerdict) {
  const auto fetch = dc::nightly_fetch(client(std::nullopt, 0), [] { return NOW; });
  auto got = fetch(api.url("/repos/build"), CAP, 30);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().budget_spent);
  // The budget of 0 does not stop this one, because the loopback server is not the API.
  auto plain = fetch(loopback.url("/plain"), CAP, 30);
  ASSERT_TRUE(plain);
  EXPECT_EQ(**plain, "plain");
}

}  // namespace

}  // namespace backend_nightly_fetch_test
