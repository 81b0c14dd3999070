// Tooltips: the target and text table (tooltip, label, command chord and description, disabled
// text, focus-shown member tips), the timing (delay, instant, grace, a press hiding the tip until
// the pointer leaves), the suppression by an open kind-6 overlay, and a tip shown end to end in
// headless frames on a fake clock.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/overlay/host.hpp>
#include <tovrin_ui_contract/contract/steps/paint.hpp>
#include <tovrin_ui_contract/primitives/text/run.hpp>
#include <tovrin_ui_contract/contract/tooltip.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/style/cx.hpp>
#include <tovrin_ui_contract/runtime/theme/tokens.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"

namespace tovrin_ui_contract::contract::tooltip {
namespace tooltip_test {
namespace {

// Checks tooltips in three layers. Tables first test the plain functions: choose picks a target
// from a set of facts, tip_text gives its words, and decide takes the time and the last state and
// returns the next. Scene then runs the whole step over a fixed rectangle, and the last tests go
// through real components and the tip's style. Time moves only when a test says so, and a tip
// already on its way out counts as not shown.
TooltipSpec spec(std::string_view text, std::string_view disabled = {}) {
  TooltipSpec s;
  s.main = props::Label::text(text);
  if (!disabled.empty()) s.disabled = props::Label::text(disabled);
  return s;
}

// hint_alone settles what a description does to the label: when true the description stands alone
// and takes the chord, when false the label with its chord comes first and the description follows
// on a new line.
CommandTip command(std::optional<std::string_view> description, bool hint_alone = true) {
  CommandTip c;
  c.description = description;
  c.chord = tovrin_keymap::chord::Chord::parse("Ctrl+S").value();
  c.hint_alone = hint_alone;
  return c;
}

TEST(ContractTooltip, TextTable) {
  const runtime::env::Env env{};
  const TooltipSpec save = spec("Save the file", "Nothing to save");
  // The expected text is made from the chord itself, so the table does not depend on how "Ctrl+S"
  // is spelled out.
  const std::string chord = command(std::nullopt).chord->display_key_with(true, std::nullopt, false);
  struct Case {
    std::string name;
    Facts facts;
    std::optional<std::string> want;
  };
  // Each push_back copies the facts as they stand, so within a block a case inherits what the
  // lines above it set. Moving a line changes the cases after it.
  std::vector<Case> cases;
  {
    Facts f;
    f.tooltip = &save;
    cases.push_back({"the tooltip", f, "Save the file"});
    f.enabled = false;
    cases.push_back({"disabled with a disabled text", f, "Nothing to save"});
  }
  {
    // Facts keeps a pointer to the spec, and the cases are read after this block has ended. Being
    // static keeps the spec alive until then.
    const static TooltipSpec plain = spec("Open");
    Facts f;
    f.tooltip = &plain;
    f.enabled = false;
    cases.push_back({"disabled without one", f, "Open"});
  }
  {
    Facts f;
    f.label = "Save";
    cases.push_back({"a hidden label serves", f, "Save"});
    f.shows_label = true;
    cases.push_back({"a shown label does not", f, std::nullopt});
    // The label is still shown, which alone gives no tip, as the case above has it. The flag lets
    // it serve again, now with the command's chord.
    f.label_tip = true;
    f.command = command(std::nullopt);
    cases.push_back({"a shown label with its tip flag and a chord", f, "Save (" + chord + ")"});
    f.label_tip = false;
    f.command = command("Writes the document", false);
    cases.push_back({"a description with a command whose labels may tip", f,
                     "Save (" + chord + ")\nWrites the document"});
    f.command = command("Writes the document", true);
    cases.push_back({"a description alone takes the chord", f, "Writes the document (" + chord + ")"});
    // The label is hidden again and the command is gone, as in the first case of this block, which
    // gave "Save". The switch is thus the only reason for no tip.
    f.auto_tips_off = true;
    f.shows_label = false;
    f.command.reset();
    cases.push_back({"automatic tips off", f, std::nullopt});
  }
  {
    Facts f;
    f.tooltip = &save;
    // The tooltip from above is still set, so this shows that the message of an invalid value wins
    // over it.
    f.validity = Validity{props::Label::text("Too long"), true};
    cases.push_back({"an invalid value's message", f, "Too long"});
  }
  for (const Case& c : cases) {
    const Chosen chosen = choose(c.facts);
    EXPECT_EQ(tip_text(env, c.facts, chosen, 1), c.want) << c.name;
  }
}

TEST(ContractTooltip, TargetTable) {
  const TooltipSpec close = spec("Close");
  const TooltipSpec own = spec("Tab");
  std::vector<Member> members(2);
  members[0].name = "close";
  members[0].spec = &close;
  members[0].sensed = true;
  // The member covers the right tenth of the component's rectangle. Both could be the target, so
  // the hovered flags have to decide.
  members[0].rect = gui::Rect{{90, 0}, {100, 10}};
  members[1].name = "pin";
  members[1].index = 3;
  members[1].sensed = true;

  Facts f;
  // Facts looks at this vector and does not copy it, so the changes made to members below are seen
  // by the next choose(f). The vector must outlive f's use.
  f.members = members;
  f.tooltip = &own;
  f.rect = gui::Rect{{0, 0}, {100, 10}};
  f.hovered = true;
  EXPECT_EQ(choose(f).target.kind, Target::Kind::Component) << "no member hovered: the component";

  members[0].hovered = true;
  Chosen c = choose(f);
  EXPECT_EQ(c.target.name, "close");
  // The tip belongs to the member's own rectangle, not to the whole component.
  EXPECT_EQ(c.rect, members[0].rect);
  EXPECT_EQ(resolve_spec(runtime::env::Env{}, *c.spec, true), "Close");

  members[0].hovered = false;
  f.hovered = false;
  // Focus on a part is not enough: the same facts give no tip until focus_shown is set as well.
  f.focused_part = std::pair{std::string_view("close"), std::nullopt};
  EXPECT_FALSE(choose(f).hover) << "focus without a visible ring shows no tip";
  f.focus_shown = true;
  c = choose(f);
  EXPECT_EQ(c.target.name, "close") << "a focus-shown member shows its tip";
  EXPECT_TRUE(c.hover);

  using K = Target::Kind;
  // For an indexed part the index belongs to the identity, so item 3 and item 4 are two targets.
  // For a plain part it is ignored, and 3 and 4 compare equal.
  EXPECT_EQ((Target{K::IndexedPart, 3, "pin"}), (Target{K::IndexedPart, 3, "pin"}));
  EXPECT_NE((Target{K::IndexedPart, 3, "pin"}), (Target{K::IndexedPart, 4, "pin"}));
  EXPECT_EQ((Target{K::Part, 3, "pin"}), (Target{K::Part, 4, "pin"})) << "indexes count only for indexed members";
}

TEST(ContractTooltip, Timing) {
  // After the state, target and time, the flags passed to decide are wanted, pressed, blocked and
  // instant, in that order, followed by the grace.
  const Target button{};
  const Target other{Target::Kind::Component, 0, "other"};
  Grace grace{};
  // Delay: wanted at 0, visible at 0.6.
  Timing t = decide({}, button, 0.0, true, false, false, false, grace);
  EXPECT_FALSE(t.visible);
  ASSERT_TRUE(t.repaint_after);
  EXPECT_DOUBLE_EQ(*t.repaint_after, 0.6);
  // decide keeps nothing between calls, so the state it returned must be passed in again for the
  // waiting time to add up from 0.
  t = decide(t.state, button, 0.59, true, false, false, false, grace);
  EXPECT_FALSE(t.visible);
  // The delay includes its end: exactly 0.6 s after the wanting began the tip is there.
  t = decide(t.state, button, 0.6, true, false, false, false, grace);
  EXPECT_TRUE(t.visible);

  EXPECT_TRUE(decide({}, button, 5.0, true, false, false, true, grace).visible) << "instant";

  // A press hides it until the wanting ends.
  Timing pressed = decide(t.state, button, 0.7, true, true, false, false, grace);
  EXPECT_FALSE(pressed.visible);
  EXPECT_TRUE(pressed.went_away);
  // At 2.0 the delay is long over, so only the dismissal kept in the state can hide the tip.
  pressed = decide(pressed.state, button, 2.0, true, false, false, false, grace);
  EXPECT_FALSE(pressed.visible) << "still dismissed while hovered";
  // The call with wanted off lifts the dismissal. Wanting starts anew at 2.2, so the tip is due at
  // 2.8 and visible at 2.81.
  pressed = decide(pressed.state, button, 2.1, false, false, false, false, grace);
  pressed = decide(pressed.state, button, 2.2, true, false, false, false, grace);
  pressed = decide(pressed.state, button, 2.81, true, false, false, false, grace);
  EXPECT_TRUE(pressed.visible) << "back after leaving and returning";

  // Grace: strictly below 0.3 s after a tip went away.
  grace = {true, 10.0};
  EXPECT_TRUE(decide({}, other, 10.29, true, false, false, false, grace).visible);
  EXPECT_FALSE(decide({}, other, 10.3, true, false, false, false, grace).visible);

  // Instant is on as well, so being blocked is the stronger of the two.
  EXPECT_FALSE(decide({}, button, 1.0, true, false, true, true, Grace{}).visible) << "blocked";
  // A new target starts over.
  const Timing moved = decide(t.state, other, 0.8, true, false, false, false, Grace{});
  EXPECT_FALSE(moved.visible);
}

// A button-like widget with a tip, headless.
struct Scene {
  tovrin_ui_testing::Harness h;
  const gui::Id button = gui::Id::make("tip-test-button");
  const TooltipSpec tip = spec("Export the page");
  // These three flags stand in for pointer and menu. They are handed to the step as facts, so the
  // scene sends no input events.
  bool hovered = true;
  bool press = false;
  bool menu_open = false;
  std::optional<gui::Rect> tip_rect{};

