// The runtime's word sets: made once per words handle, static English, shared translations.

#include <gtest/gtest.h>

#include <variant>

#include <tovrin_i18n/words.hpp>

#include "env_support.hpp"
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"
#include "runtime/word_sets/header.hpp"

namespace words_test {
namespace {

using tovrin_i18n::words::Words;
using tovrin_ui_contract::runtime::env::label::Label;
using tovrin_ui_contract::runtime::words::common::CommonWords;
using tovrin_ui_contract::runtime::words::header::HeaderWords;

// Asking one handle twice gives the same pointer, while two handles never share a record. Each
// record carries its handle's generation; english() belongs to no handle and has 0.
TEST(RuntimeWords, OneRecordPerHandleWithItsGeneration) {
  const Words de = env_support::german();
  const Words en;
  const auto a = de.set<CommonWords>();
  EXPECT_EQ(a, de.set<CommonWords>());
  const auto b = en.set<CommonWords>();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->generation, de.generation());
  EXPECT_EQ(b->generation, en.generation());
  EXPECT_NE(a->generation, b->generation);
  EXPECT_EQ(CommonWords::english().generation, 0U);
}

TEST(RuntimeWords, EnglishStaysStaticAndTranslationsAreShared) {
  const Words de = env_support::german();
  const auto w = de.set<CommonWords>();
  EXPECT_EQ(w->ok, Label::text("OK"));  // no translation
  // Checks the kind of label as well as its text: a missing translation falls back to the static
  // English and must not become a shared string.
  EXPECT_TRUE(std::holds_alternative<Label::Static>(w->ok.variant()));
  EXPECT_EQ(w->cancel, Label::shared(std::string("Abbrechen")));
  EXPECT_EQ(w->path_separator, Label::text(" \u203A "));
  // A translation that drops the English placeholder is not used.
  EXPECT_EQ(w->caption, "{caption}:");
  // Used, because the translation keeps the {value} placeholder; caption above falls back to
  // English for losing its own.
  EXPECT_EQ(w->reset_to_value, "Zurück auf {value}");

  const auto h = de.set<HeaderWords>();
  // A second word set from the same handle: each set type has its own record, with translations
  // shared in the same way.
  EXPECT_EQ(h->header_tip, Label::shared(std::string("Klicken zum Sortieren.")));
  EXPECT_EQ(HeaderWords::english().header_tip,
            Label::text("Click to sort, drag to move the column. Drag its edge to resize it."));

  const auto e = CommonWords::english();
  EXPECT_EQ(e.cancel, Label::text("Cancel"));
  EXPECT_EQ(e.dont_show_again, Label::text("Don't show again"));
}

}  // namespace
}  // namespace words_test
