// Body runs over a tree of probe leaves: a test container measures the tree in a measuring block
// (served from layout memory once it settles) and shows it; the shown rectangles print as a table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_testing/harness.hpp"
#include "golden.hpp"

namespace tovrin_ui_contract::layout::body {
namespace body_run_test {
namespace {

using runtime::env::Env;
using runtime::env::Restore;
namespace lm = runtime::layout_memory;
using Row = BodyLayout::Row;

// Fed in as leaf sizes and as kept records. Expected values stay ordinary numbers or empty,
// because NaN never equals itself and an EXPECT_EQ against it would fail.
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// ---- Probe leaves and bodies ----

struct Node {
  // Fit: as wide as its room allows, never wider than `w`.
  enum class Kind { Fixed, Shrink, Filler, Held, Body, Fit };
  // One struct serves every kind, and each kind reads its own few fields. The builders below use
  // designated initializers, which C++ accepts only in declaration order, so moving a field here
  // breaks them.
  Kind kind = Kind::Fixed;
  std::string name;
  float w = 0.0F;
  float h = 0.0F;
  // What an absent value means depends on the kind: a Fixed leaf keeps its full width in a least
  // probe, a Fit leaf answers 0, and a Shrink leaf first reports its least as unknown and answers
  // a later probe with `probed`.
  std::optional<float> least{};  // a shrinking leaf's declared least width; what others report in a least probe
  float probed = 0.0F;           // what a least probe finds when it declares none
  // Handed on only when a row asks for a report. The cases below expect 1 to drop before 2, and a
  // leaf without a priority to stay.
  std::optional<std::uint8_t> priority{};
  Axis axis = Axis::Vertical;    // a filler's axis
  float held = 0.0F;             // a held-width reporter's narrowest width
  BodyLayout layout{};
  std::optional<float> line_min{};
  // A vector of the type still being defined is allowed as a member since C++17, so a tree is
  // owned by value and copying a Node copies everything beneath it.
  std::vector<Node> children{};
};

Node fixed(std::string name, float w, float h) { return Node{.kind = Node::Kind::Fixed, .name = std::move(name), .w = w, .h = h}; }
// A leaf that reports `least` when a probe asks for least sizes.
Node chip(std::string name, float w, float h, float least) {
  // Outside a probe it keeps `w` even when the room is smaller, unlike a Fit leaf, so it can make
  // a row or grid overflow.
  return Node{.kind = Node::Kind::Fixed, .name = std::move(name), .w = w, .h = h, .least = least};
}
Node fit(std::string name, float w, float h, float least) {
  return Node{.kind = Node::Kind::Fit, .name = std::move(name), .w = w, .h = h, .least = least};
}
// Passing nullopt for `least` is what makes the row run a least probe; `probed` is then the
// answer. With a declared least the row already knows the number from the first report.
Node shrink(std::string name, float w, float h, std::optional<float> least, std::optional<std::uint8_t> priority = {},
            float probed = 0.0F) {
  return Node{.kind = Node::Kind::Shrink, .name = std::move(name), .w = w, .h = h, .least = least, .probed = probed,
              .priority = priority};
}
Node filler(std::string name, Axis axis, float w, float h) {
  return Node{.kind = Node::Kind::Filler, .name = std::move(name), .w = w, .h = h, .axis = axis};
}
Node held(std::string name, float w, float h, float narrowest) {
  return Node{.kind = Node::Kind::Held, .name = std::move(name), .w = w, .h = h, .held = narrowest};
}
Node body(std::string name, BodyLayout layout, std::vector<Node> children) {
  return Node{.kind = Node::Kind::Body, .name = std::move(name), .layout = std::move(layout), .children = std::move(children)};
}

// What a case wants from the surroundings of its body. tree_env turns these into environment
// facts, except `rtl`, which page_ui reads as well to align the page.
struct Switches {
  bool rtl = false;
  bool in_bar = false;
  bool holds = false;
  std::optional<float> wrap_width{};
  std::optional<float> shortfall{};
  // A scrolling parent: the axes it scrolls on and what of it is visible.
  tovrin_behavior::flow::PerAxis<bool> scrolls{};
  std::optional<facts::View> view{};
};

// The test container: its page, the environment it hands the tree, and what it saw.
struct Tree {
  // The root's name is also its id, in run_body and in pass, so the measuring and the showing runs
  // reach the same kept records.
  Node root;
  gui::Vec2 page{300, 300};
  float gap = 0.0F;
  Switches switches{};

  // Keyed by leaf or nested body name, so names must be unique in a tree: a second leaf of the
  // same name would overwrite the first. Holds the rectangles of the latest showing run only.
  std::map<std::string, gui::Rect> shown{};
  std::map<std::string, std::vector<gui::Rect>> rows{};  // shown rects per start row, in child order
  int sweeps = 0;
  int children_runs = 0;
  int passes = 0;
  // Shrink leaves count here only when they declare no least width, while Fit leaves count every
  // least probe and Fixed leaves count when they do declare one.
  int probes = 0;  // unknown least widths a probe asked for
};

// Each leaf's own colour, from its name.
gui::Color32 ink(const std::string& name) {
  // Each channel takes another byte offset of the id and lands in 40 to 199, for example 200 % 160
  // + 40 = 80. No leaf can therefore have the white 255 background that the headless test renders
  // on.
  const std::uint64_t v = gui::Id::make(name).value();
  return gui::Color32{static_cast<std::uint8_t>(40 + v % 160), static_cast<std::uint8_t>(40 + (v >> 8U) % 160),
                      static_cast<std::uint8_t>(40 + (v >> 16U) % 160), 255};
}

// Takes the room in every run, since a measure needs the sizes too, but records and paints only
// when shown. The early return must stay after place_in_cell, or a measuring run would see an
// empty body.
void place(gui::Ui& ui, Tree& t, const std::string& name, float w, float h, const std::string& parent) {
  const gui::Rect r = place_in_cell(ui, {}, w, h);
  if (runtime::measure::active(ui.ctx())) return;
  t.shown[name] = r;
  t.rows[parent].push_back(r);
  ui.painter().rect_filled(r, gui::CornerRadius{}, ink(name));
}

// Declared ahead because run_body and run_node call each other: a body runs its children, and a
// child may be a body.
void run_node(gui::Ui& ui, Tree& t, const Node& n, const std::string& parent);

void run_body(gui::Ui& ui, Tree& t, const Node& n) {
  const gui::Id id = gui::Id::make(n.name);
  const auto children = [&](gui::Ui& c) {
    // Counts every run of any body's callback, nested ones included, so the tests that expect an
    // exact number use trees with a single body.
    t.children_runs += 1;
    for (const Node& child : n.children) run_node(c, t, child, n.name);
  };
  RunCallback cb(children);
  const Env env = Env::of(ui);
  // The returned content width is not needed here; ContentWidthComesBackForAlignedRowsOnly calls
  // run_body_measured itself to look at it.
  run_body_measured(ui, env, id, n.layout, n.line_min, 0.0F, cb, t.gap, t.gap);
}

// Works out the leaf's size from its kind and from what the environment asks of this run, then
// hands it to place. Two paths leave without placing: a dropped shrinking leaf, and a nested body,
// which places its own leaves.
void run_node(gui::Ui& ui, Tree& t, const Node& n, const std::string& parent) {
  const gui::Context& ctx = ui.ctx();
  const gui::Id id = gui::Id::make(n.name);
  float w = n.w;
  float h = n.h;
  bool least_probe = false;
  {
    const Env env = Env::of(ui);
    // Copied out as a plain bool, so the Env handle is gone before the leaf is placed or a nested
    // body runs.
    least_probe = facts::least_size(*env);
  }
  switch (n.kind) {
    case Node::Kind::Fixed:
      // A plain fixed leaf has no `least` and keeps its width in the probe without being counted;
      // only a chip answers with a smaller one.
      if (least_probe && n.least) {
        w = *n.least;
        t.probes += 1;
      }
      break;
    case Node::Kind::Fit:
      if (least_probe) {
        w = n.least.value_or(0.0F);
        t.probes += 1;
      } else {
        // Takes the room it is offered up to its own width. In a 200 wide spread row whose later
        // children need at least 40 and 60, the first leaf of 120 is offered 100 and takes 100.
        w = std::fmin(n.w, flow_room(ui).width);
      }
      break;
    case Node::Kind::Shrink: {
      std::optional<facts::RowReport> report;
      {
        const Env env = Env::of(ui);
        report = facts::row_report(*env);
      }
      // Without a row asking for reports the leaf behaves like a fixed one and keeps its natural
      // width.
      if (!report) break;
      const gui::Id row = gui::Id::from_hash(report->key);
      // Shrinking is a conversation over several runs: the leaf reports, is probed if its least
      // width is unknown, and then applies what the row decided. In this first step it still takes
      // its natural width, so the row can see by how much it overflows.
      if (report->kind == facts::ShrinkMode::Report) {
        std::optional<std::pair<float, float>> pair;
        // Left empty when the leaf declares no least width, which tells the row that the width is
        // unknown. A declared one fills both halves with the same number.
        if (n.least) pair = std::pair{*n.least, *n.least};
        report_shrink(ctx, row, id, pair, false, n.priority, n.w, n.w);
      } else if (report->kind == facts::ShrinkMode::Least) {
        // A declared least is reported again but not counted, so `probes` shows only the widths
        // that had to be found out: 20 for a toolbar where 10 of 30 tools declare theirs.
        w = n.least.value_or(n.probed);
        report_least(ctx, row, id, w);
        if (!n.least) t.probes += 1;
      } else if (report->kind == facts::ShrinkMode::Apply) {
        // With no decision kept for this leaf it stays at its natural width.
        if (const auto d = kept_decision(ctx, row, id)) {
          // Returns before place, so a dropped leaf takes no room and gets no entry in `shown`;
          // the tests recognise a drop by the missing name.
          if (d->decision.dropped) return;
          w = d->decision.width;
        }
      }
      break;
    }
    // Only the filler's own axis is resolved; the other size stays as given. In a column 300 high
    // with 100 taken by others, two fillers each come out 100 high.
    case Node::Kind::Filler: {
      const Room room = flow_fill_room(ui);
      if (n.axis == Axis::Vertical) h = fill_size(ui, id, Axis::Vertical, true, n.h, room.height);
      else w = fill_size(ui, id, Axis::Horizontal, true, n.w, room.width);
      break;
    }
    case Node::Kind::Held: {
      std::optional<facts::Held> hold;
      {
        const Env env = Env::of(ui);
        hold = facts::held(*env);
      }
      // Before the column holds its width, the leaf only tells how narrow it could be and is still
      // placed at its natural size. The column decides from these reports.
      if (hold && !hold->holding) {
        report_held(ctx, hold->column, id, HeldKind::First, n.held);
      } else if (hold && hold->holding && hold->width < n.w) {
        // Never narrower than its own narrowest width, even if the column is held below it. A leaf
        // of 200 held at 150 shows 150 wide when it can go down to 80, but 199.4 wide when that is
        // its limit.
        w = std::fmax(hold->width, n.held);
        h = n.h * 2.0F;  // its text wraps onto a second line
      }
      break;
    }
    case Node::Kind::Body:
    {
      // The nested body runs in a scope of its own, so the region it used can be read back
      // afterwards as one rectangle.
      const auto used = ui.scope_builder(gui::UiBuilder{}, [&](gui::Ui& inner) { run_body(inner, t, n); });
      // A nested body shows as the region it used.
      if (!runtime::measure::active(ctx)) t.shown[n.name] = used.response.rect();
      // Leaves without calling place, so a nested body appears in `shown` but not among its
      // parent's `rows`, which hold leaves only.
      return;
    }
  }
  place(ui, t, n.name, w, h, parent);
}

// Builds the page at the origin, so expected coordinates count from 0. The id is the same each
// time, which lets one frame find what an earlier one kept. Right to left aligns the column to the
// right edge.
gui::Ui page_ui(const gui::Context& ctx, const Tree& t) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.rect(gui::Rect::from_min_size({0, 0}, t.page));
  b.layout = gui::Layout::top_down(t.switches.rtl ? gui::Align::Max : gui::Align::Min);
  gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("page")}, gui::Id::make("page"), b);
  ui.spacing_mut().item_spacing = {t.gap, t.gap};
  return ui;
}

