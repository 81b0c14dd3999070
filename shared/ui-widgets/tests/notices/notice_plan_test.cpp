// The notice's texts, icon and layout plan: detail lines and the count of the rest, what each kind
// shows, actions beside the text or in greedy rows, the empty view's stack, bylines, the toast's
// width cap, and widths that are unbounded or negative; then where the pieces are placed.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_theme/contrast.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_contract/style/cx.hpp>

#include "notice_fixture.hpp"

namespace notice_plan_test {
namespace {

using namespace notice_fixture;
using nn::NoticeAction;
using nn::NoticeIcon;
using nn::Placed;

Notice with_lines(NoticeKind kind, std::size_t n) {
  Notice note(Tone::Info, "Some fonts failed");
  note.kind = kind;
  for (std::size_t i = 0; i < n; ++i) note.lines.push_back(text("Line " + std::to_string(i)));
  return note;
}

NoticeAction action(std::string label) { return NoticeAction{text(std::move(label)), std::nullopt, false}; }

TEST(NoticeTexts, EightLinesShowAllNineOrMoreShowEightAndCountTheRest) {
  Fixture f;
  struct Case {
    std::size_t lines;
    std::size_t shown;
    std::optional<std::string> more;
  };
  // The limit is eight lines: 9 - 8 leaves 1 and 20 - 8 leaves 12. At exactly eight the count text
  // is absent, not "0 more".
  const Case cases[] = {{8, 8, std::nullopt}, {9, 8, "\u2026and 1 more"}, {20, 8, "\u2026and 12 more"}};
  (void)f.frame([&](gui::Ui& ui) {
    for (const Case& c : cases) {
      const Notice note = with_lines(NoticeKind::Inline, c.lines);
      // The message is passed again because plan_of gives this argument to the measure context and
      // the texts, and does not read it from the notice.
      const Planned p = plan_of(ui, note, "Some fonts failed", 400.0F);
      EXPECT_EQ(p.texts.lines.size(), c.shown) << c.lines;
      // The plan has a height for each line shown, not for each line given, so 20 lines still
      // yield 8 heights.
      EXPECT_EQ(p.plan.line_heights.size(), c.shown) << c.lines;
      EXPECT_EQ(p.texts.more, c.more) << c.lines;
      EXPECT_EQ(p.plan.has_more, c.more.has_value()) << c.lines;
    }
  });
}

TEST(NoticeTexts, TheCountIsWrittenInTheLanguagesDigits) {
  const Notice note = with_lines(NoticeKind::Banner, 20);
  const tovrin_i18n::format::Format arabic(tovrin_i18n::region::Region::from_tag("ar-EG"));
  // Building the texts needs no frame or fixture: a default Env, a pattern with {n} and a format
  // are enough.
  const Env none;
  const Texts t = note.texts(none, "\u2026and {n} more", &arabic, "m");
  ASSERT_TRUE(t.more);
  // Twenty lines leave 12, and U+0661 U+0662 are the Arabic-Indic digits one and two in that
  // order. The next check rules out the same number in ASCII digits.
  EXPECT_NE(t.more->find("\u0661\u0662"), std::string::npos) << *t.more;
  EXPECT_EQ(t.more->find("12"), std::string::npos) << *t.more;
}

TEST(NoticeTexts, TheEmptyViewShowsItsBylineAndNoLinesEveryOtherKindTheReverse) {
  const Env none;
  for (const NoticeKind kind : {NoticeKind::Inline, NoticeKind::Banner, NoticeKind::Toast, NoticeKind::InverseToast,
                                NoticeKind::Empty}) {
    // Each kind gets the same title, byline and three lines, so a difference in the texts can come
    // only from the kind. Three lines are under the limit of eight, so there is no count to format
    // and the format may be null here.
    Notice note = with_lines(kind, 3);
    note.title = text("No fonts");
    note.byline = text("Yet");
    const Texts t = note.texts(none, "\u2026and {n} more", nullptr, "m");
    const bool empty = kind == NoticeKind::Empty;
    EXPECT_EQ(t.byline.has_value(), empty);
    EXPECT_EQ(t.lines.size(), empty ? 0U : 3U);
    EXPECT_EQ(t.title, std::optional<std::string_view>("No fonts"));
  }
}

TEST(NoticeIcon, TheTonePicksTheIconAndACustomOneIsKept) {
  // Folds the three outcomes into one string: "none" for no icon, the name for a named source, and
  // "other" for a different source, which matches no expected value.
  const auto name_of = [](const std::optional<nn::IconSpec>& s) -> std::string {
    if (!s) return "none";
    const auto* n = std::get_if<tovrin_ui_contract::primitives::icon::source::Named>(&s->source.v);
    return n != nullptr ? n->name : "other";
  };
  const std::pair<Tone, std::string> tones[] = {{Tone::Neutral, "none"}, {Tone::Accent, "info"},
                                                {Tone::Info, "info"},    {Tone::Good, "success"},
                                                {Tone::Warn, "warning"}, {Tone::Bad, "error"}};
  for (const auto& [tone, name] : tones) EXPECT_EQ(name_of(Notice(tone, "m").icon_spec()), name);
  // Bad would give the "error" icon, so "none" here shows that hiding wins over the tone. The
  // custom icon below is set on Neutral, which has no icon of its own, so it can't come from the
  // tone either.
  Notice hidden(Tone::Bad, "m");
  hidden.icon = NoticeIcon::hidden();
  EXPECT_EQ(name_of(hidden.icon_spec()), "none");
  Notice custom(Tone::Neutral, "m");
  nn::IconSpec star;
  star.source.v = tovrin_ui_contract::primitives::icon::source::Named{"star"};
  star.colour = gui::Color32{1, 2, 3, 255};
  custom.icon = NoticeIcon::custom(star);
  // The whole spec is compared, so the colour 1, 2, 3 must survive along with the name and not be
  // replaced by a tone ink.
  EXPECT_EQ(custom.icon_spec(), std::optional<nn::IconSpec>(star)) << "drawn unchanged";
}

TEST(NoticePlan, IconColumnAndDismissButtonByToneAndKind) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice neutral(Tone::Neutral, "Saved");
    neutral.dismissible = true;
    const Planned n = plan_of(ui, neutral, "Saved", 400.0F);
    EXPECT_FALSE(n.plan.has_icon);
    EXPECT_TRUE(n.plan.has_dismiss);
    EXPECT_GT(n.plan.dismiss_size.x, 0.0F);

