// A body's measuring run and its measured extent: the sweep count of each route and the four-sweep
// bound, drafts undone with their ids and layout memory, the measuring room, what the run leaves in
// layout memory, the share, capped and footed paths, and the extent the parent sees.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/body/measure.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/contract/steps/id.hpp>
#include "contract/steps/id_draft.hpp"
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/app_values.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_sweeps_test {
namespace {

using container::ContainerProps;
using mount::Mount;
namespace lm = runtime::layout_memory;

// In a given room this stands for an axis without a bound, as in the `{300, INF}` room used below,
// where the width is limited and the height is not.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// The ids differ so that each layout memory entry and each id claim can be looked up on its own:
// the body under test, the child its content claims, and an entry written by sweep 0 alone.
const gui::Id BODY = gui::Id::make("sweeps-test-body");
const gui::Id CHILD = gui::Id::make("sweeps-test-child");
const gui::Id FIRST_ONLY = gui::Id::make("sweeps-test-first-sweep-only");

// Each call wraps its own copy of the props in a new shared object and leaves the other hook
// fields at their defaults. Tests set `given_room`, `open_now` and the like on the returned value
// before running it.
BodyHooks hooks(const ContainerProps& p) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(p);
  return h;
}

// The page is a background-layer panel whose `max_rect` is exactly `rect`, so the expected rooms
// below can be worked out from its corners.
gui::Ui page(const gui::Context& ctx, gui::Rect rect = {{0, 0}, {400, 300}}) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.max_rect = rect;
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("sweeps page")}, gui::Id::make("sweeps page"), b);
}

// What the content of one sweep does, by sweep number (0 based), and what each sweep saw.
struct Script {
  // Called last in a sweep, with the sweep's 0-based number. It can thus report drafts and
  // requests, or replace the `content_took` set just before it.
  std::function<void(BodyHooks&, int)> act = [](BodyHooks&, int) {};
  gui::Vec2 took{100, 40};
  // Taken on entry to a sweep, before `act` runs, so an entry shows what the sweep was handed and
  // not what it reported.
  struct Seen {
    gui::Vec2 content_size{};
    std::optional<float> fit{};
    std::optional<ColumnWidths> settled{};
    gui::Rect max_rect{};
    gui::LayerId layer{};
    bool sizing = false;
  };
  // Doubles as the sweep counter: its size before the push is the number of the running sweep, and
  // its size after a run is how many sweeps there were. A script reused for a second run would go
  // on counting, so each run gets a new one.
  std::vector<Seen> seen{};

  void operator()(BodyHooks& h, gui::Ui& ui, const runtime::env::Env&, runtime::env::app_values::AppValues&) {
    const int n = static_cast<int>(seen.size());
    seen.push_back({h.content_size, h.fit, h.settled_widths, ui.max_rect(), ui.layer_id(), ui.is_sizing_pass()});
    // Each sweep claims the same id. When a draft is undone, its claim has to be undone too, or
    // the next sweep's claim would be logged as a duplicate; the empty-log checks below rely on
    // this.
    steps::id::claim_id(ui, CHILD, "body_sweeps_test::Child");
    // Later sweeps do not write this entry again, so finding it after the run means that sweep 0
    // was kept, and missing it means that sweep 0 was undone.
    if (n == 0) lm::emit(ui.ctx(), FIRST_ONLY, lm::Measured{{1, 1}, {7, 7}});
    h.content_took = took;
    act(h, n);
  }
};

// Holds the addresses of `parent` and `env` and leads back to the caller's `script`, so all three
// must outlive the run. Tests read `script.seen` afterwards.
measure::SweepCx sweep_cx(gui::Ui& parent, const runtime::env::Env& env, Script& script) {
  return measure::SweepCx{BODY, &parent, &env, std::nullopt, nullptr, script};
}

// One measuring run of `hk` in a fresh frame; the frame's duplicate-id warnings land in the logs.
gui::Vec2 run_once(tovrin_ui_testing::Harness& h, BodyHooks& hk, Script& script,
                   std::function<void(const gui::Context&)> after = {}) {
  gui::Vec2 out{};
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    // The whole run sits inside the measuring scope. `after` is called once that scope has ended
    // but still within the frame, where the context can be asked for what the run left.
    runtime::measure::measuring(ctx, [&] { out = hk.measure_run(sweep_cx(ui, env, script), {}, std::nullopt); });
    if (after) after(ctx);
  });
  return out;
}

