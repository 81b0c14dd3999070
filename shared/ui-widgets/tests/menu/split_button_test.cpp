// The split button: where the arrow part lies (inline, stacked, mirrored, narrower than the strip),
// its style, which activations run the main action and which open the menu, the pick coming back
// with the popup closed in the same frame, a disabled button, and the arrow's accessibility node.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/inspect.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/sensing.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_contract/runtime/theme/color.hpp>

#include <tovrin_ui_widgets/menu/split_button.hpp>

#include "golden.hpp"

#include "../sheet_harness.hpp"

namespace split_button_test {
namespace {

namespace sb = tovrin_ui_widgets::menu::split_button;
namespace values = tovrin_ui_contract::contract::values;
namespace focus = tovrin_ui_contract::runtime::focus;
using sb::SplitButton;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_testing::Harness;

// Pins the two pure layout helpers with hand-worked rectangles, so no frame, theme or font is
// involved and a failure points straight at the arithmetic.
TEST(SplitButtonGeometry, TheArrowIsTheTrailingStripOrTheBandUnderTheIconRow) {
  // This rectangle is 100 wide and 30 high. With a strip of 20, the inline cut falls at 110 - 20 =
  // 90 left to right, and at 10 + 20 = 30 when mirrored.
  const gui::Rect r{{10, 10}, {110, 40}};
  struct Inline {
    const char* name;
    gui::Rect rect;
    bool rtl;
    gui::Rect main, arrow;
  };
  // The last two rows hold the limits. A button 15 wide cannot fit a strip of 20, so the arrow
  // takes the whole rectangle and the main part keeps zero width at the left edge, instead of
  // getting a negative width. At zero width both parts collapse onto the same line.
  const Inline cases[] = {
      {"left to right", r, false, {{10, 10}, {90, 40}}, {{90, 10}, {110, 40}}},
      {"right to left", r, true, {{30, 10}, {110, 40}}, {{10, 10}, {30, 40}}},
      {"narrower than the strip", {{10, 10}, {25, 40}}, false, {{10, 10}, {10, 40}}, {{10, 10}, {25, 40}}},
      {"zero width", {{10, 10}, {10, 40}}, true, {{10, 10}, {10, 40}}, {{10, 10}, {10, 40}}},
  };
  for (const Inline& c : cases) {
    SCOPED_TRACE(c.name);
    const sb::detail::Split s = sb::detail::inline_split(c.rect, 20.0F, c.rtl);
    EXPECT_EQ(s.main, c.main);
    EXPECT_EQ(s.arrow, c.arrow);
  }
  struct Stacked {
    const char* name;
    std::optional<gui::Rect> icon_row;
    float top;
  };
  // The band's top is the icon row's bottom plus the gap of 4, so 24 + 4 = 28. With no icon it is
  // the content's own top, 14. An icon row ending at 45 would give 49, which is held to the
  // button's bottom at 40 and leaves a band of zero height.
  const gui::Rect content{{14, 14}, {106, 36}};
  const Stacked stacked[] = {
      {"under the icon row and the gap", gui::Rect{{50, 14}, {70, 24}}, 28},
      {"without an icon: the content top", std::nullopt, 14},
      {"clamped into the button", gui::Rect{{50, 14}, {70, 45}}, 40},
  };
  for (const Stacked& c : stacked) {
    SCOPED_TRACE(c.name);
    const gui::Rect band = sb::detail::stacked_band(r, content, c.icon_row, 4.0F);
    // Only the top varies between cases: the band spans the button's full width, 10 to 110, and
    // not the narrower content width, and it reaches the button's bottom edge.
    EXPECT_EQ(band, (gui::Rect{{10, c.top}, {110, 40}}));
  }
}

// The stacked divider keeps its inset from the edges and never leaves the rounded outline: on a
// tall button whose pill corners make it round, the line at the band's top is as wide as the
// outline there.
TEST(SplitButtonGeometry, TheStackedDividerStaysInsideTheOutline) {
  struct Case {
    const char* name;
    gui::Rect rect;
    gui::CornerRadius corners;
    float y;
    std::optional<std::pair<float, float>> ends;
  };
  const gui::Rect wide{{10, 10}, {110, 40}};
  const gui::Rect tall{{0, 0}, {96, 94}};
  // The tall button is 96 by 94, so a radius of 255 comes down to half the shorter side, 47. At y
  // = 10 the line is 37 above the corner's centre, the half chord is the root of 2209 - 1369,
  // about 28.98, and the outline has therefore moved in by about 18.02.
  const float pull = 47.0F - std::sqrt(47.0F * 47.0F - 37.0F * 37.0F);  // 10 below the top of a 47 radius
  // Each end takes the larger of the inset and the outline's pull at that height. Below the
  // corners the inset of 4 wins, 14 to 106. On the round button 18.02 wins, and y = 84 mirrors y =
  // 10 because both lie 37 from the middle at 47. With a single round corner the ends differ,
  // 18.02 on the left and 96 - 4 = 92 on the right. A width of 6 cannot hold two insets of 4, so
  // there is no line.
  const Case cases[] = {
      {"below the corners: the inset", wide, gui::CornerRadius::same(8), 25, std::pair{14.0F, 106.0F}},
      {"square corners at the top edge: the inset", wide, {}, 10, std::pair{14.0F, 106.0F}},
      {"a round tall button: the outline's width", tall, gui::CornerRadius::same(255), 10, std::pair{pull, 96.0F - pull}},
      {"near the bottom: the lower corners", tall, gui::CornerRadius::same(255), 84, std::pair{pull, 96.0F - pull}},
      {"one corner only", tall, {255, 0, 0, 0}, 10, std::pair{pull, 92.0F}},
      {"no length left", {{0, 0}, {6, 30}}, {}, 15, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ends = sb::detail::stacked_divider(c.rect, c.corners, c.y, 4.0F);
    // Fatal on purpose: past this point both optionals agree, so the one check below is enough
    // before either is dereferenced.
    ASSERT_EQ(ends.has_value(), c.ends.has_value());
    if (!ends) continue;
    EXPECT_NEAR(ends->first, c.ends->first, 1e-3);
    EXPECT_NEAR(ends->second, c.ends->second, 1e-3);
  }
}

// Holds one prepared harness and runs a widget body inside a central panel. Widget memory lives in
// the harness, so consecutive calls on the same fixture act as consecutive frames of one running
// UI.
struct Fixture {
  Fixture() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }
  template <class F>
  gui::FullOutput frame(F f, std::vector<gui::Event> events = {}) {
    // The clock moves by 0.05 before each frame, so anything timed makes progress from frame to
    // frame. Ten frames amount to 0.5 and thirty to 1.5.
    h.advance(0.05);
    return h.frame([&](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { f(ui); }); },
                   std::move(events));
  }
  Harness h;
};

// Compares the resolved style with the theme tokens it is drawn from, not with fixed numbers, so a
// change of token values alone does not break it.
TEST(SplitButtonStyle, TheArrowSlotIsTheIconSizeAndStackedInsetsAreTheInlineGap) {
  Fixture f;
  (void)f.frame([](gui::Ui& ui) {
    // The tokens are reached through the environment of a live Ui, which is why the expectations
    // run inside the frame body.
    const auto& ui_tokens = *Env::of(ui).inherited().tokens;
    const auto& t = *ui_tokens.tokens;
    const StyleCx cx(ui_tokens, Variant{}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
    // The braced flag is the stacked switch. Both styles come from the same context, so any
    // difference between them is due to stacking alone.
    const sb::SplitButtonStyle flat = SplitButton<bool>::style({false}, cx).style;
    const sb::SplitButtonStyle stacked = SplitButton<bool>::style({true}, cx).style;
    EXPECT_GT(flat.arrow_width(), 0.0F);
    EXPECT_FLOAT_EQ(flat.arrow_width(), flat.icon_look.size);
    EXPECT_FLOAT_EQ(flat.divider_inset, t.space.gap.inline_);
    EXPECT_FLOAT_EQ(flat.focus_ring.width, t.stroke.focus);
    EXPECT_EQ(flat.corners, cx.variant_look().radius);
    EXPECT_EQ(flat.fills, cx.variant_look().fill);
    // Indices 2 and 3 of the pad are the top and bottom; index 0 is a side pad and must be the
    // same in both layouts.
    EXPECT_FLOAT_EQ(stacked.block.pad[2], t.space.gap.inline_);
    EXPECT_FLOAT_EQ(stacked.block.pad[3], t.space.gap.inline_);
    EXPECT_EQ(stacked.block.pad[0], flat.block.pad[0]) << "only the top and bottom change";
  });
  EXPECT_EQ(SplitButton<bool>::FACTS.type_name, "tovrin_ui_widgets::menu::split_button::SplitButton<bool>");
}

// A fixed id lets a test ask for focus on the button before it has been shown in that frame, and
// lets later frames find the same button again.
const gui::Id INSTALL = gui::Id::make("split_button_test.install");
// The button is 140 by 32 with its vertical middle at y = 36, the height at which the tests click.
constexpr gui::Rect AT{{20, 20}, {160, 52}};

// The values differ so that a pick identifies its entry. As false is a real value, tests must
// first check that a pick exists and only then read it.
std::vector<values::Entry<bool>> two_entries() {
  std::vector<values::Entry<bool>> v;
  v.push_back(values::Entry<bool>::make("Install for me", false));
  v.push_back(values::Entry<bool>::make("Install for everyone", true));
  return v;
}

// Drives one button over many frames and keeps what the latest one produced: the widget's output,
// the painted shapes and the focus. The entries are a member because the button only receives a
// span over them.
struct Screen {
  Fixture f;
  std::vector<values::Entry<bool>> entries = two_entries();
  std::optional<sb::SplitOutput<bool>> out{};
  bool enabled = true;
  std::optional<Label> arrow_label{};
  gui::FullOutput last{};
  std::optional<focus::Target> focused{};  // as the last frame left it

  void frame(std::vector<gui::Event> events = {}, std::optional<tovrin_behavior::part::PartRef> focus_on = std::nullopt,
             bool focus_now = false) {
    // Cleared first, so that a result left from an earlier frame cannot pass for this one. Read an
    // output before calling frame again, or it is lost.
    out.reset();
    last = f.frame(
        [&](gui::Ui& ui) {
          // Focus is requested ahead of the button in the same frame. Without a part the request
          // is for the button's main part; with ARROW_PART it is for the arrow.
          if (focus_now) focus::request_now(ui.ctx(), focus::policy::stop(INSTALL, focus_on));
          Env env = Env::of(ui);
          // The flag is set on a copy of the environment that applies only inside run_in, so the
          // surrounding panel stays enabled.
          env.local_mut().enabled = enabled;
          Env::run_in(ui, env, [&](gui::Ui& in) {
            SplitButton<bool> b(Label::text("Install"), std::span<const values::Entry<bool>>(entries));
            // The builder's setters consume the object, hence the move out and the assignment
            // back.
            if (arrow_label) b = std::move(b).arrow_label(*arrow_label);
            out.emplace(std::move(b).id(INSTALL).show_at(in, AT));
          });
          focused = focus::focused_stop(ui.ctx());
        },
        std::move(events));
  }
  // The menu shows its entries.
  bool open() const {
    // Judges the menu by what was painted in the latest frame, not by any popup state. The match
    // is on the whole text, so the button's own label Install does not count, and a menu asked for
    // in one frame may need another before it is seen here.
    for (const gui::ClippedShape& c : last.flat_shapes()) {
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
          t != nullptr && t->galley && t->galley->text == "Install for everyone") {
        return true;
      }
    }
    return false;
  }
  // Press and release go into separate frames. The output left afterwards belongs to the release
  // frame, which is where the tests look for an activation.
  void click(gui::Pos2 at) {
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  }
  static gui::Event key(gui::Key k, gui::Modifiers mods = {}) { return gui::event::Key{k, std::nullopt, true, false, mods}; }
};

// Names the arrow as a focus target of its own, so that Enter can be tried on it separately from
// the main part.
const tovrin_behavior::part::PartRef ARROW_PART{sb::detail::ARROW, std::nullopt};

// Inline, the chevron keeps the label's own pad from the button's edge and the divider's inset
// from the divider, left to right and mirrored.
TEST(SplitButtonGeometry, TheChevronKeepsTheLabelsPadFromTheEdge) {
  // Both directions run through the same measurements, with the strip and the gaps mirrored, so a
  // chevron placed correctly in only one direction fails.
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Fixture f;
    std::optional<sb::SplitButtonStyle> style;
    const std::vector<values::Entry<bool>> entries = two_entries();
    const gui::FullOutput out = f.frame([&](gui::Ui& ui) {
      Env env = Env::of(ui);
      // The style is captured inside the frame because it needs the tokens found there; the
      // measurements after the frame use it to locate the strip.
      style = SplitButton<bool>::style({false}, StyleCx(*env.inherited().tokens, Variant{}, 1, {})).style;
      tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
      Env::run_in(ui, env, [&](gui::Ui& in) {
        (void)SplitButton<bool>(Label::text("Install"), std::span<const values::Entry<bool>>(entries))
            .id(INSTALL)
            .show_at(in, AT);
      });
    });
    ASSERT_TRUE(style);
    // The glyph is the stroked path painted in the arrow's strip; the divider a vertical line.
    const float strip = style->arrow_strip();
    const gui::Rect arrow = rtl ? gui::Rect{AT.min, {AT.min.x + strip, AT.max.y}} : gui::Rect{{AT.max.x - strip, AT.min.y}, AT.max};
    std::optional<gui::Rect> glyph;
    std::optional<float> divider;
    for (const gui::ClippedShape& c : out.flat_shapes()) {
      const gui::Rect b = c.shape.visual_bounding_rect();
      // Keeps shapes centred in the arrow's strip, with 1 to spare. A background spanning the
      // whole button has its centre at x = 90 and drops out, as long as the strip is narrower than
      // about 69.
      if (!(b.center().x >= arrow.min.x - 1.0F && b.center().x <= arrow.max.x + 1.0F)) continue;
      // The divider is recognised by its form, thinner than 1.5 and taller than 16, half the
      // button. It has to be tested before the path branch, or a divider drawn as a path would be
      // merged into the chevron's box.
      if (b.width() < 1.5F && b.height() > AT.height() / 2.0F) {
        divider = b.center().x;
      } else if (std::holds_alternative<gui::shape::Path>(c.shape.v) || std::holds_alternative<gui::Mesh>(c.shape.v)) {
        // The chevron may arrive as several shapes, so their boxes are joined before the gaps are
        // measured.
        glyph = glyph ? glyph->union_with(b) : b;
      }
    }
    ASSERT_TRUE(glyph) << "no chevron painted";
    ASSERT_TRUE(divider) << "no divider painted";
    const float edge_gap = rtl ? glyph->min.x - AT.min.x : AT.max.x - glyph->max.x;
    const float divider_gap = rtl ? *divider - glyph->max.x : glyph->min.x - *divider;
    // Give or take the stroke's half width past the glyph's box.
    EXPECT_GE(edge_gap, style->block.pad[0] - 1.0F) << "the chevron keeps the label's pad from the edge";
    // An upper bound as well, so a chevron that drifts towards the divider fails even though it
    // keeps its distance from the edge.
    EXPECT_LE(edge_gap, style->block.pad[0] + style->arrow_width() / 2.0F);
    EXPECT_GE(divider_gap, style->divider_inset - 1.0F) << "and the divider's inset from the divider";
    // With a pad of zero the lower bound above would be -1 and would accept a chevron touching the
    // edge, so the pad itself has to be positive.
    EXPECT_GT(style->block.pad[0], 0.0F);
  }
}