// Starts from the page's own environment and adds the facts a case asks for. Nothing takes effect
// until the caller installs the returned Env.
Env tree_env(gui::Ui& ui, const Switches& s) {
  Env env = Env::of(ui);
  facts::Scoped& scoped = env.local_mut();
  facts::set_right_to_left(scoped, s.rtl);
  facts::set_holds_widths(scoped, s.holds);
  facts::set_wrap_width(scoped, s.wrap_width);
  facts::set_shortfall(scoped, s.shortfall);
  facts::set_scrolls(scoped, Axis::Horizontal, s.scrolls.x);
  facts::set_scrolls(scoped, Axis::Vertical, s.scrolls.y);
  facts::set_view(scoped, s.view);
  // Unlike the facts above, this is an inherited value, and it is set only when wanted, so outside
  // a bar the value is left as the page had it.
  if (s.in_bar) scoped.inherited_mut().values.set(runtime::env::values::InBar{true});
  return env;
}

// One pass: measure (unless the kept measure serves), then show.
void pass(const gui::Context& ctx, Tree& t) {
  t.passes += 1;
  gui::Ui page = page_ui(ctx, t);
  // Installed before the measure and held until the pass ends, so measuring and showing read the
  // same facts. A measure taken under other facts would not fit what is shown.
  Restore installed(ctx, Env::install_for(page, tree_env(page, t.switches)));
  const gui::Id root = gui::Id::make(t.root.name);
  runtime::measure::measuring(ctx, [&] {
    // The string must equal the one given to end_measure below, as it stands for the content that
    // was measured. If the kept measure still serves, the sweep is skipped and `sweeps` stays as
    // it was.
    if (lm::kept_serves(ctx, root, std::string("tree"))) return;
    lm::begin_measure(ctx, root);
    // Measures in a child of the page, so the sizes taken by the trial runs do not push down the
    // page on which the tree is shown afterwards.
    const auto surface = laid_out_child(page, page.layout());
    // The surface is a Ui of its own, so the page's facts are installed on it too; the leaves look
    // them up from the Ui they run in.
    Restore on_surface(ctx, Env::install_for(*surface, Env::of(page)));
    t.sweeps += 1;
    run_body(*surface, t, t.root);
    lm::end_measure(ctx, root, std::string("tree"));
  });
  // Emptied before each showing run. Otherwise a leaf that this run drops would keep its rectangle
  // from an earlier one.
  t.shown.clear();
  t.rows.clear();
  run_body(page, t, t.root);
}

// Runs one harness frame and starts the counters from zero, so they describe this frame alone.
// They are reset outside the callback because a frame may run it more than once, which is what
// `passes` counts.
gui::FullOutput frame(tovrin_ui_testing::Harness& h, Tree& t) {
  t.passes = 0;
  t.sweeps = 0;
  t.children_runs = 0;
  t.probes = 0;
  gui::FullOutput out = h.frame([&](const gui::Context& ctx) { pass(ctx, t); });
  // Moves the clock on, so that the next call is a later frame rather than the same moment again.
  h.advance(0.1);
  return out;
}

// Prints up to six significant digits without trailing zeros: 100 gives "100", 50.25 gives
// "50.25", and the float nearest 199.4 gives "199.4". Expected tables can be written as plain
// numbers.
std::string num(float v) { return fmt::format("{:g}", v); }

// The shown leaves as a table: one line per name, "x0 y0 x1 y1".
std::string table(const Tree& t) {
  std::string out;
  // The map walks names in alphabetical order, whatever the order of placing, so expected strings
  // must list them that way.
  for (const auto& [name, r] : t.shown) {
    if (name == t.root.name) continue;
    out += fmt::format("{} {} {} {} {}\n", name, num(r.min.x), num(r.min.y), num(r.max.x), num(r.max.y));
  }
  return out;
}

// ---- The cases ----

struct Case {
  const char* name;
  Tree tree;
  std::string expected;
};

Tree tree_of(Node root, gui::Vec2 page = {300, 300}, Switches s = {}, float gap = 0.0F) {
  Tree t;
  t.root = std::move(root);
  t.page = page;
  t.switches = s;
  t.gap = gap;
  return t;
}

// Takes the placement first because most callers give nothing else; the Row itself has `wrap`
// first.
BodyLayout row(RowPlacement p, bool wrap = false) { return BodyLayout{Row{wrap, p}}; }

// Each case shown twice (the second frame served from layout memory), and mirrored right to left.
void expect_placed(std::vector<Case> cases) {
  // Each case is copied, since a frame writes its results into the tree.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case starts with an empty layout memory. The cases reuse root names
    // such as "row" and "col", so sharing one would let a case be served another's measure.
    tovrin_ui_testing::Harness h;
    frame(h, c.tree);
    EXPECT_EQ(table(c.tree), c.expected);
    // A settled tree is served: the next frame measures nothing and runs one pass.
    frame(h, c.tree);
    EXPECT_EQ(table(c.tree), c.expected);
    EXPECT_EQ(c.tree.sweeps, 0);
    EXPECT_EQ(c.tree.passes, 1);

    // Right to left places the mirror image.
    if (c.tree.switches.rtl || c.tree.switches.view || !std::isfinite(c.tree.page.x)) continue;
    // Built anew from the inputs, so no rectangle or counter of the left to right run is carried
    // over.
    Tree mirrored = tree_of(c.tree.root, c.tree.page, c.tree.switches, c.tree.gap);
    mirrored.switches.rtl = true;
    tovrin_ui_testing::Harness m;
    frame(m, mirrored);
    frame(m, mirrored);
    for (const auto& [name, r] : c.tree.shown) {
      if (name == c.tree.root.name) continue;
      // An ASSERT, so a missing leaf ends the check here instead of throwing from the lookup
      // below.
      ASSERT_TRUE(mirrored.shown.contains(name)) << name;
      const gui::Rect got = mirrored.shown.at(name);
      // A leaf spanning 70 to 170 in a page 300 wide must span 130 to 230 when mirrored. The
      // comparison is exact, without a tolerance.
      EXPECT_EQ(got.min.x, c.tree.page.x - r.max.x) << name;
      EXPECT_EQ(got.max.x, c.tree.page.x - r.min.x) << name;
      EXPECT_EQ(got.min.y, r.min.y) << name;
    }
  }
}