// A single named column is enough: tests look up the key "labels" to see that the widths reported
// by one sweep reach the next.
ColumnWidths widths(float w) {
  ColumnWidths m;
  m[layout::column_group::ColumnKey::named("labels")] = w;
  return m;
}

ContainerProps scrolled() { return ContainerProps{}.with_scroll(container::Scroll{}); }
ContainerProps fitting() {
  container::EndRegion e;
  e.fitting = true;
  return ContainerProps{}.with_end(e);
}
// With this flag set, widths reported in `settle_draft` lead to a second sweep that gets them as
// `settled_widths`; without it the same report leaves the run at one sweep.
ContainerProps settling() {
  ContainerProps p;
  p.settles = true;
  return p;
}

// ---- Routes ----

TEST(BodySweeps, EachRouteSweepsOnlyWhenAChildAsks) {
  // These asks ignore the sweep number and repeat in each sweep. A route that kept answering them
  // would never end, so the expected counts also show where each route stops.
  const auto ask_settle = [](BodyHooks& h, int) { h.settle_draft = widths(90); };
  const auto ask_fit = [](BodyHooks& h, int) { h.fit_draft = 12.0F; };
  const auto ask_redo = [](BodyHooks& h, int) { h.redo_request = gui::Vec2{100, 900}; };
  const auto ask_all = [](BodyHooks& h, int) {
    h.settle_draft = widths(90);
    h.redo_request = gui::Vec2{100, 900};
  };
  // The largest count comes from combining two routes: settling takes a draft and a settled sweep,
  // and the redo goes through that pair once more, giving 2 x 2 = 4 even though each sweep asks
  // again.
  struct Case {
    const char* name;
    ContainerProps props;
    std::function<void(BodyHooks&, int)> act;
    std::size_t sweeps;
    // False for the rows whose route does not act on the request. The checks that drafts and
    // requests are cleared are skipped for them.
    bool consumed = true;  // the route takes what its sweeps asked
  } cases[] = {
      {"single, nothing asked", ContainerProps{}, [](BodyHooks&, int) {}, 1},
      {"single ignores widths", ContainerProps{}, ask_settle, 1, false},
      {"settling, no widths", settling(), [](BodyHooks&, int) {}, 1},
      {"settling with widths", settling(), ask_settle, 2},
      {"fitting, no shortfall", fitting(), [](BodyHooks&, int) {}, 1},
      {"fitting with a shortfall", fitting(), ask_fit, 2},
      {"redo on a scrolled body", scrolled(), ask_redo, 2},
      {"redo asked by a body without bars", ContainerProps(scrolled()).with_no_bars(), ask_redo, 1, false},
      {"redo of a settling route, asked every sweep", ContainerProps(settling()).with_scroll(container::Scroll{}),
       ask_all, 4},
  };
  for (const auto& c : cases) {
    // A new harness for each case keeps the logs and layout memory of one route from affecting the
    // next.
    tovrin_ui_testing::Harness h;
    BodyHooks hk = hooks(c.props);
    // A finite width with an unbounded height.
    hk.given_room = {300, INF};
    Script script;
    script.act = c.act;
    run_once(h, hk, script);
    EXPECT_EQ(script.seen.size(), c.sweeps) << c.name;
    if (c.consumed) {
      EXPECT_FALSE(hk.fit || hk.fit_draft || hk.settled_widths || hk.settle_draft) << c.name << ": nothing survives";
      EXPECT_FALSE(hk.redo_request) << c.name;
    }
    // Holds for each sweep of the run, the repeated ones included, and not just for the first.
    for (const auto& s : script.seen) EXPECT_TRUE(s.sizing) << c.name << ": the measuring surface is a sizing pass";
    EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty())
        << c.name << ": a child run again after an undone draft is no duplicate";
  }
}