// Main action and menu exclude each other: in these cases an input either activates, opens, or
// does neither, never both.
TEST(SplitButtonFrame, TheMainPartActivatesAndTheArrowOpensTheMenuWithoutIt) {
  {
    SCOPED_TRACE("a click on the main part");
    Screen s;
    // The button is shown once before the pointer arrives, so the press meets a widget that is
    // already on screen.
    s.frame();
    s.click({40, 36});
    ASSERT_TRUE(s.out);
    EXPECT_TRUE(s.out->activated);
    EXPECT_FALSE(s.out->picked);
    EXPECT_FALSE(s.open());
  }
  {
    SCOPED_TRACE("a click on the arrow");
    Screen s;
    s.frame();
    // 4 inside the right edge, x = 156, which lies in the trailing strip of a left to right
    // button.
    s.click({AT.max.x - 4, 36});
    ASSERT_TRUE(s.out);
    EXPECT_FALSE(s.out->activated) << "the arrow never runs the main action";
    // The release frame asks for the menu; one more frame is run before its entries are looked
    // for.
    s.frame();
    EXPECT_TRUE(s.open());
  }
  struct Key {
    const char* name;
    std::optional<tovrin_behavior::part::PartRef> focus;
    gui::Key key;
    gui::Modifiers mods;
    bool activated;
    bool opens;
  };
  const gui::Modifiers alt = gui::Modifiers::alt_only();
  // Enter depends on the focused part, while Down opens from the main part with or without Alt.
  // Up, Left and Right are listed to hold that the other arrow keys do nothing here.
  const Key keys[] = {
      {"Enter on the arrow part", ARROW_PART, gui::Key::Enter, {}, false, true},
      {"Enter on the main part", std::nullopt, gui::Key::Enter, {}, true, false},
      {"Down", std::nullopt, gui::Key::ArrowDown, {}, false, true},
      {"Alt+Down", std::nullopt, gui::Key::ArrowDown, alt, false, true},
      {"Up", std::nullopt, gui::Key::ArrowUp, {}, false, false},
      {"Left", std::nullopt, gui::Key::ArrowLeft, {}, false, false},
      {"Right", std::nullopt, gui::Key::ArrowRight, {}, false, false},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    // A new screen for each key, so a menu opened by one row cannot make the next row's check
    // pass.
    Screen s;
    // Four steps: request focus, let it settle for a frame, send the key and read the activation
    // from that same frame, then run one more before looking for the menu.
    s.frame({}, k.focus, true);
    s.frame();
    s.frame({Screen::key(k.key, k.mods)});
    ASSERT_TRUE(s.out);
    EXPECT_EQ(s.out->activated, k.activated);
    s.frame();
    EXPECT_EQ(s.open(), k.opens);
  }
}

