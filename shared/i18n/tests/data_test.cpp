/*
 * Checks the locale data provider, the tag parser and the generation counter. Two tests start
 * threads, since the provider is one shared object and generation numbers must differ across
 * threads; their results are compared only after the threads are joined.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/data.hpp>
#include <tovrin_i18n/words.hpp>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace data_test {

namespace {

using namespace tovrin_i18n;

TEST(DataProvider, IsMadeOnceAndSharedByEveryThread) {
  std::vector<const data::Provider*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own slot of a vector that no longer grows, so no lock is needed.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = data::provider(); });
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(data::provider(), seen[0]);
}

TEST(DataProvider, AnswersFromParentLocalesUpToTheRoot) {
  const data::Provider* p = data::provider();
  ASSERT_NE(p, nullptr);
  // es-MX has no grouping data of its own; it comes from its parents.
  auto mx = p->decimal_data("es-MX", false);
  ASSERT_TRUE(mx);
  EXPECT_EQ(mx->primary, 3);
  EXPECT_EQ(mx->decimal, ".");
  auto es = p->decimal_data("es", false);
  ASSERT_TRUE(es);
  // With 2, four digits stay ungrouped in Spanish: 1234, but 12.345.
  EXPECT_EQ(es->min_grouping, 2);
  auto hi = p->decimal_data("hi-IN", false);
  ASSERT_TRUE(hi);
  EXPECT_EQ(hi->primary, 3);
  // The last group has three digits and the others two, as in 12,34,567.
  EXPECT_EQ(hi->secondary, 2);
  // ar-EG writes Arabic-Indic digits unless Latin ones are asked for.
  auto ar = p->decimal_data("ar-EG", false);
  ASSERT_TRUE(ar);
  EXPECT_EQ(ar->numbering, "arab");
  EXPECT_EQ(ar->digits[7], "\u0667");
  EXPECT_EQ(p->decimal_data("ar-EG", true)->digits[7], "7");
  // An algorithmic numbering system has no ten digits: the locale's own is taken.
  EXPECT_EQ(p->decimal_data("en-u-nu-roman", false)->numbering, "latn");
  // The answer does not depend on the process's default locale.
  EXPECT_EQ(p->decimal_data("qq", false)->group, ",");
  EXPECT_TRUE(p->plural_rules("und"));
}

TEST(DataParseTag, ReadsWellFormedTagsOnly) {
  auto id = data::parse_tag("sr-Latn-RS");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->language, "sr");
  EXPECT_EQ(id->script, "Latn");
  EXPECT_EQ(id->region, "RS");
  // "und" stands for an undetermined language and is stored as an empty one.
  EXPECT_EQ(data::parse_tag("und")->language, "");
  // Underscores are refused here, whereas scripts::Subtags::parse accepts them.
  for (std::string_view bad : {"sr_RS", "x", "en--US", "123"}) EXPECT_FALSE(data::parse_tag(bad)) << bad;
}

TEST(Generation, ValuesAreUniqueAcrossThreadsAndGrow) {
  constexpr int PER_THREAD = 1000;
  std::vector<std::vector<std::uint64_t>> taken(4);
  std::vector<std::thread> threads;
  for (auto& list : taken) {
    threads.emplace_back([&list] {
      for (int i = 0; i < PER_THREAD; ++i) list.push_back(words::next_generation());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::uint64_t> all;
  for (const auto& list : taken) {
    // Sorted lists show growth within a thread. Equal neighbours would pass here, but the set's
    // size, 4 times 1000, would then fall short.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), taken.size() * PER_THREAD);
  // The threads have ended, so the next value must exceed all 4000 taken.
  EXPECT_GT(words::next_generation(), *all.rbegin());
}

}  // namespace

}  // namespace data_test
