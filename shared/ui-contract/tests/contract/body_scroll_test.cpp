// A container body's pass bracket and scrolling in headless frames: `read` and `settle` around a
// scrolled body run, the body's record step, assistive scroll actions and queued jumps. Until the
// container's pass hooks exist, a small driver calls the engine's members in the run driver's order
// (read, update, content, settle, record), with the wheel taker and the view the sense and parts
// steps would leave.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/output.hpp>
#include <gui/ui.hpp>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/body/measure.hpp>
#include <tovrin_ui_contract/runtime/memory/open_state.hpp>
#include <tovrin_ui_contract/contract/body/scroll.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/steps/scroll_owner.hpp>
#include <tovrin_ui_contract/layout/body.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include "runtime/toolkit/access_actions.hpp"
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_contract/runtime/wheel.hpp>
#include <tovrin_ui_contract/style/paint.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "steps_fixture.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_scroll_test {
namespace {

namespace open_state = runtime::memory::open_state;

using container::Axes;
using container::Bars;
using container::ContainerProps;
using container::Scroll;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
const gui::Id BODY = gui::Id::make("scroll-test-body");
// Ten rows of `ROW` height fill this view. Its 200 points are the page that Page Down moves by and
// the part that `most` takes off the content's height.
constexpr gui::Rect VIEW{{0, 0}, {300, 200}};
constexpr float ROW = 20.0F;

// There is no gap between children, so the content of n rows is exactly n * `ROW` high and the
// tests can compare offsets for equality.
ContainerProps scrolled(Scroll s = {}) {
  ContainerProps p;
  p.with_layout(layout::body::BodyLayout{layout::body::BodyLayout::Column{}});
  p.with_spacing(container::GAP_NONE);
  p.with_scroll(s);
  return p;
}

// The body's children: rows of one height, only those in view laid out, the rest spaced over, as a
// virtualised list does.
struct Rows {
  std::size_t count = 0;
  std::size_t shown = 0;  // rows laid out in the last run
  std::function<void(gui::Ui&)> instead{};  // other children in their place

  // Takes the visible part from the view facts in the environment and lays out the rows that meet
  // it. The rest is covered by one space above and one below. When `instead` is set, nothing here
  // runs and `shown` keeps its old value.
  void operator()(gui::Ui& ui) {
    if (instead) {
      instead(ui);
      return;
    }
    const auto view = layout::facts::view(*runtime::env::Env::of(ui));
    const float total = static_cast<float>(count) * ROW;
    // Without view facts these bounds stand, and the whole list is laid out.
    float top = 0.0F;
    float bottom = total;
    if (view) {
      // Subtracting the origin turns the view into content coordinates. At offset 60 the origin is
      // at y = -60, so a view from 0 to 200 becomes 60 to 260, and the rows from 3 up to and
      // including 13 are laid out.
      top = view->min_y - view->origin_y;
      bottom = view->max_y - view->origin_y;
    }
    const auto row_at = [&](float y) {
      // The clamp comes before the cast, since casting a negative or too large float to an
      // unsigned integer is undefined. A point above the content gives row 0, and one below it
      // gives `count`.
      return static_cast<std::size_t>(std::clamp(std::floor(y / ROW), 0.0F, static_cast<float>(count)));
    };
    const std::size_t first = row_at(top);
    // The + 1 takes in the row that the bottom edge falls in, as `last` is exclusive. The outer
    // `max` keeps `last - first` from wrapping round when the view lies past the content.
    const std::size_t last = std::max(first, std::min(count, row_at(bottom) + 1));
    const float width = ui.available_width();
    // The two spaces and the rows between them always add up to `count` * `ROW`, so the scroll
    // range does not change with the rows in view.
    if (first > 0) ui.allocate_space({width, static_cast<float>(first) * ROW});
    for (std::size_t i = first; i < last; ++i) {
      const auto [rect, response] = ui.allocate_exact_size({width, ROW}, gui::Sense::hover());
      ui.painter().rect_filled(rect, gui::CornerRadius{}, i % 2 == 0 ? gui::Color32{236, 240, 246, 255} : gui::Color32{255, 255, 255, 255});
      // The label gets a child of its own inside the space already allocated, so its text cannot
      // make the row higher than `ROW`.
      gui::UiBuilder b;
      b.max_rect = gui::Rect{{rect.min.x + 6.0F, rect.min.y + 2.0F}, {rect.max.x - 6.0F, rect.max.y - 2.0F}};
      gui::Ui cell = ui.new_child(std::move(b));
      cell.label(fmt::format("Row {}", i));
    }
    shown = last - first;
    if (last < count) ui.allocate_space({width, static_cast<float>(count - last) * ROW});
  }
};

// What one run of the body does besides the engine's own steps.
struct Step {
  std::function<void(const gui::Context&)> before{};              // before `read`
  std::function<void(BodyHooks&, const StepCx&)> update{};         // as the update hook would
  bool measure_first = false;                                      // a measuring run reads first
};

// A scrolled body in a page, run in the run driver's order.
struct Scene {
  tovrin_ui_testing::Harness h;
  ContainerProps props;
  Rows rows;
  // Made anew by each run and kept after the frame for the tests to read. Offsets live on from
  // pass to pass through the memory stage, not through this object.
  std::unique_ptr<BodyHooks> hooks;
  runtime::keys::intents::Intents intents;
  gui::FullOutput output;
  // Counts passes rather than frames: when a pass is discarded, its frame runs the body again and
  // adds one more.
  int runs = 0;

  explicit Scene(ContainerProps p, std::size_t count = 0) : props(std::move(p)) { rows.count = count; }

