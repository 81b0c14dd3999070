// Components run through the real driver in headless frames: the step order, ids, activation and
// commands, shared styles, and taking painted shapes back.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tovrin_keymap/command.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"
#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/held.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace run_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
using contract::Activation;
using contract_leaves::TipText;
using tovrin_ui_testing::Harness;

// This value shows up again in the duplicate-id message further down, where it is printed as
// sixteen hex digits ending in 51, so changing it here means changing that string too.
constexpr gui::Id ONE = gui::Id::from_hash(0x51);

// Runs the body inside a central panel for one frame and drops the frame's output. Tests that look
// at painted shapes call the harness directly instead. Results leave through variables the body
// captures by reference.
void in_frame(Harness& h, const std::function<void(gui::Ui&)>& body) {
  h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { body(ui); }); });
}

// Copies the step names recorded for one id into owned strings, so the result outlives the
// inspection session. Without a record for the id the result is empty, which a comparison against
// a wanted list then shows as a mismatch.
std::vector<std::string> ran_steps(const gui::Context& ctx, gui::Id id) {
  std::vector<std::string> out;
  if (auto steps = runtime::inspect::begin(ctx, id)) {
    for (auto s : *steps) out.emplace_back(s);
  }
  return out;
}

TEST(RunDriver, LeafRunsItsStepsInTableOrderWithoutContent) {
  Harness h;
  // Starts as an empty response because the real one exists only once the frame has run. The id
  // check below would catch a frame that never assigned it.
  contract::Response out{gui::Response(h.ctx(), {}, {})};
  std::vector<std::string> steps;
  in_frame(h, [&](gui::Ui& ui) {
    tovrin_ui_testing::open_inspection(ui.ctx());
    out = TipText{}.id(ONE).show(ui);
    // Read after the leaf is shown and before inspection closes, since the record is taken from
    // the open session.
    steps = ran_steps(ui.ctx(), ONE);
    tovrin_ui_testing::close_inspection(ui.ctx());
  });
  EXPECT_EQ(out.id(), ONE);
  EXPECT_EQ(out.rect().size(), (gui::Vec2{80.0F, 20.0F}));
  // Sixteen names, with "content" absent because a leaf has none. A step added to the driver for
  // leaves has to be added here at its place in the order.
  const std::vector<std::string> want{"env",     "style", "id",    "value", "measure", "place",  "parts", "sense",
                                      "update", "overlay", "apply", "state", "paint",   "settle", "report", "finish"};
  EXPECT_EQ(steps, want);
  // Checks the order against the driver's own table rather than this list. Each name is looked up
  // from index 0, and its index must not fall below the previous one, so swapping "measure" and
  // "place" in a run would fail at the second of them.
  std::size_t last = 0;
  for (const auto& s : steps) {
    std::size_t at = 0;
    while (contract::run::step_name(static_cast<contract::run::Step>(at)) != s) ++at;
    EXPECT_GE(at, last) << s;
    last = at;
  }
}

TEST(RunDriver, StepTableMarksContentOnlyForBodiesAndCollections) {
  for (std::size_t i = 0; i < contract::run::STEPS.size(); ++i) {
    // The loop index is cast straight to the enum, so the enum's values must run from 0 in the
    // same order as the table.
    const auto s = static_cast<contract::run::Step>(i);
    // For a leaf the expected answer is false at exactly one index, Content, and true at the
    // others. Bodies and collections expect true throughout.
    EXPECT_EQ(contract::run::applies(s, contract::Shape::Leaf), s != contract::run::Step::Content) << i;
    EXPECT_TRUE(contract::run::applies(s, contract::Shape::Body));
    EXPECT_TRUE(contract::run::applies(s, contract::Shape::Collection));
  }
  EXPECT_EQ(contract::run::step_name(contract::run::Step::Env), "env");
  EXPECT_EQ(contract::run::step_name(contract::run::Step::Finish), "finish");
}

TEST(RunDriver, PaintsTheLeafWithItsStyle) {
  Harness h;
  // Calls the harness directly because the check needs the frame's painted shapes, which the
  // shared frame helper discards.
  const gui::FullOutput frame = h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { (void)TipText{}.show(ui); });
  });
  bool found = false;
  for (const auto& s : frame.flat_shapes()) {
    if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v)) {
      // Matches on fill and size together and leaves the position out, since the panel decides
      // where a leaf in flow lands. Other rectangles in the frame, such as a panel background, do
      // not satisfy both conditions by chance of colour alone.
      found = found || (r->fill == gui::Color32{10, 20, 30, 255} && r->rect.size() == gui::Vec2{80.0F, 20.0F});
    }
  }
  EXPECT_TRUE(found);
}

