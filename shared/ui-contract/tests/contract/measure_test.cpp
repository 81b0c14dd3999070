// The measure step and measuring runs: the size rules, what a size that shows nothing flags and logs,
// wrapping in a flowing row, the check of a kept layout within half a physical pixel, measuring runs
// that leave depth, ids and run markers as they found them, and child measures.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/containers.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_keymap/command.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"
#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"

namespace measure_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace sm = contract::steps::measure;
using contract::run::CallRoom;
using tovrin_ui_contract::style::look::StyleMetrics;
using tovrin_ui_testing::Harness;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
// Harness::logs selects lines by target, so these two strings must match what the contract logs
// under. The rerun target has a different prefix from the run target.
constexpr std::string_view RUN_TARGET = "tovrin_ui_contract::contract::run";
constexpr std::string_view RERUN_TARGET = "tovrin_ui::rerun";

// ---- A leaf whose sizes and style metrics a test sets ----

struct SizedStyle final : tovrin_ui_contract::style::look::StyleOf<SizedStyle> {
  // Copied from the style key. The override of metrics() hands it out, so a test's paddings and
  // minima reach the size rules through the style, as a real component's do.
  StyleMetrics m{};
  StyleMetrics metrics() const override { return m; }
};
struct SizedKey {
  StyleMetrics m{};
  friend bool operator==(const SizedKey&, const SizedKey&) = default;
};

// A leaf with two answers, 80 by 20 at ease and 40 by 40 at its least, so a test can tell from a
// width alone which kind of measure was made. Setting `own` replaces both answers.
struct Sized : contract::Component<Sized> {
  static constexpr contract::TypeFacts FACTS{.type_name = "measure_test::Sized", .role = gui::access::Role::Window};
  using Style = SizedStyle;
  using StyleKey = SizedKey;
  static tovrin_ui_contract::style::cache::Styled<SizedStyle> style(const SizedKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    SizedStyle s;
    s.m = k.m;
    return {s, false};
  }
  // The static style() can't see the component, so the metrics travel through the key: style_key()
  // copies them out, and style() copies them into the style.
  SizedKey style_key() const { return {metrics}; }

  StyleMetrics metrics{};
  gui::Vec2 natural{80.0F, 20.0F};  // at the offered width
  gui::Vec2 narrow{40.0F, 40.0F};   // the least size
  // A pointer, because show() consumes the component: the count has to live in the test, outside
  // the frame body.
  int* measures = nullptr;          // counts the measures made
  std::function<gui::Vec2(contract::MeasureCx<Sized>&)> own{};

  gui::Vec2 measure(contract::MeasureCx<Sized>& m) const {
    // Counted before `own` is consulted, so a measure answered by `own` counts too.
    if (measures != nullptr) ++*measures;
    if (own) return own(m);
    // Ideal, Width and Size rooms all get `natural`. A measure in a Width room of 50 still answers
    // 80 by 20, which the kept-layout cases below rely on.
    return m.call().kind == contract::run::RoomKind::Least ? narrow : natural;
  }
  void paint(gui::Ui& ui, contract::Cx<Sized>& cx) const {
    const gui::Rect r = cx.rect();
    // Inset by one unit on each side, so a leaf of 80 by 20 paints 78 by 18 and its edges stay
    // visible in a rendered image.
    ui.painter_mut().rect_filled(gui::Rect{{r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}}, gui::CornerRadius{},
                                 gui::Color32{40, 90, 160, 255});
  }
};

// One call can run `body` more than once, because a discarded pass is run again within the same
// frame. State captured by reference therefore has to be assigned or reset inside the body, unless
// the test means to count passes.
void in_frame(Harness& h, const std::function<void(gui::Ui&)>& body) {
  h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { body(ui); }); });
}

// A body strategy whose measuring run answers a fixed size, or what `on_measure` makes of it.
class ProbeBody final : public contract_probe::ProbeHooks {
 public:
  // Both the measuring run and the full pass answer this size, so a container's measured and shown
  // extents agree unless a test changes it.
  gui::Vec2 body{30.0F, 40.0F};
  contract::Shape as = contract::Shape::Body;
  contract::Shape shape() const override { return as; }
  // Starts as a do-nothing function, since calling an empty std::function would throw. A test
  // replaces it to look at the inputs or to nest further measuring.
  std::function<void(const contract::run::MeasuringInputs&)> on_measure = [](const contract::run::MeasuringInputs&) {};

  gui::Vec2 measured_extent(const contract::run::MeasuringInputs& in, contract::CxCore&) const override {
    // The hook runs before `body` is read, so a hook that changes `body` decides the answer of
    // that same run.
    on_measure(in);
    return body;
  }
  gui::Vec2 pass_extent() const override { return body; }
};

// The measure step of one component, run on its own with the given room.
contract::run::MeasureOutcome measure_alone(gui::Ui& ui, Sized w, contract::ShapeHooks& hooks,
                                            contract::run::MeasureRoom room = {},
                                            contract::Placement placement = contract::Placement::in_flow()) {
  // The holder is built on this slot, so the slot is declared first and outlives it.
  std::optional<Sized> slot(std::move(w));
  contract::Typed<Sized> holder(slot, hooks);
  // begin() comes first because the steps after it need its results: the id for the memory stage
  // and the shape for choosing the extent.
  const contract::run::Begun begun = contract::run::begin(holder, ui);
  runtime::memory::MemoryStage stage(ui.ctx(), begun.id, begun.id, false);
  contract::run::Look look;
  look.fill = holder.fills();
  // A leaf has no content of its own to add, so its extent is zero. Another shape gives the size
  // of its pass, 30 by 40 for a ProbeBody left as it is.
  const gui::Vec2 extent = begun.shape == contract::Shape::Leaf ? gui::Vec2{} : holder.pass_extent();
  auto out = sm::measure_step(holder, ui, placement, begun, look, room, extent, stage);
  // Written back once the step has finished with the stage. The call consumes the stage, so
  // nothing may use it afterwards.
  std::move(stage).write_back();
  return out;
}

// ---- Size rules ----