TEST(SplitButtonFrame, PickingTheSecondEntryReturnsItsValueAndClosesThePopupInTheSameFrame) {
  Screen s;
  s.frame({}, std::nullopt, true);
  s.frame();
  s.frame({Screen::key(gui::Key::ArrowDown)});
  // Gives the menu 0.5 of harness time to appear and come to rest, so that the position read next
  // is still right when the pointer gets there.
  for (int i = 0; i < 10; ++i) s.frame();
  ASSERT_TRUE(s.open());
  std::optional<gui::Pos2> at;
  for (const gui::ClippedShape& c : s.last.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
        t != nullptr && t->galley && t->galley->text == "Install for everyone") {
      // Aims 4 right of and below the text's origin, so the click lands on the entry wherever the
      // popup was placed.
      at = gui::Pos2{t->pos.x + 4.0F, t->pos.y + 4.0F};
    }
  }
  ASSERT_TRUE(at);
  std::optional<bool> picked;
  // Move, press and release each get their own frame, so the entry is hovered before it is
  // pressed.
  s.frame({gui::event::PointerMoved{*at}});
  s.frame({gui::event::PointerButton{*at, gui::PointerButton::Primary, true, {}}});
  s.frame({gui::event::PointerButton{*at, gui::PointerButton::Primary, false, {}}});
  ASSERT_TRUE(s.out);
  picked = s.out->picked;
  ASSERT_TRUE(picked) << "the pick came back in the output";
  EXPECT_TRUE(*picked) << "the second entry's value";
  EXPECT_FALSE(s.out->activated);
  // Another 1.5 of harness time passes before the text is looked for, so an entry still painted
  // shortly after the pick does not fail the test.
  for (int i = 0; i < 30; ++i) s.frame();
  EXPECT_FALSE(s.open()) << "the pick closed the popup";
}