// Fixed trees through every row placement, holding columns, shrinking, dropping and scrolling.
// Where a total is short, the numbers follow from it: three children of 120 in 300 lack 60, so
// outside a bar each gives 20 and shows 100, while in a bar the last gives all 60.
TEST(BodyRun, PlacesProbeTreesAsEachLayoutSays) {
  // Two unknown widths of 150 in 200 lack 100, and each can give 150 - 80 = 70, so each gives 50.
  // With least widths of 140 they need 280 and nothing shrinks. Three of 100 with gaps of 10 need
  // 320 in 230; dropping priority 1 removes 110 and leaves 210, which fits. In the body scrolling
  // down, the filler gets 200 - 40 = 160 of the visible height, although the page itself is
  // endless.
  const std::vector<Case> cases{
      {"a column's two fillers share (300 - 100) / 2 each",
       tree_of(body("col", {}, {fixed("a", 100, 40), filler("b", Axis::Vertical, 50, 0), fixed("c", 100, 60),
                                filler("d", Axis::Vertical, 50, 0)})),
       "a 0 0 100 40\nb 0 40 50 140\nc 0 140 100 200\nd 0 200 50 300\n"},
      {"a start row gives its spare width to its filler",
       tree_of(body("row", row(RowPlacement::Start),
                    {fixed("a", 100, 20), filler("b", Axis::Horizontal, 0, 20), fixed("c", 50, 20)})),
       "a 0 0 100 20\nb 100 0 250 20\nc 250 0 300 20\n"},
      {"a centre row moves in by half its spare width",
       tree_of(body("row", row(RowPlacement::Center), {fixed("a", 100, 20), fixed("b", 60, 20)})),
       "a 70 0 170 20\nb 170 0 230 20\n"},
      {"an end row moves in by all of it",
       tree_of(body("row", row(RowPlacement::End), {fixed("a", 100, 20), fixed("b", 60, 20)})),
       "a 140 0 240 20\nb 240 0 300 20\n"},
      {"right to left, an end row ends at the left edge",
       tree_of(body("row", row(RowPlacement::End), {fixed("a", 100, 20), fixed("b", 60, 20)}), {300, 300}, {.rtl = true}),
       "a 60 0 160 20\nb 0 0 60 20\n"},
      {"a wrapping start row keeps to its wrap width",
       tree_of(body("row", row(RowPlacement::Start, true),
                    {fixed("a", 60, 20), fixed("b", 60, 20), fixed("c", 60, 20), fixed("d", 60, 20)}),
               {500, std::numeric_limits<float>::infinity()}, {.wrap_width = 150}),
       "a 0 0 60 20\nb 60 0 120 20\nc 0 20 60 40\nd 60 20 120 40\n"},
      {"a holding column that a child can narrow is shown held at the room",
       tree_of(body("col", {}, {held("x", 200, 20, 80), fixed("y", 120, 20)}), {150, 300}, {.holds = true}),
       "x 0 0 150 40\ny 0 40 120 60\n"},
      {"a holding column whose narrowest child is exactly half a point narrower is not held",
       tree_of(body("col", {}, {held("x", 200, 20, 199.5F)}), {150, 300}, {.holds = true}),
       "x 0 0 200 20\n"},
      {"a little narrower, and it is",
       tree_of(body("col", {}, {held("x", 200, 20, 199.4F)}), {150, 300}, {.holds = true}),
       "x 0 0 199.4 40\n"},
      {"a holding column nobody can narrow is not held",
       tree_of(body("col", {}, {held("x", 100, 20, 100), fixed("y", 120, 20)}), {150, 300}, {.holds = true}),
       "x 0 0 100 20\ny 0 20 120 40\n"},
      {"outside a bar every child shrinks in proportion",
       tree_of(body("row", row(RowPlacement::Start),
                    {shrink("a", 120, 20, 60), shrink("b", 120, 20, 60), shrink("c", 120, 20, 60)})),
       "a 0 0 100 20\nb 100 0 200 20\nc 200 0 300 20\n"},
      {"inside a bar the last child shrinks first",
       tree_of(body("row", row(RowPlacement::Start),
                    {shrink("a", 120, 20, 60), shrink("b", 120, 20, 60), shrink("c", 120, 20, 60)}),
               {300, 300}, {.in_bar = true}),
       "a 0 0 120 20\nb 120 0 240 20\nc 240 0 300 20\n"},
      {"the lowest priority drops first, freeing its gap too",
       tree_of(body("row", row(RowPlacement::Start),
                    {shrink("a", 100, 20, 100), shrink("b", 100, 20, 100, 2), shrink("c", 100, 20, 100, 1)}),
               {230, 300}, {}, 10),
       "a 0 0 100 20\nb 110 0 210 20\n"},
      {"unknown least widths are probed, then shrunk toward them",
       tree_of(body("row", row(RowPlacement::Start),
                    {shrink("a", 150, 20, std::nullopt, {}, 80), shrink("b", 150, 20, std::nullopt, {}, 80)}),
               {200, 300}),
       "a 0 0 100 20\nb 100 0 200 20\n"},
      {"in an overflowing row whose least widths still do not fit, children keep their widths",
       tree_of(body("row", row(RowPlacement::Start), {shrink("a", 150, 20, 140), shrink("b", 150, 20, 140)}),
               {200, 300}),
       "a 0 0 150 20\nb 150 0 300 20\n"},
      {"a carried shortfall drops by priority though the row fits its room",
       tree_of(body("row", row(RowPlacement::Start), {shrink("a", 100, 20, 100), shrink("b", 100, 20, 100, 1)}),
               {300, 300}, {.shortfall = 50}),
       "a 0 0 100 20\n"},
      {"in a body scrolling down, fillers share the visible height",
       tree_of(body("col", {}, {fixed("a", 100, 40), filler("b", Axis::Vertical, 50, 0)}),
               {300, std::numeric_limits<float>::infinity()},
               {.scrolls = {false, true}, .view = facts::View{0, 0, 300, 200, 0, 0, 300, false, {false, true}}}),
       "a 0 0 100 40\nb 0 40 50 200\n"},
      {"in a body scrolling across, a centre row centres in the visible width",
       tree_of(body("row", row(RowPlacement::Center), {fixed("a", 100, 20), fixed("b", 60, 20)}),
               {std::numeric_limits<float>::infinity(), 300},
               {.scrolls = {true, false}, .view = facts::View{0, 0, 300, 300, 0, 0, 300, false, {true, false}}}),
       "a 70 0 170 20\nb 170 0 230 20\n"},
      {"sizes that are not numbers take no room; the filler takes the rest",
       tree_of(body("col", {}, {fixed("a", NAN_F, NAN_F), fixed("b", -5, -5), filler("c", Axis::Vertical, 10, 0)})),
       "a 0 0 0 0\nb 0 0 0 0\nc 0 0 10 300\n"},
  };
  expect_placed(cases);
}

// Only a fraction or exact track uses the number beside its kind: a weight for the one, a width
// for the other.
constexpr Track CONTENT{TrackKind::Content, 0.0F};
constexpr Track exact(float w) { return Track{TrackKind::Exact, w}; }
constexpr Track fraction(float weight) { return Track{TrackKind::Fraction, weight}; }

// `fit_columns` lets the grid grow wider than its room instead of collapsing, and `align_top`
// keeps low cells at the top of their row instead of centring them.
BodyLayout grid(std::vector<Track> tracks, bool fit_columns = false, bool align_top = false) {
  return BodyLayout{BodyLayout::Grid{std::move(tracks), fit_columns, align_top}};
}

