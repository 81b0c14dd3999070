/*
 * Tests the way a preview takes from a request to a decoded font: WOFF2 decoding, the disk cache
 * and the worker threads that fetch. The first tests use the decoder and cache alone, over
 * temporary folders with file times set by hand. The rest run a local HTTPS server that cuts real
 * subsets, and tests can hold its replies to freeze the workers at a known point. Server threads
 * and the test share counters under one mutex and signal through one condition variable. Answers
 * come back by polling, so tests wait for them with a time limit.
 */
#include "tovrin_font_store/previews.hpp"
#include "tovrin_font_store/verify.hpp"

#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <httplib.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace tovrin_font_store::preview {
namespace previews_test {

using namespace std::chrono_literals;
using tovrin_loopback_https::TestCa;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
namespace fs = std::filesystem;

const fs::path SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A WOFF2 subset of a real font, cut by HarfBuzz's hb-subset and compressed by woff2_compress.
std::optional<std::string> make_subset(const fs::path& font, const std::string& unicodes) {
  // Both tools write here, and the result is read into memory before the folder goes away with
  // this object.
  TempDir work;
  const fs::path ttf = work / "subset.ttf";
  const std::string cmd = fmt::format("hb-subset --font-file='{}' --unicodes='{}' --output-file='{}' >/dev/null 2>&1 && "
                                      "woff2_compress '{}' >/dev/null 2>&1",
                                      font.string(), unicodes, ttf.string(), ttf.string());
  // The compressor runs only if the subset was cut, so a non-zero status covers a failure of
  // either tool.
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  return read_file(work / "subset.woff2");
}

std::string hex_list(std::string_view ascii) {
  std::string out;
  // "Hello" becomes "48,65,6c,6c,6f"; the repeated letter stays, as the subset tool takes a list
  // with duplicates.
  for (char c : ascii) out += fmt::format("{}{:x}", out.empty() ? "" : ",", static_cast<unsigned>(c));
  return out;
}

// Which of a font's characters FreeType finds in the bytes.
std::string mapped(const std::string& font, std::string_view probe) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::string found;
  if (FT_Init_FreeType(&lib) != 0) return "no freetype";
  // FreeType reads straight from this buffer and doesn't copy it, so the string has to outlive the
  // face, which is released before returning.
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data()), static_cast<FT_Long>(font.size()), 0,
                         &face) == 0) {
    for (char c : probe)
      if (FT_Get_Char_Index(face, static_cast<FT_ULong>(c)) != 0) found += c;
    FT_Done_Face(face);
  } else {
    // Kept apart from an empty result, which means the font opened but has none of the characters.
    found = "unreadable";
  }
  FT_Done_FreeType(lib);
  return found;
}

// Preview worker threads of this process still alive.
int preview_threads() {
  int n = 0;
  std::error_code ec;
  // If the folder can't be opened, the iterator starts at its end and the count is 0.
  for (const auto& task : fs::directory_iterator{"/proc/self/task", ec}) {
    std::string name;
    std::getline(std::ifstream{task.path() / "comm"}, name);  // a thread may end while we look
    // Linux keeps 15 characters of a thread name. The prefix has 14, so it and a one-digit index
    // fit.
    if (name.starts_with("font-previews-")) ++n;
  }
  return n;
}

using tovrin_test_support::eventually;

TEST(Woff2, DecodesRealFilesUnderTheOutputCap) {
  auto woff2 = make_subset(SANS, hex_list("Hello"));
  ASSERT_TRUE(woff2) << "hb-subset or woff2_compress failed";
  auto font = decode_woff2(*woff2);
  ASSERT_TRUE(font);
  EXPECT_TRUE(verify::is_font(*font));
  // Z is in the full font but was not asked for, so its absence shows that a subset was decoded.
  EXPECT_EQ(mapped(*font, "HeloZ"), "Helo");

  // The header's total size is what the cap is held against, before any output is made.
  EXPECT_FALSE(decode_woff2(*woff2, font->size() - 1));
  // The cap is inclusive: the exact size passes, and one byte less is refused.
  EXPECT_TRUE(decode_woff2(*woff2, font->size()));
  std::string claims_more = *woff2;
  // Bytes 16 to 19 hold the total size as a big-endian number, so this claims 4,294,967,295 bytes.
  for (int i = 16; i < 20; ++i) claims_more[i] = '\xff';
  EXPECT_FALSE(decode_woff2(claims_more));

  // Nothing, a bare signature, a wrong signature and a real file cut off after 60 bytes.
  for (const std::string& bad : {std::string{}, std::string{"wOF2"}, std::string(100, 'x'), woff2->substr(0, 60)})
    EXPECT_FALSE(decode_woff2(bad)) << bad.size();
}