TEST(SizeFormula, PaddingsInsetMinimaPreferredWidthsAndNaNs) {
  StyleMetrics pads;
  // The first two are the horizontal paddings and the last two the vertical ones: 1 + 2 = 3 across
  // and 3 + 4 = 7 down.
  pads.pad = {1.0F, 2.0F, 3.0F, 4.0F};
  StyleMetrics mins;
  mins.min_width = 50.0F;
  mins.min_height = 30.0F;
  StyleMetrics ten;
  ten.min_width = 10.0F;
  StyleMetrics nan_min;
  nan_min.min_width = NaN;
  struct Case {
    const char* name;
    gui::Vec2 content;
    gui::Vec2 extent;
    StyleMetrics m;
    float inset;
    gui::Vec2 want;
  };
  // The first case adds up as content, extent, inset on two sides, then paddings: 10 + 2 + 2 + 3 =
  // 17 wide and 5 + 3 + 2 + 7 = 17 high. The NaN cases show that a NaN on either side of the
  // minimum drops out and the other number stands.
  const std::vector<Case> cases = {
      {"paddings and inset on both sides", {10, 5}, {2, 3}, pads, 1.0F, {10 + 2 + 2 + 3, 5 + 3 + 4 + 5}},
      {"minimum sizes raise", {10, 5}, {}, mins, 0.0F, {50, 30}},
      {"a NaN width gives the minimum", {NaN, 5}, {}, ten, 0.0F, {10, 5}},
      {"a NaN minimum leaves the width", {12, 5}, {}, nan_min, 0.0F, {12, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sm::size_formula(c.content, c.extent, c.m, c.inset), c.want) << c.name;
  }

  StyleMetrics least = mins;
  // The override replaces the minimum in width only. Content of 3 by 5 becomes 7 by 30, the height
  // still coming from min_height; without the override the width would be 50.
  least.least_width = 7.0F;
  EXPECT_EQ(sm::least_formula({3, 5}, least, 0.0F), (gui::Vec2{7, 30})) << "the least-width override bounds it";
  EXPECT_EQ(sm::least_formula({3, 5}, mins, 0.0F), (gui::Vec2{50, 30})) << "else the minimum width";

  StyleMetrics pref;
  // A preferred width raises the content's width, but no further than the offer. From 20, a
  // preference of 100 under an offer of 60 gives 60, while content already 120 wide stays at 120
  // although the offer is smaller.
  pref.preferred_width = 100.0F;
  EXPECT_EQ(sm::preferred(20.0F, pref, 60.0F), 60.0F) << "limited by the offer";
  EXPECT_EQ(sm::preferred(20.0F, pref, std::nullopt), 100.0F);
  EXPECT_EQ(sm::preferred(120.0F, pref, 60.0F), 120.0F) << "never lowers";
  EXPECT_EQ(sm::preferred(20.0F, pref, NaN), 100.0F) << "a NaN offer limits nothing";

  // The reverse of the size formula: what is left for content once the inset and paddings are
  // taken off. 100 - 2 - 3 leaves 95, and 2 - 2 - 3 would be -3, so it stops at 0.
  EXPECT_EQ(sm::content_width(100.0F, pads, 1.0F), 100.0F - 2.0F - 3.0F);
  EXPECT_EQ(sm::content_width(2.0F, pads, 1.0F), 0.0F);

  // The number wins on whichever side the NaN stands. std::max and std::min don't promise this:
  // std::max(NaN, 3) gives NaN because the comparison is false, so the argument order would
  // decide.
  EXPECT_EQ(sm::nan_max(NaN, 3.0F), 3.0F);
  EXPECT_EQ(sm::nan_max(3.0F, NaN), 3.0F);
  EXPECT_EQ(sm::nan_min(NaN, 3.0F), 3.0F);
  EXPECT_EQ(sm::nan_min(2.0F, 3.0F), 2.0F);

  // Zero and the limit of 32768 itself are accepted. One bad axis is enough to refuse a size,
  // whether it is too large, negative, NaN or infinite.
  for (gui::Vec2 s : {gui::Vec2{0, 0}, gui::Vec2{32768, 1}}) EXPECT_TRUE(sm::sane(s)) << s.x;
  for (gui::Vec2 s : {gui::Vec2{40000, 1}, gui::Vec2{1, -1}, gui::Vec2{NaN, 1}, gui::Vec2{1, INF}}) {
    EXPECT_FALSE(sm::sane(s)) << s.x << " " << s.y;
  }
}

// ---- The step ----

TEST(MeasureStep, SizesThatShowNothingAreFlaggedAndLoggedOnceASecond) {
  // Being flagged and being logged are separate results. A size of zero on both axes is flagged in
  // silence, while a leaf with a width but no height is flagged and logged as well.
  struct Case {
    const char* name;
    gui::Vec2 size;
    bool container;
    bool flagged;
    bool logged;
    contract::Shape shape = contract::Shape::Body;
  };
  // The shape changes the verdict for equal numbers: 100 by 0 is refused for a leaf and accepted
  // for a container. A collection may pass the height limit, as 194400 does, but its height must
  // still be finite.
  const std::vector<Case> cases = {
      {"nothing at all", {0, 0}, false, true, false},
      {"a leaf without height", {100, 0}, false, true, true},
      {"a container without height", {100, 0}, true, false, false},
      {"too wide", {40000, 10}, false, true, true},
      {"a container too tall", {10, 40000}, true, true, true},
      {"a collection taller than the limit: it builds only its view", {582, 194400}, true, false, false,
       contract::Shape::Collection},
      {"a collection of infinite height", {582, INF}, true, true, true, contract::Shape::Collection},
      {"a negative height", {10, -1}, false, true, true},
      {"NaN", {NaN, 10}, false, true, true},
      {"a plain size", {10, 10}, false, false, false},
  };
  for (const Case& c : cases) {
    // A new harness for each case, so the log counts start at zero and the once-a-second limit
    // can't carry over from the case before.
    Harness h;
    contract::run::MeasureOutcome out;
    in_frame(h, [&](gui::Ui& ui) {
      Sized w;
      w.natural = c.size;
      contract::LeafHooks leaf;
      ProbeBody body;
      body.body = c.size;
      body.as = c.shape;
      // The size has to come from the ProbeBody alone. The size rule adds content to extent, so
      // the default natural size would turn a body of 100 by 0 into 180 by 20 and hide the missing
      // height.
      if (c.container) w.natural = {};
      // The cast gives both branches one type. The conditional operator finds no common type
      // between a ProbeBody and a LeafHooks by itself.
      out = measure_alone(ui, std::move(w), c.container ? static_cast<contract::ShapeHooks&>(body) : leaf);
    });
    EXPECT_EQ(out.shows_nothing, c.flagged) << c.name;
    EXPECT_EQ(h.logs(RUN_TARGET).size(), c.logged ? 1U : 0U) << c.name;
    if (c.logged) {
      EXPECT_NE(h.logs(RUN_TARGET)[0].find("measure_test::Sized measured the size ["), std::string::npos)
          << h.logs(RUN_TARGET)[0];
    }
  }

  Harness h;
  // The fixed salt gives the leaf the same identity in each frame, so the three calls are repeats
  // of one leaf's complaint and not complaints of three leaves.
  const auto show = [&] {
    in_frame(h, [&](gui::Ui& ui) {
      Sized w;
      w.natural = {100, 0};
      (void)std::move(w).salt(1).show(ui);
    });
  };
  show();
  h.advance(0.5);
  show();
  EXPECT_EQ(h.logs(RUN_TARGET).size(), 1U) << "half a second later";
  // 0.5 + 0.6 puts this frame about 1.1 seconds after the first log line, past the limit, while
  // the frame before it fell inside.
  h.advance(0.6);
  show();
  EXPECT_EQ(h.logs(RUN_TARGET).size(), 2U) << "more than a second later";
}

TEST(MeasureStep, NaNAndInfiniteSizesNeverReachPlacement) {
  Harness h;
  // Collected instead of overwritten, so the size check below also shows that the body ran once
  // and no pass was discarded.
  std::vector<gui::Rect> rects;
  in_frame(h, [&](gui::Ui& ui) {
    Sized nan;
    nan.natural = {NaN, NaN};
    nan.metrics.min_width = 10.0F;
    nan.metrics.min_height = 12.0F;
    rects.push_back(std::move(nan).show(ui).rect());
  });
  ASSERT_EQ(rects.size(), 1U);
  // Each NaN axis falls back to its own minimum, 10 across and 12 down.
  EXPECT_EQ(rects[0].size(), (gui::Vec2{10, 12}));
}

TEST(MeasureStep, AWrappingLeafInAFlowingRowWrapsAtTheRoomLeftButNotBelowItsLeastWidth) {
  struct Case {
    float room;
    float least;
    float want;
  };
  // The width is the natural 300 cut to the room, then raised to the least: min(300, 120) = 120
  // stays above 40, 120 is raised to 150, and min(300, 400) = 300 needs no wrap.
  const std::vector<Case> cases = {{120, 40, 120}, {120, 150, 150}, {400, 40, 300}};
  for (const Case& c : cases) {
    Harness h;
    float got = 0.0F;
    in_frame(h, [&](gui::Ui& ui) {
      runtime::env::Env env = runtime::env::Env::of(ui);
      // Off makes this a row that doesn't shrink its children, so the width comes from the leaf's
      // own wrapping and not from a width the row has decided.
      tovrin_ui_contract::layout::facts::set_row_report(env.local_mut(),
                                                        tovrin_ui_contract::layout::facts::RowReport{tovrin_ui_contract::layout::facts::ShrinkMode::Off, 77});
      gui::Ui row = ui.new_child(gui::UiBuilder().rect(gui::Rect::from_min_size(ui.cursor().min, {c.room, 200})));
      // The guard puts the former environment back when it goes out of scope, so it has to stay
      // alive until the leaf has been shown.
      const runtime::env::Restore guard(ui.ctx(), runtime::env::Env::install_for(row, env));
      Sized w;
      w.natural = {300, 20};
      w.narrow = {c.least, 60};
      got = std::move(w).show(row).rect().width();
    });
    EXPECT_EQ(got, c.want) << "room " << c.room << ", least " << c.least;
  }
}

// Three wrapping leaves, each in a flowing row of its own room, drawn headless for a person to look
// at: 300 wide in 120 (wraps to 120), least 150 in 120 (keeps 150), 300 in 400 (keeps 300).
TEST(MeasureStep, WrappedLeavesDrawHeadless) {
  // Wide enough for the widest row, 400, and high enough for three leaves that start 50 apart and
  // are 40 high.
  auto surface = gui::headless::Surface::create(420, 200);
  ASSERT_TRUE(surface) << surface.error();
  Harness h;
  std::vector<float> widths;
  gui::ColorImage image;
  for (int i = 0; i < 2; ++i) {
    // Both `widths` and `image` are replaced in each frame, so the check and the picture both come
    // from the second one.
    widths.clear();
    const auto output = h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        float top = ui.cursor().min.y;
        for (const auto& [room, least] : {std::pair{120.0F, 40.0F}, std::pair{120.0F, 150.0F}, std::pair{400.0F, 40.0F}}) {
          runtime::env::Env env = runtime::env::Env::of(ui);
          tovrin_ui_contract::layout::facts::set_row_report(env.local_mut(),
                                                            tovrin_ui_contract::layout::facts::RowReport{tovrin_ui_contract::layout::facts::ShrinkMode::Off, 77});
          gui::Ui row = ui.new_child(gui::UiBuilder().rect(gui::Rect::from_min_size({ui.cursor().min.x, top}, {room, 60})));
          const runtime::env::Restore guard(ui.ctx(), runtime::env::Env::install_for(row, env));
          Sized w;
          w.natural = {300, 40};
          w.narrow = {least, 40};
          widths.push_back(std::move(w).show(row).rect().width());
          // Rows start 50 apart and leaves are 40 high, which leaves a gap of 10 between the drawn
          // leaves.
          top += 50.0F;
        }
      });
    });
    image = surface->render(output, gui::Color32{255, 255, 255, 255});
  }
  (void)gui::png::write_file(std::filesystem::temp_directory_path() / "measure_wraps.png", image);
  // Only the widths decide the test. The result of writing the picture is ignored, so a temporary
  // directory that can't be written doesn't fail it.
  EXPECT_EQ(widths, (std::vector<float>{120, 150, 300}));
}

