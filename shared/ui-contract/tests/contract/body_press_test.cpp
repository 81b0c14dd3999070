// A body's pointer steps in scripted frames: the edge step while a drag nears its edge (speed,
// clamped time step, one body per pass, content that fits), the double press on its move band,
// and presses and clicks on its bare surface.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/body/press.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::body {
namespace body_press_test {
namespace {

using container::ContainerProps;
using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using tovrin_ui_contract::runtime::sensing::PartKey;
using tovrin_ui_contract::runtime::sensing::PartRef;
using tovrin_ui_contract::runtime::sensing::PartResult;
using tovrin_ui_contract::runtime::sensing::PartResults;

// Two ids let one pass hold the steps of two different bodies. `BODY` also names the area and the
// memory stage in `SurfaceScene`, so the press noted there is looked up under the same id.
const gui::Id BODY = gui::Id::make("body-press-test");
const gui::Id OTHER = gui::Id::make("body-press-test.other");

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
// `down` false makes it the release. A release carries its own point, so it can land away from the
// last move, as the click case at (302, 201) does.
gui::Event button(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}

// Fills in by hand what a pass would have measured, so `edge_step_body` can be asked without
// laying anything out. The farthest offset follows from the two arguments: a content 1000 high in
// a view 300 high can scroll to 700.
BodyHooks scrolling_body(gui::Rect view, gui::Vec2 content) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(ContainerProps{}.with_scroll(container::Scroll{}));
  h.scroll.view = view;
  h.scroll.view_known = true;
  h.scroll.content = content;
  h.edge_step_on = true;
  h.edge_zone = 24.0F;
  h.edge_inset = {40.0F, 40.0F};
  return h;
}

// The result keeps a pointer to `ctx`, so it is built inside the frame callback and used there.
// The edge step tests leave `stage` and `parts` null; the band test passes both, and the surface
// scene passes a stage.
StepCx step_cx(const gui::Context& ctx, gui::Id id, runtime::memory::MemoryStage* stage = nullptr,
               const PartResults* parts = nullptr) {
  StepCx cx;
  cx.ctx = &ctx;
  cx.id = id;
  cx.stage = stage;
  cx.parts = parts;
  return cx;
}

// A drag running with the pointer at `at`, `dt` seconds after the previous frame.
struct Dragging {
  tovrin_ui_testing::Harness h;

  // A press at (100, 100), then a move of 20 points with the button still down, in whose pass the
  // drag is started. No release follows, so the drag goes on through later `frame` calls, which
  // send moves alone.
  Dragging() {
    h.frame([](const gui::Context&) {}, {move(100, 100), button(100, 100, true)});
    h.frame(
        [](const gui::Context& ctx) {
          runtime::drag::start(ctx, 1, runtime::env::Env{}, runtime::drag::Payload::of(std::make_shared<const int>(1)),
                               {}, runtime::drag::DragPreview{});
        },
        {move(100, 120)});
  }
  // The clock moves before the frame, so `f` sees `dt` as the time since the previous one.
  void frame(gui::Pos2 at, double dt, const std::function<void(const gui::Context&)>& f) {
    h.advance(dt);
    h.frame(f, {move(at.x, at.y)});
  }
};

// ---- Edge step ----

TEST(BodyEdgeStep, SpeedGrowsWithDepthInTheZoneAndTheTimeStepIsCappedAtATenth) {
  // A `moved` of zero stands for no result at all, rather than an unchanged offset. A step of 0.5
  // s counts as 0.1 s, so 72 * 0.1 = 7.2; at y = 300 the depth is 1, and 96 * 0.05 = 4.8. At y = 6
  // the top zone gives the same 72 with a minus sign, and y = 150 lies in neither zone.
  struct Case {
    float y;       // the pointer, in a view 0 .. 300
    double dt;
    double moved;  // the offset's change
  };
  // Zone 24: at 6 points from the bottom the depth is 0.75, the speed 4 * 24 * 0.75 = 72 points/s.
  for (const Case& c : {Case{294.0F, 0.05, 3.6}, Case{294.0F, 0.5, 7.2}, Case{300.0F, 0.05, 4.8},
                        Case{6.0F, 0.05, -3.6}, Case{150.0F, 0.05, 0.0}}) {
    SCOPED_TRACE(c.y);
    Dragging d;
    BodyHooks h = scrolling_body({{0, 0}, {200, 300}}, {200.0F, 1000.0F});
    std::optional<std::pair<double, double>> got;
    // Starting at y = 100 of 700 leaves room both ways, so no expected step is cut short at an
    // end.
    d.frame({100.0F, c.y}, c.dt, [&](const gui::Context& ctx) { got = h.edge_step_body(step_cx(ctx, BODY), std::nullopt, 0.0, 100.0); });
    if (c.moved == 0.0) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->second, 100.0 + c.moved, 1e-3);
    EXPECT_DOUBLE_EQ(got->first, 0.0);
  }
}

