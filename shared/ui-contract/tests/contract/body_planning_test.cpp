// Planning a container body's pass: rule bands and the rule grid, the edge step, the footer's
// place, the region plan with its command chain and children's scope, the room a body opens with,
// the room its mount offers, the measure key's equality, the reuse decision and the after-body
// step's label room and reports, in headless frames where the runtime matters.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/body/measure.hpp>
#include "contract/body/plan.hpp"
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/contract/steps/env.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include <tovrin_ui_contract/layout/column_group.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include "style/label_widths.hpp"
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_planning_test {
namespace {

using container::ContainerProps;
using container::EndRegion;
using container::FooterRegion;
using container::HeaderRegion;
using mount::Mount;

// Stands for an open axis, one with no limit. A frame or room that is infinitely high makes the
// code under test work from what the content took instead of from a fixed edge.
constexpr float INF = std::numeric_limits<float>::infinity();
// NaN compares unequal to itself, so results that may still hold one are checked with std::isnan
// or through a member known to be finite, not with EXPECT_EQ on a whole rectangle.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// The tests plan under this one id. What they keep between passes goes through the context of
// their own Harness, so one test's kept scopes or measures are not looked up by another.
const gui::Id BODY = gui::Id::make("planning-test-body");

// Copies the props into a shared const record, so a later change to p does not reach the hooks.
// Tests therefore finish editing their props before they call this, or call it again with the
// changed props.
BodyHooks hooks(const ContainerProps& p) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(p);
  return h;
}

// Gives a Ui with a finite 400 x 300 rectangle unless told otherwise. With `sizing` the builder
// marks a sizing pass, which the hooks read from the Ui. Layer and id are fixed, so two pages
// opened in one frame share them.
gui::Ui page(const gui::Context& ctx, bool sizing = false, gui::Rect rect = {{0, 0}, {400, 300}}) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.max_rect = rect;
  if (sizing) b.make_sizing_pass();
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("planning page")}, gui::Id::make("planning page"), b);
}

// Hands back a reference into the token record that the environment points to, so callers keep the
// environment in a local for as long as they use the tokens.
const tovrin_theme::tokens::Tokens& tokens_of(const runtime::env::Env& env) { return *env.inherited().tokens->tokens; }

// An environment derived from the root with `edit` applied to its own record.
template <class F>
runtime::env::Env derived(const gui::Context& ctx, F&& edit) {
  // The root's record is copied before the edit, so the root itself stays unchanged. Each call
  // makes a new record, which matters where a test asks whether two environments are the same one.
  auto s = std::make_shared<runtime::env::Scoped>(*runtime::env::Env::of_root(ctx));
  edit(*s);
  return runtime::env::Env(std::move(s));
}

// ---- Rules, rule grid and edge step ----

TEST(BodyRules, ThicknessIsWholePhysicalPixelsAtLeastOne) {
  // The width is turned into pixels, rounded, raised to at least one and turned back into points.
  // For 0.2 points at 2 pixels per point that is 0.4, then 0, then 1 pixel, so 0.5 points. A scale
  // of zero is replaced by a tiny positive one before the division, and a NaN width ends as one
  // pixel.
  const struct {
    float width, ppp, want;
  } cases[] = {
      {0.5F, 2.0F, 0.5F}, {0.2F, 2.0F, 0.5F}, {1.0F, 1.0F, 1.0F}, {0.3F, 1.0F, 1.0F},
      {1.5F, 1.0F, 2.0F},  // half away from zero
      {1.0F, 0.0F, 1.0F / 1.1920929e-7F}, {NaN, 2.0F, 0.5F},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(regions::rule_thickness(c.width, c.ppp), c.want) << c.width << "@" << c.ppp;
}

// Snapping works in pixels. A rule two pixels thick at 10.3 points lies at pixel 20.6, goes to 21
// and so to 10.5 points, while a rule one pixel thick goes to a half pixel instead.
TEST(BodyRules, AnOddPixelRuleSitsOnAPixelCentre) {
  // At 2 pixels per point a one-pixel rule ends in .25 or .75 points.
  EXPECT_FLOAT_EQ(regions::snap_rule(10.0F, 0.5F, 2.0F), 10.25F);
  // 10.6 points is pixel 21.2. The centre of that pixel is 21.5, which is 10.75 points.
  EXPECT_FLOAT_EQ(regions::snap_rule(10.6F, 0.5F, 2.0F), 10.75F);
  // Two pixels round to whole pixels.
  EXPECT_FLOAT_EQ(regions::snap_rule(10.3F, 1.0F, 2.0F), 10.5F);
}

TEST(BodyRules, BandsFollowTheRegionsAndTheFlowStart) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const runtime::env::Env env = runtime::env::Env::of_root(ctx);
    // Computed at the same 2 pixels per point that is passed to RuleBands::of below, so the
    // expected bands can be compared exactly.
    const float e = regions::rule_thickness(tokens_of(env).stroke.thin, 2.0F);
    HeaderRegion above;
    above.top_rule = true;
    HeaderRegion below;
    below.rule = true;
    // Copied from the header with the rule below it, so the side flag is the one difference
    // between the two cases and must be what removes the band.
    HeaderRegion beside = below;
    beside.side = true;
    FooterRegion ruled;
    ruled.rule = true;
    FooterRegion none;
    none.rule = false;
    EndRegion end;
    end.rule = 1;
    const struct {
      const char* name;
      ContainerProps props;
      // Has three states. Unset means that the parent has not said where its flow starts, true
      // that this body opens the flow, and false that something comes before it. A rule above is
      // left out at the start of the flow, where it would separate nothing.
      std::optional<bool> flow;
      // Filled by position: the second value is the rule above, the fourth the band under the
      // header, the fifth the footer's rule and the sixth the end column's. An empty list expects
      // no band at all.
      regions::RuleBands want;
    } cases[] = {
        {"rule above", ContainerProps{}.with_header(above), std::nullopt, {0, e, 0, 0, 0, 0}},
        {"rule above at the flow's start", ContainerProps{}.with_header(above), true, {}},
        {"band under", ContainerProps{}.with_header(below), false, {0, 0, 0, e, 0, 0}},
        {"band under a side header", ContainerProps{}.with_header(beside), false, {}},
        {"footer rule", ContainerProps{}.with_footer(ruled), false, {0, 0, 0, 0, e, 0}},
        {"no footer", ContainerProps{}.with_footer(none), false, {}},
        {"end rule", ContainerProps{}.with_end(end), false, {0, 0, 0, 0, 0, e}},
    };
    for (const auto& c : cases) EXPECT_EQ(regions::RuleBands::of(c.props, env, c.flow, 2.0F), c.want) << c.name;

    // The header gap of the environment adds the lead band and the gap after the rule.
    const auto gapped = derived(ctx, [](runtime::env::Scoped& s) { s.inherited_mut().values.set(plan::HeaderGap{true}); });
    const auto& t = tokens_of(gapped);
    const auto bands = regions::RuleBands::of(ContainerProps{}.with_header(above), gapped, std::nullopt, 2.0F);
    // The flow argument is unset here, so the environment's header gap takes effect: a section gap
    // leads up to the rule and a row gap follows it. The next check passes false and loses the
    // lead.
    EXPECT_EQ(bands.top_offset, t.space.gap.section);
    EXPECT_EQ(bands.top_gap, t.space.gap.row);
    EXPECT_EQ(regions::RuleBands::of(ContainerProps{}.with_header(above), gapped, false, 2.0F).top_offset, 0.0F)
        << "the parent said where its flow starts";
  });
}