    Notice info(Tone::Info, "Saved");
    const Planned i = plan_of(ui, info, "Saved", 400.0F);
    EXPECT_TRUE(i.plan.has_icon);
    // Both notices carry the same message, so its width T cancels out. The neutral plan is T + gap
    // + button and the info plan is icon + gap + T; taking one column off and adding the other
    // must lead from the first to the second.
    EXPECT_FLOAT_EQ(i.plan.width, n.plan.width - n.plan.dismiss_size.x - n.style.gap + i.plan.icon_size + i.style.gap)
        << "the icon column is the icon and a gap, the dismiss column a gap and the button";

    Notice empty(Tone::Info, "Nothing here");
    empty.kind = NoticeKind::Empty;
    empty.dismissible = true;
    EXPECT_FALSE(plan_of(ui, empty, "Nothing here", 400.0F).plan.has_dismiss) << "never in the empty view";
  });
}

TEST(NoticePlan, ActionsSitBesideWhileTheTextKeepsAsMuchWidthAsTheyTake) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    for (const NoticeKind kind : {NoticeKind::Inline, NoticeKind::Banner}) {
      Notice note(Tone::Neutral, "Fonts could not be loaded");
      note.kind = kind;
      note.actions.push_back(action("Retry"));
      const Planned wide = plan_of(ui, note, "Fonts could not be loaded", UNBOUNDED);
      EXPECT_TRUE(wide.plan.actions_beside) << "an unbounded width keeps them beside";
      const float a = wide.plan.action_sizes[0].x;
      // With an action 50 wide and a gap of 8, the width tried is 108: the text keeps 108 - 50 - 8
      // = 50, as much as the action, so they sit side by side. At 107 it would keep 49 and the
      // action moves to a row. A neutral notice without a dismiss button has no other column to
      // upset this sum.
      const float g = wide.style.gap;
      // The text column at 2a + g is exactly as wide as the actions leave; one point less is not.
      const Planned at = plan_of(ui, note, "Fonts could not be loaded", 2 * a + g);
      EXPECT_TRUE(at.plan.actions_beside);
      EXPECT_TRUE(at.plan.rows.empty());
      const Planned under = plan_of(ui, note, "Fonts could not be loaded", 2 * a + g - 1.0F);
      EXPECT_FALSE(under.plan.actions_beside);
      // A failed ASSERT returns from the frame's lambda, so it skips the other kinds and the toast
      // checks too. It has to come before rows[0] is read.
      ASSERT_EQ(under.plan.rows.size(), 1U);
      // A row is a half-open range of action indices and a height: {0, 1} holds action 0 alone.
      EXPECT_EQ(under.plan.rows[0], (nn::ActionRow{0, 1, under.plan.action_sizes[0].y}));
    }
    for (const NoticeKind kind : {NoticeKind::Toast, NoticeKind::InverseToast}) {
      Notice toast(Tone::Neutral, "Copied");
      toast.kind = kind;
      toast.actions.push_back(action("Undo"));
      EXPECT_FALSE(plan_of(ui, toast, "Copied", UNBOUNDED).plan.actions_beside) << "toasts never";
    }
  });
}