TEST(MeasureStep, TheLeastMeasureRunsOnlyWhereItIsNeeded) {
  Harness h;
  int plain = 0;
  int filling = 0;
  in_frame(h, [&](gui::Ui& ui) {
    // Reset inside the body, so a repeated pass wouldn't add to the counts. A least measure made
    // without need would show up as 2 instead of 1.
    plain = 0;
    filling = 0;
    Sized a;
    a.measures = &plain;
    (void)std::move(a).show(ui);
    Sized b;
    b.measures = &filling;
    (void)std::move(b).fill(contract::props::Fill::Width).show(ui);
  });
  EXPECT_EQ(plain, 1) << "no fill is counted and no label asks";
  EXPECT_EQ(filling, 1) << "outside a measuring run no flow counts its fills";
}

// The row the next leaf reports to, installed on a child ui of the given width.
template <class F>
void under_row(gui::Ui& ui, tovrin_ui_contract::layout::facts::RowReport row, float width, F&& body) {
  // Starts from the environment of `ui` and changes only the row report, so the child keeps the
  // rest of what it would have inherited. The guard outlives the call to `body` and then restores
  // the former environment.
  runtime::env::Env env = runtime::env::Env::of(ui);
  tovrin_ui_contract::layout::facts::set_row_report(env.local_mut(), row);
  gui::Ui child = ui.new_child(gui::UiBuilder().rect(gui::Rect::from_min_size(ui.cursor().min, {width, 200})));
  const runtime::env::Restore guard(ui.ctx(), runtime::env::Env::install_for(child, env));
  body(child);
}

