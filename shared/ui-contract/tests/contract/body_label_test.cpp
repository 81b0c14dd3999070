// A container's label step and close step: the content's scope (room offered, inside labels, the
// layer floor), the label band, and the first-line offset a sizing pass keeps.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include "contract/body/plan.hpp"
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/label/props.hpp>
#include <tovrin_ui_contract/contract/overlay/props.hpp>
#include <tovrin_ui_contract/layout/body.hpp>
#include <tovrin_ui_contract/runtime/access/scope.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "label_support.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_label_test {
namespace {

using container::ContainerProps;

// An infinite room sets no limit on an axis. Whether the children then count as unbounded also
// depends on the enclosing scope, as the last two rows of the room table show.
constexpr float INF = std::numeric_limits<float>::infinity();
// One id serves every pass here, so the width a control reports and the label column key that is
// looked up later belong to the same body.
const gui::Id BODY = gui::Id::make("label-test-body");

// The hooks get their own shared copy of the props, so a temporary ContainerProps can be passed.
// Room, width flag and first-line state are set by each test before its pass.
BodyHooks hooks(const ContainerProps& p) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(p);
  return h;
}

// Both kinds of pass get the same 400 x 300 page and ids; they differ only in the sizing mark on
// the Ui.
gui::Ui page(const gui::Context& ctx, bool sizing) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.max_rect = gui::Rect{{0, 0}, {400, 300}};
  if (sizing) b.make_sizing_pass();
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("label page")}, gui::Id::make("label page"), b);
}

template <class F>
runtime::env::Env derived(const gui::Context& ctx, F&& edit) {
  // The root scope is copied before the edit, so the change reaches only the returned Env and not
  // the context's root scope.
  auto s = std::make_shared<runtime::env::Scoped>(*runtime::env::Env::of_root(ctx));
  edit(*s);
  return runtime::env::Env(std::move(s));
}

// Plans and runs the label step for `hk` in one pass; `check` sees the plan afterwards.
template <class F>
void label_pass(const gui::Context& ctx, BodyHooks& hk, const runtime::env::Env& env, bool sizing, F&& check) {
  gui::Ui ui = page(ctx, sizing);
  // The inputs on the hooks, such as the given room, must be set before this call. The line step
  // and then the label step work on the plan it returns, and label_ran accepts that plan only once
  // the label step has run.
  auto plan = hk.plan_regions(ui, env, BODY, true, {});
  hk.line_step(*plan);
  hk.label_step(ui, env, true, *plan);
  // The close step is not part of this helper. A test that needs it calls close_label inside
  // `check`, while the plan is still alive.
  check(*plan);
}

// Default props carry no label, yet the label step still has to leave a content scope, because the
// children take their room from it. Only the label's own results stay empty, and the extra size
// stays zero.
TEST(BodyLabelStep, TheContentScopeIsPreparedAlsoWithoutALabel) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    BodyHooks hk = hooks(ContainerProps{});
    hk.given_room = {300, INF};
    label_pass(ctx, hk, env, false, [&](plan::BodyPlan& plan) {
      const auto& stepped = plan::label_ran(plan);
      ASSERT_TRUE(stepped.content_scope);
      EXPECT_FALSE(plan.label_result);
      EXPECT_FALSE(stepped.inside_label);
      EXPECT_EQ(plan.label_extra, (gui::Vec2{}));
    });
  });
}

// The width ends up unbounded in two ways here: the body scrolls sideways, or the room is infinite
// and the enclosing scope is unbounded too. So {INF, 200} gives true inside an unbounded scope and
// false inside a bounded one, while a finite 300 gives false even inside an unbounded scope.
TEST(BodyLabelStep, TheRoomOfferedToTheChildren) {
  struct Case {
    const char* name;
    ContainerProps props;
    bool width_given;
    gui::Vec2 room;
    bool outer_unbounded;
    bool want_unbounded_x;
  } cases[] = {
      {"scrolling sideways opens the width even when given",
       ContainerProps{}.with_scroll(container::Scroll{.axes = container::Axes::Horizontal}), true, {300, 200}, false, true},
      {"a finite room bounds an unbounded scope", ContainerProps{}, false, {300, 200}, true, false},
      {"an infinite room inside an unbounded scope stays unbounded", ContainerProps{}, false, {INF, 200}, true, true},
      {"an infinite room inside a bounded scope is bounded", ContainerProps{}, false, {INF, 200}, false, false},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      // Only the horizontal flag varies between rows; the vertical one is true throughout and has
      // no expected value of its own.
      const auto env = derived(ctx, [&](runtime::env::Scoped& s) { s.offered_unbounded = {c.outer_unbounded, true}; });
      BodyHooks hk = hooks(c.props);
      hk.given_room = c.room;
      hk.width_given = c.width_given;
      label_pass(ctx, hk, env, false, [&](plan::BodyPlan& plan) {
        const auto& stepped = plan::label_ran(plan);
        EXPECT_EQ(stepped.offered_unbounded[0], c.want_unbounded_x) << c.name;
        EXPECT_EQ(stepped.width_open, !c.width_given) << c.name;
        // The step may take width away from the given room but must not add any. With an infinite
        // room this holds for any width, so only the rows with 300 constrain it.
        EXPECT_LE(stepped.offered_room.x, c.room.x) << c.name;
        const auto& scope = *stepped.content_scope;
        EXPECT_EQ(scope.offered_unbounded, stepped.offered_unbounded) << c.name << ": the children read it";
        EXPECT_EQ(scope.offered_room, stepped.offered_room) << c.name;
      });
    });
  }
}