  // The order matters: `read` brings in the kept offsets and the pass's input, `update` may change
  // them or queue more, the content runs at the result, and `settle` and `record` put the outcome
  // on the stage before it is written back.
  void run(const gui::Context& ctx, const Step& step) {
    ++runs;
    if (step.before) step.before(ctx);
    hooks = BodyHooks::of(rows, props);
    runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
    gui::UiBuilder b;
    b.kind(gui::UiKind::CentralPanel);
    b.max_rect = VIEW;
    gui::Ui page(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("scroll page")}, gui::Id::make("scroll page"), b);
    const runtime::env::Env env = runtime::env::Env::of(page);
    const ReadCx read{&ctx, BODY, &stage, &env};
    // The measuring run reads through hooks of its own, which are then dropped. It shares the
    // stage and the context with the real `read` that follows, so input it took would be lost to
    // that one.
    if (step.measure_first) runtime::measure::measuring(ctx, [&] { BodyHooks::of(rows, props)->read(read); });
    hooks->read(read);

    StepCx cx;
    cx.ctx = &ctx;
    cx.id = BODY;
    cx.stage = &stage;
    cx.intents = &intents;
    // The hooks are new and have been through `read` alone at this point, so a `jumped` flag seen
    // by the update step means that this pass's `read` took a queued jump.
    if (step.update) step.update(*hooks, cx);

    BodyRun in;
    in.rect = VIEW;
    in.id = BODY;
    in.layout = &props.layout;
    in.scope = &env;
    in.scroll = props.scroll;
    in.shown = true;
    layout::body::RunCallback children(rows);
    BarsOut bars;
    hooks->run_body(in, page, VIEW, children, bars, [](gui::Ui&) {});
    hooks->body_view = {hooks->scroll.view_known, hooks->scroll.view};  // what the parts step keeps

    const SettleCx settle{&cx, &env, nullptr, nullptr};
    hooks->settle(settle);
    hooks->record(stage, ctx, BODY);
    // The taker is registered after `read`, so a wheel turn can find this body from a later pass
    // on. The tests run a frame or more before the first wheel event for that reason.
    runtime::wheel::Taker taker;
    taker.owner = BODY;
    taker.rect = {{VIEW.min.x, VIEW.min.y}, {VIEW.max.x, VIEW.max.y}};
    taker.vertical = taker.horizontal = true;
    taker.scrolls = true;
    runtime::wheel::register_taker(ctx, taker);
    // Last, and it consumes the stage. Without it the offsets staged in this run would not be
    // there for the next `read`.
    std::move(stage).write_back();
  }

  // The clock moves 16 ms before each frame. The output is kept, because `repaint_after` reads the
  // repaint delay from it.
  gui::FullOutput frame(const Step& step = {}, std::vector<gui::Event> events = {}) {
    h.advance(0.016);
    output = h.frame([&](const gui::Context& ctx) { run(ctx, step); }, std::move(events));
    return output;
  }

  double y() const { return hooks->scroll.y; }
  double x() const { return hooks->scroll.x; }
  // Looks at the kept scroll state in a frame of its own that neither runs the body nor writes the
  // stage back. `y()` and `x()` therefore still tell of the last real run afterwards.
  scroll::ScrollState slot() {
    scroll::ScrollState out;
    h.frame([&](const gui::Context& ctx) {
      runtime::memory::MemoryStage stage(ctx, BODY, BODY, true);
      out = stage.slot<runtime::memory::KEPT, scroll::ScrollState>(scroll::scroll_state_key(BODY));
    });
    return out;
  }
  double repaint_after() const {
    return std::chrono::duration<double>(output.viewport_output.at(gui::ViewportId::ROOT).repaint_delay).count();
  }
};

// The move comes first, so that the pointer is inside `VIEW` when the wheel turns. Amounts are in
// points and carry over one to one: a `dy` of -120 raises the offset by 120.
std::vector<gui::Event> wheel(float dy, float dx = 0.0F) {
  return {gui::event::PointerMoved{{150, 100}}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {dx, dy}}};
}

// The farthest vertical offset: 41 rows give 41 * 20 - 200 = 620. With fewer than ten rows the
// result would be negative, so it serves for lists that fill the view.
double most(std::size_t rows) { return static_cast<double>(rows) * ROW - VIEW.height(); }

// ---- The scrolled run ----

TEST(BodyScrolledRun, TenThousandRowsMoveByWheelPageDownDragAndJump) {
  Scene s(scrolled(), 10000);
  s.frame();
  s.frame();
  EXPECT_EQ(s.y(), 0.0);
  EXPECT_LE(s.rows.shown, 12U) << "only the rows in view are laid out";
  EXPECT_EQ(s.hooks->scroll.content.y, 10000 * ROW);

  s.frame({}, wheel(-120.0F));
  EXPECT_EQ(s.y(), 120.0) << "the wheel turned toward the user scrolls forward";
  s.frame({}, wheel(60.0F));
  EXPECT_EQ(s.y(), 60.0);

  // The move is queued before `read`, so the pass that follows in the same frame already acts on
  // it.
  s.frame({[](const gui::Context& ctx) {
    steps::scroll_owner::queue_move(ctx, BODY, {tovrin_behavior::intent::NavMove::PageDown, {}});
  }});
  EXPECT_NEAR(s.y(), 60.0 + VIEW.height(), 1.0) << "Page Down moves about one view";
  const double after_page = s.y();

  // A bar drag reaches the body as a queued jump in the pass the update step ran.
  s.frame({{}, [](BodyHooks& hooks, const StepCx& cx) {
    // A pass whose `read` has taken the jump must not queue it again.
    if (hooks.jumped) return;
    hooks.bar_drag = true;
    scroll::queue_jump(*cx.ctx, BODY, {0.0, 100000.0});
  }});
  EXPECT_EQ(s.y(), 100000.0);
  EXPECT_GT(s.y(), after_page);

  s.frame({[](const gui::Context& ctx) { scroll::queue_jump(ctx, BODY, {0.0, 1e9}); }});
  // 1e9 is cut to 10000 * 20 - 200 = 199800.
  EXPECT_EQ(s.y(), most(10000)) << "a jump past the end stops at the end";
  s.frame({[](const gui::Context& ctx) {
    steps::scroll_owner::queue_move(ctx, BODY, {tovrin_behavior::intent::NavMove::Home, {}});
  }});
  EXPECT_EQ(s.y(), 0.0);
  EXPECT_EQ(s.slot().y, 0.0) << "settle wrote the offsets back";
}