TEST(MeasureStep, ReportsToShrinkingAndLeastRows) {
  namespace body = tovrin_ui_contract::layout::body;
  const gui::Id row = gui::Id::make("row");
  Harness h;
  std::optional<std::vector<body::Reported>> leaf_reports;
  std::optional<std::vector<body::Reported>> body_reports;
  std::optional<body::IdMap<float>> least;
  std::optional<body::IdMap<float>> least_of_leaf;
  std::optional<std::vector<body::Reported>> overflow;
  std::vector<bool> left_behind;
  in_frame(h, [&](gui::Ui& ui) {
    const gui::Context& ctx = ui.ctx();
    contract::LeafHooks leaf;
    ProbeBody probe;
    // A body's own content is empty: its size is its measuring run's.
    const auto body_of = [](std::uint64_t salt) {
      // Each component measured in this test gets its own salt, so their ids differ and one
      // doesn't pass for a repeat of another in the same pass.
      Sized b;
      b.natural = {};
      return std::move(b).salt(salt);
    };
    contract::run::MeasureRoom room;
    room.report_kind = tovrin_ui_contract::layout::facts::ShrinkMode::Report;
    room.report_key = row.value();
    // Reports are collected between open_shrink and close_shrink for the same row id. Closing
    // returns them and ends the collection, so the next measure under this row starts with an
    // empty list.
    body::open_shrink(ctx, row);
    (void)measure_alone(ui, Sized{}.salt(1), leaf, room);
    leaf_reports = body::close_shrink(ctx, row);
    body::open_shrink(ctx, row);
    (void)measure_alone(ui, body_of(2), probe, room);
    body_reports = body::close_shrink(ctx, row);
    // Least reports go to a collection of their own, a map from id to width with its own open and
    // close calls. The same `room` is reused with only its kind changed.
    room.report_kind = tovrin_ui_contract::layout::facts::ShrinkMode::Least;
    body::open_least(ctx, row);
    (void)measure_alone(ui, body_of(3), probe, room);
    least = body::close_least(ctx, row);
    body::open_least(ctx, row);
    (void)measure_alone(ui, Sized{}.salt(4), leaf, room);
    least_of_leaf = body::close_least(ctx, row);
    // A body in flow that fills reports how far it may overflow to the row of its environment.
    under_row(ui, {tovrin_ui_contract::layout::facts::ShrinkMode::Report, row.value()}, 300, [&](gui::Ui& child) {
      body::open_shrink(ctx, row);
      contract::run::MeasureRoom over;
      // No report kind or key is set in this room: the step has to find the row in the child's
      // environment, which under_row has just installed.
      over.reports_overflow = true;
      (void)measure_alone(child, body_of(5), probe, over);
      overflow = body::close_shrink(ctx, row);
    });
    // A row that places, probes or turns shrinking off collects no reports, so none is left for it.
    const gui::Id other = gui::Id::make("other row");
    using tovrin_ui_contract::layout::facts::ShrinkMode;
    // No collection is opened for this row id. If the step filed a report under one of these modes
    // anyway, close_shrink would find something to return and push true.
    for (const ShrinkMode kind : {ShrinkMode::Least, ShrinkMode::Apply, ShrinkMode::Off}) {
      under_row(ui, {kind, other.value()}, 300, [&](gui::Ui& child) {
        contract::run::MeasureRoom over;
        over.reports_overflow = true;
        (void)measure_alone(child, body_of(6U + static_cast<std::uint8_t>(kind)), probe, over);
        left_behind.push_back(body::close_shrink(ctx, other).has_value());
      });
    }
  });
  ASSERT_TRUE(leaf_reports && leaf_reports->size() == 1U);
  const body::Reported& r = (*leaf_reports)[0];
  // The leaf's natural width and used width are both 80. Its floor of 40 is the width of `narrow`,
  // which shows that a shrinking row makes the step run the second, least measure.
  EXPECT_EQ(r.natural, 80.0F);
  EXPECT_EQ(r.floor, 40.0F) << "the least measure";
  EXPECT_EQ(r.used, 80.0F);
  EXPECT_FALSE(r.least_missing);
  ASSERT_TRUE(body_reports && body_reports->size() == 1U);
  EXPECT_EQ((*body_reports)[0].natural, 30.0F);
  EXPECT_TRUE((*body_reports)[0].least_missing) << "a body gives no least widths";
  ASSERT_TRUE(least);
  EXPECT_EQ(least->size(), 1U);
  EXPECT_EQ(least->begin()->second, 30.0F);
  ASSERT_TRUE(least_of_leaf);
  EXPECT_TRUE(least_of_leaf->empty()) << "least reports come from bodies only";
  ASSERT_TRUE(overflow && overflow->size() == 1U);
  // A body has no narrower width to offer, so its floor equals its natural 30 and the row can't
  // count on taking anything from it.
  EXPECT_EQ((*overflow)[0].natural, 30.0F);
  EXPECT_EQ((*overflow)[0].floor, 30.0F);
  EXPECT_EQ(left_behind, std::vector<bool>(3, false));
}

