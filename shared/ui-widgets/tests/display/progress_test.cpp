// The progress bar: its fill segments for fractions, the sliding segment at fixed clocks and the
// still dashes under reduced motion, its looks and the warning for a refused one, its painted
// rectangles in both directions, the frames it asks for, and its accessibility value.

#include <gtest/gtest.h>

#include <gui/access.hpp>

#include <cmath>
#include <memory>
#include <string>

#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>

#include "display_fixture.hpp"

namespace progress_test {
namespace {

using namespace tovrin_ui_widgets::display::progress;
using display_fixture::Fixture;
using display_fixture::Setting;
using display_fixture::Size;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
namespace color = tovrin_ui_contract::runtime::theme::color;
using color::ColorToken;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;

// One fixed id keeps the bar the same widget from frame to frame and lets the tests find its
// accessibility node.
const gui::Id BAR = gui::Id::make("progress_test.bar");

// Calls the segment function directly, without a frame. A segment's start and end are shares of
// the bar's width, counted from its leading edge.
TEST(DisplayProgress, SegmentsOfFractionsTheSlidingSegmentAndTheStillDashes) {
  struct Case {
    const char* name;
    ProgressValue value;
    float width;
    float thickness;
    double clock;
    // True asks for full motion, which lets an indeterminate bar slide. False asks for the still
    // dashes, whose places do not depend on the clock. Fractions are tested with full motion only.
    bool full;
    std::vector<Segment> want;
  };
  // The shortest visible fill is as long as the bar is thick: 6 of 144 points. A fraction of 0.001
  // would give 0.144 points and is raised to this.
  const float six = 6.0F / 144.0F;
  // The sliding rows fit a segment 0.3 long that starts at -0.3, moves 1.04 widths a second and is
  // cut to the bar: at 1 s it spans 0.74 to 1.04, cut to 1. Dashes run from 0.3 to 0.6, each two
  // thicknesses long, one every three: at 144 points they start 18 / 144 = 0.125 apart, and the
  // third is cut at 0.6. At 60 points the second would start at 0.6, so one remains. Without a
  // thickness the step is zero, and the row asks for a single empty dash rather than an endless
  // run.
  const Case cases[] = {
      {"nothing done", Fraction{0.0F}, 144, 6, 0, true, {}},
      {"negative", Fraction{-1.0F}, 144, 6, 0, true, {}},
      {"not a number", Fraction{NAN}, 144, 6, 0, true, {}},
      {"a sliver fills a thickness", Fraction{0.001F}, 144, 6, 0, true, {{0.0F, six}}},
      {"past the end", Fraction{1.5F}, 144, 6, 0, true, {{0.0F, 1.0F}}},
      {"half", Fraction{0.5F}, 144, 6, 0, true, {{0.0F, 0.5F}}},
      {"a zero width counts as one point", Fraction{0.5F}, 0, 6, 0, true, {{0.0F, 1.0F}}},
      {"sliding at 0 s", Indeterminate{}, 144, 6, 0.0, true, {{0.0F, 0.0F}}},
      {"sliding at 0.3125 s", Indeterminate{}, 144, 6, 0.3125, true, {{0.025F, 0.325F}}},
      {"sliding at 1 s", Indeterminate{}, 144, 6, 1.0, true, {{0.74F, 1.0F}}},
      {"still dashes", Indeterminate{}, 144, 6, 0.7, false,
       {{0.3F, 0.3F + 12.0F / 144}, {0.425F, 0.425F + 12.0F / 144}, {0.55F, 0.6F}}},
      {"a narrow bar: one dash", Indeterminate{}, 60, 6, 0, false, {{0.3F, 0.5F}}},
      {"no thickness: one dash", Indeterminate{}, 144, 0, 0, false, {{0.3F, 0.3F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = segments(c.value, c.width, c.thickness, c.clock, c.full);
    // The counts must agree before the loop indexes both lists.
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].start, c.want[i].start, 1e-5) << i;
      EXPECT_NEAR(got[i].end, c.want[i].end, 1e-5) << i;
    }
  }
}

// Checks the same rule at three places: the predicate, the computed style with its rejected flag,
// and the warning that shown bars leave in the log.
TEST(DisplayProgress, AcceptsSolidStatusLooksAndWarnsOnceForOthers) {
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  const auto& t = *tokens->tokens;
  struct Case {
    Variant v;
    bool accepted;
    // For a refused look this is the fill it falls back to, the same one as the default variant's,
    // so a wrong variant still gives a readable bar.
    ColorToken fill;
  };
  // Info is refused although it is solid, and the Soft look is refused as well, so both the
  // emphasis and the tone are looked at.
  const Case cases[] = {
      {Progress::default_variant(), true, ColorToken::AccentStrong},
      {Variant{Variant::Look{Emphasis::Solid, Tone::Warn}}, true, ColorToken::StatusWarnSolid},
      {Variant{Variant::Look{Emphasis::Solid, Tone::Good}}, true, ColorToken::StatusGoodSolid},
      {Variant{Variant::Look{Emphasis::Solid, Tone::Info}}, false, ColorToken::AccentStrong},
      {Variant{Variant::Look{Emphasis::Soft, Tone::Bad}}, false, ColorToken::AccentStrong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v);
    EXPECT_EQ(accepts(c.v), c.accepted);
    // The style is computed straight from the tokens, without the cache, so no warning is logged
    // here and the flag is the only sign of a refusal.
    const auto styled = Progress::style({}, StyleCx(*tokens, c.v, ControlSize::Small, {}));
    EXPECT_EQ(styled.variant_rejected, !c.accepted);
    const ProgressStyle& s = styled.style;
    EXPECT_EQ(s.fill.rest, color::token(t, c.fill));
    EXPECT_EQ(s.thickness(), 6.0F);
    EXPECT_EQ(s.length, 144.0F);
    EXPECT_EQ(s.radius, gui::CornerRadius::same(255));
    // The track keeps one colour in all its states, whichever variant fills it.
    EXPECT_EQ(s.track.track, tovrin_ui_contract::style::look::StateColors::all(color::token(t, ColorToken::SurfaceSunken)));
    EXPECT_EQ(s.track.third.disabled, color::token(t, ColorToken::LineControlEdge));
  }
  // The length follows the density: 128 points when compact against 144 when comfortable.
  EXPECT_EQ(Progress::style({}, StyleCx(*display_fixture::tokens_of(Size::Compact), {}, ControlSize::Small, {})).style.length, 128.0F);

  Fixture f;
  // Two bars with the same refused look are shown in two rounds. One warning in total means that
  // it is held back across bars as well as across frames.
  for (int i = 0; i < 2; ++i) {
    f.show({}, [&](gui::Ui& ui) {
      (void)Progress::fraction(0.5F).variant(Variant{Variant::Look{Emphasis::Solid, Tone::Info}}).show(ui);
      (void)Progress::fraction(0.25F).variant(Variant{Variant::Look{Emphasis::Solid, Tone::Info}}).show(ui);
    });
  }
  // The warning is logged under the style cache's name and not the progress bar's, so a filter on
  // the widget's own module would find nothing.
  const auto warnings = f.h.logs("tovrin_ui_contract::style::cache");
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_NE(warnings[0].find("tovrin_ui_widgets::display::progress::ProgressStyleKey does not accept the variant "),
            std::string::npos)
      << warnings[0];
}

// The filled rectangles of a frame that shows one bar, and whether it asks for another frame.
struct Painted {
  // The place the bar reported in the last frame; the fills are measured against it.
  gui::Rect bar{};
  std::vector<gui::Rect> fills;
  bool repaints = false;
};

// Shows one bar in a fixture of its own, so no clock, cache or widget state is carried from one
// call to the next. The tests pass motion_mode 0 for the sliding bar and 1 for the still dashes.
Painted paint(const ProgressValue& v, bool rtl, int motion_mode = 0) {
  Fixture f;
  Painted p;
  const Setting s{.size = Size::Comfortable, .rtl = rtl, .scope = [&](tovrin_ui_contract::runtime::env::Scoped& sc) {
                    sc.inherited_mut().motion_mode = static_cast<tovrin_ui_contract::runtime::motion::MotionLevel>(motion_mode);
                  }};
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  const gui::Color32 fill = color::token(*tokens->tokens, ColorToken::AccentStrong);
  gui::FullOutput out;
  // Each pass overwrites the output and the bar's rectangle, so everything below describes the
  // third frame, after the layout has had time to settle.
  for (int i = 0; i < 3; ++i) {
    out = f.show(s, [&](gui::Ui& ui) { p.bar = Progress(v).id(BAR).show(ui).rect(); }, 1);
  }
  // Fills are told apart by colour alone: the track is painted from another token and drops out. A
  // variant other than the default would need its own colour here.
  for (const auto& r : display_fixture::shapes_of<gui::shape::Rect>(out)) {
    if (r.fill == fill) p.fills.push_back(r.rect);
  }
  const auto vp = out.viewport_output.find(gui::ViewportId::ROOT);
  // The entry's presence is tested first, since reading through the end iterator is undefined. No
  // entry, like a delay of NEVER, counts as an idle bar.
  p.repaints = vp != out.viewport_output.end() && vp->second.repaint_delay != gui::NEVER;
  return p;
}

// A quarter of 144 points is 36. The fill touches the bar's left edge when reading left to right
// and its right edge otherwise, with the same width in both.
TEST(DisplayProgress, FillsFromTheLeadingEdgeAndOnlyASlidingBarAsksForFrames) {
  const Painted ltr = paint(Fraction{0.25F}, false);
  ASSERT_EQ(ltr.fills.size(), 1U);
  EXPECT_FLOAT_EQ(ltr.bar.width(), 144.0F);
  EXPECT_FLOAT_EQ(ltr.fills[0].min.x, ltr.bar.min.x);
  EXPECT_FLOAT_EQ(ltr.fills[0].width(), 36.0F);
  EXPECT_FLOAT_EQ(ltr.fills[0].height(), 6.0F);
  EXPECT_FALSE(ltr.repaints) << "a determinate bar is idle";

  const Painted rtl = paint(Fraction{0.25F}, true);
  ASSERT_EQ(rtl.fills.size(), 1U);
  EXPECT_FLOAT_EQ(rtl.fills[0].max.x, rtl.bar.max.x);
  EXPECT_FLOAT_EQ(rtl.fills[0].width(), 36.0F);

  // A sliding bar has to ask for its next frame itself, or it would stand still until some other
  // event caused one.
  EXPECT_TRUE(paint(Indeterminate{}, false).repaints);
  const Painted still = paint(Indeterminate{}, false, 1);
  // The three dashes match the 144 by 6 row of the segment test. As they do not move, asking for
  // frames would only waste work.
  EXPECT_EQ(still.fills.size(), 3U);
  EXPECT_FALSE(still.repaints);
  EXPECT_TRUE(paint(Fraction{0.0F}, false).fills.empty());
}

// The reported number is limited like the painted fill: 1.5 becomes 1 and a value that is no
// number becomes 0, so what is read aloud agrees with what is seen.
TEST(DisplayProgress, ReportsItsValueAndPercentageOrBusy) {
  struct Case {
    const char* name;
    ProgressValue value;
    std::optional<std::string> region;
    // Empty for a busy bar, which must report no number at all; a 0 would claim that nothing is
    // done yet.
    std::optional<double> number;
    std::optional<std::string> text;
    bool busy;
  };
  // German formatting puts a no-break space between number and sign. An ordinary space would look
  // the same in a failure message and still not match.
  const std::string nbsp = "\u00A0";
  const Case cases[] = {
      {"half", Fraction{0.5F}, std::nullopt, 0.5, "50%", false},
      {"past the end", Fraction{1.5F}, std::nullopt, 1.0, "100%", false},
      {"not a number", Fraction{NAN}, std::nullopt, 0.0, "0%", false},
      {"German", Fraction{0.5F}, "de", 0.5, "50" + nbsp + "%", false},
      {"busy", Indeterminate{}, std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.h.set_accessibility(true);
    const Setting s{.scope = [&](tovrin_ui_contract::runtime::env::Scoped& sc) {
      // A case without a region gets English explicitly, so its expected text does not hang on
      // whatever format the fixture starts with.
      const std::string tag = c.region.value_or("en");
      sc.inherited_mut().format =
          std::make_shared<const tovrin_i18n::format::Format>(tovrin_i18n::region::Region::from_tag(tag));
    }};
    f.show(s, [&](gui::Ui& ui) {
      (void)Progress(c.value).label(contract::props::Label::text("Installing")).id(BAR).show(ui);
    });
    const gui::access::Node* node = f.h.tree_update()->find(gui::access::node_id(BAR));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, gui::access::Role::ProgressIndicator);
    EXPECT_EQ(node->label, "Installing");
    // Both sides are optionals, so this also checks that the number is missing where none is
    // expected.
    EXPECT_EQ(node->numeric_value, c.number);
    EXPECT_EQ(node->value, c.text);
    // The range from 0 to 1 is reported for the busy bar too.
    EXPECT_EQ(node->min_numeric_value, 0.0);
    EXPECT_EQ(node->max_numeric_value, 1.0);
    EXPECT_EQ(node->busy, c.busy);
  }
}

// A row that paints a bar as the passive face of its part "progress", when it declares one.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "progress_test::Row", .role = contract::role::NO_NODE};
  struct RowStyle final : tovrin_ui_contract::style::look::StyleOf<RowStyle> {};
  using Style = RowStyle;
  // Without members all keys compare equal, which suits a style that depends on nothing.
  struct StyleKey {
    friend bool operator==(StyleKey, StyleKey) = default;
  };
  static tovrin_ui_contract::style::cache::Styled<RowStyle> style(const StyleKey&, const StyleCx&) { return {{}, false}; }
  bool declares = true;
  gui::Vec2 measure(contract::MeasureCx<Row>&) const { return {200, 24}; }
  // The part runs from 20 to 164 points within the row, 144 wide, and takes the row's full height.
  void parts(contract::cx::PartsCx& p, contract::Cx<Row>&) const {
    const gui::Rect r = p.rect();
    if (declares) (void)p.part(tovrin_behavior::part::PartKey("progress"), {{r.min.x + 20, r.min.y}, {r.min.x + 164, r.max.y}});
  }
  // Stamps the bar whether or not the part was declared. The painted result therefore depends on
  // the declaration alone, which is what the test below varies.
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Row>&) {
    stamp(p, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("progress"), std::nullopt},
           Progress::fraction(0.5F));
  }
};

// The same row is shown with and without its part. Stamping a part that was not declared must
// paint nothing and must not fail.
TEST(DisplayProgress, AHostPaintsItAsTheFaceOfItsProgressPartAndOnlyThen) {
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  const gui::Color32 fill = color::token(*tokens->tokens, ColorToken::AccentStrong);
  for (const bool declares : {true, false}) {
    SCOPED_TRACE(declares);
    Fixture f;
    const auto out = f.show({.size = Size::Comfortable}, [&](gui::Ui& ui) {
      Row row;
      row.declares = declares;
      (void)std::move(row).show(ui);
    });
    std::vector<gui::Rect> fills;
    // The row paints nothing itself, so a rectangle in the accent fill can only come from the
    // stamped bar.
    for (const auto& r : display_fixture::shapes_of<gui::shape::Rect>(out)) {
      if (r.fill == fill) fills.push_back(r.rect);
    }
    if (declares) {
      ASSERT_EQ(fills.size(), 1U);
      EXPECT_FLOAT_EQ(fills[0].width(), 72.0F) << "half of the part's 144 points";
    } else {
      EXPECT_TRUE(fills.empty());
    }
  }
}

}  // namespace
}  // namespace progress_test