// The step is strongest at the edge, at 4 times s, and falls evenly to zero at the zone's inner
// side. With s 20 and position 10 the pointer is halfway into a zone 20 deep, so the step is half
// of 80, backward. At position 20 the ramp has just reached zero.
TEST(BodyEdgeStep, StepsTowardTheNearEdge) {
  const struct {
    bool can;
    // A NaN in any of the first three numbers must give zero, since a NaN step would spread into
    // the scroll offset. With s 80 in a view of 100 the zone is cut to 50, yet the full step is
    // still 4 times 80.
    float s, p, v, r, want;
  } cases[] = {
      {true, 20, 0, 100, 50, -80},    // at the start: 4 s backward
      {true, 20, 100, 100, 50, 80},   // at the end: 4 s forward
      {true, 20, 10, 100, 50, -40},   // half into the zone
      {true, 20, 50, 100, 50, 0},     // far from both edges
      {true, 20, 20, 100, 50, 0},     // exactly the zone's depth
      {false, 20, 0, 100, 50, 0},     // the axis cannot scroll
      {true, 20, 0, 100, 0, 0},       // no scroll room left
      {true, 80, 0, 100, 50, -320},   // the zone is at most half the view
      {true, NaN, 0, 100, 50, 0},
      {true, 20, NaN, 100, 50, 0},
      {true, 20, 0, NaN, 50, 0},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(scroll::edge_step_body(c.can, c.s, c.p, c.v, c.r), c.want) << c.s << " " << c.p << " " << c.v;
  }
}

// ---- Footer placement ----

TEST(BodyFooter, AnOpenHeightPlacesTheFooterAfterWhatTheContentTook) {
  EndRegion end0;
  // The content starts at 30 and took 120, so the footer goes to 150. With an end column 200 high
  // that also starts at 30, the lower bottom edge wins and the footer goes to 230. A finite frame
  // has a real bottom, so the recorded 500 stays.
  const struct {
    const char* name;
    ContainerProps props;
    gui::Rect frame;
    float footer_top;
  } cases[] = {
      {"after the content", ContainerProps{}.with_footer({}), {{0, 0}, {300, INF}}, 150},
      {"clears a taller end column", ContainerProps{}.with_footer({}).with_end(end0), {{0, 0}, {300, INF}}, 230},
      {"a finite frame keeps it", ContainerProps{}.with_footer({}), {{0, 0}, {300, 400}}, 500},
  };
  for (const auto& c : cases) {
    BodyHooks h = hooks(c.props);
    h.region_record.content = {{0, 30}, {200, 400}};
    h.region_record.end = {{220, 30}, {300, 400}};
    // Recorded far below both possible results, so that a footer that was not moved shows up at
    // 500 instead of passing by chance.
    h.region_record.footer = {{0, 500}, {300, 540}};
    h.content_took = gui::Vec2{200, 120};
    h.region_sizes.end = gui::Vec2{80, 200};
    // Both the reserved size and the recorded rectangle are 40 high, so the height check holds for
    // the moved footers and for the one that stays.
    h.region_sizes.reserved_footer = {300, 40};
    const plan::FooterPlaced placed = h.place_footer(c.frame, h.region_record.content, false);
    EXPECT_EQ(placed.box.min.y, c.footer_top) << c.name;
    EXPECT_EQ(placed.box.height(), 40.0F) << c.name;
    // place_footer also writes its result back into the region record. Later steps that read the
    // record must see the same box as the caller got.
    EXPECT_EQ(h.region_record.footer, placed.box) << c.name;
  }

  // A footer in the end column stays where the region layout put it.
  FooterRegion in_end;
  in_end.place = container::FooterPlace::EndBottom;
  BodyHooks h = hooks(ContainerProps{}.with_footer(in_end).with_end(end0));
  // The frame below has an open height, as in the cases that move the footer, and the content took
  // 120. The top at 300 must still survive, because the place in the end column decides before the
  // open height does.
  h.region_record.footer = {{220, 300}, {300, 340}};
  h.content_took = gui::Vec2{200, 120};
  EXPECT_EQ(h.place_footer({{0, 0}, {300, INF}}, {}, false).box, (gui::Rect{{220, 300}, {300, 340}}));
}

// The content area's horizontal edges are cut to the footer's own range and become the new box.
// The inset is the distance from the reading start: 80 - 0 from the left, or 300 - 220 = 80 from
// the right.
TEST(BodyFooter, ASideLabelNarrowsTheFooterToTheContent) {
  ContainerProps p = ContainerProps{}.with_footer({});
  p.side_label = label::props::SideLabel{};
  const gui::Rect footer{{0, 100}, {300, 140}};
  const struct {
    const char* name;
    // Given with no height, since its left and right edges are what narrows the footer. An area
    // wholly past the footer, from 400 to 500, has both edges cut to 300, which leaves a box of
    // zero width and an inset of 300.
    gui::Rect area;
    bool rtl;
    gui::Rect box;
    float inset;
  } cases[] = {
      {"left to right", {{80, 0}, {300, 0}}, false, {{80, 100}, {300, 140}}, 80},
      {"right to left", {{0, 0}, {220, 0}}, true, {{0, 100}, {220, 140}}, 80},
      {"clamped to the start", {{-40, 0}, {300, 0}}, false, footer, 0},
      {"clamped to the end", {{400, 0}, {500, 0}}, false, {{300, 100}, {300, 140}}, 300},
  };
  for (const auto& c : cases) {
    BodyHooks h = hooks(p);
    h.region_record.footer = footer;
    const auto placed = h.place_footer({{0, 0}, {300, 140}}, c.area, c.rtl);
    EXPECT_EQ(placed.box, c.box) << c.name;
    EXPECT_EQ(placed.start_inset, c.inset) << c.name;
  }
  // An inverted or NaN footer area is left as it is.
  for (const gui::Rect bad : {gui::Rect{{300, 100}, {0, 140}}, gui::Rect{{NaN, 100}, {300, 140}}}) {
    BodyHooks h = hooks(p);
    h.region_record.footer = bad;
    const auto placed = h.place_footer({{0, 0}, {300, 140}}, {{80, 0}, {300, 0}}, false);
    EXPECT_EQ(placed.start_inset, 0.0F);
    // Compares one finite edge instead of the whole box, because a rectangle with a NaN in it
    // never equals itself. The inverted footer keeps its right edge at 0 and the other one keeps
    // 300.
    EXPECT_EQ(placed.box.max.x, bad.max.x);
  }
}

// ---- Region plan ----

runtime::commands::CommandChain chain_of(const runtime::env::Env& env) {
  // An environment without the value reads as an empty chain, so tests can ask for the size
  // without first checking that a chain was ever set.
  const auto* c = env.inherited().values.find<steps::env::Commands>();
  return c != nullptr ? c->chain : runtime::commands::CommandChain{};
}