// In a grid the shown rectangle is as wide as its column, not as its leaf: in the three column
// case the leaf of 40 shows 60 wide because a cell below it is 60. That grid's fraction column
// gets 300 - 60 - 50 - 2 * 10 = 170, from 130 to 300.
TEST(BodyRun, SpreadsAndGridsPlaceProbeTreesAsTheirLayoutsSay) {
  const float inf = std::numeric_limits<float>::infinity();
  // The short grid needs 160 in 100, but its least widths sum to 60: the first cell may take 100 -
  // 30 = 70 and the second gets the last 30. With least widths of 60 each, 120 does not fit and
  // one column of 100 remains. Half a point of excess is allowed: 2 * 50.25 = 100.5 stays, 2 *
  // 50.3 = 100.6 collapses. The fraction column left with 29.75 is raised to its least width 30,
  // and 130 in 129.75 is within the same half point.
  const std::vector<Case> cases{
      {"three children of 240 in 300 spread with gap 10 + 60 / 2",
       tree_of(body("row", row(RowPlacement::Spread), {fixed("a", 70, 20), fixed("b", 70, 20), fixed("c", 80, 20)}),
               {300, 300}, {}, 10),
       "a 0 0 70 20\nb 110 0 180 20\nc 220 0 300 20\n"},
      {"one child never spreads", tree_of(body("row", row(RowPlacement::Spread), {fixed("a", 100, 20)}), {300, 300}, {}, 10),
       "a 0 0 100 20\n"},
      {"a total equal to the room keeps the base gap",
       tree_of(body("row", row(RowPlacement::Spread), {fixed("a", 100, 20), fixed("b", 100, 20), fixed("c", 80, 20)}),
               {300, 300}, {}, 10),
       "a 0 0 100 20\nb 110 0 210 20\nc 220 0 300 20\n"},
      {"an overflowing row reserves the least widths of the children after each one",
       tree_of(body("row", row(RowPlacement::Spread), {fit("a", 120, 20, 40), fit("b", 120, 20, 40), chip("c", 60, 20, 60)}),
               {200, 300}),
       "a 0 0 100 20\nb 100 0 140 20\nc 140 0 200 20\n"},
      {"an endless room neither probes nor spreads",
       tree_of(body("row", row(RowPlacement::Spread), {chip("a", 200, 20, 50), chip("b", 200, 20, 50)}), {inf, 300}),
       "a 0 0 200 20\nb 200 0 400 20\n"},
      {"content, exact and fraction columns, row by row",
       tree_of(body("grid", grid({CONTENT, exact(50), fraction(1)}),
                    {fixed("a", 40, 20), fixed("b", 30, 20), fixed("c", 20, 20), fixed("d", 60, 30), fixed("e", 30, 10),
                     fixed("f", 20, 10)}),
               {300, 300}, {}, 10),
       "a 0 0 60 20\nb 70 0 120 20\nc 130 0 300 20\nd 0 30 60 60\ne 70 40 120 50\nf 130 40 300 50\n"},
      {"a short grid is measured again over its least widths",
       tree_of(body("grid", grid({CONTENT, CONTENT}), {fit("a", 80, 20, 30), fit("b", 80, 20, 30)}), {100, 300}),
       "a 0 0 70 20\nb 70 0 100 20\n"},
      {"a grid whose least widths do not fit collapses to one column",
       tree_of(body("grid", grid({CONTENT, CONTENT}), {fit("a", 80, 20, 60), fit("b", 80, 20, 60)}), {100, 300}),
       "a 0 0 100 20\nb 0 20 100 40\n"},
      {"an exact column's least width is its value; half a point over still fits",
       tree_of(body("grid", grid({exact(50.25F), exact(50.25F)}), {chip("a", 80, 20, 10), chip("b", 80, 20, 10)}),
               {100, 300}),
       "a 0 0 50.25 20\nb 50.25 0 100.5 20\n"},
      {"a little more and the grid collapses",
       tree_of(body("grid", grid({exact(50.3F), exact(50.3F)}), {chip("a", 80, 20, 10), chip("b", 80, 20, 10)}),
               {100, 300}),
       "a 0 0 100 20\nb 0 20 100 40\n"},
      {"a fraction column gets no less than its least width",
       tree_of(body("grid", grid({exact(100), fraction(1)}), {chip("a", 80, 20, 10), chip("b", 40, 20, 30)}),
               {129.75F, 300}),
       "a 0 0 100 20\nb 100 0 130 20\n"},
      {"a single track is never short",
       tree_of(body("grid", grid({CONTENT}), {chip("a", 200, 20, 10)}), {100, 300}), "a 0 0 200 20\n"},
      {"fitted columns widen the grid instead of collapsing",
       tree_of(body("grid", grid({CONTENT, fraction(1)}, true), {chip("a", 80, 20, 10), chip("b", 60, 20, 10)}),
               {100, 300}),
       "a 0 0 80 20\nb 80 0 140 20\n"},
      {"a child lower than its row is centred",
       tree_of(body("grid", grid({CONTENT, CONTENT}), {fixed("a", 20, 30), fixed("b", 20, 10)})),
       "a 0 0 20 30\nb 20 10 40 20\n"},
      {"or sits at the top",
       tree_of(body("grid", grid({CONTENT, CONTENT}, false, true), {fixed("a", 20, 30), fixed("b", 20, 10)})),
       "a 0 0 20 30\nb 20 0 40 10\n"},
  };
  expect_placed(cases);
}

TEST(BodyRun, TwoHundredCellsFillAThreeTrackGridRowByRow) {
  std::vector<Node> cells;
  for (int k = 0; k < 200; ++k) {
    // Widths run from 10 to 39 and heights from 10 to 13 in different cycles, so neighbouring rows
    // do not all have the same height.
    cells.push_back(fixed(fmt::format("c{:03}", k), static_cast<float>(10 + k % 30), static_cast<float>(10 + k % 4)));
  }
  // The 67 rows need at most 67 * (13 + 4) = 1139 points, so the height of 5000 never limits the
  // grid.
  Tree t = tree_of(body("grid", grid({CONTENT, exact(50), fraction(1)}), std::move(cells)), {300, 5000}, {}, 4);
  tovrin_ui_testing::Harness h;
  frame(h, t);
  frame(h, t);
  // Looks at the second frame: the kept measure serves, which leaves the showing run alone.
  EXPECT_EQ(t.children_runs, 1);
  // Column 0 is as wide as its widest cell (k % 30 = 27 first at k = 27): 37.
  const float xs[3] = {0, 41, 95};
  // Column 0 holds the multiples of 3, for which k % 30 is at most 27, so the widest cells of 39
  // never land there. With gaps of 4 the columns start at 0, 37 + 4 = 41 and 41 + 50 + 4 = 95, and
  // the fraction takes 300 - 95 = 205.
  const float ws[3] = {37, 50, 205};
  const auto height = [](int k) { return static_cast<float>(10 + k % 4); };
  float top = 0.0F;
  for (int k = 0; k < 200; ++k) {
    const int col = k % 3;
    float tallest = 0.0F;  // each row is as tall as its tallest cell; lower cells sit centred
    // The bound on 200 matters for the last row, which has only cells 198 and 199.
    for (int c = k - col; c < k - col + 3 && c < 200; ++c) tallest = std::fmax(tallest, height(c));
    const gui::Rect r = t.shown.at(fmt::format("c{:03}", k));
    EXPECT_EQ(r.min.x, xs[col]) << k;
    EXPECT_EQ(r.width(), ws[col]) << k;
    // In the first row the heights are 10, 11 and 12, so cell 0 sits (12 - 10) / 2 = 1 below the
    // top.
    EXPECT_EQ(r.min.y, top + (tallest - height(k)) / 2.0F) << k;
    // Moves on only after the row's last column, as all three cells are checked against the same
    // top. The first row is 12 high, so the second starts at 16.
    if (col == 2) top += tallest + 4.0F;
  }
}

TEST(BodyRun, WithFillingOffAcrossAGridMeasuresItsFractionsByTheirContent) {
  for (const bool fill_off : {false, true}) {
    SCOPED_TRACE(fill_off ? "filling off" : "filling on");
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      Tree t = tree_of(body("grid", grid({CONTENT, fraction(1)}), {fixed("a", 40, 20), fixed("b", 60, 20)}));
      gui::Ui page = page_ui(ctx, t);
      Env env = Env::of(page);
      facts::set_fill_off(env.local_mut(), Axis::Horizontal, fill_off);
      // The facts are installed on the page, because the measuring block below asks the page for
      // its environment again through Env::of.
      Restore guard(ctx, Env::install_for(page, env));
      float measured = 0.0F;
      runtime::measure::measuring(ctx, [&] {
        const auto surface = laid_out_child(page, page.layout());
        run_body(*surface, t, t.root);
        // The width is read from the surface itself: in a measuring run place records no
        // rectangles, so `shown` is empty here.
        measured = surface->min_rect().width();
      });
      // Filling on, the fraction column resolved over the whole width before the content column grew.
      EXPECT_EQ(measured, fill_off ? 100.0F : 340.0F);
    });
  }
}

// Natural widths of 120 + 120 + 60 = 300 in a room of 200 force the probe and the final run.
TEST(BodyRun, AnOverflowingSpreadProbesOnceAndAWarmFrameRunsItsChildrenOnce) {
  Tree t = tree_of(body("row", row(RowPlacement::Spread), {fit("a", 120, 20, 40), fit("b", 120, 20, 40), chip("c", 60, 20, 60)}),
                   {200, 300});
  tovrin_ui_testing::Harness h;
  frame(h, t);
  // One for each child. Fit and chip leaves are counted even though they declare their least
  // widths.
  EXPECT_EQ(t.probes, 3);
  EXPECT_EQ(t.children_runs, 4);  // natural, probe, final, shown
  frame(h, t);
  EXPECT_EQ(t.probes, 0);
  EXPECT_EQ(t.children_runs, 1);
}

// Two cells of 80 need 160 in 100 and are short; two of 40 fit. An endless width can never be
// short, and fitted columns cost a third run of the children but no least probe.
TEST(BodyRun, AGridThatFitsNeverProbesAndAShortOneProbesOnce) {
  struct Runs {
    const char* name;
    Node root;
    float width;
    int probes;
    int children_runs;
  };
  const std::vector<Runs> runs{
      {"fits", body("grid", grid({CONTENT, CONTENT}), {chip("a", 40, 20, 10), chip("b", 40, 20, 10)}), 100, 0, 2},
      {"short", body("grid", grid({CONTENT, CONTENT}), {chip("a", 80, 20, 10), chip("b", 80, 20, 10)}), 100, 2, 4},
      {"in an endless width", body("grid", grid({CONTENT, CONTENT}), {chip("a", 80, 20, 10), chip("b", 80, 20, 10)}),
       std::numeric_limits<float>::infinity(), 0, 2},
      {"fitted columns", body("grid", grid({CONTENT, CONTENT}, true), {chip("a", 80, 20, 10), chip("b", 80, 20, 10)}),
       100, 0, 3},
  };
  for (const Runs& r : runs) {
    SCOPED_TRACE(r.name);
    Tree t = tree_of(r.root, {r.width, 300});
    tovrin_ui_testing::Harness h;
    frame(h, t);
    EXPECT_EQ(t.probes, r.probes);
    EXPECT_EQ(t.children_runs, r.children_runs);
    // However many runs the first frame took, a settled grid shows its children once.
    frame(h, t);
    EXPECT_EQ(t.children_runs, 1);
  }
}

