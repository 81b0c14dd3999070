// The built-in sample texts, and what the fonts panel writes with a family and how it labels it.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "panel_probe.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_manager::panel {
namespace panel_samples_test {

namespace index_ns = tovrin_font_store::index;
using std::nullopt;
using std::optional;
using std::string_view;

TEST(Samples, EveryTextHasItsUtf8Length) {
  const struct {
    string_view code;
    std::size_t bytes;
  } cases[] = {{"ar", 103}, {"bn", 183}, {"cs", 53}, {"de", 66},  {"el", 63},  {"en", 43},  {"es", 56},
               {"fa", 63},  {"fr", 45},  {"he", 65}, {"hi", 204}, {"hu", 31},  {"hy", 148}, {"it", 75},
               {"ja", 69},  {"ka", 210}, {"ko", 36}, {"pl", 49},  {"pt", 104}, {"ru", 102}, {"ta", 151},
               {"th", 93},  {"tr", 50},  {"uk", 94}, {"ur", 113}, {"vi", 51}};
  for (const auto& c : cases) {
    const auto text = samples::language(c.code);
    ASSERT_TRUE(text) << c.code;
    EXPECT_EQ(text->size(), c.bytes) << c.code;
    // Only ordinary spaces separate words.
    for (string_view odd : {"\u00A0", "\u2009", "\u3000", "\t"}) EXPECT_EQ(text->find(odd), string_view::npos) << c.code;
  }
  EXPECT_EQ(samples::SIMPLIFIED_CHINESE.size(), 60U);
  EXPECT_EQ(samples::TRADITIONAL_CHINESE.size(), 60U);
  EXPECT_NE(samples::language("fa")->find("\u0645\u06CC\u200C\u0622\u06CC\u0646\u062F"), string_view::npos);
  EXPECT_EQ(samples::language("th")->find(' '), string_view::npos);
  EXPECT_EQ(samples::language("en"), samples::PANGRAM);
}

TEST(Samples, LookUpByTagScriptAndCode) {
  const auto de = samples::language("de");
  const auto en = samples::language("en");
  const optional<string_view> sc = samples::SIMPLIFIED_CHINESE;
  const optional<string_view> tc = samples::TRADITIONAL_CHINESE;
  const struct {
    optional<string_view> (*look)(string_view);
    string_view input;
    optional<string_view> expected;
  } cases[] = {
      {samples::for_language, "zh", sc},
      {samples::for_language, "zh_Hans", sc},
      {samples::for_language, "zh_TW", sc},
      {samples::for_language, "zh_Hant", tc},
      {samples::for_language, "zh_Hant_HK", tc},
      {samples::for_language, "zh_Hant_TW", tc},
      {samples::for_language, "de_DE", de},
      {samples::for_language, "de-DE", nullopt},
      {samples::for_language, "EN", nullopt},
      {samples::for_language, "xx_Latn", en},
      {samples::for_language, "xx_Latn_US", en},
      {samples::for_language, "xx", nullopt},
      {samples::for_language, "sr_Cyrl", samples::language("ru")},
      {samples::for_language, "pa_Deva", samples::language("hi")},
      {samples::for_language, "", nullopt},
      {samples::for_script, "latn", nullopt},
      {samples::for_script, "Latn", en},
      {samples::for_script, "Hani", sc},
      {samples::for_script, "Hans", sc},
      {samples::for_script, "Hant", tc},
      {samples::for_script, "Hira", samples::language("ja")},
      {samples::for_script, "Kore", samples::language("ko")},
      {samples::for_script, "Latin", nullopt},
      {samples::for_script, "Zzzz", nullopt},
      {samples::language, "de", de},
      {samples::language, "deu", nullopt},
      {samples::language, "DE", nullopt},
      {samples::language, "zh", nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.look(c.input), c.expected) << c.input;
}

index_ns::FontFile file_of(std::string path, std::string style, std::uint16_t weight, float width,
                           std::vector<index_ns::Axis> axes = {}) {
  index_ns::FontFile f;
  f.path = std::move(path);
  f.style = std::move(style);
  f.weight = weight;
  f.width = width;
  f.axes = std::move(axes);
  return f;
}

TEST(ListFile, RanksSlantThenWeight400ThenDistanceThenWidth) {
  using Files = std::vector<index_ns::FontFile>;
  const struct {
    const char* name;
    Files files;
    const char* chosen;
  } cases[] = {
      {"one file is that file", {file_of("bold italic", "italic", 700, 75)}, "bold italic"},
      {"equal distance: the first wins",
       {file_of("light", "normal", 300, 100), file_of("medium", "normal", 500, 100)},
       "light"},
      {"nearer 400 wins", {file_of("black", "normal", 900, 100), file_of("medium", "normal", 500, 100)}, "medium"},
      {"an upright variable file beats a 400 italic",
       {file_of("italic", "Italic", 400, 100), file_of("variable", "normal", 0, 100, {{"wght", 100, 900}})},
       "variable"},
      {"italic compared without case",
       {file_of("ITALIC", "ITALIC", 400, 100), file_of("bold", "normal", 700, 100)},
       "bold"},
      {"offering 400 beats being near it",
       {file_of("semi", "normal", 390, 100), file_of("varied", "normal", 700, 100, {{"wght", 300, 800}})},
       "varied"},
      {"normal width last",
       {file_of("narrow", "normal", 400, 75), file_of("regular", "normal", 400, 100)},
       "regular"},
      {"a wdth axis through 100 counts as normal",
       {file_of("narrow", "normal", 400, 75), file_of("wide axis", "normal", 400, 75, {{"wdth", 75, 125}})},
       "wide axis"},
      {"a wdth axis short of 100 does not",
       {file_of("narrow axis", "normal", 400, 75, {{"wdth", 50, 99}}), file_of("regular", "normal", 400, 100)},
       "regular"},
  };
  for (const auto& c : cases) {
    const auto* chosen = list_file(c.files);
    ASSERT_NE(chosen, nullptr) << c.name;
    EXPECT_EQ(chosen->path, c.chosen) << c.name;
  }
  EXPECT_EQ(list_file({}), nullptr);
}

}  // namespace panel_samples_test

namespace app {
namespace panel_samples_test {

namespace index_ns = tovrin_font_store::index;

index_ns::Family family_of(std::string name, std::vector<std::string> scripts, std::optional<std::string> sample_script = {},
                           std::optional<std::string> file_sample = {}) {
  index_ns::Family f;
  f.family = std::move(name);
  f.scripts = std::move(scripts);
  f.sample_script = std::move(sample_script);
  index_ns::FontFile file;
  file.path = f.family + ".ttf";
  file.weight = 400;
  file.sample_text = std::move(file_sample);
  f.files.push_back(std::move(file));
  return f;
}

Index index_with(std::vector<index_ns::Family> families) {
  Index index;
  index.languages = {{.id = "de_Latn", .name = "German"}, {.id = "xx_Zzzz", .name = "Unknown"},
                     {.id = "ar_Arab", .name = "Arabic"}};
  index.samples["Grek"] = index_ns::Sample{.text = "Index Greek sample"};
  index.families = std::move(families);
  for (std::size_t i = 0; i < index.families.size(); ++i) index.by_name[index_ns::lowercase(index.families[i].family)].push_back(i);
  return index;
}

struct Panel {
  FontsPanel panel;
  explicit Panel(std::expected<Index, std::string> index)
      : panel(Options{tovrin_font_catalog::catalog::Catalog::with_font_service(
                          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
                      std::make_shared<store::NoStore>(), std::move(index)}) {}
  const Index& index() const { return *panel.catalogue()->index; }
};

TEST(FamilySample, CustomTextThenPresetThenIndexOrLanguageThenScripts) {
  Panel p(index_with({family_of("Greek Serif", {"Grek", "Latn"}, "Grek"), family_of("Own", {"Arab"}, {}, "Own line"),
                      family_of("Arabic Latin", {"Arab", "Latn"}), family_of("Arabic Hebrew", {"Arab", "Hebr"}),
                      family_of("Unknown script", {"Zzzz"}), family_of("None", {})}));
  const auto& families = p.index().families;
  const auto& samples = p.index().samples;
  const std::string arabic(*samples::language("ar"));
  const struct {
    const char* name;
    std::string sample;
    Preset preset;
    std::optional<std::size_t> language;
    std::size_t family;
    std::string expected;
  } cases[] = {
      {"typed text kept as typed", "  Hello  ", Preset::Numerals, {}, 0, "  Hello  "},
      {"spaces alone are no text", " \t\u3000 ", Preset::Alphabet, {}, 0, std::string(ALPHABET_SAMPLE)},
      {"numerals preset", "", Preset::Numerals, {}, 0, std::string(NUMERALS_SAMPLE)},
      {"the index's sample of the sample script", "", Preset::Sentence, {}, 0, "Index Greek sample"},
      {"the file's own sample", "", Preset::Sentence, {}, 1, "Own line"},
      {"a language's sample replaces the index's", "", Preset::Sentence, 0, 0, std::string(*samples::language("de"))},
      {"a language without one keeps the index's", "", Preset::Sentence, 1, 0, "Index Greek sample"},
      {"a language outside the list is ignored", "", Preset::Sentence, 9, 1, "Own line"},
      {"Latin anywhere gives the pangram", "", Preset::Sentence, {}, 2, std::string(samples::PANGRAM)},
      {"the first script with a sample", "", Preset::Sentence, {}, 3, arabic},
      {"a script without a sample", "", Preset::Sentence, {}, 4, std::string(samples::PANGRAM)},
      {"no scripts", "", Preset::Sentence, {}, 5, std::string(samples::PANGRAM)},
  };
  for (const auto& c : cases) {
    app::TestProbe::options(p.panel).sample = c.sample;
    app::TestProbe::options(p.panel).preset = c.preset;
    p.panel.filter_by_language(c.language);
    EXPECT_EQ(p.panel.family_sample(samples, families[c.family]), c.expected) << c.name;
  }
}

TEST(InstalledSample, FollowsTheIndexFamilyOfThatNameElseTheOptions) {
  Panel p(index_with({family_of("Greek Serif", {"Grek"}, "Grek")}));
  EXPECT_EQ(p.panel.installed_sample("Greek Serif"), "Index Greek sample");
  EXPECT_EQ(p.panel.installed_sample("Not Indexed"), samples::PANGRAM);
  p.panel.filter_by_language(2);
  EXPECT_EQ(p.panel.installed_sample("Not Indexed"), *samples::language("ar"));
  app::TestProbe::options(p.panel).preset = Preset::Numerals;
  EXPECT_EQ(p.panel.installed_sample("Not Indexed"), NUMERALS_SAMPLE);
  app::TestProbe::options(p.panel).sample = " mine ";
  EXPECT_EQ(p.panel.installed_sample("Greek Serif"), " mine ");

  // Without an index only the options speak.
  Panel none(std::unexpected(std::string("no index")));
  none.panel.filter_by_language(0);
  EXPECT_EQ(none.panel.installed_sample("Greek Serif"), samples::PANGRAM);
  app::TestProbe::options(none.panel).preset = Preset::Alphabet;
  EXPECT_EQ(none.panel.installed_sample("Greek Serif"), ALPHABET_SAMPLE);
}

TEST(CategoryLabel, KnownCodesInOrderJoinedByComma) {
  const auto words = FontsPanelWords::english();
  EXPECT_EQ(category_label(words, {"SERIF", "serif", "DISPLAY"}), "Serif, Display");
  EXPECT_EQ(category_label(words, {"MONOSPACE", "HANDWRITING", "SANS_SERIF"}), "Monospace, Handwriting, Sans serif");
  EXPECT_EQ(category_label(words, {"SCRIPT"}), "");
  EXPECT_EQ(category_label(words, {}), "");
}

}  // namespace panel_samples_test
}  // namespace app
}  // namespace tovrin_font_manager::panel
