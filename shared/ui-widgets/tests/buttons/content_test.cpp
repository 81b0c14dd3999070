// A button's content: label lines (splits, trims, the mnemonic moved along), the measure (icon height,
// a hint that does not fit, busy content, the detail line), slot and stack placement (alignment,
// right to left, the trailing square), and the metrics of each size class.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/fonts/stack/install.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/content.hpp>

namespace content_test {
namespace {

namespace content = tovrin_ui_widgets::buttons::content;
using content::ContentSpec;
using tovrin_ui_contract::primitives::icon::IconSpec;
using tovrin_ui_contract::style::cx::StyleCx;

// A line's text, and the text of its underlined piece (empty without one).
struct Line {
  std::string text;
  std::string underlined;
  friend bool operator==(const Line&, const Line&) = default;
};

// Joins the text of each line's spans, so a label cut into pieces around its mnemonic still
// compares as one string. The views are appended into owned strings, which lets the result outlive
// the local spec.
std::vector<Line> lines_of(std::string_view label, std::optional<std::size_t> mnemonic = std::nullopt) {
  ContentSpec spec;
  spec.label = label;
  spec.mnemonic = mnemonic;
  std::vector<Line> out;
  for (const auto& run : spec.lines()) {
    Line l;
    for (const auto& span : run.spans) {
      l.text += span.text.view();
      // Collects the underlined text rather than an index, so a case shows which character carries
      // the mnemonic after the split.
      if (span.underline) l.underlined += span.text.view();
    }
    out.push_back(l);
  }
  return out;
}

// One table drives label and mnemonic through lines_of. The mnemonic is an index into the whole
// label; the expected lines show where it ends up once the label is split and trimmed.
TEST(ContentLines, SplitsTrimsAndMovesTheMnemonic) {
  struct Case {
    const char* name;
    std::string label;
    std::optional<std::size_t> mnemonic;
    std::vector<Line> lines;
  };
  // The 19-character label "Abcdefg Hij Klmnopq" has spaces at 7 and 11, both 2 away from the
  // middle at 9, so the earlier one splits it. Index 9 is then the "i" of "Hij", the second
  // character of line two, and index 7 is the split space itself, which neither line keeps. In the
  // accented label the first word is 7 characters but 14 bytes, so a byte count would put index 9
  // inside line one. An empty first part survives as a line, while an empty second part does not.
  const std::vector<Case> cases{
      {"ten characters stay one line", "Open files", std::nullopt, {{"Open files", ""}}},
      {"the space nearest the middle, earlier on a tie", "Abcdefg Hij Klmnopq", std::nullopt,
       {{"Abcdefg", ""}, {"Hij Klmnopq", ""}}},
      {"no space: one line", "Abcdefghijklmnop", std::nullopt, {{"Abcdefghijklmnop", ""}}},
      {"a line feed splits whatever the length", "A\nB", std::nullopt, {{"A", ""}, {"B", ""}}},
      {"a leading line feed gives an empty first line", "\nRest", std::nullopt, {{"", ""}, {"Rest", ""}}},
      {"white space around the split is trimmed", "Ab \u00A0\n\t Cd", std::nullopt, {{"Ab", ""}, {"Cd", ""}}},
      {"an empty second part gives one line", "Word \n ", std::nullopt, {{"Word", ""}}},
      {"only U+0020 splits", "Abcdefg\u00A0Hij\u00A0Klmnopq", std::nullopt, {{"Abcdefg\u00A0Hij\u00A0Klmnopq", ""}}},
      {"a mnemonic on line one stays", "Abcdefg Hij Klmnopq", 2, {{"Abcdefg", "c"}, {"Hij Klmnopq", ""}}},
      {"a mnemonic on line two moves along", "Abcdefg Hij Klmnopq", 9, {{"Abcdefg", ""}, {"Hij Klmnopq", "i"}}},
      {"a mnemonic on the split space is dropped", "Abcdefg Hij Klmnopq", 7, {{"Abcdefg", ""}, {"Hij Klmnopq", ""}}},
      {"characters, not bytes", "Ääääääà Hij Klmnopq", 9, {{"Ääääääà", ""}, {"Hij Klmnopq", "i"}}},
      {"an empty label has no lines", "", std::nullopt, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.label, c.mnemonic), c.lines) << c.name;
}

// Calls slots with fixed widths instead of measured text, so each expected edge can be worked out
// by hand. The same spec is reused throughout and only its alignment changes between the steps.
TEST(ContentSlots, AlignmentDirectionAndCutRows) {
  IconSpec icon;
  IconSpec trailing;
  ContentSpec spec;
  spec.label = "Install";
  spec.icon = &icon;
  spec.trailing_icon = &trailing;
  spec.align = tovrin_ui_contract::primitives::text::Align::Centre;
  // icon 16, gap 6, label 50, gap 6, trailing 16: 94 wide in a row of twice that.
  const gui::Rect row{{0, 0}, {188, 30}};
  // Centred, the spare 188 - 94 = 94 is halved, so the icon starts at 47. The label follows at 47
  // + 16 + 6 = 69 and the trailing icon ends at 47 + 94 = 141.
  const content::ContentSlots ltr = content::slots(spec, false, row, false, 16, 16, 6, 50, 0);
  // The slots are optional, so they are checked before being dereferenced; a missing one ends the
  // test here.
  ASSERT_TRUE(ltr.icon && ltr.label && ltr.trailing);
  EXPECT_FLOAT_EQ(ltr.icon->min.x, 47.0F) << "a quarter of the row in";
  EXPECT_FLOAT_EQ(ltr.label->min.x, 69.0F);
  EXPECT_FLOAT_EQ(ltr.trailing->max.x, 141.0F);
  EXPECT_EQ(ltr.icon->height(), 30.0F) << "every slot spans the row";
  EXPECT_FALSE(ltr.hint);

  // Mirrored, the same 94 wide block stays between 47 and 141 but its order turns round: trailing
  // icon 47 to 63, label 69 to 119, icon 125 to 141.
  const content::ContentSlots rtl = content::slots(spec, false, row, true, 16, 16, 6, 50, 0);
  EXPECT_FLOAT_EQ(rtl.icon->max.x, 141.0F) << "right to left, the icon is rightmost";
  EXPECT_GT(rtl.icon->min.x, rtl.label->max.x);
  EXPECT_LT(rtl.trailing->max.x, rtl.label->min.x);

  spec.align = tovrin_ui_contract::primitives::text::Align::Start;
  // The hint slot comes from the arguments of this call, as spec.hint is unset. It begins after
  // icon, gap, label and gap: 16 + 6 + 50 + 6 = 78.
  const content::ContentSlots start = content::slots(spec, true, row, false, 16, 16, 6, 50, 30);
  ASSERT_TRUE(start.hint);
  EXPECT_FLOAT_EQ(start.icon->min.x, 0.0F);
  EXPECT_FLOAT_EQ(start.hint->min.x, 78.0F);
  // The alignment stays at End for the cut rows below, so those slots are pushed against the right
  // edge of a row that is too small for them.
  spec.align = tovrin_ui_contract::primitives::text::Align::End;
  EXPECT_FLOAT_EQ(content::slots(spec, false, row, false, 16, 16, 6, 50, 0).trailing->max.x, 188.0F);

  // Narrower than the content, a NaN width, an empty row: slots are cut, never outside the row.
  for (const gui::Rect r : {gui::Rect{{10, 0}, {40, 30}}, gui::Rect{{10, 0}, {10, 30}}}) {
    // A NaN width must not leak into the result. Comparisons with NaN are false, so a NaN edge
    // would fail the bounds checks below instead of slipping through them.
    for (const float label_w : {50.0F, std::nanf("")}) {
      const content::ContentSlots cut = content::slots(spec, false, r, false, 16, 16, 6, label_w, 0);
      // The slots must still exist when there is no room for them: in the row of width 0 each one
      // has to be present with zero width at x = 10.
      for (const auto& slot : {cut.icon, cut.label, cut.trailing}) {
        ASSERT_TRUE(slot);
        EXPECT_GE(slot->min.x, r.min.x);
        EXPECT_LE(slot->max.x, r.max.x);
        EXPECT_GE(slot->width(), 0.0F);
      }
    }
  }
}

// Works in a rectangle whose centre line is x = 50 and whose top is y = 10, so the positions below
// also show that the stack starts at the rectangle's top and not at zero.
TEST(ContentStack, BandsIconAndTrailingSquare) {
  IconSpec icon;
  IconSpec trailing;
  ContentSpec spec;
  spec.icon = &icon;
  spec.trailing_icon = &trailing;
  const gui::Rect r{{0, 10}, {100, 100}};
  // No label: the trailing square is centred under the icon, one gap below it.
  const content::ContentStack alone = content::stack(spec, {}, r, false, 24, 16, 6);
  ASSERT_TRUE(alone.icon && alone.trailing);
  // The 24 wide icon spans 50 - 12 to 50 + 12, from y = 10 to 34. One gap of 6 lower, at y = 40,
  // comes the 16 wide trailing square, which gives a total height of 24 + 6 + 16 = 46.
  EXPECT_EQ(*alone.icon, (gui::Rect{{38, 10}, {62, 34}}));
  EXPECT_EQ(*alone.trailing, (gui::Rect{{42, 40}, {58, 56}}));
  EXPECT_EQ(alone.size, (gui::Vec2{24, 46}));

  const std::vector<gui::Vec2> lines{{40, 12}, {30, 12}};
  const content::ContentStack two = content::stack(spec, lines, r, false, 24, 16, 6);
  ASSERT_EQ(two.lines.size(), 2U);
  // The width is that of the widest band. The last one needs 30 + 6 + 16 = 52, more than the first
  // line's 40 and the icon's 24. Its height is the trailing square's 16, as that is taller than
  // its 12 high line.
  EXPECT_EQ(two.size, (gui::Vec2{52, 24 + 6 + 12 + 16}));
  EXPECT_EQ(two.lines[0], (gui::Rect{{30, 40}, {70, 52}}));
  // The last band holds the line, the gap and the trailing square, centred as one.
  EXPECT_EQ(two.lines[1], (gui::Rect{{24, 54}, {54, 66}}));
  EXPECT_EQ(*two.trailing, (gui::Rect{{60, 52}, {76, 68}}));
  const content::ContentStack rtl = content::stack(spec, lines, r, true, 24, 16, 6);
  // Right to left swaps line and square inside the same 24 to 76 band.
  EXPECT_EQ(rtl.lines[1], (gui::Rect{{46, 54}, {76, 66}}));
  EXPECT_EQ(*rtl.trailing, (gui::Rect{{24, 52}, {40, 68}}));
}

// The content's text and style context from the environment of a frame.
struct Env {
  tovrin_ui_testing::Harness h;
  Env() { tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {}); }
  template <class F>
  void with(F f) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
        content::ContentText ft;
        ft.ctx = &ctx;
        // This is a borrowed pointer into the environment's tokens, so the ContentText is meant
        // for use inside f and must not be kept after the callback.
        ft.look.tokens = env.inherited().tokens.get();
        ft.look.stack_facts = tovrin_ui_contract::runtime::font_facts::stack_facts(ctx);
        f(ft, *env.inherited().tokens);
      });
    });
  }
};