TEST(SplitButtonFrame, DownOpensTheMenuWithFocusInsideAndDownThenEnterPicksTheSecondEntry) {
  Screen s;
  s.frame({}, std::nullopt, true);
  s.frame();
  s.frame({Screen::key(gui::Key::ArrowDown)});
  for (int i = 0; i < 10; ++i) s.frame();
  ASSERT_TRUE(s.open());
  ASSERT_TRUE(s.focused);
  // The focused stop must be something other than the button itself; otherwise the next Down would
  // act on the button and not move within the menu.
  EXPECT_NE(s.focused->id, INSTALL) << "the open menu holds the keyboard focus";
  std::optional<bool> picked;
  // One Down is enough to reach the second entry, which also holds that opening by keyboard puts
  // focus on the first.
  s.frame({Screen::key(gui::Key::ArrowDown)});
  s.frame();
  s.frame({Screen::key(gui::Key::Enter)});
  // The pick may come in the frame that receives Enter or up to three frames later. Each round
  // reads the output before running another frame, because that frame clears it; the check after
  // the loop covers the last one.
  for (int i = 0; i < 3 && !picked; ++i) {
    if (s.out && s.out->picked) picked = s.out->picked;
    if (!picked) s.frame();
  }
  if (s.out && s.out->picked) picked = s.out->picked;
  ASSERT_TRUE(picked) << "Enter in the menu picks";
  EXPECT_TRUE(*picked) << "Down led to the second entry";
  // No frame has run since the pick was found, so this reads the very output that carried it.
  EXPECT_FALSE(s.out->activated) << "never the main action";
  for (int i = 0; i < 30; ++i) s.frame();
  EXPECT_FALSE(s.open()) << "the pick closed the menu";
}

