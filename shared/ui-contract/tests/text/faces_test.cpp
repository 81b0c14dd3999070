// Face lists and weights: the fallback chain's answer for a missing character and its context,
// the symbol-map retry, family weights on a real variable face, the on-baseline rule on real emoji
// and text faces, and the installed-faces provider with its fallback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovrin_ui_contract/fonts/faces.hpp"
#include "fonts/reader.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::faces {
namespace faces_test {
namespace {

using text_support::data_of;
using text_support::fixture;
using text_support::font_file;

const gui::FontFamily PROPORTIONAL = gui::FontFamily::proportional();

// The faces go in under the fixed names "A" and "B", with "A" first in the chain, so the name in
// an answer tells which place in the chain won, even when both are built from the same fixture
// file.
FaceList chain_a_b(const char* a, const char* b) {
  FaceList list;
  list.insert("A", data_of(fixture(a)));
  list.insert("B", data_of(fixture(b)));
  list.set_chain(PROPORTIONAL, {"A", "B"});
  return list;
}

// Reduces an insert to its name and checks on the way that the face is offered to exactly the
// family asked for, at the lowest priority. A function that returns a value can't use ASSERT, so
// the size check doesn't stop it and the emptiness test has to guard the indexing.
std::optional<std::string> answer(FaceList& list, const gui::FontFamily& family, std::u32string_view text) {
  auto insert = list.font_for_missing(family, text);
  if (!insert) return std::nullopt;
  EXPECT_EQ(insert->families.size(), 1U);
  if (!insert->families.empty()) {
    EXPECT_EQ(insert->families[0].first, family);
    EXPECT_EQ(insert->families[0].second, gui::FontPriority::Lowest);
  }
  return insert->name;
}

TEST(FaceList, TheContextPicksTheFaceThatDrawsItAll) {
  // A covers é, B covers é and the combining grave; the space is no context.
  auto list = chain_a_b("cover-e.ttf", "cover-e-grave.ttf");
  // "A" comes first and covers é, but it lacks U+0300, so the later face that covers both wins.
  EXPECT_EQ(answer(list, PROPORTIONAL, U"\u00E9 \u0300"), "B");
  EXPECT_EQ(answer(list, PROPORTIONAL, U"\u00E9"), "A");
  // A no-break space and a variation selector after é leave the answer with "A".
  EXPECT_EQ(answer(list, PROPORTIONAL, U"\u00E9\u00A0\uFE0F"), "A");
  // No face covers the context: the first that covers the character.
  auto without = chain_a_b("cover-e.ttf", "cover-e.ttf");
  EXPECT_EQ(answer(without, PROPORTIONAL, U"\u00E9 \u0300"), "A");
  EXPECT_EQ(answer(list, PROPORTIONAL, U"x"), std::nullopt);
  // Empty text has no character to look up, so the answer is none, not the first face of the
  // chain.
  EXPECT_EQ(answer(list, PROPORTIONAL, U""), std::nullopt);
}

TEST(FaceList, AFamilyWithoutAChainTakesTheProportionalOne) {
  auto list = chain_a_b("cover-e.ttf", "cover-e-grave.ttf");
  const auto semibold = gui::FontFamily::named("semibold");
  EXPECT_EQ(answer(list, semibold, U"\u00E9"), "A");
  // A name in the chain without data is passed over.
  list.set_chain(semibold, {"gone", "B"});
  // The proportional chain would still answer "A" here: once a family has a chain of its own, that
  // chain is used instead.
  EXPECT_EQ(answer(list, semibold, U"\u00E9"), "B");
  FaceList none;
  none.insert("A", data_of(fixture("cover-e.ttf")));
  none.set_chain(gui::FontFamily::monospace(), {"A"});
  // "A" covers é but is chained for monospace alone. Semibold has no chain, and there is no
  // proportional one to take, so nothing answers.
  EXPECT_EQ(answer(none, semibold, U"\u00E9"), std::nullopt);
  // A chain serves missing characters only; the list offers no faces up front.
  EXPECT_TRUE(list.fonts_for_family(PROPORTIONAL).empty());
}

TEST(FaceList, ASymbolMapIsReadAtTheSymbolArea) {
  const auto bytes = text_support::bytes_of(fixture("symbol.ttf"));
  const auto face = reader::Face::open(bytes);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->symbol_map());
  // The fixture's glyph sits at 0xF041. A plain 'A' is 0x41 and is found at 0xF000 + 0x41, while
  // 'B' would need 0xF042, which is not there.
  EXPECT_TRUE(face->covers(U'A'));
  EXPECT_TRUE(face->covers(0xF041));
  EXPECT_FALSE(face->covers(U'B'));
}

TEST(FaceList, UnreadableFacesCoverNothing) {
  FaceList list;
  list.insert("junk", gui::FontData::from_owned({0, 1, 0, 0, 9, 9, 9}));
  list.insert("empty", gui::FontData{});
  list.insert("A", data_of(fixture("cover-e.ttf")));
  list.set_chain(PROPORTIONAL, {"junk", "empty", "A"});
  // Both unreadable entries stand ahead of "A", so this answer shows that the search goes past
  // them.
  EXPECT_EQ(answer(list, PROPORTIONAL, U"\u00E9"), "A");
}

TEST(RegularWeight, WeightsByFamily) {
  const Weights weights{{FontRef::proportional(), 400}, {FontRef::named("semibold"), 600}};
  EXPECT_EQ(RegularWeight::weight(weights, gui::FontFamily::named("semibold")), 600);
  // Monospace has no entry, so it takes the proportional weight, 400.
  EXPECT_EQ(RegularWeight::weight(weights, gui::FontFamily::monospace()), 400);
  EXPECT_EQ(RegularWeight::weight(weights, gui::FontFamily::named("other")), 400);

  auto w = RegularWeight(weights, nullptr);
  // Setting a weight for a family already listed replaces its entry and puts the new one last: the
  // size stays 2, and semibold moves up to index 0.
  w = RegularWeight::with_weight(std::move(w), FontRef::proportional(), 300);
  ASSERT_EQ(w.weights().size(), 2U);
  EXPECT_EQ(w.weights()[0].first, FontRef::named("semibold"));
  EXPECT_EQ(w.weights()[1], (std::pair{FontRef::proportional(), std::uint16_t{300}}));
}

TEST(SetWeight, TheInterVariableWeightAxis) {
  const auto inter = data_of(font_file("inter_variable"));
  const struct {
    std::uint16_t weight;
    // The expected axis value, or none where the face is left as it is. Weights past the ends of
    // the axis are clamped: 950 gives 900 and 50 gives 100.
    std::optional<float> wght;
  } cases[] = {{600, 600.0F}, {950, 900.0F}, {50, 100.0F}, {400, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    // Each case needs a fresh copy, because set_weight writes into the data and refuses data that
    // already has the axis set.
    auto d = inter;
    EXPECT_EQ(set_weight(d, c.weight), c.wght.has_value());
    if (c.wght) {
      ASSERT_EQ(d.variations.size(), 1U);
      EXPECT_EQ(d.variations[0], gui::FontVariation::make("wght", *c.wght));
      // Already set: left alone.
      EXPECT_FALSE(set_weight(d, 700));
      EXPECT_EQ(d.variations.size(), 1U);
    } else {
      EXPECT_TRUE(d.variations.empty());
    }
  }
  auto fixed = data_of(font_file("dejavu"));
  EXPECT_FALSE(set_weight(fixed, 600));
  gui::FontData nothing;
  EXPECT_FALSE(set_weight(nothing, 600));
}

// Gives the same inserts for every family and character, so any difference in a wrapped answer
// comes from the wrapper under test.
class Fixed final : public gui::FontProvider {
 public:
  explicit Fixed(std::vector<gui::FontInsert> inserts) : inserts_(std::move(inserts)) {}
  std::vector<gui::FontInsert> fonts_for_family(const gui::FontFamily&) override { return inserts_; }
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily&, std::u32string_view) override {
    // front() on an empty vector is undefined, so no inserts means no answer.
    if (inserts_.empty()) return std::nullopt;
    return inserts_.front();
  }

 private:
  std::vector<gui::FontInsert> inserts_;
};

TEST(RegularWeight, AFaceTakesItsFamilyWeightAndNameAtOtherWeights) {
  auto inter = data_of(font_file("inter_variable"));
  auto provider = std::make_shared<Fixed>(std::vector{gui::FontInsert{"Inter", inter, {}}});
  RegularWeight w({{FontRef::named("semibold"), 600}}, provider);
  auto semibold = w.fonts_for_family(gui::FontFamily::named("semibold"));
  ASSERT_EQ(semibold.size(), 1U);
  // The weight goes into the name, so one file used at two weights yields two differently named
  // faces.
  EXPECT_EQ(semibold[0].name, "Inter @600");
  EXPECT_EQ(semibold[0].data.variations, (std::vector{gui::FontVariation::make("wght", 600)}));
  // The weights list neither this family nor a proportional default, so the face passes through
  // with its plain name and no variation.
  auto regular = w.font_for_missing(PROPORTIONAL, U"a");
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->name, "Inter");
  EXPECT_TRUE(regular->data.variations.empty());
}