// `fits` is asked first, with the pointer 4 points from its lower edge: its content of 280 in a
// view of 300 has no room to scroll, so it returns nothing. That refusal must not use up the
// pass's step, or `inner`, asked next, would come back empty.
TEST(BodyEdgeStep, OnlyOneBodyStepsPerPassAndAFittingBodyNever) {
  Dragging d;
  BodyHooks inner = scrolling_body({{0, 0}, {200, 300}}, {200.0F, 1000.0F});
  BodyHooks outer = scrolling_body({{0, 0}, {400, 600}}, {400.0F, 2000.0F});
  BodyHooks fits = scrolling_body({{0, 0}, {200, 300}}, {200.0F, 280.0F});
  std::optional<std::pair<double, double>> a;
  std::optional<std::pair<double, double>> b;
  std::optional<std::pair<double, double>> c;
  d.frame({100, 296}, 0.05, [&](const gui::Context& ctx) {
    c = fits.edge_step_body(step_cx(ctx, OTHER), std::nullopt, 0.0, 0.0);
    a = inner.edge_step_body(step_cx(ctx, BODY), std::nullopt, 0.0, 0.0);
    b = outer.edge_step_body(step_cx(ctx, OTHER), std::nullopt, 0.0, 0.0);
  });
  EXPECT_FALSE(c);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  // The next pass steps again.
  d.frame({100, 296}, 0.05, [&](const gui::Context& ctx) { a = inner.edge_step_body(step_cx(ctx, BODY), std::nullopt, 0.0, 0.0); });
  EXPECT_TRUE(a);
}

TEST(BodyEdgeStep, NoDragOrAnOffsetAtItsEndStepsNothing) {
  {
    tovrin_ui_testing::Harness h;
    BodyHooks body = scrolling_body({{0, 0}, {200, 300}}, {200.0F, 1000.0F});
    // Starts filled, so the empty result must come from the call; a callback that never ran would
    // leave the value and fail the test.
    std::optional<std::pair<double, double>> got{{1.0, 1.0}};
    h.frame([&](const gui::Context& ctx) { got = body.edge_step_body(step_cx(ctx, BODY), std::nullopt, 0.0, 0.0); },
            {move(100, 298)});
    EXPECT_FALSE(got);
  }
  Dragging d;
  BodyHooks body = scrolling_body({{0, 0}, {200, 300}}, {200.0F, 1000.0F});
  std::optional<std::pair<double, double>> got{{1.0, 1.0}};
  // 700 is the end, 1000 - 300, and the pointer 2 points above the lower edge pushes further down,
  // so no movement is left.
  d.frame({100, 298}, 0.05, [&](const gui::Context& ctx) { got = body.edge_step_body(step_cx(ctx, BODY), std::nullopt, 0.0, 700.0); });
  EXPECT_FALSE(got);
}

// ---- Band double press ----

TEST(BodyBandDouble, TheSecondPressOfASeriesOnTheBandIsADoublePress) {
  // One case wants true: the phase is `Pressed`, the count is two and no drag has ended. `Held`
  // with two clicks belongs to the same kind of series, but the press itself came in an earlier
  // pass.
  struct Case {
    Phase phase;
    std::uint32_t clicks;
    bool drag_ended;
    bool want;
  };
  for (const Case& c : {Case{Phase::Pressed, 2, false, true}, Case{Phase::Pressed, 1, false, false},
                        Case{Phase::Pressed, 3, true, false}, Case{Phase::Held, 2, false, false}}) {
    tovrin_ui_testing::Harness h;
    BodyHooks body;
    body.props = std::make_shared<const ContainerProps>();
    PartResults parts;
    PartResult band;
    band.press.phase = c.phase;
    band.press.clicks = c.clicks;
    band.press.drag_ended = c.drag_ended;
    // `band_double` finds the band's result under this key, with no index, so the name must match
    // the one the body uses.
    parts[PartRef{PartKey("move_band"), std::nullopt}] = band;
    bool got = !c.want;
    h.frame([&](const gui::Context& ctx) {
      auto stage = runtime::memory::MemoryStage::open_after(ctx, BODY, BODY);
      body.band_double(step_cx(ctx, BODY, &stage, &parts));
      // The note is read from the stage before `write_back`, which consumes the stage.
      got = press::band_double_pressed(stage, BODY);
      std::move(stage).write_back();
    });
    EXPECT_EQ(got, c.want);
  }
}