  // Moves the clock first and then draws. An advance of 0 draws once more at the same time, which
  // the tests use after the delay has run out.
  void frame(double advance = 0.0) {
    h.advance(advance);
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        if (menu_open) {
          overlay::props::Overlay menu;
          menu.kind = runtime::overlay::OwnerClass::Menu;
          menu.place.kind = overlay::place_request::Fixed{gui::Pos2{400, 300}, overlay::place_request::Align::Start, overlay::place_request::Align::Start};
          overlay::host::LayerRequest r;
          // The menu is hosted before the tip step runs, so it is already known as open when the
          // step decides in the same frame.
          r.id = r.layer = gui::Id::make("tip-test-menu");
          r.overlay = &menu;
          r.environment = runtime::env::Env::of(ui);
          (void)overlay::host::host(ctx, r, [](gui::Ui& body) { (void)body.allocate_exact_size({50, 50}, gui::Sense::hover()); });
        }
        Facts f;
        f.tooltip = &tip;
        f.hovered = hovered;
        f.rect = gui::Rect{{20, 20}, {100, 44}};
        f.pressed = press;
        run(ctx, runtime::env::Env::of(ui), button, ui.layer_id(), f, std::nullopt);
      });
      tip_rect = runtime::toolkit::areas::layer_rect(ctx, tip_layer_id(button).with("overlay.area"));
      const auto e = runtime::overlay::entry(ctx, tip_layer_id(button));
      // The overlay's entry can outlast the tip while it is leaving, so the exiting flag has to be
      // looked at too.
      shown = e && !e->exiting;
    });
  }
  bool shown = false;
};