// One scrolled run of a body in a page of `view`, in the second frame of a fresh harness.
struct ScrolledRun {
  Scroll scroll{};
  gui::Rect view = VIEW;
  gui::Vec2 last_content{};  // what the last pass's content took
  bool last_bar = false;     // the last pass reserved a vertical bar
  float strip_depth = 0.0F;
  double offset_x = 0.0;
  gui::Vec2 children{10, 10};  // what the children take
  bool shown = true;
  float zoom = 1.0F;
};

struct ScrolledOut {
  gui::Rect view{};
  BarsOut bars{};
  gui::Vec2 outer{};
  bool remeasure = false;
  float thickness = 0.0F;           // of the idle scroll bar's thumb
  std::optional<float> origin_x{};  // the children's content origin
};

// Calls `run_scrolled` by itself, without `read` or `settle`. What an earlier pass would have
// left, such as the content size, the strip depth and the view, is put into the hooks by hand, so
// a case can pair a past with a present that does not match it.
ScrolledOut scrolled_run(const ScrolledRun& r) {
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(r.zoom);
  h.frame([](const gui::Context&) {});
  ScrolledOut out;
  h.frame([&](const gui::Context& ctx) {
    BodyHooks hooks;
    hooks.props = std::make_shared<const ContainerProps>(scrolled(r.scroll));
    hooks.scroll.last_content = r.last_content;
    hooks.scroll.strip_depth = r.strip_depth;
    hooks.scroll.x = r.offset_x;
    gui::UiBuilder b;
    b.max_rect = r.view;
    gui::Ui page(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("run page")}, gui::Id::make("run page"), b);
    const runtime::env::Env env = runtime::env::Env::of(page);
    // Taken from the theme in use, so the expectations compare against this value and not against
    // a fixed number.
    out.thickness = style::paint::scroll_bar_look_of(*env.inherited().tokens->tokens).thumb_thickness.rest;
    // The view as the earlier pass left it, narrower by one bar if that pass reserved one.
    hooks.scroll.view = {r.view.min, {r.view.max.x - (r.last_bar ? out.thickness : 0.0F), r.view.max.y}};
    BodyRun in;
    in.id = BODY;
    in.layout = &hooks.props->layout;
    in.scope = &env;
    in.scroll = hooks.props->scroll;
    in.shown = r.shown;
    auto children = [&](gui::Ui& ui) {
      // `origin_x` stays empty when the children find no view facts, which differs from an origin
      // of zero.
      if (const auto view = layout::facts::view(*runtime::env::Env::of(ui))) out.origin_x = view->origin_x;
      ui.allocate_space(r.children);
    };
    layout::body::RunCallback callback(children);
    out.outer = hooks.run_scrolled(in, page, r.view, callback, out.bars).second;
    out.view = hooks.scroll.view;
    out.remeasure = hooks.scroll.remeasure;
  });
  return out;
}