// The cache folder is only named here, not created, so tests also cover a cache that has to make
// it. The temporary folder is declared first because the path is built from it.
struct CacheFolder : ::testing::Test {
  TempDir dir;
  fs::path folder = dir / "previews";

  fs::path file_of(const std::string& path) const { return folder / DiskCache::file_name(path); }
  // Sets the modification time back, which is how a cache that has just been opened judges how
  // long ago a file was used.
  void age(const fs::path& file, std::chrono::seconds by) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - by);
  }
  // Writes past the cache, so a test can plant names and ages that the cache itself would not
  // produce.
  fs::path put_file(const std::string& name, std::size_t size, std::chrono::seconds old) {
    fs::path file = dir.write(fs::path{"previews"} / name, std::string(size, 'x'));
    age(file, old);
    return file;
  }
};

TEST_F(CacheFolder, NamesByDigestAndRoundTrips) {
  DiskCache cache{folder};
  EXPECT_EQ(DiskCache::file_name("v1/faces/a"), verify::sha256_hex("v1/faces/a") + ".woff2");
  EXPECT_FALSE(cache.get("p"));
  EXPECT_FALSE(cache.contains("p"));

  cache.put("p", "first");
  cache.put("p", "second");
  EXPECT_TRUE(cache.contains("p"));
  EXPECT_EQ(cache.get("p"), "second");
  EXPECT_EQ(read_file(file_of("p")), "second");
  int files = 0;
  for (const auto& e : fs::directory_iterator{folder}) files += e.path().filename() == DiskCache::file_name("p");
  EXPECT_EQ(files, 1);
  // Counts every entry, so a temporary file left by either write would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator{folder}, fs::directory_iterator{}), 1) << "no temporary file left";

  cache.remove("p");
  // Removing what is already gone must do nothing.
  cache.remove("p");
  EXPECT_FALSE(cache.contains("p"));

  DiskCache small{folder, 10};
  // One byte over the whole cap, so it can't be kept even in an empty cache.
  small.put("big", std::string(11, 'b'));
  EXPECT_FALSE(small.contains("big"));
}

TEST_F(CacheFolder, PutEvictsLeastRecentlyUsedButNeverItsOwnFile) {
  DiskCache cache{folder, 100};
  cache.put("a", std::string(40, 'a'));
  cache.put("b", std::string(40, 'b'));
  ASSERT_TRUE(cache.get("a"));  // b is now the least recently used
  // 40 bytes on top of 80 makes 120, over the cap of 100. Dropping b alone brings it back to 80,
  // so a must survive.
  cache.put("c", std::string(40, 'c'));
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("c"));

  // A file larger than what is left pushes out everything else, never itself.
  cache.put("d", std::string(100, 'd'));
  // 100 bytes fill the cap alone, so both older files have to go and d stays at exactly the limit.
  EXPECT_FALSE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("c"));
  EXPECT_TRUE(cache.contains("d"));
}

