// UI tokens of the built-in themes and their fingerprints, icon packs, and environment keys.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/runtime/theme/style_key.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tokens_test {
namespace {

using tovrin_ui_contract::runtime::theme::svg_set::IconSet;
using tovrin_ui_contract::runtime::theme::style_key::EnvKey;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;

// Hashes a byte list the test has spelled out itself, so an expected key comes from a written
// layout and not from the key type under test.
std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes) {
  return tovrin_hash::siphash13::hash(std::as_bytes(std::span(bytes)));
}
// Appends the low n bytes of v, least significant first: put(out, 0x1122, 2) adds 0x22, then 0x11.
// n must stay at 8 or below, since shifting a 64-bit value by 64 or more is undefined.
void put(std::vector<std::uint8_t>& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TEST(UiTokens, FingerprintsTellThemesModesAndPacksApart) {
  std::set<std::uint64_t> keys;
  // Counts theme and mode pairs, three for each theme. If light and dark gave one key for every
  // theme, there would be at most two keys per theme, exactly made * 2 / 3; the strict comparison
  // below therefore needs some theme whose light and dark differ.
  std::size_t made = 0;
  for (const auto& theme : tovrin_theme::builtins::BUILTINS) {
    for (auto mode : {style_support::light(), style_support::dark(), style_support::high()}) {
      const UiTokens t = style_support::resolve(theme, mode);
      ASSERT_TRUE(t.tokens && t.groups);
      EXPECT_TRUE(t.groups->values.empty());
      EXPECT_EQ(t.contrast, mode.contrast);
      // Equal inputs, equal fingerprint.
      EXPECT_EQ(style_support::resolve(theme, mode).key, t.key) << theme.id.text();
      keys.insert(t.key);
      ++made;
    }
  }
  // Themes offering one mode only resolve light and dark alike; contrast always differs.
  EXPECT_GT(keys.size(), made * 2 / 3);

  // The fingerprint is taken again from this theme's own tokens and groups. Each check after the
  // first changes a single argument against plain, so a failure names the input that was left out
  // of the hash.
  const auto& base = style_support::palevo();
  using tovrin_ui_contract::runtime::theme::tokens::fingerprint;
  const auto key = [&](tovrin_theme::theme::Contrast c, tovrin_theme::theme::Size s, IconSet i) {
    return fingerprint(*base.tokens, *base.groups, c, s, i);
  };
  using C = tovrin_theme::theme::Contrast;
  using S = tovrin_theme::theme::Size;
  const auto plain = key(C::Standard, S::Compact, IconSet{});
  // Ties the direct call to the key that resolving stored; without it the inequalities below could
  // hold for a differently computed value.
  EXPECT_EQ(plain, base.key);
  EXPECT_NE(key(C::High, S::Compact, IconSet{}), plain);
  EXPECT_NE(key(C::Standard, S::Comfortable, IconSet{}), plain);
  EXPECT_NE(key(C::Standard, S::Compact, IconSet{IconSet::TABLER}), plain);
  // One token changed by less than the default print precision still changes the fingerprint.
  auto nudged = *base.tokens;
  // Works on a copy, so the shared base keeps its value. Near 1 a float steps by about 1.2e-7 and
  // the nudge registers; from 32 upwards adding 1e-6 would round back to the same number and the
  // check would fail.
  nudged.stroke.thin += 1e-6F;
  EXPECT_NE(fingerprint(nudged, *base.groups, C::Standard, S::Compact, IconSet{}), plain);
}

TEST(UiTokens, IconPacks) {
  struct Case {
    std::string_view pack;
    std::optional<std::uint8_t> set;
  };
  // The last four rows are near misses: no prefix, prefix alone, an extra character and an empty
  // name. Only a match of the whole string may give a set.
  for (const Case& c : std::vector<Case>{{"tovrin.lucide", 0}, {"tovrin.phosphor", 1}, {"tovrin.carbon", 2},
                                         {"tovrin.tabler", 3}, {"lucide", std::nullopt}, {"tovrin.", std::nullopt},
                                         {"tovrin.lucide2", std::nullopt}, {"", std::nullopt}}) {
    const auto got = IconSet::of_pack(c.pack);
    EXPECT_EQ(got.has_value(), c.set.has_value()) << c.pack;
    if (got && c.set) {
      EXPECT_EQ(got->index, *c.set) << c.pack;
    }
  }

  tovrin_ui_testing::LogCapture log;
  // A copy, so that the pack can be swapped. The comparisons with palevo() below rely on the first
  // built-in being that theme in its light mode.
  auto theme = tovrin_theme::builtins::BUILTINS[0];
  theme.icon_pack = *tovrin_theme::id::IconPackId::parse("tovrin.phosphor");
  const auto phosphor = style_support::resolve(theme, style_support::light());
  EXPECT_EQ(phosphor.icons.index, IconSet::PHOSPHOR);
  EXPECT_NE(phosphor.key, style_support::palevo().key);

  theme.icon_pack = *tovrin_theme::id::IconPackId::parse("tokens-test.unknown-pack");
  const auto unknown = style_support::resolve(theme, style_support::light());
  // The result is dropped on purpose: a second resolve with the same unknown pack must add no
  // second log line, which the count of one below checks.
  style_support::resolve(theme, style_support::dark());
  EXPECT_EQ(unknown.icons.index, IconSet::LUCIDE);
  // The fingerprint takes the icon set that was settled on, not the pack's name, so falling back
  // to the default icons gives the default key.
  EXPECT_EQ(unknown.key, style_support::palevo().key);
  const auto lines = log.lines("tovrin_ui_contract::style::tokens");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].message,
            "icon pack \"tokens-test.unknown-pack\" is not installed; the default icons are drawn");
}