// The leaves drawn headless: each fills its rectangle with its style's ink. The image is kept in
// the temporary folder for a person to look at.
TEST(RunDriver, LeavesDrawHeadless) {
  auto surface = gui::headless::Surface::create(240, 120);
  ASSERT_TRUE(surface) << surface.error();
  Harness h;
  std::vector<gui::Rect> rects;
  gui::ColorImage image;
  // Both frames rebuild the list and the image, so what is checked below is the second frame's.
  // Clearing the list keeps it at three entries instead of six.
  for (int i = 0; i < 2; ++i) {
    rects.clear();
    const auto output = h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        rects.push_back(TipText{}.show(ui).rect());
        rects.push_back(TipText{}.fill(contract::props::Fill::Width).show(ui).rect());
        rects.push_back(TipText{}.show_at(ui, {{150, 80}, {230, 110}}).rect());
      });
    });
    image = surface->render(output, gui::Color32{255, 255, 255, 255});
  }
  (void)gui::png::write_file(std::filesystem::temp_directory_path() / "contract_leaves.png", image);
  // Stops here on a wrong count, because the checks below index the list directly.
  ASSERT_EQ(rects.size(), 3U);
  EXPECT_GT(rects[1].width(), rects[0].width());  // fill 1 takes the panel's width
  EXPECT_EQ(rects[2], (gui::Rect{{150, 80}, {230, 110}}));
  for (const gui::Rect& r : rects) {
    const auto x = static_cast<std::size_t>(r.center().x);
    const auto y = static_cast<std::size_t>(r.center().y);
    // Pixels are stored row by row, and layout coordinates are used as pixel coordinates, so this
    // relies on one pixel per point. The placed leaf's centre is (190, 95), which in an image 240
    // wide is index 95 * 240 + 190 = 22990.
    EXPECT_EQ(image.pixels[y * image.size[0] + x], (gui::Color32{10, 20, 30, 255}));
  }
}

TEST(RunDriver, APlacedLeafMeasuresInItsRectangle) {
  Harness h;
  std::optional<float> placed;
  std::optional<float> in_flow;
  float available = 0.0F;
  in_frame(h, [&](gui::Ui& ui) {
    // Taken before any leaf is shown, because a leaf in flow uses up room and would change the
    // answer.
    available = ui.available_rect_before_wrap().width();
    TipText a;
    // The leaf is moved into the call that shows it, so it reports the width it was measured with
    // through a pointer to a variable that outlives it.
    a.seen_width = &in_flow;
    (void)std::move(a).show(ui);
    TipText b;
    b.seen_width = &placed;
    (void)std::move(b).show_at(ui, {{10, 10}, {50, 30}});
  });
  // The placed rectangle runs from x = 10 to x = 50, so the leaf is offered 40 wide and not the
  // panel's width.
  EXPECT_EQ(placed, 40.0F);
  EXPECT_EQ(in_flow, available);
}

// The measure room's width of a leaf shown where a body set `set` up in the ui's environment.
std::optional<float> room_width_under(const std::function<void(const gui::Context&, runtime::env::Scoped&)>& set,
                                      contract::props::Fill fill) {
  // A new harness for each call keeps cursors and environment changes from one case out of the
  // next.
  Harness h;
  std::optional<float> seen;
  in_frame(h, [&](gui::Ui& ui) {
    // Works on a copy of the ui's environment. The caller's changes go into its local part and
    // take effect for children only once the copy is installed.
    runtime::env::Env env = runtime::env::Env::of(ui);
    set(ui.ctx(), env.local_mut());
    // Must stay alive until the leaf has been shown. It puts the previous environment back when it
    // goes out of scope.
    const runtime::env::Restore guard(ui.ctx(), runtime::env::Env::install_for(ui, env));
    TipText leaf;
    leaf.seen_width = &seen;
    (void)std::move(leaf).fill(fill).show(ui);
  });
  // Stays empty if the leaf was never measured, so a case that skips measuring cannot pass for a
  // width of zero.
  return seen;
}