TEST_F(CacheFolder, FirstUseCleansAndTrimsTheFolderOldestFirst) {
  const std::string hex(64, 'e');
  // The two temporary files lie on either side of the age limit: 601 seconds is removed, while one
  // of 590 may still belong to a writer at work.
  fs::path stale_tmp = put_file(".tmp-1-0", 5, 601s);
  fs::path fresh_tmp = put_file(".tmp-1-1", 5, 590s);
  // Bigger than the cap and very old, yet neither removed nor counted, because its name is not a
  // cache name.
  fs::path other = put_file("notes.txt", 500, 9000s);
  fs::path oldest = put_file(std::string(64, '1') + ".woff2", 40, 300s);
  // Uppercase hex digits are accepted in a cache name: this file is one of the two counted below.
  fs::path middle = put_file(std::string(64, 'A') + ".woff2", 40, 200s);
  fs::path newest = put_file(std::string(64, '3') + ".woff2", 40, 100s);
  // One digit short, so it is left alone although it is older than the file that gets evicted.
  fs::path wrong_name = put_file(std::string(63, '4') + ".woff2", 40, 400s);

  // The three cache files total 120 bytes; removing the oldest leaves 80, which is exactly the
  // cap.
  Entries counted = DiskCache::scan(folder, 80);
  EXPECT_FALSE(fs::exists(stale_tmp));
  EXPECT_TRUE(fs::exists(fresh_tmp));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(wrong_name));
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_TRUE(fs::exists(middle));
  EXPECT_TRUE(fs::exists(newest));
  EXPECT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted.total_bytes(), 80u);

  // The same happens lazily on a cache's first use; a missing folder is simply empty.
  EXPECT_EQ(DiskCache::scan(dir / "absent", 10).size(), 0u);
}

TEST_F(CacheFolder, AHitRenewsTheFileForTheNextScan) {
  const std::string a_path = "v1/faces/a", b_path = "v1/faces/b";
  dir.write(fs::path{"previews"} / DiskCache::file_name(a_path), std::string(40, 'a'));
  dir.write(fs::path{"previews"} / DiskCache::file_name(b_path), std::string(40, 'b'));
  age(file_of(a_path), 200s);
  // b starts as the older file and would be the first to go if the hit below did not renew it.
  age(file_of(b_path), 300s);

  DiskCache first{folder};
  ASSERT_TRUE(first.get(b_path));
  EXPECT_GT(fs::last_write_time(file_of(b_path)), fs::file_time_type::clock::now() - 60s);

  // A new cache knows only what the disk tells it. The two files hold 80 bytes against a cap of
  // 40, so one must go, and the renewed time decides that it is a.
  DiskCache next{folder, 40};
  next.remove("v1/faces/unrelated");  // first use: scans and trims
  EXPECT_FALSE(fs::exists(file_of(a_path)));
  EXPECT_TRUE(fs::exists(file_of(b_path)));
}

TEST_F(CacheFolder, WhatCannotBeReadCountsAsAbsent) {
  DiskCache cache{folder};
  fs::path big = file_of("big");
  fs::create_directories(folder);
  { std::ofstream{big}; }
  // Extends the empty file to one byte over the limit without writing the contents.
  fs::resize_file(big, MAX_PREVIEW_BYTES + 1);
  EXPECT_FALSE(cache.get("big"));
  EXPECT_TRUE(fs::exists(big)) << "left in place";
  // A folder under a cache file's name must count as absent, not as a hit or an error.
  fs::create_directory(file_of("dir"));
  EXPECT_FALSE(cache.get("dir"));
  EXPECT_FALSE(cache.contains("dir"));

  // A cache folder that cannot be made caches nothing.
  dir.write("blocked", "a file");
  // The parent is a regular file, so creating the folder fails; the put must swallow that.
  DiskCache blocked{dir / "blocked" / "previews"};
  blocked.put("p", "bytes");
  EXPECT_FALSE(blocked.contains("p"));
}

TEST(CacheEntries, SizesAreReplacedAndForgotten) {
  TempDir dir;
  Entries e;
  e.touch("a", 10);
  e.touch("a", 4);
  e.touch("b", 6);
  // The second size of a replaces the first: 4 + 6, not 10 + 4 + 6.
  EXPECT_EQ(e.total_bytes(), 10u);
  e.forget("a");
  e.forget("missing");
  EXPECT_EQ(e.total_bytes(), 6u);
  e.touch("c", UINT64_MAX);
  // The sum stops at the maximum. If it wrapped, UINT64_MAX + 6 would become 5, and the eviction
  // below, with its limit of 5, would find nothing to do.
  EXPECT_EQ(e.total_bytes(), UINT64_MAX);
  std::string keep = "c";
  // The kept name survives even though it alone is over the limit, and b is forgotten although it
  // has no file in the folder.
  e.evict(dir.path(), 5, &keep);
  EXPECT_FALSE(e.holds("b"));
  EXPECT_TRUE(e.holds("c"));
}