// Text widths depend on the loaded fonts, so the checks compare one measure with another instead
// of naming pixel values.
TEST(ContentMeasure, IconHeightHintsBusyFacesAndTheDetailLine) {
  Env e;
  e.with([](const content::ContentText& ft, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens) {
    const StyleCx cx(tokens, tovrin_ui_contract::contract::Variants::default_variant(), tovrin_ui_contract::style::cx::ControlSize::Medium, {});
    const content::ContentLook look = content::ContentLook::of(cx);
    // With an icon this tall the row's height is decided by the icon size alone, which makes the
    // height check exact whatever the font.
    const float icon = 40.0F;  // taller than any caption
    ContentSpec spec;
    spec.label = "Install";
    const gui::Vec2 plain = content::measure(ft, {}, spec, look, icon);
    EXPECT_FLOAT_EQ(plain.y, icon) << "no icon, still icon-high";

    spec.hint = "Ctrl+S";
    const gui::Vec2 hinted = content::measure(ft, {}, spec, look, icon);
    EXPECT_GT(hinted.x, plain.x + look.gap);
    // The width offered covers the label and one gap but leaves nothing for the hint itself, so
    // the result must fall back to the label's own width.
    const gui::Vec2 narrow = content::measure(ft, {{plain.x + look.gap}, false}, spec, look, icon);
    EXPECT_LE(narrow.x, plain.x) << "the hint is dropped where it does not fit";
    spec.busy = true;
    EXPECT_FLOAT_EQ(content::measure(ft, {}, spec, look, icon).x, plain.x) << "busy content never hints";
    spec.busy = false;
    // The copy differs from spec in the hint alone, so equal least widths show that the hint adds
    // nothing there.
    ContentSpec unhinted = spec;
    unhinted.hint.reset();
    EXPECT_FLOAT_EQ(content::measure(ft, {{}, true}, spec, look, icon).x, content::measure(ft, {{}, true}, unhinted, look, icon).x)
        << "the least width has no hint";

    spec.hint.reset();
    spec.detail = "A much longer line under the label";
    const gui::Vec2 detailed = content::measure(ft, {}, spec, look, icon);
    EXPECT_GT(detailed.x, plain.x);
    // The detail line lies under the icon-high row and is set off from it, so the height grows by
    // more than a gap.
    EXPECT_GT(detailed.y, icon + look.gap);

    ContentSpec stacked;
    stacked.label = "Abcdefg Hij Klmnopq";
    stacked.stacked = true;
    const gui::Vec2 two = content::measure(ft, {}, stacked, look, icon);
    stacked.label = "Abcdefg";
    const gui::Vec2 one = content::measure(ft, {}, stacked, look, icon);
    // The stacked spec has no icon, so its height comes from the text lines. Were the 40 high icon
    // counted in both, a caption lower than that could not bring the ratio up to 1.5.
    EXPECT_GT(two.y, one.y * 1.5F) << "two lines";
  });
}