TEST(BodyRun, EmptySpreadsAndGridsRecordNothingButTheirCounts) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    // The tree serves only to give page_ui its default size; its leaf is never run.
    gui::Ui page = page_ui(ctx, tree_of(fixed("x", 0, 0)));
    const auto none = [](gui::Ui&) {};
    RunCallback cb(none);
    const gui::Id spread = gui::Id::make("empty spread");
    const gui::Id g = gui::Id::make("empty grid");
    runtime::measure::measuring(ctx, [&] {
      // No children gives a content width of 0, not an absent one: an empty optional would not
      // compare equal to 0.
      EXPECT_EQ(run_body_measured(page, Env::of(page), spread, row(RowPlacement::Spread), std::nullopt, 0, cb, 4, 4), 0.0F);
      run_body_measured(page, Env::of(page), g, grid({CONTENT, fraction(1)}), std::nullopt, 0, cb, 4, 4);
    });
    // The totals and counts are written even when they are 0, while no record exists for a column,
    // row or least width. A reader can thus tell a body measured as empty from one never measured.
    const auto total = lm::measured(ctx, spread_total_key(spread));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->pair_b, (gui::Vec2{0, 0}));
    EXPECT_EQ(lm::measured(ctx, spread_count_key(spread))->pair_b.x, 0.0F);
    EXPECT_FALSE(lm::measured(ctx, grid_column_key(g, 0)));
    EXPECT_FALSE(lm::measured(ctx, grid_row_key(g, 0)));
    EXPECT_FALSE(lm::measured(ctx, grid_least_key(g, 0)));
    EXPECT_EQ(lm::measured(ctx, grid_rows_key(g))->pair_b.x, 0.0F);
    EXPECT_EQ(lm::measured(ctx, grid_collapse_key(g))->pair_b.x, 0.0F);
  });
}

// Records no measuring pass could have written: the rows shown stay finite and inside a bound.
TEST(BodyRun, ForgedRecordsGiveABoundedFiniteLayout) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Forged {
    const char* name;
    BodyLayout layout;
    // Each record pairs a function that makes the key from the body's id with the value to keep.
    // Keys that need an index as well are wrapped in lambdas without captures, since only those
    // convert to a function pointer.
    std::vector<std::pair<gui::Id (*)(gui::Id), gui::Vec2>> records;
  };
  const std::vector<Forged> forged{
      {"a spread count without least records", row(RowPlacement::Spread),
       {{spread_count_key, {1e30F, 0}}, {spread_total_key, {NAN_F, NAN_F}}}},
      {"a spread total below zero", row(RowPlacement::Spread), {{spread_total_key, {-inf, 3}}}},
      {"a spread total that is not a number", row(RowPlacement::Spread), {{spread_total_key, {NAN_F, 1e30F}}}},
      {"grid rows beyond count", grid({CONTENT, fraction(1)}), {{grid_rows_key, {1e30F, 0}}}},
      {"grid rows that are not a number", grid({CONTENT, fraction(1)}),
       {{grid_rows_key, {NAN_F, 0}}, {[](gui::Id g) { return grid_row_key(g, 0); }, {0, NAN_F}}}},
      {"grid columns and least widths without end", grid({CONTENT, fraction(1)}, true),
       {{[](gui::Id g) { return grid_column_key(g, 0); }, {inf, 0}},
        {[](gui::Id g) { return grid_least_key(g, 1); }, {NAN_F, 0}},
        {[](gui::Id g) { return grid_least_key(g, 0); }, {-inf, 0}},
        {grid_rows_key, {2, 0}},
        {[](gui::Id g) { return grid_row_key(g, 1); }, {0, inf}}}},
      {"a collapse that is not a number", grid({CONTENT, CONTENT}), {{grid_collapse_key, {NAN_F, 0}}}},
  };
  for (const Forged& f : forged) {
    SCOPED_TRACE(f.name);
    Tree t = tree_of(body("forged", f.layout, {chip("a", 40, 20, 10), chip("b", 50, 20, 10), chip("c", 30, 20, 10)}));
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      const gui::Id id = gui::Id::make("forged");
      // Written before the body runs, and the body is then shown without a measuring block, so the
      // showing run meets the forged values rather than fresh ones.
      for (const auto& [key, v] : f.records) lm::emit(ctx, key(id), lm::Measured{{300, 300}, v, 0});
      gui::Ui page = page_ui(ctx, t);
      run_body(page, t, t.root);
    });
    // Bad records must not make a child disappear; all three chips have to be shown.
    ASSERT_EQ(t.shown.size(), 3U);
    for (const auto& [name, r] : t.shown) {
      for (const float v : {r.min.x, r.min.y, r.max.x, r.max.y}) {
        // The page is 300 wide and the chips are at most 50, so 1000 leaves space for an
        // overflowing layout but still catches a forged 1e30 that reached a coordinate.
        EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1000.0F) << name << " " << v;
      }
    }
  }
}

// 100 + 50 = 150 in 300 leaves nothing to shrink, so the first report settles the row and the
// least width of 50 is never needed.
TEST(BodyRun, ARowThatFitsRunsItsChildrenOncePerSweep) {
  Tree t = tree_of(body("row", row(RowPlacement::Start), {shrink("a", 100, 20, 50), fixed("b", 50, 20)}));
  tovrin_ui_testing::Harness h;
  frame(h, t);
  EXPECT_EQ(t.passes, 1);
  EXPECT_EQ(t.children_runs, 2);  // one report that needs no rerun, one showing run
  frame(h, t);
  EXPECT_EQ(t.children_runs, 1);
}

// Thirty tools of 20 need 600 in 300, and even at their least widths they need 10 * 20 + 20 * 10 =
// 400. The ten tools sharing priority 1 are therefore dropped, and what is still too much is
// shrunk away from the end.
TEST(BodyRun, AToolbarOfThirtyShrinksLastFirstDropsByPriorityAndProbesOnce) {
  std::vector<Node> tools;
  for (int i = 0; i < 30; ++i) {
    // Every third tool may be dropped; the others declare no least width and are probed to 10.
    if (i % 3 == 2) tools.push_back(shrink(fmt::format("t{:02}", i), 20, 10, 20, 1));
    else tools.push_back(shrink(fmt::format("t{:02}", i), 20, 10, std::nullopt, {}, 10));
  }
  Tree t = tree_of(body("bar", row(RowPlacement::Start), std::move(tools)), {300, 300}, {.in_bar = true});
  tovrin_ui_testing::Harness h;
  frame(h, t);
  EXPECT_EQ(t.probes, 20);  // each unknown least width once
  std::string widths;
  float right = 0.0F;
  for (int i = 0; i < 30; ++i) {
    const std::string name = fmt::format("t{:02}", i);
    if (i % 3 == 2) {
      // A dropped tool is absent from `shown`; it is not there with a width of 0.
      EXPECT_FALSE(t.shown.contains(name)) << name;
      continue;
    }
    ASSERT_TRUE(t.shown.contains(name)) << name;
    widths += fmt::format("{} ", num(t.shown.at(name).width()));
    right = std::fmax(right, t.shown.at(name).max.x);
  }
  // 20 kept tools of 20 overflow 300 by 100: the last ten give 10 each.
  EXPECT_EQ(widths, "20 20 20 20 20 20 20 20 20 20 10 10 10 10 10 10 10 10 10 10 ");
  // 10 * 20 + 10 * 10 = 300: the kept tools fill the bar exactly, with no room left from the
  // dropped ones.
  EXPECT_EQ(right, 300.0F);
  frame(h, t);
  EXPECT_EQ(t.probes, 0);
  EXPECT_EQ(t.sweeps, 0);
  EXPECT_EQ(t.passes, 1);
}

// The kept record holds the extent used by the others and the number of fillers, and the share is
// (300 - used) / count. It has to stay between 0 and the room even when those two numbers make no
// sense.
TEST(BodyRun, ShareFromAKeptRecordIsNeverNegativeNorBeyondTheRoom) {
  struct Share {
    const char* name;
    float used;
    float count;
    std::optional<float> share;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // An absent share means there is no filler to serve, which is different from a share of 0. With
  // minus infinity as the used extent the division would be endless, so the result stops at the
  // room, 300.
  const std::vector<Share> shares{
      {"two fillers share 200", 100, 2, 100},
      {"the others used more than the room", 320, 2, 0},
      {"no filler", 100, 0, std::nullopt},
      {"a count that is not a number", 100, NAN_F, std::nullopt},
      {"a used extent that is not a number", NAN_F, 2, 0},
      {"a used extent of minus infinity", -inf, 2, 300},
      {"a huge count is capped", 0, 1e30F, 300.0F / MAX_FILL_COUNT},
  };
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (std::size_t i = 0; i < shares.size(); ++i) {
      const Share& c = shares[i];
      // An id for each case keeps one case's record from being read by the next.
      const gui::Id id = gui::Id::make("sharing").with(std::uint64_t{i});
      // No measure runs in this test; the record is written by hand in the layout a filling body
      // keeps, with the used extent first and the count second.
      lm::emit(ctx, fill_record_key(id), lm::Measured{{0, 0}, {c.used, c.count}, 0});
      gui::Ui page = page_ui(ctx, tree_of(fixed("x", 0, 0)));
      std::optional<float> seen;
      // The share reaches the children through their environment, so the callback reads it from
      // the Ui it is given.
      run_sharing(page, Env::of(page), id, Axis::Vertical, gui::Layout::top_down(),
                  [&](gui::Ui& child) { seen = facts::fill_share(*Env::of(child)); });
      EXPECT_EQ(seen, c.share) << c.name;
    }
  });
}