// Planning keeps the body's scopes while its inputs stay put; the label step keeps the content's
// scope made from them the same way, and makes a new one once something it sets changes.
TEST(BodyLabelStep, ASteadyBodyRunsItsContentInLastPassesScope) {
  tovrin_ui_testing::Harness h;
  // The harness and the hooks are made once, outside the loop, so what one frame keeps is still
  // there for the next.
  BodyHooks hk = hooks(ContainerProps{});
  std::vector<runtime::env::Env> scopes;
  // The first three frames repeat a width of 300 and must share one scope; the fourth changes only
  // the width, to 280, and must get another.
  for (const float width : {300.0F, 300.0F, 300.0F, 280.0F}) {
    h.frame([&](const gui::Context& ctx) {
      hk.given_room = {width, INF};
      label_pass(ctx, hk, runtime::env::Env::of_root(ctx), false,
                 [&](plan::BodyPlan& plan) { scopes.push_back(plan::label_ran(plan).content_scope); });
    });
  }
  ASSERT_EQ(scopes.size(), 4U);
  EXPECT_TRUE(scopes[1].same(scopes[0]));
  EXPECT_TRUE(scopes[2].same(scopes[0]));
  EXPECT_FALSE(scopes[3].same(scopes[0])) << "another room is another scope";
  EXPECT_EQ(scopes[3]->offered_room.x, 280.0F);
}

// A frame's measuring sweeps and its shown pass offer the content different rooms, and plan a
// width-open body from other inputs (its children are sized by content only while measured): the
// body keeps scopes for each, so a steady frame makes neither again; a third room replaces the one
// used least lately.
TEST(BodyLabelStep, TheSweepsAndTheShownPassEachKeepTheirContentScope) {
  for (const bool width_given : {true, false}) {
    SCOPED_TRACE(width_given ? "width given" : "width open");
    tovrin_ui_testing::Harness h;
    BodyHooks hk = hooks(ContainerProps{});
    hk.width_given = width_given;
    struct Run {
      bool sizing;
      float width;
    };
    // Runs one pass at the given width and returns its content scope, so that scopes from
    // different passes and frames can be compared.
    const auto run = [&](const gui::Context& ctx, Run r) {
      runtime::env::Env got;
      hk.given_room = {r.width, INF};
      label_pass(ctx, hk, runtime::env::Env::of_root(ctx), r.sizing,
                 [&](plan::BodyPlan& plan) { got = plan::label_ran(plan).content_scope; });
      return got;
    };
    runtime::env::Env measured;
    runtime::env::Env shown;
    for (int frame = 0; frame < 3; ++frame) {
      h.frame([&](const gui::Context& ctx) {
        const runtime::env::Env a = run(ctx, {true, 300.0F});
        const runtime::env::Env b = run(ctx, {true, 300.0F});
        const runtime::env::Env c = run(ctx, {false, 240.0F});
        EXPECT_TRUE(b.same(a)) << "frame " << frame << ": the second sweep";
        EXPECT_FALSE(c.same(a)) << "frame " << frame << ": another room is another scope";
        EXPECT_EQ(a->offered_room.x, 300.0F);
        EXPECT_EQ(c->offered_room.x, 240.0F);
        // The first frame's scopes are the reference for all three frames. A scope that was made
        // again in each frame would fail the comparison from the second frame on.
        if (frame == 0) {
          measured = a;
          shown = c;
        }
        EXPECT_TRUE(a.same(measured)) << "frame " << frame << ": the sweeps' scope is kept past the shown pass";
        EXPECT_TRUE(c.same(shown)) << "frame " << frame << ": the shown pass's scope is kept past the sweeps";
      });
    }
    // With the width given, the loop ends on the shown pass at 240, so the scope for 300 is the
    // one used least lately and the room of 200 replaces it. Asking for 300 again then yields a
    // new scope. With the width open, the sweeps' scope survives.
    h.frame([&](const gui::Context& ctx) {
      const runtime::env::Env third = run(ctx, {false, 200.0F});
      EXPECT_FALSE(third.same(measured));
      EXPECT_FALSE(third.same(shown));
      EXPECT_EQ(third->offered_room.x, 200.0F);
      EXPECT_TRUE(run(ctx, {false, 200.0F}).same(third));
      // A width-open body's sweeps plan it in scopes of their own, which keep their content scope;
      // sharing the body's scopes, the sweeps' content scope was the one used least lately.
      EXPECT_EQ(run(ctx, {true, 300.0F}).same(measured), !width_given);
    });
  }
}