TEST(NoticePlan, RowsOfActionsBreakGreedilyAndAnOverWideOneSitsAlone) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice note(Tone::Neutral, "m");
    note.kind = NoticeKind::Toast;
    note.actions = {action("One"), action("Two"), action("A much longer third action label"), action("Four")};
    const Planned one_row = plan_of(ui, note, "m", UNBOUNDED);
    ASSERT_EQ(one_row.plan.rows.size(), 1U) << "unbounded: one row";
    EXPECT_EQ(one_row.plan.rows[0].end, 4U);

    const auto& s = one_row.plan.action_sizes;
    const float g = one_row.style.gap;
    // With widths 30 and 35 and a gap of 8, the first two need 73 and w is 74; the extra point
    // keeps rounding from splitting them. The third can't join them and overfills a row of its
    // own, so the fourth has to start another.
    const float w = s[0].x + g + s[1].x + 1.0F;  // the first two fit, the long one is wider than this
    // The case depends on the measured fonts. If the long label fitted in w, the three rows
    // expected below would prove nothing about an over-wide action.
    ASSERT_GT(s[2].x, w);
    const Planned broken = plan_of(ui, note, "m", w);
    ASSERT_EQ(broken.plan.rows.size(), 3U);
    EXPECT_EQ(broken.plan.rows[0].first, 0U);
    EXPECT_EQ(broken.plan.rows[0].end, 2U);
    EXPECT_EQ(broken.plan.rows[1].first, 2U) << "the over-wide action starts a row and stays in it";
    EXPECT_EQ(broken.plan.rows[1].end, 3U);
    EXPECT_EQ(broken.plan.rows[2].end, 4U);
  });
}