TEST(BodyRun, TheSpreadCursorOpensOverTheRowAndClosesWithWhatItPlaced) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    gui::Ui page = page_ui(ctx, tree_of(fixed("x", 0, 0)));
    const gui::Id rowid = gui::Id::make("spread row");
    // The row is 300 wide and its content 240 with three children, so the gap becomes 10 + (300 -
    // 240) / 2 = 40.
    open_spread(page, rowid, false, 10, {80, 80, 80}, std::pair{240.0F, std::size_t{3}});
    Env env = Env::of(page);
    // Names the row whose cursor the cells should use. It has to be installed before cell_in is
    // called, as that call receives only the page and a size.
    facts::set_flow_body(env.local_mut(), rowid);
    {
      Restore guard(ctx, Env::install_for(page, env));
      EXPECT_EQ(cell_in(page, 80, 20)->min.x, 0.0F);
      EXPECT_EQ(cell_in(page, 80, 20)->min.x, 120.0F);  // 80 + the spread gap 40
    }
    const auto closed = close_spread(ctx, rowid);
    ASSERT_TRUE(closed);
    // Three children were announced but two cells were taken, and closing reports what was really
    // placed.
    EXPECT_EQ(closed->count, 2U);
    EXPECT_EQ(closed->placed, (std::vector<float>{80, 80}));
    EXPECT_FALSE(close_spread(ctx, rowid));  // taken already
  });
}

// The leftover is divided by the number of gaps, one less than the children. One child has no gap
// to widen, and a full row has nothing left over, so both keep the base gap of 10.
TEST(BodyRun, SpreadGapSpreadsTheLeftoverRoomBetweenChildren) {
  struct Gap {
    const char* name;
    std::optional<std::pair<float, std::size_t>> justify;
    float spread_gap;
  };
  const std::vector<Gap> gaps{
      {"content 240 of three children in 300", std::pair{240.0F, std::size_t{3}}, 40},
      {"one child", std::pair{240.0F, std::size_t{1}}, 10},
      {"content as wide as the row", std::pair{300.0F, std::size_t{3}}, 10},
      {"no justification", std::nullopt, 10},
  };
  for (const Gap& g : gaps) {
    EXPECT_EQ(make_spread({{0, 0}, {300, 20}}, false, 10, {}, false, g.justify).spread_gap, g.spread_gap) << g.name;
  }
}

// Centre and end rows need the width of their content to know how far to move in, and they return
// it. Columns and start rows begin at the edge and return nothing, wrapped or not.
TEST(BodyRun, ContentWidthComesBackForAlignedRowsOnly) {
  struct Width {
    const char* name;
    BodyLayout layout;
    bool present;
  };
  const std::vector<Width> widths{
      {"column", BodyLayout{}, false},
      {"start row", row(RowPlacement::Start), false},
      {"wrapping start row", row(RowPlacement::Start, true), false},
      {"centre row", row(RowPlacement::Center), true},
      {"end row", row(RowPlacement::End), true},
      {"wrapping end row", row(RowPlacement::End, true), true},
  };
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (const Width& w : widths) {
      // The same answer is expected from a measuring and from a showing run.
      for (const bool measuring : {true, false}) {
        SCOPED_TRACE(fmt::format("{} measuring {}", w.name, measuring));
        Tree t = tree_of(body("b", w.layout, {fixed("a", 40, 10), fixed("b", 30, 10)}));
        gui::Ui page = page_ui(ctx, t);
        const auto children = [&](gui::Ui& c) {
          for (const Node& n : t.root.children) run_node(c, t, n, "b");
        };
        RunCallback cb(children);
        const auto run = [&] {
          return run_body_measured(page, Env::of(page), gui::Id::make(w.name), w.layout, std::nullopt, 0, cb, 0, 0);
        };
        // The measuring block passes on what its callback returns, so both branches give the same
        // optional width.
        const auto got = measuring ? runtime::measure::measuring(ctx, run) : run();
        EXPECT_EQ(got.has_value(), w.present);
        if (got) {
          EXPECT_FLOAT_EQ(*got, 70.0F);
        }
      }
    }
  });
}

// Runs the body directly instead of through pass, so no width has been kept. The row cannot know
// its offset of (300 - 160) / 2 = 70 and starts at 0.
TEST(BodyRun, ACentreRowShownBeforeAnyMeasureStaysAtTheStart) {
  tovrin_ui_testing::Harness h;
  Tree t = tree_of(body("row", row(RowPlacement::Center), {fixed("a", 100, 20), fixed("b", 60, 20)}));
  h.frame([&](const gui::Context& ctx) {
    gui::Ui page = page_ui(ctx, t);
    run_body(page, t, t.root);
  });
  EXPECT_EQ(table(t), "a 0 0 100 20\nb 100 0 160 20\n");
}

// A kept line is used only if it was recorded for nearly the same minimum, and the present minimum
// still raises it: kept 6 and 14 with a minimum of 20 give max(6, 20 / 2) = 10 and max(14, 20) =
// 20. When the record does not match, the line is half the minimum alone, or empty without one.
TEST(BodyRun, RowLineFromMemory) {
  struct Line {
    const char* name;
    std::optional<std::array<float, 3>> record;  // (line_min, offset, height)
    std::optional<float> line_min;
    bool measuring;
    LineFromMemory expected;
  };
  using V = std::array<float, 3>;
  const std::vector<Line> lines{
      {"nothing kept, a minimum", std::nullopt, 20, false, {10, 20, false}},
      {"nothing kept, no minimum", std::nullopt, std::nullopt, false, {}},
      {"kept 6 and 14 raised to the minimum 20", V{20, 6, 14}, 20, false, {10, 20, true}},
      {"kept without a minimum", V{0, 6, 14}, std::nullopt, false, {6, 14, true}},
      {"kept without a minimum, now 24", V{0, 6, 14}, 24, false, {12, 24, false}},
      {"kept with 24, line 8 height 20", V{24, 8, 20}, 24, false, {12, 24, true}},
      {"kept with 24, now 30", V{24, 8, 20}, 30, false, {15, 30, false}},
      {"a difference of exactly 0.5 still matches", V{20, 12, 30}, 20.5F, false, {12, 30, true}},
      {"a kept height of 0 does not match", V{0, 6, 0}, std::nullopt, false, {}},
      {"a measuring run reads nothing", V{20, 12, 30}, 20, true, {10, 20, false}},
  };
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      const gui::Id rowid = gui::Id::make("line row").with(std::uint64_t{i});
      // The record packs three numbers into two pairs: the minimum and the offset in the first,
      // the height in the second.
      if (l.record) lm::emit(ctx, row_line_key(rowid), lm::Measured{{(*l.record)[0], (*l.record)[1]}, {(*l.record)[2], 0}, 0});
      const LineFromMemory got = row_line_from_memory(ctx, rowid, l.measuring, l.line_min);
      EXPECT_EQ(got.line, l.expected.line) << l.name;
      EXPECT_EQ(got.height, l.expected.height) << l.name;
      EXPECT_EQ(got.remembered, l.expected.remembered) << l.name;
    }
  });
}

// Checks that trial runs leave the automatic id counter where they found it. If one kept its id,
// the next run would derive a different one, and state kept under the first would no longer be
// found.
TEST(BodyRun, TrialsAndProbesGiveTheirIdsBack) {
  // Children that overflow run three times while measuring (a trial, a probe, the final run) and
  // once shown; each run derives the same automatic ids and claims them once.
  struct Trial {
    const char* name;
    Node root;
  };
  const std::vector<Trial> trials{
      {"a shrinking row with unknown least widths",
       body("row", row(RowPlacement::Start),
            {shrink("a", 150, 20, std::nullopt, {}, 80), shrink("b", 150, 20, std::nullopt, {}, 80)})},
      {"an overflowing spread row", body("row", row(RowPlacement::Spread), {chip("a", 150, 20, 80), chip("b", 150, 20, 80)})},
      {"a short grid", body("row", grid({CONTENT, CONTENT}), {chip("a", 150, 20, 80), chip("b", 150, 20, 80)})},
  };
  const contract::TypeFacts facts{.type_name = "tovrin_ui_contract::layout::body::body_run_test::Probe"};
  for (const Trial& trial : trials) {
    SCOPED_TRACE(trial.name);
    tovrin_ui_testing::Harness h;
    std::vector<std::uint64_t> seen;
    const auto frame_fn = [&](const gui::Context& ctx) {
      // Cleared on entry, so only the last call counts if the harness runs the callback again
      // within the frame.
      seen.clear();
      Tree t = tree_of(trial.root, {200, 300});
      gui::Ui page = page_ui(ctx, t);
      const gui::Id id = gui::Id::make("row");
      const auto children = [&](gui::Ui& c) {
        // Passed on inverted below, so that only the showing run counts as the real one.
        const bool measuring = runtime::measure::active(ctx);
        // The id comes from the page rather than from the Ui handed to the children, so all four
        // runs draw on the same counter.
        seen.push_back(
            contract::steps::id::id(page, contract::props::AutoId{}, !measuring, true, facts, facts.type_name).value());
        for (const Node& n : t.root.children) run_node(c, t, n, "row");
      };
      RunCallback cb(children);
      // As a measuring run does, the counts the measure found are put back before the showing run.
      const auto counts = contract::steps::id::keep_counts(page);
      runtime::measure::measuring(ctx, [&] {
        const auto surface = laid_out_child(page, page.layout());
        run_body_measured(*surface, Env::of(page), id, t.root.layout, std::nullopt, 0, cb, 0, 0);
      });
      // Must come between the measuring block and the showing run; otherwise the showing run would
      // start from counts the measure had already advanced.
      contract::steps::id::restore_counts(page, counts);
      run_body_measured(page, Env::of(page), id, t.root.layout, std::nullopt, 0, cb, 0, 0);
    };
    h.frame(frame_fn);
    ASSERT_EQ(seen.size(), 4U);
    // All four ids equal the first one.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 4);
    EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty());
  }
}

