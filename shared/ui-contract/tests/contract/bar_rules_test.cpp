// Bars: which members the bar view cuts, rules taken back before a cut member and kept before a
// visible one, no settling while measuring or by another rule, and footer slots that hold nothing.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include "contract/run/bar.hpp"
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/env/values.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace bar_rules_test {
namespace {

namespace run = tovrin_ui_contract::contract::run;
using tovrin_ui_contract::runtime::env::Env;

// The view carries this id and the rules are held under it; the two must match for a member to
// settle the rules before it.
const gui::Id LINE = gui::Id::make("bar");

// Answers an environment to pass straight to the bar functions; it is not put in force on any ui.
// With `in` false the view is still set, which shows that a known view alone does not make a bar.
Env in_bar(const gui::Context& ctx, run::BarView view, bool in = true) {
  Env env = Env::of_root(ctx);
  auto& values = env.local_mut().inherited_mut().values;
  values.set(tovrin_ui_contract::runtime::env::values::InBar{in});
  values.set(view);
  return env;
}

TEST(BarRules, CutByTheViewTable) {
  tovrin_ui_testing::Harness h;
  struct Case {
    std::string name;
    run::BarView view;
    bool in;
    float left;
    float right;
    bool cut;
  };
  const run::BarView known{LINE, 0.0F, 100.0F, true};
  // A member is cut when it overhangs an end by more than the half point allowed and could have
  // fitted: 90 to 120 overhangs 100 by 20 and is cut, -0.5 to 100.5 is kept. One 130 wide, from
  // -10 to 120, can never fit in 100, so it is kept.
  const std::vector<Case> cases{
      {"inside", known, true, 10, 40, false},
      {"half a point out on each side", known, true, -0.5F, 100.5F, false},
      {"past the end", known, true, 90, 120, true},
      {"before the start", known, true, -20, 10, true},
      {"wider than the view", known, true, -10, 120, false},
      {"view not known", {LINE, 0, 100, false}, true, 90, 120, false},
      {"not in a bar", known, false, 90, 120, false},
  };
  h.frame([&](const gui::Context& ctx) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Built afresh for each row, so no value carries over from the row before.
      const Env env = in_bar(ctx, c.view, c.in);
      EXPECT_EQ(run::cut_by_bar_view(env, c.left, c.right), c.cut);
    }
    EXPECT_EQ(run::bar_line(in_bar(ctx, known)), LINE);
    // The same view answers no line once the environment is not in a bar.
    EXPECT_FALSE(run::bar_line(in_bar(ctx, known, false)));
  });
}

struct Outcome {
  // In the order the rules were painted; it stays empty if the layer is not found, and the
  // comparisons then fail.
  std::vector<bool> blank;  // per rule shape
};

// Paints `rules` rule shapes held in the bar, then a member at `left..right`; answers which rule
// shapes ended blank.
Outcome rules_then_member(int rules, float left, float right, bool measuring = false, bool member_is_rule = false) {
  tovrin_ui_testing::Harness h;
  std::vector<std::size_t> indexes;
  gui::LayerId layer{};
  const auto out = h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      // A shape index counts within one layer's list, so the layer is kept to look the shapes up
      // after the frame.
      layer = ui.layer_id();
      const Env env = in_bar(ctx, {LINE, 0, 100, true});
      const std::uint64_t pass = tovrin_ui_contract::runtime::toolkit::pass::pass_nr(
          ctx, tovrin_ui_contract::runtime::toolkit::pass::current_viewport(ctx));
      for (int i = 0; i < rules; ++i) {
        // Painted for real, so that there is a shape at the held index to blank.
        const gui::ShapeIdx at = ui.painter().add(gui::Shape::rect_filled({{0, 0}, {1, 10}}, {}, {1, 2, 3, 255}));
        indexes.push_back(at.index);
        // The range is half open: a rule painted at index 4 is held as 4 to 5, one shape.
        run::hold_rule(ctx, LINE, {at.index, at.index + 1, pass, layer});
      }
      const gui::Rect member{{left, 0}, {right, 10}};
      // Only the member's call runs as a measurement; the rules were painted and held outside it,
      // so they should survive.
      if (measuring) {
        (void)tovrin_ui_contract::runtime::measure::measuring(ctx, [&] {
          return run::bar_member(ctx, env, member, member_is_rule);
        });
      } else {
        (void)run::bar_member(ctx, env, member, member_is_rule);
      }
    });
  });
  Outcome o;
  for (const auto& l : out.layers) {
    if (l.layer != layer) continue;
    // A rule taken back turns into a Noop in its own place, so the saved indexes still name the
    // same shapes.
    for (std::size_t i : indexes) o.blank.push_back(std::holds_alternative<gui::shape::Noop>(l.shapes[i].shape.v));
  }
  return o;
}