TEST(ContractTooltip, AButtonsTipAppearsAfterTheDelayAndHidesAfterAPress) {
  Scene s;
  s.frame();
  s.frame(0.3);
  EXPECT_FALSE(s.shown);
  // 0.3 and 0.35 make 0.65 s since the first frame, just past the delay. The next frame adds no
  // time.
  s.frame(0.35);
  s.frame(0.0);
  EXPECT_TRUE(s.shown) << "after 0.6 s";
  ASSERT_TRUE(s.tip_rect);
  EXPECT_GE(s.tip_rect->min.y, 44.0F) << "below the button";

  s.press = true;
  s.frame(0.05);
  s.press = false;
  s.frame(0.05);
  EXPECT_FALSE(s.shown) << "a press hides it";
  s.frame(1.0);
  EXPECT_FALSE(s.shown) << "until the pointer leaves";

  s.hovered = false;
  // One second without the pointer. That lifts the dismissal and outlasts the 0.3 s grace, so the
  // return below has to wait the whole 0.6 s.
  for (int i = 0; i < 20; ++i) s.frame(0.05);
  s.hovered = true;
  s.frame(0.05);
  EXPECT_FALSE(s.shown) << "long after the last tip went away it waits again";
  s.frame(0.6);
  s.frame(0.0);
  EXPECT_TRUE(s.shown) << "and comes back when the pointer returns";
}