TEST(MeasureRoom, ALeafTakesTheWidthItsShrinkingRowKept) {
  namespace lm = runtime::layout_memory;
  const gui::Id row = gui::Id::make("row");
  // Given by hand, because the key of the kept record contains the leaf's id and has to be known
  // before the leaf is shown.
  const gui::Id leaf = gui::Id::from_hash(0x5eaf);
  struct Case {
    const char* name;
    std::optional<lm::Shrunk> kept;
    float want;
  };
  // The record a shrinking row keeps: (room, width), then whether it dropped and shrank the leaf.
  const auto decision = [](float width, bool shrunk) {
    return lm::Shrunk{lm::Measured{{200, width}, {0, 0}, 0}, lm::ShrinkGiven{false, shrunk}};
  };
  // Has to be derived just as the measure step derives it: the row's id, then the fixed name, then
  // the leaf's id. With a different key the record isn't found and the leaf keeps its natural 80.
  const gui::Id key = row.with(std::string_view("tovrin.body.shrink")).with(leaf.value());
  // A kept width of 50 replaces the natural 80 whether or not the row marked the leaf as shrunk.
  // The record names a room of 200 while the child has 300, and the width is taken all the same.
  const std::vector<Case> cases = {
      {"nothing kept", std::nullopt, 80.0F},
      {"a kept width", decision(50.0F, true), 50.0F},
      {"a kept width the row did not shrink", decision(50.0F, false), 50.0F},
      {"a NaN width leaves the room", decision(NaN, true), 80.0F},
  };
  for (const Case& c : cases) {
    Harness h;
    float got = 0.0F;
    in_frame(h, [&](gui::Ui& ui) {
      // Emitted before the leaf is shown in the same pass, since the leaf looks the record up
      // while it is being measured.
      if (c.kept) lm::emit(ui.ctx(), key, *c.kept);
      under_row(ui, {tovrin_ui_contract::layout::facts::ShrinkMode::Apply, row.value()}, 300, [&](gui::Ui& child) { got = Sized{}.id(leaf).show(child).rect().width(); });
    });
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// ---- Kept layouts ----

constexpr gui::Id LEAF = gui::Id::from_hash(0x1eaf);
// Fixed ids let the tests find the leaf and the box in transcripts and log lines without working
// out automatic ids.
constexpr gui::Id BOX = gui::Id::from_hash(0xb0c5);

// A body's measure and its full run as the run steps order them: a measuring run records the leaf's
// calls once and is served afterwards; the full run checks them.
void show_box(gui::Ui& ui, const Sized& proto, int* measured_runs) {
  namespace lm = runtime::layout_memory;
  const gui::Context& ctx = ui.ctx();
  runtime::measure::measuring(ctx, [&] {
    // When a measure kept under the same id and the same "box" key still serves, the whole
    // measuring run is skipped and the counter stays as it is. The key passed to end_measure must
    // match this one, or the record would never be served.
    if (lm::kept_serves(ctx, BOX, std::string("box"))) return;
    if (measured_runs != nullptr) ++*measured_runs;
    lm::begin_measure(ctx, BOX);
    // The leaf is shown twice under one id in a pass, once here for measuring and once in full
    // below. Keeping the ids stops the first from counting as a use of it.
    contract::steps::id::keeping_ids(ctx, [&] {
      gui::Ui sizing = ui.new_child(gui::UiBuilder().make_sizing_pass());
      Sized w = proto;
      (void)std::move(w).id(LEAF).show(sizing);
    });
    lm::emit(ctx, BOX, lm::Measured{{1, 1}, {1, 1}});
    lm::end_measure(ctx, BOX, std::string("box"));
  });
  const auto facts = runtime::frame::facts(ctx);
  // Between open_content and close_content the leaf's calls are checked against the transcript
  // recorded for BOX. Shown outside this pair, the leaf would have nothing of the box's to be
  // compared with.
  lm::open_content(ctx, BOX, facts.pass, false);
  Sized w = proto;
  (void)std::move(w).id(LEAF).show(ui);
  lm::close_content(ctx, lm::tolerance(ctx), facts.frame);
}

std::size_t changed_at_leaf(const Harness& h) {
  // The whole message must match, with the id as 0x and 16 digits padded with zeros; the width of
  // 18 includes the prefix. If the wording changes, the count is zero everywhere, which only the
  // cases that expect a mismatch would notice.
  const std::string want = fmt::format("a kept transcript changed at {:#018x}", LEAF.value());
  std::size_t n = 0;
  for (const auto& l : h.logs(RERUN_TARGET)) n += l == want ? 1 : 0;
  return n;
}

TEST(KeptLayout, ALeafThatMovedMoreThanHalfAPixelDiscardsThePass) {
  struct Case {
    float grow;
    bool discards;
  };
  // At a zoom of 2, half a physical pixel is 0.25 points. Growth of exactly 0.25 is still within
  // the limit, while 0.3 points are 0.6 of a pixel and discard the pass.
  for (const Case& c : {Case{0.25F, false}, Case{0.3F, true}}) {
    Harness h;
    h.ctx().set_zoom_factor(2.0F);
    Sized leaf;
    leaf.natural = {50, 20};
    int measured_runs = 0;
    for (int i = 0; i < 2; ++i) {
      in_frame(h, [&](gui::Ui& ui) { show_box(ui, leaf, &measured_runs); });
      h.advance(0.1);
    }
    ASSERT_EQ(measured_runs, 1) << "the second frame serves the kept measure";
    ASSERT_EQ(changed_at_leaf(h), 0U);
    // The "box" key doesn't change with the leaf's size, so the kept measure is still served and
    // only the check in the full run can notice the growth. After a discard the box is measured
    // again within the same frame, which takes the count from 1 to 2.
    leaf.natural.y += c.grow;
    in_frame(h, [&](gui::Ui& ui) { show_box(ui, leaf, &measured_runs); });
    EXPECT_EQ(changed_at_leaf(h), c.discards ? 1U : 0U) << "grew by " << c.grow;
    EXPECT_EQ(measured_runs, c.discards ? 2 : 1) << "the rerun measures afresh";
  }
}

TEST(KeptLayout, ALeafInASizingPassOutsideMeasuringRunsNeitherRecordsNorChecks) {
  Harness h;
  std::size_t leaves = 0;
  in_frame(h, [&](gui::Ui& ui) {
    gui::Ui sizing = ui.new_child(gui::UiBuilder().make_sizing_pass());
    // A transcript is open, but not inside measuring(), so the measuring depth is zero. The leaf's
    // sizing pass alone must not be enough to make it record.
    runtime::layout_memory::begin_measure(ui.ctx(), BOX);
    (void)Sized{}.id(LEAF).show(sizing);
    runtime::frame::PerViewport<runtime::layout_memory::Entries>::visit(
        ui.ctx(), gui::ViewportId::ROOT, [&](runtime::layout_memory::Entries& e) noexcept {
          if (auto* m = e.innermost_measure()) leaves = m->leaves.size();
        });
    // Closes the transcript opened above, so no open measure is left on the viewport's entries.
    runtime::layout_memory::end_measure(ui.ctx(), BOX, std::string("box"));
  });
  EXPECT_EQ(leaves, 0U);
}

// The check against a transcript made here: one scope serves it while the leaf runs.
struct CheckCase {
  const char* name;
  // Receives the width the leaf is about to be offered, so a case can record a call that matches
  // it exactly.
  std::function<void(runtime::layout_memory::Transcript&, float width)> fill;
  bool mismatch;
  // The step's own measure is 1. Each recorded call that can't be compared directly and has to be
  // measured again adds one more.
  int measures;
};

TEST(KeptLayout, TheCheckComparesMatchingCallsAndMeasuresTheOthersAgain) {
  namespace lm = runtime::layout_memory;
  const auto call = [](std::optional<float> offered, gui::Vec2 size, lm::RoomKind kind = lm::RoomKind::Ideal, float a = 0.0F) {
    lm::Call c;
    c.offered = offered;
    // The recorded size goes into the field named `least`, whatever the kind of room.
    c.least = size;
    c.room_kind = kind;
    c.room = {a, 0.0F};
    return c;
  };
  // A recorded 80 by 20 matches the leaf's default answer, while 80 by 25 is 5 off and counts as a
  // change. A call that read values is measured again even at a matching width. The call at 50
  // passes because the leaf answers 80 by 20 there as well.
  const std::vector<CheckCase> cases = {
      {"absent from a transcript that has leaves",
       [](lm::Transcript& t, float) { t.leaves[gui::Id::from_hash(9)] = {}; }, true, 1},
      {"present with no calls", [](lm::Transcript& t, float) { t.leaves[LEAF] = {}; }, false, 1},
      {"a matching call is compared, not measured",
       [&](lm::Transcript& t, float w) { t.leaves[LEAF].calls.push_back(call(w, {80, 20})); }, false, 1},
      {"a matching call that differs",
       [&](lm::Transcript& t, float w) { t.leaves[LEAF].calls.push_back(call(w, {80, 25})); }, true, 1},
      {"a call that read values is measured again",
       [&](lm::Transcript& t, float w) {
         lm::Call c = call(w, {80, 20});
         c.reads[gui::Id::from_hash(4)] = 1.0F;
         t.leaves[LEAF].calls.push_back(std::move(c));
       },
       false, 2},
      {"a call at another room is measured again at it",
       [&](lm::Transcript& t, float) { t.leaves[LEAF].calls.push_back(call(50.0F, {80, 20}, lm::RoomKind::Width, 50.0F)); }, false, 2},
  };
  for (const CheckCase& c : cases) {
    Harness h;
    int measures = 0;
    in_frame(h, [&](gui::Ui& ui) {
      measures = 0;  // the last pass's
      auto transcript = std::make_shared<lm::Transcript>();
      // The width is read before the leaf is shown, since showing it would move the cursor and
      // change the room left.
      c.fill(*transcript, ui.available_rect_before_wrap().width());
      // Pushes a scope by hand where a box's full run would open one, so the leaf is checked
      // against exactly the transcript made above. It is popped after the leaf, so that later
      // components aren't checked against it.
      runtime::frame::PerViewport<lm::Entries>::visit(ui.ctx(), gui::ViewportId::ROOT, [&](lm::Entries& e) noexcept {
        lm::Scope s;
        s.transcript = transcript;
        e.scopes.push_back(std::move(s));
      });
      Sized w;
      w.measures = &measures;
      (void)std::move(w).id(LEAF).show(ui);
      runtime::frame::PerViewport<lm::Entries>::visit(ui.ctx(), gui::ViewportId::ROOT,
                                                       [&](lm::Entries& e) noexcept { e.scopes.pop_back(); });
    });
    // Tested as more than zero, not as one: each pass builds the same transcript again, so a rerun
    // meets the same mismatch and may log again.
    EXPECT_EQ(changed_at_leaf(h) > 0, c.mismatch) << c.name;
    EXPECT_EQ(measures, c.measures) << c.name;
  }
}

TEST(KeptLayout, TwoMeasuresAtOneWidthInAMeasuringRunLeaveOneCall) {
  Harness h;
  std::size_t calls = 0;
  in_frame(h, [&](gui::Ui& ui) {
    const gui::Context& ctx = ui.ctx();
    runtime::measure::measuring(ctx, [&] {
      runtime::layout_memory::begin_measure(ctx, BOX);
      for (int i = 0; i < 2; ++i) {
        // Each round shows the same id again in the same pass, so each gets its own id-keeping
        // scope.
        contract::steps::id::keeping_ids(ctx, [&] {
          gui::Ui sizing = ui.new_child(gui::UiBuilder().make_sizing_pass());
          (void)Sized{}.id(LEAF).show(sizing);
        });
      }
      runtime::frame::PerViewport<runtime::layout_memory::Entries>::visit(
          ctx, gui::ViewportId::ROOT, [&](runtime::layout_memory::Entries& e) noexcept {
            // Read before end_measure closes the transcript, while it is still the innermost open
            // one. The second measure, at the same width, must not have added a second call.
            if (auto* m = e.innermost_measure()) calls = m->leaves[LEAF].calls.size();
          });
      runtime::layout_memory::end_measure(ctx, BOX, std::string("box"));
    });
  });
  EXPECT_EQ(calls, 1U);
}

// ---- Measuring runs and child measures ----

std::size_t run_markers(const gui::Context& ctx) {
  std::size_t n = 0;
  runtime::reads::with_runs(ctx, [&](std::vector<gui::Id>& l) { n = l.size(); });
  return n;
}

TEST(MeasuringRun, LeavesDepthRunMarkersAndIdCountsAsItFoundThem) {
  Harness h;
  std::vector<std::uint32_t> depths;
  std::vector<std::size_t> markers;
  // Starts at a value the test can't expect, so a frame body that stopped early would fail the
  // checks for zero below.
  std::uint32_t depth_after = 9;
  std::size_t markers_after = 9;
  gui::Id first{};
  gui::Id measured_inside{};
  gui::Id next{};
  gui::Id parent{};
  in_frame(h, [&](gui::Ui& ui) {
    const gui::Context& ctx = ui.ctx();
    parent = ui.id();
    ProbeBody inner;
    inner.on_measure = [&](const contract::run::MeasuringInputs& in) {
      depths.push_back(runtime::measure::depth(ctx));
      markers.push_back(run_markers(ctx));
      gui::Ui sizing = in.ui->new_child(gui::UiBuilder().make_sizing_pass());
      (void)contract_leaves::TipText{}.show(sizing);  // an automatic id uses an occurrence number
    };
    ProbeBody outer;
    outer.on_measure = [&](const contract::run::MeasuringInputs& in) {
      depths.push_back(runtime::measure::depth(ctx));
      markers.push_back(run_markers(ctx));
      // The nested run gets a stage of its own but the outer run's inputs, so what changes between
      // the two records is the depth and the number of markers.
      runtime::memory::MemoryStage stage(ctx, in.id, in.id, true);
      (void)contract::run::typed::measured_extent(inner, in, stage);
      // A guard that is never dropped: the outer run still puts back the depth it found.
      alignas(runtime::measure::Open) static unsigned char leaked[sizeof(runtime::measure::Open)];
      // Built in static storage with placement new, so no destructor runs when the hook returns.
      // The depth can only come back to 0 if the outer run restores the value it saved, instead of
      // relying on guards to count down.
      new (leaked) runtime::measure::Open(ctx);
    };
    // Shown once before the measuring run and once after it. If the leaf measured in between had
    // used up an occurrence number, the second id would end in 2 and not in 1.
    first = contract_leaves::TipText{}.show(ui).id();
    runtime::memory::MemoryStage stage(ctx, gui::Id::from_hash(3), gui::Id::from_hash(3), true);
    contract::run::MeasuringInputs in;
    in.id = gui::Id::from_hash(3);
    in.ui = &ui;
    (void)contract::run::typed::measured_extent(outer, in, stage);
    depth_after = runtime::measure::depth(ctx);
    markers_after = run_markers(ctx);
    measured_inside = first;
    next = contract_leaves::TipText{}.show(ui).id();
  });
  EXPECT_EQ(depths, (std::vector<std::uint32_t>{1, 2})) << "nested runs raise the depth";
  EXPECT_EQ(markers, (std::vector<std::size_t>{1, 2})) << "each run pushes its marker";
  EXPECT_EQ(depth_after, 0U);
  EXPECT_EQ(markers_after, 0U);
  // An automatic id is built from the parent ui's id, then the id of the type, then the occurrence
  // number counted from 0.
  const gui::Id under = parent.with(contract_leaves::TipText::FACTS.id());
  EXPECT_EQ(first, under.with(std::uint64_t{0}));
  EXPECT_EQ(next, under.with(std::uint64_t{1})) << "the measured leaf used up no occurrence number";
}

TEST(MeasuringRun, AChildMeasuredByItsParentKeepsItsAutomaticIdInItsOwnRun) {
  Harness h;
  gui::Id measured{};
  gui::Id shown{};
  gui::Id sibling{};
  in_frame(h, [&](gui::Ui& ui) {
    ProbeBody body;
    body.on_measure = [&](const contract::run::MeasuringInputs& in) {
      // A sizing child with the ui's own id: its automatic ids are the ones the ui gives.
      gui::UiBuilder b = gui::UiBuilder().make_sizing_pass();
      b.global_id = in.ui->id();
      gui::Ui sizing = in.ui->new_child(b);
      measured = contract_leaves::TipText{}.show(sizing).id();
    };
    runtime::memory::MemoryStage stage(ui.ctx(), gui::Id::from_hash(5), gui::Id::from_hash(5), true);
    contract::run::MeasuringInputs in;
    in.id = gui::Id::from_hash(5);
    in.ui = &ui;
    (void)contract::run::typed::measured_extent(body, in, stage);
    shown = contract_leaves::TipText{}.show(ui).id();
    sibling = contract_leaves::TipText{}.show(ui).id();
  });
  // The measure sees the id of occurrence 0 without using it up, so the real run gets that same id
  // and the sibling after it gets the next. Otherwise, what was stored under the measured id would
  // be lost to the shown child.
  EXPECT_EQ(shown, measured);
  EXPECT_NE(sibling, shown);
  EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty()) << "a measure claims nothing";
}

// A leaf whose own measure is its child's.
struct Parent : contract::Component<Parent> {
  static constexpr contract::TypeFacts FACTS{.type_name = "measure_test::Parent", .role = gui::access::Role::Window};
  using Style = SizedStyle;
  using StyleKey = SizedKey;
  static tovrin_ui_contract::style::cache::Styled<SizedStyle> style(const SizedKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& c) {
    // Shares the style of Sized, so a Parent and its child differ in how they measure and not in
    // their metrics.
    return Sized::style(k, c);
  }
  Sized child{};
  // Null measures the child as a leaf. Set, it lends the child another shape's hooks, such as a
  // ProbeBody's, which must outlive the show.
  contract::ShapeHooks* child_hooks = nullptr;
  CallRoom room{contract::run::RoomKind::Width, 50.0F, 0.0F};
  gui::Vec2* got = nullptr;

  gui::Vec2 measure(contract::MeasureCx<Parent>& m) const {
    const gui::Vec2 size =
        child_hooks != nullptr ? m.child_in(1, child, *child_hooks, room) : m.child(1, child, room);
    // Written on each measure, so the test reads the size from the last one.
    if (got != nullptr) *got = size;
    return size;
  }
};

TEST(ChildMeasure, ALeafGivesItsContentSizeWithPaddingsAContainerItsMeasuringRun) {
  Harness h;
  gui::Vec2 leaf{};
  gui::Vec2 container{};
  CallRoom seen{};
  in_frame(h, [&](gui::Ui& ui) {
    Parent p;
    // The paddings belong to the child, not to the parent. The size handed back is 20 + 1 + 2 = 23
    // by 10 + 3 + 4 = 17, so a parent gets its child's padding already included.
    p.child.metrics.pad = {1, 2, 3, 4};
    p.child.own = [&](contract::MeasureCx<Sized>& m) {
      seen = m.call();
      return gui::Vec2{20, 10};
    };
    p.got = &leaf;
    (void)std::move(p).show(ui);
    ProbeBody body;
    Parent q;
    q.child_hooks = &body;
    // Without content of its own, the child's size is purely what the measuring run returns, 30 by
    // 40.
    q.child.natural = {};
    q.got = &container;
    (void)std::move(q).show(ui);
  });
  EXPECT_EQ(leaf, (gui::Vec2{20 + 3, 10 + 7}));
  EXPECT_EQ(seen.kind, contract::run::RoomKind::Width);
  EXPECT_EQ(seen.a, 50.0F);
  EXPECT_EQ(container, (gui::Vec2{30, 40}));
}

TEST(ChildMeasure, ASizeRoomPlacesTheMeasuringRectangleAtTheCursor) {
  Harness h;
  std::optional<gui::Rect> rect;
  std::optional<float> width;
  gui::Pos2 cursor{};
  in_frame(h, [&](gui::Ui& ui) {
    // Taken before the parent is shown, since placing the parent moves the cursor.
    cursor = ui.available_rect_before_wrap().min;
    ProbeBody body;
    body.on_measure = [&](const contract::run::MeasuringInputs& in) {
      rect = in.rect;
      width = in.width;
    };
    Parent p;
    p.child_hooks = &body;
    p.child.natural = {};
    // A Size room fixes both axes, so the measuring run is given a whole rectangle, 70 by 25 from
    // the cursor, as well as the width of 70.
    p.room = {contract::run::RoomKind::Size, 70.0F, 25.0F};
    (void)std::move(p).show(ui);
  });
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, gui::Rect::from_min_size(cursor, {70, 25}));
  EXPECT_EQ(width, 70.0F);
}

