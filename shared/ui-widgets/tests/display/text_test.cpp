// The static text: its wrap modes, its measure by question (natural, least, a room), the longest
// word, width samples, spans and document text, capitals, its tooltip when cut, its colours and its
// accessibility value.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/event.hpp>

#include <cmath>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/tooltip.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/display/text.hpp>

#include "display_fixture.hpp"

namespace text_test {
namespace {

using namespace tovrin_ui_widgets::display::text;
using display_fixture::at;
using display_fixture::Fixture;
using display_fixture::least;
using display_fixture::natural;
using display_fixture::Probe;
using display_fixture::Setting;

// Measures and shows static text through the display fixture, mostly comparing it with widths
// taken from other texts, so that few checks depend on the font. The measuring tests go through
// measured(), which puts a list of rooms to a Text and returns one size per room, and word_width()
// builds the one-row reference widths on top of it. The remaining tests show a text under a known
// id and read back its rect, its painted galley, its accessibility node or its tooltip's overlay
// entry. LONG is wide enough to be cut or wrapped in the narrow columns, and its longest word is
// "synchronised".
constexpr std::string_view LONG = "Settings are kept per profile and synchronised when you sign in";
const gui::Id TEXT = gui::Id::make("text_test.text");

// Takes a factory and not a finished Text, because showing a Text consumes it. The sizes keep the
// order of the rooms and callers index them by position: with {at(INFINITY), least()}, [0] is the
// uncut size and [1] the least.
std::vector<gui::Vec2> measured(Fixture& f, std::function<Text()> make, std::vector<contract::run::CallRoom> rooms,
                                Setting s = {}) {
  std::vector<gui::Vec2> out;
  f.show(s, [&](gui::Ui& ui) {
    Probe<Text> p;
    p.make = make;
    p.rooms = rooms;
    // The probe writes through this pointer into the local vector, which is complete once show has
    // returned.
    p.out = &out;
    (void)std::move(p).show(ui);
  }, 2);
  return out;
}

// The width of one word of the text on one row, as a text of its own.
float word_width(Fixture& f, std::string_view word, TextRole role = TextRole::Body) {
  // A cutting overflow keeps the text on one row and the unbounded room leaves it uncut, so the
  // result is its full width.
  return measured(f, [&] { return Text::of(word).role(role).overflow(TextOverflow::End); }, {at(INFINITY)})[0].x;
}

TEST(DisplayText, OverflowsSelectTheirRunWrapModes) {
  using tovrin_ui_contract::primitives::text::Overflow;
  EXPECT_EQ(wrap_mode(TextOverflow::Wrap), Overflow::Wrap);
  EXPECT_EQ(wrap_mode(TextOverflow::End), Overflow::TruncateEnd);
  EXPECT_EQ(wrap_mode(TextOverflow::Middle), Overflow::TruncateMiddle);
  EXPECT_EQ(wrap_mode(TextOverflow::Start), Overflow::TruncateStart);
  EXPECT_EQ(wrap_mode(TextOverflow::Path), Overflow::TruncatePath);
}

TEST(DisplayText, MeasureByQuestionAndOverflow) {
  Fixture f;
  const float widest = word_width(f, "synchronised");
  const float whole = word_width(f, LONG);
  // Keeps the later checks meaningful: a text hardly wider than its longest word might not be cut
  // at 80 or wrap into more than three times the height of one row.
  ASSERT_GT(whole, widest * 3);
  for (const TextOverflow o : {TextOverflow::End, TextOverflow::Middle, TextOverflow::Start, TextOverflow::Path}) {
    SCOPED_TRACE(static_cast<int>(o));
    // The sizes below follow this order: [0] unbounded, [1] least, [2] a room of 80, [3] a room of
    // -5.
    const auto sizes = measured(f, [&] { return Text::of(LONG).overflow(o); }, {at(INFINITY), least(), at(80), at(-5)});
    EXPECT_FLOAT_EQ(sizes[0].x, whole) << "one row, uncut in unbounded room";
    EXPECT_GT(sizes[1].x, 0.0F);
    EXPECT_LT(sizes[1].x, whole) << "the least width is a cut";
    EXPECT_FLOAT_EQ(sizes[2].x, 80.0F) << "an elided layout measures the proposed width";
    EXPECT_FLOAT_EQ(sizes[3].x, 0.0F) << "a negative room lays out at 0";
    EXPECT_FLOAT_EQ(sizes[2].y, sizes[0].y) << "one row";
  }
  // The last room is not a number. It has no exact size to expect, but the loop at the end
  // requires that neither NaN nor infinity reaches the result.
  const auto wrap = measured(f, [&] { return Text::of(LONG); }, {least(), at(60), at(whole + 50), at(NAN)});
  EXPECT_FLOAT_EQ(wrap[0].x, widest) << "the least width of wrapping text is its longest word";
  // A word is not broken to fit, so a room of 60 gives the same width as the least question.
  EXPECT_FLOAT_EQ(wrap[1].x, widest) << "narrower than its longest word: measured at that word";
  EXPECT_GT(wrap[1].y, wrap[2].y * 3) << "many rows";
  EXPECT_FLOAT_EQ(wrap[2].x, whole) << "room to spare: its own width";
  for (const gui::Vec2 v : wrap) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST(DisplayText, WrapsToTheColumnItIsShownIn) {
  Fixture f;
  gui::Rect narrow, wide;
  f.show({.width = 150}, [&](gui::Ui& ui) { narrow = Text::of(LONG).id(TEXT).show(ui).rect(); });
  f.show({.width = 1000}, [&](gui::Ui& ui) { wide = Text::of(LONG).id(TEXT).show(ui).rect(); });
  EXPECT_LE(narrow.width(), 150.0F);
  EXPECT_GT(narrow.height(), wide.height() * 2);
  // A column of 1000 holds the text on one row, and the text keeps its own width there and does
  // not stretch to the column.
  EXPECT_FLOAT_EQ(wide.width(), word_width(f, LONG));
}

TEST(DisplayText, AWidthSampleSetsTheNaturalAndLeastWidths) {
  Fixture f;
  const float sample = word_width(f, "00:00:00");
  // One label is narrower than the sample and one is wider, so the sample is shown both to widen
  // and to narrow what the label alone would measure.
  for (const std::string_view label : {std::string_view("1:05"), LONG}) {
    SCOPED_TRACE(label);
    const auto sizes = measured(f, [&] { return Text::of(label).width_sample(Label::text("00:00:00")); },
                                {natural(), least(), at(sample / 2)});
    EXPECT_FLOAT_EQ(sizes[0].x, sample);
    EXPECT_FLOAT_EQ(sizes[1].x, sample);
    // The bound has force for LONG only: "1:05" has four characters, so it is compared with 0,
    // while LONG in half the sample's width must still measure at least the sample.
    EXPECT_GE(sizes[2].x, label.size() < 5 ? 0.0F : sample) << "a wrapping text is never laid out narrower";
  }
  // A cutting text does not use the sample for a room.
  const auto cut = measured(f, [&] { return Text::of(LONG).overflow(TextOverflow::End).width_sample(Label::text("00:00:00")); },
                            {at(sample / 2)});
  // Half the sample is taken as it is, where the wrapping LONG above held out for the full sample.
  EXPECT_FLOAT_EQ(cut[0].x, sample / 2);
}

TEST(DisplayText, SpansReplaceTheLabelAndDocumentTextIsCutAtItsEnd) {
  Fixture f;
  const auto spans = measured(f, [&] {
    absl::InlinedVector<Span, 3> pieces{Span::of_static("Synchronised "), Span::of_static("everywhere")};
    pieces[1].bold = true;
    // The label "x" is far narrower than the spans, so a measure that still used it would fail the
    // factor of five below.
    return Text::of("x").spans(pieces);
  }, {at(INFINITY), least()});
  EXPECT_GT(spans[0].x, word_width(f, "x") * 5);
  // Not an exact match, because the bold "everywhere" may turn out to be the wider word.
  EXPECT_GE(spans[1].x, word_width(f, "Synchronised")) << "words of the spans, not of the label";

  for (const TextOverflow o : {TextOverflow::End, TextOverflow::Middle, TextOverflow::Start, TextOverflow::Path}) {
    const auto doc = measured(f, [&] {
      DocRun run;
      run.text = std::string(LONG);
      run.colour = {0, 0, 0, 255};
      // The label is empty, so the width measured comes from the run's text.
      return Text::of("").overflow(o).doc({run});
    }, {at(INFINITY), at(90)});
    // More than 200 uncut means that the room of 90 below does force a cut.
    EXPECT_GT(doc[0].x, 200.0F);
    EXPECT_FLOAT_EQ(doc[1].x, 90.0F) << static_cast<int>(o);
    EXPECT_FLOAT_EQ(doc[1].y, doc[0].y) << "one row";
  }
}

TEST(DisplayText, CapitalsAreUpperCasedByFullCaseMappingLabelsKeepTheirCase) {
  Fixture f;
  // What `uconv -x upper` gives for "straße ǆ ﬁ".
  constexpr std::string_view UPPER = "STRASSE \u01C4 FI";
  const auto caps = measured(f, [&] { return Text::of("straße ǆ ﬁ").role(TextRole::CaptionCaps); }, {at(INFINITY), least()});
  // The reference is text already in capitals under the plain Caption role. Equal widths show that
  // the mapping, which turns ß into SS and the ligature ﬁ into FI, happens before measuring.
  const auto plain = measured(f, [&] { return Text::of(UPPER).role(TextRole::Caption); }, {at(INFINITY), least()});
  EXPECT_FLOAT_EQ(caps[0].x, plain[0].x);
  EXPECT_FLOAT_EQ(caps[1].x, plain[1].x) << "the longest word is upper-cased too";

  f.h.set_accessibility(true);
  const auto out = f.show({}, [&](gui::Ui& ui) {
    (void)Text::of("straße ǆ ﬁ").role(TextRole::CaptionCaps).number(2).id(TEXT).show(ui);
  });
  bool drawn = false;
  // A text shape may carry no galley, so the pointer is tested before its text is compared.
  for (const auto& t : display_fixture::shapes_of<gui::shape::Text>(out)) drawn = drawn || (t.galley && t.galley->text == UPPER);
  EXPECT_TRUE(drawn);
  const gui::access::Node* node = f.h.tree_update()->find(gui::access::node_id(TEXT));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, gui::access::Role::Label);
  // The node keeps the case as written while the painted galley holds the capitals.
  EXPECT_EQ(node->value, "straße ǆ ﬁ");
  // One number fills the value and both of its bounds.
  EXPECT_EQ(node->numeric_value, 2.0);
  EXPECT_EQ(node->min_numeric_value, 2.0);
  EXPECT_EQ(node->max_numeric_value, 2.0);
}

TEST(DisplayText, ToneOverShadeAndTheDisabledColour) {
  const auto tokens = display_fixture::tokens_of(display_fixture::Size::Comfortable);
  const auto& t = *tokens->tokens;
  namespace color = tovrin_ui_contract::runtime::theme::color;
  using color::ColorToken;
  struct Case {
    TextStyleKey key;
    ColorToken want;
  };
  // A tone takes the place of the shade: Muted with Bad gives StatusBadFg, with nothing of
  // TextMuted left. Neutral over Normal comes out as TextNormal.
  const Case cases[] = {
      {{TextShade::Normal, std::nullopt, tovrin_ui_contract::primitives::text::TextRole::Body}, ColorToken::TextNormal},
      {{TextShade::Muted, std::nullopt, tovrin_ui_contract::primitives::text::TextRole::Body}, ColorToken::TextMuted},
      {{TextShade::Faint, std::nullopt, tovrin_ui_contract::primitives::text::TextRole::Body}, ColorToken::TextFaint},
      {{TextShade::OnInverse, std::nullopt, tovrin_ui_contract::primitives::text::TextRole::Body}, ColorToken::TextOnInverse},
      {{TextShade::Muted, Tone::Bad, tovrin_ui_contract::primitives::text::TextRole::Body}, ColorToken::StatusBadFg},
      {{TextShade::Faint, Tone::Accent, tovrin_ui_contract::primitives::text::TextRole::Caption}, ColorToken::AccentText},
      {{TextShade::Normal, Tone::Neutral, tovrin_ui_contract::primitives::text::TextRole::Caption}, ColorToken::TextNormal},
  };
  for (const Case& c : cases) {
    const tovrin_ui_contract::style::cx::StyleCx cx(*tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
    const TextStyle s = Text::style(c.key, cx).style;
    EXPECT_EQ(s.text.ink.rest, color::token(t, c.want));
    // Static text does not answer to the pointer, so hover and press repeat the resting colour.
    EXPECT_EQ(s.text.ink.hover, s.text.ink.rest);
    EXPECT_EQ(s.text.ink.pressed, s.text.ink.rest);
    // The disabled colour ignores shade and tone alike; even a Bad text turns to TextDisabled.
    EXPECT_EQ(s.text.ink.disabled, color::token(t, ColorToken::TextDisabled));
    EXPECT_EQ(s.text.role, c.key.role);
    EXPECT_EQ(s.metrics(), tovrin_ui_contract::style::look::StyleMetrics{});
  }
}

TEST(DisplayText, ACutTextShowsItsFullTextAsItsTooltipWhileHovered) {
  struct Case {
    const char* name;
    TextOverflow overflow;
    std::optional<std::string_view> tooltip;
    bool shown;
  };
  const Case cases[] = {
      {"cut at the end", TextOverflow::End, std::nullopt, true},
      {"cut in the middle", TextOverflow::Middle, std::nullopt, true},
      {"wrapped: nothing to show", TextOverflow::Wrap, std::nullopt, false},
      {"its own tooltip", TextOverflow::Wrap, "Own tip", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so a tooltip opened by the case before cannot be found here.
    Fixture f;
    // Rebuilds the text for each frame under the same id, from which the tooltip's layer id is
    // derived below.
    const auto ui_fn = [&](gui::Ui& ui) {
      Text t = Text::of(LONG).overflow(c.overflow).id(TEXT);
      if (c.tooltip) t = std::move(t).tooltip(Label::text(*c.tooltip));
      (void)std::move(t).show(ui);
    };
    const Setting s{.width = 120};
    f.show(s, ui_fn, 1, {gui::event::PointerMoved{{20, 8}}});
    // The pointer is not moved again, so it rests on the text while 0.7 s pass; the third frame
    // runs without any further time.
    for (const double step : {0.1, 0.6, 0.0}) {
      f.h.advance(step);
      f.show(s, ui_fn, 1);
    }
    const auto e = tovrin_ui_contract::runtime::overlay::entry(f.h.ctx(), tovrin_ui_contract::contract::tooltip::tip_layer_id(TEXT));
    // No entry at all and an entry already on its way out both count as not shown.
    EXPECT_EQ(e && !e->exiting, c.shown);
  }
}

}  // namespace
}  // namespace text_test