TEST(RunDriver, TheMeasureRoomFollowsTheEnclosingBody) {
  namespace body = tovrin_ui_contract::layout::body;
  namespace facts = tovrin_ui_contract::layout::facts;
  const gui::Id row = gui::Id::make("row");
  const gui::Id column = gui::Id::make("column");
  // The cursor is stored under the row's id and the environment names that same id as the flow
  // body, which is how the leaf finds it. Both halves are needed. The wanted 86 is the row's 120
  // less the gap of 4 and the 30 of the other entry.
  const auto in_spread = [row](const gui::Context& ctx, runtime::env::Scoped& s) {
    body::insert_cursor(ctx, row, body::make_spread({{0, 0}, {120, 40}}, false, 4.0F, {0.0F, 30.0F}, false));
    facts::set_flow_body(s, row);
  };
  // Returns a closure that captures its arguments by value, so it can be stored in the case table
  // after this call has ended. It sets no cursor, only the held width.
  const auto holding = [column](bool held_row) {
    return [column, held_row](const gui::Context&, runtime::env::Scoped& s) {
      facts::set_held(s, facts::Held{column, 64.0F, held_row});
    };
  };
  // The width with nothing set, used as the expected value for the cases where the enclosing
  // column must have no effect. It can be compared across calls because each one lays out the same
  // panel from scratch.
  const std::optional<float> page = room_width_under([](const gui::Context&, runtime::env::Scoped&) {}, contract::props::Fill::None);
  ASSERT_TRUE(page);
  struct Case {
    const char* name;
    std::function<void(const gui::Context&, runtime::env::Scoped&)> set;
    contract::props::Fill fill;
    std::optional<float> want;
  };
  using contract::props::Fill;
  // The held 64 applies only when the flag is true and the child fills the width. The last two
  // cases each take away one of those conditions and expect the page's width again.
  const std::vector<Case> cases = {
      {"the row's room left for this child", in_spread, Fill::None, 86.0F},
      {"a filling child of a holding column takes the held width", holding(true), Fill::Width, 64.0F},
      {"a child at its own size keeps the flow room", holding(true), Fill::None, page},
      {"a column collecting widths holds nothing yet", holding(false), Fill::Width, page},
  };
  for (const Case& c : cases) EXPECT_EQ(room_width_under(c.set, c.fill), c.want) << c.name;
}

// A body strategy for the driver's content step: its content is the test's, with one region.
class ProbeBody final : public contract_probe::ProbeHooks {
 public:
  // Does nothing by default, so the body can run before a test sets its own content.
  std::function<void(gui::Ui&)> on_content = [](gui::Ui&) {};

  bool fills_width(contract::props::Fill fill) const override { return contract::props::takes_width(fill); }
  // Places the first line at half the height, so a body 20 high reports 10.
  std::optional<float> first_line(float height) const override { return height * 0.5F; }
  bool fills_width_only(contract::props::Fill fill) const override { return fills_width(fill); }
  void content(contract::CxCore&, gui::Ui& ui) override { on_content(ui); }
  // Hands out a single region and returns 1. The returned count has to agree with the number of
  // calls made to the visitor.
  std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)> each) const override {
    each(gui::Id::make("region"), 40.0F, 30.0F);
    return 1;
  }
};

// The layout-memory content scopes open in the root viewport.
std::vector<runtime::layout_memory::Scope> content_scopes(const gui::Context& ctx) {
  // The lambda returns the list by value, so the caller holds a snapshot that does not change when
  // the scope closes later in the run.
  return runtime::frame::PerViewport<runtime::layout_memory::Entries>::with(
      ctx, gui::ViewportId::ROOT, [](runtime::layout_memory::Entries& e) noexcept { return e.scopes; });
}

TEST(RunDriver, LayoutMemoryBracketsABodysContentOutsideMeasuringRuns) {
  Harness h;
  ProbeBody hooks;
  std::vector<std::vector<runtime::layout_memory::Scope>> seen;
  // Adds one snapshot per content run, so index 0 belongs to the ordinary run and index 1 to the
  // measuring one.
  hooks.on_content = [&](gui::Ui& ui) { seen.push_back(content_scopes(ui.ctx())); };
  gui::Id body_id{};
  // Starts at 1 so that the check for 0 fails if the value is never written.
  std::size_t open_after = 1;
  in_frame(h, [&](gui::Ui& ui) {
    // The slot is declared before the holder built on it and so outlives it. Building the holder
    // by hand is what lets the test pair a leaf component with body hooks and call the driver
    // directly.
    std::optional<TipText> slot(TipText{});
    contract::Typed<TipText> holder(slot, hooks);
    contract::run::run(holder, ui, contract::Placement::in_flow(), std::nullopt);
    body_id = std::move(holder).output().id();
    // Read right after the first run and before the measuring one, so it shows that the scope
    // ended with that run and not later in the frame.
    open_after = content_scopes(ui.ctx()).size();
    std::optional<TipText> measured(TipText{});
    contract::Typed<TipText> measuring(measured, hooks);
    runtime::measure::measuring(ui.ctx(), [&] {
      contract::run::run(measuring, ui, contract::Placement::in_flow(), std::nullopt);
    });
    (void)std::move(measuring).output();
  });
  // Two snapshots prove that content ran in the measuring run as well. Without this, an empty
  // second list could simply mean the content was skipped.
  ASSERT_EQ(seen.size(), 2U);
  ASSERT_EQ(seen[0].size(), 1U);
  EXPECT_EQ(seen[0][0].id, body_id) << "the body owns its content scope";
  EXPECT_FALSE(seen[0][0].closed) << "a body in flow leaves it open";
  EXPECT_EQ(open_after, 0U) << "the scope closes with the content";
  EXPECT_TRUE(seen[1].empty()) << "a measuring run opens none";
}