TEST(BodyScrolledRun, BarsAndStripsReserveOnlyForContentMoreThanHalfAPointOverTheView) {
  // The reservation is made from `last_content`, while the need is judged from what the children
  // take now, 200.6 in a view of 200. Where the past said 200.4 or 190, the view keeps its full
  // width although a bar is needed, and the run asks to be measured again.
  const gui::Vec2 over{10, VIEW.height() + 0.6F};  // this pass's content needs a bar
  struct Case {
    const char* name;
    ScrolledRun run;
    bool bar;                           // the view loses a bar's width
    std::optional<gui::Rect> view{};    // else VIEW less the bar
    bool bar_needed = true;             // the bars out record
    std::optional<float> outer_y{};
  };
  const Case cases[] = {
      {"0.4 over: no bar, and measured again", {.last_content = {VIEW.width(), VIEW.height() + 0.4F}, .children = over, .shown = false}, false},
      {"0.6 over: a bar", {.last_content = {VIEW.width(), VIEW.height() + 0.6F}, .last_bar = true, .children = over, .shown = false}, true},
      {"shorter: no bar, and measured again", {.last_content = {VIEW.width(), VIEW.height() - 10.0F}, .children = over, .shown = false}, false},
      // A view 30 high with a strip depth of 16: strips of a third, 10, and no vertical bar.
      {"strips",
       {.scroll = Scroll{.bars = Bars::Strips}, .view = {{0, 0}, {100, 30}}, .last_content = {100, 500}, .strip_depth = 16.0F,
        .children = {10, 500}},
       false, gui::Rect{{0, 10}, {100, 20}}, false, 30.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScrolledOut out = scrolled_run(c.run);
    const gui::Rect want = c.view.value_or(gui::Rect{VIEW.min, {VIEW.max.x - (c.bar ? out.thickness : 0.0F), VIEW.max.y}});
    EXPECT_EQ(out.view, want);
    // The bar that this pass's content needs is recorded even when its width was not reserved, so
    // the first and third cases expect a thickness here beside a view of full width.
    EXPECT_EQ(out.bars.vertical, c.bar_needed ? out.thickness : 0.0F);
    // Strips take no width for a vertical bar, so the test makes no claim about `remeasure` for
    // them.
    if (c.run.scroll.bars != Bars::Strips) {
      EXPECT_EQ(out.remeasure, !c.bar) << "a wrong reservation asks to measure again";
    }
    if (c.outer_y) {
      EXPECT_EQ(out.outer.y, *c.outer_y);
    }
  }
}

// At zoom 1 an offset of 10.3 snaps to 10 whole pixels. At zoom 2 it is 20.6 pixels, which snaps
// to 21, or 10.5 points. Both already lie on the grid of 1/32. The origin is the offset with its
// sign turned, and a NaN offset counts as zero.
TEST(BodyScrolledRun, OffsetsSnapToPhysicalPixelsThenTheThirtySecondGrid) {
  const struct {
    float zoom;
    double offset;
    float origin;
  } cases[] = {{1.0F, 10.3, -10.0F}, {2.0F, 10.3, -10.5F}, {2.0F, NaN, 0.0F}};
  for (const auto& c : cases) {
    // Children 1000 wide in a view of 300 can scroll to 700, so an offset of 10.3 is in range and
    // the snapping alone changes it.
    const ScrolledOut out = scrolled_run(
        {.scroll = Scroll{.axes = Axes::Horizontal}, .offset_x = c.offset, .children = {1000, 10}, .zoom = c.zoom});
    EXPECT_EQ(out.origin_x, c.origin) << c.zoom << " " << c.offset;
  }
}

TEST(BodyScrolledRun, AScaledBodyRunsInItsOwnLayerAboutItsPoint) {
  for (const bool shown : {true, false}) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      ContainerProps p;
      // Half size about the point (100, 40): that point stays where it is, and one 40 points to
      // its right would be drawn 20 points to its right.
      p.transform = container::Transform{0.5F, 100.0F, 40.0F};
      BodyHooks hooks;
      hooks.props = std::make_shared<const ContainerProps>(p);
      gui::UiBuilder b;
      b.max_rect = VIEW;
      const gui::LayerId page_layer{gui::Order::Middle, gui::Id::make("scaled page")};
      gui::Ui page(ctx, page_layer, gui::Id::make("scaled page"), b);
      const runtime::env::Env env = runtime::env::Env::of(page);
      BodyRun in;
      in.id = BODY;
      in.layout = &p.layout;
      in.scope = &env;
      in.shown = shown;
      in.transform = p.transform;
      std::optional<gui::LayerId> layer;
      auto child = [&](gui::Ui& ui) {
        // Noted from inside the children's callback, since the layer the content runs in is not
        // among the results of `run_transformed`.
        layer = ui.layer_id();
        ui.allocate_space({40, 20});
      };
      layout::body::RunCallback children(child);
      BarsOut bars;
      const auto [measured, extent] = hooks.run_transformed(in, page, VIEW, children, bars, [](gui::Ui&) {});
      // The extent is the child's own height, not the halved one.
      EXPECT_EQ(extent.y, 20.0F);
      ASSERT_TRUE(layer);
      EXPECT_EQ(layer->id == page_layer.id, !shown) << "a sizing pass stays in its parent's layer";
      if (shown) {
        const auto t = runtime::toolkit::areas::transform_of(ctx, *layer);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->scaling, 0.5F);
        EXPECT_EQ(t->apply(gui::Pos2{100, 40}), (gui::Pos2{100, 40})) << "scaled about the point";
      }
    });
  }
}

// ---- Read ----

TEST(BodyRead, AMeasuringRunPeeksTheWheelSoTheRealRunStillGetsIt) {
  Scene s(scrolled(), 100);
  s.frame();
  s.frame();
  // If the measuring `read` took the wheel turn, the real one would find nothing and y would stay
  // at 0.
  s.frame({.measure_first = true}, wheel(-40.0F));
  EXPECT_EQ(s.y(), 40.0);
}

TEST(BodyRead, AFollowingBodyStaysAtTheEndAsRowsArriveAndAWheelTurnWins) {
  // Five rows are 100 points high, less than the view, so following starts from a body that cannot
  // scroll yet.
  Scene s(scrolled(Scroll{.follow_end = true}), 5);
  s.frame();
  // The offsets wanted are 200, 600 and 620, reached in the same frame in which the rows arrive.
  for (std::size_t rows : {20U, 40U, 41U}) {
    s.rows.count = rows;
    s.frame();
    EXPECT_EQ(s.y(), most(rows)) << rows << " rows";
  }
  // Rows arrive and the wheel turns in the same frame. The turn counts from the old end, 620 - 100
  // = 520, and not from the new end at 1000.
  s.rows.count = 60;
  s.frame({}, wheel(100.0F));
  EXPECT_EQ(s.y(), most(41) - 100.0) << "the wheel turn of the pass wins over following";
  s.rows.count = 80;
  s.frame();
  s.frame();
  EXPECT_EQ(s.y(), most(41) - 100.0) << "scrolled away from the end, the body stays";
  // Reaching the end through a key move turns following on again: the ten rows added afterwards
  // carry the offset on to 90 * 20 - 200 = 1600.
  s.frame({[](const gui::Context& ctx) {
    steps::scroll_owner::queue_move(ctx, BODY, {tovrin_behavior::intent::NavMove::End, {}});
  }});
  s.rows.count = 90;
  s.frame();
  s.frame();
  EXPECT_EQ(s.y(), most(90)) << "back at the end, it follows again";
}

