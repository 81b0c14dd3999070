/*
 * Exercises the update client over real sockets: text fetches, resumable downloads checked by
 * digest, redirect rules and the choice of proxy. Most tests register handlers on a TestServer,
 * start it, drive a Client and then compare the outcome with the Range headers the server recorded
 * and the waits the client asked for. Client swaps the real sleep for a recorder, so retry
 * schedules can be asserted without spending the time. Raw listeners stand in where the exact
 * bytes of an answer or a proxy's request line matter, and nginx serves as an independent peer for
 * resuming.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <tovrin_loopback_https/loopback_urls.hpp>
#include <tovrin_loopback_https/private_network.hpp>
#include <tovrin_loopback_https/raw_server.hpp>
#include <tovrin_loopback_https/test_ca.hpp>
#include <tovrin_transport/transport.hpp>
#include <tovrin_transport/url.hpp>
#include <tovrin_test_support/planted.hpp>
#include <tovrin_test_support/wait.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "http_server.hpp"
#include <tovrin_test_support/log_capture.hpp>
#include "tovrin_update/http.hpp"
#include "tovrin_update/proxy.hpp"

namespace http_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update::http;
using namespace std::chrono_literals;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using update_test::TestServer;

// Byte i is 'a' plus 7i modulo 26, so the text starts a, h, o, v, c and repeats after 26 bytes. A
// piece written at an offset that is wrong by anything but a multiple of 26 changes the content,
// and so the digest.
std::string payload(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

// Hashes with the client's own sha256_file, by way of a temporary file. The Sha256 test below
// compares that function with openssl, which is what gives the digests used here their weight.
std::string sha_of(std::string_view bytes) {
  TempDir d;
  const auto p = d.write("x", bytes);
  return sha256_file(p).value();
}

// A client for the test servers: their certificate authority, no proxy, waits only recorded.
struct Client {
  std::vector<std::chrono::milliseconds> slept;
  // Runs inside the client's wait, just after the wait is recorded, so a test can pause or cancel
  // at exactly that moment. It may be left empty.
  std::function<void()> on_sleep;
  // The sleep hook captures this, so a Client must stay where it was built: in a copy the hook
  // would still write to the first object. The two members above are declared first because the
  // hook uses them, and so they outlive http.
  Http http{Options{.user_agent = "Palevo-Launcher/SelfUpdate",
                    .ca_file = update_test::TestCa::get().ca,
                    .pick_proxy = [] { return std::nullopt; },
                    .sleep =
                        [this](std::chrono::milliseconds d) {
                          slept.push_back(d);
                          if (on_sleep) on_sleep();
                        },
                    .timeouts = {.body_idle = 1000ms}}};
  std::chrono::milliseconds total_sleep() const {
    std::chrono::milliseconds t{0};
    for (auto s : slept) t += s;
    return t;
  }
};

// Serves `body` with Range support, as a well-behaved release host does.
void serve_file(TestServer& server, const std::string& path, std::string body) {
  // The handler keeps its own copy of the body because it runs long after this function returns.
  // It holds the server by reference, which works since that server owns the handler.
  server.server().Get(path, [&server, body](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    update_test::own_ranges(req);
    const auto range = req.get_header_value("Range");
    if (range.starts_with("bytes=")) {
      // Only the start of the range is read: for "bytes=1000-" substr(6) gives "1000-" and stoull
      // stops at the dash, yielding 1000. An end position after the dash would be ignored.
      const auto from = std::stoull(range.substr(6));
      // A start equal to the size is already out of range, as positions count from 0:
      // "bytes=5000-" on a 5000-byte body gets 416. That is what a client holding a complete part
      // of unknown size meets.
      if (from >= body.size()) {
        res.status = 416;
        return;
      }
      res.status = 206;
      // The end position is inclusive, hence the minus one: from 1000 in 600000 bytes gives "bytes
      // 1000-599999/600000".
      res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", from, body.size() - 1, body.size()));
      res.set_content(body.substr(from), "application/octet-stream");
      return;
    }
    res.status = 200;
    res.set_content(body, "application/octet-stream");
  });
}

// Plain HTTP goes only where the loopback table says: a plain address it refuses is refused before any
// request, and one it takes is sent (nothing answers there).
TEST(UrlRules, PlainHttpOnlyWhereTheLoopbackTableSays) {
  Client c;
  for (const auto& [url, loopback] : tovrin_loopback_https::LOOPBACK_URLS) {
    if (url.starts_with("https://")) continue;
    const auto got = c.http.get_text(std::string(url));
    // The error's kind tells the two outcomes apart. An address that was let through may fail as
    // well, since nothing listens there, but not with PlainHttp.
    EXPECT_EQ(!got && got.error().kind == ErrorKind::PlainHttp, !loopback) << url;
  }
}

TEST(UrlRules, PartPath) {
  // The listed size is part of the name, so a part begun for one size is not taken up for a
  // release of another; 0 is used when no size is listed. A path without a file name still gets a
  // usable part name, ".0.part".
  EXPECT_EQ(part_path("/d/X.dmg", 1234), fs::path("/d/X.dmg.1234.part"));
  EXPECT_EQ(part_path("/d/", 0), fs::path("/d/.0.part"));
}

TEST(Sha256, MatchesTheOpensslCommand) {
  TempDir dir;
  const auto file = dir.write("f", payload(100'000));
  std::string out(256, '\0');
  FILE* p = ::popen(fmt::format("openssl dgst -sha256 -r '{}'", file.string()).c_str(), "r");
  // With -r openssl prints the digest first and the file name after it, so the first 64 characters
  // are the hex digest. The buffer is cut to what was read.
  out.resize(std::fread(out.data(), 1, out.size(), p));
  ::pclose(p);
  EXPECT_EQ(sha256_file(file).value(), out.substr(0, 64));
  EXPECT_THAT(sha256_file(dir / "missing").error().text, testing::StartsWith("couldn't read " + (dir / "missing").string() + " (No such"));
}

TEST(GetText, AnswersAndLimits) {
  TestServer server(true);
  server.server().Get("/sums", [](const httplib::Request&, httplib::Response& res) { res.set_content("abc  x.dmg\n", "text/plain"); });
  server.server().Get("/boom", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  // One byte past the limit, while /exact below sends the limit itself: together they pin the
  // bound as inclusive.
  server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(MAX_TEXT_BYTES + 1, 'a'), "text/plain");
  });
  server.server().Get("/exact", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(MAX_TEXT_BYTES, 'a'), "text/plain");
  });
  // Neither 0xFF nor 0xFE can occur in UTF-8, so this body is no text and must come back as an
  // error, not as a string.
  server.server().Get("/binary", [](const httplib::Request&, httplib::Response& res) { res.set_content("\xFF\xFE", "text/plain"); });
  server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/sums"); });
  // The target is a loopback address, which plain HTTP may reach when asked directly; it is
  // refused here because the chain began with https. Nothing has to listen on port 9, as the
  // refusal comes before a connection.
  server.server().Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:9/sums");
  });
  server.start();
  Client c;
  const auto h = fmt::format("localhost:{}", server.port());
  EXPECT_EQ(c.http.get_text(server.url("/sums")).value(), "abc  x.dmg\n");
  EXPECT_EQ(c.http.get_text(server.url("/moved")).value(), "abc  x.dmg\n");
  // No handler exists for this path, so the server answers 404. That counts as success holding
  // nullopt: the outer result tells whether the host gave a usable answer, the inner optional
  // whether there was a file. A 500, below, is an error instead.
  EXPECT_EQ(c.http.get_text(server.url("/missing")).value(), std::nullopt);
  EXPECT_EQ(c.http.get_text(server.url("/boom")).error().text, h + " answered HTTP 500");
  EXPECT_EQ(c.http.get_text(server.url("/big")).error().text, "unreadable answer (the answer is larger than 4194304 bytes)");
  EXPECT_EQ(c.http.get_text(server.url("/exact")).value()->size(), MAX_TEXT_BYTES);
  EXPECT_THAT(c.http.get_text(server.url("/binary")).error().text, testing::StartsWith("unreadable answer ("));
  // The message names the host that was asked first and puts the refused hop in the parentheses.
  EXPECT_EQ(c.http.get_text(server.url("/to-http")).error().text,
            fmt::format("couldn't reach {} (refused plain HTTP to 127.0.0.1:9)", h));
  // Names under .invalid are reserved and never resolve, so getting the refusal text, not a lookup
  // failure, shows that the rule is applied first.
  EXPECT_EQ(c.http.get_text("http://example.invalid/x").error().text,
            "couldn't reach example.invalid (refused plain HTTP to example.invalid)");

  // Without the test authority the server's certificate is not trusted.
  Http untrusting{Options{.user_agent = "x", .pick_proxy = [] { return std::nullopt; }}};
  EXPECT_THAT(untrusting.get_text(server.url("/sums")).error().text, testing::StartsWith("couldn't reach " + h + " ("));
}

TEST(GetText, OneClientSharedByThreads) {
  TestServer server(true);
  server.server().Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.matches[1].str(), "text/plain");
  });
  server.start();
  Client c;
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // The numbers differ for each request, so an answer handed to the wrong thread shows up:
        // thread 2 at i = 4 asks for /n/204 and must get "204" back.
        const auto n = std::to_string(t * 100 + i);
        auto got = c.http.get_text(server.url("/n/" + n));
        // Checks the result, then the optional inside it, then the text. The count is atomic
        // because four threads add to it; 4 threads with 10 requests each must reach 40.
        if (got && *got && **got == n) ++right;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(right, 40);
}

TEST(GetText, PlainHttpOnlyToLoopback) {
  TestServer server(false);
  server.server().Get("/t", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("User-Agent"), "text/plain");
  });
  server.start();
  Client c;
  EXPECT_EQ(c.http.get_text(server.url("/t")).value(), "Palevo-Launcher/SelfUpdate");
  EXPECT_THAT(c.http.get_text(fmt::format("http://localhost/t")).error().text,
              testing::HasSubstr("refused plain HTTP to localhost"));
}

// A plain loopback service whose "/to" redirects to its "to" parameter; its "/landed" records each visit.
struct Redirector {
  TestServer server{false};
  // Raised on the server's threads and read by the test, hence atomic. It is the proof that a hop
  // was really made, independent of what the client reports.
  std::atomic<int> landed{0};
  Redirector() {
    server.server().Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      // Without the parameter the 302 goes out with no Location, which gives the tests a redirect
      // that leads nowhere.
      if (req.has_param("to")) res.set_header("Location", req.get_param_value("to"));
    });
    server.server().Get("/landed", [this](const httplib::Request&, httplib::Response& res) {
      ++landed;
      res.set_content("landed", "text/plain");
    });
    server.start();
  }
  std::string to(std::string_view location) const {
    return server.url("/to?to=" + httplib::detail::encode_query_param(std::string(location)));
  }
  std::string port() const { return std::to_string(server.port()); }
  // A client that would reach this service even at another host's address, were it to go there.
  Http client() const {
    return Http{Options{.user_agent = "x",
                        .ca_file = update_test::TestCa::get().ca,
                        .pick_proxy = [] { return std::nullopt; },
                        .sleep = [](std::chrono::milliseconds) {},
                        .connect_to = {fmt::format("10.200.0.1:{}:127.0.0.1:{}", port(), port())}}};
  }
};

// Every hop is judged afresh: from loopback, plain HTTP goes on only to an address the loopback rule
// takes, and a refused one is refused before it is asked (the service itself answers at every
// spelling of loopback here, so a hop that went would land).
TEST(GetText, EveryRedirectHopIsJudgedByTheLoopbackRule) {
  Redirector r;
  TestServer secure(true);
  // An https page that redirects to the plain service: the target would be accepted from a plain
  // loopback page, so a refusal can only come from the step down from https.
  secure.server().Get(
      "/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(r.server.url("/landed")); });
  secure.start();
  const Http http = r.client();
  const std::string p = r.port();
  const std::string from = "127.0.0.1:" + p;
  const auto refused = [&](std::string_view to) {
    return fmt::format("couldn't reach {} (refused plain HTTP to {})", from, to);
  };
  struct Case {
    std::string location;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"/landed", "landed"},
      {"http://127.0.0.1:" + p + "/landed", "landed"},
      {"//127.0.0.1:" + p + "/landed", "landed"},
      {"http://10.200.0.1:" + p + "/landed", refused("10.200.0.1:" + p)},
      {"//10.200.0.1:" + p + "/landed", refused("10.200.0.1:" + p)},
      {"http://localhost:" + p + "/landed", refused("localhost:" + p)},
      {"http://127.1:" + p + "/landed", refused("127.1:" + p)},
      {"http://0x7f000001:" + p + "/landed", refused("0x7f000001:" + p)},
      {"http://0177.0.0.1:" + p + "/landed", refused("0177.0.0.1:" + p)},
      {"http://0.0.0.0:" + p + "/landed", refused("0.0.0.0:" + p)},
      {"http://[::ffff:127.0.0.1]:" + p + "/landed", refused("[::ffff:127.0.0.1]:" + p)},
      {"http://127%2E0.0.1:" + p + "/landed", refused("127%2E0.0.1:" + p)},
      {"http://user@127.0.0.1:" + p + "/landed", refused("127.0.0.1:" + p)},
      {"HTTP://127.0.0.1:" + p + "/landed", refused("127.0.0.1:" + p)},
      {"http:///127.0.0.1:" + p + "/landed", refused("127.0.0.1:" + p)},
      {"", from + " answered HTTP 302"},
  };
  for (const auto& k : cases) {
    const int before = r.landed;
    auto got = http.get_text(k.location.empty() ? r.server.url("/to") : r.to(k.location));
    // Puts success and failure into one string to compare. "(none)" would mark a 404, which no
    // case expects, so it can't pass unnoticed.
    EXPECT_EQ(got ? got->value_or("(none)") : got.error().text, k.said) << k.location;
    // Compares the count with the one taken before the request, which ties a visit to the case
    // that caused it.
    EXPECT_EQ(r.landed - before, k.said == "landed" ? 1 : 0) << k.location;
  }
  // Nor does an https answer lead back to plain HTTP, loopback or not.
  EXPECT_EQ(http.get_text(secure.url("/down")).error().text,
            fmt::format("couldn't reach localhost:{} (refused plain HTTP to {})", secure.port(), from));
  // One visit for each of the three cases that expect "landed"; the https redirect just above must
  // not have added a fourth.
  EXPECT_EQ(r.landed, 3);

  // The loopback table as redirect targets: what the rule refuses is refused, what it takes is asked.
  // A reference without a scheme is a path on the service itself, or a scheme-relative one, above.
  for (const auto& [url, loopback] : tovrin_loopback_https::LOOPBACK_URLS) {
    const auto colon = url.find(':');
    if (url.starts_with("https://") || colon == std::string_view::npos ||
        !std::all_of(url.begin(), url.begin() + colon,
                     [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); }))
      continue;
    const auto got = http.get_text(r.to(url));
    EXPECT_EQ(!got && got.error().kind == ErrorKind::PlainHttp, !loopback) << url;
  }
}

TEST(Download, EveryRedirectHopIsJudgedByTheLoopbackRule) {
  Redirector r;
  TempDir dir;
  const Http http = r.client();
  auto stop = std::make_shared<Stop>();
  const std::string p = r.port();
  for (const auto* host : {"10.200.0.1", "localhost", "127.1", "[::ffff:127.0.0.1]"}) {
    // Tries each host with the scheme written out and with "//", so a check on the text of the
    // Location header alone would not be enough: the second form becomes plain HTTP only once it
    // is resolved against the redirecting page.
    for (const auto& location : {fmt::format("http://{}:{}/landed", host, p), fmt::format("//{}:{}/landed", host, p)}) {
      // The size 6 and the digest are those of the page "landed". Had the hop been followed, the
      // download would have succeeded, and the next line would fail.
      auto got = http.download(r.to(location), dir / "f", 6, sha_of("landed"), stop, {});
      ASSERT_FALSE(got) << location;
      EXPECT_EQ(got.error(), Error(ErrorKind::PlainHttp, fmt::format("the download led to plain HTTP at {}:{}, so it "
                                                                     "wasn't fetched",
                                                                     host, p)))
          << location;
    }
  }
  // Has to stand before the next download, which does land. That one, to the permitted address,
  // shows that the refusals above were not caused by a broken setup.
  EXPECT_EQ(r.landed, 0);
  ASSERT_TRUE(http.download(r.to("//127.0.0.1:" + p + "/landed"), dir / "f", 6, sha_of("landed"), stop, {}));
  EXPECT_EQ(read_file(dir / "f"), "landed");
}

TEST(Download, RefusesABadChecksumBeforeAnything) {
  TempDir dir;
  Client c;
  auto stop = std::make_shared<Stop>();
  // The first value is one digit short of 64; the second has the right length but ends in "g",
  // which is no hex digit.
  for (const auto& bad : {std::string(63, 'a'), std::string(63, 'a') + "g"}) {
    EXPECT_EQ(c.http.download("https://localhost:1/x", dir / "new" / "x.dmg", 10, bad, stop, {}).error().text,
              "the release publishes no valid checksum for this file, so it wasn't downloaded");
  }
  // A download creates its destination's directory when that is missing, as the next test relies
  // on. The directory's absence thus shows that the checksum was judged before the disk was
  // touched.
  EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(Download, FreshResumedAndAlreadyPresent) {
  const auto body = payload(600'000);
  TestServer server(true);
  serve_file(server, "/a.dmg", body);
  server.start();
  TempDir dir;
  Client c;
  auto stop = std::make_shared<Stop>();
  const auto dest = dir / "downloads" / "a.dmg";
  std::vector<Transfer> reports;
  const auto progress = [&](const Transfer& t) { reports.push_back(t); };

  ASSERT_TRUE(c.http.download(server.url("/a.dmg"), dest, body.size(), sha_of(body), stop, progress));
  EXPECT_TRUE(read_file(dest) == body);
  EXPECT_FALSE(fs::exists(part_path(dest, body.size())));
  ASSERT_FALSE(reports.empty());
  // Progress opens with 0 bytes and closes with the full size, so a display driven by it starts
  // empty and ends complete.
  EXPECT_EQ(reports.front(), (Transfer{Transfer::Phase::Receiving, 0, body.size()}));
  EXPECT_EQ(reports.back(), (Transfer{Transfer::Phase::Receiving, body.size(), body.size()}));

  // Present and verified: no request, a fresh time.
  fs::last_write_time(dest, fs::file_time_type::clock::now() - 48h);
  const auto before = server.requests();
  ASSERT_TRUE(c.http.download(server.url("/a.dmg"), dest, body.size(), sha_of(body), stop, {}));
  EXPECT_EQ(server.requests(), before);
  EXPECT_GT(fs::last_write_time(dest), fs::file_time_type::clock::now() - 1h);

  // A part file resumes from its length, with the digest in capitals.
  fs::remove(dest);
  tovrin_test_support::TempDir unused;
  // The name must carry the same size that is passed to download(), here 600000, or the client
  // would look for a different part and start over.
  std::ofstream(part_path(dest, body.size()), std::ios::binary) << body.substr(0, 1000);
  auto upper = sha_of(body);
  // The cast to unsigned char keeps the argument in the range toupper is defined for.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ASSERT_TRUE(c.http.download(server.url("/a.dmg"), dest, body.size(), upper, stop, {}));
  EXPECT_EQ(server.ranges().back(), "bytes=1000-");
  EXPECT_TRUE(read_file(dest) == body);
}

TEST(Download, ServerIgnoringTheRangeRestartsFromZero) {
  const auto body = payload(10'000);
  TestServer server(false);
  server.server().Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    update_test::own_ranges(req);
    res.set_content(body, "application/octet-stream");
  });
  server.start();
  TempDir dir;
  Client c;
  const auto dest = dir / "f";
  // These 29 bytes are not a prefix of the body, so keeping them in front of the full answer would
  // fail the digest.
  std::ofstream(part_path(dest, 0), std::ios::binary) << "garbage-that-is-not-the-start";
  ASSERT_TRUE(c.http.download(server.url("/f"), dest, 0, sha_of(body), std::make_shared<Stop>(), {}));
  EXPECT_TRUE(read_file(dest) == body);
  // One request is enough: the client asks from 29, gets a 200 with the whole body, drops what it
  // held and writes that same answer from zero.
  EXPECT_THAT(server.ranges(), testing::ElementsAre("bytes=29-"));
}

TEST(Download, PartialAnswersAtTheWrongOffsetEndPaused) {
  const auto body = payload(10'000);
  TestServer server(false);
  server.server().Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    update_test::own_ranges(req);
    // Sends the bytes from 500 on whatever was asked. The 206 status looks like a proper resume,
    // and Content-Range alone gives away that the offset isn't the requested one.
    res.status = 206;
    res.set_header("Content-Range", fmt::format("bytes 500-{}/{}", body.size() - 1, body.size()));
    res.set_content(body.substr(500), "application/octet-stream");
  });
  server.start();
  TempDir dir;
  Client c;
  std::ofstream(part_path(dir / "f", body.size()), std::ios::binary) << body.substr(0, 1000);
  EXPECT_EQ(c.http.download(server.url("/f"), dir / "f", body.size(), sha_of(body), std::make_shared<Stop>(), {}).error().text,
            "paused");
  // The first answer grew the part (written from the start); the rewrites after it don't.
  EXPECT_EQ(server.requests(), 8);
  EXPECT_EQ(server.ranges().front(), "bytes=1000-");
  // The answer carries 10000 - 500 = 9500 bytes. Written from position 0 they leave a part of that
  // length, which the client then offers to resume from. The content is still wrong, so no
  // finished file may appear.
  EXPECT_EQ(server.ranges().back(), "bytes=9500-");
  EXPECT_FALSE(fs::exists(dir / "f"));
}

TEST(Download, CompletePartAnd416AndOversizedPart) {
  const auto body = payload(5000);
  TestServer server(false);
  serve_file(server, "/f", body);
  server.start();
  TempDir dir;
  Client c;
  auto stop = std::make_shared<Stop>();
  // Unknown size: the 416 for a complete part goes to verification.
  const auto dest = dir / "f";
  // The size in the name and in the call is 0, meaning unlisted. The client can't tell that its
  // 5000 bytes are the whole file, so it asks from 5000 and has to read the 416 as "nothing more",
  // leaving the verdict to the digest.
  std::ofstream(part_path(dest, 0), std::ios::binary) << body;
  ASSERT_TRUE(c.http.download(server.url("/f"), dest, 0, sha_of(body), stop, {}));
  EXPECT_THAT(server.ranges(), testing::ElementsAre("bytes=5000-"));

  // A part as long as the listed size needs no request; a longer one is removed first.
  fs::remove(dest);
  std::ofstream(part_path(dest, body.size()), std::ios::binary) << body;
  ASSERT_TRUE(c.http.download(server.url("/f"), dest, body.size(), sha_of(body), stop, {}));
  EXPECT_EQ(server.requests(), 1);
  fs::remove(dest);
  std::ofstream(part_path(dest, body.size()), std::ios::binary) << body << "extra";
  ASSERT_TRUE(c.http.download(server.url("/f"), dest, body.size(), sha_of(body), stop, {}));
  // The count went from one request to two. The second has no Range because the 5005-byte part,
  // longer than the listed 5000, was dropped and not resumed.
  EXPECT_THAT(server.ranges(), testing::ElementsAre("bytes=5000-", ""));
}

// A download goes through a part file of its own: a link planted at the part's name is never resumed,
// written through nor renamed into place; the decoy it names keeps its bytes and the download is whole.
TEST(Download, NeverGoesThroughWhatStandsAtThePartName) {
  const auto body = payload(5000);
  TestServer server(false);
  serve_file(server, "/f", body);
  server.start();
  Client c;
  for (const auto kind : tovrin_test_support::PLANTED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    // A directory for each kind keeps the link and decoy of one round out of the next.
    TempDir dir;
    const auto dest = dir / "f";
    const tovrin_test_support::PlantedLink planted(part_path(dest, body.size()), kind, dir.path());
    ASSERT_TRUE(c.http.download(server.url("/f"), dest, body.size(), sha_of(body), std::make_shared<Stop>(), {}));
    // Both helpers describe what is wrong in words, so comparing with an empty text makes a
    // failure print its own cause.
    EXPECT_EQ(tovrin_test_support::regular_with(dest, body), "");
    EXPECT_EQ(planted.decoy_changed(), "");
    EXPECT_EQ(server.ranges().back(), "") << "what stood at the part's name was resumed";
  }
}

TEST(Download, FatalAnswers) {
  const auto body = payload(1000);
  TestServer server(true);
  // Bound but never started: it supplies a real port for the redirect's target, and the refusal
  // must come without it answering.
  TestServer plain(false);
  server.server().Get("/gzip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(body, "application/octet-stream");
  });
  // Encoding names are compared without regard to case, and identity means the body is unchanged.
  // So this answer is acceptable: it fails below only for its size when 999 is listed, and
  // downloads at the end of the test when 1000 is.
  server.server().Get("/IDENTITY", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "IDENTITY");
    res.set_content(body, "application/octet-stream");
  });
  server.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 410; });
  server.server().Get("/overrun", [&](const httplib::Request&, httplib::Response& res) {
    // No length: the body runs 10 bytes past the listed size.
    res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
      sink.write(body.data(), body.size());
      sink.write("0123456789", 10);
      sink.done();
      return true;
    });
  });
  // Only the stated length matters here. The provider hands out single bytes, and the client has
  // to refuse at the head, so the huge body is never transferred.
  server.server().Get("/past-the-cap", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(UNLISTED_SIZE_CAP + 1, "application/octet-stream",
                             [](size_t, size_t, httplib::DataSink& sink) { return sink.write("x", 1); });
  });
  server.server().Get("/to-http", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain.url("/x"));
  });
  server.start();
  TempDir dir;
  Client c;
  auto stop = std::make_shared<Stop>();
  const auto sha = sha_of(body);
  // Turns an unexpected success into an error value too, so a mismatch prints what happened.
  // Dropping the leading slash gives each path a destination of its own, "/gzip" becoming "gzip",
  // which the loop below relies on.
  const auto fail = [&](const std::string& path, std::uint64_t listed) {
    auto r = c.http.download(server.url(path), dir / path.substr(1), listed, sha, stop, {});
    return r ? Error(ErrorKind::Failed, "<downloaded>") : r.error();
  };
  tovrin_test_support::LogCapture log;
  EXPECT_EQ(fail("/gzip", 1000), Error(ErrorKind::Failed, "unexpected Content-Encoding 'gzip' on binary artifact download"));
  EXPECT_EQ(fail("/gone", 1000), Error(ErrorKind::Gone, "the file is no longer on the release page"));
  // An unknown path gives 404, which is reported just like the 410 above: either way the file is
  // gone, and asking again would not help.
  EXPECT_EQ(fail("/missing", 1000), Error(ErrorKind::Gone, "the file is no longer on the release page"));
  EXPECT_EQ(fail("/IDENTITY", 999), Error(ErrorKind::Failed, "the server offered 1000 bytes, but the release lists 999"));
  EXPECT_EQ(fail("/overrun", 1000),
            Error(ErrorKind::TooLarge, "the server sent more than the permitted size of 1000 bytes"));
  // Without a listed size the answer's length bounds the download: an answer stating none, or
  // one past the cap, is refused at its head.
  EXPECT_EQ(fail("/overrun", 0), Error(ErrorKind::Failed, std::string(NO_STATED_LENGTH)));
  EXPECT_EQ(fail("/past-the-cap", 0),
            Error(ErrorKind::TooLarge, fmt::format("the server offered {} bytes, more than the {} a download may take "
                                                   "when the release lists no size",
                                                   UNLISTED_SIZE_CAP + 1, UNLISTED_SIZE_CAP)));
  // The 0 in these names matches the calls without a listed size. Both were refused on the head,
  // so no part may be left behind.
  EXPECT_FALSE(fs::exists(part_path(dir / "overrun", 0)));
  EXPECT_FALSE(fs::exists(part_path(dir / "past-the-cap", 0)));
  EXPECT_EQ(fail("/to-http", 1000),
            Error(ErrorKind::PlainHttp,
                  fmt::format("the download led to plain HTTP at 127.0.0.1:{}, so it wasn't fetched", plain.port())));
  // The error's text leaves the address out; the log line is where it can be found.
  EXPECT_THAT(log.messages(), testing::Contains(fmt::format("download of {} failed: the file is no longer on the release page",
                                                            server.url("/gone"))));
  for (const char* name : {"gzip", "gone", "missing", "IDENTITY", "overrun", "past-the-cap", "to-http"})
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  // The overrun's part file never holds more than was permitted; it is kept for a later resume.
  EXPECT_LE(fs::file_size(part_path(dir / "overrun", 1000)), 1000u);
  ASSERT_TRUE(c.http.download(server.url("/IDENTITY"), dir / "out", 1000, sha, stop, {}));
}

TEST(Download, BacksOffThenPausesWhenNothingMoves) {
  TestServer server(false);
  server.server().Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    res.status = 503;
  });
  server.start();
  TempDir dir;
  Client c;
  std::vector<Transfer> reports;
  // Sixty-four letters "a" make a well-formed digest, which gets past the check made before
  // downloading. It is never compared, as no body arrives.
  EXPECT_EQ(c.http.download(server.url("/f"), dir / "f", 10, std::string(64, 'a'), std::make_shared<Stop>(),
                            [&](const Transfer& t) { reports.push_back(t); })
                .error()
                .text,
            "paused");
  EXPECT_EQ(server.requests(), 8);
  // Eight requests have seven waits between them. They double from 1 s up to 16 s and are then
  // held at 30 s, which adds up to 91 s, recorded but not spent.
  EXPECT_EQ(c.total_sleep(), std::chrono::milliseconds((1 + 2 + 4 + 8 + 16 + 30 + 30) * 1000));
  // Each wait is announced once, with the bytes held so far (0) and the listed size (10).
  EXPECT_EQ(std::count(reports.begin(), reports.end(), Transfer{Transfer::Phase::Waiting, 0, 10}), 7);
}

TEST(Download, ProgressResetsTheWaitAndADroppedBodyResumes) {
  const auto body = payload(200'000);
  TestServer server(false);
  std::atomic<int> calls{0};
  server.server().Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    update_test::own_ranges(req);
    if (calls++ == 0) {
      // Announces everything, sends half, then drops the connection.
      res.set_content_provider(body.size(), "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
        // The provider is called with the number of bytes sent so far. At 0 it sends 100000;
        // called again at 100000 it returns false, which makes the library close the connection
        // before the announced length is reached.
        if (offset >= body.size() / 2) return false;
        sink.write(body.data(), body.size() / 2);
        return true;
      });
      return;
    }
    // From the second request on a Range is expected. Without one the substr would throw on the
    // empty header, and the request would fail.
    const auto from = std::stoull(req.get_header_value("Range").substr(6));
    res.status = 206;
    res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", from, body.size() - 1, body.size()));
    res.set_content(body.substr(from), "application/octet-stream");
  });
  server.start();
  TempDir dir;
  Client c;
  ASSERT_TRUE(c.http.download(server.url("/f"), dir / "f", body.size(), sha_of(body), std::make_shared<Stop>(), {}));
  EXPECT_TRUE(read_file(dir / "f") == body);
  EXPECT_THAT(server.ranges(), testing::ElementsAre("", fmt::format("bytes={}-", body.size() / 2)));
  // A single wait of the first step, 1 s: the half that arrived counted as progress, so the failed
  // attempt did not lengthen the schedule.
  EXPECT_EQ(c.total_sleep(), 1000ms);
}

// Hashed as the bytes arrive: a dropped body resumed in the same call and a part kept from an
// earlier run both verify, and the downloading thread reads the file's bytes once (the wire, plus
// the kept part), never back.
TEST(Download, ResumedDownloadsAreHashedInOnePass) {
  const auto body = payload(3'000'000);
  constexpr std::uint64_t SLACK = 64 * 1024;  // request and answer heads
  TestServer server(false);
  std::atomic<int> calls{0};
  server.server().Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    update_test::own_ranges(req);
    const auto range = req.get_header_value("Range");
    // The test on range comes first, so only requests without one are counted. The very first is
    // cut off; the full fetch that the altered part below leads to finds the count at 1 and is
    // served whole.
    if (range.empty() && calls++ == 0) {
      res.set_content_provider(body.size(), "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
        // Four blocks of 250000 bytes bring the offset to 1000000, where the connection is cut.
        // The resumed request must therefore start at exactly 1000000.
        if (offset >= 1'000'000) return false;  // drop the connection
        sink.write(body.data() + offset, 250'000);
        return true;
      });
      return;
    }
    const auto from = range.empty() ? 0 : std::stoull(range.substr(6));
    res.status = range.empty() ? 200 : 206;
    if (!range.empty())
      res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", from, body.size() - 1, body.size()));
    res.set_content(body.substr(from), "application/octet-stream");
  });
  server.start();
  TempDir dir;
  Client c;
  const auto digest = sha_of(body);

  auto before = tovrin_test_support::bytes_read_by_this_thread();
  ASSERT_TRUE(c.http.download(server.url("/f"), dir / "a", body.size(), digest, std::make_shared<Stop>(), {}));
  // The body is 3000000 bytes and the slack 65536. Reading the finished file back to hash it would
  // add another 3000000 and break the bound.
  EXPECT_LT(tovrin_test_support::bytes_read_by_this_thread() - before, body.size() + SLACK);
  EXPECT_TRUE(read_file(dir / "a") == body);
  EXPECT_EQ(server.ranges().back(), "bytes=1000000-");

  dir.write(part_path(dir / "b", body.size()).filename(), body.substr(0, 1'234'567));
  before = tovrin_test_support::bytes_read_by_this_thread();
  ASSERT_TRUE(c.http.download(server.url("/f"), dir / "b", body.size(), digest, std::make_shared<Stop>(), {}));
  // Of the kept part 1234567 bytes are read from disk and 1765433 come over the wire, again
  // 3000000 in all. The bound leaves no room for reading the part twice, once to hash and once
  // more to verify.
  EXPECT_LT(tovrin_test_support::bytes_read_by_this_thread() - before, body.size() + SLACK);
  EXPECT_TRUE(read_file(dir / "b") == body);
  EXPECT_EQ(server.ranges().back(), "bytes=1234567-");

  // A kept part with a changed byte fails the digest and is fetched again whole.
  auto wrong = body.substr(0, 1'234'567);
  // The payload is made of lower-case letters, so '#' is sure to change the byte. The length stays
  // right, so the damage can't be noticed before the digest is complete.
  wrong[10] = '#';
  dir.write(part_path(dir / "c", body.size()).filename(), wrong);
  ASSERT_TRUE(c.http.download(server.url("/f"), dir / "c", body.size(), digest, std::make_shared<Stop>(), {}));
  EXPECT_TRUE(read_file(dir / "c") == body);
  // The last request has no Range: after the mismatch the client threw the part away, and did not
  // resume from it again.
  EXPECT_EQ(server.ranges().back(), "");
}

TEST(Download, StalledBodyIsRetried) {
  const auto body = payload(4000);
  TestServer server(true);
  std::atomic<int> calls{0};
  server.server().Get("/f", [&](const httplib::Request& req, httplib::Response& res) {
    server.record(req);
    update_test::own_ranges(req);
    if (calls++ == 0) {
      res.set_content_provider(body.size(), "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0) {
          sink.write(body.data(), 100);
          return true;
        }
        // Longer than the 1000 ms that Client allows a body to stay idle, so the client has to
        // give up first. The connection itself stays open meanwhile, which is what separates this
        // case from a dropped one.
        std::this_thread::sleep_for(2s);
        return false;
      });
      return;
    }
    const auto from = std::stoull(req.get_header_value("Range").substr(6));
    res.status = 206;
    res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", from, body.size() - 1, body.size()));
    res.set_content(body.substr(from), "application/octet-stream");
  });
  server.start();
  TempDir dir;
  Client c;
  ASSERT_TRUE(c.http.download(server.url("/f"), dir / "f", body.size(), sha_of(body), std::make_shared<Stop>(), {}));
  // The 100 bytes that came before the stall are kept, and the second request carries on behind
  // them.
  EXPECT_THAT(server.ranges(), testing::ElementsAre("", "bytes=100-"));
}

TEST(Download, StopDuringAWait) {
  TestServer server(false);
  server.server().Get("/f", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  server.start();
  TempDir dir;
  const auto dest = dir / "f";
  for (const bool cancel : {false, true}) {
    Client c;
    auto stop = std::make_shared<Stop>();
    // Stops the download from inside its first wait. The client must notice as soon as the wait
    // returns: a single recorded wait shows that it did not go on to another attempt and wait
    // again.
    c.on_sleep = [&] { cancel ? stop->cancel() : stop->pause(); };
    // Written anew in each round, so both begin with the same three bytes held.
    std::ofstream(part_path(dest, 10), std::ios::binary) << "abc";
    EXPECT_EQ(c.http.download(server.url("/f"), dest, 10, std::string(64, 'a'), stop, {}).error(),
              cancel ? Error(ErrorKind::Cancelled, "cancelled") : Error(ErrorKind::Paused, "paused"));
    EXPECT_EQ(c.slept.size(), 1u);
    // Pausing keeps the part for a later resume, while cancelling removes it.
    EXPECT_EQ(fs::exists(part_path(dest, 10)), !cancel);
  }
}

TEST(Download, TwoMismatchesGiveUpAndLeaveNothing) {
  const auto body = payload(3000);
  TestServer server(true);
  serve_file(server, "/f", body);
  server.start();
  TempDir dir;
  Client c;
  tovrin_test_support::LogCapture log;
  EXPECT_EQ(c.http.download(server.url("/f"), dir / "f", body.size(), std::string(64, 'b'), std::make_shared<Stop>(), {})
                .error(),
            Error(ErrorKind::Mismatch, "the download doesn't match its published checksum, so it wasn't installed"));
  // The first mismatch leads to one more fetch from the start; the second is final. Without that
  // limit a wrong published checksum would have the file fetched over and over.
  EXPECT_EQ(server.requests(), 2);
  // Neither the file nor a part may remain, since bytes that failed the digest are no use to a
  // later resume.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_THAT(log.messages(), testing::Contains(fmt::format("checksum mismatch for {}; downloading again from the start",
                                                            server.url("/f"))));
}

TEST(Download, DiscardRemovesPartAndFile) {
  TempDir dir;
  dir.write("x.dmg", "a");
  dir.write("x.dmg.5.part", "b");
  dir.write("x.dmg.6.part", "c");
  // The size selects which part goes along with the file: the one for 5 is removed, and the one
  // for 6, which belongs to a different listed size, stays.
  discard(dir / "x.dmg", 5);
  EXPECT_FALSE(fs::exists(dir / "x.dmg"));
  EXPECT_FALSE(fs::exists(dir / "x.dmg.5.part"));
  EXPECT_TRUE(fs::exists(dir / "x.dmg.6.part"));
}

// Binds to port 0, which makes the system choose a free port, and reads the choice back with
// getsockname. Closing the socket gives the port up again so that nginx can bind it; nothing
// reserves it in between.
int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

TEST(Download, ResumesAgainstNginx) {
  const fs::path nginx = "/usr/sbin/nginx";
  ASSERT_TRUE(fs::exists(nginx)) << "nginx is one of the test peers (scripts/debian-packages.txt)";
  TempDir dir;
  const auto body = payload(3'000'000);
  dir.write("www/launcher.tar.gz", body);
  const int port = free_port();
  // With daemon and master_process off nginx stays the one process that was spawned, so the pid
  // below is the one to signal and wait for. The logs, pid file and temporary paths lie in the
  // test's directory, {0}, and {1} is the port. Doubled braces come out as single ones, since the
  // text goes through fmt.
  const auto conf = dir.write("nginx.conf", fmt::format(R"(daemon off;
master_process off;
pid {0}/nginx.pid;
error_log {0}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log {0}/access.log;
  client_body_temp_path {0}/tmp;
  proxy_temp_path {0}/tmp;
  fastcgi_temp_path {0}/tmp;
  uwsgi_temp_path {0}/tmp;
  scgi_temp_path {0}/tmp;
  server {{
    listen 127.0.0.1:{1};
    root {0}/www;
  }}
}}
)",
                                                        dir.path().string(), port));
  std::vector<std::string> args{nginx.string(), "-c", conf.string(), "-p", dir.path().string()};
  // Holds pointers into the strings of args, so args must stay unchanged until the process is
  // spawned. posix_spawn needs the null entry to find the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(::posix_spawn(&pid, nginx.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // Ends nginx on each way out of the test, a failed ASSERT included, and reaps it with waitpid.
  // It is declared after dir and so destroyed before it, which means nginx is gone before its
  // directory object.
  struct Stopper {
    pid_t pid;
    ~Stopper() {
      ::kill(pid, SIGTERM);
      int st;
      ::waitpid(pid, &st, 0);
    }
  } stopper{pid};

  Client c;
  const auto url = fmt::format("http://127.0.0.1:{}/launcher.tar.gz", port);
  // Once nginx answers.
  ASSERT_TRUE(tovrin_test_support::wait_until(
      [&] { return c.http.get_text(fmt::format("http://127.0.0.1:{}/none", port)).has_value(); },
      [](bool up) { return up; }));
  const auto dest = dir / "cache" / "launcher.tar.gz";
  // Created by hand because the part is put there before the client runs.
  fs::create_directories(dest.parent_path());
  std::ofstream(part_path(dest, body.size()), std::ios::binary) << body.substr(0, 1'234'567);
  ASSERT_TRUE(c.http.download(url, dest, body.size(), sha_of(body), std::make_shared<Stop>(), {}));
  EXPECT_TRUE(read_file(dest) == body);
  // The number of bytes sent is 3000000 - 1234567 = 1765433. Together with the status 206 it
  // shows, from nginx's own log, that only the rest was transferred.
  EXPECT_THAT(read_file(dir / "access.log"), testing::HasSubstr("\"GET /launcher.tar.gz HTTP/1.1\" 206 1765433"));
}

}  // namespace

namespace {

// Accepts one connection, keeps what it was sent first and hangs up: enough to see a proxy used.
class FirstLineListener {
 public:
  // Listens before the thread starts, so port() is valid and a client can connect as soon as the
  // constructor returns, even if accept has not been reached yet.
  FirstLineListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      // Blocks until a client connects or the destructor shuts the socket down; in the second case
      // accept fails and the thread ends with nothing received.
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[1024];
      const auto n = ::read(c, buf, sizeof buf);
      if (n > 0) received_.assign(buf, static_cast<std::size_t>(n));
      ::close(c);
    });
  }
  // The shutdown wakes a thread that is still waiting in accept. Without it the join would hang
  // whenever nobody had connected.
  ~FirstLineListener() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  // Joins the thread before reading, so received_ needs no lock. That also means the call blocks
  // until a client has connected. If no line end was received, find gives npos and the whole text
  // is returned.
  std::string first_line() {
    if (thread_.joinable()) thread_.join();
    return received_.substr(0, received_.find("\r\n"));
  }

 private:
  int fd_;
  int port_;
  std::thread thread_;
  std::string received_;
};

TEST(Proxying, ChosenProxyCarriesRequestsExceptBypassedHosts) {
  TestServer server(true);
  server.server().Get("/t", [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });
  server.start();
  FirstLineListener proxy_listener;
  tovrin_update::proxy::Proxy chosen{.host = "127.0.0.1",
                                     .port = static_cast<std::uint16_t>(proxy_listener.port()),
                                     .bypass = {"localhost", "127.0.0.1", "[::1]", "*.internal.test"}};
  Http http{Options{.user_agent = "x", .ca_file = update_test::TestCa::get().ca, .pick_proxy = [&] { return chosen; }}};
  // localhost is bypassed: the request goes straight to the server.
  EXPECT_EQ(http.get_text(server.url("/t")).value(), "direct");
  // Anything else goes through the proxy, which hangs up here.
  EXPECT_THAT(http.get_text("https://files.example.test/x").error().text, testing::StartsWith("couldn't reach files.example.test ("));
  // For https the client asks the proxy for a tunnel, with port 443 filled in from the scheme. The
  // listener keeps just its first connection, so had the request to localhost gone to the proxy,
  // its name would stand here.
  EXPECT_EQ(proxy_listener.first_line(), "CONNECT files.example.test:443 HTTP/1.1");
}

using tovrin_loopback_https::RawServer;

// A client with no waits between attempts, through `proxy` when one is given.
Http client_through(std::optional<tovrin_update::proxy::Proxy> proxy, std::optional<fs::path> ca = std::nullopt) {
  // The proxy is captured by value, as the client and its hook live on after this function has
  // returned.
  return Http{Options{.user_agent = "x",
                      .ca_file = std::move(ca),
                      .pick_proxy = [proxy] { return proxy; },
                      .sleep = [](std::chrono::milliseconds) {}}};
}

// A broken head is no answer: a text over it fails with its status or as cut short, and a download over
// it keeps no file, not even a part. Straight, over TLS, and through a proxy's tunnel.
TEST(Proxying, ABrokenHeadFailsWithItsStatusOrAsCutShort) {
  // This authority comes from the loopback library and is not update_test::TestCa, so its
  // certificate must be handed to the client explicitly.
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    for (const auto& c : tovrin_loopback_https::BROKEN_HEADS) {
      const tovrin_loopback_https::BrokenHeadServer server(c, kind, {ca.cert, ca.key});
      ASSERT_TRUE(server.server.ok());
      std::optional<tovrin_update::proxy::Proxy> proxy;
      // Set only for the kinds that run through a proxy. For the others the optional stays empty
      // and the client connects straight to the origin.
      if (server.proxy) proxy = tovrin_update::proxy::parse_address(*server.proxy);
      const Http http = client_through(proxy, fs::path(ca.ca_cert));
      const std::string origin = server.origin;
      const std::string at = tovrin_transport::url::host(origin);
      SCOPED_TRACE(origin + ": " + std::string(c.name));
      const auto text = http.get_text(origin + "/file");
      ASSERT_FALSE(text);
      // A status of 0 marks a head with no usable status, which must be reported as cut short;
      // otherwise the status that was read is named.
      EXPECT_EQ(text.error().text, c.status == 0
                                       ? fmt::format("couldn't reach {} ({})", at, tovrin_transport::CUT_SHORT)
                                       : fmt::format("{} answered HTTP {}", at, c.status));
      TempDir dir;
      const auto dest = dir / "file";
      EXPECT_FALSE(http.download(origin + "/file", dest, 4, sha_of("file"), std::make_shared<Stop>(), {}));
      EXPECT_FALSE(fs::exists(dest));
      EXPECT_FALSE(fs::exists(part_path(dest, 4)));
    }
  }
}

// A status line that does not read is no answer, whatever libcurl made of it, nor is a head with a line
// longer than libcurl holds: a text over it fails with its words, and a download of the page it carries
// (its length and digest those the release lists) keeps no file. Straight, over TLS, and through a
// proxy's tunnel.
TEST(Proxying, AGarbledStatusLineOrAHeadTooLongIsNoAnswer) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  const std::string page = "<html>error page</html>";
  for (const auto kind : tovrin_loopback_https::RAW_KINDS) {
    // Takes one answer through both get_text and download. As the ASSERTs stand in a lambda, a
    // failure leaves that call alone and the loops below go on with the next case.
    const auto refused = [&](std::string_view name, std::string_view bytes, std::string_view words) {
      const tovrin_loopback_https::BrokenHeadServer server(bytes, kind, {ca.cert, ca.key});
      ASSERT_TRUE(server.server.ok());
      std::optional<tovrin_update::proxy::Proxy> proxy;
      if (server.proxy) proxy = tovrin_update::proxy::parse_address(*server.proxy);
      const Http http = client_through(proxy, fs::path(ca.ca_cert));
      const std::string origin = server.origin;
      SCOPED_TRACE(origin + ": " + std::string(name));
      const auto text = http.get_text(origin + "/file");
      ASSERT_FALSE(text) << "taken as the text: " << text->value_or("(none)");
      EXPECT_EQ(text.error().text, fmt::format("couldn't reach {} ({})", tovrin_transport::url::host(origin), words));
      TempDir dir;
      const auto dest = dir / "file";
      // Size and digest are the page's own, so neither check could reject it: only the refusal of
      // the head keeps the page from being stored as the file.
      EXPECT_FALSE(http.download(origin + "/file", dest, page.size(), sha_of(page), std::make_shared<Stop>(), {}));
      EXPECT_FALSE(fs::exists(dest));
      EXPECT_FALSE(fs::exists(part_path(dest, page.size())));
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
TEST(Download, AHeadTooLongEndsItAtOnceAndACutShortOneIsRetried) {
  const std::string page = "<html>error page</html>";
  const Http http = client_through(std::nullopt);
  // Each call has a server of its own that gives the same bytes to each request, and returns the
  // error with the number of requests made. The checks inside are EXPECTs because ASSERT can't be
  // used in a function that returns a value.
  const auto download = [&](std::string bytes) {
    const RawServer server([bytes](std::string_view) { return bytes; });
    EXPECT_TRUE(server.ok());
    TempDir dir;
    auto got =
        http.download(server.origin() + "/file", dir / "file", page.size(), sha_of(page), std::make_shared<Stop>(), {});
    EXPECT_FALSE(fs::exists(dir / "file"));
    // A success becomes a default Error, which differs from the errors expected below, so it would
    // not go unnoticed.
    return std::pair{got ? Error{} : got.error(), server.requests().size()};
  };
  for (const auto& c : tovrin_loopback_https::overlong_heads()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        download(c.bytes),
        std::pair(Error(ErrorKind::Unreadable, fmt::format("unreadable answer ({})", tovrin_transport::HEAD_TOO_LONG)),
                  std::size_t{1}));
  }
  // Eight requests, the same limit that BacksOffThenPausesWhenNothingMoves finds for a server
  // answering 503: a cut-short head counts as an attempt without progress.
  EXPECT_EQ(download(std::string(tovrin_loopback_https::BROKEN_HEADS[0].bytes)),
            std::pair(Error(ErrorKind::Paused, "paused"), std::size_t{8}));
}

// With a proxy on an address off loopback, and no bypass entry for it, a loopback address is reached
// straight, [::1] as much as 127.0.0.1; anything else goes through the proxy.
TEST(Proxying, ALoopbackHopNeverReachesTheProxy) {
  tovrin_loopback_https::ProxyOffLoopback net;
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer& proxy = net.proxy;
  const Http http =
      client_through(tovrin_update::proxy::Proxy{.host = std::string(tovrin_loopback_https::PrivateNetwork::ADDRESS),
                                                 .port = static_cast<std::uint16_t>(proxy.port())});
  for (const auto* server : {&net.v6, &net.v4}) {
    SCOPED_TRACE(server->origin());
    EXPECT_EQ(http.get_text(server->origin() + "/x").value(), "direct");
    TempDir dir;
    ASSERT_TRUE(http.download(server->origin() + "/x", dir / "x", 6, sha_of("direct"), std::make_shared<Stop>(), {}));
    EXPECT_EQ(read_file(dir / "x"), "direct");
  }
  // Must be checked before the next request, which does go to the proxy. That request also proves
  // the proxy can be reached, without which an empty list here would mean little.
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
  EXPECT_FALSE(http.get_text("https://files.example.test/x"));
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{"CONNECT files.example.test:443 HTTP/1.1"});
}

// A host either bypass variable lists goes straight to its server, whatever the other says: "*" bypasses
// every host wherever it stands in a list. With https_proxy on an address off loopback, a text and a
// download alike reach the named server, and nothing reaches the proxy.
TEST(Proxying, AHostEitherBypassVariableListsGoesDirect) {
  tovrin_loopback_https::TestCa ca;
  ASSERT_TRUE(ca.ok);
  tovrin_loopback_https::ProxyOffLoopback net;
  ASSERT_TRUE(net.ok()) << net.why();
  const RawServer named(tovrin_loopback_https::ProxyOffLoopback::direct, RawServer::Kind::Tls, {ca.cert, ca.key});
  ASSERT_TRUE(named.ok());
  using tovrin_test_support::ScopedEnv;
  // Starts with none of the proxy variables set, so the machine's own settings can't decide the
  // outcome. https_proxy has to be set after this loop, or it could be cleared again.
  std::vector<std::unique_ptr<ScopedEnv>> clean;
  for (const auto name : tovrin_update::proxy::ENV_VARIABLES)
    clean.push_back(std::make_unique<ScopedEnv>(std::string(name), std::nullopt));
  ScopedEnv https_proxy("https_proxy", net.proxy.origin());
  const std::string url = fmt::format("https://localhost:{}/x", named.port());
  for (const auto& c : tovrin_loopback_https::BYPASSES_OF_LOCALHOST) {
    SCOPED_TRACE(tovrin_loopback_https::describe(c));
    const tovrin_loopback_https::ScopedBypass bypass(c);
    // No pick_proxy is given, unlike in the clients above, so the choice comes from the
    // environment. The client is built inside the loop, once the case's bypass variables are in
    // place.
    const Http http{
        Options{.user_agent = "x", .ca_file = fs::path(ca.ca_cert), .sleep = [](std::chrono::milliseconds) {}}};
    const auto text = http.get_text(url);
    ASSERT_TRUE(text) << text.error().text;
    EXPECT_EQ(*text, "direct");
    TempDir dir;
    const auto got = http.download(url, dir / "x", 6, sha_of("direct"), std::make_shared<Stop>(), {});
    EXPECT_TRUE(got) << got.error().text;
    // When the case bypasses every host, a name that isn't localhost must fail on its own as well.
    // The check after the loop shows that the failure did not come by way of the proxy.
    if (c.every_host) {
      EXPECT_FALSE(http.get_text("https://files.example.test/x"));
    }
  }
  // Covers the cases together: a single request to the proxy from one of them makes this fail.
  EXPECT_EQ(net.proxy.requests(), std::vector<std::string>{}) << "the proxy was asked";
}

}  // namespace

}  // namespace http_test