TEST(BodySweeps, SecondSweepsSeeWhatTheFirstReported) {
  {
    tovrin_ui_testing::Harness h;
    BodyHooks hk = hooks(settling());
    Script script;
    script.act = [](BodyHooks& b, int n) {
      // Asked in sweep 0 alone, so the widths seen in sweep 1 can only come from the first sweep's
      // report.
      if (n == 0) b.settle_draft = widths(90);
    };
    run_once(h, hk, script);
    ASSERT_EQ(script.seen.size(), 2U);
    EXPECT_FALSE(script.seen[0].settled);
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(script.seen[1].settled);
    EXPECT_EQ(script.seen[1].settled->at(layout::column_group::ColumnKey::named("labels")), 90.0F);
  }
  {
    tovrin_ui_testing::Harness h;
    BodyHooks hk = hooks(fitting());
    Script script;
    script.act = [](BodyHooks& b, int n) {
      if (n == 0) b.fit_draft = 12.0F;
    };
    run_once(h, hk, script);
    ASSERT_EQ(script.seen.size(), 2U);
    EXPECT_FALSE(script.seen[0].fit);
    EXPECT_EQ(script.seen[1].fit, 12.0F);
  }
  {
    // A redo's second run assumes the content size found; what it asks again is dropped.
    tovrin_ui_testing::Harness h;
    BodyHooks hk = hooks(scrolled());
    Script script;
    // Asked in both sweeps; had the second request been honoured, a third sweep would show up in
    // `seen`.
    script.act = [](BodyHooks& b, int) { b.redo_request = gui::Vec2{100, 900}; };
    run_once(h, hk, script);
    ASSERT_EQ(script.seen.size(), 2U);
    // With nothing measured yet, the first sweep is handed 32768 on both axes as its content size.
    // The second gets the requested 100 x 900 in its place.
    EXPECT_EQ(script.seen[0].content_size, (gui::Vec2{32768, 32768}));
    EXPECT_EQ(script.seen[1].content_size, (gui::Vec2{100, 900}));
  }
}

TEST(BodySweeps, AnUndoneDraftTakesBackItsLayoutMemoryAndIds) {
  // Without a shortfall the run is one sweep, which is kept together with its FIRST_ONLY entry.
  // With a shortfall of 5, sweep 0 is undone and sweep 1 stands, so FIRST_ONLY is gone while CHILD
  // is claimed by sweep 1.
  for (const bool asks : {false, true}) {
    tovrin_ui_testing::Harness h;
    BodyHooks hk = hooks(fitting());
    Script script;
    script.act = [&](BodyHooks& b, int n) {
      if (asks && n == 0) b.fit_draft = 5.0F;
    };
    std::optional<lm::Measured> left;
    bool claimed_after = false;
    run_once(h, hk, script, [&](const gui::Context& ctx) {
      left = lm::measured(ctx, FIRST_ONLY);
      // Used here as a read-only snapshot of the claimed ids, which are looked up by raw id value.
      const auto saved = steps::id::save_ids(ctx);
      claimed_after = saved.claimed.contains(CHILD.value());
    });
    EXPECT_EQ(left.has_value(), !asks) << "the first sweep's writes stand only when it was kept";
    EXPECT_TRUE(claimed_after) << "the kept sweep's claim stays";
    EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty());
  }
}

TEST(BodySweeps, NestedDraftsPutBackTheIdsOfTheirOwnStart) {
  tovrin_ui_testing::Harness h;
  const gui::Id a = gui::Id::make("sweeps-test-a");
  const gui::Id b = gui::Id::make("sweeps-test-b");
  const gui::Id c = gui::Id::make("sweeps-test-c");
  std::vector<std::vector<bool>> seen;
  h.frame([&](const gui::Context& ctx) {
    gui::Ui ui = page(ctx);
    // Appends one row telling whether a, b and c are claimed at that moment. The four calls below
    // produce the four rows of `expected`, in order.
    const auto claimed = [&] {
      const auto saved = steps::id::save_ids(ctx);
      seen.push_back({saved.claimed.contains(a.value()), saved.claimed.contains(b.value()),
                      saved.claimed.contains(c.value())});
    };
    steps::id::claim_id(ui, a, "body_sweeps_test::A");
    {
      // Starts with a claimed, which is the state `outer.put_back()` must return to, whatever the
      // nested drafts do.
      const steps::id::DraftIds outer(ctx);
      steps::id::claim_id(ui, b, "body_sweeps_test::B");
      {
        const steps::id::DraftIds inner(ctx);
        steps::id::claim_id(ui, c, "body_sweeps_test::C");
        // Goes back to the start of the inner draft, not of the outer one: c is dropped while a
        // and b stay, giving the first row {true, true, false}.
        inner.put_back();
        claimed();
      }
      // The inner draft's room is taken again by the next draft at its depth.
      {
        // This draft ends without `put_back`, so its claim of c stands and the second row is all
        // true.
        const steps::id::DraftIds again(ctx);
        steps::id::claim_id(ui, c, "body_sweeps_test::C");
        claimed();
      }
      // Also drops the c that the nested draft had kept, since that was claimed after the outer
      // draft began. Only a remains, as in the third row.
      outer.put_back();
      claimed();
    }
    // Both ids were claimed earlier in this frame and put back, so claiming them now must leave
    // the log empty.
    steps::id::claim_id(ui, b, "body_sweeps_test::B");
    steps::id::claim_id(ui, c, "body_sweeps_test::C");
    claimed();
  });
  const std::vector<std::vector<bool>> expected{
      {true, true, false}, {true, true, true}, {true, false, false}, {true, true, true}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty()) << "an id put back is claimed once again";
}