TEST(BodyRead, AnOverlayShownThisPassStartsAtTheTop) {
  for (const bool layer : {false, true}) {
    Scene s(scrolled(), 100);
    s.frame();
    s.frame({[](const gui::Context& ctx) { scroll::queue_jump(ctx, BODY, {0.0, 300.0}); }});
    ASSERT_EQ(s.y(), 300.0);
    // The same body, now in a layer the overlay runtime has not seen appear.
    if (layer) s.props.with_mount(mount::Mount::layer(overlay::props::Overlay{}));
    s.frame();
    EXPECT_EQ(s.y(), layer ? 0.0 : 300.0) << layer;
    // The reset has to reach the kept state too, or the next `read` would bring 300 back.
    EXPECT_EQ(s.slot().y, layer ? 0.0 : 300.0) << layer;
  }
}

TEST(BodyRead, OpenSlotInitialValueAndAnimatedClosing) {
  tovrin_ui_testing::Harness h;
  ContainerProps p;
  p.with_open({.initially = false, .animated = true});
  // One frame of `read` on new hooks, 0.05 s after the one before. `before` works on the same
  // stage, so a change it makes to the open slot is seen by the `read` in that pass, and
  // `write_back` carries it to the next call.
  auto read = [&](const std::function<void(runtime::memory::MemoryStage&)>& before = {}) {
    BodyHooks hooks;
    hooks.props = std::make_shared<const ContainerProps>(p);
    h.advance(0.05);
    h.frame([&](const gui::Context& ctx) {
      runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
      if (before) before(stage);
      const runtime::env::Env env = runtime::env::Env::of_root(ctx);
      hooks.read({&ctx, BODY, &stage, &env});
      std::move(stage).write_back();
    });
    return hooks;
  };
  BodyHooks first = read();
  EXPECT_FALSE(first.open_wanted) << "an unset slot takes the initial value";
  EXPECT_FALSE(first.shown);
  read([](runtime::memory::MemoryStage& stage) {
    EXPECT_EQ(open_state::open_slot(stage, BODY, nullptr), open_state::OpenState::closed()) << "and keeps it";
    open_state::open_slot(stage, BODY, nullptr) = open_state::OpenState::open();
  });
  // 40 frames of 0.05 s are two seconds, time for the opening animation to finish.
  for (int i = 0; i < 40; ++i) read();
  BodyHooks opened = read();
  EXPECT_EQ(opened.progress, 1.0F);
  BodyHooks closing = read([](runtime::memory::MemoryStage& stage) {
    open_state::open_slot(stage, BODY, nullptr) = open_state::OpenState::closed();
  });
  // The slot says closed while the animation still has a way to go. The body must go on being
  // shown meanwhile, or it would vanish at once instead of closing step by step.
  EXPECT_TRUE(closing.shown) << "just closed, still shown";
  EXPECT_TRUE(closing.closing);
  EXPECT_GT(closing.progress, 0.0F);
  // The count bounds the loop, so an animation that never ended would fail the checks below rather
  // than hang the test.
  for (int i = 0; i < 40 && closing.shown; ++i) closing = read();
  EXPECT_FALSE(closing.shown);
  EXPECT_FALSE(closing.closing);
  EXPECT_EQ(closing.progress, 0.0F);
}

// ---- Settle ----

TEST(BodySettle, APendingCloseWithoutAReasonReportsACascadeTheFirstReasonWinsAndAnOpeningHostDropsIt) {
  using runtime::overlay::CloseReason;
  // `reported` and `output` can differ. With `Activated` already in the output and no pending
  // reason, the popup runtime still hears `Cascade`, while the output keeps `Activated`. When the
  // host opened the body in this pass, both stay empty although a close was pending.
  const struct {
    const char* name;
    std::optional<CloseReason> pending;
    std::optional<CloseReason> output_before;
    std::optional<CloseReason> reported;  // to the popup runtime; none: nothing closed
    std::optional<CloseReason> output;
    bool layer = true;  // the popup runtime knows the body's layer
    bool opened_by_host = false;
  } cases[] = {
      {"no reason", std::nullopt, std::nullopt, CloseReason::Cascade, CloseReason::Cascade},
      {"a pending reason", CloseReason::PressOutside, std::nullopt, CloseReason::PressOutside, CloseReason::PressOutside},
      {"an output that has its reason", std::nullopt, CloseReason::Activated, CloseReason::Cascade, CloseReason::Activated},
      {"no layer: the open slot", std::nullopt, std::nullopt, CloseReason::Cascade, CloseReason::Cascade, false},
      {"the host opened the body this pass", CloseReason::PressOutside, std::nullopt, std::nullopt, std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      BodyHooks hooks;
      hooks.props = std::make_shared<const ContainerProps>(ContainerProps{});
      hooks.pending_close = true;
      hooks.opened_by_host = c.opened_by_host;
      hooks.close_reason = c.pending;
      // This makes the popup runtime know the body as a layer. Without it, closing goes through
      // the body's open slot, which the last branch checks.
      if (c.layer) overlay::popups::with(ctx, [](overlay::popups::Popups& p) { p.add_layer(BODY, true); });
      runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
      StepCx cx;
      cx.ctx = &ctx;
      cx.id = BODY;
      cx.stage = &stage;
      std::optional<CloseReason> output = c.output_before;
      // The last member points to the caller's close reason, which `settle` fills when it is still
      // empty.
      hooks.settle({&cx, nullptr, nullptr, &output});
      // A case that reports no reason is one in which nothing closed, so the open state wanted
      // follows from the table.
      const bool closed = c.reported.has_value();
      EXPECT_EQ(hooks.open_wanted, !closed);
      // The request is used up either way, also when the opening host overrides it, so it cannot
      // close the body later.
      EXPECT_FALSE(hooks.pending_close);
      EXPECT_EQ(hooks.open_written, hooks.open_wanted) << "written back";
      EXPECT_EQ(output, c.output);
      if (c.layer) {
        EXPECT_EQ(overlay::popups::take_layer_reason(ctx, BODY), c.reported);
        EXPECT_EQ(open_state::open_slot(stage, BODY, nullptr), open_state::OpenState::undecided()) << "the popups own the state";
      } else {
        EXPECT_EQ(open_state::open_slot(stage, BODY, nullptr), open_state::OpenState::closed()) << "written to the open slot";
      }
      std::move(stage).write_back();
    });
  }
}