TEST(RunDriver, ARunInAGridCellOpensThatColumnsCellFrame) {
  namespace body = tovrin_ui_contract::layout::body;
  namespace facts = tovrin_ui_contract::layout::facts;
  namespace groups = tovrin_ui_contract::layout::column_group;
  using tovrin_behavior::grid::ColumnRule;
  using tovrin_behavior::grid::GridCursor;
  // This id ties the pieces together: the cursor is stored under it, the environment points to it,
  // and the expected cell id is derived from it.
  const gui::Id grid = gui::Id::make("grid");
  Harness h;
  ProbeBody hooks;
  std::vector<std::vector<gui::Id>> frames;  // the column-group frames each content saw
  hooks.on_content = [&](gui::Ui& ui) {
    std::vector<gui::Id> ids;
    // The open frames are a list of variants. Only the ids of cell frames are collected, so frames
    // of another kind do not disturb the comparison.
    runtime::pass_state::with<groups::Open>(ui.ctx(), [&](groups::Open& o) noexcept {
      for (const groups::Frame& f : o.frames) {
        if (const auto* c = std::get_if<groups::CellFrame>(&f)) ids.push_back(c->id);
      }
    });
    // Pushed even when no frame was found, so the position in the outer list always matches the
    // order of the runs below.
    frames.push_back(std::move(ids));
  };
  const auto show = [&](gui::Ui& ui, contract::Placement placement) {
    std::optional<TipText> slot(TipText{});
    contract::Typed<TipText> holder(slot, hooks);
    contract::run::run(holder, ui, placement, std::nullopt);
    (void)std::move(holder).output();
  };
  in_frame(h, [&](gui::Ui& ui) {
    // Comes before the environment is installed, which makes it the control case: the same body
    // with no grid around it must see no cell frame.
    show(ui, contract::Placement::in_flow());  // no grid
    runtime::env::Env env = runtime::env::Env::of(ui);
    facts::set_flow_body(env.local_mut(), grid);
    const runtime::env::Restore guard(ui.ctx(), runtime::env::Env::install_for(ui, env));
    // Column 0 sizes itself and column 1 is fixed at 30. The columns differ, and the expected id
    // names column 1, so picking the wrong column shows up.
    const std::vector<ColumnRule> rules{{ColumnRule::AUTO, 0}, {ColumnRule::FIXED, 30}};
    body::insert_cursor(ui.ctx(), grid, GridCursor::make({{0, 0}, {100, 50}}, false, rules, {}, 4, 2));
    (void)body::cell_in(ui, 25, 10);  // the next child sits in column 1
    // The cell taken just before this used up column 0, so this child falls in column 1. That
    // call's result is not needed, only the step it makes along the row.
    show(ui, contract::Placement::in_flow());
    show(ui, contract::Placement::at({{0, 0}, {10, 10}}));  // placed: no cell
  });
  // One entry per run, in order: no grid, column 1 of the grid, and placed. The last is empty even
  // though the grid is still installed, so the placement alone decides it.
  const std::vector<std::vector<gui::Id>> want{{}, {groups::label_group_id(grid, 1)}, {}};
  EXPECT_EQ(frames, want);
}

TEST(RunDriver, SizingPassClaimsNoIdAndRunsNoPasses) {
  Harness h;
  std::optional<contract::Response> sized;
  in_frame(h, [&](gui::Ui& ui) {
    // The child ui is a sizing pass and shows the same explicit id as the ordinary show after it.
    // If sizing claimed the id, the second show would be logged as a duplicate.
    gui::Ui probe = ui.new_child(gui::UiBuilder().make_sizing_pass());
    sized = TipText{}.id(ONE).show(probe);
    (void)TipText{}.id(ONE).show(ui);
  });
  ASSERT_TRUE(sized);
  // The sized leaf answers with an empty rectangle although its normal size is 80 by 20.
  EXPECT_EQ(sized->rect().size(), (gui::Vec2{0.0F, 0.0F}));
  EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty());
}