TEST(BodyLabelStep, ARowClearsAnInheritedLayerFloorAndAColumnKeepsIt) {
  for (const bool row : {true, false}) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      const auto env = derived(ctx, [](runtime::env::Scoped& s) {
        // The floor is set on the enclosing scope, so what the content scope holds afterwards
        // shows whether the body passed it on or overrode it.
        s.inherited_mut().values.set(overlay::props::LayerFloor{140.0F});
      });
      ContainerProps p;
      if (row) p.layout = layout::body::BodyLayout{layout::body::BodyLayout::Row{}};
      BodyHooks hk = hooks(p);
      hk.given_room = {300, INF};
      label_pass(ctx, hk, env, false, [&](plan::BodyPlan& plan) {
        const auto* floor =
            plan::label_ran(plan).content_scope.inherited().values.find<overlay::props::LayerFloor>();
        // A row clears the floor by setting it to 0, not by removing it, so the value must be
        // found in both cases. The assertion also guards the pointer read below.
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->width, row ? 0.0F : 140.0F) << (row ? "row" : "column");
      });
    });
  }
}

TEST(BodyLabelStep, AnInsideLabelGoesToTheChildrenWithItsColumnFlag) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    {
      ContainerProps p;
      p.side_label = label::props::SideLabel{};
      p.side_label->place = label::props::LabelPlace{label::props::place::Column{}};
      p.label_scheme = label::props::LabelScheme{label::props::LabelScheme::Kind::Column};
      BodyHooks hk = hooks(p);
      hk.given_room = {300, INF};
      // The column mark is checked on the plan and on the content scope's item, since the children
      // read the scope and not the plan.
      label_pass(ctx, hk, env, true, [&](plan::BodyPlan& plan) {
        EXPECT_TRUE(plan::label_ran(plan).inside_label_column) << "scheme 1 marks the column";
        EXPECT_TRUE(plan::label_ran(plan).content_scope->item.inside_label_column);
        ASSERT_TRUE(plan.label_result);
        EXPECT_TRUE(plan.label_result->column);
      });
    }
    {
      ContainerProps p;
      p.side_label = label::props::SideLabel{};
      // This side label keeps its default place and the props name no label scheme, so the column
      // mark must stay off.
      BodyHooks hk = hooks(p);
      hk.given_room = {300, INF};
      label_pass(ctx, hk, env, true, [&](plan::BodyPlan& plan) {
        EXPECT_FALSE(plan::label_ran(plan).inside_label_column) << "no scheme, no mark";
      });
    }
  });
}

// ---- The close step ----

struct FirstLine {
  // Offsets are measured from the top of the content, one for each of the plan's two first-line
  // slots; an empty one means nothing is reported there. `want` is compared only when `want_known`
  // is true.
  std::optional<float> first;
  std::optional<float> second;
  bool sizing;
  bool want_known;
  float want;
};