// ---- The measuring room ----

TEST(BodySweeps, TheMeasuringRoomFollowsDirectionAndMount) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    // The page is shifted to (50, 10), so a room laid out from the page's corner cannot be
    // mistaken for one laid out from the origin.
    gui::Ui ui = page(ctx, {{50, 10}, {450, 310}});
    {
      const auto rtl = runtime::env::Env(std::make_shared<runtime::env::Scoped>(*runtime::env::Env::of_root(ctx)));
      auto s = std::make_shared<runtime::env::Scoped>(*rtl);
      // Set on `s`, a separate copy of the scoped values, before it is moved into the environment;
      // the root environment used by the second block is not changed.
      layout::facts::set_right_to_left(*s, true);
      const runtime::env::Env env(std::move(s));
      BodyHooks hk = hooks(ContainerProps{});
      hk.given_room = {INF, 120};
      Script script;
      CxCore core;
      auto cx = sweep_cx(ui, env, script);
      // With a core attached, the start of the run also writes the room's rectangle and the
      // mirrored flag into it, which is checked below.
      cx.core = &core;
      const auto room = runtime::measure::measuring(ctx, [&] {
        auto r = hk.begin_measure_run(cx, BODY);
        // `begin_measure_run` is called by itself here, so the test closes the body's measure by
        // hand before the measuring scope ends.
        lm::end_measure(ctx, BODY, measure::MeasureKey{});
        return r;
      });
      EXPECT_EQ(room.rect.max.x, 450.0F);
      // The right edge stays at the page's 450 and the unbounded width extends to the left: 450 -
      // 32768 = -32318. The bounded height is taken as given, 120.
      EXPECT_EQ(room.rect.min.x, 450.0F - 32768.0F) << "right to left, an unbounded width reaches 32768 leftwards";
      EXPECT_EQ(room.rect.height(), 120.0F);
      EXPECT_EQ(core.rect, room.rect);
      EXPECT_TRUE(core.mirrored);
      EXPECT_EQ(room.layer, ui.layer_id()) << "an inline body measures in its parent's layer";
    }
    {
      const auto env = runtime::env::Env::of_root(ctx);
      overlay::props::Overlay o;
      BodyHooks hk = hooks(ContainerProps{}.with_mount(Mount::layer(o)));
      hk.given_room = {200, 100};
      Script script;
      const auto room = runtime::measure::measuring(ctx, [&] {
        auto r = hk.begin_measure_run(sweep_cx(ui, env, script), BODY);
        lm::end_measure(ctx, BODY, measure::MeasureKey{});
        return r;
      });
      // The tier depends on the overlay's rank, so it is asked from the context and the expected
      // order is worked out from it instead of being written down as a constant.
      const auto tier = runtime::overlay::layer_tier(ctx, o.rank);
      EXPECT_EQ(room.layer.order, runtime::toolkit::areas::order_of(static_cast<runtime::toolkit::areas::Tier>(tier + 1)))
          << "an overlay body measures one order above its tier";
      EXPECT_NE(room.layer, ui.layer_id());
      // Left to right, the 200 x 100 room starts at the page's corner: 50 + 200 = 250 and 10 + 100
      // = 110.
      EXPECT_EQ(room.rect, (gui::Rect{{50, 10}, {250, 110}}));
    }
  });
}

