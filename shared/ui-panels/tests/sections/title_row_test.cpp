// The title row: its part layout, measure, style by kind, tone and ink, the lead toggles, the
// reported actions and anchor, the fired commands, and its accessibility node.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_contract/style/cache.hpp>

#include "fixture.hpp"
#include "tovrin_ui_panels/sections/title_row.hpp"

namespace title_row_test {
namespace {

namespace tr = tovrin_ui_panels::sections::title_row;
namespace color = tovrin_ui_contract::runtime::theme::color;
namespace board = tovrin_ui_contract::runtime::commands::board;
using sections_fixture::Env;
using sections_fixture::Fixture;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::contract::values::Bind;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;
using tr::TitleAction;
using tr::TitleKind;
using tr::TitleRow;

// A rectangle whose top is 0; it is 24 high unless another bottom is given, the row height most
// layout cases use.
gui::Rect rect(float x0, float x1, float y1 = 24.0F) { return {{x0, 0.0F}, {x1, y1}}; }

// The base case for the layout tests: a 24-high row with an icon size of 14, a gap of 6 and a
// title 50 wide. Lead, buttons, note, detail, grip and icon stay at their defaults, and each case
// turns on just what it checks.
tr::PlaceInput input(float width) {
  tr::PlaceInput in;
  in.rect = rect(0.0F, width);
  in.icon_size = 14.0F;
  in.button = 24.0F;
  in.gap = 6.0F;
  in.title = 50.0F;
  return in;
}

// ---- Layout ----

TEST(TitleRowPlace, PiecesFromTheStartAndTheEnd) {
  // One layout input with the places expected from it. The title part is what remains beside the
  // lead and the buttons; the title is the text's own place inside it.
  struct Case {
    const char* name;
    tr::PlaceInput in;
    std::optional<gui::Rect> lead;
    std::vector<gui::Rect> buttons;
    gui::Rect title_part;
    gui::Rect title;
  };
  // Each case is copied from an earlier one and changes one aspect. The squeezed row is 60 wide
  // and 20 high, so its four cells of 20 would need 80: three fit and the first collapses to zero
  // width at the start.
  tr::PlaceInput bare = input(300.0F);
  tr::PlaceInput gate = bare;
  gate.lead = tr::LeadKind::Gate;
  tr::PlaceInput disclosure = bare;
  disclosure.lead = tr::LeadKind::Disclosure;
  tr::PlaceInput buttons = bare;
  buttons.commands = 2;
  buttons.actions = 2;
  tr::PlaceInput buttons_rtl = buttons;
  buttons_rtl.rtl = true;
  tr::PlaceInput squeezed = buttons;
  squeezed.rect = rect(0.0F, 60.0F, 20.0F);
  // With two commands and two actions, four cells of 24 take 96, so on a 300-wide row they begin
  // at 204. Right to left mirrors this: the first button is 72 to 96, the last is 0 to 24, and the
  // title part starts at 96.
  const std::vector<Case> cases = {
      {"bare: the title part is the whole row", bare, std::nullopt, {}, rect(0, 300), rect(0, 300)},
      {"a gate's cell is as wide as the row is high", gate, rect(0, 24), {}, rect(24, 300), rect(24, 300)},
      {"a disclosure's cell is an icon wide, a gap before the title", disclosure, rect(0, 14), {}, rect(14, 300),
       rect(20, 300)},
      {"commands then actions from the start, the last action outermost", buttons, std::nullopt,
       {rect(204, 228), rect(228, 252), rect(252, 276), rect(276, 300)}, rect(0, 204), rect(0, 204)},
      {"right to left, the same order from the right edge", buttons_rtl, std::nullopt,
       {rect(72, 96), rect(48, 72), rect(24, 48), rect(0, 24)}, rect(96, 300), rect(96, 300)},
      {"cells as wide as the row is high, never past the start", squeezed, std::nullopt,
       {rect(0, 0, 20), rect(0, 20, 20), rect(20, 40, 20), rect(40, 60, 20)}, rect(0, 0, 20), rect(0, 0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tr::RowPlaces p = tr::place(c.in);
    EXPECT_EQ(p.lead, c.lead);
    // The counts must agree before the loop, which indexes both lists by the same position.
    ASSERT_EQ(p.buttons.size(), c.buttons.size());
    for (std::size_t i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(p.buttons[i], c.buttons[i]) << i;
    EXPECT_EQ(p.title_part, c.title_part);
    EXPECT_EQ(p.layout.title, c.title);
    EXPECT_FALSE(p.layout.note);
    EXPECT_FALSE(p.layout.detail);
  }
}

// The detail needs its full room, while the note appears as soon as any width is left after the
// title and a gap. When the row narrows the detail is therefore dropped first.
TEST(TitleRowPlace, DetailAndNoteShowOnlyWithTheirRoom) {
  // Title 50, note 30 with its gap, detail 20, gap 6.
  struct Case {
    float width;
    bool detail;
    bool note;
  };
  const float all = 30.0F + 50.0F + 6.0F + 20.0F;  // Nw + Tw + gap + Dw
  // At 106 everything fits. At 105.5 the detail goes and the note stays. At 56 the title and gap
  // use up the row, so no note shows; at 56.5 the half point left over is enough for one.
  for (const Case c : {Case{all, true, true}, Case{all - 0.5F, false, true}, Case{50.0F + 6.0F, false, false},
                       Case{50.0F + 6.5F, false, true}}) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    tr::PlaceInput in = input(c.width);
    in.has_note = true;
    in.note = 30.0F;
    in.has_detail = true;
    in.detail = 20.0F;
    const tr::RowPlaces p = tr::place(in);
    EXPECT_EQ(p.layout.detail.has_value(), c.detail);
    EXPECT_EQ(p.layout.note.has_value(), c.note);
    if (c.detail) {
      // The detail sits flush with the row's end, so at width 106 it spans 86 to 106.
      EXPECT_EQ(*p.layout.detail, rect(c.width - 20.0F, c.width));
    }
    if (c.note) {
      // With a note the title keeps its natural 50, and the note starts one gap later, at 56.
      EXPECT_EQ(p.layout.title, rect(0, 50));
      EXPECT_FLOAT_EQ(p.layout.note->min.x, 56.0F);
    } else {
      EXPECT_FLOAT_EQ(p.layout.title.max.x, c.width) << "the title takes what is left";
    }
  }
}

// The grip and icon are 14 square and centred in the 24-high row, (24 - 14) / 2 = 5 from the top.
// The title loses 14 + 6 at each end, which leaves 20 to 180 of a 200-wide row.
TEST(TitleRowPlace, GripAtTheEndAndIconAtTheStartOfTheTitle) {
  tr::PlaceInput in = input(200.0F);
  in.grip = true;
  in.icon = true;
  const tr::RowPlaces p = tr::place(in);
  // Both are optionals that are dereferenced below, so the test stops here if either is missing.
  ASSERT_TRUE(p.layout.grip && p.layout.icon);
  EXPECT_EQ(*p.layout.grip, (gui::Rect{{186, 5}, {200, 19}}));
  EXPECT_EQ(*p.layout.icon, (gui::Rect{{0, 5}, {14, 19}}));
  EXPECT_EQ(p.layout.title, rect(20, 180));
  EXPECT_EQ(p.title_part, rect(0, 200)) << "the grip and icon stay inside the title part";
}

// ---- Texts and style ----

TEST(TitleRowText, UpperCasesByFullMapping) {
  // A full mapping can change the number of characters: the sharp s becomes two letters, so six
  // characters turn into seven, and the fi ligature splits into F and I. Accented letters keep
  // their accents.
  EXPECT_EQ(tr::upper_cased("straße"), "STRASSE");
  EXPECT_EQ(tr::upper_cased("ﬁle déjà"), "FILE DÉJÀ");
  EXPECT_EQ(tr::upper_cased(""), "");
}

// Calls the style function directly, without showing a row. It still runs inside a frame because
// the theme tokens are read from the ui's environment.
TEST(TitleRowStyle, RoleHeightAndColoursByKindToneAndInk) {
  Fixture f;
  (void)f.frame([](gui::Ui& ui) {
    const auto& ui_tokens = *Env::of(ui).inherited().tokens;
    const auto& t = *ui_tokens.tokens;
    const auto tok = [&](color::ColorToken c) { return color::token(t, c); };
    // The small control height plus whatever the label's font size exceeds its line height by. A
    // size of 13 on a line height of 12 would add 1; a size no larger than the line height adds
    // nothing.
    const float c = t.size.control.sm + std::max(0.0F, t.typography.label.size - t.typography.label.line_height);
    using CT = color::ColorToken;
    // A kind, tone and ink, with the text role, row height and the two colour tokens they should
    // resolve to.
    struct Case {
      TitleKind kind;
      std::optional<Tone> tone;
      tr::IconInk ink;
      tovrin_ui_contract::runtime::theme::TextRole role;
      float height;
      CT title;
      CT icon;
    };
    // A tone replaces the title's colour and leaves the icon's alone; the ink sets the icon's
    // colour and leaves the title's alone. Title, Strong and Heading take the panel header height,
    // Text takes the text row height, and the remaining kinds take the height computed above.
    const Case cases[] = {
        {TitleKind::Label, std::nullopt, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Label, c, CT::TextNormal, CT::TextNormal},
        {TitleKind::Title, std::nullopt, tr::IconInk::OnStrong, tovrin_ui_contract::runtime::theme::TextRole::Title, t.size.panel_header, CT::TextNormal, CT::TextOnStrong},
        {TitleKind::Strong, std::nullopt, tr::IconInk::Accent, tovrin_ui_contract::runtime::theme::TextRole::BodyStrong, t.size.panel_header, CT::TextNormal, CT::AccentText},
        {TitleKind::Heading, Tone::Accent, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Heading, t.size.panel_header, CT::AccentOnSoft, CT::TextNormal},
        {TitleKind::Faint, std::nullopt, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Label, c, CT::TextFaint, CT::TextNormal},
        {TitleKind::Faint, Tone::Bad, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Label, c, CT::StatusBadFg, CT::TextNormal},
        {TitleKind::Plain, Tone::Good, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Label, c, CT::StatusGoodFg, CT::TextNormal},
        {TitleKind::Muted, std::nullopt, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Caption, c, CT::TextMuted, CT::TextNormal},
        {TitleKind::Text, Tone::Info, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Label, t.size.row.text, CT::StatusInfoFg, CT::TextNormal},
        {TitleKind::Caps, Tone::Warn, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Caption, c, CT::StatusWarnFg, CT::TextNormal},
        {TitleKind::Caps, std::nullopt, tr::IconInk::Normal, tovrin_ui_contract::runtime::theme::TextRole::Caption, c, CT::TextFaint, CT::TextNormal},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << " tone " << (k.tone ? int(*k.tone) : -1));
      const tr::TitleRowStyle s = TitleRow::style({k.kind, k.tone, k.ink}, StyleCx(ui_tokens, Variant{}, ControlSize::Small, {})).style;
      EXPECT_EQ(s.title.role, k.role);
      EXPECT_FLOAT_EQ(s.row_height, k.height);
      EXPECT_FLOAT_EQ(s.block.min_height, k.height);
      // The button size is the same for every kind, even for those whose row has the panel header
      // height.
      EXPECT_FLOAT_EQ(s.button, c);
      EXPECT_FLOAT_EQ(s.gap, t.space.gap.inline_);
      EXPECT_FLOAT_EQ(s.icon.size, t.size.icon.sm);
      // The title looks the same at rest, hovered and pressed. Disabled is the exception, and its
      // colour wins over any tone.
      EXPECT_EQ(s.title.ink.rest, tok(k.title));
      EXPECT_EQ(s.title.ink.hover, tok(k.title));
      EXPECT_EQ(s.title.ink.pressed, tok(k.title));
      EXPECT_EQ(s.title.ink.disabled, tok(CT::TextDisabled));
      EXPECT_EQ(s.icon.ink.rest, tok(k.icon));
      // The detail stays a faint caption whatever the kind, tone or ink.
      EXPECT_EQ(s.detail.ink.rest, tok(CT::TextFaint));
      EXPECT_EQ(s.detail.role, tovrin_ui_contract::runtime::theme::TextRole::Caption);
      EXPECT_FALSE(s.compact);
      EXPECT_EQ(s.texts().size(), 1U);
    }
  });
}

// The compact value has three cases: absent, present and off, present and on. This test covers the
// last two; the table in the test before it covers the first, where these kinds have the
// control-based height.
TEST(TitleRowStyle, CompactValueOnlyForTheKindsThatOfferIt) {
  Fixture f;
  (void)f.frame([](gui::Ui& ui) {
    const auto& ui_tokens = *Env::of(ui).inherited().tokens;
    const auto& t = *ui_tokens.tokens;
    for (const bool on : {false, true}) {
      // A new context for each value, so that the second round does not build on the first one's
      // app values.
      StyleCx cx(ui_tokens, Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {});
      cx.with_app_values(tovrin_ui_contract::runtime::env::app_values::AppValues{}.with(tr::CompactTitleRows{on}));
      for (const TitleKind k : {TitleKind::Label, TitleKind::Heading, TitleKind::Faint, TitleKind::Plain,
                                TitleKind::Muted, TitleKind::Text, TitleKind::Caps}) {
        // Faint, Plain, Muted and Caps respond to the value. For the others compact stays false
        // even when it is on.
        const bool offers = k == TitleKind::Faint || k == TitleKind::Plain || k == TitleKind::Muted || k == TitleKind::Caps;
        const tr::TitleRowStyle s = TitleRow::style({k, std::nullopt, tr::IconInk::Normal}, cx).style;
        EXPECT_EQ(s.compact, offers && on) << int(k);
        // Checked for off as well as on: for these kinds a value of false still switches the
        // height to the text row's, although the style is not compact.
        if (offers) {
          EXPECT_FLOAT_EQ(s.row_height, t.size.row.text) << "the value's presence picks the height";
        }
      }
    }
  });
}

// The number of styles held in the cache that the context keeps in its pass state. The tests
// compare counts between frames rather than looking at entries.
std::size_t cached_styles(Fixture& f) {
  return tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::style::cache::StyleCache>(
      f.h.ctx(), [](tovrin_ui_contract::style::cache::StyleCache& c) noexcept { return c.size(); });
}

TEST(TitleRowStyle, EqualKeysShareOneCachedStyleAndTheInkSplitsThem) {
  Fixture f;
  // Each variant shows all the rows of the one before plus one more, so any growth in the cache
  // after a frame comes from the added row. This relies on entries surviving from frame to frame.
  const auto rows = [](int variant) {
    return [variant](gui::Ui& ui) {
      (void)TitleRow(Label::text("A")).with_kind(TitleKind::Faint).show(ui);
      if (variant >= 1) (void)TitleRow(Label::text("B")).with_kind(TitleKind::Faint).show(ui);
      if (variant >= 2) (void)TitleRow(Label::text("C")).with_kind(TitleKind::Faint).with_icon_ink(tr::IconInk::Accent).show(ui);
      // Neutral is given explicitly here, while the first row has no tone at all; the two must not
      // fall together in the cache key.
      if (variant >= 3) (void)TitleRow(Label::text("D")).with_kind(TitleKind::Faint).with_tone(Tone::Neutral).show(ui);
    };
  };
  (void)f.frame(rows(0));
  // The baseline is measured, not assumed, so the test does not depend on how many styles a single
  // row caches.
  const std::size_t one = cached_styles(f);
  (void)f.frame(rows(1));
  EXPECT_EQ(cached_styles(f), one) << "a second row of the same key shares the style";
  (void)f.frame(rows(2));
  EXPECT_EQ(cached_styles(f), one + 1) << "another ink is another key";
  (void)f.frame(rows(3));
  EXPECT_EQ(cached_styles(f), one + 2) << "no tone and the neutral tone differ";
}

// ---- Measure ----

TEST(TitleRowMeasure, FillsTheOfferedWidthOnlyWhenAsked) {
  // Two frames are run and each overwrites the three widths, so the checks see the second. The
  // offered width is read before either row takes up space.
  Fixture f;
  float filled = 0.0F;
  float natural = 0.0F;
  float offered = 0.0F;
  for (int i = 0; i < 2; ++i) {
    (void)f.frame([&](gui::Ui& ui) {
      offered = ui.available_size().x;
      filled = TitleRow(Label::text("Layers")).show(ui).response.rect().width();
      natural = TitleRow(Label::text("Layers")).with_fills_width(false).show(ui).response.rect().width();
    });
  }
  EXPECT_FLOAT_EQ(filled, offered);
  // The natural width depends on the font, so it is only bounded: wide enough to hold a title, and
  // less than half of what was offered.
  EXPECT_GT(natural, 10.0F);
  EXPECT_LT(natural, offered / 2.0F) << "the title's own width";
}

// ---- Values and activation ----

constexpr gui::Rect ROW{{10, 10}, {310, 34}};
// A row at ROW: the disclosure's glyph cell is 10..24, a gate's 10..34, the title around x 100, and
// the buttons the last 24-point cells before 310.
constexpr gui::Pos2 GLYPH{17, 22};
// All click points use y 22, the middle of the row's 10 to 34.
constexpr gui::Pos2 TITLE{100, 22};

// Keeps the output of the latest pass so that it can be checked after the frame. It is empty until
// a row has been shown.
struct Shown {
  std::optional<tr::TitleRowOutput> out{};
};

// A disclosure toggles from its glyph and its title alike; a gate only from its box. Every case
// starts closed, so the state after one click equals whether that spot toggles.
TEST(TitleRowValue, ToggleByTitleAndGlyphForADisclosureAndOnlyByTheBoxForAGate) {
  struct Case {
    const char* name;
    bool gate;
    gui::Pos2 at;
    bool toggles;
  };
  // The gate's cell spans 10 to 34, so its box is clicked at x 22, not at the narrower disclosure
  // glyph's 17.
  for (const Case c : {Case{"disclosure, title", false, TITLE, true}, Case{"disclosure, glyph", false, GLYPH, true},
                       Case{"gate, title", true, TITLE, false}, Case{"gate, box", true, {22, 22}, true}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    bool open = false;
    Shown s;
    // The row is built anew in each pass and bound to the same bool, so the bool alone carries the
    // state from one click to the next.
    const auto ui_fn = [&](gui::Ui& ui) {
      tr::TitleToggle t{Bind<bool>::value(open)};
      tr::TitleLead lead = c.gate ? tr::TitleLead{tr::lead::Gate{t}} : tr::TitleLead{tr::lead::Disclosure{t}};
      s.out = TitleRow(Label::text("Layers")).with_lead(std::move(lead)).show_at(ui, ROW);
    };
    (void)f.frame(ui_fn);
    (void)f.click(ui_fn, c.at);
    EXPECT_EQ(open, c.toggles);
    ASSERT_TRUE(s.out);
    // The value is a nested optional: the outer one says whether the row has a value at all, the
    // inner one is empty when that value is mixed. Here both are filled, with the state after the
    // click.
    EXPECT_EQ(s.out->response.value, std::optional<std::optional<bool>>(c.toggles)) << "shown in the same pass";
    // An event is recorded exactly when the click toggled something.
    EXPECT_EQ(s.out->response.events.size() == 0, !c.toggles);
    (void)f.click(ui_fn, c.at);
    EXPECT_FALSE(open) << "the second click flips back";
  }
}

// A mixed value has nothing to flip, so a click sets it to true rather than false. The second half
// shows that a disabled row leaves its bool alone and records no event.
TEST(TitleRowValue, NoValueSetsTrueAndADisabledRowRecordsNothing) {
  Fixture f;
  tovrin_ui_contract::contract::values::Mixed<bool> mixed{};
  Shown s;
  const auto ui_fn = [&](gui::Ui& ui) {
    s.out = TitleRow(Label::text("Mixed")).with_lead(tr::lead::Disclosure{{Bind<bool>::mixed(mixed)}}).show_at(ui, ROW);
  };
  (void)f.frame(ui_fn);
  // Checked before the click, which replaces the mixed state with a definite one.
  EXPECT_TRUE(s.out->response.mixed());
  (void)f.click(ui_fn, TITLE);
  EXPECT_EQ(mixed, std::optional<bool>(true));

  bool open = false;
  const auto disabled = [&](gui::Ui& ui) {
    // Disabling has to come before the row is shown, since the row takes its enabled state from
    // the ui. The click then lands on the glyph, a spot that toggles an enabled disclosure.
    ui.disable();
    s.out = TitleRow(Label::text("Off")).with_lead(tr::lead::Disclosure{{Bind<bool>::value(open)}}).show_at(ui, ROW);
  };
  (void)f.frame(disabled);
  (void)f.click(disabled, GLYPH);
  EXPECT_FALSE(open);
  EXPECT_TRUE(s.out->response.events.size() == 0);
}

// Without a lead the row has no bound value of its own, so it shows the checked flag published for
// its command. The flag is display only: a click on the title neither flips it nor records an
// event.
TEST(TitleRowValue, ALeadlessRowShowsItsCommandsPublishedStateAndAppliesNothing) {
  Fixture f;
  tovrin_ui_contract::runtime::commands::CommandState state;
  state.flags.checked = true;
  const tovrin_keymap::command::CommandRef copy{"edit.copy", nullptr};
  // The states must be in place before the first frame, because the row looks its command up while
  // it is being shown.
  f.h.command_input().states =
      std::make_shared<const board::CommandInput::States>(board::CommandInput::States{{copy, state}});
  Shown s;
  const auto ui_fn = [&](gui::Ui& ui) {
    s.out = TitleRow(Label::text("Copy"))
                .command(std::make_shared<const tovrin_keymap::command::CommandRef>(copy))
                .show_at(ui, ROW);
  };
  (void)f.frame(ui_fn);
  (void)f.click(ui_fn, TITLE);
  ASSERT_TRUE(s.out);
  EXPECT_EQ(s.out->response.value, std::optional<std::optional<bool>>(true));
  EXPECT_TRUE(s.out->response.events.size() == 0) << "a click on a lead-less title toggles nothing";
  EXPECT_FALSE(s.out->response.changed());
}

// The two action cells are the last 24 points each: Menu is 286 to 310, Close is 262 to 286. The
// anchor is the Menu button's rectangle, and it is reported even in a pass without a click.
TEST(TitleRowValue, ActionsReportTheirKindAndTheMenuButtonAnchors) {
  Fixture f;
  Shown s;
  const auto ui_fn = [&](gui::Ui& ui) {
    s.out = TitleRow(Label::text("Panel")).with_actions({TitleAction::Close, TitleAction::Menu}).show_at(ui, ROW);
  };
  (void)f.frame(ui_fn);
  // The anchor is dereferenced right below and later serves to work out the click points.
  ASSERT_TRUE(s.out->menu_anchor);
  const gui::Rect menu = *s.out->menu_anchor;
  EXPECT_FLOAT_EQ(menu.max.x, 310.0F) << "Menu is the outer action";
  EXPECT_FALSE(s.out->activated);
  (void)f.click(ui_fn, menu.center());
  EXPECT_EQ(s.out->activated, TitleAction::Menu);
  (void)f.frame(ui_fn);
  EXPECT_FALSE(s.out->activated) << "only in the pass it was activated";
  (void)f.click(ui_fn, {menu.min.x - 12.0F, 22.0F});
  EXPECT_EQ(s.out->activated, TitleAction::Close);

  (void)f.frame([&](gui::Ui& ui) { s.out = TitleRow(Label::text("Panel")).with_actions({TitleAction::Float}).show_at(ui, ROW); });
  EXPECT_FALSE(s.out->menu_anchor) << "no Menu action, no anchor";
}

// A command the board resolves fires as a pointer activation; one with no definition anywhere
// still resolves as an application command, so the host gets it too.
TEST(TitleRowCommands, AClickOnACommandButtonFiresItsResolvedCommand) {
  // The first id is one the board knows; the second has no definition, and both must reach the
  // host under their own id.
  for (const char* id : {"edit.copy", "no.such.command"}) {
    SCOPED_TRACE(id);
    Fixture f;
    const auto ref = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{id, nullptr});
    const auto ui_fn = [&](gui::Ui& ui) {
      (void)TitleRow(Label::text("Edit")).with_commands({tr::HeaderCommand{ref, "copy"}}).show_at(ui, ROW);
    };
    (void)f.frame(ui_fn);
    (void)f.click(ui_fn, {298, 22});
    // The host takes a pass's output as the next frame starts.
    (void)f.frame(ui_fn);
    const auto fired = f.h.taken().fired;
    // One click gives exactly one command, and the lines below index the first entry, so an empty
    // list has to stop the test here.
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired[0].command.id, id);
    EXPECT_EQ(fired[0].via, tovrin_ui_contract::runtime::commands::Via::Pointer) << "a pointer activation";
  }
}

// A level makes the row a heading in the accessibility tree. Its label is the title alone, and the
// note goes into the description.
TEST(TitleRowAccess, HeadingLevelAndTheNoteAsDescription) {
  Fixture f;
  // Switched on before any frame, so that the passes below produce the tree that is searched
  // afterwards.
  f.h.set_accessibility(true);
  // The row gets this fixed id so that the test can find its node; the node's id is derived from
  // it.
  const gui::Id id = gui::Id::make("title_row_test.row");
  const auto ui_fn = [&](gui::Ui& ui) {
    (void)TitleRow(Label::text("Fonts")).with_note(Label::text("3 installed")).with_level(3).id(id).show(ui);
  };
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  const gui::access::Node* n = f.h.tree_update()->find(gui::access::node_id(id));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, gui::access::Role::Heading);
  EXPECT_EQ(n->label, "Fonts");
  EXPECT_EQ(n->level, std::optional<std::size_t>(3));
  // The description carries the note with the middle dot and space that precede it, not just the
  // text passed in.
  EXPECT_EQ(n->description, std::optional<std::string>("\u00B7 3 installed"));
}

}  // namespace
}  // namespace title_row_test
