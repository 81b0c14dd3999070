// Label props: the separator a column label gets, equality of side labels, labels drawn inside a
// field, and the gap between label and field.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "label_support.hpp"
#include "contract/label/leaf.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace label_props_test {
namespace {

namespace lp = tovrin_ui_contract::contract::label::props;
namespace leaf = tovrin_ui_contract::contract::label::leaf;
using namespace label_support;
using lp::Label;
using tovrin_ui_contract::layout::body::TrackKind;

// Each row builds its environment afresh from the root, first the scheme and then the bar, so
// nothing set for one row reaches the next. The name of a row is printed on failure, which is the
// way to find it in the table.
TEST(LabelColon, OnlyColumnLabelsGetOneSeparator) {
  struct Case {
    const char* name;
    lp::SideLabel side;
    Label own;
    // The number is cast to LabelScheme::Kind by with_scheme. std::nullopt sets no scheme value at
    // all, while 0 sets one explicitly; the rows for both expect "Name:".
    std::optional<std::uint8_t> scheme;
    bool bar;
    // std::nullopt means that colon returns no text, which is not the same as returning an empty
    // one. A string is the whole expected text, separator included.
    std::optional<std::string> want;
  };
  // Puts the text behind a shared pointer to a const string, so that the separator is also checked
  // for a label that is not made with Label::text.
  const auto shared = [](std::string t) { return Label::shared(std::make_shared<const std::string>(std::move(t))); };
  const Case cases[] = {
      {"own text", side(column()), Label::text("Name"), std::nullopt, false, "Name:"},
      {"shared text", side(column()), shared("Width"), std::nullopt, false, "Width:"},
      {"word without translation", side(column()), Label::key("form.size", "Size"), std::nullopt, false, "Size:"},
      {"custom text", side(column(), custom(Label::text("Height"))), Label::text("Ignored"), std::nullopt, false,
       "Height:"},
      {"ends with a colon", side(column()), Label::text("Name:"), std::nullopt, false, std::nullopt},
      {"ends with a full-width colon", side(column()), Label::text("\u540D\u524D\uFF1A"), std::nullopt, false,
       std::nullopt},
      {"empty", side(column()), Label::text(""), std::nullopt, false, std::nullopt},
      {"hidden", side(column(), hidden()), Label::text("Name"), std::nullopt, false, std::nullopt},
      {"scheme 0", side(column()), Label::text("Name"), 0, false, "Name:"},
      {"scheme 1", side(column()), Label::text("Name"), 1, false, std::nullopt},
      {"scheme 2", side(column()), Label::text("Name"), 2, false, "Name:"},
      {"above", side(above()), Label::text("Name"), std::nullopt, false, std::nullopt},
      {"sized", side(sized(TrackKind::Exact, 80)), Label::text("Name"), std::nullopt, false, std::nullopt},
      {"after", side(after()), Label::text("Name"), std::nullopt, false, std::nullopt},
      {"before", side(before()), Label::text("Name"), std::nullopt, false, std::nullopt},
      {"text glyph outside a bar", side(column(), text_glyph("W")), Label::text("Width"), std::nullopt, false,
       std::nullopt},
      {"text glyph in a bar", side(column(), text_glyph("W")), Label::text("Width"), std::nullopt, true, "W:"},
      {"icon glyph in a bar", side(column(), icon_glyph("search")), Label::text("Find"), std::nullopt, true,
       std::nullopt},
      // One pass: texts from remote data that hold a placeholder are shown as they are.
      {"placeholders in the text", side(column()), Label::text("{caption} and {value}"), std::nullopt, false,
       "{caption} and {value}:"},
  };
  label_support::Harness h;
  in_frame(h, [&](gui::Ui&, const Env& root) {
    for (const Case& c : cases) {
      Env env = with_scheme(root, c.scheme);
      if (c.bar) env = in_bar(env);
      const auto got = leaf::colon(env, c.own, c.side);
      // The result is dereferenced only when there is one. Copying it into a std::string makes
      // this a comparison of characters, whatever type colon returns.
      EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.want) << c.name;
    }
  });
}

// The letters are searched for instead of comparing the whole text, so other characters may stand
// around the name. The colon must still be the last character.
TEST(LabelColon, RightToLeftTextKeepsItsLetters) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui&, const Env& env) {
    const auto got = leaf::colon(env, Label::text("\u0627\u0644\u0627\u0633\u0645"), side(column()));
    // A failed ASSERT returns from this lambda only, which is enough to keep the dereferences
    // below from running on an absent result.
    ASSERT_TRUE(got);
    EXPECT_NE(got->find("\u0627\u0644\u0627\u0633\u0645"), std::string::npos);
    EXPECT_TRUE(got->ends_with(":"));
  });
}