TEST(RunDriver, OneExplicitIdShownTwiceIsReportedAndBothRun) {
  Harness h;
  std::vector<runtime::inspect::Finding> findings;
  std::vector<gui::Rect> rects;
  in_frame(h, [&](gui::Ui& ui) {
    tovrin_ui_testing::open_inspection(ui.ctx());
    rects.push_back(TipText{}.id(ONE).show(ui).rect());
    rects.push_back(TipText{}.id(ONE).show(ui).rect());
    // Copied out while inspection is still open, since the checks run after the frame.
    findings = runtime::pass_state::with<runtime::inspect::Log>(
        ui.ctx(), [](runtime::inspect::Log& log) noexcept { return log.findings; });
    tovrin_ui_testing::close_inspection(ui.ctx());
  });
  const auto logs = h.logs("tovrin_ui_contract::contract::steps::id");
  // Two shows give one message, not two: the first claim is silent and the second is reported.
  ASSERT_EQ(logs.size(), 1U);
  EXPECT_EQ(logs[0], "contract_leaves::TipText was shown twice with the id 0000000000000051 in one pass");
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_EQ(findings[0].kind, "duplicate-id");
  EXPECT_EQ(findings[0].message, "contract_leaves::TipText");
  ASSERT_EQ(rects.size(), 2U);
  // Different top edges show that the second leaf still got its own place in the flow instead of
  // being dropped or drawn over the first.
  EXPECT_NE(rects[0].min.y, rects[1].min.y);
}

// How the run's response flags come out of an activation, with and without a command.
TEST(RunDriver, ActivationFlagsAndCommands) {
  struct Case {
    const char* name;
    std::optional<Activation> activation;
    bool command;
    bool programmatic;
    bool fired;
  };
  // An activation goes one way or the other: with a command it fires the command and sets no click
  // flag, without one it becomes a programmatic click. The last case shows that a bound command
  // does not fire by itself.
  const Case cases[] = {
      {"keyboard with a command fires it", Activation{Activation::Kind::Keyboard, 0}, true, false, true},
      {"keyboard without a command is a programmatic click", Activation{Activation::Kind::Keyboard, 0}, false, true,
       false},
      {"no activation fires nothing", std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    Harness h;
    const auto ref = std::make_shared<const tovrin_keymap::command::CommandRef>(
        tovrin_keymap::command::CommandRef{"test.open", nullptr});
    std::optional<contract::Response> out;
    std::vector<std::string> fired;
    in_frame(h, [&](gui::Ui& ui) {
      runtime::commands::CommandState state;
      // The command is published as enabled, and before the leaf is shown, so the board already
      // holds its state when the leaf's run looks for it.
      state.flags.enabled = true;
      runtime::commands::board::publish(ui.ctx(), {}, *ref, state);
      TipText leaf;
      leaf.activation = c.activation;
      out = c.command ? std::move(leaf).command(ref).show(ui) : std::move(leaf).show(ui);
      // Collected inside the same frame as the show. The ids are copied into strings that the
      // checks can read afterwards.
      for (const auto& f : runtime::commands::board::take_fired(ui.ctx())) fired.push_back(f.command.id);
    });
    ASSERT_TRUE(out) << c.name;
    // False in all three cases, because a keyboard activation is kept apart from a pointer click.
    EXPECT_FALSE(out->clicked) << c.name;
    EXPECT_EQ(out->programmatic_click, c.programmatic) << c.name;
    EXPECT_EQ(!fired.empty(), c.fired) << c.name;
  }
}

// A leaf that opens a command scope for keyboard commands.
struct ScopedTip : contract::Component<ScopedTip> {
  static constexpr contract::TypeFacts FACTS{.type_name = "run_test::ScopedTip", .role = gui::access::Role::Window};
  // Declaring this constant is what sets the type apart from the plain leaf in the test below. The
  // style is borrowed from that leaf unchanged.
  static constexpr tovrin_keymap::scope::CommandScope COMMAND_SCOPE{"test.list"};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return TipText::style(k, cx);
  }
};

TEST(RunDriver, OnlyALeafWithACommandScopeRegistersIt) {
  Harness h;
  gui::Id scoped;
  gui::Id plain;
  // Both flags start at the opposite of the expected answer, so the test fails if the lookup never
  // runs.
  bool scoped_known = false;
  bool plain_known = true;
  in_frame(h, [&](gui::Ui& ui) {
    scoped = ScopedTip{}.show(ui).id();
    plain = TipText{}.show(ui).id();
    // Looks up both leaves on the board in the same pass, after both have been shown.
    runtime::pass_state::with<runtime::commands::board::Board>(
        ui.ctx(), [&](runtime::commands::board::Board& b) noexcept {
          scoped_known = b.instances.index.contains(scoped);
          plain_known = b.instances.index.contains(plain);
        });
  });
  EXPECT_TRUE(scoped_known);
  EXPECT_FALSE(plain_known);
}

// ---- Ids ----