TEST(BodySettle, IdleFramesAskNoRepaintAndNoDiscard) {
  Scene s(scrolled(), 10000);
  s.frame();
  s.frame();
  s.frame({}, wheel(-300.0F));
  s.h.advance(1.0);  // past the wheel's latch
  for (int i = 0; i < 3; ++i) s.frame();
  // Taken after the idle frames, so the comparison covers a single frame: one more run means that
  // its pass was not discarded and repeated.
  const int runs = s.runs;
  s.frame();
  EXPECT_EQ(s.runs, runs + 1) << "one pass, no discard";
  // The frames are 16 ms apart, so a request for steady repainting would show here as a delay far
  // below one second.
  EXPECT_GT(s.repaint_after(), 1.0) << "no repaint asked";
  EXPECT_EQ(s.y(), 300.0);
}

// ---- Rows handing keys and reveals to their body ----

// A focusable row that uses no arrow key itself.
struct FocusRow : Component<FocusRow>, steps_fixture::Styled {
  static constexpr TypeFacts FACTS{.type_name = "body_scroll_test::FocusRow", .role = gui::access::Role::Window};
  gui::Vec2 measure(MeasureCx<FocusRow>&) const { return {280.0F, ROW}; }
  tovrin_behavior::sense::Sense sense() const {
    return tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::FOCUS;
  }
};

TEST(BodyScrollOwner, ARowsUnusedMovesReachItsBodyAndAFocusRequestRevealsTheRow) {
  constexpr std::size_t COUNT = 30;
  // Ids built from the index let the test name a row from outside the list. The 30 rows are 600
  // points high, so the offset can go up to 400.
  const auto row = [](std::size_t i) { return BODY.with(std::uint64_t{i + 1}); };
  Scene s(scrolled());
  std::optional<gui::Id> ask;
  std::vector<steps::scroll_owner::QueuedMove> routed;  // what the rows left for the body in a pass
  s.rows.instead = [&](gui::Ui& ui) {
    // The exchange empties `ask`, so the request is made in one pass; asked again in later passes,
    // it could pull the view back to the row.
    if (ask) runtime::focus::request_now(ui.ctx(), runtime::focus::policy::bare(*std::exchange(ask, std::nullopt)));
    // As a list body's scope gives its rows: it scrolls them and takes the moves they leave.
    runtime::env::Env env = runtime::env::Env::of(ui);
    env.local_mut().room.scroll_owner = BODY;
    env.local_mut().room.fallback_owner = BODY;
    runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
      for (std::size_t i = 0; i < COUNT; ++i) (void)FocusRow{}.id(row(i)).show(ui);
    });
    // This look must leave the moves queued: the Page Down further down also passes through here,
    // and the body still turns a page by it.
    routed = steps::scroll_owner::scroll_moves(ui.ctx(), BODY, true);
  };
  // The body is its rows' scroll owner, as its pass hooks make it.
  const Step owner{{}, [](BodyHooks& hk, const StepCx& cx) {
                     hk.scroll_owner = true;
                     hk.owner_view = VIEW;
                     hk.updated(cx, {});
                   }};
  // Rows queue moves and reveals while the content runs, which is after the body's `read`. Several
  // frames give them time to reach the body and the offset time to come to rest.
  const auto settle = [&] {
    for (int i = 0; i < 4; ++i) s.frame(owner);
  };
  settle();
  ask = row(0);
  settle();
  EXPECT_EQ(s.y(), 0.0) << "the first row is in view already";

  s.frame(owner, {steps_fixture::key(gui::Key::ArrowDown)});
  ASSERT_EQ(routed.size(), 1U) << "the Down the row left reaches its body";
  EXPECT_EQ(routed[0].move, tovrin_behavior::intent::NavMove::Down);
  s.frame(owner);
  EXPECT_TRUE(routed.empty()) << "the body took it";
  EXPECT_EQ(s.y(), 0.0) << "a body scrolls by pages, not by arrows";

  s.frame(owner, {steps_fixture::key(gui::Key::PageDown)});
  settle();
  EXPECT_EQ(s.y(), VIEW.height()) << "a Page Down the row left turns the body a page";

  ask = row(25);
  settle();
  const double top = 25.0 * ROW;
  EXPECT_LE(s.y(), top) << "the row's top is in view";
  // Row 25 covers 500 .. 520, so an offset from 320 to 500 shows it whole, and the list's end
  // allows up to 400. The test leaves open where in that range the body stops.
  EXPECT_GE(s.y() + VIEW.height(), top + ROW) << "and so is its bottom";
  ask = row(2);
  settle();
  EXPECT_EQ(s.y(), 2.0 * ROW) << "revealed upward: its top meets the view's top";
}

// ---- Bad input ----