// The chain runs from the outermost scope inward: the window's, then the header's reorder scope,
// then the body's own named one. Its order is checked item by item because a command is looked up
// along it.
TEST(BodyPlanRegions, CommandChainLabelSchemeAndAFreshLayer) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    overlay::props::Overlay o;
    o.movable = true;
    HeaderRegion reorder;
    reorder.role = container::HeaderRole::Reorder;
    ContainerProps p = ContainerProps{}.with_mount(Mount::layer(o)).with_header(reorder);
    p.instance_scope = "section";
    p.label_scheme = label::props::LabelScheme{label::props::LabelScheme::Kind::OwnWidths};
    BodyHooks hk = hooks(p);
    gui::Ui ui = page(ctx);
    // The parent gets a nonzero mark so that the check for zero further down shows a reset and not
    // merely a default that was never touched.
    const auto env = derived(ctx, [](runtime::env::Scoped& s) { s.layer.line_mark = 77; });
    plan::ContentPlan in;
    in.spacing = {3, 4};
    const plan::PlanBox plan = hk.plan_regions(ui, env, BODY, true, in);

    const auto chain = chain_of(plan->planned);
    ASSERT_EQ(chain.size(), 3U);
    EXPECT_EQ(chain.items()[0].first.name(), "window");
    // The window scope carries a salted id while the reorder scope uses BODY itself, which keeps
    // the two entries of one body apart.
    EXPECT_EQ(chain.items()[0].second, BODY.with(plan::WINDOW_SCOPE_SALT));
    EXPECT_EQ(chain.items()[1].first.name(), "reorder");
    EXPECT_EQ(chain.items()[1].second, BODY);
    EXPECT_EQ(chain.items()[2].first.name(), "section");
    EXPECT_EQ(plan->planned.inherited().values.get<label::props::LabelScheme>(), label::props::LabelScheme{label::props::LabelScheme::Kind::OwnWidths});
    EXPECT_EQ(plan->planned->layer.line_mark, 0U) << "an overlay's children start a fresh layer";
    // Straight after planning, the body and the footer share the planned scope. Separate scopes
    // come later, when line_step finds a reason for them.
    EXPECT_TRUE(plan->planned.same(plan->body_scope));
    EXPECT_TRUE(plan->planned.same(plan->footer_scope));
    EXPECT_EQ(plan->spacing, (gui::Vec2{3, 4}));
    EXPECT_EQ(plan->caption, tokens_of(env).size.handle.sm) << "a movable layer with a header above its content";
    EXPECT_TRUE(plan->surface.has_value());

    // A window body whose own scope is "window" pushes it once.
    ContainerProps w = p;
    w.instance_scope = "window";
    // Dropping the header also drops the reorder scope, so what remains to be counted is the
    // window's scope and the body's own one of the same name.
    w.header.reset();
    BodyHooks wh = hooks(w);
    const auto wp = wh.plan_regions(ui, env, BODY, true, in);
    const auto wc = chain_of(wp->planned);
    ASSERT_EQ(wc.size(), 1U);
    // The entry that stays carries the plain id and not the salted one, so the body's own scope is
    // kept and the window's is left out.
    EXPECT_EQ(wc.items()[0].second, BODY);
  });
}

std::uint64_t board_generation(const gui::Context& ctx) {
  // The counter is copied out inside the callback, so no reference to the board outlives the
  // access. Callers compare two readings taken around one call and look at whether they differ,
  // not by how much.
  return runtime::pass_state::with<runtime::commands::board::Board>(
      ctx, [](runtime::commands::board::Board& b) noexcept { return b.generation; });
}

// A sizing pass plans the same body without showing it, so it must leave the board untouched. The
// children still need the same chain in both passes: the window's scope and then "inspector",
// which makes two.
TEST(BodyPlanRegions, OnlyAShownPassRegistersCommandScopes) {
  tovrin_ui_testing::Harness h;
  overlay::props::Overlay o;
  o.resizable = true;
  ContainerProps p = ContainerProps{}.with_mount(Mount::window(o));
  p.instance_scope = "inspector";
  for (const bool sizing : {true, false}) {
    h.frame([&](const gui::Context& ctx) {
      gui::Ui ui = page(ctx, sizing);
      BodyHooks hk = hooks(p);
      const auto before = board_generation(ctx);
      const auto plan = hk.plan_regions(ui, runtime::env::Env::of_root(ctx), BODY, true, {});
      EXPECT_EQ(board_generation(ctx) != before, !sizing) << (sizing ? "sizing" : "shown");
      EXPECT_EQ(chain_of(plan->planned).size(), 2U) << "the chain is pushed in both";
    });
  }
}

// Plans one body through a row of inputs, two passes for each. The first pass after a change must
// give a new scope, and the second, with equal inputs, must give back the very same record.
TEST(BodyPlanRegions, ASteadyBodyKeepsItsScopesUntilAnInputChanges) {
  tovrin_ui_testing::Harness h;
  ContainerProps base;
  base.instance_scope = "section";
  base.label_scheme = label::props::LabelScheme{label::props::LabelScheme::Kind::OwnWidths};
  base.child_values.first = true;  // the content's scope is a second record
  // The defaults are the steady inputs, and the fields are filled by position. A case has to
  // repeat the defaults of the fields before the one it changes, so new fields belong at the end.
  struct Case {
    const char* what;
    bool enabled = true;
    bool sizing = false;
    bool marked_parent = false;
    label::props::LabelScheme::Kind scheme = label::props::LabelScheme::Kind::OwnWidths;
    std::string_view scope = "section";
  };
  const Case cases[] = {
      {"steady"},
      {"disabled", false},
      {"sizing", true, true},
      {"another parent", true, false, true},
      {"another label scheme", true, false, false, label::props::LabelScheme::Kind::Column},
      {"another instance scope", true, false, false, label::props::LabelScheme::Kind::OwnWidths, "other"},
      {"back to the first inputs"},
  };
  // Made once, in the first pass, because it needs a context, and then reused. A parent derived
  // anew in each pass would be another record each time, and the second pass could not be expected
  // to keep its scope.
  runtime::env::Env marked;
  runtime::env::Env previous;
  for (const Case& c : cases) {
    ContainerProps p = base;
    p.label_scheme = label::props::LabelScheme{c.scheme};
    p.instance_scope = c.scope;
    runtime::env::Env first;
    for (int pass = 0; pass < 2; ++pass) {
      h.frame([&](const gui::Context& ctx) {
        if (!marked) marked = derived(ctx, [](runtime::env::Scoped& s) { s.layer.line_mark = 77; });
        const runtime::env::Env parent = c.marked_parent ? marked : runtime::env::Env::of_root(ctx);
        gui::Ui ui = page(ctx, c.sizing);
        // The hooks and their props record are new in each pass, so the kept scope cannot come
        // from this object, and equal props have to be recognised by their content and not by
        // their address.
        BodyHooks hk = hooks(p);
        const auto plan = hk.plan_regions(ui, parent, BODY, c.enabled, {});
        const runtime::env::Env& got = plan->planned;
        EXPECT_EQ(got->enabled, c.enabled) << c.what;
        EXPECT_EQ(got->presentation.control_size, tovrin_ui_contract::runtime::theme::ControlSize::Medium) << c.what;
        EXPECT_EQ(got.inherited().values.get<label::props::LabelScheme>().value, c.scheme) << c.what;
        const auto chain = chain_of(got);
        ASSERT_EQ(chain.size(), 1U) << c.what;
        EXPECT_EQ(chain.items()[0].first.name(), c.scope) << c.what;
        EXPECT_EQ(layout::facts::width_by_content(*got), c.sizing) << c.what;
        EXPECT_EQ(got->layer.line_mark, c.marked_parent ? 77U : 0U) << c.what;
        if (pass == 0) {
          // In the first case there is no earlier scope, so the test for an empty environment
          // skips the comparison. The last case returns to the first inputs but is compared with
          // the case just before it, so it does not ask for the first scope back.
          EXPECT_FALSE(previous && got.same(previous)) << c.what << ": a changed input makes a new scope";
          first = got;
        } else {
          EXPECT_TRUE(got.same(first)) << c.what << ": the next pass plans in the same scope";
        }
      });
    }
    previous = first;
  }
}