// The arrow names the keys that open its menu, so an inspection finds no part that only the pointer
// reaches.
TEST(SplitButtonParts, TheArrowHasAKeyboardPath) {
  Screen s;
  std::vector<tovrin_ui_contract::runtime::inspect::Finding> found;
  (void)s.f.frame([&](gui::Ui& ui) {
    // The inspection has to be open before the button is shown to record anything about it, and
    // the findings are copied out before it is closed.
    tovrin_ui_testing::open_inspection(ui.ctx());
    (void)SplitButton<bool>(Label::text("Install"), std::span<const values::Entry<bool>>(s.entries)).id(INSTALL).show_at(ui, AT);
    tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::runtime::inspect::Log>(
        ui.ctx(), [&](tovrin_ui_contract::runtime::inspect::Log& log) noexcept { found = log.findings; });
    (void)tovrin_ui_testing::close_inspection(ui.ctx());
  });
  // Reports each finding separately, so one run lists them all with kind, place and message.
  for (const auto& finding : found) ADD_FAILURE() << finding.kind << " " << finding.place << " " << finding.message;
}

TEST(SplitButtonParts, TheArrowIsDeclaredAsAStepPartAndNoOtherPartIs) {
  namespace sensing = tovrin_ui_contract::runtime::sensing;
  Screen s;
  std::vector<std::pair<std::string, sensing::PartKind>> kinds;
  for (int i = 0; i < 2; ++i) {
    (void)s.f.frame([&](gui::Ui& ui) {
      (void)SplitButton<bool>(Label::text("Install"), std::span<const values::Entry<bool>>(s.entries)).id(INSTALL).show_at(ui, AT);
      // Emptied on each pass, so the list ends up holding only the latest reading and an arrow is
      // not counted once per frame.
      kinds.clear();
      tovrin_ui_contract::runtime::frame::PerViewport<sensing::Arenas>::visit(ui.ctx(), gui::ViewportId::ROOT, [&](sensing::Arenas& a) noexcept {
        for (const auto& [id, arena] : a.states) {
          // Parts can sit directly on an arena or on one of its members; both are gathered, so a
          // stray Step part is caught in either place. Names are copied into strings because the
          // list is read after the frame has ended.
          for (const auto& d : arena.parts) kinds.emplace_back(std::string(d.key.name), d.kind);
          for (const auto& m : arena.members) {
            for (const auto& d : m.parts) kinds.emplace_back(std::string(d.key.name), d.kind);
          }
        }
      });
    });
  }
  int arrows = 0;
  for (const auto& [name, kind] : kinds) {
    EXPECT_EQ(kind, name == "arrow" ? sensing::PartKind::Step : sensing::PartKind::Plain) << name;
    arrows += name == "arrow" ? 1 : 0;
  }
  // Without this count the loop would also pass on an empty list, or on one in which the arrow was
  // never declared.
  EXPECT_EQ(arrows, 1);
}