// A preview service over loopback HTTPS that subsets real fonts on request.
class PreviewService : public ::testing::Test {
 protected:
  // The settings the workers read. The address is locked because tests change it while workers
  // run, and the switch is atomic for the same reason; the client and cache path are set before a
  // Previews exists and need no lock.
  struct Store : service::PreviewStore {
    mutable std::mutex mutex;
    std::optional<std::string> service;
    std::optional<http::Client> client;
    std::optional<fs::path> cache;
    std::atomic<bool> enabled{true};

    std::optional<std::string> preview_service() const override {
      std::lock_guard lock{mutex};
      return service;
    }
    std::optional<http::Client> http_client() const override { return client; }
    bool previews_enabled() const override { return enabled; }
    std::optional<fs::path> preview_cache() const override { return cache; }
  };

  // One certificate authority serves the whole suite, so it isn't generated again for each test.
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    sans_sha_ = verify::sha256_hex(read_file(SANS));
    server_ = std::make_unique<httplib::SSLServer>(ca_->cert.c_str(), ca_->key.c_str());
    // A held request blocks its server thread, so there must be more threads than the eight
    // workers can tie up.
    server_->new_task_queue = [] { return new httplib::ThreadPool(24); };
    // The groups are the digest, the variable or list part and the subset; the handler uses the
    // first and third.
    server_->Get(R"(/v1/faces/([0-9a-f]{64})/(var|list)/(ascii|sample-[0-9a-f]{12}|u/[0-9a-f,-]+)\.woff2)",
                 [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    // Binding before the thread starts makes the port known here, and the system picks a free one.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread{[this] { server_->listen_after_bind(); }};
    ASSERT_TRUE(eventually([this] { return server_->is_running(); }));

    store_->service = fmt::format("https://127.0.0.1:{}/", port_);
    // The client is given the test authority's certificate so that it accepts the local server.
    store_->client = http::Client::build(15s, 30s, 600s, true, http::Options{.ca_file = ca_->ca_cert, .now_ms = {}});
    store_->cache = dir_ / "previews";
  }

  void TearDown() override {
    {
      std::lock_guard lock{mutex_};
      // Set first so that held handlers wake up; otherwise stopping the server would wait for
      // threads that nothing releases.
      stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    // A thread object that is destroyed while still joinable ends the process.
    thread_.join();
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    const std::string sha = req.matches[1];
    const std::string subset = req.matches[3];
    {
      std::unique_lock lock{mutex_};
      // Recorded before the hold, so tests see a request arrive while its reply is still kept
      // back.
      arrivals_.push_back(subset);
      ++in_flight_;
      changed_.notify_all();
      // A handler goes on when nothing is held, when a single release is available or when the
      // test is ending.
      changed_.wait(lock, [&] { return !hold_ || releases_ > 0 || stopping_; });
      // Each release is used up by one handler, so one release lets exactly one held request
      // through.
      if (releases_ > 0) --releases_;
      --in_flight_;
    }
    // The made-up digests stand for service faults: all fives gives a server error, all sixes a
    // body that is not a font, and other digests than the real font's a 404.
    if (sha == std::string(64, '5')) {
      res.status = 500;
      return;
    }
    if (sha == std::string(64, '6')) return res.set_content("not a font at all", "font/woff2");
    if (sha != sans_sha_) {
      res.status = 404;
      return;
    }
    // The code points in the path are already in the form the subset tool takes, so "u/41-43,45"
    // just loses its prefix.
    std::string unicodes = subset == "ascii" ? "20-7e" : subset.starts_with("u/") ? subset.substr(2) : "";
    if (subset.starts_with("sample-")) {
      // A hash can't be turned back into text, so the service knows one sample, "Hello".
      if (subset != "sample-" + SampleHash::of("Hello").text()) {
        res.status = 404;
        return;
      }
      unicodes = hex_list("Hello");
    }
    auto woff2 = make_subset(SANS, unicodes);
    if (!woff2) {
      res.status = 500;
      return;
    }
    res.set_content(*woff2, "font/woff2");
  }

  // An empty digest means the real font. The optional is dereferenced unchecked, so the subset and
  // digest must be valid.
  PreviewKey key(Subset subset, std::string sha = {}) const {
    return *PreviewKey::make(sha.empty() ? sans_sha_ : sha, false, std::move(subset));
  }
  PreviewKey text_key(std::string_view text) const { return key(Codepoints::from_text(text)); }

  // Gathers answers over several polls, since each poll hands out only what is ready. On a timeout
  // it returns what it has, so callers check the count.
  std::vector<Preview> collect(Previews& previews, std::size_t count) {
    std::vector<Preview> got;
    eventually([&] {
      for (auto& p : previews.poll()) got.push_back(std::move(p));
      return got.size() >= count;
    });
    return got;
  }
  // For use when no other answer is due: it takes the next answer, and anything but exactly one
  // becomes an error.
  Result one(Previews& previews, const PreviewKey& k) {
    previews.request(k, 1);
    auto got = collect(previews, 1);
    if (got.size() != 1) return std::unexpected(PreviewError{PreviewError::Kind::Failed, "no answer"});
    EXPECT_EQ(got[0].key, k);
    return std::move(got[0].result);
  }
  std::size_t arrivals() {
    std::lock_guard lock{mutex_};
    return arrivals_.size();
  }
  bool wait_in_flight(int n) {
    // Waits for exactly n requests inside the handler, which is steady only while replies are
    // held.
    return eventually([&] {
      std::lock_guard lock{mutex_};
      return in_flight_ == n;
    });
  }
  // Lets one held request go and returns the subset of the next one to arrive.
  std::string release_one_and_see_next() {
    // Counted before the release, so the next arrival sits at this index. It works only while
    // requests are held and another one is waiting for a worker.
    std::size_t seen = arrivals();
    {
      std::lock_guard lock{mutex_};
      ++releases_;
    }
    changed_.notify_all();
    if (!eventually([&] { return arrivals() > seen; })) return "nothing";
    // Locked again because a handler may be adding to the list, which can move its elements.
    std::lock_guard lock{mutex_};
    return arrivals_[seen];
  }
  void release_all() {
    {
      std::lock_guard lock{mutex_};
      hold_ = false;
    }
    changed_.notify_all();
  }

  static inline TestCa* ca_ = nullptr;
  TempDir dir_;
  std::string sans_sha_;
  std::shared_ptr<Store> store_ = std::make_shared<Store>();
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> arrivals_;
  int in_flight_ = 0;
  // Single releases not yet used; like the list, the counts and the flags around it, guarded by
  // mutex_.
  int releases_ = 0;
  bool hold_ = false;
  bool stopping_ = false;
};

// The workers, and their fetches, run where the store's client starts its work, each under its name.
TEST_F(PreviewService, TheWorkersRunWhereTheStoresClientStartsItsWork) {
  struct Started {
    std::mutex mutex;
    std::vector<std::string> names;
  };
  auto started = std::make_shared<Started>();  // a worker's fetch may start after the test body ends
  store_->client = http::Client::build(
      15s, 30s, 600s, true,
      http::Options{.ca_file = ca_->ca_cert, .now_ms = {}, .start = [started](std::string name, threads::Work work) {
                      {
                        std::lock_guard lock(started->mutex);
                        started->names.push_back(name);
                      }
                      threads::own_thread(std::move(name), std::move(work));
                    }});
  Previews previews{store_};
  // One key means one fetch, which keeps the expected list of names exact.
  ASSERT_TRUE(one(previews, key(Ascii{})));
  std::vector<std::string> expected;
  // The order matters too: all the workers are started, by index, before the first fetch.
  for (unsigned i = 0; i < WORKERS; ++i) expected.push_back(fmt::format("font-previews-{}", i));
  expected.emplace_back("font-store-fetch");
  std::lock_guard lock(started->mutex);
  EXPECT_EQ(started->names, expected);
}

TEST_F(PreviewService, FetchesSubsetsThatFreeTypeReadsAndCachesTheWoff2) {
  Previews previews{store_};
  auto wakes = std::make_shared<std::atomic<int>>(0);  // a worker may call it after the test body ends
  previews.set_wake([wakes] { ++*wakes; });
  const PreviewKey hello = text_key("Hello");
  auto font = one(previews, hello);
  ASSERT_TRUE(font) << font.error().message();
  EXPECT_EQ(mapped(*font, "HeloZ"), "Helo");
  // Waited for, because the answer can be polled before the worker gets to its wake call.
  EXPECT_TRUE(eventually([&] { return wakes->load() == 1; })) << "woken after the answer is out";
  ASSERT_TRUE(previews.cache());
  auto cached = read_file(dir_ / "previews" / DiskCache::file_name(hello.path()));
  // The disk keeps the compressed file as received, while the caller was given the decoded font.
  EXPECT_TRUE(cached.starts_with("wOF2"));
  EXPECT_TRUE(previews.cache()->contains(hello.path()));

  auto sample = one(previews, key(SampleHash::of("Hello")));
  ASSERT_TRUE(sample) << sample.error().message();
  EXPECT_EQ(mapped(*sample, "HeloZ"), "Helo");
  auto ascii = one(previews, key(Ascii{}));
  ASSERT_TRUE(ascii) << ascii.error().message();
  // The blank and the tilde are the two ends of the range 20-7e; the byte beyond it is not found.
  EXPECT_EQ(mapped(*ascii, "Zz~ \xC3"), "Zz~ ");
  EXPECT_EQ(arrivals(), 3u);

  // A later client answers from the disk cache, even with previews off; other keys are then off.
  Previews later{store_};
  store_->enabled = false;
  auto again = one(later, hello);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *font);
  // Still three, so the cached answer did not reach the server.
  EXPECT_EQ(arrivals(), 3u);
  EXPECT_EQ(one(later, text_key("World")).error().kind, PreviewError::Kind::Off);

  // Without a service address nothing is answered, cached or not.
  {
    std::lock_guard lock{store_->mutex};
    // The address is looked at before the cache: hello is on disk and is refused all the same.
    store_->service.reset();
  }
  EXPECT_EQ(one(later, hello).error().message(), "no preview service is set");
}

TEST_F(PreviewService, ServiceFailuresBecomePreviewErrors) {
  Previews previews{store_};
  const PreviewKey missing = key(Ascii{}, std::string(64, '0'));
  auto not_found = one(previews, missing);
  ASSERT_FALSE(not_found);
  EXPECT_EQ(not_found.error().kind, PreviewError::Kind::NotFound);
  EXPECT_EQ(not_found.error().message(), "the service has no such preview");

  auto failed = one(previews, key(Ascii{}, std::string(64, '5')));
  ASSERT_FALSE(failed);
  // Compares kind and detail, so the status code must reach the caller.
  EXPECT_EQ(failed.error(), (PreviewError{PreviewError::Kind::Failed, "HTTP 500"}));

  const PreviewKey garbage = key(Ascii{}, std::string(64, '6'));
  auto not_a_font = one(previews, garbage);
  ASSERT_FALSE(not_a_font);
  EXPECT_EQ(not_a_font.error().kind, PreviewError::Kind::NotAFont);
  // The bad body must not be stored, or later requests would keep reading it from disk.
  EXPECT_FALSE(previews.cache()->contains(garbage.path()));

  // A damaged cached file is dropped and fetched again.
  const PreviewKey hello = text_key("Hello");
  // The signature is right and only decoding shows the damage, so the check can't stop at the
  // first bytes.
  dir_.write(fs::path{"previews"} / DiskCache::file_name(hello.path()), "wOF2 but damaged");
  auto repaired = one(previews, hello);
  ASSERT_TRUE(repaired) << repaired.error().message();
  EXPECT_TRUE(read_file(dir_ / "previews" / DiskCache::file_name(hello.path())).starts_with("wOF2"));

  // A service that cannot be reached is reported with the transport's text, and is then left alone.
  {
    std::lock_guard lock{store_->mutex};
    // Nothing is expected to listen on this port, so the connection fails at once.
    store_->service = "https://127.0.0.1:1";
  }
  auto refused = one(previews, text_key("x"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PreviewError::Kind::Failed);
  // The second key gets a different text because the service is already marked as down.
  EXPECT_EQ(one(previews, text_key("y")).error().message(), "the preview service is down");
  // A different path on the same host and port counts as down too.
  EXPECT_TRUE(store_->client->service_is_down("https://127.0.0.1:1/other")) << "the store's client shares the memory";
}

TEST_F(PreviewService, PrioritiesHoldWhileEveryWorkerIsBusy) {
  {
    std::lock_guard lock{mutex_};
    // Set before any request, so not one reply can slip through.
    hold_ = true;
  }
  Previews previews{store_};
  // Eight letters for eight workers. Once all of them are held, whatever is requested next has to
  // queue.
  const std::string busy = "abcdefgh";
  for (char c : busy) previews.request(text_key(std::string(1, c)), 9);
  ASSERT_TRUE(wait_in_flight(8));

  const PreviewKey a = text_key("A"), b = text_key("B"), c = text_key("C"), d = text_key("D");
  previews.request(a, 1);
  previews.request(b, 5);
  previews.request(c, 5);
  previews.request(d, 1);
  previews.request(d, 5);  // a new priority keeps the first request's place among equals
  // Four and not five: the second request for D changed its entry instead of adding one.
  EXPECT_EQ(previews.lock()->pending.size(), 4u);

  std::vector<std::string> order;
  // Each release frees one worker, which takes the best waiting key, so the arrivals show the
  // queue's order one by one.
  for (int i = 0; i < 4; ++i) order.push_back(release_one_and_see_next());
  // B, C and D share priority 5 and keep their request order; A, asked first but at 1, comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"u/42", "u/43", "u/44", "u/41"}));
  release_all();
  // The eight held keys plus the four queued ones.
  EXPECT_EQ(collect(previews, 12).size(), 12u);
}

TEST_F(PreviewService, OnlyTheNewestJobOfACancelledKeyPublishes) {
  {
    std::lock_guard lock{mutex_};
    hold_ = true;
  }
  Previews previews{store_};
  auto wakes = std::make_shared<std::atomic<int>>(0);  // a worker may call it after the test body ends
  previews.set_wake([wakes] { ++*wakes; });
  const PreviewKey k = text_key("K");
  previews.request(k, 3);
  ASSERT_TRUE(wait_in_flight(1));
  previews.request(k, 3);
  EXPECT_TRUE(previews.lock()->pending.empty()) << "a running key is not queued again";

  {
    auto state = previews.lock();
    ASSERT_TRUE(state->running.contains(k));
    // Cancels the running job from outside while its request is still held by the server.
    state->running.at(k).cancel.set();
  }
  previews.request(k, 3);
  // Two requests for one key: the cancelled job no longer blocks a new one, and its own request is
  // still open.
  ASSERT_TRUE(wait_in_flight(2));
  release_all();
  auto got = collect(previews, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].result);
  // Gives the cancelled job time to finish, so a second answer would be seen by the checks below.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(previews.poll().empty());
  EXPECT_EQ(wakes->load(), 1);
}

TEST_F(PreviewService, DroppingStopsTheWorkersAndPublishesNothing) {
  {
    std::lock_guard lock{mutex_};
    hold_ = true;
  }
  std::atomic<int> wakes{0};
  {
    // The block ends while the request is still held, so the destructor runs with a worker in the
    // middle of a fetch.
    Previews previews{store_};
    previews.set_wake([&] { ++wakes; });
    previews.request(text_key("Q"), 1);
    ASSERT_TRUE(wait_in_flight(1));
    // The workers start on their own threads: on a busy machine some are still starting.
    EXPECT_TRUE(eventually([] { return preview_threads() >= 8; }));
  }
  // The server has not replied yet, so the workers must end without waiting for it.
  EXPECT_TRUE(eventually([] { return preview_threads() == 0; }));
  release_all();
  // Leaves time for a late reply to cause a wake, which must not happen once the object is gone.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(wakes.load(), 0);
}

}  // namespace previews_test
}  // namespace tovrin_font_store::preview
