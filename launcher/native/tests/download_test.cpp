/*
 * Runs the launcher's download call against local servers and checks what ends up on disk, what
 * was asked of the server and what was reported. Bytes gather in a partial file whose name carries
 * the target's name and the listed size; the target appears once the digest matches. The
 * `Download` fixture serves one asset, lets a test's `hook` replace the answer, and swaps the
 * client's sleep for a counter, so long back-offs take no time. Further tests cover the clean-up
 * of the download folder and a resume from nginx.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "http_peers.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace download_test {

namespace {

namespace fs = std::filesystem;
namespace http = palevo_launcher_native::http;
using http_peers::Server;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using namespace std::chrono_literals;

// Byte i is i * 7919 mod 251, so byte 1 is 138. 251 is prime and doesn't divide 7919, so the
// pattern repeats after 251 bytes and not sooner: a piece written at a wrong offset changes the
// digest unless the error is a multiple of 251.
std::string asset_bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919) % 251);
  return s;
}

std::string sha(const std::string& bytes, tovrin_test_support::TempDir& dir) {
  return http::sha256_file(dir.write("hash-me", bytes)).value();
}

// An asset server whose answers each test can bend.
class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    // Held in `env` for the life of the fixture, so a proxy configured on the machine doesn't come
    // between client and server.
    for (auto v : palevo_launcher_native::proxy::ENV_VARIABLES) {
      env.push_back(std::make_unique<ScopedEnv>(std::string(v), std::nullopt));
    }
    asset = asset_bytes(300'000);
    digest = sha(asset, dir);
    server->Get("/asset", [this](const httplib::Request& req, httplib::Response& res) {
      std::size_t n;
      {
        // The count and the Range header are taken before `hook` is asked, so bent answers are
        // counted too; the first request is number 0, and one without the header is kept as "".
        std::lock_guard lock(m);
        n = requests++;
        ranges.push_back(req.get_header_value("Range"));
      }
      if (hook && hook(n, req, res)) return;
      serve(req, res, asset);
    });
    server.start();
  }

  // The server's own range handling answers 206 and 416.
  static void serve(const httplib::Request&, httplib::Response& res, const std::string& body) {
    res.set_content(body, "application/octet-stream");
  }

  http::Http client(http::Options o = {}) {
    // Adds up the time instead of waiting. `on_sleep` runs with `m` held, so it must not lock `m`
    // itself.
    o.sleep = [this](std::chrono::milliseconds d) {
      std::lock_guard lock(m);
      slept += d;
      if (on_sleep) on_sleep();
    };
    return http::Http::create(std::move(o));
  }

  std::expected<void, http::Error> run(http::Http& c, std::uint64_t size, const std::string& want) {
    // `on_report` is called under `m` as well. It may set `stop`, which is how a test pauses at a
    // chosen byte count.
    return c.download(server.url("/asset"), target, size, want, stop, [this](const http::Transfer& t) {
      std::lock_guard lock(m);
      reports.push_back(t);
      if (on_report) on_report(t);
    });
  }
  // Makes a new client for the call: what one call leaves for the next is the files on disk and
  // the state of `stop`.
  std::expected<void, http::Error> run(std::uint64_t size, const std::string& want) {
    auto c = client();
    return run(c, size, want);
  }

  std::vector<std::unique_ptr<ScopedEnv>> env;
  tovrin_test_support::TempDir dir;
  fs::path target = dir / "downloads" / "App-1.2.dmg";
  std::string asset, digest;
  Server server;
  std::mutex m;
  std::size_t requests = 0;
  std::vector<std::string> ranges;
  std::vector<http::Transfer> reports;
  std::chrono::milliseconds slept{0};
  std::function<void()> on_sleep;
  std::function<void(const http::Transfer&)> on_report;
  std::function<bool(std::size_t, const httplib::Request&, httplib::Response&)> hook;
  http::Stop stop;
};

TEST_F(Download, ResumesAfterADroppedConnection) {
  hook = [this](std::size_t n, const httplib::Request&, httplib::Response& res) {
    if (n != 0) return false;
    // The full length is announced and 100000 bytes are sent, so the client can tell that the body
    // was cut.
    res.set_content_provider(asset.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 100'000) return false;  // drop the connection
                               sink.write(asset.data() + offset, 100'000);
                               return true;
                             });
    return true;
  };
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(read_file(target), asset);
  EXPECT_FALSE(fs::exists(http::part_path(target, asset.size())));
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], "");
  EXPECT_EQ(ranges[1], "bytes=100000-");
  EXPECT_EQ(slept, 1s);  // bytes were written, so the next pause is the shortest
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](auto& r) { return std::holds_alternative<http::transfer::Retrying>(r); }),
            1);
}

// The digest is taken as the bytes arrive: a dropped connection, a pause and a resume in a later
// call still verify, and no call reads more than the asset once (the wire, plus a kept part). The
// download runs on the calling thread and the server on its own.
TEST_F(Download, InterruptedAndResumedDownloadsAreHashedInOnePass) {
  // The route reads `asset` when a request comes, so a test may put a larger one in place; the
  // digest must follow it.
  asset = asset_bytes(3'000'000);
  digest = sha(asset, dir);
  constexpr std::uint64_t SLACK = 64 * 1024;  // request and answer heads, the proc file itself
  hook = [this](std::size_t n, const httplib::Request&, httplib::Response& res) {
    if (n != 0) return false;
    res.set_content_provider(asset.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 1'000'000) return false;  // drop the connection
                               // Four writes of 250000 bytes reach the cut at 1000000, which is
                               // where the next request must start.
                               sink.write(asset.data() + offset, 250'000);
                               return true;
                             });
    return true;
  };
  auto before = tovrin_test_support::bytes_read_by_this_thread();
  ASSERT_TRUE(run(asset.size(), digest));
  // The limit is 3000000 + 65536 bytes. Reading the first 1000000 back from disk to hash them
  // would already pass it.
  EXPECT_LT(tovrin_test_support::bytes_read_by_this_thread() - before, asset.size() + SLACK);
  EXPECT_EQ(read_file(target), asset);
  EXPECT_EQ(ranges.back(), "bytes=1000000-");

  // Paused part-way; the next call reads the kept part once and goes on from its end.
  fs::remove(target);
  on_report = [this](const http::Transfer& t) {
    if (const auto* p = std::get_if<http::transfer::Progress>(&t); p && p->received >= 1'200'000)
      stop.pause();
  };
  EXPECT_EQ(run(asset.size(), digest).error().text, "paused");
  // The pause may take effect some bytes past 1200000, so the length is asked for, not assumed.
  const auto kept = http::partial_bytes(target, asset.size());
  ASSERT_TRUE(kept);
  on_report = nullptr;
  // A pause lasts until it is lifted; the next call would otherwise end as "paused" at once.
  stop.resume();
  before = tovrin_test_support::bytes_read_by_this_thread();
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_LT(tovrin_test_support::bytes_read_by_this_thread() - before, asset.size() + SLACK);
  EXPECT_EQ(read_file(target), asset);
  EXPECT_EQ(ranges.back(), fmt::format("bytes={}-", *kept));

  // A kept part whose bytes were changed on disk fails its digest and is fetched again whole.
  fs::remove(target);
  stop.resume();
  on_report = [this](const http::Transfer& t) {
    if (const auto* p = std::get_if<http::transfer::Progress>(&t); p && p->received >= 1'200'000)
      stop.pause();
  };
  EXPECT_EQ(run(asset.size(), digest).error().text, "paused");
  on_report = nullptr;
  stop.resume();
  {
    // Opened for reading and writing so the file keeps its length. Byte 10 is 10 * 7919 mod 251 =
    // 125, and 0x7f is 127, so the put does change it.
    std::fstream part(http::part_path(target, asset.size()), std::ios::in | std::ios::out | std::ios::binary);
    part.seekp(10);
    part.put('\x7f');
  }
  const auto requests_before = requests;
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(read_file(target), asset);
  // One request for the rest of the kept part, and one for the whole file after the digest failed.
  EXPECT_EQ(requests - requests_before, 2u);
  EXPECT_EQ(ranges.back(), "");
}

TEST_F(Download, PartialFilesAreResumedOrJudged) {
  const auto part = http::part_path(target, asset.size());
  // The listed size is part of the name, so partial files of two sizes of the same asset don't
  // mix.
  EXPECT_EQ(part.filename(), "App-1.2.dmg.300000.part");
  fs::create_directories(part.parent_path());

  // A server that ignores Range: the partial file starts over.
  std::ofstream(part) << asset.substr(0, 5000);
  hook = [this](std::size_t, const httplib::Request&, httplib::Response& res) {
    res.set_content(asset, "application/octet-stream");
    return true;
  };
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(read_file(target), asset);
  EXPECT_EQ(ranges.back(), "bytes=5000-");

  // Exactly as long as the listed size: verified without a request.
  fs::remove(target);
  hook = nullptr;
  std::ofstream(part) << asset;
  const auto before = requests;
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(requests, before);

  // A 416 to a Range request: the partial file (no listed size) is verified as it is.
  fs::remove(target);
  // Size 0 means the release lists none. Nothing then shows that 300000 bytes are the whole file,
  // so the bytes after them are asked for first.
  const auto unsized = http::part_path(target, 0);
  std::ofstream(unsized) << asset;
  ASSERT_TRUE(run(0, digest));
  EXPECT_EQ(ranges.back(), "bytes=300000-");
  EXPECT_EQ(read_file(target), asset);

  // Longer than the listed size: thrown away and fetched from the start.
  std::ofstream(part) << asset + "tail";
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(read_file(target), asset);
}

TEST_F(Download, ExistingMatchingTargetNeedsNoRequest) {
  fs::create_directories(target.parent_path());
  std::ofstream(target) << asset;
  // Aged by two days so that the check at the end shows the reuse renews the file time, which
  // `clean_downloads` goes by.
  fs::last_write_time(target, fs::file_time_type::clock::now() - 48h);
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(requests, 0u);
  // One report with received equal to total: the caller sees a finished transfer though nothing
  // was fetched.
  ASSERT_EQ(reports.size(), 1u);
  auto p = std::get<http::transfer::Progress>(reports[0]);
  EXPECT_EQ(p.received, asset.size());
  EXPECT_EQ(p.total, asset.size());
  EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(target), 1h);
}

TEST_F(Download, WrongDigestRetriesOnceThenDeletes) {
  // Has the form of a SHA-256 digest, 64 hex digits, so it passes the check of the form and fails
  // against the bytes.
  const std::string wrong(64, 'a');
  auto got = run(asset.size(), wrong);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "the download doesn't match its published checksum, so it wasn't installed");
  EXPECT_EQ(got.error().kind, http::ErrorKind::Mismatch);
  EXPECT_EQ(requests, 2u);
  EXPECT_FALSE(fs::exists(http::part_path(target, asset.size())));
  EXPECT_FALSE(fs::exists(target));
  // The digest is matched without regard to case.
  auto upper = digest;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(run(asset.size(), upper));
  fs::remove(target);
  // A digest that can't be one is refused before anything is fetched.
  requests = 0;
  EXPECT_EQ(run(asset.size(), digest.substr(1)).error().text,
            "the release publishes no valid checksum for this file, so it wasn't downloaded");
  EXPECT_EQ(requests, 0u);
}

// A partial file with wrong bytes is resumed, fails the digest, and is fetched again whole.
TEST_F(Download, CorruptedPartialFileNeverBecomesTheTarget) {
  const auto part = http::part_path(target, asset.size());
  fs::create_directories(part.parent_path());
  // Shorter than the asset, so the length gives no reason to drop it; the digest over kept and
  // fetched bytes does.
  std::ofstream(part) << std::string(1000, 'x');
  ASSERT_TRUE(run(asset.size(), digest));
  EXPECT_EQ(read_file(target), asset);
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=1000-", ""}));
}

TEST_F(Download, BadAnswersAreFatal) {
  struct Case {
    std::function<void(httplib::Response&)> answer;
    std::uint64_t size;
    std::string error;
  };
  const std::vector<Case> cases = {
      {[](auto& res) { res.status = 404; }, 300'000, "the file is no longer on the release page"},
      {[](auto& res) { res.status = 410; }, 300'000, "the file is no longer on the release page"},
      {[](auto& res) { res.set_content("short", "x/y"); }, 300'000,
       "the server offered 5 bytes, but the release lists 300000"},
      {[](auto& res) {
         res.set_header("Content-Encoding", "gzip");
         res.set_content("zzz", "x/y");
       },
       0, "unexpected Content-Encoding 'gzip' on binary artifact download"},
      {[](auto& res) {
         // The Content-Range agrees with the 10 bytes listed, while the body holds 5000.
         res.status = 206;
         res.set_header("Content-Range", "bytes 0-9/10");
         res.set_content(std::string(5000, 'q'), "x/y");
       },
       10, "the server sent more than the permitted size of 10 bytes"},
  };
  for (const auto& c : cases) {
    hook = [&](std::size_t, const httplib::Request&, httplib::Response& res) {
      c.answer(res);
      return true;
    };
    auto got = run(c.size, digest);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, c.error);
    // Clears what a case may have left, so the next one doesn't start with a resume.
    http::discard(target, c.size);
  }
  hook = [&](std::size_t, const httplib::Request&, httplib::Response& res) {
    // "identity" means no encoding, in whatever case it is written, so the body is taken as it is.
    res.set_header("Content-Encoding", "IDENTITY");
    res.set_content(asset, "x/y");
    return true;
  };
  EXPECT_TRUE(run(asset.size(), digest));
}

// A release found through its release pages lists no sizes: the answer's own length bounds the
// download, the published digest still binds the bytes, and an answer that states no length, or
// one past the cap, is refused at its head with nothing kept.
TEST_F(Download, WithoutAListedSizeTheAnswersLengthBoundsIt) {
  ASSERT_TRUE(run(0, digest));
  EXPECT_EQ(read_file(target), asset);
  // No size was passed in, so this total comes from the answer.
  EXPECT_EQ(std::get<http::transfer::Progress>(reports.back()).total, asset.size());
  EXPECT_FALSE(fs::exists(http::part_path(target, 0)));
  fs::remove(target);

  const std::string over = fmt::format("the server offered {} bytes, more than the {} a download may take when the "
                                       "release lists no size",
                                       http::UNLISTED_SIZE_CAP + 1, http::UNLISTED_SIZE_CAP);
  const struct {
    std::function<void(httplib::Response&)> answer;
    std::string want;  // a digest, or the asset's own when empty
    std::string error;
  } cases[] = {
      // No length: a body that never ends would be bounded by nothing.
      {[](httplib::Response& res) {
         // A chunked answer carries no Content-Length, and this one goes on until the client hangs
         // up.
         res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
           const std::string block(65536, 'x');
           return sink.write(block.data(), block.size());
         });
       },
       "", std::string(http::NO_STATED_LENGTH)},
      {[](httplib::Response& res) {
         // One byte over the cap, and stated in the head. The provider gives a byte at a time, as
         // the refusal is expected before the body matters.
         res.set_content_provider(http::UNLISTED_SIZE_CAP + 1, "application/octet-stream",
                                  [](size_t, size_t, httplib::DataSink& sink) { return sink.write("x", 1); });
       },
       "", over},
      // The stated length is taken, and the digest still judges the bytes.
      {nullptr, std::string(64, 'a'), std::string(http::CHECKSUM_MISMATCH)},
  };
  for (const auto& c : cases) {
    hook = [&](std::size_t, const httplib::Request&, httplib::Response& res) {
      if (!c.answer) return false;
      c.answer(res);
      return true;
    };
    auto got = run(0, c.want.empty() ? digest : c.want);
    ASSERT_FALSE(got) << c.error;
    EXPECT_EQ(got.error().text, c.error);
    EXPECT_FALSE(fs::exists(http::part_path(target, 0))) << c.error;
    EXPECT_FALSE(fs::exists(target)) << c.error;
  }
}

// A download the disk has no room for is refused before it starts: a listed size is known before
// the request.
TEST_F(Download, ADiskWithoutRoomRefusesItBeforeItStarts) {
  // 2^60 bytes is an exbibyte, far more than the disk has free. With no partial file the whole
  // size is still needed; the free space varies, so the message is compared up to it.
  constexpr std::uint64_t huge = 1ULL << 60;
  auto got = run(huge, digest);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().text.starts_with(fmt::format("there isn't room for the download: it needs {} more bytes, "
                                                       "and the disk holding {} has ",
                                                       huge, target.parent_path().string())))
      << got.error();
  EXPECT_EQ(requests, 0u);
  EXPECT_FALSE(fs::exists(http::part_path(target, huge)));
}

// Redirects that are refused end the download at once with the reason, without the back-off of a
// failed connection and without a partial file.
TEST_F(Download, RefusedRedirectsAreFinal) {
  http_peers::TestCa ca;
  ASSERT_TRUE(ca.ok);
  Server tls(ca);
  // Leads from HTTPS to the plain server. That one must see no request: the step down is refused
  // before it is followed.
  tls->Get("/asset", [this](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server.url("/asset"));
  });
  tls.start();
  const struct {
    std::string url;
    std::function<bool(std::size_t, const httplib::Request&, httplib::Response&)> answer;
    std::string error;
    std::size_t requests;  // on the plain server
  } cases[] = {
      {tls.url("/asset"), nullptr,
       fmt::format("the download led to plain HTTP at {}, so it wasn't fetched", server.url("").substr(7)), 0},
      {server.url("/asset"),
       [](std::size_t, const httplib::Request&, httplib::Response& res) {
         res.set_redirect("file:///etc/passwd");
         return true;
       },
       "the download was redirected to a file: address, so it wasn't fetched", 1},
      {server.url("/asset"),
       [this](std::size_t, const httplib::Request&, httplib::Response& res) {
         // Redirects to itself: the first request and 10 followed redirects make 11.
         res.set_redirect(server.url("/asset"));
         return true;
       },
       "the download was redirected more than 10 times, so it wasn't fetched", 11},
  };
  http::Options o;
  // Without the test's own authority the TLS server's certificate would be refused, and the
  // redirect not reached.
  o.ca_file = ca.ca_cert;
  auto c = client(o);
  for (const auto& t : cases) {
    hook = t.answer;
    requests = 0;
    slept = 0ms;
    auto got = c.download(t.url, target, asset.size(), digest, stop, [](const http::Transfer&) {});
    ASSERT_FALSE(got) << t.error;
    EXPECT_EQ(got.error().text, t.error);
    EXPECT_EQ(requests, t.requests) << t.error;
    EXPECT_EQ(slept, 0ms) << t.error;
    EXPECT_FALSE(fs::exists(http::part_path(target, asset.size())));
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(Download, NoProgressPausesAfterEightAttempts) {
  hook = [](std::size_t, const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    return true;
  };
  auto got = run(asset.size(), digest);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "paused");
  EXPECT_EQ(requests, 8u);
  // Eight attempts have seven pauses between them, doubling from 1 s to 16 s and then held at 30
  // s, 91 s in all. No pause follows the eighth.
  EXPECT_EQ(slept, 1s + 2s + 4s + 8s + 16s + 30s + 30s);
}

// A server that ignores Range and stalls part-way, with a body time limit: every attempt writes
// the same bytes again, which is no progress.
TEST_F(Download, RestartingFromZeroForeverEndsInAPause) {
  hook = [this](std::size_t, const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(asset.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 50'000) {
                                 // Outlasts the 150 ms body limit set below, so the client gives
                                 // up before the server does.
                                 std::this_thread::sleep_for(400ms);
                                 return false;
                               }
                               sink.write(asset.data() + offset, 50'000);
                               return true;
                             });
    return true;
  };
  http::Options o;
  o.loopback_transfer.body = 150ms;
  auto c = client(o);
  auto got = run(c, asset.size(), digest);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "paused");
  EXPECT_EQ(requests, 8u);  // the first attempt got somewhere and counts as one; seven more did not
  // A pause keeps the partial file for a later call.
  EXPECT_EQ(http::partial_bytes(target, asset.size()), 50'000u);
}

TEST_F(Download, CancelDuringAPauseRemovesThePartialFile) {
  hook = [this](std::size_t, const httplib::Request&, httplib::Response& res) {
    res.status = 206;
    // 100 of 300000 bytes, well formed but incomplete, so the client has to pause and try again.
    res.set_header("Content-Range", fmt::format("bytes 0-99/{}", asset.size()));
    res.set_content(asset.substr(0, 100), "x/y");
    return true;
  };
  on_sleep = [this] { stop.cancel(); };
  auto got = run(asset.size(), digest);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "cancelled");
  EXPECT_EQ(got.error().kind, http::ErrorKind::Cancelled);
  EXPECT_FALSE(fs::exists(http::part_path(target, asset.size())));
  // The first back-off is 1 s, yet 100 ms at most was slept: the wait goes in short pieces, with
  // `stop` looked at in between.
  EXPECT_LE(slept, 100ms);

  // A pause set after a cancel replaces it: the next call ends as paused.
  stop.pause();
  EXPECT_EQ(run(asset.size(), digest).error().text, "paused");
}

TEST(DownloadFiles, CleanRemovesOnlyStaleFiles) {
  tovrin_test_support::TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  struct Entry {
    const char* name;
    std::chrono::seconds age;
    bool removed;
  };
  const std::vector<Entry> entries = {
      {"fresh.dmg", 59s, false},        {"x.dmg.100.part", 31 * 24h, true}, {"y.dmg.100.part", 29 * 24h, false},
      {"x.part", 120s, true},           {"notes.txt", 8 * 24h, true},       {"recent.txt", 6 * 24h, false},
      {"new.part", 30s, false},
  };
  for (const auto& e : entries) {
    auto p = dir.write(e.name, "x");
    fs::last_write_time(p, now - e.age);
  }
  fs::create_directory(dir / "sub.part");
  fs::create_symlink(dir / "notes.txt", dir / "link.part");
  // 2592000 s is 30 days, for partial files with a size in the name: 31 days goes, 29 stays.
  // 604800 s is 7 days, for other files: 8 days goes, 6 stays. A .part without a size has a far
  // shorter limit, between 30 s and 120 s by these entries.
  http::clean_downloads(dir.path(), 2'592'000, 604'800);
  for (const auto& e : entries) EXPECT_EQ(!fs::exists(dir / e.name), e.removed) << e.name;
  EXPECT_TRUE(fs::exists(dir / "sub.part"));
  // `notes.txt` is 8 days old and removed, so the link now points at nothing. `exists` would
  // follow it and say false; `is_symlink` looks at the link itself.
  EXPECT_TRUE(fs::is_symlink(dir / "link.part"));
  // Two lowercase digits for each byte, with the leading zero kept.
  EXPECT_EQ(http::hex("\x01\xab"), "01ab");
  EXPECT_TRUE(http::sha256_file(dir / "missing").error().text.starts_with("couldn't read "));
}

}  // namespace

namespace {

// nginx serves byte ranges of a static file: a partial file is resumed with a 206 and finished.
TEST(DownloadNginx, ResumesFromAPartialFile) {
  if (!fs::exists("/usr/sbin/nginx")) GTEST_FAIL() << "nginx is not installed";
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (auto v : palevo_launcher_native::proxy::ENV_VARIABLES) {
    env.push_back(std::make_unique<ScopedEnv>(std::string(v), std::nullopt));
  }
  tovrin_test_support::TempDir dir;
  const std::string asset = asset_bytes(2'000'000);
  dir.write("www/App-2.0.dmg", asset);
  const int port = http_peers::free_port();
  // nginx doesn't create the folder of its log files, so it would not start without it.
  fs::create_directories(dir / "logs");
  // Without a daemon or master process, nginx stays the one process that `Child` started. Doubled
  // braces are fmt's escape for single ones; {0} is the temporary directory and {1} the port.
  dir.write("nginx.conf", fmt::format("daemon off;\nmaster_process off;\nworker_processes 1;\npid {0}/nginx.pid;\n"
                                      "error_log {0}/logs/error.log;\nevents {{ worker_connections 16; }}\n"
                                      "http {{\n  access_log {0}/logs/access.log;\n  client_body_temp_path {0}/tmp;\n"
                                      "  server {{\n    listen 127.0.0.1:{1};\n    root {0}/www;\n  }}\n}}\n",
                                      dir.path().string(), port));
  http_peers::Child nginx({"/usr/sbin/nginx", "-p", dir.path().string(), "-c", (dir / "nginx.conf").string()});
  ASSERT_TRUE(nginx.started());
  // Without the wait, the first request could be sent before nginx listens.
  ASSERT_TRUE(http_peers::wait_for_port(port));

  const auto target = dir / "downloads" / "App-2.0.dmg";
  fs::create_directories(target.parent_path());
  // The first 700000 bytes under the name the client looks for, which includes the full size.
  std::ofstream(http::part_path(target, asset.size()), std::ios::binary) << asset.substr(0, 700'000);
  auto c = http::Http::create();
  http::Stop stop;
  std::vector<http::Transfer> reports;
  const std::string digest = sha(asset, dir);
  auto got = c.download(fmt::format("http://127.0.0.1:{}/App-2.0.dmg", port), target, asset.size(), digest, stop,
                        [&](const http::Transfer& t) { reports.push_back(t); });
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(read_file(target), asset);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(std::get<http::transfer::Progress>(reports.front()).received, 700'000u);
  // In nginx's default log format the status follows the quoted request line, so this finds a 206
  // status and not the same digits elsewhere in a line.
  EXPECT_NE(read_file(dir / "logs" / "access.log").find("\" 206 "), std::string::npos);
}

}  // namespace

}  // namespace download_test