TEST(EnvKey, ByteLayoutsAndFolding) {
  const float scale = 1.25F;
  // The expected layout is 37 bytes: 8 + 8 + 4 + 8 + 1 + 8. The scale sits third here although
  // new_ takes it last, and it enters as its bit pattern: 1.25 is 0x3FA00000, stored as 00 00 A0
  // 3F. The flag takes one byte.
  std::vector<std::uint8_t> bytes;
  put(bytes, 0x1122334455667788ULL, 8);
  put(bytes, 0xDEADBEEFULL, 8);
  put(bytes, std::bit_cast<std::uint32_t>(scale), 4);
  put(bytes, 7, 8);
  put(bytes, 1, 1);
  put(bytes, 0x99ULL, 8);
  const auto [key, passed] = EnvKey::new_(0x1122334455667788ULL, 0xDEADBEEFU, 7, true, 0x99ULL, scale);
  EXPECT_EQ(key.value, hash_of(bytes));
  EXPECT_EQ(passed, scale);
  // Every scale step is a new key.
  EXPECT_NE(EnvKey::new_(0x1122334455667788ULL, 0xDEADBEEFU, 7, true, 0x99ULL, 1.5F).first, key);

  // A fold hashes 16 bytes, the old key first and then the value. That order is why folding 2 into
  // 1 differs from folding 1 into 2 below.
  std::vector<std::uint8_t> fold;
  put(fold, key.value, 8);
  put(fold, 42, 8);
  EXPECT_EQ(EnvKey::folded(key, 42).value, hash_of(fold));
  const EnvKey a{1};
  const EnvKey b{2};
  EXPECT_NE(EnvKey::folded(a, b.value), EnvKey::folded(b, a.value));
  // Zero is a special case that returns the key as it is, without hashing. Other small values are
  // shifted up by one, as 4 being folded as 5 shows.
  EXPECT_EQ(EnvKey::folded_small(a, 0), a);
  EXPECT_EQ(EnvKey::folded_small(a, 4), EnvKey::folded(a, 5));
}

}  // namespace
}  // namespace tokens_test