// What a child's measure saw of the inside label it was measured under.
struct InsideSeen {
  // Tells a child that was measured and saw no label apart from one that was never measured; both
  // would have a null label.
  bool measured = false;
  std::shared_ptr<const tovrin_ui_contract::contract::label::props::InsideLabel> label{};
  bool column = false;
  std::array<bool, 2> flags{};
};

Sized inside_probe(InsideSeen& seen) {
  Sized child;
  // Holds `seen` by reference, so the caller's record must outlive the frame in which the child is
  // measured.
  child.own = [&seen](contract::MeasureCx<Sized>& m) {
    seen = {true, m.env()->item.inside_label, m.env()->item.inside_label_column, m.look().flags};
    return gui::Vec2{10, 10};
  };
  return child;
}

TEST(ChildMeasure, AChildSeesTheInsideLabelItIsMeasuredUnder) {
  using tovrin_ui_contract::contract::label::props::InsideLabel;
  // Compared below as shared pointers, so the child must see this very object and not an equal
  // copy.
  const auto label = std::make_shared<const InsideLabel>(InsideLabel{.scrub = true});
  Harness h;
  // Straight through `measure_shape`, in an environment without an inside label of its own.
  const auto measured = [&](std::optional<contract::run::InsideRecord> record) {
    InsideSeen seen;
    in_frame(h, [&](gui::Ui& ui) {
      std::optional<Sized> slot(inside_probe(seen));
      contract::LeafHooks hooks;
      contract::Typed<Sized> holder(slot, hooks, contract::Typed<Sized>::Kind::Measuring);
      (void)contract::run::measure_shape(holder, ui, gui::Id::from_hash(7), {contract::run::RoomKind::Width, 50.0F, 0.0F}, record, false);
    });
    EXPECT_TRUE(seen.measured);
    return seen;
  };
  // The record sets the label and the column mark in the child's environment and both flags of its
  // look. With no record all of them stay empty or false, so nothing leaks in from elsewhere.
  const InsideSeen with = measured(contract::run::InsideRecord{label, true});
  EXPECT_EQ(with.label, label);
  EXPECT_TRUE(with.column);
  EXPECT_EQ(with.flags, (std::array<bool, 2>{true, true}));
  const InsideSeen without = measured(std::nullopt);
  EXPECT_EQ(without.label, nullptr);
  EXPECT_FALSE(without.column);
  EXPECT_EQ(without.flags, (std::array<bool, 2>{false, false}));

  // Through a parent's measure context: the child takes the parent's inside label.
  const auto through_parent = [&](bool labelled) {
    InsideSeen seen;
    in_frame(h, [&](gui::Ui& ui) {
      runtime::env::Env env = runtime::env::Env::of(ui);
      // Set only in the environment around the parent. The child can get it only by way of the
      // parent's measure context, since Parent::measure passes no label along.
      if (labelled) env.local_mut().item.inside_label = label;
      runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
        Parent p;
        p.child = inside_probe(seen);
        (void)std::move(p).show(ui);
      });
    });
    EXPECT_TRUE(seen.measured);
    return seen;
  };
  EXPECT_EQ(through_parent(true).label, label) << "the parent's inside label";
  EXPECT_EQ(through_parent(false).label, nullptr);
}

