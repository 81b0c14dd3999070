// The field words: the English record byte for byte, a catalog's translation and a range message
// whose placeholders differ (not used), and one shared record per word handle.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/words.hpp>

#include "text/words.hpp"

namespace field_words_test {
namespace {

using tovrin_ui_widgets::text::words::Label;
using tovrin_ui_widgets::text::words::TextWords;

// Gives the same German service on each call. The statics are built once, in this order, because
// each uses the one before it. Only three keys have an entry, so the other words show what happens
// without a translation.
std::shared_ptr<const tovrin_i18n::I18n> catalog() {
  static const std::string DE =
      "@id\ttextField.clear\tLeeren\n"
      "@id\ttextField.rangeInteger\tEine ganze Zahl zwischen {low} und {high} ist erforderlich.\n"
      "@id\ttextField.rangeValue\tEin Wert bis {high} ist erforderlich.\n";  // a placeholder lost: not used
  static const std::vector<tovrin_i18n::LocaleSource> SOURCES{{"de", DE, ""}};
  static const auto SERVICE = [] {
    tovrin_i18n::I18n::Options options;
    // An empty list takes the place of any language preference, and the region is given by hand,
    // so the locale is chosen from fixed values.
    options.preferred_languages = [] { return std::vector<std::string>{}; };
    options.region = tovrin_i18n::region::Region::from_tag("de-DE");
    return std::shared_ptr<const tovrin_i18n::I18n>(
        tovrin_i18n::I18n::create(SOURCES, std::vector<std::string_view>{}, options).service);
  }();
  return SERVICE;
}

// Reads a label's text whichever way it is held. The view points into storage that the label
// refers to, so the label has to outlive it. A label of neither kind gives a marker that no
// expected text equals, which makes a failed comparison readable.
std::string_view view(const Label& l) {
  if (const auto* s = std::get_if<Label::Static>(&l.variant())) return s->text;
  if (const auto* s = std::get_if<Label::Shared>(&l.variant())) return *s->text;
  return "<empty>";
}
// Tells a built-in text from a translated one: the tests below expect the English words to be held
// as Static and a catalog's words not to be.
bool is_static(const Label& l) { return std::holds_alternative<Label::Static>(l.variant()); }

// The table holds pointers into en, so en must stay alive through the loop. The range messages are
// compared with their placeholders still unfilled.
TEST(TextWords, TheEnglishRecord) {
  const TextWords en = TextWords::english();
  const std::vector<std::pair<const Label*, std::string_view>> labels{
      {&en.clear, "Clear"}, {&en.presets, "Presets"}, {&en.automatic, "Auto"}, {&en.slider, "Slider"},
      {&en.mixed, "Mixed"}};
  for (const auto& [label, text] : labels) {
    EXPECT_EQ(view(*label), text);
    EXPECT_TRUE(is_static(*label)) << text;
  }
  EXPECT_EQ(en.range_integer, "An integer between {low} and {high} is required. Closest value inserted.");
  EXPECT_EQ(en.range_value, "A value between {low} and {high} is required. Closest value inserted.");
  EXPECT_EQ(en.range_number, "A number between {low} and {high} is required. Closest value inserted.");
  EXPECT_EQ(en.range_end, "{n} {unit}");
  EXPECT_EQ(en.generation, 0U);
}

// Covers three cases in one record: clear has a translation, presets has no entry and stays
// English, and range_value has an entry that lacks {low}, so the whole English message is kept.
TEST(TextWords, ACatalogTranslatesButAMessageWithOtherPlaceholdersIsNotUsed) {
  const auto de = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(catalog(), 2));
  const auto record = tovrin_ui_widgets::text::words::of(*de);
  EXPECT_EQ(view(record->clear), "Leeren");
  EXPECT_FALSE(is_static(record->clear));
  EXPECT_EQ(view(record->presets), "Presets");
  EXPECT_TRUE(is_static(record->presets));
  EXPECT_EQ(record->range_integer, "Eine ganze Zahl zwischen {low} und {high} ist erforderlich.");
  EXPECT_EQ(record->range_value, TextWords::english().range_value);
  EXPECT_EQ(record->generation, de->generation());
  EXPECT_EQ(tovrin_ui_widgets::text::words::of(*de).get(), record.get()) << "built once per handle";
  // Made from the same service with the same arguments, yet it must get a record of its own:
  // records are shared by handle, not by equal content. The first record is still held here, so
  // the two addresses cannot coincide by reuse.
  const tovrin_i18n::words::Words other = tovrin_i18n::words::Words::from_i18n(catalog(), 2);
  EXPECT_NE(tovrin_ui_widgets::text::words::of(other).get(), record.get());
}

// A default-constructed handle has no catalog behind it, and of must still return a usable record.
TEST(TextWords, ALanguageWithoutTheseKeysGivesTheEnglishTexts) {
  const tovrin_i18n::words::Words none;
  const auto record = tovrin_ui_widgets::text::words::of(none);
  const TextWords en = TextWords::english();
  EXPECT_EQ(view(record->clear), view(en.clear));
  EXPECT_EQ(record->range_end, en.range_end);
}

// Fields on several threads asking one language's set at once all get the one record built.
TEST(TextWords, ThreadsAskingAtOnceShareOneRecord) {
  // A fresh handle, not asked for its words before the threads start, so the first request for its
  // record is among the concurrent ones.
  const auto de = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(catalog(), 2));
  constexpr std::size_t N = 8;
  // Each thread writes only the slot of its own index, so the array needs no lock.
  std::array<std::shared_ptr<const TextWords>, N> got;
  std::atomic<std::size_t> ready{0};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < N; ++i) {
    // The index is captured by value because the loop goes on changing i while the threads run;
    // the rest is captured by reference and outlives them through the joins below.
    threads.emplace_back([&, i] {
      // A start gate: each thread counts itself in, then spins until all 8 have arrived. Without
      // it an early thread could finish its request before the last one had started, and the calls
      // might never overlap.
      ready.fetch_add(1);
      while (ready.load() < N) std::this_thread::yield();
      got[i] = tovrin_ui_widgets::text::words::of(*de);
    });
  }
  // Joining comes before any read of got, since it makes the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (const auto& record : got) {
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record.get(), got[0].get());
  }
  EXPECT_EQ(view(got[0]->clear), "Leeren");
}

}  // namespace
}  // namespace field_words_test