// An update step that hands the body an assistive "set scroll offset" to (x, y) once.
std::function<void(BodyHooks&, const StepCx&)> set_offset(double x, double y) {
  // `x` and `y` are captured by value, since the returned function runs after this call has ended.
  // The `jumped` check keeps a pass that has already taken the jump from queueing it again.
  return [x, y](BodyHooks& hooks, const StepCx& cx) {
    if (hooks.jumped) return;
    // Starts at the present offset. When `access_scroll` refuses the data, as it does for a NaN in
    // either number, the jump queued below leads to where the body already is.
    std::pair<double, double> at{hooks.scroll.x, hooks.scroll.y};
    using tovrin_behavior::intent::AccessData;
    using tovrin_behavior::intent::Intent;
    cx.intents->items.push_back(
        {Intent{Intent::Access{{std::nullopt, runtime::toolkit::access_actions::SET_SCROLL_OFFSET,
                                AccessData{AccessData::SetScrollOffset{x, y}}}}},
         false});
    hooks.access_scroll(hooks.props->scroll, false, at, *cx.intents);
    scroll::queue_jump(*cx.ctx, BODY, {at.first, at.second});
  };
}

TEST(BodyScrollInput, NotANumberAndHugeInputKeepOffsetsFiniteAndInRange) {
  const struct {
    const char* name;
    std::vector<gui::Event> events;
    std::function<void(const gui::Context&)> before;
    std::function<void(BodyHooks&, const StepCx&)> update;
  } cases[] = {
      {"NaN wheel", wheel(std::numeric_limits<float>::quiet_NaN()), {}, {}},
      {"infinite wheel", wheel(-std::numeric_limits<float>::infinity()), {}, {}},
      {"huge wheel", wheel(-3e38F, 3e38F), {}, {}},
      {"NaN jump", {}, [](const gui::Context& ctx) { scroll::queue_jump(ctx, BODY, {NaN, NaN}); }, {}},
      {"infinite jump", {}, [](const gui::Context& ctx) { scroll::queue_jump(ctx, BODY, {-INF, INF}); }, {}},
      {"NaN set offset", {}, {}, set_offset(NaN, 1e308)},
      {"huge set offset", {}, {}, set_offset(-1e308, 1e308)},
  };
  for (const auto& c : cases) {
    // Scrolling on both axes, so that a bad number in x is put to the same test as one in y.
    Scene s(scrolled(Scroll{.axes = Axes::Both}), 1000);
    s.frame();
    s.frame();
    s.frame({c.before, c.update}, c.events);
    // A second frame without input reads back what the first one kept, so a bad value that had got
    // into memory would show up here.
    s.frame();
    EXPECT_TRUE(std::isfinite(s.x()) && std::isfinite(s.y())) << c.name;
    EXPECT_GE(s.y(), 0.0) << c.name;
    // The `max` covers content smaller than the view, where the one allowed offset is 0 and the
    // difference alone would be negative.
    EXPECT_LE(s.y(), std::max<double>(s.hooks->scroll.content.y - s.hooks->scroll.view.height(), 0.0)) << c.name;
    EXPECT_GE(s.x(), 0.0) << c.name;
    EXPECT_LE(s.x(), std::max<double>(s.hooks->scroll.content.x - s.hooks->scroll.view.width(), 0.0)) << c.name;
    const scroll::ScrollState kept = s.slot();
    EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y)) << c.name;
  }
}

// ---- Assistive scroll actions ----

TEST(BodyAccessScroll, PagesClampAtBothEndsAndSetOffsetTakesAnyFinitePoint) {
  namespace actions = runtime::toolkit::access_actions;
  using tovrin_behavior::intent::AccessData;
  BodyHooks hooks;
  hooks.props = std::make_shared<const ContainerProps>(scrolled(Scroll{.axes = Axes::Both}));
  // The farthest offsets here are 250 - 100 = 150 across and 120 - 50 = 70 down, and a page is 100
  // across and 50 down.
  hooks.scroll.view = {{0, 0}, {100, 50}};
  hooks.scroll.view_known = true;
  hooks.scroll.content = {250, 120};
  // One intent that nobody has taken yet; the flag beside it is what `access_scroll` sets when it
  // takes it.
  const auto request = [](std::uint8_t action, std::optional<AccessData> data = {}) {
    runtime::keys::intents::Intents in;
    in.items.push_back({tovrin_behavior::intent::Intent{tovrin_behavior::intent::Intent::Access{{std::nullopt, action, data}}},
                        false});
    return in;
  };
  // From 60 a page down would reach 110 and stops at 70. Right to left, `SCROLL_RIGHT` lowers the
  // offset and `SCROLL_LEFT` raises it. A set offset is passed on as given, even {900, -5}, which
  // lies outside the content; with a NaN or without data the old point stays.
  const struct {
    std::uint8_t action;
    std::pair<double, double> from;
    std::pair<double, double> to;
    bool rtl = false;
    std::optional<AccessData> data{};
  } cases[] = {
      {actions::SCROLL_UP, {0, 0}, {0, 0}},
      {actions::SCROLL_DOWN, {0, 0}, {0, 50}},
      {actions::SCROLL_DOWN, {0, 60}, {0, 70}},
      {actions::SCROLL_RIGHT, {0, 0}, {100, 0}},
      {actions::SCROLL_RIGHT, {100, 0}, {0, 0}, true},
      {actions::SCROLL_LEFT, {0, 0}, {100, 0}, true},
      {actions::SET_SCROLL_OFFSET, {0, 0}, {900, -5}, false, AccessData{AccessData::SetScrollOffset{900, -5}}},
      {actions::SET_SCROLL_OFFSET, {3, 4}, {3, 4}, false, AccessData{AccessData::SetScrollOffset{NaN, 5}}},
      {actions::SET_SCROLL_OFFSET, {3, 4}, {3, 4}},
  };
  for (const auto& c : cases) {
    auto in = request(c.action, c.data);
    auto at = c.from;
    // A scroll action counts as handled even when the offset stays the same, as with `SCROLL_UP`
    // at the top.
    EXPECT_TRUE(hooks.access_scroll(hooks.props->scroll, c.rtl, at, in)) << int(c.action);
    EXPECT_EQ(at, c.to) << int(c.action) << " from " << c.from.first << "," << c.from.second;
    EXPECT_TRUE(in.items.front().second) << "taken";
  }
  auto click = request(0);
  std::pair<double, double> at{1, 1};
  EXPECT_FALSE(hooks.access_scroll(hooks.props->scroll, false, at, click)) << "other actions stay for others";
  EXPECT_FALSE(click.items.front().second);
}