TEST(ChildMeasure, AContextMadeByHandReadsItsRoom) {
  Harness h;
  in_frame(h, [&](gui::Ui& ui) {
    SizedStyle style;
    contract::run::MeasureRoom room;
    room.width = 90.0F;
    room.wraps = true;
    // Made without a holder or a run, straight from a ui, a style and a room. It refers to the ui
    // it was given, and its tone is opaque black when no run has set one.
    contract::MeasureCx<Sized> m{ui, style, room};
    EXPECT_EQ(m.room.width, 90.0F);
    EXPECT_TRUE(m.room.wraps);
    EXPECT_TRUE(m.has_width());
    EXPECT_EQ(m.tone(), tovrin_theme::color::Rgba::rgba(0, 0, 0, 255));
    EXPECT_EQ(&m.ui, &ui);
  });
}

// The width a parent's room offers: the room the environment was offered, infinite where that is
// unbounded, and the flow's room left where none was offered.
TEST(ChildMeasure, TheOfferedWidthIsTheScopesRoomElseWhatTheFlowLeaves) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float offered;
    bool unbounded;
    bool flow;  // the flow's room is the answer
    float want;
  };
  // A finite offer counts as given unless its axis is marked unbounded, which makes the answer
  // infinite. An infinite offer means that none was made, and then the flow's room is used, so
  // that case's `want` of 0 is not read.
  const Case cases[] = {
      {"offered", 140.0F, false, false, 140.0F},
      {"offered but unbounded", 140.0F, true, false, INF},
      {"none offered", INF, true, true, 0.0F},
  };
  for (const Case& c : cases) {
    Harness h;
    in_frame(h, [&](gui::Ui& ui) {
      runtime::env::Env env = runtime::env::Env::of(ui);
      runtime::env::Scoped& scoped = env.local_mut();
      scoped.offered_room.x = c.offered;
      scoped.offered_unbounded[0] = c.unbounded;
      runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
        SizedStyle style;
        const contract::MeasureCx<Sized> m{in, style, contract::run::MeasureRoom{}};
        // Asked of the same ui just before the context is, with nothing shown in between, so both
        // see the same cursor and the same room.
        const float want = c.flow ? tovrin_ui_contract::layout::body::flow_room(in).width : c.want;
        EXPECT_EQ(m.offered_width(), want) << c.name;
        if (c.flow) {
          EXPECT_GT(want, 0.0F) << "the panel's flow leaves room";
        }
      });
    });
  }
}