TEST(OnBaseline, EmojiSymbolAndColourFacesKeepTheirPlace) {
  auto insert = [](std::string name, const std::filesystem::path& path) {
    auto d = data_of(path);
    // Cleared first, so that a true afterwards can only have been set by on_baseline_insert.
    d.tweak.on_baseline = false;
    return gui::FontInsert{std::move(name), std::move(d), {}};
  };
  // Either the insert's name or the font itself can keep the flag false: DejaVu stays false under
  // an emoji or symbol name, in capitals too, and Noto Emoji does under a neutral one. Data that
  // can't be read is judged by its name alone and gets true.
  const struct {
    gui::FontInsert in;
    bool on_baseline;
  } cases[] = {
      {insert("face", font_file("dejavu")), true},
      {insert("Twemoji Mozilla", font_file("dejavu")), false},
      {insert("SYMBOLS", font_file("dejavu")), false},
      // Colour bitmaps (CBDT), and a family name that says emoji.
      {insert("face", font_file("noto_emoji")), false},
      {insert("face", fixture("sbix-plain.ttf")), false},
      {insert("face", fixture("cover-e.ttf")), true},
      {gui::FontInsert{"unreadable", gui::FontData{.tweak = {.on_baseline = false}}, {}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.name);
    EXPECT_EQ(on_baseline_insert(c.in).data.tweak.on_baseline, c.on_baseline);
  }
  auto provider = std::make_shared<Fixed>(std::vector{insert("emoji", font_file("noto_emoji")), insert("text", font_file("dejavu"))});
  // The wrapper applies the rule to each insert separately and keeps their order and names.
  OnBaseline wrapped(provider);
  const auto all = wrapped.fonts_for_family(PROPORTIONAL);
  ASSERT_EQ(all.size(), 2U);
  EXPECT_FALSE(all[0].data.tweak.on_baseline);
  EXPECT_TRUE(all[1].data.tweak.on_baseline);
  EXPECT_EQ(all[1].name, "text");
}

TEST(Installed, TheFallbackAnswersWhatTheListCannot) {
  auto fallback = std::make_shared<Fixed>(std::vector{gui::FontInsert{"fallback", {}, {}}});
  Installed installed;
  // A new provider has neither list nor fallback, so it answers none.
  EXPECT_FALSE(installed.font_for_missing(PROPORTIONAL, U"\u00E9"));
  installed.replace({}, fallback);
  EXPECT_EQ(installed.font_for_missing(PROPORTIONAL, U"\u00E9")->name, "fallback");
  installed.replace(chain_a_b("cover-e.ttf", "cover-e-grave.ttf"), fallback);
  // Both could answer é; the list is asked before the fallback.
  EXPECT_EQ(installed.font_for_missing(PROPORTIONAL, U"\u00E9")->name, "A");
  EXPECT_EQ(installed.font_for_missing(PROPORTIONAL, U"z")->name, "fallback");
  // replace swaps the list and the fallback together, so neither earlier one answers any more.
  installed.replace({}, nullptr);
  EXPECT_FALSE(installed.font_for_missing(PROPORTIONAL, U"z"));
}

}  // namespace
}  // namespace faces_test
}  // namespace tovrin_ui_contract::fonts::faces