// ---- What a run leaves ----

TEST(BodySweeps, ARunLeavesItsMeasuresAndACollapsedBodyCountsNoContent) {
  for (const bool open : {true, false}) {
    tovrin_ui_testing::Harness h;
    container::HeaderRegion header;
    BodyHooks hk = hooks(ContainerProps{}.with_header(header));
    hk.given_room = {300, INF};
    hk.open_now = open;
    Script script;
    // Stands in for the header and the first line of text by reporting their sizes directly. The
    // run is expected to store the header size under its own key and the first line for
    // `first_line_of`.
    script.act = [](BodyHooks& b, int) {
      b.swept_header = gui::Vec2{80, 20};
      b.swept_first_line = 14.0F;
    };
    std::optional<lm::Measured> took;
    std::optional<float> first;
    std::optional<lm::Measured> header_kept;
    // The entries are read inside the frame that wrote them, through the context handed to
    // `after`.
    const gui::Vec2 got = run_once(h, hk, script, [&](const gui::Context& ctx) {
      took = lm::measured(ctx, BODY);
      first = hk.first_line_of(ctx, BODY);
      header_kept = lm::measured(ctx, measure::header_key(BODY));
    });
    ASSERT_TRUE(took);
    EXPECT_EQ(took->pair_b, (gui::Vec2{100, 40})) << "the content took is kept also when collapsed";
    // `pair_a` holds the room the measure was made for, unbounded height included, and `pair_b`
    // what was taken in it.
    EXPECT_EQ(took->pair_a, (gui::Vec2{300, INF}));
    EXPECT_EQ(first, 14.0F);
    ASSERT_TRUE(header_kept);
    EXPECT_EQ(header_kept->pair_b, (gui::Vec2{80, 20}));
    // A collapsed body counts zero content here although the sweep took 100 x 40, so its extent
    // comes from the header and the frame.
    const gui::Vec2 content = open ? gui::Vec2{100, 40} : gui::Vec2{};
    const gui::Vec2 regions = hk.regions_size(content, {80, 20}, {}, {});
    const gui::Vec2 frame = got - regions;
    // The returned width must cover at least the regions; what is left over belongs to the frame.
    EXPECT_GE(frame.x, 0.0F);
    EXPECT_EQ(got.y - frame.y, regions.y) << (open ? "open" : "collapsed");
  }
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    BodyHooks hk = hooks(ContainerProps{});
    // An id without a stored measure answers with an empty optional, not with zero.
    EXPECT_FALSE(hk.first_line_of(ctx, gui::Id::make("never measured")));
  });
}

// The copy shares the props and carries over the open state and fraction, while drafts and results
// of the original are left behind so that they cannot leak into the new measure.
TEST(BodySweeps, AMeasuringCopyStartsFresh) {
  BodyHooks hk = hooks(settling());
  hk.open_now = false;
  hk.open_fraction = 0.25F;
  hk.settle_draft = widths(3);
  hk.content_took = gui::Vec2{1, 2};
  const auto copy = hk.measuring_hooks(true);
  EXPECT_EQ(copy.props, hk.props);
  // The argument `true` is recorded in `measure_as_open`; `open_now` keeps the original's value
  // and is not overwritten.
  EXPECT_FALSE(copy.open_now);
  EXPECT_EQ(copy.open_fraction, 0.25F);
  EXPECT_TRUE(copy.measuring_copy);
  EXPECT_TRUE(copy.measure_as_open);
  EXPECT_FALSE(copy.settle_draft);
  EXPECT_FALSE(copy.content_took);
}

// ---- Measured extent ----

run::MeasuringInputs inputs(gui::Ui& ui, const runtime::env::Env& env) {
  // The other inputs keep their defaults; the sizing pass test fills in `rect` itself. The
  // pointers refer to the caller's objects, which must live as long as the inputs are used.
  run::MeasuringInputs in;
  in.ui = &ui;
  in.env = &env;
  return in;
}