TEST(BodyCloseLabel, TheFirstLineOffsetOfASizingPass) {
  const FirstLine cases[] = {
      {12.0F, std::nullopt, true, true, 12.0F},
      {std::nullopt, 30.0F, true, true, 30.0F},
      {std::nullopt, std::nullopt, true, false, 0.0F},
      {12.0F, std::nullopt, false, true, 99.0F},  // a shown pass leaves the kept offset
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      const auto env = runtime::env::Env::of_root(ctx);
      BodyHooks hk = hooks(ContainerProps{});
      hk.given_room = {300, INF};
      // A known offset of 99 is planted first, so a replaced, a cleared and an untouched value can
      // be told apart: 12 or 30, not known, and still 99.
      hk.first_line_known = true;
      hk.first_line_at = 99.0F;
      label_pass(ctx, hk, env, c.sizing, [&](plan::BodyPlan& plan) {
        // Lines are reported at page positions while the hooks keep an offset from the content's
        // top, so a report at top + 12 must come back as 12.
        const float top = plan.regions.content.min.y;
        if (c.sizing) {
          if (c.first) layout::body::report_first_line(ctx, plan.first_lines[0], top + *c.first);
          if (c.second) layout::body::report_first_line(ctx, plan.first_lines[1], top + *c.second);
        }
        // With no report, closing a sizing pass clears the known flag, while closing a shown pass
        // leaves both the flag and the offset alone.
        hk.close_label(ctx, plan);
      });
      EXPECT_EQ(hk.first_line_known, c.want_known);
      if (c.want_known) {
        EXPECT_FLOAT_EQ(hk.first_line_at, c.want);
      }
    });
  }
}

// A sizing pass opens the label's scope before the body, so the controls measured in it leave their
// least width there; the close step takes the scope back off the stack and keeps that width under
// the body's label column key, where the label step of a later pass reads it as the field's least
// width.
TEST(BodyCloseLabel, ASizingPassKeepsTheLeastWidthItsLabelScopeLearned) {
  // An empty `want` means nothing is kept under the key, which differs from a kept 0: a label
  // scope that no control reported to still leaves an entry with width 0.
  struct Case {
    const char* name;
    bool side_label;
    std::optional<float> control_least;
    std::optional<float> want;
  } cases[] = {
      {"a control measured in the label's scope", true, 42.0F, 42.0F},
      {"a label scope no control reported to", true, std::nullopt, 0.0F},
      {"a body without a side label opens no scope", false, 42.0F, std::nullopt},
  };
  for (const auto& c : cases) {
    label_support::Harness h;
    h.frame([&](const gui::Context& ctx) {
      const auto env = runtime::env::Env::of_root(ctx);
      ContainerProps p;
      p.label = props::Label::text("Name");
      if (c.side_label) p.side_label = label_support::side(label_support::column());
      BodyHooks hk = hooks(p);
      hk.given_room = {300, INF};
      label_pass(ctx, hk, env, true, [&](plan::BodyPlan& plan) {
        // Between the label step and the close step the label's scope is on the stack, and only
        // for a body with a side label; the label text alone does not open one.
        EXPECT_EQ(runtime::access::scope::field_label(ctx).has_value(), c.side_label) << c.name;
        if (c.control_least) {
          // Plays the part of a control measured inside the body. It has to come before
          // close_label, which takes the scope off the stack and stores what was learned.
          runtime::layout_memory::contribute(
              ctx, std::make_shared<const runtime::access::scope::ControlMin>(BODY, *c.control_least));
        }
        hk.close_label(ctx, plan);
      });
      EXPECT_FALSE(runtime::access::scope::field_label(ctx)) << c.name << ": the scope is off the stack";
      const auto kept = runtime::layout_memory::measured(ctx, label_column_key(BODY));
      ASSERT_EQ(kept.has_value(), c.want.has_value()) << c.name;
      // Without a side label nothing was kept, so there is no width for a shown pass to read, and
      // the frame ends here.
      if (!c.want) return;
      EXPECT_EQ(kept->pair_b.x, *c.want) << c.name;

      // The shown pass that follows plans the label against it.
      label_pass(ctx, hk, env, false, [&](plan::BodyPlan& plan) {
        ASSERT_TRUE(plan.label_result && plan.label_result->request) << c.name;
        EXPECT_EQ(plan.label_result->request->least, *c.want) << c.name;
        hk.close_label(ctx, plan);
      });
    });
  }
}

TEST(BodyLabelDeathTest, TheContentStopsWhenTheLabelStepDidNotRun) {
  // The threadsafe style runs the test binary again for the dying statement instead of continuing
  // in a plain fork, which matters when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This plan comes straight from take_plan and no step has touched it, so label_ran must end the
  // process with its message rather than hand out results that were not filled in.
  const auto plan = plan::take_plan();
  EXPECT_DEATH(static_cast<void>(plan::label_ran(*plan)), "the label step ran");
}

}  // namespace
}  // namespace body_label_test
}  // namespace tovrin_ui_contract::contract::body