// Labels rebuilt every frame get the colon text made the first time, whatever holds their text.
TEST(LabelColon, EqualTextsShareTheirColonText) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui&, const Env& env) {
    const std::string name = "Opacity of the selected layer";
    const auto first = leaf::colon(env, Label::text(name), side(column()));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, name + ":");
    // Here the results themselves are compared, not the texts they lead to. The label is built
    // anew each time, once from plain text and once from a shared string.
    EXPECT_EQ(leaf::colon(env, Label::text(name), side(column())), first);
    EXPECT_EQ(leaf::colon(env, Label::shared(std::make_shared<const std::string>(name)), side(column())), first);
    // This text differs from the first by a single trailing "s", so a lookup that matched only the
    // beginning would return the wrong separator text.
    const auto other = leaf::colon(env, Label::text("Opacity of the selected layers"), side(column()));
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, "Opacity of the selected layers:");
    // The first result is read again after another text was made, since adding an entry must not
    // change or invalidate one handed out earlier.
    EXPECT_EQ(*first, name + ":");
  });
}

TEST(SideLabels, CompareByContentAndSizedTracksByKind) {
  const auto shared = Label::shared(std::make_shared<const std::string>("Name"));
  lp::SideLabel a = side(column(), custom(Label::text("Name")));
  lp::SideLabel b = side(column(), custom(shared));
  EXPECT_EQ(a, b) << "a static and a shared label with one text";
  // The fallback text of this key is also "Name", so both sides would show the same letters in
  // English. The inequality must therefore come from the key.
  b.kind = custom(Label::key("name", "Name"));
  EXPECT_NE(a, b) << "a word is not its English text";

  struct Case {
    TrackKind kind;
    // Tells whether the number stored beside the track kind takes part in equality.
    bool values_count;
  };
  for (const Case c : {Case{TrackKind::Content, false}, Case{TrackKind::Exact, true}, Case{TrackKind::ZeroValued, true},
                       Case{TrackKind::Zero, false}, Case{TrackKind::Fraction, true}}) {
    // Tracks of 10 and 20 are equal exactly when the number is ignored. Two Content tracks compare
    // equal here, while two Exact tracks differ.
    EXPECT_EQ(side(sized(c.kind, 10)) == side(sized(c.kind, 20)), !c.values_count) << "kind " << std::to_underlying(c.kind);
    // Equal kinds with equal numbers must match for each kind in the list, which rules out a
    // comparison that answers false throughout.
    EXPECT_EQ(side(sized(c.kind, 10)), side(sized(c.kind, 10)));
  }
  // Both of these kinds ignore their number, so only the kind itself can tell them apart.
  EXPECT_NE(side(sized(TrackKind::Content, 0)), side(sized(TrackKind::Zero, 0)));
  EXPECT_NE(side(above()), side(sized(TrackKind::Content, 0)));

  lp::SideLabel t1 = side(after());
  lp::SideLabel t2 = side(after());
  // The two tooltips are built separately with the same words. Equality is lost when one side has
  // a tooltip and comes back when the other gets its own copy, so content decides and not
  // identity.
  t1.tooltip = tovrin_ui_contract::contract::TooltipSpec{Label::text("Tip"), {}};
  EXPECT_NE(t1, t2);
  t2.tooltip = tovrin_ui_contract::contract::TooltipSpec{Label::text("Tip"), {}};
  EXPECT_EQ(t1, t2);
  t2.note = Label::text("Note");
  EXPECT_NE(t1, t2);
  EXPECT_NE(side(column(), text_glyph("W")), side(column(), text_glyph("H")));
  EXPECT_EQ(side(column(), icon_glyph("search")), side(column(), icon_glyph("search")));
}

// Null has three causes here: the default kind has no glyph, a hidden label shows nothing, and a
// glyph placed in a column does not belong inside the field.
TEST(InsideLabels, OnlyAGlyphPlacedInside) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui&, const Env& env) {
    EXPECT_EQ(lp::inside(env, side(inside()), true), nullptr);
    EXPECT_EQ(lp::inside(env, side(inside(), hidden()), true), nullptr);
    EXPECT_EQ(lp::inside(env, side(column(), text_glyph("W")), true), nullptr);
    lp::SideLabel s = side(inside(), text_glyph("W"));
    s.scrub = true;
    const auto allowed = lp::inside(env, s, true);
    ASSERT_NE(allowed, nullptr);
    EXPECT_EQ(allowed->glyph.text(), "W");
    EXPECT_TRUE(allowed->scrub);
    // The last argument permits scrubbing. With false the glyph is still returned, but its scrub
    // flag is off although the side label asks for it.
    EXPECT_FALSE(lp::inside(env, s, false)->scrub);
    EXPECT_TRUE(lp::inside(env, side(inside(), icon_glyph("search")), false)->glyph.is_icon());
  });
}

TEST(LabelGap, TheBarGapInsideABar) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui&, const Env& env) {
    // The expected gaps are read from the tokens of the same environment, so a change of theme
    // values does not break the test.
    const auto& gaps = env.inherited().tokens->tokens->space.gap;
    EXPECT_EQ(lp::label_gap(env), gaps.inline_);
    // in_bar works on a copy, so the environment used in the check above still counts as outside a
    // bar.
    EXPECT_EQ(lp::label_gap(in_bar(env)), gaps.tight);
  });
}

}  // namespace
}  // namespace label_props_test