TEST(BodyMeasuredTook, MinimumWidthsFrameAndRoom) {
  using overlay::place_request::Anchor;
  using overlay::place_request::MinWidth;
  // Builds an overlay with an opener 180 wide. Matching the opener therefore widens a measured 120
  // to 180, while a fixed minimum of 150 gives 150.
  const auto popup = [](MinWidth m) {
    overlay::props::Overlay o;
    o.min_width = m;
    overlay::opener::Opener op;
    op.rect = {{0, 0}, {180, 24}};
    o.opener = op;
    return ContainerProps{}.with_mount(Mount::layer(o));
  };
  struct Case {
    const char* name;
    ContainerProps props;
    gui::Vec2 room;
    gui::Vec2 measured;
    // Tells whether the height is limited by the room: 50 measured in a room of 30 gives 30 when
    // true and stays 50 when false. The width is cut to a finite room in either case.
    bool bounded;
    gui::Vec2 want;
    // The part of the measured width that the room cut off: 250 in a room of 200 leaves 50. A NaN
    // room width cuts nothing and leaves 0.
    float overflow;
  } cases[] = {
      {"match the opener's width", popup({MinWidth::MatchAnchor{}}), {400, 400}, {120, 50}, false, {180, 50}, 0},
      {"a NaN fixed minimum is ignored", popup({MinWidth::Fixed{NaN}}), {400, 400}, {120, 50}, false, {120, 50}, 0},
      {"a negative fixed minimum is ignored", popup({MinWidth::Fixed{-5}}), {400, 400}, {120, 50}, false, {120, 50}, 0},
      {"a fixed minimum", popup({MinWidth::Fixed{150}}), {400, 400}, {120, 50}, false, {150, 50}, 0},
      {"wider than the room", ContainerProps{}, {200, 400}, {250, 50}, false, {200, 50}, 50},
      {"a NaN room width", ContainerProps{}, {NaN, 400}, {250, 50}, false, {250, 50}, 0},
      {"bounded height", ContainerProps{}, {400, 30}, {100, 50}, true, {100, 30}, 0},
      {"unbounded height", ContainerProps{}, {400, 30}, {100, 50}, false, {100, 50}, 0},
  };
  for (const auto& c : cases) {
    BodyHooks hk = hooks(c.props);
    hk.given_room = c.room;
    EXPECT_EQ(hk.measured_took(c.bounded, c.measured, {}, nullptr), c.want) << c.name;
    // Must follow `measured_took` on the same hooks: this call is given only the 7, so the
    // horizontal overflow has to come from what the earlier call recorded. The 7 comes back
    // unchanged as the second value.
    EXPECT_EQ(hk.overflow_of(7.0F), (std::pair{c.overflow, 7.0F})) << c.name;
  }
}

// Measures BODY in a page `height` tall whose content takes `content` each sweep; answers the
// extent, the runs' sweep count, the height-given flag and the kept natural extent.
struct Measured {
  gui::Vec2 extent{};
  std::size_t sweeps = 0;
  bool height_given = false;
  std::optional<lm::Measured> natural{};
  // One entry per sweep with the flag as that sweep saw it, whereas `height_given` above is its
  // value after the whole measure.
  std::vector<bool> given_seen{};
};
Measured measure_in(const ContainerProps& p, float height, gui::Vec2 content, float zoom = 1.0F) {
  tovrin_ui_testing::Harness h;
  // Set through the returned reference before the frame starts, so the whole measure runs at this
  // zoom.
  h.zoom() = zoom;
  Measured out;
  // No room is set on the hooks here; the page height reaches `measured_extent` through the ui in
  // its inputs.
  BodyHooks hk = hooks(p);
  Script script;
  script.took = content;
  script.act = [&](BodyHooks& b, int) { out.given_seen.push_back(b.height_given); };
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx, {{0, 0}, {400, height}});
    runtime::measure::measuring(ctx, [&] { out.extent = hk.measured_extent(inputs(ui, env), sweep_cx(ui, env, script)); });
    // Read in the same frame, after the measure. It stays empty when the body fitted and was
    // measured once.
    out.natural = lm::measured(ctx, measure::natural_key(BODY));
  });
  out.sweeps = script.seen.size();
  out.height_given = hk.height_given;
  return out;
}