TEST(ContractTooltip, AnOpenKindSixOverlayKeepsTipsAwayOutsideIt) {
  Scene s;
  s.menu_open = true;
  // The first and last of these frames lie 0.9 s apart, more than the delay, so without the menu
  // the tip would be there. The same four frames do bring it once the menu is closed.
  for (int i = 0; i < 4; ++i) s.frame(0.3);
  EXPECT_FALSE(s.shown);
  s.menu_open = false;
  for (int i = 0; i < 4; ++i) s.frame(0.3);
  EXPECT_TRUE(s.shown);
}

TEST(ContractTooltip, AComponentWithATooltipShowsItThroughItsReportStep) {
  tovrin_ui_testing::Harness h;
  const gui::Id leaf = gui::Id::make("tip-test-leaf");
  bool shown = false;
  // Here the pointer is real input: one PointerMoved event is sent, and later frames without
  // events count on the pointer staying where it was.
  auto frame = [&](double advance, std::vector<gui::Event> events = {}) {
    h.advance(advance);
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            (void)contract_leaves::TipText{}.id(leaf).tooltip(props::Label::text("Leaf tip")).show(ui);
          });
          const auto e = runtime::overlay::entry(ctx, tip_layer_id(leaf));
          shown = e && !e->exiting;
        },
        std::move(events));
  };
  frame(0.0, {gui::event::PointerMoved{{20, 15}}});
  frame(0.1);
  EXPECT_FALSE(shown);
  frame(0.6);
  frame(0.0);
  EXPECT_TRUE(shown);
  frame(0.1, {gui::event::PointerMoved{{600, 500}}});
  // 1.5 s in small steps, which gives the tip time to leave after the pointer has moved off.
  for (int i = 0; i < 30; ++i) frame(0.05);
  EXPECT_FALSE(shown);
}

// A leaf that paints a layout cut to fit, as a cutting text does.
struct CutText : Component<CutText> {
  static constexpr TypeFacts FACTS{.type_name = "tooltip_test::CutText", .role = gui::access::Role::Window};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  // Takes the tip leaf's style and key as they are, so what this leaf adds of its own is the
  // layout it notes.
  static style::cache::Styled<Style> style(const StyleKey& k, const style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  bool cut = true;
  // Sensing hover is needed: without it the pointer over the leaf would not make a tip wanted.
  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense::HOVER; }
  gui::Vec2 measure(MeasureCx<CutText>&) const { return {60, 16}; }
  void paint(steps::paint::PaintUi& p, Cx<CutText>&) const {
    // The layout is made by hand and nothing is drawn from it. full_text is set whether or not the
    // text was cut, so truncated has to be what decides if a tip appears.
    primitives::text::TextLayout layout;
    layout.truncated = cut;
    layout.full_text = std::make_shared<const std::string>("A name too long for its room");
    p.note_elided(layout);
  }
  Response finish(Cx<CutText>&& cx) && { return std::move(cx).response(); }
};

TEST(ContractTooltip, ACutTextShowsItsWholeTextAsItsTip) {
  struct Case {
    const char* name;
    bool cut;
    std::optional<std::string> tooltip;
    std::optional<std::string> want;
  };
  // In the third case the text is cut and a tooltip is given too. The frames below tell only
  // whether a tip is shown; which text wins is settled by the facts after the loop.
  const Case cases[] = {
      {"cut", true, std::nullopt, "A name too long for its room"},
      {"whole", false, std::nullopt, std::nullopt},
      {"a tooltip of its own wins", true, "Own tip", "Own tip"},
  };
  for (const Case& c : cases) {
    tovrin_ui_testing::Harness h;
    const gui::Id leaf = gui::Id::make("tip-test-cut");
    bool shown = false;
    auto frame = [&](double advance, std::vector<gui::Event> events = {}) {
      h.advance(advance);
      h.frame(
          [&](const gui::Context& ctx) {
            gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
              CutText t;
              t.cut = c.cut;
              if (c.tooltip) {
                (void)std::move(t).id(leaf).tooltip(props::Label::text(*c.tooltip)).show(ui);
              } else {
                (void)std::move(t).id(leaf).show(ui);
              }
            });
          },
          std::move(events));
      const auto e = runtime::overlay::entry(h.ctx(), tip_layer_id(leaf));
      shown = e && !e->exiting;
    };
    // The pointer arrives at 0 and the tip is looked for at 0.7 s, past the delay. Even the whole
    // text gets this long, so its missing tip is not just a late one.
    frame(0.0, {gui::event::PointerMoved{{20, 15}}});
    frame(0.1);
    frame(0.6);
    frame(0.0);
    EXPECT_EQ(shown, c.want.has_value()) << c.name;
  }
  // The text the step shows: the recorded whole text, unless the props hold a tooltip.
  Facts f;
  f.tip_label = "A name too long for its room";
  EXPECT_EQ(tip_text(runtime::env::Env{}, f, choose(f), 0), "A name too long for its room");
  TooltipSpec own;
  own.main = props::Label::text("Own tip");
  // tip_label is still set, so both texts are on offer and the tooltip is chosen.
  f.tooltip = &own;
  EXPECT_EQ(tip_text(runtime::env::Env{}, f, choose(f), 0), "Own tip");
}