TEST(SplitButtonFrame, ADisabledButtonNeitherActivatesNorOpens) {
  Screen s;
  s.enabled = false;
  s.frame();
  // One point on the main part and one on the arrow, tried in turn on the same screen. The extra
  // frame before the menu check matches the enabled case, where the menu is looked for one frame
  // after the release.
  for (const gui::Pos2 at : {gui::Pos2{40, 36}, gui::Pos2{AT.max.x - 4, 36}}) {
    s.click(at);
    ASSERT_TRUE(s.out);
    EXPECT_FALSE(s.out->activated);
    s.frame();
    EXPECT_FALSE(s.open());
  }
}

TEST(SplitButtonAccess, TheArrowNodeIsNamedByItsLabelElseTheButtonLabel) {
  for (const bool labelled : {false, true}) {
    SCOPED_TRACE(labelled ? "arrow label" : "no arrow label");
    Screen s;
    // Switched on before the first frame, so the tree read after the second one comes from frames
    // that both ran with accessibility on.
    s.f.h.set_accessibility(true);
    if (labelled) s.arrow_label = Label::text("More install options");
    s.frame();
    s.frame();
    const std::string tree = s.f.h.tree();
    EXPECT_NE(tree.find(labelled ? "More install options" : "Install"), std::string::npos) << tree;
  }
}

