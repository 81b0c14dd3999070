/*
 * Checks the clipboard facade against a fake backend with a scripted result. The backend answers
 * with the index of the flavor it took, and the facade turns that index into its record of the
 * last write.
 */
#include <gtest/gtest.h>

#include "tovrin_platform/clipboard.hpp"

namespace clipboard_test {

namespace {

using namespace tovrin_platform::clipboard;

// Counts writes and returns whatever answer the test has set; reading always finds an empty
// clipboard.
struct FakeBackend : ClipboardBackend {
  int writes = 0;
  std::expected<std::size_t, ClipboardError> answer = std::size_t{0};
  std::expected<std::size_t, ClipboardError> write(const std::vector<types::Flavor>&) override {
    ++writes;
    return answer;
  }
  std::expected<std::optional<types::Flavor>, ClipboardError> read(std::string_view) override { return std::nullopt; }
  bool has(std::string_view) override { return false; }
  std::vector<std::string> formats() override { return {}; }
};

TEST(ClipboardFacade, RecordsTheChosenFlavorKeepsLastOnErrorsAndSkipsWhenOff) {
  auto owned = std::make_unique<FakeBackend>();
  // Taken before the move. It stays valid because the facade then owns the same object.
  FakeBackend& backend = *owned;
  facade::Clipboard clipboard(std::move(owned));
  const std::vector<types::Flavor> flavors{{{1, 2}, "text/html"}, types::Flavor::text("hello")};

  // Index 1 picks the second flavor, so last() must describe the "hello" text and not the HTML.
  backend.answer = std::size_t{1};
  auto written = clipboard.write(flavors);
  ASSERT_TRUE(written);
  EXPECT_FALSE(*written);
  ASSERT_TRUE(clipboard.last());
  EXPECT_EQ(clipboard.last()->mime, "text/plain");
  EXPECT_EQ(clipboard.last()->hash, data_hash(flavors[1].data));
  EXPECT_NE(data_hash(flavors[1].data), data_hash(flavors[0].data));

  backend.answer = std::unexpected(ClipboardError{"busy"});
  auto failed = clipboard.write(flavors);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "busy");
  EXPECT_EQ(clipboard.last()->mime, "text/plain");

  // Index 7 is past the two flavors: the write still succeeds, but the previous record is cleared.
  backend.answer = std::size_t{7};
  ASSERT_TRUE(clipboard.write(flavors));
  EXPECT_FALSE(clipboard.last());

  clipboard.set_writing(false);
  const int before = backend.writes;
  auto skipped = clipboard.write(flavors);
  ASSERT_TRUE(skipped);
  // True means skipped, and the unchanged counter shows the backend was not called.
  EXPECT_TRUE(*skipped);
  EXPECT_EQ(backend.writes, before);
}

TEST(ClipboardFacade, DataHashCoversTheLength) {
  // No bytes and a single zero byte must hash differently.
  EXPECT_NE(data_hash({}), data_hash({0}));
  EXPECT_EQ(data_hash({'a', 'b'}), data_hash({'a', 'b'}));
}

}  // namespace

}  // namespace clipboard_test