TEST(Ids, OccurrencesSaltsExplicitIdsAndMeasuringRuns) {
  Harness h;
  std::vector<gui::Id> first;
  std::vector<gui::Id> second;
  gui::Id parent;
  gui::Id salted;
  gui::Id after_measure;
  gui::Id measured;
  gui::Id outer_first;
  gui::Id outer_after_inner;
  in_frame(h, [&](gui::Ui& ui) {
    parent = ui.id();
    TipText a;
    // A different size tells this leaf from the default one. The second frame shows the pair in
    // reverse to prove that the size plays no part in the id.
    a.size = {10.0F, 10.0F};
    first.push_back(std::move(a).show(ui).id());
    first.push_back(TipText{}.show(ui).id());
    // A salted id hangs directly off the parent and uses up no occurrence number, which is why the
    // next number handed out below is still 2.
    salted = TipText{}.salt(5).show(ui).id();
    // A measuring run gives back the occurrence numbers it used.
    contract::steps::id::keeping_ids(ui.ctx(), [&] {
      gui::Ui probe = ui.new_child(gui::UiBuilder().make_sizing_pass());
      measured = TipText{}.show(probe).id();
    });
    // Nested measuring runs under this parent give back every number they raised, however often.
    contract::steps::id::keeping_ids(ui.ctx(), [&] {
      // Numbers 0 and 1 are taken, so this gets 2. The inner run takes 3 and 4 and gives them
      // back, so the next call in the outer run gets 3. When the outer run ends, 2 and 3 are given
      // back too, and the next real leaf gets 2.
      outer_first = contract::id_of(ui, {}, TipText::FACTS, true);
      contract::steps::id::keeping_ids(ui.ctx(), [&] {
        (void)contract::id_of(ui, {}, TipText::FACTS, true);
        (void)contract::id_of(ui, {}, TipText::FACTS, true);
      });
      outer_after_inner = contract::id_of(ui, {}, TipText::FACTS, true);
    });
    after_measure = TipText{}.show(ui).id();
  });
  // Numbering starts again at 0 in a new frame, which keeps ids the same from one frame to the
  // next.
  in_frame(h, [&](gui::Ui& ui) {
    second.push_back(TipText{}.show(ui).id());
    TipText a;
    a.size = {10.0F, 10.0F};
    second.push_back(std::move(a).show(ui).id());
  });
  // An id without a salt has three levels: the parent, then the component type, then the
  // occurrence. Components of different types therefore count separately under one parent.
  const gui::Id under = parent.with(TipText::FACTS.id());
  EXPECT_EQ(first[0], under.with(std::uint64_t{0}));
  EXPECT_EQ(first[1], under.with(std::uint64_t{1}));
  // Shown in the other order, the two swap ids: ids follow occurrence, not content.
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(second[1], first[1]);
  EXPECT_EQ(salted, parent.with(std::uint64_t{5}));
  EXPECT_EQ(outer_first, under.with(std::uint64_t{2}));
  EXPECT_EQ(outer_after_inner, under.with(std::uint64_t{3}));
  EXPECT_EQ(after_measure, under.with(std::uint64_t{2}));
  EXPECT_NE(measured, after_measure);  // the probe has its own parent id
}

// ---- Styles ----

TEST(StyleStep, EqualRequestsShareOneStyleRecord) {
  Harness h;
  // The counter is shared by the whole program, so calls made by earlier tests have to be cleared
  // first.
  contract_leaves::STYLE_CALLS = 0;
  in_frame(h, [&](gui::Ui& ui) {
    (void)TipText{}.show(ui);
    (void)TipText{}.show(ui);
  });
  in_frame(h, [&](gui::Ui& ui) { (void)TipText{}.show(ui); });
  // Three shows over two frames cost one style call, so the record is kept across frames and not
  // just within one.
  EXPECT_EQ(contract_leaves::STYLE_CALLS, 1);
  // Another control size is another request.
  in_frame(h, [&](gui::Ui& ui) { (void)TipText{}.control_size(contract::props::ControlSize::Medium).show(ui); });
  EXPECT_EQ(contract_leaves::STYLE_CALLS, 2);
}

// ---- Take-back ----