TEST(NoticePlan, TheEmptyViewStacksActionsOfOneWidthThatDoNotFit) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice note(Tone::Info, "Add a folder to see its fonts");
    note.kind = NoticeKind::Empty;
    note.title = text("No fonts");
    note.actions = {action("Add"), action("Add a folder of fonts")};
    const Planned line = plan_of(ui, note, "Add a folder to see its fonts", UNBOUNDED);
    ASSERT_EQ(line.plan.action_sizes.size(), 2U);
    // The labels differ in length, yet both actions get the same width. The stacking check below
    // relies on this when it derives its width from the first action alone.
    EXPECT_FLOAT_EQ(line.plan.action_sizes[0].x, line.plan.action_sizes[1].x) << "all of one width";
    EXPECT_FALSE(line.plan.actions_stacked);
    EXPECT_TRUE(line.plan.rows.empty());

    // Two actions of width w need 2w and a gap, so 1.5w can't hold them: at w = 120 that is 180
    // against more than 240. One action still fits.
    const Planned stacked = plan_of(ui, note, "Add a folder to see its fonts", line.plan.action_sizes[0].x * 1.5F);
    EXPECT_TRUE(stacked.plan.actions_stacked);
    const float g = stacked.style.gap;
    const auto& a = stacked.plan.action_sizes;
    // Five pieces and four gaps: icon, title row, message and the two actions. The icon is there
    // because the tone is Info.
    const float expected = stacked.plan.icon_size + g + stacked.plan.title_row_height + g + stacked.plan.message_size.y +
                           g + a[0].y + g + a[1].y;
    EXPECT_FLOAT_EQ(stacked.plan.height, expected);

    // An empty message is still a stacked piece: two gaps between the title row and the actions.
    const Planned quiet = plan_of(ui, note, "", UNBOUNDED);
    EXPECT_EQ(quiet.plan.message_size, (gui::Vec2{0, 0}));
    // At an unbounded width the actions share one line, so a single action height counts. It is
    // taken from the stacked plan, which has the same actions.
    EXPECT_FLOAT_EQ(quiet.plan.height,
                    quiet.plan.icon_size + g + quiet.plan.title_row_height + g + 0.0F + g + a[0].y);
  });
}

TEST(NoticePlan, ABylineSitsBesideTheTitleWhenItFitsElseUnderIt) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice note(Tone::Neutral, "m");
    note.kind = NoticeKind::Empty;
    note.title = text("Fonts");
    note.byline = text("none installed");
    const Planned beside = plan_of(ui, note, "m", UNBOUNDED);
    EXPECT_EQ(beside.plan.byline_place, nn::BylinePlace::Beside);
    EXPECT_FLOAT_EQ(beside.plan.title_row_height, beside.plan.title_size.y);
    EXPECT_FLOAT_EQ(beside.plan.title_row_width,
                    beside.plan.title_size.x + beside.style.gap + beside.plan.byline_size.x);

    // The row width is title + gap + byline, the least that holds both. With 40, 8 and 70 that is
    // 118, so 117 sends the byline under the title, where the row's height grows by a gap and the
    // byline.
    const Planned under = plan_of(ui, note, "m", beside.plan.title_row_width - 1.0F);
    EXPECT_EQ(under.plan.byline_place, nn::BylinePlace::Under);
    EXPECT_FLOAT_EQ(under.plan.title_row_height,
                    under.plan.title_size.y + under.style.gap + under.plan.byline_size.y);

    Notice alone(Tone::Neutral, "m");
    alone.kind = NoticeKind::Empty;
    alone.byline = text("none installed");
    EXPECT_EQ(plan_of(ui, alone, "m", UNBOUNDED).plan.byline_place, nn::BylinePlace::None) << "no title: no byline";
    // The same notice keeps its title and byline and only changes kind, so the byline is dropped
    // because of the kind and not for lack of text or room.
    note.kind = NoticeKind::Banner;
    EXPECT_EQ(plan_of(ui, note, "m", UNBOUNDED).plan.byline_place, nn::BylinePlace::None) << "only the empty view shows it";
  });
}

TEST(NoticePlan, AnEmptyMessageHasNoSizeAndTheTextBlockIsTheTitleRow) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice note(Tone::Neutral, "");
    note.title = text("Saved");
    const Planned p = plan_of(ui, note, "", 300.0F);
    EXPECT_EQ(p.plan.message_size, (gui::Vec2{0, 0}));
    // The text block starts lead_offset down and the notice is never shorter than its lead: a
    // title row of 18 with an offset of 3 makes 21, so a lead of 24 wins. No gap is added for the
    // missing message, unlike in the empty view.
    EXPECT_FLOAT_EQ(p.plan.height, std::max(p.plan.title_row_height + p.plan.lead_offset, p.plan.lead_height));
  });
}