TEST(ContentMetrics, SizeClassesGiveControlAndButtonHeightsAndIcons) {
  Env e;
  e.with([](const content::ContentText&, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens) {
    const auto& t = *tokens.tokens;
    // This is how far the label's font size exceeds its line height, and never less than 0: a size
    // of 14 on a line height of 12 would add 2, the reverse nothing.
    const float extra = std::max(t.typography.label.size - t.typography.label.line_height, 0.0F);
    struct Case {
      tovrin_ui_contract::style::cx::ControlSize size;
      float height;
      float icon;
    };
    // The two classes take their heights from different token groups: Small uses the control
    // height, Medium the button's own height.
    for (const Case c : {Case{tovrin_ui_contract::style::cx::ControlSize::Small, t.size.control.sm, t.size.icon.sm},
                         Case{tovrin_ui_contract::style::cx::ControlSize::Medium, t.size.button, t.size.icon.md}}) {
      const StyleCx cx(tokens, tovrin_ui_contract::contract::Variants::default_variant(), c.size, {});
      const auto m = content::metrics(cx, 4.0F);
      EXPECT_FLOAT_EQ(m.min_height, extra + c.height) << static_cast<int>(c.size);
      EXPECT_FLOAT_EQ(content::measured_icon(cx), c.icon) << static_cast<int>(c.size);
      // The 4 handed to metrics is capped at half the height before the inline gap is added, and
      // the control padding is the floor. With a height of 30 the cap is 15, so the 4 stands.
      const float x = std::max(t.space.pad.control, std::min(m.min_height / 2.0F, 4.0F) + t.space.gap.inline_);
      EXPECT_EQ(m.pad, (std::array<float, 4>{x, x, 0.0F, 0.0F}));
      // The stacked icon is at least the large size, and a class whose own icon is larger keeps
      // it.
      EXPECT_FLOAT_EQ(content::ContentLook::of(cx).stacked_icon, std::max(t.size.icon.lg, c.icon));
    }
  });
}

}  // namespace
}  // namespace content_test
