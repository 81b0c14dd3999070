// The style cache: shared hits, separate entries per size and variant, one warning per rejected
// variant, frozen replacements, and the sweep of environments no longer asked for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/replacements.hpp"

namespace cache_test {

// Declared outside the unnamed namespace, since the warning test expects the printed name
// cache_test::PlainKey. Equality on kind is what separates two keys of this type in the cache.
struct PlainKey {
  int kind = 0;
  friend bool operator==(const PlainKey&, const PlainKey&) = default;
};

// made_by shows where a style came from, so a test can tell a cached record from a fresh one. The
// store test uses 9 for a record that neither function makes.
struct TestStyle final : tovrin_ui_contract::style::look::StyleOf<TestStyle> {
  int made_by = 0;  // 1 own function, 2 replacement
  gui::Color32 ink{};
  explicit TestStyle(int by, gui::Color32 c) : made_by(by), ink(c) {}
};

namespace {

namespace cache = tovrin_ui_contract::style::cache;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;

// Counts resolutions, not requests: a cache hit leaves it alone. It outlives each test, so SetUp
// has to reset it.
int calls = 0;

// Accepts only neutral tones.
cache::Styled<TestStyle> own_style(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx& cx) {
  ++calls;
  const auto* look = std::get_if<Variant::Look>(&cx.variant().kind);
  // The second member says whether the variant was rejected. A style is returned in both cases,
  // and a variant that is no Look counts as accepted because get_if gives null.
  return {TestStyle(1, cx.ink_on({0, 0, 0, 255})), look != nullptr && look->tone != Tone::Neutral};
}

// Has the same signature as own_style; replacements are found by key type and function type
// together.
cache::Styled<TestStyle> replacement(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
  ++calls;
  return {TestStyle(2, {}), false};
}

using tovrin_ui_contract::style::cx::ControlSize;

class StyleCacheTest : public ::testing::Test {
 protected:
  // Fills in a complete request, so a test names only the parts it varies. Tokens stay the same
  // throughout, and env stands in for the environment's identity.
  cache::Request request(std::uint64_t env, ControlSize size = ControlSize::Medium,
                         Variant variant = Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}}, std::uint64_t pass = 1) {
    cache::Request r;
    r.ctx = &h.ctx();
    r.tokens = &style_support::palevo();
    r.env_key = {env};
    r.variant = variant;
    r.size = size;
    r.pass = pass;
    return r;
  }
  std::shared_ptr<const TestStyle> ask(const cache::Request& r, PlainKey key = {}) {
    return cache::resolve_style<PlainKey, TestStyle>(r, key, &own_style);
  }
  // Reads the cache kept in the context's pass state, the same one that ask fills, so the number
  // covers entries of this harness alone.
  std::size_t entries() {
    return tovrin_ui_contract::runtime::pass_state::with<cache::StyleCache>(
        h.ctx(), [](cache::StyleCache& c) noexcept { return c.size(); });
  }
  void SetUp() override { calls = 0; }

  tovrin_ui_testing::Harness h;
};

// Two equal requests cost one call. Four more, each differing in one part, bring it to 5, and
// asking twice more for the small size adds nothing.
TEST_F(StyleCacheTest, EqualRequestsShareOneStyle) {
  const auto a = ask(request(7));
  const auto b = ask(request(7));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(a->made_by, 1);
  // Size, variant, key or environment apart: a new entry each.
  ask(request(7, ControlSize::Small));
  ask(request(7, ControlSize::Medium, Variant{Variant::Look{Emphasis::Ghost, Tone::Neutral}}));
  ask(request(7), PlainKey{1});
  ask(request(8));
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(entries(), 5U);
  EXPECT_EQ(ask(request(7, ControlSize::Small)).get(), ask(request(7, ControlSize::Small)).get());
  EXPECT_EQ(calls, 5);
}

