// The text memo on its own: the query's hash against python3's, matching, the limits of what is
// stored, the 60-pass sweep, eviction by whole passes and the flush on a font change.

#include <gtest/gtest.h>

#include <tovrin_test_support/test_support.hpp>

#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "../style/style_support.hpp"
#include "tovrin_ui_contract/primitives/text/memo.hpp"

namespace tovrin_ui_contract::primitives::text {
namespace text_memo_test {
namespace {

constexpr std::uint64_t MIB = 1ULL << 20;

TextRun run_of(std::initializer_list<std::string_view> texts) {
  TextRun run;
  for (auto t : texts) run.spans.push_back(Span::of_static(t));
  run.role = role::BODY;
  return run;
}

RunLook look_of(const UiTokens& tokens) { return RunLook{&tokens, {10, 20, 30, 255}, {1.2F, false, true}, false}; }

// python3's hash() of bytes under PYTHONHASHSEED=0 is SipHash-1-3 with a zero key.
std::uint64_t python_hash(const std::string& bytes_expr) {
  const std::string script = "import struct\nb = " + bytes_expr + "\nprint(hash(b) % 2**64)\n";
  const std::string cmd = "PYTHONHASHSEED=0 " + tovrin_test_support::test_path("python3").string() + " -c \"" + script + "\"";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[64] = {};
  const bool read = p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr;
  if (p != nullptr) ::pclose(p);
  return read ? std::stoull(buf) : 0;
}

TEST(LayoutQueryHash, IsSipHashOfTheFixedByteLayoutAsPythonComputesIt) {
  const auto& tokens = style_support::palevo();
  auto run = run_of({"Ab", "\xC3\x9F"});
  run.role = role::TITLE;
  const auto look = RunLook{&tokens, {}, {}, true};
  const auto query = LayoutQuery::of(run, look, 120.5F, 2.0F);
  const std::string expr = "b'Ab\\xff\\xc3\\x9f\\xff' + struct.pack('<QQQII', 5, " + std::to_string(tokens.key) +
                           ", 1, " + std::to_string(std::bit_cast<std::uint32_t>(120.5F)) + ", " +
                           std::to_string(std::bit_cast<std::uint32_t>(2.0F)) + ")";
  EXPECT_EQ(query.hash(), python_hash(expr));
}

TEST(LayoutQueryMatch, ComparesEverythingThatChangesALayout) {
  const auto& tokens = style_support::palevo();
  const auto base = run_of({"one", "two"});
  const auto look = look_of(tokens);
  TextMemo memo;
  memo.bring_up_to_date(1, 1);
  memo.put(LayoutQuery::of(base, look, 100.0F, 1.0F), nullptr, 5.0F);
  ASSERT_NE(memo.get(LayoutQuery::of(base, look, 100.0F, 1.0F)), nullptr);

  // A copy whose texts are owned matches the static ones.
  auto owned = base;
  owned.spans[1].text = style::span::SpanText::owned("two");
  EXPECT_NE(memo.get(LayoutQuery::of(owned, look, 100.0F, 1.0F)), nullptr);

  const std::function<void(TextRun&)> run_changes[] = {
      [](TextRun& r) { r.spans[0].muted = true; },
      [](TextRun& r) { r.spans[1].tone = SpanTone::Warn; },
      [](TextRun& r) { r.colour = gui::Color32{1, 1, 1, 255}; },
      [](TextRun& r) { r.mark_colour = gui::Color32{1, 1, 1, 255}; },
      [](TextRun& r) { r.extra = 1.0F; },
      [](TextRun& r) { r.keep_ltr = true; },
      [](TextRun& r) { r.align = Align::Centre; },
      [](TextRun& r) { r.overflow = overflow::WRAP; },
      [](TextRun& r) { r.spans.push_back(Span::of_static("")); },
  };
  for (const auto& change : run_changes) {
    auto run = base;
    change(run);
    EXPECT_EQ(memo.get(LayoutQuery::of(run, look, 100.0F, 1.0F)), nullptr);
  }
  // The row limit counts only in MAX_ROWS mode.
  auto limited = base;
  limited.max_rows = 3;
  EXPECT_NE(memo.get(LayoutQuery::of(limited, look, 100.0F, 1.0F)), nullptr);

  auto other_ink = look;
  other_ink.ink = {0, 0, 0, 255};
  auto other_facts = look;
  other_facts.stack_facts.has_system_ui = true;
  for (const auto& l : {other_ink, other_facts}) EXPECT_EQ(memo.get(LayoutQuery::of(base, l, 100.0F, 1.0F)), nullptr);
  EXPECT_EQ(memo.get(LayoutQuery::of(base, look, 100.0F, 2.0F)), nullptr);

  // +0 and −0 are two entries.
  memo.put(LayoutQuery::of(base, look, 0.0F, 1.0F), nullptr, 1.0F);
  memo.put(LayoutQuery::of(base, look, -0.0F, 1.0F), nullptr, 2.0F);
  EXPECT_EQ(memo.get(LayoutQuery::of(base, look, 0.0F, 1.0F))->least, 1.0F);
  EXPECT_EQ(memo.get(LayoutQuery::of(base, look, -0.0F, 1.0F))->least, 2.0F);
  // A NaN extra never matches, not even itself.
  auto nan = base;
  nan.extra = std::numeric_limits<float>::quiet_NaN();
  memo.put(LayoutQuery::of(nan, look, 1.0F, 1.0F), nullptr, 1.0F);
  EXPECT_EQ(memo.get(LayoutQuery::of(nan, look, 1.0F, 1.0F)), nullptr);
}

TEST(LayoutQueryMatch, EqualTokenRecordsUnderOneFingerprintMatchAndDifferentOnesDoNot) {
  const auto& tokens = style_support::palevo();
  const auto run = run_of({"Label"});
  TextMemo memo;
  memo.bring_up_to_date(1, 1);
  memo.put(LayoutQuery::of(run, look_of(tokens), 50.0F, 1.0F), nullptr, 3.0F);
  // The same theme resolved again: a record of its own with equal values.
  const auto again = style_support::changed(tokens, [](auto&) {});
  ASSERT_NE(again.tokens, tokens.tokens);
  EXPECT_NE(memo.get(LayoutQuery::of(run, look_of(again), 50.0F, 1.0F)), nullptr);
  const auto bigger = style_support::changed(tokens, [](auto& t) { t.typography.body.size += 1; });
  EXPECT_EQ(memo.get(LayoutQuery::of(run, look_of(bigger), 50.0F, 1.0F)), nullptr);
}

TEST(TextMemoPut, StoresRunsUpToTheSpanAndByteLimits) {
  const auto& tokens = style_support::palevo();
  const auto look = look_of(tokens);
  struct Case {
    std::size_t spans;
    std::size_t bytes_each;
    bool stored;
  };
  const Case cases[] = {{1024, 1, true}, {1025, 1, false}, {4, 4096, true}, {1, 16385, false}, {2, 8192, true}};
  const std::string text(16385, 'x');
  for (const auto& c : cases) {
    TextRun run;
    for (std::size_t i = 0; i < c.spans; ++i) run.spans.push_back(Span::of_static(std::string_view(text).substr(0, c.bytes_each)));
    TextMemo memo;
    memo.bring_up_to_date(1, 1);
    memo.put(LayoutQuery::of(run, look, 10.0F, 1.0F), nullptr, 1.0F);
    EXPECT_EQ(memo.get(LayoutQuery::of(run, look, 10.0F, 1.0F)) != nullptr, c.stored) << c.spans << " × " << c.bytes_each;
    EXPECT_EQ(memo.total == 0, !c.stored);
  }
  // 16,385 bytes over two spans are one too many.
  TextRun split;
  split.spans.push_back(Span::of_static(std::string_view(text).substr(0, 8192)));
  split.spans.push_back(Span::of_static(std::string_view(text).substr(0, 8193)));
  TextMemo memo;
  memo.put(LayoutQuery::of(split, look, 10.0F, 1.0F), nullptr, 1.0F);
  EXPECT_TRUE(memo.table.empty());
}

TEST(TextMemoSweep, EntriesLiveFiftyNinePassesUnusedAndAFontChangeEmptiesAll) {
  const auto& tokens = style_support::palevo();
  const auto run = run_of({"sweep"});
  const auto query = LayoutQuery::of(run, look_of(tokens), 10.0F, 1.0F);
  for (const auto& [later, found] : {std::pair{59ULL, true}, std::pair{60ULL, false}, std::pair{500ULL, false}}) {
    TextMemo memo;
    memo.bring_up_to_date(7, 100);
    memo.put(query, nullptr, 1.0F);
    memo.bring_up_to_date(7, 100 + later);
    EXPECT_EQ(memo.get(query) != nullptr, found) << later;
    EXPECT_EQ(memo.total == 0, !found);
  }
  // A found entry is stamped again, so it lives on.
  TextMemo memo;
  memo.bring_up_to_date(7, 100);
  memo.put(query, nullptr, 1.0F);
  memo.bring_up_to_date(7, 150);
  ASSERT_NE(memo.get(query), nullptr);
  memo.bring_up_to_date(7, 200);
  ASSERT_NE(memo.get(query), nullptr);
  const auto generation = memo.generation;
  memo.bring_up_to_date(8, 200);
  EXPECT_EQ(memo.generation, generation + 1);
  EXPECT_EQ(memo.get(query), nullptr);
  EXPECT_EQ(memo.total, 0U);
}

// A memo with entries of the given stamps and sizes, each under its own hash.
TextMemo memo_with(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> entries) {
  TextMemo memo;
  std::uint64_t h = 0;
  for (const auto& [stamp, size] : entries) {
    CachedText e;
    e.stamp = stamp;
    e.size = size;
    memo.table[h++ % 2].push_back(std::move(e));  // two buckets: an emptied bucket must go
    memo.total += size;
  }
  return memo;
}

TEST(TextMemoEvict, DropsWholePassesOldestFirst) {
  // The walk takes both entries of pass 5 (20 MiB left, above 14) and pass 7 (10 MiB): cutoff 7.
  auto memo = memo_with({{5, 10 * MIB}, {9, 10 * MIB}, {7, 10 * MIB}, {5, 10 * MIB}});
  memo.evict_to(14 * MIB);
  EXPECT_EQ(memo.total, 10 * MIB);
  ASSERT_EQ(memo.table.size(), 1U);
  ASSERT_EQ(memo.table.begin()->second.size(), 1U);
  EXPECT_EQ(memo.table.begin()->second[0].stamp, 9U);

  // One pass holds everything: it all goes.
  auto one = memo_with({{3, 20 * MIB}, {3, 20 * MIB}});
  one.evict_to(24 * MIB);
  EXPECT_TRUE(one.table.empty());
  EXPECT_EQ(one.total, 0U);

  // At or under the target nothing happens.
  auto under = memo_with({{1, MIB}, {2, MIB}});
  under.evict_to(2 * MIB);
  EXPECT_EQ(under.total, 2 * MIB);
}

TEST(TextMemoEvict, AStoreBeyondTheBoundEvictsBeforeAdding) {
  const auto& tokens = style_support::palevo();
  const auto run = run_of({"new"});
  auto memo = memo_with({{1, 12 * MIB}, {2, 12 * MIB}, {3, 8 * MIB}});
  memo.stamp = 4;
  memo.fonts = 1;
  const auto query = LayoutQuery::of(run, look_of(tokens), 10.0F, 1.0F);
  memo.put(query, nullptr, 1.0F);
  // 32 MiB plus the new entry is over the bound: evicted to 24 MiB less its size, so pass 1 goes.
  EXPECT_EQ(memo.total, 20 * MIB + TextMemo::size_of(query.key(), nullptr));
  ASSERT_NE(memo.get(query), nullptr);
  // A store into an existing entry never evicts.
  memo.total = 40 * MIB;
  memo.put(query, nullptr, 2.0F);
  EXPECT_EQ(memo.total, 40 * MIB);
  EXPECT_EQ(memo.get(query)->least, 2.0F);
}

}  // namespace
}  // namespace text_memo_test
}  // namespace tovrin_ui_contract::primitives::text