TEST(NoticePlan, UnboundedWidthsNeverWrapAndNegativeOnesClampToZero) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    const std::string long_text = "A message long enough to wrap at any narrow width it is given here";
    Notice note = with_lines(NoticeKind::Banner, 2);
    note.actions.push_back(action("Retry"));
    const Planned open = plan_of(ui, note, long_text, UNBOUNDED);
    EXPECT_TRUE(open.plan.actions_beside);
    // The width offered is infinite, so the plan's own width has to come from the measured pieces;
    // passing the offer on would put infinity into the layout.
    EXPECT_TRUE(std::isfinite(open.plan.width));
    const Planned narrow = plan_of(ui, note, long_text, 120.0F);
    EXPECT_GT(narrow.plan.message_size.y, open.plan.message_size.y) << "a finite width wraps";

    // A negative width leaves the text less than nothing once the action and the gap are taken
    // off. The plan must still hold finite, non-negative sizes, and each detail line keeps a
    // height.
    const Planned negative = plan_of(ui, note, long_text, -50.0F);
    EXPECT_FALSE(negative.plan.actions_beside);
    EXPECT_TRUE(std::isfinite(negative.plan.height));
    EXPECT_GE(negative.plan.message_size.x, 0.0F);
    for (const float h : negative.plan.line_heights) EXPECT_GT(h, 0.0F);
  });
}

TEST(NoticeMeasure, ToastsTakeTheirNaturalWidthUnderTheCapAndTheCapWithContent) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice toast(Tone::Info, "Copied");
    toast.kind = NoticeKind::Toast;
    const NoticeStyle s = style_of(ui, toast);
    // The limit of 360 includes the padding, while measure returns the content's size, so both
    // pads come off: pads of 12 and 12 leave 336.
    const float cap = 360.0F - s.block.pad[0] - s.block.pad[1];
    const float natural = plan_of(ui, toast, "Copied", UNBOUNDED).plan.width;
    // The natural width must be below the cap, or the next check could not tell a natural width
    // from a capped one.
    ASSERT_LT(natural, cap);
    const gui::Vec2 plain = with_measure(ui, toast, "Copied", s, [&](contract::MeasureCx<Notice>& m, const Env&) {
      return toast.measure(m);
    });
    EXPECT_FLOAT_EQ(plain.x, natural);

    // The notice owns the piece. It gets no list to note its rectangle in, since this test
    // measures and never paints.
    toast.content.push_back(std::make_unique<Piece>(gui::Vec2{40, 10}, nullptr));
    const gui::Vec2 hosting = with_measure(ui, toast, "Copied", s, [&](contract::MeasureCx<Notice>& m, const Env&) {
      return toast.measure(m);
    });
    // The piece is only 40 wide, so the full cap comes from hosting content at all, not from the
    // size of that content.
    EXPECT_FLOAT_EQ(hosting.x, cap);
    // Measuring also records the size of the hosted piece on the notice itself.
    EXPECT_EQ(toast.content_sizes, (std::vector<gui::Vec2>{{40, 10}}));

    const std::string wordy(400, 'w');
    const gui::Vec2 long_one = with_measure(ui, toast, wordy, s, [&](contract::MeasureCx<Notice>& m, const Env&) {
      return toast.measure(m);
    }, 1000.0F);
    EXPECT_FLOAT_EQ(long_one.x, cap) << "a proposal above the cap is capped";
  });
}

// ---- Placing ----