TEST_F(StyleCacheTest, StoringAnExistingCombinationReplacesIt) {
  const auto first = ask(request(3));
  // Rebuilt by hand to match request(3) in every part. If one part differed, store would add a
  // second entry and the count below would be 2.
  const cache::Query q{{tovrin_ui_contract::runtime::type_id::of<PlainKey>(), nullptr},
                       tovrin_ui_contract::runtime::type_id::of<TestStyle>(), 3,
                       Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}}, 1};
  PlainKey key{};
  cache::Query asked = q;
  // The query merely points at the local key, which must live until store returns; the entry gets
  // a KeyBox of its own.
  asked.key.key = &key;
  auto fresh = std::make_shared<const TestStyle>(9, gui::Color32{});
  tovrin_ui_contract::runtime::pass_state::with<cache::StyleCache>(h.ctx(), [&](cache::StyleCache& c) noexcept {
    c.store(asked,
            cache::Entry{std::make_unique<cache::KeyBox<PlainKey>>(key), fresh, asked.key.type, asked.style_type, 3,
                         asked.variant, 1},
            cache::bucket_key(asked), 1, false);
  });
  EXPECT_EQ(entries(), 1U);
  // own_style would give 1, so 9 shows that the stored record was served without resolving again.
  EXPECT_EQ(ask(request(3))->made_by, 9);
  EXPECT_EQ(first->made_by, 1);  // the old record lives on with its holders
}

// Four rejected requests give two lines. The first three share key type and variant, so a new
// environment, size or key value does not warn again; the tone Warn is another variant and does.
TEST_F(StyleCacheTest, ARejectedVariantWarnsOncePerKeyType) {
  const Variant bad{Variant::Look{Emphasis::Solid, Tone::Bad}};
  ask(request(1, ControlSize::Medium, bad));
  ask(request(2, ControlSize::Medium, bad));
  ask(request(2, ControlSize::Small, bad), PlainKey{4});
  ask(request(1, ControlSize::Medium, Variant{Variant::Look{Emphasis::Solid, Tone::Warn}}));
  const auto lines = h.logs("tovrin_ui_contract::style::cache");
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0],
            "cache_test::PlainKey does not accept the variant Look { emphasis: Solid, tone: Bad }; the default look "
            "stands in");
}

TEST_F(StyleCacheTest, AFrozenReplacementWins) {
  // Registered before the first ask, so the cache holds nothing made by own_style. ask still
  // passes own_style, and the replacement wins over it.
  tovrin_ui_contract::style::replacements::replace<PlainKey>(h.ctx(), &replacement);
  EXPECT_EQ(ask(request(1))->made_by, 2);
  // A function of another type for the key is not taken.
  EXPECT_FALSE((tovrin_ui_contract::style::replacements::find<PlainKey, int (*)()>(h.ctx())));
}

// Environment 1 is last asked for in pass 1. The loop runs long enough for it to pass the stale
// limit and for a sweep to come round after that, both counted in passes.
TEST_F(StyleCacheTest, TheSweepDropsOnlyStaleEnvironments) {
  ask(request(1, ControlSize::Medium, Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}}, 1));
  ask(request(2, ControlSize::Medium, Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}}, 1));
  // Environment 2 keeps being asked for; 1 is not after the first pass (a pinch went by).
  for (std::uint64_t pass = 2; pass <= cache::STALE_AFTER_PASSES + cache::SWEEP_EVERY_PASSES + 1; ++pass) {
    ask(request(2, ControlSize::Medium, Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}}, pass));
  }
  EXPECT_EQ(entries(), 1U);
  // Still the two calls from the start: environment 2 was answered from the cache in each pass of
  // the loop.
  EXPECT_EQ(calls, 2);
  // The dropped one resolves again when asked for.
  ask(request(1, ControlSize::Medium, Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}}, cache::STALE_AFTER_PASSES + cache::SWEEP_EVERY_PASSES + 2));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(entries(), 2U);
}

}  // namespace
}  // namespace cache_test