TEST(BodyRegionFrame, ARegionOpensAChildUiOnItsRectangle) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    gui::Ui ui = page(ctx);
    const plan::RegionFrame frame{{5, 7}, BODY, plan::RegionFlow::LeftToRight, true};
    const gui::Rect rect{{10, 20}, {200, 60}};
    gui::Ui header = frame.region(ui, "header", rect);
    // The region's id comes from the body's id and the region's name, not from the Ui it is opened
    // in. State kept under it therefore stays with the body when the surrounding Ui changes.
    EXPECT_EQ(header.id(), BODY.with("header"));
    EXPECT_EQ(header.max_rect(), rect);
    EXPECT_EQ(header.spacing().item_spacing, (gui::Vec2{5, 7}));
    EXPECT_FALSE(header.layout().is_vertical());
    // The frame also names the body as the accessibility parent, so what the region adds hangs
    // under the body's node and not under that of the page.
    EXPECT_EQ(header.access_parent(), BODY);
  });
}

TEST(BodyPlanRegions, ScrollPaddingCaptionAndSizingFlags) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    overlay::props::Overlay o;
    o.scroll = true;
    o.movable = true;
    // A movable overlay needs a strip to be dragged by. With a header above the content, the plan
    // keeps a caption of the small handle's height.
    HeaderRegion top;
    ContainerProps p = ContainerProps{}.with_mount(Mount::layer(o)).with_header(top).with_pad(3);
    gui::Ui ui = page(ctx);
    {
      BodyHooks hk = hooks(p);
      const auto plan = hk.plan_regions(ui, env, BODY, true, {});
      ASSERT_TRUE(plan->scroll);
      EXPECT_TRUE(plan->scroll->vertical());
      const auto& t = tokens_of(env);
      EXPECT_EQ(plan->caption, t.size.handle.sm);
      EXPECT_EQ(plan->padding, (gui::Vec2{t.space.pad.regular, t.space.pad.regular}));
      // Caption and top padding overlap instead of adding up: the content starts below whichever
      // is larger.
      EXPECT_EQ(plan->origin.y, std::max(plan->padding.y, plan->caption));
      EXPECT_TRUE(plan->shown);
    }
    {
      BodyHooks hk = hooks(ContainerProps(p).without_scroll());
      EXPECT_FALSE(hk.plan_regions(ui, env, BODY, true, {})->scroll) << "no_scroll wins over the overlay";
    }
    {
      // A sizing pass with an open width: the children go by their content.
      gui::Ui sizing = page(ctx, true);
      BodyHooks hk = hooks(ContainerProps{});
      // These default props have no overlay, no reorder header and no instance scope, so nothing
      // is pushed and the chain stays empty. The false argument is what turns the children's
      // environment off.
      const auto plan = hk.plan_regions(sizing, env, BODY, false, {});
      EXPECT_TRUE(plan->sizing);
      EXPECT_TRUE(layout::facts::width_by_content(*plan->planned));
      EXPECT_FALSE(plan->planned->enabled) << "the component's disabled environment";
      EXPECT_TRUE(chain_of(plan->planned).empty());
      // No rectangle of the plan is NaN, even from a NaN room.
      hk.given_room = {NaN, NaN};
      // The same hooks plan again after their room was overwritten. A NaN has to be replaced
      // before the frame is built, because each region is derived from the frame and would carry
      // it on.
      const auto nan_plan = hk.plan_regions(sizing, env, BODY, true, {});
      for (const gui::Rect r : {nan_plan->frame, nan_plan->regions.content, nan_plan->regions.footer}) {
        EXPECT_FALSE(std::isnan(r.min.x) || std::isnan(r.min.y) || std::isnan(r.max.x) || std::isnan(r.max.y));
      }
    }
  });
}

TEST(BodyPlanRegions, TheLabelRecordIsTakenBackOnce) {
  tovrin_ui_testing::Harness h;
  ContainerProps p;
  p.side_label = label::props::SideLabel{};
  std::vector<bool> found;
  for (int pass = 0; pass < 3; ++pass) {
    h.frame([&](const gui::Context& ctx) {
      // The record is stored before the first pass alone. That pass finds it and removes it, so
      // the next two find nothing, and an old label rectangle cannot be used a second time.
      if (pass == 0) {
        runtime::toolkit::memory::put(ctx, BODY.with(plan::LABEL_RECORD_SALT),
                                      plan::LabelRecord{{{0, 0}, {10, 10}}, {}, 40, {}});
      }
      gui::Ui ui = page(ctx);
      BodyHooks hk = hooks(p);
      found.push_back(hk.plan_regions(ui, runtime::env::Env::of_root(ctx), BODY, true, {})->label_facts.has_value());
    });
  }
  // If planning read the record without removing it, the last two entries would be true as well.
  EXPECT_EQ(found, (std::vector<bool>{true, false, false}));
}

TEST(BodyContentPlan, GapFromTheGapScale) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    const struct {
      std::uint8_t gap;
      float want;
    } cases[] = {
        {0, 0.0F},
        {2, tokens_of(env).space.gap.tight},
        {5, tokens_of(env).space.gap.section},
    };
    // The gap is a step on the token scale and not a length: 0 is no gap, 2 the tight one and 5
    // the section one. The chosen length is used for both directions.
    for (const auto& c : cases) {
      ContainerProps p;
      p.content_gap = c.gap;
      BodyHooks hk = hooks(p);
      const auto plan = hk.plan_content(ui, env, BODY, true, nullptr, std::nullopt);
      EXPECT_EQ(plan->spacing, (gui::Vec2{c.want, c.want})) << int(c.gap);
    }
  });
}

TEST(BodyLineStep, BodyRunsAndScopes) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    ContainerProps p;
    p.open = container::Open{false, true};
    FooterRegion docked;
    docked.place = container::FooterPlace::Docked;
    p.footer = docked;
    BodyHooks hk = hooks(p);
    // The body is wanted closed but is still shown, which is the state during a closing animation.
    // Going by the wanted state alone would drop the content at once and leave the animation
    // empty.
    hk.open_wanted = false;
    hk.open_shown = true;
    auto plan = hk.plan_regions(ui, env, BODY, true, {});
    plan->line = false;
    // Changes the plan in place. Before this call the body and footer scopes are the planned scope
    // itself. After it the body has a scope of its own, and the docked footer's scope goes by its
    // content's width.
    hk.line_step(*plan);
    EXPECT_TRUE(plan->body_runs) << "the closing animation still shows the body";
    EXPECT_FALSE(plan->body_scope.same(plan->planned));
    EXPECT_FALSE(plan->body_scope->first_on);
    EXPECT_TRUE(layout::facts::width_by_content(*plan->footer_scope));
    EXPECT_TRUE(plan->column_body);
  });
}

// Membership travels in the body's scope. A child asks its environment for the group, so the id
// found there must be the one that the body registers under, and the environment outside must name
// none.
TEST(BodyLineStep, ARovingBodysChildrenAreMembersOfItsRovingGroup) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    ContainerProps p;
    p.roving = container::Words7{};
    BodyHooks hk = hooks(p);
    auto plan = hk.plan_regions(ui, env, BODY, true, {});
    hk.line_step(*plan);
    // The group the body's update step registers is the one its children step in.
    EXPECT_EQ(steps::update::member_of(plan->body_scope, true), steps::update::roving_group_id(BODY));
    EXPECT_EQ(steps::update::member_of(plan->body_scope, false), std::nullopt) << "only shapes that are members";
    EXPECT_EQ(steps::update::member_of(env, true), std::nullopt) << "outside the body";
  });
}

// ---- Measuring room ----

run::MeasuringInputs inputs(gui::Ui& ui, const runtime::env::Env& env) {
  // Holds plain pointers to the Ui and the environment, so both must be locals that outlive the
  // inputs. The rectangle and the width stay unset, and tests that need a given axis fill them in
  // afterwards.
  run::MeasuringInputs in;
  in.ui = &ui;
  in.env = &env;
  return in;
}