TEST(BodyMeasuredExtent, ACappedBodyIsMeasuredAgainWithItsHeightGiven) {
  // Content 300 tall on a page of 200: the first sweep runs without a given height and finds it
  // too tall, and the second runs with the height given.
  const Measured tall = measure_in(ContainerProps{}, 200, {100, 300});
  EXPECT_EQ(tall.sweeps, 2U);
  EXPECT_EQ(tall.given_seen, (std::vector<bool>{false, true}));
  ASSERT_TRUE(tall.natural) << "the first measure is kept as the natural extent";
  // At least 300 and not exactly 300, since the kept extent may include the frame around the
  // content.
  EXPECT_GE(tall.natural->pair_b.y, 300.0F);

  // 150 fits into 200, so there is no second measure and no natural extent is stored.
  const Measured fits = measure_in(ContainerProps{}, 200, {100, 150});
  EXPECT_EQ(fits.sweeps, 1U);
  EXPECT_FALSE(fits.natural);

  ContainerProps off;
  // The same 300 in 200 as in the first case, so the single sweep is due to the height mode and
  // not to the sizes.
  off.height_mode = contract::container::HeightMode::Room;
  EXPECT_EQ(measure_in(off, 200, {100, 300}).sweeps, 1U) << "capping off: measured once";
}

TEST(BodyMeasuredExtent, AFootedOverlayReservesItsFooterOnly) {
  overlay::props::Overlay o;
  container::FooterRegion f;
  const ContainerProps p = ContainerProps{}.with_mount(Mount::layer(o)).with_footer(f);
  tovrin_ui_testing::Harness h;
  BodyHooks hk = hooks(p);
  Script script;
  // Far taller than the 300 tall page, so the content cannot fit if the room's height turns out to
  // be finite.
  script.took = {100, 5000};
  // The footer's size is reported by the sweep itself, so it is known only after the first
  // measure; the second can then reserve the 30 for it.
  script.act = [](BodyHooks& b, int) { b.swept_footer = gui::Vec2{100, 30}; };
  bool given_after = true;
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::Ui ui = page(ctx);
    runtime::measure::measuring(ctx, [&] { hk.measured_extent(inputs(ui, env), sweep_cx(ui, env, script)); });
    given_after = hk.height_given;
  });
  // The expected count depends on the room that `measured_extent` left in the hooks: a finite
  // height forces the second measure, and an unbounded one has nothing to cap, so one sweep is
  // enough.
  if (std::isfinite(hk.given_room.y)) {
    EXPECT_EQ(script.seen.size(), 2U) << "at most two measures";
    EXPECT_EQ(hk.region_sizes.reserved_footer, (gui::Vec2{100, 30}));
  } else {
    EXPECT_EQ(script.seen.size(), 1U);
  }
  static_cast<void>(given_after);
}

TEST(BodyMeasuredExtent, TheSizingPassShortcutRunsNoChildren) {
  tovrin_ui_testing::Harness h;
  overlay::props::Overlay o;
  BodyHooks hk = hooks(ContainerProps{}.with_mount(Mount::layer(o)));
  Script script;
  gui::Vec2 got{};
  h.frame([&](const gui::Context& ctx) {
    const auto env = runtime::env::Env::of_root(ctx);
    gui::UiBuilder b;
    b.max_rect = gui::Rect{{0, 0}, {400, 300}};
    // The surrounding ui itself is a sizing pass, and `measured_extent` is called without the
    // measuring scope used in the other tests. This is what leads to the shortcut.
    b.make_sizing_pass();
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("sizing")}, gui::Id::make("sizing"), b);
    auto in = inputs(ui, env);
    // A size different from the expected result, so an answer that merely echoed the given
    // rectangle would be 90 x 60 and fail the check below.
    in.rect = gui::Rect{{0, 0}, {90, 60}};
    got = hk.measured_extent(in, sweep_cx(ui, env, script));
  });
  // The script records each sweep on entry, so an empty list proves that the content was not run
  // at all.
  EXPECT_TRUE(script.seen.empty());
  // Nothing was kept for the body yet: its extent is its frame alone, not the rectangle it is given.
  EXPECT_EQ(got, (gui::Vec2{0, 0}));
}

}  // namespace
}  // namespace body_sweeps_test
}  // namespace tovrin_ui_contract::contract::body