// The tip's metrics block: the sides padded by the inner gap, a least height that grows with the
// scale and the control-size class, the chip offset kept in the first further length, the rest 0.
TEST(ContractTooltip, StyleMetricsBlock) {
  const tovrin_theme::app_sizes::AppSizes sizes{};
  const auto& theme = tovrin_theme::builtins::BUILTINS[0];
  struct Case {
    tovrin_theme::theme::Size density;
    float scale;
    style::cx::ControlSize size_class;
    float pad;
    float least_height;
    float chip;
  };
  // Compact: inline gap 4, control 20/24, slop and groove 3, pointer tip 22.
  // Comfortable: inline gap 6, control 24/30, slop and groove 3, pointer tip 27.
  using tovrin_theme::theme::Size;
  constexpr auto Small = style::cx::ControlSize::Small;
  constexpr auto Medium = style::cx::ControlSize::Medium;
  // The least height follows density, class and scale: compact small is 20, and at scale 2 it is
  // 20 + 3 = 23; comfortable medium is 30 + 3 = 33. Scale 0.5 takes nothing off the 24 of compact
  // medium. Side padding and chip offset do not change with the scale.
  const Case cases[] = {
      {Size::Compact, 1.0F, Small, 4.0F, 20.0F, 22.0F},     {Size::Compact, 1.0F, Medium, 4.0F, 24.0F, 22.0F},
      {Size::Compact, 2.0F, Small, 4.0F, 23.0F, 22.0F},     {Size::Compact, 0.5F, Medium, 4.0F, 24.0F, 22.0F},
      {Size::Comfortable, 1.0F, Small, 6.0F, 24.0F, 27.0F}, {Size::Comfortable, 2.0F, Medium, 6.0F, 33.0F, 27.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "comfortable " << (c.density == Size::Comfortable) << " scale " << c.scale
                                    << " class " << static_cast<int>(c.size_class));
    const auto tokens = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(theme, tovrin_ui_contract::runtime::theme::tokens::Mode{.size = c.density}, std::nullopt, sizes);
    style::cx::StyleCx cx(tokens, {}, c.size_class, {});
    cx.with_scale(c.scale);
    const style::look::StyleMetrics m = TipText::style({}, cx).style.metrics();
    // Starts from the defaults and is compared as a whole, so a metric that the tip sets beyond
    // these three fails the test as well.
    style::look::StyleMetrics want;
    want.pad = {c.pad, c.pad, 0.0F, 0.0F};
    want.min_height = c.least_height;
    want.further = {c.chip, 0.0F};
    EXPECT_EQ(m, want);
  }
}

// Shown, the tip is as tall as its least height and as wide as its text and both gaps.
TEST(ContractTooltip, TheShownTipTakesItsMetrics) {
  Scene s;
  s.frame();
  s.frame(0.7);
  // The tip is due at 0.7 s; these frames add no time and let its size settle before it is
  // measured.
  for (int i = 0; i < 4; ++i) s.frame(0.0);
  ASSERT_TRUE(s.shown);
  ASSERT_TRUE(s.tip_rect);
  // A one-line text is lower than the least height, the small control height of the compact set.
  EXPECT_EQ(s.tip_rect->height(), 20.0F);
  // 4 on each side makes 8 before any text, so this is a lower bound that does not depend on the
  // font's widths.
  EXPECT_GE(s.tip_rect->width(), 8.0F) << "both inline gaps of 4";
}

}  // namespace
}  // namespace tooltip_test
}  // namespace tovrin_ui_contract::contract::tooltip