// The label kind picks a token length. Units multiplies the bar column by its factor, so 3 gives
// three columns, while FiveUnits has its five built in and carries a factor of 1. No kind gives a
// width of 0.
TEST(BodyOpenRoom, GapsLabelWidthsAndOpenState) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    const auto& t = tokens_of(env);
    gui::Ui ui = page(ctx);
    const struct {
      std::optional<container::SideLabelKind> kind;
      float want;
    } kinds[] = {
        {std::nullopt, 0.0F},
        {container::SideLabelKind{container::SideLabelWidth::Short, 1}, t.size.length.short_},
        {container::SideLabelKind{container::SideLabelWidth::Units, 3}, 3.0F * t.size.bar.column},
        {container::SideLabelKind{container::SideLabelWidth::TrackAndField, 1}, t.size.length.track + t.size.length.field.sm},
        {container::SideLabelKind{container::SideLabelWidth::FiveUnits, 1}, 5.0F * t.size.bar.column},
        {container::SideLabelKind{container::SideLabelWidth::Number, 1}, t.size.length.number.md},
    };
    for (const auto& k : kinds) {
      ContainerProps p;
      p.side_label_kind = k.kind;
      BodyHooks hk = hooks(p);
      hk.measure_open_room(inputs(ui, env), BODY, true, true);
      EXPECT_EQ(hk.side_label_width, k.want);
      if (k.kind) {
        // The style table takes the kind as its bare number, so the enumerators' values are part
        // of the agreement between the two. Renumbering them on one side makes this comparison
        // fail.
        EXPECT_EQ(tovrin_ui_contract::style::label_widths::side_label_width(*env.inherited().tokens, std::to_underlying(k.kind->kind),
                                                                            k.kind->factor),
                  k.want)
            << "the UI tokens give the same table";
      }
      EXPECT_EQ(hk.base_gap, t.space.gap.tight);
      EXPECT_EQ(hk.end_gap, t.space.gap.tight) << "no end region: the base gap";
    }
    // Closed bodies: 0, or the last open byte when the collapsible keeps its measure.
    ContainerProps keeps;
    keeps.collapsible = container::Collapsible{true};
    BodyHooks kh = hooks(keeps);
    // Stands for the state of the pass before. Since the collapsible keeps its measure, the body
    // counts as fully open for its size although open_now is false. The plain body below has
    // neither and gets 0.
    kh.was_open = true;
    kh.measure_open_room(inputs(ui, env), BODY, false, true);
    EXPECT_EQ(kh.open_fraction, 1.0F);
    EXPECT_FALSE(kh.open_now);
    BodyHooks ch = hooks(ContainerProps{});
    ch.measure_open_room(inputs(ui, env), BODY, false, true);
    EXPECT_EQ(ch.open_fraction, 0.0F);
  });
}

TEST(BodyOpenRoom, GivenAxesHeldWidthAndTheFixedAnswer) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui sizing = page(ctx, true);
    // An inline body filling both axes in a sizing pass: a finite room is the answer.
    BodyHooks both = hooks(ContainerProps{}.with_fill(props::Fill::Both).with_height_mode(contract::container::HeightMode::Frame));
    run::MeasuringInputs in = inputs(sizing, env);
    // Both axes are finite and the body fills both, so its size is already known to be 120 x 80.
    // The result is marked as fixed, and the content need not be measured for it.
    in.rect = gui::Rect{{0, 0}, {120, 80}};
    EXPECT_EQ(both.measure_open_room(in, BODY, true, false), (measure::OpenRoom{true, {120, 80}, false}));
    // An infinite room height is measured.
    ContainerProps tall = ContainerProps{}.with_fill(props::Fill::Both);
    BodyHooks th = hooks(tall);
    run::MeasuringInputs open_in = inputs(sizing, env);
    // Gives the width alone, so the height stays infinite. An infinite height cannot be an answer,
    // which means that the body must be measured, with the room kept as 200 by infinity.
    open_in.width = 200.0F;
    EXPECT_FALSE(th.measure_open_room(open_in, BODY, true, false).fixed);
    EXPECT_EQ(th.given_room, (gui::Vec2{200, INF}));

    // A column that holds widths gives its held width unless the context gives one.
    const auto held = derived(ctx, [](runtime::env::Scoped& s) {
      // Sets two facts: that the column holds widths, and the 90 points that it holds at present.
      // The body takes the 90 as its room when nothing nearer gives a width.
      layout::facts::set_holds_widths(s, true);
      layout::facts::set_held(s, layout::facts::Held{gui::Id::make("col"), 90.0F, true});
    });
    gui::Ui ui = page(ctx);
    BodyHooks hh = hooks(ContainerProps{});
    hh.measure_open_room(inputs(ui, held), BODY, true, true);
    EXPECT_TRUE(hh.held_width);
    EXPECT_EQ(hh.given_room.x, 90.0F);
    run::MeasuringInputs given = inputs(ui, held);
    // The same hooks measure a second time, so the call must replace the room left over from the
    // first. The width given directly, 150, goes before the held 90.
    given.width = 150.0F;
    hh.measure_open_room(given, BODY, true, true);
    EXPECT_EQ(hh.given_room.x, 150.0F);
  });
}

// ---- Mount room ----

TEST(BodyMountRoom, FlowPropsAndBadHeights) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    // Read once from the same Ui that the cases use. Asking for a mount's room allocates nothing,
    // so this value stays the right one to compare with in each of them.
    const layout::body::Room flow = layout::body::flow_room(ui);
    const struct {
      const char* name;
      std::optional<float> room_height;
      float want_h;
    } cases[] = {
        {"the flow's", std::nullopt, flow.height},
        {"the props' height", 200.0F, 200.0F},
        {"NaN is absent", NaN, flow.height},
        {"negative is absent", -5.0F, flow.height},
    };
    // The height from the props replaces the flow's height and leaves the width alone. NaN and
    // negative heights fall back to the flow, so a bad number cannot make the room vanish.
    for (const auto& c : cases) {
      ContainerProps p;
      p.room_height = c.room_height;
      const gui::Vec2 room = hooks(p).mount_room(ui, BODY, inputs(ui, env), env);
      EXPECT_EQ(room.y, c.want_h) << c.name;
      EXPECT_EQ(room.x, flow.width) << c.name;
    }
    // A measuring input that fixes the rectangle wins over the props' height.
    ContainerProps p;
    p.room_height = 200.0F;
    run::MeasuringInputs in = inputs(ui, env);
    in.rect = gui::Rect{{0, 0}, {50, 60}};
    // The fixed rectangle decides both axes, so the height is 60 and not the 200 from the props.
    EXPECT_EQ(hooks(p).mount_room(ui, BODY, in, env), (gui::Vec2{50, 60}));

    // A pane with its own fixed rectangle takes its size; a NaN one counts as absent.
    mount::Pane pane;
    pane.own_ui = true;
    pane.fixed_rect = gui::Rect{{0, 0}, {70, 90}};
    EXPECT_EQ(hooks(ContainerProps{}.with_mount(Mount::pane(pane))).mount_room(ui, BODY, inputs(ui, env), env),
              (gui::Vec2{70, 90}));
    // One NaN edge is enough to set the whole rectangle aside. The check asks that the width be a
    // number, since the room then comes from somewhere else.
    pane.fixed_rect = gui::Rect{{0, 0}, {NaN, 90}};
    const gui::Vec2 bad = hooks(ContainerProps{}.with_mount(Mount::pane(pane))).mount_room(ui, BODY, inputs(ui, env), env);
    EXPECT_FALSE(std::isnan(bad.x));
  });
}

