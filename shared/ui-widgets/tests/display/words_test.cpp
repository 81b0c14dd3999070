// The display words: the English record, a catalog's translations under "@id", a hold template that
// loses its placeholder, the pseudo-locale, and one shared record per word handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/words.hpp>

#include "display/words.hpp"

namespace words_test {
namespace {

using tovrin_ui_widgets::display::words::DisplayWords;
using Label = tovrin_ui_widgets::display::words::Label;

// Compares the display words read from three sources: the built-in English record, a small German
// catalog and the pseudo-locale. catalog() builds its service on the first call and keeps it, with
// its source text, in statics for the rest of the run, so the tests that use it share one. A Words
// handle made from that service then builds the DisplayWords record, whose labels are read through
// view() and is_static().
std::shared_ptr<const tovrin_i18n::I18n> catalog() {
  static const std::string DE =
      "@id\tkbd.pageUp\tBild auf\n"
      "@id\tkbd.hold\tHalten\n";  // without "{chord}": never used
  static const std::vector<tovrin_i18n::LocaleSource> SOURCES{{"de", DE, ""}};
  static const auto SERVICE = [] {
    tovrin_i18n::I18n::Options options;
    // With no preferred languages and a fixed region, these options do not vary with the machine
    // the test runs on.
    options.preferred_languages = [] { return std::vector<std::string>{}; };
    options.region = tovrin_i18n::region::Region::from_tag("de-DE");
    return std::shared_ptr<const tovrin_i18n::I18n>(
        tovrin_i18n::I18n::create(SOURCES, std::vector<std::string_view>{}, options).service);
  }();
  return SERVICE;
}

// For shared text the view points into the shared string and must not be used once that is gone. A
// label of any other kind reads "<empty>", which matches none of the expected words.
std::string_view view(const Label& l) {
  if (const auto* s = std::get_if<Label::Static>(&l.variant())) return s->text;
  if (const auto* s = std::get_if<Label::Shared>(&l.variant())) return *s->text;
  return "<empty>";
}

bool is_static(const Label& l) { return std::holds_alternative<Label::Static>(l.variant()); }

TEST(DisplayWords, EnglishRecordHoldsTheKeyNamesAndTheHoldTemplate) {
  const DisplayWords en = DisplayWords::english();
  // The pairs point into the local record, so it has to outlive the list.
  const std::vector<std::pair<const Label*, std::string_view>> expected{
      {&en.up, "Up"},         {&en.down, "Down"},     {&en.left, "Left"},           {&en.right, "Right"},
      {&en.page_up, "Page Up"}, {&en.page_down, "Page Down"}, {&en.enter, "Enter"}, {&en.escape, "Escape"},
      {&en.tab, "Tab"},       {&en.space, "Space"},   {&en.backspace, "Backspace"}, {&en.delete_, "Delete"},
      {&en.insert, "Insert"}, {&en.home, "Home"},     {&en.end, "End"}};
  for (const auto& [label, text] : expected) {
    EXPECT_EQ(view(*label), text);
    EXPECT_TRUE(is_static(*label)) << text;
  }
  EXPECT_EQ(en.hold, "Hold {chord}");
  // This record is made without a handle; one built by a handle carries that handle's generation,
  // as the next test checks.
  EXPECT_EQ(en.generation, 0U);
}

TEST(DisplayWords, ACatalogTranslatesUnderIdAndAHoldWithoutItsPlaceholderIsNotUsed) {
  const auto de = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(catalog(), 2));
  const auto record = de->set<DisplayWords>();
  EXPECT_EQ(view(record->page_up), "Bild auf");
  EXPECT_FALSE(is_static(record->page_up)) << "a translation is shared text";
  EXPECT_EQ(view(record->page_down), "Page Down");
  EXPECT_TRUE(is_static(record->page_down)) << "an untranslated word keeps the program's text";
  // "Halten" has nowhere to put the chord, so the whole English template stays, although the same
  // record uses the German page_up.
  EXPECT_EQ(record->hold, "Hold {chord}");
  EXPECT_EQ(record->generation, de->generation());
  EXPECT_EQ(de->set<DisplayWords>().get(), record.get()) << "built once per handle";

  // Same service and same arguments, so only the handle differs: records are shared within a
  // handle and not by equal content.
  const tovrin_i18n::words::Words other = tovrin_i18n::words::Words::from_i18n(catalog(), 2);
  const auto second = other.set<DisplayWords>();
  EXPECT_NE(second.get(), record.get()) << "another handle builds its own";
  EXPECT_EQ(second->generation, other.generation());
}

TEST(DisplayWords, ThePseudoLocaleMarksEveryWord) {
  const tovrin_i18n::words::Words pseudo = tovrin_i18n::words::Words::from_i18n(catalog(), tovrin_i18n::PSEUDO);
  const auto record = pseudo.set<DisplayWords>();
  EXPECT_NE(view(record->space), "Space");
  // The expected text is computed by the same marking function, so the test does not fix what the
  // marks look like.
  EXPECT_EQ(view(record->space), tovrin_i18n::pseudo_localise("Space"));
  EXPECT_NE(record->hold.find("{chord}"), std::string::npos) << "the placeholder survives the marking";
}

}  // namespace
}  // namespace words_test