// The callback itself looks for the flow start and the bracket, because they have to be there
// while the children run, not merely afterwards. Both facts are set in the Env that is passed to
// the body.
TEST(BodyRun, ChildrenStepOpensItsRecordsOnEveryRun) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const gui::Id id = gui::Id::make("bracketing row");
    gui::Ui page = page_ui(ctx, tree_of(fixed("x", 0, 0)));
    Env env = Env::of(page);
    facts::set_bracket_row(env.local_mut(), id);
    facts::set_flow_start(env.local_mut(), true);
    std::vector<std::pair<std::optional<bool>, bool>> at_children;
    const auto children = [&](gui::Ui&) { at_children.emplace_back(flow_start(ctx, id), read_bracket(ctx, id).has_value()); };
    RunCallback cb(children);
    // Measuring goes first and showing second under the same id, so the showing run has to open
    // its records itself as well.
    for (const bool measuring : {true, false}) {
      const auto run = [&] { run_body_measured(page, env, id, row(RowPlacement::Start), std::nullopt, 0, cb, 0, 0); };
      if (measuring) runtime::measure::measuring(ctx, run);
      else run();
    }
    // Without this the loop below would pass even if the children had never run.
    ASSERT_FALSE(at_children.empty());
    for (const auto& [start, bracket] : at_children) {
      EXPECT_EQ(start, std::optional<bool>(true));
      EXPECT_TRUE(bracket);
    }
  });
}

// Sets up an outer group or none, gives the body one of the grouping modes, and lets the children
// look for a group that takes "labels" and one that takes "other". What they find tells which
// groups the mode lets through.
TEST(BodyRun, ColumnGroupModesFrameTheChildren) {
  namespace cg = column_group;
  const cg::ColumnKey labels = cg::ColumnKey::named("labels");
  const cg::ColumnKey other = cg::ColumnKey::named("other");
  struct Mode {
    const char* name;
    RunMode role;
    bool outer;             // an enclosing group is open
    bool sees_labels;       // the children find the outer "labels" group
    bool sees_other;        // and one of another kind
    bool through_result;
  };
  const std::vector<Mode> modes{
      {"through without an enclosing group runs behind a barrier", RunMode::Fitted, false, false, false, false},
      {"through with an enclosing group passes it on", RunMode::Natural, true, true, true, true},
      {"labels barrier hides the labels group only", RunMode::Labelled, true, false, true, false},
      {"barrier hides every group", RunMode::Mounted, true, false, false, false},
      {"a group of its own is what the children find", RunMode::Settling, true, true, true, false},
  };
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(m.name);
      const gui::Id outer = gui::Id::make("outer group");
      const gui::Id bodyid = gui::Id::make("grouped body");
      std::optional<cg::ColumnGroup> open;
      // Opened before the body runs and kept in an optional, so the case without an enclosing
      // group simply has none.
      if (m.outer) open.emplace(cg::ColumnGroup::open_scope(ctx, outer, std::nullopt));
      gui::Ui page = page_ui(ctx, tree_of(fixed("x", 0, 0)));
      std::optional<std::pair<gui::Id, gui::Id>> found_labels;
      std::optional<std::pair<gui::Id, gui::Id>> found_other;
      const auto children = [&](gui::Ui&) {
        found_labels = cg::report_beyond(ctx, std::vector<cg::ColumnKey>{labels});
        found_other = cg::report_beyond(ctx, std::vector<cg::ColumnKey>{other});
        // A span reaches past a pass-through frame to the group it forwards to.
        if (found_other) cg::report(ctx, found_other->second, cg::Report::span({labels, other}, 50));
      };
      RunCallback cb(children);
      // Has to be set before the body runs, since the callback carries the grouping into it and
      // brings `through_result` back.
      cb.group = grouping_of_role(m.role, bodyid, 100);
      runtime::measure::measuring(
          ctx, [&] { run_body_measured(page, Env::of(page), bodyid, BodyLayout{}, std::nullopt, 0, cb, 0, 0); });
      EXPECT_EQ(found_labels.has_value(), m.sees_labels);
      EXPECT_EQ(found_other.has_value(), m.sees_other);
      // Only a mode that passes an existing outer group on returns a result; a barrier or a group
      // of the body's own leaves it empty.
      EXPECT_EQ(cb.through_result.has_value(), m.through_result);
      // Closed at the end of each round, so the group cannot enclose the body of the next mode.
      if (open) cg::ColumnGroup::close_scope(std::move(*open));
    }
  });
}

TEST(BodyRun, MeasuredTracksReadWhatWasKept) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const gui::Id grid = gui::Id::make("grid");
    // Widths and counts go into the first number and row heights into the second, which is why the
    // row record below has a leading 0.
    const auto keep = [&](gui::Id key, float a, float b) { lm::emit(ctx, key, lm::Measured{{300, 100}, {a, b}, 0}); };
    keep(grid_column_key(grid, 0), 40, 0);
    keep(grid_column_key(grid, 2), 60, 0);
    keep(grid_least_key(grid, 0), 30, 0);
    keep(grid_least_key(grid, 2), 50, 0);  // after a gap: not read
    keep(grid_rows_key(grid), 2, 0);
    keep(grid_row_key(grid, 1), 0, 24);
    const auto m = measured_tracks(ctx, grid, 3);
    // Column 1 has no record and reads as 0, so the later widths keep their place. Least widths
    // are treated differently: they stop at the first missing one, which leaves only the 30.
    EXPECT_EQ(m.content, (std::vector<float>{40, 0, 60}));
    EXPECT_EQ(m.floors, (std::vector<float>{30}));
    // The row count says 2 and only row 1 was kept, so row 0 reads as 0.
    EXPECT_EQ(m.rows, (std::vector<float>{0, 24}));
    keep(grid_rows_key(grid), 1e30F, 0);  // a count no grid placed is capped
    EXPECT_EQ(measured_tracks(ctx, grid, 3).rows.size(), MAX_GRID_ROWS);
    keep(grid_rows_key(grid), NAN_F, 0);
    // A count that is not a number gives no rows at all rather than the maximum.
    EXPECT_TRUE(measured_tracks(ctx, grid, 3).rows.empty());
  });
}

// A page of rows drawn headless, left to right and right to left; the images are kept in the
// temporary folder for a person to look at.
TEST(BodyRun, RowsDrawHeadless) {
  auto surface = gui::headless::Surface::create(320, 200);
  ASSERT_TRUE(surface) << surface.error();
  const Node page = body("page", {},
                         {body("centre", row(RowPlacement::Center), {fixed("c1", 80, 24), fixed("c2", 40, 24)}),
                          body("end", row(RowPlacement::End), {fixed("e1", 60, 24), fixed("e2", 30, 24)}),
                          body("start", row(RowPlacement::Start),
                               {fixed("s1", 60, 24), filler("s2", Axis::Horizontal, 0, 24), fixed("s3", 40, 24)}),
                          body("bar", row(RowPlacement::Start),
                               {shrink("b1", 120, 24, 40), shrink("b2", 120, 24, 40), shrink("b3", 120, 24, 40, 1),
                                shrink("b4", 120, 24, 40)}),
                          filler("rest", Axis::Vertical, 320, 0)});
  for (const bool rtl : {false, true}) {
    // The surface is as large as the page and is drawn at one pixel per point, so a shown
    // coordinate can be used directly as a pixel position.
    Tree t = tree_of(page, {320, 200}, {.rtl = rtl, .in_bar = true}, 4);
    tovrin_ui_testing::Harness h;
    frame(h, t);
    // The frame before this one settles the layout; the settled frame is the one rendered.
    const gui::ColorImage image = surface->render(frame(h, t), gui::Color32{255, 255, 255, 255});
    (void)gui::png::write_file(std::filesystem::temp_directory_path() / (rtl ? "body_rows_rtl.png" : "body_rows.png"),
                               image);
    for (const auto& [name, r] : t.shown) {
      // A name that has an entry in `rows` is a body with leaves, and a body has no colour of its
      // own to look for. Leaves narrower than one point may cover no pixel at all.
      if (t.rows.count(name) > 0 || name == "page" || r.width() < 1.0F) continue;
      const auto x = static_cast<std::size_t>(r.center().x);
      const auto y = static_cast<std::size_t>(r.center().y);
      // Pixels lie row by row, so the index is y times the image width plus x. The centre is used
      // because the edges may be blended with a neighbour.
      EXPECT_EQ(image.pixels[y * image.size[0] + x], ink(name)) << name << (rtl ? " right to left" : "");
    }
  }
}