// Inline left to right and right to left, stacked with and without an icon, one disabled; light
// above, dark below.
constexpr std::uint32_t W = 360;
// Size of one theme's half of the sheet. The buttons reach x = 352 and y = 102, so a new one needs
// these raised, which changes the golden image as well.
constexpr std::uint32_t H = 110;

// Paints the five sample buttons in one appearance and returns the pixels. Having a return value,
// it cannot use a fatal assertion, so when no surface can be made it records a failure and returns
// an empty image, which the caller's width check stops.
gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  Harness h(sheet_harness::linux_spec());
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  h.frame_input().root.mode = dark ? tovrin_ui_contract::runtime::env::root::Appearance::Dark : tovrin_ui_contract::runtime::env::root::Appearance::Light;
  tovrin_ui_contract::primitives::icon::IconSpec folder;
  folder.source.v = tovrin_ui_contract::primitives::icon::source::Named{"folder"};
  const std::vector<values::Entry<bool>> entries = two_entries();
  const std::span<const values::Entry<bool>> list(entries);
  gui::ColorImage image;
  // Three frames are drawn on one harness and each overwrites the image, so only the settled last
  // one is compared.
  for (int i = 0; i < 3; ++i) {
    h.advance(0.05);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        // Each variant starts from its own copy of this environment, so the mirrored direction
        // does not leak into the disabled button.
        const Env base = Env::of(ui);
        const auto& t = *base.inherited().tokens->tokens;
        ui.painter().rect_filled(ui.max_rect(), {},
                                 tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
        // Two buttons share the label Install and two share Open, so each gets a numbered id to
        // keep their states apart.
        const auto id = [](int n) { return gui::Id::make("split_button_test.sheet").with(n); };
        (void)SplitButton<bool>(Label::text("Install"), list).id(id(0)).show_at(ui, {{8, 8}, {128, 36}});
        Env rtl = base;
        tovrin_ui_contract::layout::facts::set_right_to_left(rtl.local_mut(), true);
        Env::run_in(ui, rtl, [&](gui::Ui& in) {
          (void)SplitButton<bool>(Label::text("Install"), list).id(id(1)).show_at(in, {{8, 44}, {128, 72}});
        });
        Env off = base;
        off.local_mut().enabled = false;
        Env::run_in(ui, off, [&](gui::Ui& in) {
          (void)SplitButton<bool>(Label::text("Off"), list).id(id(2)).show_at(in, {{8, 78}, {128, 102}});
        });
        (void)SplitButton<bool>(Label::text("Open"), list).icon(folder).stacked(true).id(id(3)).show_at(ui, {{140, 8}, {236, 102}});
        (void)SplitButton<bool>(Label::text("Open"), list).stacked(true).id(id(4)).show_at(ui, {{248, 8}, {352, 64}});
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(SplitButtonRender, InlineStackedMirroredAndDisabledLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    // Stops before the copy below if rendering returned an empty image.
    ASSERT_EQ(part.size[0], W);
    // Rows are stored one after another, so the dark half starts at pixel 360 * 110 = 39600,
    // directly under the light one. The cast comes first so that the product is formed in the
    // iterator's signed offset type.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/split_buttons.png", both);
  golden::expect_matches_golden(both, "split_buttons");
}

}  // namespace
}  // namespace split_button_test