TEST(NoticePlace, ActionsBesideReadTowardTheEndNextToTheDismissButtonMirroredRightToLeft) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    Notice note(Tone::Info, "Update ready");
    note.kind = NoticeKind::Banner;
    note.dismissible = true;
    note.actions = {action("Later"), action("Restart")};
    const Planned p = plan_of(ui, note, "Update ready", 500.0F);
    ASSERT_TRUE(p.plan.actions_beside);
    // The rectangle is 500 wide, the width the plan was made for. It starts at 10, 20 and not at
    // the origin, so a placement that forgets the offset fails.
    const gui::Rect content{{10, 20}, {510, 120}};
    const float g = p.style.gap;
    const Placed ltr = note.place(p.plan, p.texts, p.style, content, false);
    ASSERT_EQ(ltr.action_rects.size(), 2U);
    // These must hold before the optional rectangles are dereferenced below.
    ASSERT_TRUE(ltr.dismiss_rect && ltr.icon_rect && ltr.message_rect);
    EXPECT_FLOAT_EQ(ltr.icon_rect->min.x, 10.0F);
    EXPECT_FLOAT_EQ(ltr.dismiss_rect->max.x, 510.0F);
    // The end side is filled inward from 510: dismiss button, gap, "Restart", gap, "Later", gap,
    // and then the message's end edge.
    EXPECT_FLOAT_EQ(ltr.action_rects[1].max.x, ltr.dismiss_rect->min.x - g);
    EXPECT_FLOAT_EQ(ltr.action_rects[0].max.x, ltr.action_rects[1].min.x - g) << "in their own order";
    EXPECT_FLOAT_EQ(ltr.message_rect->min.x, ltr.icon_rect->max.x + g);
    EXPECT_FLOAT_EQ(ltr.message_rect->max.x, ltr.action_rects[0].min.x - g);
    EXPECT_FLOAT_EQ(ltr.dismiss_rect->center().y, content.min.y + p.plan.lead_height / 2.0F) << "centred in the lead";

    const Placed rtl = note.place(p.plan, p.texts, p.style, content, true);
    // The content runs from 10 to 510, so x maps to 10 + 510 - x. An icon from 10 to 26 lands at
    // 494 to 510; min and max swap roles so that the rectangle keeps a positive width.
    const auto mirrored = [&](gui::Rect r) { return gui::Rect{{520.0F - r.max.x, r.min.y}, {520.0F - r.min.x, r.max.y}}; };
    EXPECT_EQ(rtl.icon_rect, mirrored(*ltr.icon_rect));
    EXPECT_EQ(rtl.dismiss_rect, mirrored(*ltr.dismiss_rect));
    // Indices follow the order of the actions, not the screen: action 0 is still "Later", now to
    // the right of "Restart".
    EXPECT_EQ(rtl.action_rects[0], mirrored(ltr.action_rects[0]));
    EXPECT_EQ(rtl.message_rect, mirrored(*ltr.message_rect));
  });
}

TEST(NoticePlace, OnlyTheEmptyViewPlacesAnEmptyMessageAndLinesGoUnderTheLead) {
  Fixture f;
  (void)f.frame([&](gui::Ui& ui) {
    const gui::Rect content{{0, 0}, {400, 300}};
    Notice empty(Tone::Neutral, "");
    empty.kind = NoticeKind::Empty;
    const Planned e = plan_of(ui, empty, "", 400.0F);
    const Placed pe = empty.place(e.plan, e.texts, e.style, content, false);
    // The empty view keeps a rectangle of no height for the message, in step with its plan, which
    // counts an empty message as a piece with gaps around it.
    ASSERT_TRUE(pe.message_rect);
    EXPECT_FLOAT_EQ(pe.message_rect->height(), 0.0F);
    EXPECT_FALSE(pe.icon_rect) << "a neutral tone shows no icon";

    Notice inline_(Tone::Neutral, "");
    inline_.lines = {text("first"), text("second")};
    const Planned i = plan_of(ui, inline_, "", 400.0F);
    const Placed pi = inline_.place(i.plan, i.texts, i.style, content, false);
    EXPECT_FALSE(pi.message_rect);
    ASSERT_EQ(pi.line_rects.size(), 2U);
    // Each entry pairs the bullet's rectangle with the text's. The content starts at x = 0, so the
    // bullet column's width is also where the text begins.
    EXPECT_FLOAT_EQ(pi.line_rects[0].first.width(), i.plan.bullet_column);
    EXPECT_FLOAT_EQ(pi.line_rects[0].second.min.x, i.plan.bullet_column);
    EXPECT_FLOAT_EQ(pi.line_rects[0].second.max.x, 400.0F) << "the full width, not the text column";
    // Lines are spaced by row_gap, not by the gap between columns. The next line is set from the
    // bottom of the bullet's rectangle, so that must reach as low as its line or the two would
    // overlap.
    EXPECT_FLOAT_EQ(pi.line_rects[1].first.min.y, pi.line_rects[0].first.max.y + i.style.row_gap);
  });
}