TEST(ChildMeasure, ALeafMeasuredThroughAMeasuringRunGivesNothing) {
  Harness h;
  // Starts away from zero, so the check shows that the measuring run really answered nothing
  // instead of leaving the variable untouched.
  gui::Vec2 got{1, 1};
  in_frame(h, [&](gui::Ui& ui) {
    std::optional<Sized> slot(Sized{});
    contract::LeafHooks hooks;
    contract::Typed<Sized> holder(slot, hooks);
    (void)contract::run::begin(holder, ui);
    runtime::memory::MemoryStage stage(ui.ctx(), gui::Id::from_hash(6), gui::Id::from_hash(6), true);
    contract::run::MeasuringInputs in;
    in.id = gui::Id::from_hash(6);
    in.ui = &ui;
    got = holder.measured_extent(in, stage);
  });
  EXPECT_EQ(got, (gui::Vec2{0, 0}));
}

// The measure step reads the command and the label the run resolved from the common props, on each
// road a measure takes: the component's own run, a sizing pass and a parent's child measure.
TEST(MeasureStep, MeasureReadsTheCommandTheRunResolved) {
  struct Seen {
    int measures = 0;
    int with_command = 0;
    std::string id;
    std::string label;
  };
  const auto ref = std::make_shared<const tovrin_keymap::command::CommandRef>(
      tovrin_keymap::command::CommandRef{"test.open", nullptr});
  const auto probe = [](Seen& seen) {
    Sized w;
    w.own = [&seen](contract::MeasureCx<Sized>& m) {
      ++seen.measures;
      seen.label = std::string(m.label());
      // Null when the component has no command, so the roads without one leave `id` empty and
      // `with_command` at 0.
      if (const auto* c = m.command()) {
        ++seen.with_command;
        seen.id = c->command.id;
      }
      return gui::Vec2{10, 10};
    };
    return w;
  };
  const auto publish = [&](gui::Ui& ui) {
    // The command's state is put on the board before the component is shown in the same pass, so
    // it is there when the run resolves the command.
    runtime::commands::CommandState state;
    state.flags.enabled = true;
    runtime::commands::board::publish(ui.ctx(), {}, *ref, state);
  };
  struct Road {
    const char* name;
    bool command;
    bool sizing;
    bool child;
  };
  for (const Road road : {Road{"own run", true, false, false}, Road{"own run without one", false, false, false},
                          Road{"sizing pass", true, true, false}, Road{"child measure", true, false, true},
                          Road{"child measure without one", false, false, true}}) {
    Harness h;
    Seen seen;
    in_frame(h, [&](gui::Ui& ui) {
      publish(ui);
      Sized w = probe(seen);
      // Set before the component moves into the parent, so on the child road the command and the
      // label must come from the child's own props. The parent has neither.
      if (road.command) w = std::move(w).command(ref).label(contract::props::Label::text("Open"));
      if (road.child) {
        Parent p;
        p.child = std::move(w);
        (void)std::move(p).show(ui);
      } else if (road.sizing) {
        gui::UiBuilder sizing;
        sizing.make_sizing_pass();
        auto inner = ui.new_child(sizing);
        (void)std::move(w).show(inner);
      } else {
        (void)std::move(w).show(ui);
      }
    });
    EXPECT_GT(seen.measures, 0) << road.name;
    // Compared with the number of measures, so a single measure that missed the command fails the
    // test. Both counts grow together if a pass is repeated, which is why they need no reset.
    EXPECT_EQ(seen.with_command, road.command ? seen.measures : 0) << road.name;
    EXPECT_EQ(seen.id, road.command ? "test.open" : "") << road.name;
    EXPECT_EQ(seen.label, road.command ? "Open" : "") << road.name;
  }
}

TEST(ChildMeasureDeathTest, AMeasuringHolderIsNeverFinished) {
  // This style starts the test binary again for the death check instead of only forking, so the
  // child process doesn't depend on threads already running here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Harness h;
        in_frame(h, [&](gui::Ui& ui) {
          std::optional<Sized> slot(Sized{});
          contract::LeafHooks hooks;
          // A holder of the Measuring kind serves measure_shape, which stops at a size. Giving it
          // to the full run has to end the process with the message below.
          contract::Typed<Sized> holder(slot, hooks, contract::Typed<Sized>::Kind::Measuring);
          contract::run::run(holder, ui, contract::Placement::in_flow(), std::nullopt);
        });
      },
      "a measure never finishes the component");
}

// A component with an instance scope runs under its parent's scope with that command scope pushed:
// the same record pass after pass while the parent's record stays, another one for another parent.
TEST(RunBegin, AnInstanceScopeIsPushedOnceWhileTheParentScopeStays) {
  Harness h;
  // Lives outside the frames, so all four passes push the same command scope and only the parent's
  // environment can make a difference.
  contract::LeafHooks hooks(tovrin_keymap::scope::CommandScope("test.list"));
  std::vector<runtime::env::Env> seen;
  std::vector<gui::Id> ids;
  runtime::env::Env other;
  for (int frame = 0; frame < 4; ++frame) {
    in_frame(h, [&](gui::Ui& ui) {
      std::optional<runtime::env::Installed> installed;
      // The first three frames run under the panel's own environment. The fourth installs a
      // changed copy, so its pushed record can't be the one kept from before.
      if (frame == 3) {
        other = runtime::env::Env::of(ui);
        other.local_mut().layer.line_mark = 41;  // a record of the test's own
        installed = runtime::env::Env::install_for(ui, other);
      }
      std::optional<Sized> slot(Sized{});
      contract::Typed<Sized> holder(slot, hooks);
      const contract::run::Begun begun = contract::run::begin(holder, ui);
      ASSERT_TRUE(begun.command_env);
      seen.push_back(*begun.command_env);
      ids.push_back(begun.id);
      // Installed without a guard here, so it is put back by hand; otherwise the changed
      // environment would stay in force after this body.
      if (installed) runtime::env::Env::restore(ui.ctx(), std::move(*installed));
    });
  }
  ASSERT_EQ(seen.size(), 4U);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The scope pushed by the component is the last item of the chain, paired with the component's
    // own id, so anything inherited from the parent stays in front of it.
    const auto* commands = seen[i].inherited().values.find<contract::steps::env::Commands>();
    ASSERT_NE(commands, nullptr) << i;
    const auto items = commands->chain.items();
    ASSERT_FALSE(items.empty()) << i;
    EXPECT_EQ(items.back().first.name(), "test.list") << i;
    EXPECT_EQ(items.back().second, ids[i]) << i;
  }
  // same() has to hold across passes, so begin() must reuse the pushed record while the parent's
  // stays. Pushing a new one in each pass would give equal contents and still fail here.
  EXPECT_TRUE(seen[1].same(seen[0]));
  EXPECT_TRUE(seen[2].same(seen[0]));
  EXPECT_FALSE(seen[3].same(seen[0])) << "another parent record";
  // The pushed record is built on the parent's, so the parent's mark of 41 shows through it beside
  // the added scope.
  EXPECT_EQ(seen[3]->layer.line_mark, 41U);
}

}  // namespace
}  // namespace measure_test