TEST(BodyMountRoom, AnOverlayTakesItsFractionOfThePopupRoom) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    overlay::props::Overlay o;
    // Half of an 800 x 600 popup room is 400 x 300. The checks treat this as an upper limit and
    // not as the exact result, and they ask for a width above zero.
    o.max_size.kind = overlay::place_request::SizeMode::Fraction{0.5F, 0.5F};
    BodyHooks hk = hooks(ContainerProps{}.with_mount(Mount::layer(o)));
    const runtime::windows::PopupRoom room{gui::Rect{{0, 0}, {800, 600}}, {}};
    const gui::Vec2 got = hk.overlay_room(ctx, BODY, env, room);
    EXPECT_LE(got.x, 400.0F);
    EXPECT_LE(got.y, 300.0F);
    EXPECT_GT(got.x, 0.0F);

    // Without a popup room: the safe screen rectangle.
    BodyHooks whole = hooks(ContainerProps{}.with_mount(Mount::layer(overlay::props::Overlay{})));
    const gui::Vec2 safe = runtime::toolkit::areas::safe_rect_raw(ctx).size();
    const gui::Vec2 in_safe = whole.overlay_room(ctx, BODY, env, std::nullopt);
    EXPECT_LE(in_safe.x, safe.x);
    EXPECT_LE(in_safe.y, safe.y);

    // One that fills its mount takes the flow room instead.
    gui::Ui ui = page(ctx);
    // The same hooks are now told to fill their mount. mount_room then passes over the overlay's
    // own room and gives the flow's width.
    whole.fills_mount = true;
    EXPECT_EQ(whole.mount_room(ui, BODY, inputs(ui, env), env).x, layout::body::flow_room(ui).width);
  });
}

// ---- Measure key and plan ----

TEST(BodyMeasuredProps, OnlySizeSettingsInvalidate) {
  const ContainerProps base;
  // Wraps the two sides in separate records, so an equal result has to come from comparing the
  // settings and not from a shared address.
  const auto eq = [&](const ContainerProps& changed) {
    return measure::MeasuredProps{std::make_shared<const ContainerProps>(base)} ==
           measure::MeasuredProps{std::make_shared<const ContainerProps>(changed)};
  };
  const struct {
    const char* name;
    std::function<void(ContainerProps&)> change;
    // True means that a kept size stays usable after the change. A new property that affects the
    // size has to take part in the comparison, otherwise a body would go on using a size measured
    // under its old value.
    bool keeps;
  } cases[] = {
      {"settling flag", [](ContainerProps& p) { p.settles = true; }, true},
      {"open key", [](ContainerProps& p) { p.open_key = "k"; }, true},
      {"outline", [](ContainerProps& p) { p.outline = false; }, true},
      {"gap", [](ContainerProps& p) { p.spacing = container::GAP_SECTION; }, false},
      {"content gap", [](ContainerProps& p) { p.content_gap = 3; }, false},
      {"layout", [](ContainerProps& p) { p.layout.value = layout::body::BodyLayout::Row{}; }, false},
      {"mount", [](ContainerProps& p) { p.mount = Mount::full_window(); }, false},
      {"header", [](ContainerProps& p) { p.header = HeaderRegion{}; }, false},
      {"footer", [](ContainerProps& p) { p.footer = FooterRegion{}; }, false},
      {"end region", [](ContainerProps& p) { p.end_region = EndRegion{}; }, false},
      {"room height", [](ContainerProps& p) { p.room_height = 10.0F; }, false},
      {"side label kind", [](ContainerProps& p) { p.side_label_kind = container::SideLabelKind{container::SideLabelWidth::Track, 1}; }, false},
      {"collapsible", [](ContainerProps& p) { p.collapsible = container::Collapsible{true}; }, false},
      {"no bars", [](ContainerProps& p) { p.no_bars = true; }, false},
      {"label", [](ContainerProps& p) { p.label = props::Label::text("Name"); }, false},
  };
  for (const auto& c : cases) {
    ContainerProps changed = base;
    c.change(changed);
    EXPECT_EQ(eq(changed), c.keeps) << c.name;
  }
  // A scaled side-label kind compares its factor; the others do not.
  EXPECT_NE((container::SideLabelKind{container::SideLabelWidth::Units, 2}), (container::SideLabelKind{container::SideLabelWidth::Units, 3}));
  // A track's width does not multiply by the factor, so two factors give the same width and must
  // count as equal. Otherwise a number without effect would cause a new measure.
  EXPECT_EQ((container::SideLabelKind{container::SideLabelWidth::Track, 2}), (container::SideLabelKind{container::SideLabelWidth::Track, 3}));
  // A NaN size never equals, even on one shared record.
  ContainerProps nan;
  // Since the size can never equal itself, a body with such a setting is measured again each time.
  // That costs work but never reuses a size that belongs to other input.
  nan.fixed_height = NaN;
  const auto a = std::make_shared<const ContainerProps>(nan);
  EXPECT_FALSE(measure::MeasuredProps{a} == measure::MeasuredProps{std::make_shared<const ContainerProps>(nan)});
}

TEST(BodyMeasureKey, ANaNRoomNeverEquals) {
  measure::MeasureKey a;
  a.props.props = std::make_shared<const ContainerProps>();
  // The copy shares the props record, so the keys start out equal. The room is then the one thing
  // that can make them differ.
  measure::MeasureKey b = a;
  EXPECT_EQ(a, b);
  a.room = {NaN, 10};
  b.room = {NaN, 10};
  EXPECT_NE(a, b);
}