TEST(NoticeRun, CaptionCapsUpperCasesAndTheEmptyViewCentres) {
  Notice note(Tone::Neutral, "m");
  const auto caps = note.run("Fonts", tovrin_ui_contract::runtime::theme::TextRole::CaptionCaps);
  std::string storage;
  EXPECT_EQ(caps.whole_text(storage), "FONTS");
  EXPECT_EQ(caps.align, tovrin_ui_contract::primitives::text::Align::Start);
  // Alignment follows the kind at the time of the call: the same notice gave Start above and gives
  // Centre once it is the empty view.
  note.kind = NoticeKind::Empty;
  EXPECT_EQ(note.run("Fonts", tovrin_ui_contract::runtime::theme::TextRole::Body).align, tovrin_ui_contract::primitives::text::Align::Centre);
}


// The inverse toast's icon and border keep the tone's hue but read on the inverse surface in both
// modes (the dark theme's light tone inks vanish on its light inverse); the other toast keeps the
// tone ink as the theme gives it.
TEST(NoticeStyle, TheInverseToastsToneInkReadsOnTheInverseSurfaceInBothModes) {
  namespace color = tovrin_ui_contract::runtime::theme::color;
  using color::ColorToken;
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto h = sheet_harness::make(dark);
    h->advance(0.05);
    (void)h->frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        const auto& tokens = *Env::of(ui).inherited().tokens;
        const tovrin_ui_contract::style::cx::StyleCx cx(tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Small, {});
        const auto& theme = *tokens.tokens;
        const auto fill = theme.color.get(ColorToken::SurfaceInverse);
        // Each status tone is paired with the theme ink that the ordinary toast must use
        // unchanged. Neutral and Accent are not covered here.
        const std::pair<Tone, ColorToken> tones[] = {{Tone::Info, ColorToken::StatusInfoFg},
                                                     {Tone::Good, ColorToken::StatusGoodFg},
                                                     {Tone::Warn, ColorToken::StatusWarnFg},
                                                     {Tone::Bad, ColorToken::StatusBadFg}};
        for (const auto& [tone, token] : tones) {
          SCOPED_TRACE(static_cast<int>(tone));
          const NoticeStyle inverse = Notice::style({NoticeKind::InverseToast, tone}, cx).style;
          const gui::Color32 ink = inverse.icon.ink.rest;
          // The ink must reach a contrast ratio of 3 against the inverse fill, less a tiny
          // allowance for rounding. It is unmultiplied first, so that the plain colour is
          // compared.
          EXPECT_GE(tovrin_theme::contrast::contrast_ratio(color::unmultiply(ink), fill), 3.0 - 1e-6);
          ASSERT_TRUE(inverse.surface_look.ring);
          // The border shares the icon's ink, so the contrast check above holds for both.
          EXPECT_EQ(inverse.surface_look.ring->rest, ink);
          const NoticeStyle toast = Notice::style({NoticeKind::Toast, tone}, cx).style;
          // The ordinary toast must match the token exactly, so an adjustment for contrast may not
          // leak out of the inverse kind.
          EXPECT_EQ(toast.icon.ink.rest, color::token(theme, token));
        }
      });
    });
  }
}

}  // namespace
}  // namespace notice_plan_test