TEST(TakeBack, BlanksRangesOfThisPassOnly) {
  Harness h;
  gui::LayerId layer;
  std::size_t count_before = 0;
  const gui::FullOutput frame = h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      layer = ui.layer_id();
      const gui::Context& ctx = ui.ctx();
      std::size_t first = 0;
      for (int i = 0; i < 3; ++i) {
        // Painting returns the shape's index in the layer. The first index is remembered instead
        // of assumed to be 0, since the panel may have painted into this layer already.
        const std::size_t at =
            ctx.paint(layer, {gui::Rect::everything(), gui::Shape::rect_filled({{0, 0}, {5, 5}}, {}, gui::Color32{1, 2, 3, 255})});
        if (i == 0) first = at;
        count_before = at + 1;
      }
      const std::uint64_t pass = runtime::toolkit::pass::pass_nr(ctx, runtime::toolkit::pass::current_viewport(ctx));
      // Ranges are half open. With a first index of 1 the layer holds 4 shapes and the ranges are
      // [1, 2), [2, 3) and [3, 501), the last of which must stop at 4.
      const contract::run::ShapeRange ranges[] = {
          {first, first + 1, pass - 1, layer},          // an older pass: kept
          {first + 1, first + 2, pass, layer},          // this pass: blanked
          {first + 2, first + 500, pass, layer},        // reaches past the end: blanked up to it
      };
      contract::run::take_back(ctx, ranges);
    });
  });
  std::vector<gui::ClippedShape> shapes;
  for (const auto& l : frame.layers) {
    if (l.layer == layer) shapes.assign(l.shapes.begin(), l.shapes.end());
  }
  // Blanking replaces shapes in place and never removes them, so indices held elsewhere stay
  // valid. An equal count also means the three rectangles are the last three shapes, which the
  // offsets below rely on.
  ASSERT_EQ(shapes.size(), count_before);
  const auto is_blank = [](const gui::ClippedShape& s) { return std::holds_alternative<gui::shape::Noop>(s.shape.v); };
  EXPECT_FALSE(is_blank(shapes[count_before - 3]));
  EXPECT_TRUE(is_blank(shapes[count_before - 2]));
  EXPECT_TRUE(is_blank(shapes[count_before - 1]));
  // The clip rectangle survives. Only the shape inside it is replaced.
  EXPECT_EQ(shapes[count_before - 2].clip_rect, gui::Rect::everything());
}


// A leaf whose root its members asked to sense clicks (a wide root): the paint registers one clicking
// member and the root again, wide, as an arena component does.
struct WideRoot : contract::Component<WideRoot> {
  static constexpr contract::TypeFacts FACTS{.type_name = "run_test::WideRoot"};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<contract_leaves::TipStyle> style(
      const contract_leaves::TipKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
    return {contract_leaves::TipStyle{}, false};
  }
  // Handed to the root's registration in paint. It is the single difference between the two runs
  // of the test.
  bool wide = true;
  gui::Vec2 measure(contract::MeasureCx<WideRoot>&) const { return {60.0F, 20.0F}; }
  void paint(gui::Ui& ui, contract::Cx<WideRoot>& cx) const {
    namespace sensing = tovrin_ui_contract::runtime::sensing;
    const gui::Rect r = cx.rect();
    const sensing::Rect rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
    // The member covers the whole root and always senses clicks, so a root that is not widened
    // must stay without clicks even with a clicking member on top of it.
    const sensing::MemberSpec member{gui::Id::from_hash(0x77), {}, rect, sensing::Sense::CLICK, true};
    (void)sensing::sense_members(ui.ctx(), cx.id(), ui.layer_id(), rect, {&member, 1});
    (void)sensing::sense_root(ui.ctx(), {cx.id(), rect}, {}, {}, ui.layer_id(), wide);
  }
};

TEST(RunDriver, AWideRootWidensTheComponentsWidget) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    Harness h;
    // Has to be on before the frame runs, because the test goes on to require a tree update.
    h.set_accessibility(true);
    bool clicks = false;
    in_frame(h, [&](gui::Ui& ui) {
      WideRoot w;
      w.wide = wide;
      const contract::Response out = std::move(w).id(ONE).show(ui);
      // Reads the widget back from the context by id instead of using the returned response, as
      // the widening changes what is registered under that id.
      clicks = ui.ctx().read_response(out.id())->sense().contains(gui::Sense::click());
    });
    EXPECT_EQ(clicks, wide);
    // The type has no node of its own: whatever the widening did, its widget's node offers nothing.
    ASSERT_TRUE(h.tree_update());
    // The node may be missing, in which case there is nothing to check. If it is there, it must
    // offer no actions, whether or not the root was widened.
    if (const gui::access::Node* node = h.tree_update()->find(gui::access::node_id(ONE))) {
      EXPECT_TRUE(node->actions.empty());
    }
  }
}


