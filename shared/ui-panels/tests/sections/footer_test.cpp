// The footer bar: display order, looks, the default button, arming over passes, access letters and
// shortcuts, Enter, the action mode's order, the divider and the bar's accessibility node.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../dialog/fixture.hpp"
#include "tovrin_ui_panels/sections/footer.hpp"

namespace footer_test {
namespace {

namespace ft = tovrin_ui_panels::sections::footer;
using dialog_fixture::Fixture;
using dialog_fixture::Os;
using ft::FooterBar;
using ft::FooterButton;
using ft::FooterOutput;
using ft::FooterRole;
using tovrin_ui_contract::contract::props::Label;
using R = FooterRole;

// Every ordered comparison with this value is false, so a delay set to it is neither reached nor
// still ahead, whatever the armed time. The default-button and arming cases use it for that.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Each case feeds roles in declared order and expects their positions back in display order.
// Alternate and Help tie on mac and Linux: {Primary, Help, Alternate} gives {1, 2, 0} with Help
// first, while the six-role list declares Alternate (3) before Help (4) and gives 3, 4 at the
// front. A stable sort is needed to keep this.
TEST(FooterOrder, RolesSortByPlatformAndStackingKeepingDeclaredOrderInTies) {
  struct Case {
    const char* name;
    std::vector<R> roles;
    bool windows;
    bool stacked;
    // Indices into `roles`, leftmost or topmost first, not the roles themselves: {1, 2, 0} for
    // Primary, Alternate, Cancel reads Alternate, Cancel, Primary.
    std::vector<std::size_t> want;
  };
  const std::vector<Case> cases = {
      {"mac and linux", {R::Primary, R::Alternate, R::Cancel}, false, false, {1, 2, 0}},
      {"windows", {R::Primary, R::Alternate, R::Cancel}, true, false, {0, 1, 2}},
      {"stacked", {R::Primary, R::Alternate, R::Cancel}, false, true, {0, 1, 2}},
      {"stacked on windows too", {R::Cancel, R::Primary}, true, true, {1, 0}},
      {"help and alternate lead in declared order", {R::Primary, R::Help, R::Alternate}, false, false, {1, 2, 0}},
      {"help is last on windows", {R::Help, R::Primary, R::Alternate}, true, false, {1, 2, 0}},
      {"every role, mac",
       {R::Primary, R::Destructive, R::Cancel, R::Alternate, R::Help, R::Secondary},
       false,
       false,
       {3, 4, 1, 2, 5, 0}},
      {"every role, windows",
       {R::Primary, R::Destructive, R::Cancel, R::Alternate, R::Help, R::Secondary},
       true,
       false,
       {0, 1, 5, 3, 2, 4}},
      {"every role, stacked",
       {R::Primary, R::Destructive, R::Cancel, R::Alternate, R::Help, R::Secondary},
       false,
       true,
       {0, 3, 2, 5, 1, 4}},
      {"none", {}, false, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ft::display_order(c.roles, c.windows, c.stacked), ft::Order(c.want.begin(), c.want.end())) << c.name;
  }
}

// Primary, Destructive and Help keep one look whatever the secondary setting: Help stays Outline
// when Ghost is asked for. Cancel, Alternate and Secondary take their emphasis from that setting
// and keep the Neutral tone.
TEST(FooterLook, RolesTakeTheirVariantsAndTheSecondaryEmphasis) {
  using tovrin_theme::variant::Emphasis;
  using tovrin_theme::variant::Tone;
  using tovrin_theme::variant::Variant;
  using S = ft::SecondaryLook;
  struct Case {
    R role;
    ft::SecondaryLook secondary;
    Emphasis emphasis;
    Tone tone;
  };
  const std::vector<Case> cases = {
      {R::Primary, S::Outline, Emphasis::Solid, Tone::Accent},  {R::Primary, S::Filled, Emphasis::Solid, Tone::Accent},
      {R::Destructive, S::Ghost, Emphasis::Solid, Tone::Bad},   {R::Cancel, S::Outline, Emphasis::Outline, Tone::Neutral},
      {R::Cancel, S::Ghost, Emphasis::Ghost, Tone::Neutral},    {R::Alternate, S::Filled, Emphasis::Filled, Tone::Neutral},
      {R::Help, S::Ghost, Emphasis::Outline, Tone::Neutral},    {R::Secondary, S::Filled, Emphasis::Filled, Tone::Neutral},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ft::role_variant(c.role, c.secondary), (Variant{Variant::Look{c.emphasis, c.tone}}))
        << static_cast<int>(c.role) << " " << static_cast<int>(c.secondary);
  }
}

// All buttons made here share the label "b", so tests tell them apart by index. Without a delay a
// button counts as armed from the start, at an armed time of 0.0.
FooterButton button(R role, bool enabled = true, std::optional<double> delay = std::nullopt) {
  FooterButton b(Label::text("b"), role);
  b.enabled = enabled;
  b.arm_delay = delay;
  return b;
}

TEST(FooterDefault, TheFirstEnabledArmedPrimaryIsTheDefault) {
  struct Case {
    const char* name;
    std::vector<FooterButton> buttons;
    double armed;
    std::optional<std::size_t> want;
  };
  // The limit is inclusive: with a delay of 1.0 an armed time of 0.5 gives no default and 1.0
  // gives index 0. Only Primary qualifies, so Cancel beside Destructive leaves the bar without
  // one, and a disabled Primary hands the place to the next Primary.
  const std::vector<Case> cases = {
      {"two primaries", {button(R::Primary), button(R::Primary)}, 0.0, 0},
      {"a disabled first passes it on", {button(R::Primary, false), button(R::Primary)}, 0.0, 1},
      {"cancel is never the default", {button(R::Cancel), button(R::Destructive)}, 0.0, std::nullopt},
      {"still arming", {button(R::Primary, true, 1.0)}, 0.5, std::nullopt},
      {"armed at its delay", {button(R::Primary, true, 1.0)}, 1.0, 0},
      {"a delay that is no number never arms", {button(R::Primary, true, NaN)}, 1e9, std::nullopt},
      {"none", {}, 0.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ft::default_button(c.buttons, c.armed), c.want) << c.name;
}

// The tip for a disabled button appears only when the enabled flag is off. The 5.0 delay makes the
// button unclickable at first, yet it must still show its ordinary tip.
TEST(FooterTips, TheTooltipFollowsTheEnabledFlagNotTheArming) {
  FooterButton b = button(R::Primary, true, 5.0);
  b.tooltip = Label::text("tip");
  b.disabled_tip = Label::text("off");
  EXPECT_EQ(*ft::tooltip_of(b)->static_text(), "tip") << "waiting for its delay, it keeps its tip";
  b.enabled = false;
  EXPECT_EQ(*ft::tooltip_of(b)->static_text(), "off");
  // Without a tip of its own for the disabled state, the button falls back to the ordinary one
  // instead of showing none.
  b.disabled_tip.reset();
  EXPECT_EQ(*ft::tooltip_of(b)->static_text(), "tip");
}

// Armed time belongs to a slot that outlives the frames, and each pass either adds its step,
// leaves the time alone or starts it over. The frame number decides between the first two and a
// restart: the same number again adds nothing, the next one adds a step, and a gap restarts.
TEST(FooterArming, ArmedTimeRunsPausesAndResetsOverPasses) {
  struct Pass {
    std::uint64_t frame;
    bool active = true;
    bool held = false;
    std::optional<std::uint64_t> dialog{};
    // Armed time the slot must hold after this pass. A restart still counts the pass's own step,
    // so after a gap it is 0.25 and not 0; only an inactive pass leaves 0.
    double want = 0.0;
    // Time until the next delay ahead is reached. Left unset it is not by itself a demand for no
    // wait; the loop below decides when that is checked.
    std::optional<double> wait{};
  };
  struct Case {
    const char* name;
    std::vector<double> delays;
    std::vector<Pass> passes;
  };
  const double d = 0.25;
  // With steps of 0.25, delays 0.3 and 1.0 give a wait of 0.05 at 0.25, then 0.5 at 0.5, as 0.3
  // has passed by then. Holding stops the clock only while some delay is ahead: with a single
  // delay of 0.2 the time already stands at 0.25, so the held second pass still runs on to 0.5.
  const std::vector<Case> cases = {
      {"runs one step per frame", {1.0}, {{1, true, false, {}, d, 0.75}, {2, true, false, {}, 0.5, 0.5}}},
      {"a second pass of a frame adds nothing",
       {1.0},
       {{1, true, false, {}, d, 0.75}, {1, true, false, {}, d, 0.75}, {2, true, false, {}, 0.5, 0.5}}},
      {"a skipped frame starts over", {1.0}, {{1, true, false, {}, d}, {2, true, false, {}, 0.5}, {4, true, false, {}, d}}},
      {"focus loss resets", {1.0}, {{1, true, false, {}, d}, {2, false, false, {}, 0.0, 1.0}, {3, true, false, {}, d}}},
      {"another dialog resets", {1.0}, {{1, true, false, 7, d}, {2, true, false, 8, d}}},
      {"holding pauses, releasing runs on",
       {1.0},
       {{1, true, false, {}, d}, {2, true, true, {}, d}, {3, true, false, {}, 0.5}}},
      {"holding after the largest delay no longer matters",
       {0.2},
       {{1, true, false, {}, d, std::nullopt}, {2, true, true, {}, 0.5, std::nullopt}}},
      {"the next threshold is the smallest ahead", {0.3, 1.0, NaN}, {{1, true, false, {}, d, 0.05}, {2, true, false, {}, 0.5, 0.5}}},
      {"no number never asks a repaint", {NaN}, {{1, true, false, {}, d, std::nullopt}}},
  };
  for (const Case& c : cases) {
    // One slot serves all passes of a case, since each expected value builds on the pass before; a
    // fresh one per case keeps time from leaking between them.
    ft::Arming slot;
    for (std::size_t i = 0; i < c.passes.size(); ++i) {
      const Pass& p = c.passes[i];
      ft::ArmingPass pass{p.frame, d, p.active, p.held,
                          p.dialog ? std::optional<gui::Id>(gui::Id::make(*p.dialog)) : std::nullopt};
      const std::optional<double> wait = ft::arm(slot, pass, c.delays);
      EXPECT_DOUBLE_EQ(slot.armed_for, p.want) << c.name << " pass " << i;
      if (p.wait) {
        ASSERT_TRUE(wait) << c.name << " pass " << i;
        // A tolerance is needed because a difference such as 0.3 - 0.25 is not exactly 0.05 in
        // binary.
        EXPECT_NEAR(*wait, *p.wait, 1e-9) << c.name << " pass " << i;
      } else if (p.want > 0.0 && c.delays.size() == 1 && !(c.delays[0] > p.want)) {
        // Reached when the only delay is not ahead of the armed time. The condition is written as
        // a negated "greater than" so that a NaN delay lands here too and must ask for no wait,
        // just like 0.2 at 0.25.
        EXPECT_FALSE(wait) << c.name << " pass " << i;
      }
    }
  }
}

TEST(FooterLetters, LowerCaseLettersShowUpperCaseAndOthersStay) {
  EXPECT_EQ(ft::shown_letter(U'd'), U'D');
  EXPECT_EQ(ft::shown_letter(U'D'), U'D');
  EXPECT_EQ(ft::shown_letter(U'3'), U'3');
  // This letter has an upper-case form, but it is shown as given; only the plain Latin letter
  // above changes case.
  EXPECT_EQ(ft::shown_letter(U'\u00e9'), U'\u00e9');
  EXPECT_FALSE(tovrin_keymap::chord::key_from_char(U'\u00e9')) << "a letter without a key claims nothing";
}

// Width is in points, thickness in pixels and centre in points, with the centre at thickness / ppp
// / 2 so that the upper edge sits at 0. A width of 1.0 at 1.5 pixels per point is 1.5 pixels,
// rounded to 2, with its centre at 0.667. A width of 0.2 is raised to one pixel, and no width at
// all gives one pixel as well.
TEST(FooterDivider, TheRuleIsWholePixelsWithItsUpperEdgeOnTheTop) {
  struct Case {
    std::optional<float> width;
    float ppp;
    float thickness;
    float centre;
  };
  const std::vector<Case> cases = {
      {1.0F, 1.0F, 1.0F, 0.5F}, {1.0F, 2.0F, 2.0F, 0.5F}, {1.0F, 1.5F, 2.0F, 2.0F / 1.5F * 0.5F},
      {0.2F, 1.0F, 1.0F, 0.5F}, {std::nullopt, 2.0F, 1.0F, 0.25F},
  };
  for (const Case& c : cases) {
    const auto [t, centre] = ft::divider_geometry(c.width, c.ppp);
    EXPECT_FLOAT_EQ(t, c.thickness) << c.ppp;
    EXPECT_FLOAT_EQ(centre, c.centre) << c.ppp;
  }
}

// Placement follows from what the bar holds: buttons alone go to the end, extras alone to the
// start, both in a shared bar to opposite ends. Stacking replaces the row by a column, and the
// width fills in either shape.
TEST(FooterProps, BarsLineUpByContentAndTheOwnBarSetting) {
  using tovrin_ui_contract::layout::body::BodyLayout;
  using P = tovrin_ui_contract::layout::body::RowPlacement;
  struct Case {
    const char* name;
    bool stacked, own_bar, buttons, extras;
    std::optional<P> row;  // none: a column
  };
  const std::vector<Case> cases = {
      {"buttons trail", false, false, true, false, P::End},
      {"own bar buttons trail", false, true, true, false, P::End},
      {"extras alone lead", false, true, false, true, P::Start},
      {"shared bar: extras lead, buttons trail", false, false, true, true, P::Spread},
      {"stacked is a column", true, false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto p = ft::footer_props(c.stacked, c.own_bar, c.buttons, c.extras);
    const auto* row = std::get_if<BodyLayout::Row>(&p.layout.value);
    // Compares presence first, so a column where a row is wanted, or the reverse, stops the test
    // before the placement is read.
    ASSERT_EQ(row != nullptr, c.row.has_value()) << c.name;
    if (row != nullptr) {
      EXPECT_EQ(row->placement, *c.row) << c.name;
    }
    EXPECT_EQ(p.width_fill, tovrin_ui_contract::contract::props::Fill::Width) << c.name << ": as wide as offered";
  }
}

// ---- In frames ----

struct Bar {
  // What a footer test keeps between frames. The bar itself is built anew and consumed in each run
  // of the closure, so results have to be copied out here.
  std::vector<FooterButton> buttons;
  bool routes_enter = false;
  std::optional<FooterOutput> out{};
  int activations = 0;
  // Keeps the index of the latest activation, because `out` is overwritten by the next run and
  // loses it.
  std::optional<std::size_t> last{};

  std::function<void(gui::Ui&)> ui() {
    // The closure holds a pointer to this object, so the object must stay in place and outlive
    // every frame that uses the closure.
    return [this](gui::Ui& ui) {
      FooterBar bar(buttons);
      bar.routes_enter = routes_enter;
      out = std::move(bar).show_footer(ui);
      if (out->activated) {
        ++activations;
        last = out->activated;
      }
    };
  }
};

FooterButton named(const char* label, R role, std::optional<char32_t> letter = std::nullopt) {
  FooterButton b(Label::text(label), role);
  b.mnemonic = letter;
  return b;
}

TEST(FooterBarFrames, AClickActivatesAClickableButtonOnly) {
  Fixture f;
  Bar bar{{named("Save", R::Primary), named("Cancel", R::Cancel), button(R::Secondary, false)}};
  // Replaces the helper's shared "b" so that the button can be found by name for the second click.
  bar.buttons[2].label = Label::text("Off");
  const auto ui = bar.ui();
  (void)f.frame(ui);
  (void)f.click(ui, f.button_at("Cancel"));
  EXPECT_EQ(bar.last, std::optional<std::size_t>(1));
  EXPECT_EQ(bar.activations, 1);
  (void)f.click(ui, f.button_at("Off"));
  EXPECT_EQ(bar.activations, 1) << "a disabled button is not activated";
  ASSERT_TRUE(bar.out);
  // A bar made of buttons reports a click through `activated`; the response list is filled for a
  // bar of actions, as the action test below shows.
  EXPECT_TRUE(bar.out->responses.empty());
}

TEST(FooterBarFrames, TheButtonsShowInThePlatformsOrder) {
  // Checks in a real layout the order that the sorting test checks as indices: on Linux Cancel
  // stands left of Save, on Windows Save comes first.
  for (const auto& [os, save_first] : {std::pair{Os::Linux, false}, std::pair{Os::Windows, true}}) {
    Fixture f(os);
    Bar bar{{named("Save", R::Primary), named("Cancel", R::Cancel)}};
    (void)f.frame(bar.ui());
    (void)f.frame(bar.ui());
    const gui::Pos2 save = f.button_at("Save");
    const gui::Pos2 cancel = f.button_at("Cancel");
    ASSERT_GT(save.x, 0.0F);
    EXPECT_EQ(save.x < cancel.x, save_first) << static_cast<int>(os);
  }
}

TEST(FooterBarFrames, TheBarIsAGroupNamedActions) {
  Fixture f;
  Bar bar{{named("Save", R::Primary)}};
  (void)f.frame(bar.ui());
  (void)f.frame(bar.ui());
  EXPECT_NE(f.node(gui::access::Role::Group, "Actions"), nullptr) << f.h.tree();
}

TEST(FooterBarFrames, ALabelGivenToTheBarNamesItInPlaceOfActions) {
  Fixture f;
  const std::vector<FooterButton> buttons = {named("Save", R::Primary)};
  const auto ui = [&](gui::Ui& u) {
    FooterBar bar(buttons);
    (void)std::move(bar).label(Label::text("Commit choices")).show_footer(u);
  };
  (void)f.frame(ui);
  (void)f.frame(ui);
  EXPECT_NE(f.node(gui::access::Role::Group, "Commit choices"), nullptr) << f.h.tree();
  EXPECT_EQ(f.node(gui::access::Role::Group, "Actions"), nullptr) << "the bar's own word stands back";
}

TEST(FooterBarFrames, EachButtonTellsItsAccessLetterUpperCased) {
  Fixture f;
  Bar bar{{named("Delete", R::Destructive, U'd'), named("Keep", R::Primary, U'K'), named("Cancel", R::Cancel)}};
  (void)f.frame(bar.ui());
  (void)f.frame(bar.ui());
  const struct {
    const char* label;
    // The letter as told to assistive technology: 'd' becomes "D", 'K' stays, and a button without
    // a letter must tell none, not an empty string.
    std::optional<std::string> key;
  } cases[] = {{"Delete", "D"}, {"Keep", "K"}, {"Cancel", std::nullopt}};
  for (const auto& c : cases) {
    const gui::access::Node* n = f.node(gui::access::Role::Button, c.label);
    ASSERT_NE(n, nullptr) << c.label << f.h.tree();
    EXPECT_EQ(n->access_key, c.key) << c.label;
  }
}

TEST(FooterBarFrames, ModsAreClearWithoutAnActivation) {
  Fixture f;
  Bar bar{{named("Save", R::Primary)}};
  (void)f.frame(bar.ui(), {gui::event::ModifiersChanged{gui::Modifiers{.shift = true}}});
  ASSERT_TRUE(bar.out);
  EXPECT_FALSE(bar.out->activated);
  // Shift is down in this frame, yet the output's modifiers stay at their default: they describe
  // an activation, not the keyboard at large.
  EXPECT_EQ(bar.out->mods, ft::Mods{});
}

// The second bar routes Enter while Enter is pressed, so the search for a default button runs into
// an empty list and must come back with nothing.
TEST(FooterBarFrames, AnEmptyBarActivatesNothing) {
  Fixture f;
  std::optional<FooterOutput> out;
  (void)f.frame([&](gui::Ui& ui) { out = FooterBar().show_footer(ui); });
  (void)f.key([&](gui::Ui& ui) { out = FooterBar().with_routes_enter(true).show_footer(ui); }, gui::Key::Enter);
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->activated);
}

// Each group fills from its own edge inward, so the trailing group appears reversed: declared a0
// to a4 with two leading, the bar reads a0, a1, a4, a3, a2 from left to right.
TEST(FooterActions, FiveActionsWithTwoLeadingShowOutwardFromBothEdges) {
  Fixture f;
  std::optional<FooterOutput> out;
  const char* names[] = {"a0", "a1", "a2", "a3", "a4"};
  const auto ui = [&](gui::Ui& u) {
    std::vector<ft::FooterAction> actions;
    for (const char* n : names) {
      ft::FooterAction a;
      a.label = Label::text(n);
      a.icon = tovrin_ui_contract::primitives::icon::IconSpec{
          .source = tovrin_ui_contract::primitives::icon::IconSource{
              tovrin_ui_contract::primitives::icon::IconSource::Named{"close"}}};
      actions.push_back(std::move(a));
    }
    out = FooterBar(std::move(actions), 2).show_footer(u);
  };
  (void)f.frame(ui);
  (void)f.frame(ui);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->responses.size(), 5U);
  std::vector<float> x;
  // Responses come in declared order, not display order, which is why x[4] < x[3] < x[2] can
  // express the reversal.
  for (const auto& r : out->responses) x.push_back(r.rect().min.x);
  EXPECT_LT(x[0], x[1]) << "the leading group from the leading edge inward";
  EXPECT_LT(x[1], x[4]);
  EXPECT_LT(x[4], x[3]) << "the trailing group from the trailing edge inward";
  EXPECT_LT(x[3], x[2]);
}

}  // namespace
}  // namespace footer_test