TEST(BarRules, HeldRulesBeforeACutMemberAreTakenBack) {
  // The member ends at 130, past the view's 100, and both held rules go, not just the nearest one.
  EXPECT_EQ(rules_then_member(2, 90, 130).blank, (std::vector<bool>{true, true})) << "two rules in a row";
  EXPECT_EQ(rules_then_member(1, 10, 40).blank, (std::vector<bool>{false})) << "a visible member keeps them";
  EXPECT_EQ(rules_then_member(1, 90, 130, true).blank, (std::vector<bool>{false})) << "not while measuring";
  // The same overhanging rectangle as in the first check, but flagged as a rule itself, so the
  // rule held before it stays.
  EXPECT_EQ(rules_then_member(1, 90, 130, false, true).blank, (std::vector<bool>{false})) << "a rule settles none";
}

// Settling hands over the list and clears it: none before anything is held, one entry after one
// hold, then none again.
TEST(BarRules, SettleAnswersTheListOnce) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    EXPECT_FALSE(run::settle_rules(ctx, LINE));
    run::hold_rule(ctx, LINE, {0, 1, 0, {}});
    const auto held = run::settle_rules(ctx, LINE);
    // Guards the dereference below. A failed ASSERT returns from this lambda only, which works
    // because the lambda returns nothing.
    ASSERT_TRUE(held);
    EXPECT_EQ(held->size(), 1U);
    EXPECT_FALSE(run::settle_rules(ctx, LINE));
  });
}

TEST(FooterSlots, TakeAnswersNone) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    EXPECT_FALSE(tovrin_ui_contract::contract::run::footer_slot::take(ctx, 7));
    // Asked again to show that taking from an empty slot leaves nothing behind in it.
    EXPECT_FALSE(tovrin_ui_contract::contract::run::footer_slot::take(ctx, 7));
  });
}

}  // namespace

namespace frames {

namespace contract = tovrin_ui_contract::contract;

struct BarStyle final : tovrin_ui_contract::style::look::StyleOf<BarStyle> {};
struct BarKey {
  friend bool operator==(BarKey, BarKey) = default;
};

// Differs from the plain member's 1, 1, 1 in each colour channel, so an exact match on the fill
// finds only the rule.
constexpr gui::Color32 RULE_INK{9, 8, 7, 255};

// A divider-like rule, or a plain member, that paints its rectangle.
template <bool RULE>
struct Strip : contract::Component<Strip<RULE>> {
  // The BarRule flag is what separates the two instantiations for the bar; the template argument
  // otherwise changes just the name and the colour.
  static constexpr contract::TypeFacts FACTS{
      .type_name = RULE ? "bar_rules_frames::Rule" : "bar_rules_frames::Member",
      .role = gui::access::Role::Window,
      .flags = RULE ? contract::Flags{}.with(contract::Flag::BarRule) : contract::Flags{}};
  using Style = BarStyle;
  using StyleKey = BarKey;
  static tovrin_ui_contract::style::cache::Styled<BarStyle> style(const BarKey&,
                                                                  const tovrin_ui_contract::style::cx::StyleCx&) {
    return {BarStyle{}, false};
  }
  void paint(gui::Ui& ui, contract::Cx<Strip>& cx) const {
    ui.painter().add(gui::Shape::rect_filled(cx.rect(), {}, RULE ? RULE_INK : gui::Color32{1, 1, 1, 255}));
  }
};

// Whether the rule's shape is still painted after a member at `left..right` followed it.
bool rule_left_before(float left, float right) {
  // Neither holds the rule nor reports the member by hand, unlike `rules_then_member`: showing the
  // two components has to do both.
  tovrin_ui_testing::Harness h;
  const auto out = h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      Env env = Env::of(ui);
      auto& values = env.local_mut().inherited_mut().values;
      values.set(tovrin_ui_contract::runtime::env::values::InBar{true});
      values.set(run::BarView{LINE, 0.0F, 100.0F, true});
      // The changed environment has to be in force while the members are shown, since `show_at`
      // takes no environment. The rule at 80 to 81 fits the view, so only the member after it can
      // cause its blanking.
      Env::run_in(ui, env, [&](gui::Ui& in) {
        (void)Strip<true>{}.show_at(in, gui::Rect{{80, 0}, {81, 20}});
        (void)Strip<false>{}.show_at(in, gui::Rect{{left, 0}, {right, 20}});
      });
    });
  });
  for (const auto& l : out.layers) {
    for (const auto& c : l.shapes) {
      // A blanked rule no longer has a rectangle in this ink, so the search runs out and answers
      // false.
      if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->fill == RULE_INK) return true;
    }
  }
  return false;
}

TEST(BarRulesFrames, ARuleBeforeACutMemberIsBlanked) {
  EXPECT_FALSE(rule_left_before(90, 130)) << "the member sticks out of the view";
  // Ends at 99, one point inside the view, so the rule before it stays.
  EXPECT_TRUE(rule_left_before(85, 99)) << "the member shows";
}

}  // namespace frames
}  // namespace bar_rules_test