// A leaf with a popup behind its arrow part and an overlay hook that notes what the overlay group
// gave it and may close every open popup.
struct OverlaySeen {
  // Pairs each popup's id with whether it is open.
  std::vector<std::pair<gui::Id, bool>> open{};
  std::size_t parts = 0;
  // Tells a hook that ran and found nothing from a hook that never ran, since both leave the other
  // fields empty.
  bool called = false;
};
struct MenuLeaf : contract::Component<MenuLeaf> {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "run_test::MenuLeaf",
      .role = gui::access::Role::Window,
      .flags = contract::Flags{}.with(contract::Flag::OwnsPopups).with(contract::Flag::Overlay)};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<contract_leaves::TipStyle> style(
      const contract_leaves::TipKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
    return {contract_leaves::TipStyle{}, false};
  }
  // Owned by the test and may be null, in which case the hook records nothing but still answers.
  OverlaySeen* seen = nullptr;
  bool close_open = false;
  gui::Vec2 measure(contract::MeasureCx<MenuLeaf>&) const { return {100.0F, 30.0F}; }
  void parts(contract::cx::PartsCx& p, contract::Cx<MenuLeaf>& cx) const {
    // The arrow is the right-hand 20 of the root. For the rectangle used below, x from 10 to 110,
    // that is 90 to 110, so a click at (100, 20) lands on it.
    const gui::Rect r = p.rect();
    const tovrin_behavior::part::PartKey arrow("arrow");
    (void)p.part(arrow, {{r.max.x - 20, r.min.y}, r.max}).sense(tovrin_behavior::sense::Sense::CLICK);
    // Ties the popup to the arrow as its trigger. The name and the number 0 must match those
    // passed to popup_id in the test, or the ids will not agree.
    cx.declare_popup({tovrin_behavior::part::PartRef{arrow, std::nullopt}, "menu", 0, false, false});
  }
  // Answers with the popups to close. An empty answer leaves them as they are, and popups already
  // closed are not named again.
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, contract::Cx<MenuLeaf>&) const {
    if (seen != nullptr) *seen = {{o.open.begin(), o.open.end()}, o.parts.size(), true};
    std::vector<gui::Id> out;
    for (const auto& [popup, open] : o.open) {
      if (open && close_open) out.push_back(popup);
    }
    return out;
  }
};

TEST(OverlayGroup, TheHookSeesItsPopupsAndTheirTriggersAndClosesWhatItAnswers) {
  Harness h;
  OverlaySeen seen;
  bool close_open = false;
  std::optional<runtime::overlay::CloseReason> close_reason;
  const auto frame = [&](std::vector<gui::Event> events = {}) {
    // Cleared for each frame, so the checks always describe the latest frame and never a leftover
    // from an earlier one.
    seen = {};
    h.advance(0.05);
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            MenuLeaf m;
            m.seen = &seen;
            m.close_open = close_open;
            // Works once: the reason is reset after the request, so the frames that follow do not
            // ask again. The request goes in before the leaf is shown, so its run in this same
            // pass can pick it up.
            if (close_reason) {
              // As Escape asks the popup's layer to close.
              runtime::overlay::request_close(ui.ctx(), contract::steps::update::popup_id(ONE, "menu", 0),
                                              *close_reason);
              close_reason.reset();
            }
            (void)std::move(m).id(ONE).show_at(ui, {{10, 10}, {110, 40}});
          });
        },
        std::move(events));
  };
  const auto click_arrow = [&] {
    // Press and release go in separate frames, at a point inside the arrow. The two empty frames
    // after them let the change reach the hook before the test looks.
    frame({gui::event::PointerMoved{{100, 20}}, gui::event::PointerButton{{100, 20}, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{{100, 20}, gui::PointerButton::Primary, false, {}}});
    frame();
    frame();
  };
  const gui::Id menu = contract::steps::update::popup_id(ONE, "menu", 0);
  frame();
  frame();
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.open, (std::vector<std::pair<gui::Id, bool>>{{menu, false}}));
  EXPECT_EQ(seen.parts, 1U) << "the arrow, with its result";

  click_arrow();
  EXPECT_EQ(seen.open, (std::vector<std::pair<gui::Id, bool>>{{menu, true}}));

  // A close asked of the popup's layer this pass is queued by the group.
  close_reason = runtime::overlay::CloseReason::Escape;
  // The first frame carries the request and the second shows its result. The hook's own closing is
  // still switched off here, so the request alone must close the popup.
  frame();
  frame();
  EXPECT_EQ(seen.open, (std::vector<std::pair<gui::Id, bool>>{{menu, false}}));

  // The hook's answer closes the popup too.
  click_arrow();
  // The popup has to be open again at this point, otherwise the closing check below would pass
  // without the hook doing anything.
  ASSERT_EQ(seen.open, (std::vector<std::pair<gui::Id, bool>>{{menu, true}}));
  // In the first frame the hook sees the popup open and names it, and in the second it sees it
  // closed. No close reason is set this time, so the answer is the only cause.
  close_open = true;
  frame();
  frame();
  EXPECT_EQ(seen.open, (std::vector<std::pair<gui::Id, bool>>{{menu, false}}));
}

}  // namespace
}  // namespace run_test
