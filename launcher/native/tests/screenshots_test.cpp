/*
 * Checks which screenshots are accepted, both as files already saved and as downloads. Pictures
 * from the jpeg fixture, with chosen dimensions and sizes, are written to a temporary folder or
 * served by a local HTTP server. The download tests turn each Outcome into a short text and
 * compare that, then look at the cache file to see what was kept. They also cover the fallback
 * address and a cache that can't be written.
 */
#include "documents/screenshots.hpp"

#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "http_peers.hpp"
#include "picture_fixture.hpp"

namespace screenshots_test {

namespace {

namespace native = palevo_launcher_native;
namespace ss = native::screenshots;
using tovrin_test_support::TempDir;

using picture_fixture::jpeg;

// Gives one comparable text for any Outcome, so a mismatch prints its reason. Saved shows just the
// byte count; std::get at the end relies on Failed being the last remaining alternative.
std::string name(const ss::Outcome& o) {
  if (const auto* s = std::get_if<ss::Saved>(&o)) return "saved " + std::to_string(s->bytes.size());
  if (const auto* r = std::get_if<ss::Refused>(&o)) return "refused: " + r->message;
  return "failed: " + std::get<ss::Failed>(o).message;
}

TEST(Screenshots, SavedCopyLimits) {
  TempDir dir;
  ASSERT_EQ(ss::saved_copy(dir.write("small.jpg", jpeg(800, 600))).has_value(), true);
  // The limit itself is allowed: MAX_BYTES passes and one byte more is turned away.
  EXPECT_TRUE(ss::saved_copy(dir.write("cap.jpg", jpeg(800, 600, ss::MAX_BYTES))));
  EXPECT_FALSE(ss::saved_copy(dir.write("over.jpg", jpeg(800, 600, ss::MAX_BYTES + 1))));
  // The name ends in .jpg but the bytes are a PNG signature, so the content has to decide.
  EXPECT_FALSE(ss::saved_copy(dir.write("png.jpg", "\x89PNG\r\n\x1a\n")));
  EXPECT_FALSE(ss::saved_copy(dir.write("huge.jpg", jpeg(8192, 8193))));
  EXPECT_FALSE(ss::saved_copy(dir.path() / "missing.jpg"));
  // Turning a file down must not delete it.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "huge.jpg"));
}

TEST(Screenshots, DownloadsAreCheckedAndKept) {
  http_peers::Server server;
  server->Get("/ok.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg(8192, 8192), "image/jpeg"); });
  server->Get("/tall.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg(8192, 8193), "image/jpeg"); });
  server->Get("/zero.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg(0, 10), "image/jpeg"); });
  server->Get("/png.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content("\x89PNG\r\n\x1a\n", "image/png"); });
  // These two bytes are just the JPEG start marker, with no header behind it to read dimensions
  // from.
  server->Get("/short.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content("\xFF\xD8", "image/jpeg"); });
  server.start();
  // Nothing is started on this port, so connecting to it fails, which is a different outcome from
  // an answer that is turned down.
  const std::string down = "http://127.0.0.1:" + std::to_string(http_peers::free_port()) + "/x.jpg";
  auto client = native::http::Http::create();
  TempDir dir;
  const auto cache = dir.path() / "shots" / "a.jpg";
  std::filesystem::create_directories(cache.parent_path());

  // The fixture's picture is 64 bytes here whatever its dimensions, so 8192 by 8192 still reports
  // 64. It also shows that the limit applies to each side and includes 8192.
  EXPECT_EQ(name(ss::download(client, server.url("/ok.jpg"), cache)), "saved 64");
  EXPECT_EQ(tovrin_test_support::read_file(cache), jpeg(8192, 8192));
  const std::string too_large = "refused: the picture's dimensions are too large";
  const std::string not_jpeg = "refused: the answer isn't a JPEG picture";
  const std::string unpublished = "refused: this picture isn't published";
  EXPECT_EQ(name(ss::download(client, server.url("/tall.jpg"), cache)), too_large);
  // A width of zero gets the same message as a side that is too long.
  EXPECT_EQ(name(ss::download(client, server.url("/zero.jpg"), cache)), too_large);
  EXPECT_EQ(name(ss::download(client, server.url("/png.jpg"), cache)), not_jpeg);
  EXPECT_EQ(name(ss::download(client, server.url("/short.jpg"), cache)), not_jpeg);
  // Four refused downloads went to the same cache path, and the picture from the first one must
  // still be there.
  EXPECT_EQ(tovrin_test_support::read_file(cache), jpeg(8192, 8192));

  const auto unreachable = ss::download_with_fallback(client, down, std::nullopt, cache);
  ASSERT_TRUE(std::holds_alternative<ss::Failed>(unreachable)) << name(unreachable);
  // The server has no /none.jpg and answers 404. That result outranks a failed connection in
  // either order, as this line and the next show.
  EXPECT_EQ(name(ss::download_with_fallback(client, server.url("/none.jpg"), down, cache)), unpublished);
  EXPECT_EQ(name(ss::download_with_fallback(client, down, server.url("/none.jpg"), cache)), unpublished);
  // When both addresses answer with something unusable, the fallback's reason is the one reported.
  EXPECT_EQ(name(ss::download_with_fallback(client, server.url("/png.jpg"), server.url("/tall.jpg"), cache)), too_large);
  EXPECT_EQ(name(ss::download_with_fallback(client, down, server.url("/ok.jpg"), cache)), "saved 64");
}

TEST(Screenshots, FailedCacheWriteStillGivesThePicture) {
  http_peers::Server server;
  server->Get("/ok.jpg", [](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg(10, 10), "image/jpeg"); });
  server.start();
  TempDir dir;
  dir.write("blocker", "file");
  // The parent of this path is a plain file, so the write fails whatever rights the user has.
  const auto cache = dir.path() / "blocker" / "a.jpg";
  // The optional allows the capture to end before the checks run; the warnings are copied out
  // first.
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  const auto outcome = ss::download(native::http::Http::create(), server.url("/ok.jpg"), cache);
  const auto warnings = log->messages(tovrin_log::Level::Warn);
  log.reset();
  EXPECT_EQ(name(outcome), "saved 64");
  ASSERT_EQ(warnings.size(), 1u);
  // Just the start is compared, because the rest is the reason for the failure and may differ
  // between systems.
  EXPECT_TRUE(warnings[0].starts_with("couldn't keep " + cache.string() + ": ")) << warnings[0];
}

}  // namespace

}  // namespace screenshots_test