// Content that stopped at 120 inside a room of 300 would lie the same way in a room of 200, so the
// measure still serves. A room of 100 is less than the content needs, and content that touched the
// old edge may have been shaped by it.
TEST(BodyMeasureReuse, AKeptMeasureServesANarrowerRoomItNeverReached) {
  const struct {
    const char* name;
    // The tolerance is the allowed difference between rooms: 300.2 against 300 is within 0.25 and
    // 300.3 is not. Without may_narrow this is the sole way to match, so a given width of 200 does
    // not reuse a measure taken at 300.
    float room, kept, extent, tol;
    bool may_narrow, want;
  } cases[] = {
      {"narrower room, content well inside", 200, 300, 120, 0.25F, true, true},
      {"too narrow for the content", 100, 300, 120, 0.25F, true, false},
      {"the content reached the old edge", 200, 300, 300, 0.25F, true, false},
      {"within half a pixel", 300.2F, 300, 300, 0.25F, false, true},
      {"just beyond half a pixel", 300.3F, 300, 300, 0.25F, false, false},
      {"a given width", 200, 300, 120, 0.25F, false, false},
      {"NaN room", NaN, 300, 120, 0.25F, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(measure::axis_serves(c.room, c.kept, c.extent, c.tol, c.may_narrow), c.want) << c.name;
  }
}

// A measure of BODY kept at room (300, inf) with content 120 x 80, under the key of `hk`.
void keep_measure(const gui::Context& ctx, BodyHooks& hk, gui::Ui& ui, const runtime::env::Env& env) {
  // The order matters: begin opens the record, emit puts the room and size into it, and end closes
  // it under a key. The caller must already be measuring, with the room set on the hooks, because
  // the key is built from them.
  runtime::layout_memory::begin_measure(ctx, BODY);
  runtime::layout_memory::emit(ctx, BODY, runtime::layout_memory::Measured{{300, INF}, {120, 80}});
  // The key comes from the same function that later looks the measure up, so both sides are built
  // alike and a match does not depend on a key put together by hand.
  const auto plan = hk.measure_plan(inputs(ui, env), BODY, false);
  runtime::layout_memory::end_measure(ctx, BODY, plan.key);
}

// The decisions are collected in order over two frames. In the first, the body was measured in the
// same pass. In the second, a single level of measuring may use the kept size, while a nested
// level measures anew.
TEST(BodyMeasureReuse, ThisPassKeptAtDepthOneAndMeasuredDeeper) {
  tovrin_ui_testing::Harness h;
  BodyHooks hk = hooks(ContainerProps{});
  hk.measuring = true;
  hk.given_room = {300, INF};
  std::vector<measure::Decision> seen;
  gui::Vec2 reused{};
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    runtime::measure::measuring(ctx, [&] { keep_measure(ctx, hk, ui, env); });
    // Measured in this pass: reused, and the key is added to what layout memory keeps.
    runtime::measure::measuring(ctx, [&] {
      const auto plan = hk.measure_plan(inputs(ui, env), BODY, false);
      seen.push_back(plan.decision);
      // Gives back the size of the reused measure, the 120 x 80 emitted above, without running the
      // content again.
      reused = hk.take_reused(plan);
    });
  });
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    runtime::measure::measuring(ctx, [&] {
      seen.push_back(hk.measure_plan(inputs(ui, env), BODY, false).decision);
      runtime::measure::measuring(ctx, [&] { seen.push_back(hk.measure_plan(inputs(ui, env), BODY, false).decision); });
    });
    // A setting the measure depends on changed.
    BodyHooks changed = hooks(ContainerProps{}.with_spacing(container::GAP_SECTION));
    // Apart from the spacing these hooks match the ones whose measure was kept, including the
    // room. The changed setting alone must therefore lead to a new measure.
    changed.measuring = true;
    changed.given_room = hk.given_room;
    runtime::measure::measuring(ctx, [&] { seen.push_back(changed.measure_plan(inputs(ui, env), BODY, false).decision); });
    // Outside measuring and outside a sizing pass nothing is reused.
    BodyHooks shown = hooks(ContainerProps{});
    // The props and the room match the kept measure, but `measuring` stays false and the page is
    // not a sizing one. That leaves the kind of pass as the reason for not reusing it.
    shown.given_room = hk.given_room;
    seen.push_back(shown.measure_plan(inputs(ui, env), BODY, false).decision);
  });
  EXPECT_EQ(seen, (std::vector<measure::Decision>{measure::Decision::ReuseThisPass, measure::Decision::ReuseKept,
                                                  measure::Decision::Measure, measure::Decision::Measure,
                                                  measure::Decision::Measure}));
  EXPECT_EQ(reused, (gui::Vec2{120, 80}));
}

// ---- After the body ----

TEST(BodyAfter, ASideLabelReportsItsRowToTheLabelColumn) {
  tovrin_ui_testing::Harness h;
  std::optional<float> width;
  std::optional<float> shown_width;
  // Runs the after-body step once on a plan filled in by hand. Returns the width that reached the
  // label column, if one did, together with the label gap of the same environment.
  const auto run = [&](const gui::Context& ctx, bool sizing) {
    const auto env = derived(ctx, [](runtime::env::Scoped& s) { layout::facts::set_label_column(s, true); });
    gui::Ui ui = page(ctx, sizing);
    ContainerProps p;
    p.side_label = label::props::SideLabel{};
    BodyHooks hk = hooks(p);
    hk.body_extent = gui::Vec2{200, 30};
    // The plan skips the planning steps, so the fields that after_body reads here, such as the
    // props, the pass flags, the label's room and the content rectangle, have to be set first.
    auto plan = plan::take_plan();
    plan->props = hk.props;
    plan->sizing = sizing;
    plan->shown = !sizing;
    plan->label_extra = {120, 0};
    plan->content = {{120, 0}, {320, 30}};
    plan->label_result = plan::LabelResult{};
    plan->label_result->width = 100;
    plan->label_result->glyph_wide = false;
    plan->label_result->column = true;
    const gui::Id g = layout::column_group::group_id(gui::Id::make("form"));
    std::optional<float> got;
    // A report is collected by the group scope that is open at the time. The scope is therefore
    // opened before the step and closed after it, and closing is what hands back the widths.
    runtime::measure::measuring(ctx, [&] {
      auto group = layout::column_group::ColumnGroup::open_scope(ctx, g, std::nullopt);
      hk.after_body(ui, env, *plan);
      const auto closed = layout::column_group::ColumnGroup::close_scope(std::move(group));
      const auto it = closed.widths.find(layout::column_group::ColumnKey::named("labels"));
      // Stays empty when the column received no report, which is how a shown pass is told apart
      // from a report of zero.
      if (it != closed.widths.end()) got = it->second;
    });
    EXPECT_EQ(hk.body_extent, (gui::Vec2{320, 30})) << "the label's 120 points beside the 200-point body";
    EXPECT_EQ(plan->column_rect, (gui::Rect{{120, 0}, {320, 30}})) << "the body's own rectangle for the column";
    EXPECT_TRUE(hk.content_rect_known);
    return std::pair{got, label::props::label_gap(env)};
  };
  float gap = 0.0F;
  h.frame([&](const gui::Context& ctx) { std::tie(width, gap) = run(ctx, true); });
  h.frame([&](const gui::Context& ctx) { shown_width = run(ctx, false).first; });
  ASSERT_TRUE(width);
  // What is reported is the body's 200 points and the gap before them. The label's own width of
  // 100 and the 120 points it takes up are not part of it.
  EXPECT_EQ(*width, gap + 200.0F);
  EXPECT_FALSE(shown_width) << "a shown pass reports nothing";
}

TEST(BodyAfter, TheLabelColumnWidthWinsWhenLarger) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    BodyHooks hk = hooks(ContainerProps{});
    hk.body_extent = gui::Vec2{200, 30};
    auto plan = plan::take_plan();
    plan->props = hk.props;
    // The label adds 120 to the width and 10 to the height. The width of 320 then gives way to the
    // column's 400, while the height has no such minimum and becomes 30 + 10 = 40.
    plan->label_extra = {120, 10};
    plan->label_column_width = 400;
    hk.after_body(ui, env, *plan);
    EXPECT_EQ(hk.body_extent, (gui::Vec2{400, 40}));
  });
}

TEST(BodyAfter, ASizingPassDecidesTheLabelLeafBesideTheBody) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx, true);
    ContainerProps p;
    p.side_label = label::props::SideLabel{};
    // The request below stores pointers to this label and to the side label in p, so both must
    // live until after_body has returned.
    const props::Label own = props::Label::text("Font size");
    BodyHooks hk = hooks(p);
    hk.body_extent = gui::Vec2{200, 30};
    auto plan = plan::take_plan();
    plan->props = hk.props;
    plan->sizing = true;
    plan->shown = false;
    const gui::Rect row{{20, 20}, {420, 50}};
    plan::LabelResult r;
    r.width = 60;
    r.row = row;
    r.rect = row;
    r.owner = BODY;
    r.room = row.width();
    label::step::LabelRequest q;
    q.rect = row;
    q.field_id = BODY;
    q.node_id = BODY;
    q.own_label = &own;
    q.side = &*p.side_label;
    q.room = row.width();
    q.least = 120.0F;
    // The request is what lets after_body still settle the label's place in this pass. It repeats
    // the row and its 400 points of room from the result, so that both describe the same line.
    r.request = q;
    plan->label_result = r;
    hk.after_body(ui, env, *plan);
    EXPECT_FALSE(plan->label.max.x < plan->label.min.x) << "the leaf has a rectangle";
    EXPECT_GT(plan->content.min.x, row.min.x) << "the body moves past the label";
    EXPECT_GT(plan->label_extra.x, 0.0F);
    // The row is as wide as the larger of two things: the width the column asks for, or the
    // label's room with the 200-point body beside it.
    EXPECT_EQ(hk.body_extent->x, std::max(plan->label_column_width, plan->label_extra.x + 200.0F));
  });
}