// ---- Surface press ----

// A body in its own layer: a 400 x 300 area at the origin with a child button at its top left
// (0, 0 .. 8, 18).
struct SurfaceScene {
  tovrin_ui_testing::Harness h;
  BodyHooks body;
  bool enabled = true;
  press::SurfacePress last{};
  bool held = false;  // the pointer runtime holds the press for the body

  SurfaceScene() {
    body.props = std::make_shared<const ContainerProps>();
    // The toolkit hit-tests against the widgets of the pass before, so the area is shown first.
    frame({});
    frame({});
  }

  void frame(std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::Area(BODY).fixed_pos({0, 0}).show(ctx, [&](gui::Ui& ui) {
            (void)ui.button("child");
            // Without this space the area would be no larger than its button, and a pointer at
            // (300, 200) would not be over the body's layer.
            ui.allocate_space({400, 280});
            auto stage = runtime::memory::MemoryStage::open_after(ctx, BODY, BODY);
            const press::Surface surface{ui.layer_id(), {{0, 0}, {400, 300}}};
            (void)body.surface_press(step_cx(ctx, BODY, &stage), enabled, surface);
            last = stage.recall<press::SurfacePress>(press::surface_press_key(BODY));
            std::move(stage).write_back();
          });
          held = runtime::pointer::press_captured(ctx);
        },
        std::move(events));
  }
};

TEST(BodySurfacePress, PressesAndClicksOnTheBareSurface) {
  // One step is one frame, and `want` is compared with what that very pass noted. That is why an
  // empty frame after a press wants `none`: the flag does not carry over.
  struct Step {
    std::vector<gui::Event> events;
    press::SurfacePress want;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool enabled = true;
  };
  const press::SurfacePress none{};
  const press::SurfacePress pressed{.pressed = true};
  const press::SurfacePress clicked{.clicked = true};
  // The release at (302, 201) is about 2.2 points from its press and still clicks; the one at
  // (360, 200) is 60 points away and does not.
  const std::vector<Case> cases{
      {"a press on empty area is one, only in its own pass; a release beside it clicks",
       {{{move(300, 200)}, none}, {{button(300, 200, true)}, pressed}, {{}, none}, {{button(302, 201, false)}, clicked}}},
      {"a release after moving beyond the click distance is no click",
       {{{move(300, 200)}, none},
        {{button(300, 200, true)}, pressed},
        {{move(360, 200)}, none},
        {{button(360, 200, false)}, none}}},
      {"the second press of a series is a double press",
       {{{move(300, 200)}, none},
        {{button(300, 200, true)}, pressed},
        {{button(300, 200, false)}, clicked},
        {{button(300, 200, true)}, {.pressed = true, .double_ = true}},
        {{button(300, 200, false)}, clicked}}},
      {"a press on the child button is none, and so is its release",
       {{{move(4, 9)}, none}, {{button(4, 9, true)}, none}, {{button(4, 9, false)}, none}}},
      {"a press outside the surface is none",
       {{{move(600, 500)}, none}, {{button(600, 500, true)}, none}, {{button(600, 500, false)}, none}}},
      {"a disabled body notes no press",
       {{{move(300, 200)}, none}, {{button(300, 200, true)}, none}, {{button(300, 200, false)}, none}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case keeps the presses of one from counting into the click series of
    // the next.
    SurfaceScene s;
    s.enabled = c.enabled;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      s.frame(c.steps[i].events);
      EXPECT_EQ(s.last, c.steps[i].want);
    }
  }
}

// The hold outlasts a move away from the pressed point. After the release an empty frame runs
// before the check, so the test asks for the hold to be gone by the pass after the release.
TEST(BodySurfacePress, ARememberedPressHoldsThePointerUntilItEnds) {
  SurfaceScene s;
  s.frame({move(300, 200)});
  EXPECT_FALSE(s.held);
  s.frame({button(300, 200, true)});
  EXPECT_TRUE(s.held);
  s.frame({move(310, 210)});
  EXPECT_TRUE(s.held);
  s.frame({button(310, 210, false)});
  s.frame({});
  EXPECT_FALSE(s.held);
}

}  // namespace
}  // namespace body_press_test
}  // namespace tovrin_ui_contract::contract::body
