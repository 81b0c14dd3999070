// The toolbar's sample hint and the sample settings' signature.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "tovrin_font_manager/panel/toolbar.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovrin_font_manager::panel::app {
namespace toolbar_test {

namespace index_ns = tovrin_font_store::index;

std::unique_ptr<FontsPanel> panel_of(std::optional<std::string> latin) {
  index_ns::Index index;
  index.languages = {{"de", "German", {}, "Latn", 1, false}, {"qq", "Nowhere", {}, "Latn", 1, false}};
  if (latin) index.samples["Latn"] = index_ns::Sample{*latin, "", ""};
  return std::make_unique<FontsPanel>(Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::make_shared<store::NoStore>(), std::move(index)});
}

TEST(SampleHint, TypedTextThenThePresetThenTheLanguage) {
  const std::string german = std::string(*samples::for_language("de"));
  const struct {
    const char* name;
    std::string sample;
    Preset preset;
    std::optional<std::size_t> language;
    std::optional<std::string> latin;  // the index's Latin sample
    bool index = true;
    std::string hint;
  } cases[] = {
      {"typed text", "Hamburg", Preset::Numerals, 0, "Latin", true, "Hamburg"},
      {"spaces are no text", " \t ", Preset::Numerals, {}, {}, true, std::string(NUMERALS_SAMPLE)},
      {"alphabet", "", Preset::Alphabet, 0, {}, true, std::string(ALPHABET_SAMPLE)},
      {"the language's own sample", "", Preset::Sentence, 0, "Latin", true, german},
      {"a language without one: the index's Latin sample", "", Preset::Sentence, 1, "Latin", true, "Latin"},
      {"a language past the list", "", Preset::Sentence, 7, "Latin", true, "Latin"},
      {"no Latin sample", "", Preset::Sentence, {}, {}, true, std::string(samples::PANGRAM)},
      {"no index", "", Preset::Sentence, 0, "Latin", false, std::string(samples::PANGRAM)},
  };
  for (const auto& c : cases) {
    auto p = panel_of(c.latin);
    if (!c.index) p->catalogue = std::unexpected(std::string("not read"));
    p->options.sample = c.sample;
    p->options.preset = c.preset;
    p->query.language = c.language;
    EXPECT_EQ(sample_hint(*p), c.hint) << c.name;
  }
}

TEST(SampleSignature, ChangesOnlyWithThePresetTheLanguageOrTheText) {
  auto p = panel_of(std::nullopt);
  const std::string start = sample_signature(*p);
  EXPECT_EQ(start, "Sentence\n-\n");
  p->query.text = "serif";
  p->query.script = "Latn";
  EXPECT_EQ(sample_signature(*p), start) << "other filters";
  p->query.language = 0;
  EXPECT_EQ(sample_signature(*p), "Sentence\n0\n");
  p->query.language = 10;
  EXPECT_EQ(sample_signature(*p), "Sentence\n10\n");
  p->options.preset = Preset::Numerals;
  EXPECT_EQ(sample_signature(*p), "Numerals\n10\n");
  // A text of spaces changes the signature while the hint stays the preset's.
  p->options.sample = "  ";
  EXPECT_EQ(sample_signature(*p), "Numerals\n10\n  ");
  EXPECT_EQ(sample_hint(*p), NUMERALS_SAMPLE);
}

}  // namespace toolbar_test
}  // namespace tovrin_font_manager::panel::app