// The line segments an after-body step paints on a body of 100 x 40 points at (10, 10).
std::vector<gui::shape::LineSegment> outline_lines(std::optional<bool> outline, bool sizing, float zoom) {
  tovrin_ui_testing::Harness h;
  // Sets how many physical pixels a point covers, so the same body can be checked for rules of
  // different pixel widths. It must be set before the frame runs.
  h.ctx().set_zoom_factor(zoom);
  // The body paints on a layer of its own, so that the loop over the frame's layers can leave out
  // whatever was painted elsewhere.
  const gui::LayerId layer{gui::Order::Foreground, gui::Id::make("body_planning_test.outline")};
  std::vector<gui::shape::LineSegment> out;
  const auto frame = h.frame([&](const gui::Context& ctx) {
    gui::UiBuilder b;
    b.max_rect = gui::Rect{{10, 10}, {110, 50}};
    gui::Ui ui(ctx, layer, gui::Id::make("outlined"), std::move(b));
    // Gives the Ui its extent of 100 x 40 points. Without content it would have no size for an
    // outline to follow.
    ui.allocate_space({100, 40});
    ContainerProps p;
    p.outline = outline;
    BodyHooks hk = hooks(p);
    auto plan = plan::take_plan();
    plan->props = hk.props;
    plan->sizing = sizing;
    plan->shown = !sizing;
    hk.after_body(ui, runtime::env::Env::of(ui), *plan);
  });
  for (const auto& l : frame.layers) {
    if (l.layer != layer) continue;
    for (const auto& c : l.shapes) {
      if (const auto* seg = std::get_if<gui::shape::LineSegment>(&c.shape.v)) out.push_back(*seg);
    }
  }
  return out;
}

// The lines appear when the property is set to false. Leaving it unset and setting it to true both
// paint none, so the unset state must not be read as false.
TEST(BodyAfter, AnOutlineOnlyWhenAskedOffAndInAShownPass) {
  EXPECT_TRUE(outline_lines(std::nullopt, false, 1.0F).empty());
  EXPECT_TRUE(outline_lines(true, false, 1.0F).empty());
  EXPECT_TRUE(outline_lines(false, true, 1.0F).empty()) << "a sizing pass paints nothing";
  for (const float zoom : {1.0F, 2.0F}) {
    const auto lines = outline_lines(false, false, zoom);
    ASSERT_EQ(lines.size(), 4U);
    // A rule of an odd number of physical pixels sits on a pixel centre, any other on the grid.
    const long pixels = std::lround(lines[0].stroke.width * zoom);
    EXPECT_EQ(std::fmod(lines[0].from.y * zoom, 1.0F), pixels % 2 == 1 ? 0.5F : 0.0F) << zoom;
    // Depends on the painting order, in which the third segment is the leading edge. The body
    // starts at 10, so a larger value shows that the edge was moved in.
    EXPECT_GT(lines[2].from.x, 10.0F) << "the leading edge moves in by the tight gap";
  }
}

// One body's pass from its room to the footer's place: a header with the rule below it, an end
// column with its rule, a docked footer and a side label.
TEST(BodyPass, RoomPlanLineStepFooterAndAfterBody) {
  // Runs the steps in the order a real pass needs: the room sets gaps and rules, the plan lays the
  // regions out with them, line_step settles the scopes, place_footer uses what the content took,
  // and after_body closes the pass.
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    const auto& t = tokens_of(env);
    gui::Ui ui = page(ctx);
    HeaderRegion header;
    header.rule = true;
    header.gap = container::GAP_TIGHT;
    EndRegion end;
    end.rule = 1;
    end.gap = container::GAP_ITEM;
    FooterRegion docked;
    docked.place = container::FooterPlace::Docked;
    ContainerProps p = ContainerProps{}.with_header(header).with_end(end).with_footer(docked);
    p.side_label = label::props::SideLabel{};
    p.side_label_kind = container::SideLabelKind{container::SideLabelWidth::Short, 1};
    p.instance_scope = "form";
    BodyHooks hk = hooks(p);

    run::MeasuringInputs in = inputs(ui, env);
    in.width = 400.0F;
    const measure::OpenRoom room = hk.measure_open_room(in, BODY, true, true);
    EXPECT_FALSE(room.fixed);
    EXPECT_EQ(hk.header_gap, t.space.gap.tight);
    EXPECT_EQ(hk.end_gap, t.space.gap.item);
    EXPECT_EQ(hk.side_label_width, t.size.length.short_);
    const float e = regions::rule_thickness(t.stroke.thin, ctx.pixels_per_point());
    // The fourth band is the header's rule and the sixth the end column's. The footer is docked
    // without asking for a rule, so its band stays 0.
    EXPECT_EQ(hk.rules, (regions::RuleBands{0, 0, 0, e, 0, e}));

    // Set by hand before planning, because the region layout takes these sizes from the hooks to
    // divide the frame.
    hk.region_sizes.header = gui::Vec2{100, 30};
    hk.region_sizes.end = gui::Vec2{80, 50};
    hk.region_sizes.reserved_footer = {400, 20};
    auto plan = hk.plan_content(ui, env, BODY, true, nullptr, std::nullopt);
    const gui::Rect f = plan->frame;
    EXPECT_EQ(f.width(), 400.0F);
    EXPECT_TRUE(std::isinf(f.max.y)) << "an open height";
    const auto& r = plan->regions;
    EXPECT_EQ(r.header.min.y, f.min.y);
    EXPECT_EQ(r.header.height(), 30.0F);
    // Going down, the frame's top is followed by the header's 30 points, the header gap and the
    // rule. Leaving out the band of the rule would let the content cover it.
    EXPECT_FLOAT_EQ(r.content.min.y, f.min.y + 30.0F + hk.header_gap + e);
    EXPECT_FLOAT_EQ(r.content.max.x, f.max.x - 80.0F - hk.end_gap - e);
    EXPECT_EQ(r.end.min.x, f.max.x - 80.0F);
    EXPECT_EQ(chain_of(plan->planned).size(), 1U);

    hk.line_step(*plan);
    EXPECT_TRUE(plan->body_runs);
    EXPECT_TRUE(layout::facts::width_by_content(*plan->footer_scope)) << "a docked footer goes by its content";

    hk.content_took = gui::Vec2{200, 60};
    // place_footer works from the record in the hooks and not from the plan, so the planned
    // regions are copied over first.
    hk.region_record = r;
    plan->content = r.content;
    // The content took 60 and the end column 50 from the same top, so the footer follows the
    // content. The area passed in starts 50 points after the content's edge, as if a label stood
    // there, and that becomes the inset.
    const auto footer = hk.place_footer(f, {{r.content.min.x + 50.0F, 0}, {r.content.max.x, 0}}, false);
    EXPECT_FLOAT_EQ(footer.box.min.y, r.content.min.y + 60.0F);
    EXPECT_EQ(footer.box.height(), 20.0F);
    EXPECT_EQ(footer.start_inset, 50.0F);

    hk.body_extent = gui::Vec2{200, 60};
    hk.after_body(ui, env, *plan);
    EXPECT_TRUE(hk.content_rect_known);
    // The known rectangle is the plan's content rectangle, which the test set before the footer
    // was placed, and not the smaller 200 x 60 that the content took.
    EXPECT_EQ(hk.content_rect, r.content);
  });
}

}  // namespace
}  // namespace body_planning_test
}  // namespace tovrin_ui_contract::contract::body