// ---- Record ----

TEST(BodyRecord, AFollowingBodyWhoseContentGrewAsksForAnotherPass) {
  // A change of 10 points in either direction asks for another pass, and one of 0.4 does not.
  // Neither does a change when the offset was moved in this pass or when the body does not follow
  // its end.
  const struct {
    float grew;
    bool follow;
    bool moved;
    bool discard;
  } cases[] = {{10.0F, true, false, true}, {-10.0F, true, false, true}, {0.4F, true, false, false},
               {10.0F, true, true, false}, {10.0F, false, false, false}};
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    // The first call puts down a height of 500 to compare with, and the second is the one checked.
    // `passes` goes above 1 when the frame's callback is run again, which is how a discarded pass
    // shows.
    auto record = [&](float measured, bool check) {
      int passes = 0;
      h.frame([&](const gui::Context& ctx) {
        ++passes;
        BodyHooks hooks;
        hooks.props = std::make_shared<const ContainerProps>(scrolled());
        hooks.scroll_measure = gui::Vec2{100, measured};
        hooks.scroll.follow_end = c.follow;
        hooks.scroll.moved = c.moved && check;
        runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
        hooks.record(stage, ctx, BODY);
        std::move(stage).write_back();
      });
      if (check) {
        EXPECT_EQ(passes > 1, c.discard) << c.grew << " " << c.follow << " " << c.moved;
      }
    };
    h.frame([](const gui::Context&) {});
    record(500.0F, false);
    record(500.0F + c.grew, true);
  }
}

TEST(BodyRecord, AtEndRegionsViewAndWindowMode) {
  // Content 500 high in a view of 200 ends at offset 300. 299.5 is half a point short and counts
  // as the end, 299.4 does not. Without a known view the body is not at its end, even at offset
  // 400.
  const struct {
    double y;
    bool kept;
    std::optional<bool> at_end;
  } ends[] = {{299.5, true, true}, {299.4, true, false}, {400.0, false, false}};
  for (const auto& e : ends) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      BodyHooks hooks;
      hooks.props = std::make_shared<const ContainerProps>(scrolled());
      // Offsets that did not move are not written, so the flag is needed for the state to be
      // recorded at all.
      hooks.scroll.moved = true;
      hooks.scroll.y = e.y;
      hooks.scroll.content = {100, 500};
      hooks.kept_view = {e.kept, {{0, 0}, {100, 200}}};
      runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
      hooks.record(stage, ctx, BODY);
      EXPECT_EQ((stage.slot<runtime::memory::KEPT, scroll::ScrollState>(scroll::scroll_state_key(BODY)).at_end), e.at_end)
          << e.y << " " << e.kept;
      std::move(stage).write_back();
    });
  }

  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    BodyHooks hooks;
    hooks.props = std::make_shared<const ContainerProps>(ContainerProps{});
    // The sizes of the regions a measuring run has swept. The header and the end column are left
    // unset, so nothing may be recorded for them.
    hooks.swept_footer = gui::Vec2{120, 30};  // a footer and the body's own end, no header
    hooks.swept_body_end = gui::Vec2{120, 12};
    hooks.window_mode.keyboard = window::WindowMode::Keyboard::Move;
    runtime::memory::MemoryStage stage(ctx, BODY, BODY, false);
    hooks.record(stage, ctx, BODY);
    EXPECT_EQ(stage.recall<scroll::BodyView>(scroll::body_view_key(BODY)), scroll::BodyView{})
        << "no scroll and no view: no view written";
    EXPECT_EQ(stage.staged(runtime::memory::SlotKey::of<runtime::memory::KEPT, scroll::ScrollState>(
                  scroll::scroll_state_key(BODY))),
              nullptr)
        << "offsets that did not move leave the scroll state alone";
    EXPECT_EQ((stage.slot<runtime::memory::KEPT, window::WindowMode>(scroll::window_mode_key(BODY)).keyboard),
              window::WindowMode::Keyboard::Move);
    std::move(stage).write_back();
  });
  // A second frame, so the sizes are read back from what the first one left in the layout memory.
  // A region that was not swept must read as absent, not as a size of zero.
  h.frame([&](const gui::Context& ctx) {
    // The keys a measuring run records the regions under, which the next measure reads.
    EXPECT_EQ(runtime::layout_memory::read(ctx, measure::footer_key(BODY)), (gui::Vec2{120, 30}));
    EXPECT_EQ(runtime::layout_memory::read(ctx, measure::body_end_key(BODY)), (gui::Vec2{120, 12}));
    EXPECT_EQ(runtime::layout_memory::read(ctx, measure::header_key(BODY)), std::nullopt);
    EXPECT_EQ(runtime::layout_memory::read(ctx, measure::end_key(BODY)), std::nullopt);
  });
}

}  // namespace
}  // namespace body_scroll_test
}  // namespace tovrin_ui_contract::contract::body