// Every cell reports a label width to the group of its column. The first measure starts without
// any widths, so the grid measures again with those it found before it is shown.
TEST(BodyRun, GridLabelWidthsRunTheMeasureOnceMoreWithThem) {
  namespace cg = column_group;
  const cg::ColumnKey labels = cg::ColumnKey::named("labels");
  tovrin_ui_testing::Harness h;
  const gui::Id g = gui::Id::make("labelled grid");
  int runs = 0;
  std::vector<std::optional<float>> seeded;  // the column's width as each measuring run found it
  const auto frame_fn = [&](const gui::Context& ctx) {
    runs = 0;
    seeded.clear();
    gui::Ui page = page_ui(ctx, tree_of(fixed("x", 0, 0)));
    const auto children = [&](gui::Ui& c) {
      runs += 1;
      for (int i = 0; i < 4; ++i) {
        // Asked before the cell is taken, so it names the place where the next child will go.
        const auto cell = grid_cell(c);
        ASSERT_TRUE(cell);
        cg::ColumnGroup::cell(ctx, cell->body, cell->column, false, [&] {
          const auto group = cg::report_beyond(ctx, std::vector<cg::ColumnKey>{labels});
          ASSERT_TRUE(group);
          // Only the first cell looks, before anything is reported in this run. A later one would
          // see widths the same run had just added.
          if (runtime::measure::active(ctx) && i == 0) {
            const auto now = cg::current_width(ctx, group->first, labels);
            // The lookup gives an optional within an optional; an absent group and a group without
            // a width yet both become nullopt here.
            seeded.push_back(now ? *now : std::nullopt);
          }
          cg::report(ctx, group->second, cg::Report::one(labels, 30.0F + static_cast<float>(i)));
        });
        // Takes the cell and so moves the grid on; without it all four rounds would find the same
        // cell.
        place_in_cell(c, {}, 40, 20);
      }
    };
    RunCallback cb(children);
    const auto run = [&] { run_body_measured(page, Env::of(page), g, grid({CONTENT, fraction(1)}), std::nullopt, 0, cb, 0, 0); };
    runtime::measure::measuring(ctx, run);
    run();
  };
  h.frame(frame_fn);
  EXPECT_EQ(runs, 3);  // measured, measured with the label widths, shown
  // The second run starts from what the first found: column 0 took cells 0 and 2 (30 and 32).
  EXPECT_EQ(seeded, (std::vector<std::optional<float>>{std::nullopt, 32.0F}));
}

// A spread row, a grid and a shrinking toolbar drawn headless at one and two pixels per point.
gui::ColorImage spread_grid_page(float zoom) {
  // Scaled before the conversion to whole pixels, so the surface covers the same 320 by 150 points
  // at either zoom.
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(320 * zoom), static_cast<std::uint32_t>(150 * zoom));
  if (!surface) {
    // ASSERT macros work only in functions returning void, so the failure is added by hand and an
    // empty image returned.
    ADD_FAILURE() << surface.error();
    return {};
  }
  const Node page = body("page", {},
                         {body("spread", row(RowPlacement::Spread),
                               {fixed("s1", 40, 20), fixed("s2", 60, 20), fixed("s3", 30, 20), fixed("s4", 50, 20)}),
                          body("cells", grid({CONTENT, exact(60), fraction(1)}),
                               {fixed("g1", 50, 20), fixed("g2", 40, 14), fixed("g3", 30, 20), fixed("g4", 80, 28),
                                fixed("g5", 20, 10), fixed("g6", 60, 20), fixed("g7", 30, 20)}),
                          body("bar", row(RowPlacement::Start),
                               {shrink("b1", 120, 24, 40), shrink("b2", 120, 24, 40), shrink("b3", 120, 24, 40, 1),
                                shrink("b4", 120, 24, 40)})});
  Tree t = tree_of(page, {320, 150}, {.in_bar = true}, 6);
  tovrin_ui_testing::Harness h;
  // Set before the first frame, so the layout is measured and rendered at the same scale.
  h.ctx().set_zoom_factor(zoom);
  frame(h, t);
  return surface->render(frame(h, t), gui::Color32{255, 255, 255, 255});
}

TEST(BodyRun, SpreadGridAndToolbarMatchTheGoldenAtOneAndTwoPixelsPerPoint) {
  // Each zoom has a golden image of its own, as the two renderings differ in size.
  golden::expect_matches_golden(spread_grid_page(1.0F), "spread_grid_1x");
  golden::expect_matches_golden(spread_grid_page(2.0F), "spread_grid_2x");
}

// ---- Random trees ----

Node random_tree(std::mt19937& rng, int depth, int& serial) {
  // One range serves all sizes: widths of 10 to 80, heights of 5 to 40 and least widths of 4 to
  // 32. A least width can exceed the natural width, for example 32 for a leaf of 10.
  std::uniform_int_distribution<int> size(1, 8);
  std::uniform_int_distribution<int> pick(0, 5);
  // The running number keeps names unique in the whole tree, which the ids and the `shown` map
  // depend on. A body is named after its children, so the root has the highest number.
  const auto name = [&] { return fmt::format("n{}", serial++); };
  std::vector<Node> children;
  const int count = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int i = 0; i < count; ++i) {
    const int p = pick(rng);
    // The root is depth 1, so bodies nest at most four deep. At the last level a pick of 0 falls
    // through to a fixed leaf.
    if (depth < 4 && p == 0) {
      children.push_back(random_tree(rng, depth + 1, serial));
    } else if (p == 1) {
      children.push_back(shrink(name(), static_cast<float>(size(rng) * 10), 10, static_cast<float>(size(rng) * 4)));
    } else {
      children.push_back(fixed(name(), static_cast<float>(size(rng) * 10), static_cast<float>(size(rng) * 5)));
    }
  }
  // Columns and unwrapped rows only; wrapping rows, spreads and grids have their own tests above.
  static const std::vector<BodyLayout> LAYOUTS{BodyLayout{}, row(RowPlacement::Start), row(RowPlacement::Center),
                                               row(RowPlacement::End)};
  return body(name(), LAYOUTS[std::uniform_int_distribution<std::size_t>(0, LAYOUTS.size() - 1)(rng)], std::move(children));
}

// The tree as indented lines, to show a failing round.
std::string outline(const Node& n, int depth) {
  // Pads an empty string to twice the depth, so a child at depth 2 is indented by four spaces.
  std::string out = fmt::format("{:{}}{} kind {} layout {}", "", depth * 2, n.name, static_cast<int>(n.kind), n.layout.value.index());
  if (const auto* r = std::get_if<Row>(&n.layout.value)) out += fmt::format(" placement {}", static_cast<int>(r->placement));
  out += fmt::format(" {}x{}\n", n.w, n.h);
  for (const Node& c : n.children) out += outline(c, depth + 1);
  return out;
}

// Wrapping rows are left out because their children may share the same x range on different lines,
// which the overlap check would take for an overlap.
bool is_unwrapped_row(const Node& n) {
  const auto* r = std::get_if<Row>(&n.layout.value);
  return n.kind == Node::Kind::Body && r != nullptr && !r->wrap;
}

void collect_rows(const Node& n, std::vector<std::string>& out) {
  if (is_unwrapped_row(n)) out.push_back(n.name);
  for (const Node& c : n.children) collect_rows(c, out);
}

TEST(BodyRun, RandomTreesSettleDoNotOverlapAndMirror) {
  // A fixed seed gives the same sequence of trees on each run of the same build, so a failing
  // round can be repeated.
  std::mt19937 rng(20261217);
  for (int round = 0; round < 40; ++round) {
    int serial = 0;
    const Node root = random_tree(rng, 1, serial);
    SCOPED_TRACE(fmt::format("round {}", round));
    Tree ltr = tree_of(root, {240, 400});
    Tree rtl = tree_of(root, {240, 400}, {.rtl = true});
    tovrin_ui_testing::Harness a;
    tovrin_ui_testing::Harness b;
    // Up to three frames are given to settle, each taking at most two passes; the counters checked
    // after the loop belong to the last one.
    for (int i = 0; i < 3; ++i) {
      frame(a, ltr);
      frame(b, rtl);
      EXPECT_LE(ltr.passes, 2);
    }
    EXPECT_EQ(ltr.sweeps, 0);  // settled: served
    EXPECT_EQ(ltr.passes, 1);

    std::vector<std::string> rows;
    collect_rows(root, rows);
    for (const std::string& r : rows) {
      // A copy, so sorting leaves the recorded child order alone. A row that shows no leaf of its
      // own yields an empty list, and nothing is compared.
      auto rects = ltr.rows[r];
      std::sort(rects.begin(), rects.end(), [](const gui::Rect& x, const gui::Rect& y) { return x.min.x < y.min.x; });
      // Once sorted by left edge, comparing neighbours is enough. The hundredth of a point allows
      // for rounding in shared widths.
      for (std::size_t i = 1; i < rects.size(); ++i) EXPECT_LE(rects[i - 1].max.x, rects[i].min.x + 0.01F) << r;
    }
    for (const auto& [name, rect] : ltr.shown) {
      // A name missing on the mirrored side is passed over here, so this loop compares positions
      // and not which leaves were dropped.
      if (name == root.name || !rtl.shown.contains(name)) continue;
      const gui::Rect m = rtl.shown.at(name);
      // A leaf from 10 to 60 in the width of 240 must lie from 180 to 230 when mirrored.
      EXPECT_NEAR(m.min.x, 240 - rect.max.x, 0.01F) << name;
      EXPECT_NEAR(m.max.x, 240 - rect.min.x, 0.01F) << name;
      EXPECT_NEAR(m.min.y, rect.min.y, 0.01F) << name;
    }
    // HasFailure covers the whole test so far, so the first failing round prints its tree with
    // both tables and ends the test, before later rounds bury it.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "the tree:\n" << outline(root, 0) << "left to right:\n" << table(ltr) << "right to left:\n" << table(rtl);
      return;
    }
    // Goes over every shown name, including those the mirror loop passed over.
    for (const auto& [name, rect] : ltr.shown) {
      EXPECT_FALSE(std::isnan(rect.min.x) || std::isnan(rect.max.x) || std::isnan(rect.min.y) || std::isnan(rect.max.y))
          << name;
    }
  }
}

}  // namespace
}  // namespace body_run_test
}  // namespace tovrin_ui_contract::layout::body
