// Widget memory slots: peeks hand out copies, puts replace, removals leave stored forms alone, and
// nothing that leaves the memory is dropped while the context is locked. And the hash of id maps.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <tovrin_notation/notation.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::toolkit::memory {
namespace slots_test {
namespace {

const gui::Id ID = gui::Id::make("slot");

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Reads the context when dropped, which stops the program if that happens under its lock.
struct DropsOutsideLock {
  std::shared_ptr<const gui::Context> ctx;
  std::shared_ptr<int> drops;
  DropsOutsideLock(std::shared_ptr<const gui::Context> c, std::shared_ptr<int> d) : ctx(std::move(c)), drops(std::move(d)) {}
  DropsOutsideLock(const DropsOutsideLock&) = default;
  DropsOutsideLock(DropsOutsideLock&& o) noexcept : ctx(std::move(o.ctx)), drops(std::move(o.drops)) {}
  ~DropsOutsideLock() {
    if (!ctx) return;
    (void)ctx->zoom_factor();
    ++*drops;
  }
};

TEST(RuntimeSlots, PeeksCopyPutsReplaceAndTypesKeepTheirOwnSlots) {
  gui::Context ctx;
  EXPECT_EQ(peek_clone<Point>(ctx, ID), std::nullopt);
  EXPECT_FALSE(contains(ctx, gui::MemoryKey::of<Point>(ID)));

  put(ctx, ID, Point{1, 2});
  auto copy = peek_clone<Point>(ctx, ID);
  ASSERT_TRUE(copy);
  copy->x = 99;
  EXPECT_EQ(peek_clone<Point>(ctx, ID), (Point{1, 2}));
  EXPECT_EQ(peek_with<Point>(ctx, ID, [](const Point& p) { return p.y; }), 2.0F);
  EXPECT_EQ(peek_clone<int>(ctx, ID), std::nullopt);

  put(ctx, ID, Point{3, 4});
  EXPECT_EQ(peek_clone<Point>(ctx, ID), (Point{3, 4}));

  auto taken = ctx.data_mut([](gui::IdTypeMap& m) { return take_raw<Point>(m, ID); });
  ASSERT_TRUE(taken);
  EXPECT_EQ(peek_clone<Point>(ctx, ID), std::nullopt);
  restore(ctx, ID, std::move(*taken));
  EXPECT_EQ(peek_clone<Point>(ctx, ID), (Point{3, 4}));
}

TEST(RuntimeSlots, StoredFormsAreNeitherReadNorTakenButAPutReplacesThem) {
  gui::Context ctx;
  const auto key = gui::MemoryKey::of<Point>(ID);
  tovrin_notation::List stored;
  stored.items.emplace_back(tovrin_notation::Tuple{"", {ID.value(), key.type, std::string("(x: 5, y: 6)")}});
  ctx.data_mut([&](gui::IdTypeMap& m) { (void)m.load_stored(stored); });

  EXPECT_FALSE(contains(ctx, key));
  EXPECT_EQ(peek_clone<Point>(ctx, ID), std::nullopt);
  EXPECT_FALSE(ctx.data_mut([](gui::IdTypeMap& m) { return take_raw<Point>(m, ID).has_value(); }));
  EXPECT_TRUE(ctx.read([&](const gui::ContextState& s) { return s.memory.data.contains(key); }));

  put(ctx, ID, Point{7, 8});
  EXPECT_TRUE(contains(ctx, key));
  EXPECT_EQ(peek_clone<Point>(ctx, ID), (Point{7, 8}));
}

TEST(RuntimeSlots, ValuesLeavingTheMemoryAreDroppedAfterTheLockIsReleased) {
  auto ctx = std::make_shared<const gui::Context>();
  auto drops = std::make_shared<int>(0);
  put(*ctx, ID, DropsOutsideLock(ctx, drops));
  put(*ctx, ID, DropsOutsideLock(ctx, drops));  // displaces the first
  EXPECT_EQ(*drops, 1);
  {
    auto taken = ctx->data_mut([](gui::IdTypeMap& m) { return take_raw<DropsOutsideLock>(m, ID); });
    ASSERT_TRUE(taken);
    put(*ctx, ID, DropsOutsideLock(ctx, drops));
    restore(*ctx, ID, std::move(*taken));  // displaces the third
    EXPECT_EQ(*drops, 2);
  }
  // The memory's own copy would keep the context alive; take it out before the end.
  auto last = ctx->data_mut([](gui::IdTypeMap& m) { return take_raw<DropsOutsideLock>(m, ID); });
  last.reset();
  EXPECT_EQ(*drops, 3);
}

std::uint64_t hash_words(std::initializer_list<std::uint64_t> words) {
  FastHasher h;
  for (auto w : words) h.write_word(w);
  return h.finish();
}

std::uint64_t hash_text(std::string_view text) {
  FastHasher h;
  h.write_text(text);
  return h.finish();
}

TEST(RuntimeSlots, FastHasherFollowsTheMultiplyRotateRule) {
  EXPECT_EQ(hash_words({1}), 0x517CC1B727220A95ULL);
  EXPECT_EQ(hash_words({}), 0U);
  EXPECT_NE(hash_words({1, 2}), hash_words({2, 1}));
  // A text is its little-endian 8-byte pieces, the last zero-filled, then the word 0xFF.
  EXPECT_EQ(hash_text("ab"), hash_words({0x6261, 0xFF}));
  EXPECT_EQ(hash_text(""), hash_words({0xFF}));
  EXPECT_EQ(hash_text("abcdefghi"), hash_words({0x6867666564636261ULL, 0x69, 0xFF}));
  // The end word keeps the boundaries between texts.
  FastHasher a_b;
  a_b.write_text("a");
  a_b.write_text("b");
  FastHasher ab_;
  ab_.write_text("ab");
  ab_.write_text("");
  EXPECT_NE(a_b.finish(), ab_.finish());
  EXPECT_EQ(IdHash{}(gui::Id::from_hash(3)), static_cast<std::size_t>(3 * 0x517CC1B727220A95ULL));
}

}  // namespace
}  // namespace slots_test
}  // namespace tovrin_ui_contract::runtime::toolkit::memory
