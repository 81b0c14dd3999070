// The collection header: which columns show and in what order, their widths for a room, the
// user's gestures (resize, move, sort, column commands) and the application's requests as changes
// of the remembered state and events, the column commands' set, and the fixed hashes of column
// and item keys checked against python3.

#include <gtest/gtest.h>

#include <gui/containers.hpp>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/value.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items.hpp"
#include "tovrin_ui_contract/contract/items/header.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace collection_header_test {
namespace {

using tovrin_behavior::value::CancelReason;

namespace ui_contract = tovrin_ui_contract;
namespace hd = ui_contract::contract::items::header;
namespace cols = ui_contract::contract::collection::columns;
using cols::ColumnKey;
using cols::ColumnLayout;
using cols::ColumnSpec;
using cols::SortDirection;
using ui_contract::contract::collection::events::ColumnEvent;
using ui_contract::contract::collection::events::ColumnRequest;
using ui_contract::contract::collection::props::CollectionProps;
using ui_contract::contract::props::Label;

// Index keys let `order_of` turn a header's columns back into plain numbers.
ColumnKey k(std::uint32_t i) { return ColumnKey::index(i); }

// Tables below pass `kind` as a number: 0 is auto, 1 fixed, 2 a multiple of the unit, 3 standard
// and 4 fill. `value` is then the points, the multiple or the weight, and is left out for auto and
// standard. Flags such as `resizable` or `hideable` keep their defaults, so a test that needs one
// must set it.
ColumnSpec spec(std::uint32_t key, std::uint32_t kind, float value = 0.0F) {
  ColumnSpec s;
  s.key = k(key);
  s.width_kind = kind;
  s.width_value = value;
  s.title = Label::text("Title");
  return s;
}

// The engine's metrics: unit 12, inset 8.
hd::Header header_of(std::vector<ColumnSpec> specs, std::vector<float> content = {}) {
  // Builds a header without calling `read`, so what `read` would fill in, such as `hideable_keys`,
  // the sort and the remembered layout, stays at its default until the test sets it. The derived
  // metrics match the engine's formulas: standard is 12 + 8 = 20 and least is 2 * 12 = 24.
  hd::Header h;
  h.unit = 12.0F;
  h.unit_copy = 12.0F;
  h.text_inset = 8.0F;
  h.standard_width = 20.0F;
  h.least = 24.0F;
  h.header_height = 20.0F;
  h.specs = std::move(specs);
  // The totals count only columns that have a content entry, so the list is filled with one zero
  // per column when the test gives none.
  h.content = content.empty() ? std::vector<float>(h.specs.size(), 0.0F) : std::move(content);
  return h;
}

// Cells laid out side by side, 100 points each, from x = 0 (from the right in right-to-left layouts).
void place_cells(hd::Header& h, bool rtl = false) {
  // Commands, facts and drop gaps work on cells, so a header from `header_of` needs this call
  // first. In right-to-left layouts the cell order stays the column order and only the rectangles
  // change: with three columns, column 0 sits at x = 200 and column 2 at 0.
  h.cells.clear();
  const std::size_t n = h.specs.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float x = 100.0F * static_cast<float>(rtl ? n - 1 - i : i);
    h.cells.push_back({i, gui::Rect{{x, 0}, {x + 100.0F, 20}}, hd::hash_of(h.specs[i].key), std::nullopt});
  }
}

// `specs` holds the visible columns in display order, so the result shows hiding and reordering at
// once.
std::vector<std::uint32_t> order_of(const hd::Header& h) {
  std::vector<std::uint32_t> out;
  for (const auto& s : h.specs) out.push_back(s.key.as_index());
  return out;
}

// Runs `read` in a frame with a stage over the collection's memory, then writes it back.
void read_in_frame(tovrin_ui_testing::Harness& harness, hd::Header& h, const CollectionProps& props,
                   const ColumnLayout* bound, const std::function<void(hd::Header&)>& after = {}) {
  // The order matters: `after` runs between the read and the write-back, so its changes to the
  // header are what gets remembered. The id is fixed, so calls on the same harness continue from
  // one another, while a new harness starts with nothing remembered. A null `bound` makes the
  // header use its own remembered layout.
  harness.frame([&](const gui::Context& c) {
    const gui::Id id = gui::Id::make("collection");
    ui_contract::runtime::memory::MemoryStage stage(c, id, id, false);
    h.read(stage, id, props, bound, {});
    if (after) after(h);
    h.write_back(stage, id);
    std::move(stage).write_back();
  });
}

TEST(CollectionHeaderRead, OrderAndHiddenColumnsFollowTheRememberedLayout) {
  struct Case {
    const char* name;
    ColumnLayout layout;
    std::vector<std::uint32_t> visible;
  };
  // A layout is written as order, widths, hidden. In the second case the order names 3 and 1,
  // which go first, and 0 and 2 follow as declared. In the last, key 9 is skipped in the order and
  // key 8 hides nothing, yet both stay in the layout, so a stored layout doesn't lose entries for
  // columns that are absent for now.
  const std::vector<Case> cases = {
      {"nothing remembered: declaration order", {}, {0, 1, 2, 3}},
      {"a partial order goes first, the rest keep declaration order", {{k(3), k(1)}, {}, {}}, {3, 1, 0, 2}},
      {"a hidden hideable column is left out", {{}, {}, {k(2)}}, {0, 1, 3}},
      {"a hidden column that is not hideable still shows", {{}, {}, {k(1)}}, {0, 1, 2, 3}},
      {"keys naming no column are kept and match nothing", {{k(9), k(2)}, {{k(9), 50.0F}}, {k(8)}}, {2, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case keeps one case's remembered state out of the next.
    tovrin_ui_testing::Harness harness;
    CollectionProps props;
    props.columns = {spec(0, 0), spec(1, 0), spec(2, 0), spec(3, 0)};
    // Only column 2 may be hidden, which is what separates the third case from the fourth: the
    // same kind of entry for column 1 has no effect.
    props.columns[2].hideable = true;
    hd::Header h;
    read_in_frame(harness, h, props, &c.layout);
    EXPECT_EQ(order_of(h), c.visible);
    EXPECT_TRUE(h.layout_bound);
    EXPECT_EQ(h.memory.layout, c.layout) << "the bound layout is used unchanged";
    EXPECT_EQ(h.hideable_keys, std::vector<ColumnKey>{k(2)});
    EXPECT_EQ(h.content.size(), h.specs.size());
  }
}

TEST(CollectionHeaderRead, RememberedStateLivesAcrossPassesAndSortComesFromTheProps) {
  tovrin_ui_testing::Harness harness;
  CollectionProps props;
  props.columns = {spec(0, 0), spec(1, 0), spec(2, 0)};
  props.sort_column = k(1);
  props.sort_direction = SortDirection::Descending;
  props.show_header = true;
  hd::Header h;
  // The first pass finds empty memory. The move is made before the write-back, so it is stored
  // under the collection's id.
  read_in_frame(harness, h, props, nullptr, [](hd::Header& hh) {
    EXPECT_FALSE(hh.layout_bound);
    EXPECT_EQ(hh.memory, hd::HeaderMemory{});
    hh.move_to(k(2), 0);
  });
  EXPECT_EQ(h.sort, std::make_optional(std::pair{k(1), SortDirection::Descending}));
  EXPECT_TRUE(h.show_header);
  // A new header object shows that the order comes from the frame's memory and not from fields
  // left over in `h`.
  hd::Header next;
  read_in_frame(harness, next, props, nullptr);
  EXPECT_EQ(order_of(next), (std::vector<std::uint32_t>{2, 0, 1})) << "the moved order was remembered";
}

TEST(CollectionHeaderWidths, EachKindOfColumnGetsItsWidth) {
  struct Case {
    const char* name;
    std::vector<ColumnSpec> specs;
    std::vector<float> content;
    ColumnLayout layout;
    float available;
    std::vector<float> widths;
  };
  // The cap is a share of the available width: half of 300 is 150. Content of 400 is cut to that,
  // while content of 100 stays as it is.
  ColumnSpec capped = spec(0, ColumnSpec::AUTO);
  capped.capped = true;
  capped.cap_share = 0.5F;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With 500 available and 100 fixed, weights 1 and 3 split 400 into 100 and 300. With 50 left,
  // weights 1 and 9 would give 5 and 45; the first is raised to 24 and the other gets the
  // remaining 26. With 10 left for two equal columns both stay at 24, so the widths add up to 338
  // and overflow the 300 available.
  const std::vector<Case> cases = {
      {"fixed, unit multiple, standard", {spec(0, 1, 40), spec(1, 2, 3), spec(2, 3)}, {}, {}, 500, {40, 36, 20}},
      {"auto takes its content, at least the least width", {spec(0, 0), spec(1, 0)}, {80, 5}, {}, 500, {80, 24}},
      {"a capped auto column is at most its share", {capped}, {400}, {}, 300, {150}},
      {"a capped auto column narrower than its share", {capped}, {100}, {}, 300, {100}},
      {"fill columns share what is left by weight", {spec(0, 1, 100), spec(1, 4, 1), spec(2, 4, 3)}, {}, {}, 500,
       {100, 100, 300}},
      {"a fill column squeezed below the least width stays at it", {spec(0, 1, 250), spec(1, 4, 1), spec(2, 4, 9)},
       {}, {}, 300, {250, 24, 26}},
      {"two fill columns squeezed below the least width", {spec(0, 1, 290), spec(1, 4, 1), spec(2, 4, 1)}, {}, {},
       300, {290, 24, 24}},
      {"a remembered width wins over content and weight", {spec(0, 0), spec(1, 4, 1)}, {80, 0},
       {{}, {{k(0), 60}, {k(1), 70}}, {}}, 500, {60, 70}},
      {"a fixed column ignores a remembered width", {spec(0, 1, 40)}, {}, {{}, {{k(0), 90}}, {}}, 500, {40}},
      {"a non-finite remembered width counts as none", {spec(0, 0), spec(1, 0)}, {80, 50},
       {{}, {{k(0), nan}, {k(1), std::numeric_limits<float>::infinity()}}, {}}, 500, {80, 50}},
      {"a remembered width below the least width is used as the least width", {spec(0, 0)}, {80},
       {{}, {{k(0), 3}}, {}}, 500, {24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hd::Header h = header_of(c.specs, c.content);
    h.memory.layout = c.layout;
    EXPECT_EQ(h.widths(c.available), c.widths);
    // `columns` must give the same widths as `widths`, paired with the keys in display order.
    const auto pairs = h.columns(c.available);
    ASSERT_EQ(pairs.size(), c.widths.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i], std::pair(c.specs[i].key, c.widths[i]));
  }
}

// The two totals differ only in the capped column: the narrowest total counts it at the least
// width of 24, the natural one at its content of 300. That is 282 - 24 + 300 = 558.
TEST(CollectionHeaderWidths, TotalsCountTheNarrowestAndTheNaturalWidths) {
  ColumnSpec capped = spec(3, ColumnSpec::AUTO);
  capped.capped = true;
  capped.cap_share = 0.5F;
  hd::Header h = header_of({spec(0, 1, 40), spec(1, 2, 2), spec(2, 0), capped, spec(4, 4, 1), spec(5, 0)},
                           {0, 0, 100, 300, 0, 10});
  // Column 5 has content of 10, but its remembered 70 counts in both totals.
  h.memory.layout.widths = {{k(5), 70}};
  // least: 40 + 24 + 100 + 24 (capped) + 24 (fill) + 70 (remembered)
  EXPECT_FLOAT_EQ(h.least_width(), 282.0F);
  // natural: the capped column counts its content
  EXPECT_FLOAT_EQ(h.content_width(), 558.0F);
  // With two entries left, just the fixed 40 and the two units of 24 remain: 64.
  h.content.resize(2);
  EXPECT_FLOAT_EQ(h.least_width(), 64.0F) << "only columns with a content entry count";
}

TEST(CollectionHeaderGestures, ResizeKeepsTheLeastWidthAndReportsWhatItStored) {
  hd::Header h = header_of({spec(0, 0), spec(1, 1, 40), spec(2, 4, 1)});
  // The arguments are the key, the wanted width and the current width. A wish for 10 is raised to
  // 24 before it is stored, and the event carries the stored value, so the application and the
  // layout agree.
  h.resize(k(0), 10, 80);
  EXPECT_EQ(h.memory.layout.widths, (std::vector<std::pair<ColumnKey, float>>{{k(0), 24}}));
  h.resize(k(0), 90, 24);
  EXPECT_EQ(h.memory.layout.widths, (std::vector<std::pair<ColumnKey, float>>{{k(0), 90}})) << "the entry is replaced";
  // The fixed column still reports its 60, so the application can change the declared width
  // itself; the layout keeps no entry because a fixed column would ignore it.
  h.resize(k(1), 60, 40);
  h.resize(k(2), 50.00000001F, 50.0F);  // within the epsilon: nothing
  h.resize(k(7), 33, 0);                // not visible: remembered all the same
  EXPECT_EQ(h.memory.layout.widths,
            (std::vector<std::pair<ColumnKey, float>>{{k(0), 90}, {k(7), 33}})) << "a fixed column stores nothing";
  EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Resized{24, k(0)}},
                                                 {ColumnEvent::Resized{90, k(0)}},
                                                 {ColumnEvent::Resized{60, k(1)}},
                                                 {ColumnEvent::Resized{33, k(7)}}}));
}

TEST(CollectionHeaderGestures, MovesAndCommandsReorderVisibleColumns) {
  hd::Header h = header_of({spec(0, 0), spec(1, 0), spec(2, 0)});
  // The target is an index in the list after the column has been taken out: without column 0, two
  // columns remain, so 99 is cut to 2.
  h.move_to(k(0), 99);
  EXPECT_EQ(h.memory.layout.order, (std::vector<ColumnKey>{k(1), k(2), k(0)})) << "past the end goes last";
  // `move_to` writes the remembered order but leaves `specs` alone until the next read. Positions
  // are therefore still 0, 1, 2 here, and moving column 0 to 0 counts as no change although it was
  // just sent to the end.
  h.move_to(k(1), 0);  // the visible order is this pass's: 0, 1, 2
  h.move_to(k(0), 0);
  h.move_to(k(5), 1);
  EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Moved{2, k(0)}}, {ColumnEvent::Moved{0, k(1)}}}))
      << "a target equal to the position and an unknown key report nothing";

  struct Case {
    const char* name;
    hd::ColumnCommands command;
    std::size_t cell;
    bool rtl;
    std::vector<ColumnEvent> events;
  };
  // Left and right are meant as seen on screen. In a right-to-left layout column 0 is rightmost,
  // so moving it left raises its index to 1, and moving column 2 right lowers its index to 1.
  const std::vector<Case> cases = {
      {"move right, left to right", {hd::ColumnCommands::MoveRight}, 0, false, {{ColumnEvent::Moved{1, k(0)}}}},
      {"move left, left to right", {hd::ColumnCommands::MoveLeft}, 2, false, {{ColumnEvent::Moved{1, k(2)}}}},
      {"move left, right to left goes up the list", {hd::ColumnCommands::MoveLeft}, 0, true, {{ColumnEvent::Moved{1, k(0)}}}},
      {"move right, right to left goes down the list", {hd::ColumnCommands::MoveRight}, 2, true, {{ColumnEvent::Moved{1, k(2)}}}},
      {"no neighbour on the left", {hd::ColumnCommands::MoveLeft}, 0, false, {}},
      {"no neighbour on the right", {hd::ColumnCommands::MoveRight}, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own header, since events and the remembered order would otherwise pile
    // up.
    hd::Header g = header_of({spec(0, 0), spec(1, 0), spec(2, 0)});
    place_cells(g);
    g.run(c.command, c.cell, c.rtl);
    EXPECT_EQ(g.events, c.events);
  }
  hd::Header r = header_of({spec(0, 0), spec(1, 0)});
  place_cells(r);
  // Resize changes no width and only notes which column the keyboard now resizes. `run` doesn't
  // ask whether the column is resizable; callers check the command against `facts` before they run
  // it.
  r.run({hd::ColumnCommands::Resize}, 1, false);
  EXPECT_EQ(r.memory.keyboard_resize, std::make_optional(k(1)));
}

TEST(CollectionHeaderGestures, SortAsksTheApplicationAndShowsItsAnswer) {
  ColumnSpec newest = spec(1, 0);
  newest.descending_first = true;
  hd::Header h = header_of({spec(0, 0), newest});
  // With no sort set, the column's own first direction is used. The event is a request: `sort`
  // stays empty until the application's answer is assigned.
  h.sort_by(k(1));
  EXPECT_EQ(h.sort_of(k(1)), std::nullopt) << "the header waits for the application";
  h.sort = {k(1), SortDirection::Descending};  // the application's answer
  // Column 1 is now sorted descending, so the next request is for ascending. Column 0 isn't the
  // sorted column and starts with the default, ascending. Key 9 names no visible column, and the
  // request is still passed on.
  h.sort_by(k(1));
  h.sort_by(k(0));
  h.sort_by(k(9));
  EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Sorted{SortDirection::Descending, k(1)}},
                                                 {ColumnEvent::Sorted{SortDirection::Ascending, k(1)}},
                                                 {ColumnEvent::Sorted{SortDirection::Ascending, k(0)}},
                                                 {ColumnEvent::Sorted{SortDirection::Ascending, k(9)}}}));
  // Asking for ascending didn't change the direction on show, which is still the application's
  // last answer.
  EXPECT_EQ(h.sort_of(k(1)), std::make_optional(SortDirection::Descending));
  EXPECT_EQ(h.sort_of(k(0)), std::nullopt);
}

TEST(CollectionHeaderGestures, DroppedColumnGapCountsFromTheLayoutsStart) {
  hd::Header h = header_of({spec(0, 0), spec(1, 0), spec(2, 0)});
  EXPECT_EQ(h.gap_at(false, 10), std::nullopt) << "no cells, no gap";
  place_cells(h);
  struct Case {
    bool rtl;
    float x;
    std::size_t gap;
    float line_x;
  };
  // A gap changes at a cell's middle. From the left the middles are 50, 150 and 250, so 49 gives
  // gap 0 and 50 gives gap 1 with its line at x = 100. From the right, x = 60 has passed the
  // middles at 250 and 150 but not the one at 50, so the gap is 2, between columns 1 and 2, again
  // at x = 100.
  const std::vector<Case> cases = {
      {false, -50, 0, 0},  {false, 49, 0, 0},    {false, 50, 1, 100}, {false, 149, 1, 100},
      {false, 400, 3, 300}, {true, -50, 3, 0},   {true, 60, 2, 100},  {true, 400, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rtl " << c.rtl << " x " << c.x);
    // The cells must be placed again for each case because the direction changes their rectangles.
    place_cells(h, c.rtl);
    const auto g = h.gap_at(c.rtl, c.x);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->gap, c.gap);
    EXPECT_EQ(g->from, (gui::Pos2{c.line_x, 0}));
    EXPECT_EQ(g->to, (gui::Pos2{c.line_x, 20}));
  }
}

TEST(CollectionHeaderGestures, FactsListTheCommandsThatApplyToTheMenusColumn) {
  struct Case {
    const char* name;
    std::uint32_t column;
    bool rtl;
    std::vector<hd::ColumnCommands> commands;
  };
  using C = hd::ColumnCommands;
  // Move commands need a neighbour on that side, and the neighbour itself need not be movable:
  // column 1 can move right past the unmovable column 2. The order within a list is fixed as well,
  // with Resize first, then left, then right.
  const std::vector<Case> cases = {
      {"leftmost, left to right", 0, false, {{C::Resize}, {C::MoveRight}}},
      {"middle", 1, false, {{C::Resize}, {C::MoveLeft}, {C::MoveRight}}},
      {"first in the list is rightmost in right to left", 0, true, {{C::Resize}, {C::MoveLeft}}},
      {"a fixed, unmovable column", 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ColumnSpec> specs = {spec(0, 0), spec(1, 0), spec(2, 1, 30)};
    for (std::size_t i = 0; i < 2; ++i) specs[i].resizable = specs[i].movable = true;
    hd::Header h = header_of(specs);
    // The cells lie left to right even in the right-to-left case, so the expected commands follow
    // from the column's place in the list and the direction flag, not from the rectangles.
    place_cells(h);
    // The hidden keys are handed on as they are, including one that names no column.
    h.memory.layout.hidden = {k(7)};
    h.memory.menu = hd::HeaderMenu{k(c.column), {5, 6}, 3};
    h.menu_opened = true;
    const hd::HeaderFacts f = h.facts(c.rtl);
    EXPECT_EQ(f.commands, c.commands);
    EXPECT_EQ(f.hidden, std::vector<ColumnKey>{k(7)});
    EXPECT_EQ(f.menu, h.memory.menu);
    EXPECT_TRUE(f.menu_opened);
  }
  hd::Header room = header_of({spec(0, 0)});
  place_cells(room);
  // A menu without a column is still a menu, but there is nothing for a column command to act on.
  room.memory.menu = hd::HeaderMenu{std::nullopt, {1, 1}, 1};
  EXPECT_TRUE(room.facts(false).commands.empty()) << "a menu on the header's room has no column commands";
}

TEST(CollectionHeaderRequests, ShowingHidingResetAndMenuCommands) {
  tovrin_ui_testing::Harness harness;
  harness.frame([&](const gui::Context& c) {
    ColumnSpec a = spec(0, 0);
    ColumnSpec b = spec(1, 0);
    a.hideable = b.hideable = true;
    b.movable = true;
    hd::Header h = header_of({a, b, spec(2, 0)});
    // `header_of` skips the read that collects these keys, so they are set by hand. Without them,
    // the requests to hide would be refused, as the one for column 2 is.
    h.hideable_keys = {k(0), k(1)};
    h.sort = {k(1), SortDirection::Ascending};
    h.memory.layout.widths = {{k(1), 77}};
    // Requests are handled in order and each sees the state left by the one before, so the last
    // one finds column 1 already hidden. Only the first has an effect, and since column 1 is the
    // sorted one it also gives the second event.
    const std::vector<ColumnRequest> hide = {
        {ColumnRequest::SetShown{k(1), false}},
        {ColumnRequest::SetShown{k(0), true}},   // not hidden: nothing
        {ColumnRequest::SetShown{k(2), false}},  // not hideable: nothing
        {ColumnRequest::SetShown{k(1), false}},  // already hidden: nothing
    };
    h.apply_requests(c, hide, false);
    EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Shown{false, k(1)}}, {ColumnEvent::Unsorted{}}}));
    EXPECT_EQ(h.memory.layout.hidden, std::vector<ColumnKey>{k(1)});
    EXPECT_EQ(h.memory.layout.widths.size(), 1U) << "a hidden column keeps its width entry";

    h.events.clear();
    // A layout from outside may list a key twice. Showing the column must remove both entries, or
    // it would stay hidden after the event said it was shown.
    h.memory.layout.hidden.push_back(k(1));
    h.apply_requests(c, std::vector<ColumnRequest>{{ColumnRequest::SetShown{k(1), true}}}, false);
    EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Shown{true, k(1)}}}));
    EXPECT_TRUE(h.memory.layout.hidden.empty()) << "every occurrence goes";

    // A command chosen from the menu on column 1 (second cell).
    place_cells(h);
    h.events.clear();
    // A command request carries no key: its column is the one the open menu belongs to. Without
    // this menu there would be no column to move.
    h.memory.menu = hd::HeaderMenu{k(1), {0, 0}, 1};
    // The hidden list takes effect at the next read, so the header still has three columns and
    // column 1 can go from 1 to 2. Resize is checked against the commands that apply and dropped.
    h.apply_requests(c, std::vector<ColumnRequest>{{ColumnRequest::Command{{hd::ColumnCommands::MoveRight}}},
                                                   {ColumnRequest::Command{{hd::ColumnCommands::Resize}}}},
                     false);
    EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Moved{2, k(1)}}}));
    EXPECT_EQ(h.memory.keyboard_resize, std::nullopt) << "Resize needs a resizable column";

    h.events.clear();
    // Both kinds of resize are under way here to show that Reset ends them, since they would
    // otherwise go on changing a layout that was just cleared. It reports one event and none for
    // the widths, order or visibility it undoes.
    h.memory.pointer_resize = std::pair{k(0), 3.0F};
    h.memory.keyboard_resize = k(0);
    h.apply_requests(c, std::vector<ColumnRequest>{{ColumnRequest::Reset{}}}, false);
    EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Reset{}}}));
    EXPECT_EQ(h.memory.layout, ColumnLayout{});
    EXPECT_EQ(h.memory.pointer_resize, std::nullopt);
    EXPECT_EQ(h.memory.keyboard_resize, std::nullopt);
    EXPECT_TRUE(h.memory.menu) << "Reset keeps an open header menu";
  });
}

TEST(CollectionHeaderRequests, HiddenColumnLosesItsPlaceAndComesBackWithItsWidth) {
  tovrin_ui_testing::Harness harness;
  CollectionProps props;
  props.columns = {spec(0, 0), spec(1, 0), spec(2, 0)};
  props.columns[0].hideable = true;
  hd::Header h;
  // Each call below is one pass. Changes made in `after` show in `order_of` from the next read on,
  // so hiding, moving and showing again take a pass each.
  read_in_frame(harness, h, props, nullptr, [](hd::Header& hh) {
    hh.resize(k(0), 66, 0);
  });
  read_in_frame(harness, h, props, nullptr, [&](hd::Header& hh) {
    hh.apply_requests(harness.ctx(), std::vector<ColumnRequest>{{ColumnRequest::SetShown{k(0), false}}}, false);
  });
  read_in_frame(harness, h, props, nullptr, [&](hd::Header& hh) {
    EXPECT_EQ(order_of(hh), (std::vector<std::uint32_t>{1, 2}));
    // The order is written from the columns visible now, which gives 2, 1 without column 0. That
    // is how the hidden column loses its place: when shown again it isn't in the order and follows
    // the ordered ones.
    hh.move_to(k(2), 0);
  });
  read_in_frame(harness, h, props, nullptr, [&](hd::Header& hh) {
    hh.apply_requests(harness.ctx(), std::vector<ColumnRequest>{{ColumnRequest::SetShown{k(0), true}}}, false);
  });
  read_in_frame(harness, h, props, nullptr);
  EXPECT_EQ(order_of(h), (std::vector<std::uint32_t>{2, 1, 0})) << "shown again, it sorts after the ordered ones";
  // Content of 10 would give the least width, 24, so a result of 66 can only come from the
  // remembered entry.
  h.content = {0, 0, 10};
  EXPECT_EQ(h.widths(500)[2], 66.0F) << "and keeps its width";
}

TEST(CollectionHeaderLayout, BoundLayoutRoundTripsThroughEditEvents) {
  using Edit = tovrin_behavior::value::EditEvent<ColumnLayout>;
  using tovrin_behavior::value::Applied;
  ColumnLayout bound;
  hd::Header h = header_of({spec(0, 0), spec(1, 0)});
  h.memory.layout = bound;
  h.resize(k(1), 50, 0);
  // The edit is built from the header's changed layout and the value it started from, as the
  // engine does at the end of a pass.
  ColumnLayout next = h.memory.layout;
  ASSERT_NE(next, bound);
  EXPECT_EQ((Edit{Edit::Set{next, bound, {}}}.apply(bound)), Applied::Changed);
  EXPECT_EQ(bound, next);
  // `bound` now equals `next`, so applying the edit again reports no change.
  EXPECT_EQ((Edit{Edit::Set{next, bound, {}}}.apply(bound)), Applied::Unchanged);
  ColumnLayout with_nan{{}, {{k(0), std::numeric_limits<float>::quiet_NaN()}}, {}};
  ColumnLayout same = with_nan;
  EXPECT_NE(with_nan, same) << "a NaN width is never equal";
  // A cancel that carries a value to go back to puts that value into the bound layout, here the
  // empty one.
  EXPECT_EQ((Edit{Edit::Cancel{1, CancelReason::Rejected, Edit::BackTo{ColumnLayout{}}}}.apply(bound)), Applied::Restored);
  EXPECT_EQ(bound, ColumnLayout{});
}

TEST(CollectionHeaderNames, CellNamesComeFromPublishedTogglesElseTheTitle) {
  tovrin_ui_testing::Harness harness;
  harness.frame([&](const gui::Context& c) {
    const tovrin_i18n::words::Words words;
    ColumnSpec named = spec(0, 0);
    // The words are empty, so the label falls back to its built-in text, "Name".
    named.title = Label::key("list.column.name", "Name");
    ColumnSpec blank = spec(1, 0);
    blank.title = Label{};
    blank.spoken = "Enabled";
    ColumnSpec silent = spec(2, 0);
    silent.title = Label{};
    hd::Header h = header_of({named, blank, silent});
    const gui::Id quiet = gui::Id::make("row-a");
    const gui::Id talking = gui::Id::make("row-b");
    using Name = std::optional<std::pair<std::string, bool>>;
    // The result is a name and a flag, which is false when the row has published nothing. The name
    // is the title, then the spoken text, then an empty string; an unknown column also gives the
    // empty one.
    EXPECT_EQ(h.cell_name(c, quiet, k(0), words), Name({"Name", false})) << "nothing published: the title";
    EXPECT_EQ(h.cell_name(c, quiet, k(1), words), Name({"Enabled", false})) << "an empty title: the spoken text";
    EXPECT_EQ(h.cell_name(c, quiet, k(2), words), Name({"", false}));
    EXPECT_EQ(h.cell_name(c, quiet, k(9), words), Name({"", false})) << "no visible column";

    // Once a row has published a list, that list decides: a column in it gets its name and flag,
    // with the title or spoken text standing in for an empty name, and a column outside it gets no
    // result.
    hd::put_toggle_names(c, talking, {{k(0), "Use font", true}, {k(1), "", true}});
    EXPECT_EQ(h.cell_name(c, talking, k(0), words), Name({"Use font", true}));
    EXPECT_EQ(h.cell_name(c, talking, k(1), words), Name({"Enabled", true})) << "an empty name: the title, its flag";
    EXPECT_EQ(h.cell_name(c, talking, k(2), words), std::nullopt) << "published, but not for this column";
    // An empty list is not the same as no list. Column 0 now gives no result, where the row that
    // published nothing gave its title.
    hd::put_toggle_names(c, talking, {});
    EXPECT_EQ(h.cell_name(c, talking, k(0), words), std::nullopt) << "an empty list replaces the earlier one";
  });
}

TEST(CollectionHeaderNames, LabelWidthMeasuresTheTitleWithItsSortMark) {
  const tovrin_i18n::words::Words words;
  hd::Header h = header_of({spec(0, 0), spec(1, 0)});
  h.sort = {k(1), SortDirection::Descending};
  std::vector<std::pair<std::string, std::optional<SortDirection>>> measured;
  // The fake measure returns 40 for whatever it is given and records its input, so the tests can
  // tell what was measured and how often.
  const auto measure = [&](hd::HeaderText&& t) {
    measured.emplace_back(*t.title.shared_text() ? **t.title.shared_text() : "", t.sort_mark);
    EXPECT_EQ(t.text_inset, 8.0F);
    return 40.0F;
  };
  EXPECT_EQ(h.label_width(measure, words, 1), 40.0F);
  // An index past the last column gives 0 without measuring, which is why one entry is recorded.
  EXPECT_EQ(h.label_width(measure, words, 5), 0.0F);
  ASSERT_EQ(measured.size(), 1U);
  EXPECT_EQ(measured[0].second, std::make_optional(SortDirection::Descending));
  h.header_height = 0.0F;
  EXPECT_EQ(h.label_width(measure, words, 0), 0.0F) << "no header row";

  // A fit takes the larger of content and title, plus the remove mark's room.
  h.header_height = 20.0F;
  h.specs[0].remove_label = Label::text("Remove");
  // The title's 40 beats the content's 30, and the remove label adds 20, so the column is resized
  // to 60. The pending fit is cleared once it has been used, so it doesn't run again in the next
  // pass.
  h.fit = {k(0), 30.0F};
  h.apply_fit(measure, words, 50.0F);
  EXPECT_EQ(h.events, (std::vector<ColumnEvent>{{ColumnEvent::Resized{60, k(0)}}}));
  EXPECT_EQ(h.fit, std::nullopt);
  h.fit = {k(8), 30.0F};
  h.apply_fit(measure, words, 50.0F);
  EXPECT_EQ(h.events.size(), 1U) << "a column that is not visible is dropped";
}

// python3's hash() of bytes under PYTHONHASHSEED=0 is SipHash-1-3 with a zero key.
std::uint64_t python_hash(const std::string& packing) {
  // Python's hash is signed. The remainder turns it into the unsigned value with the same 64 bits,
  // for example -2 into 2**64 - 2, which `std::stoull` can then read.
  const std::string script = "import struct; print(hash(" + packing + ") % 2**64)";
  const std::string cmd =
      "PYTHONHASHSEED=0 " + tovrin_test_support::test_path("python3").string() + " -c \"" + script + "\"";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[64] = {};
  // The largest value has 20 digits, so one line fits the buffer with room to spare. It has to be
  // read before the pipe is closed.
  const bool read = p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr;
  if (p != nullptr) ::pclose(p);
  // If python3 can't be run or prints nothing, the result is 0 and the comparison fails as an
  // ordinary mismatch instead of an exception from parsing.
  return read ? std::stoull(buf) : 0;
}

TEST(CollectionHashes, ColumnAndItemKeysHashTheirFixedBytesAsPythonDoes) {
  // An index key is hashed as an 8-byte 1 and the 4-byte index, little-endian and without padding,
  // 12 bytes in all. A named key starts with an 8-byte 0 instead, so the two kinds don't mix, and
  // ends with the byte 255 after its text.
  EXPECT_EQ(hd::hash_of(k(7)), python_hash("struct.pack('<QI', 1, 7)"));
  EXPECT_EQ(hd::hash_of(ColumnKey::named("size")), python_hash("struct.pack('<Q', 0) + b'size' + bytes([255])"));
  // How a key holds its text must not matter, or the same column would get another hash when its
  // name is built at run time.
  EXPECT_EQ(hd::hash_of(ColumnKey::owned("size")), hd::hash_of(ColumnKey::named("size")));
  EXPECT_EQ(hd::hash_of(ColumnKey::named("")), python_hash("struct.pack('<Q', 0) + bytes([255])"));
  namespace items = ui_contract::contract::items;
  EXPECT_EQ(items::key_hash(123456789012ULL), python_hash("struct.pack('<Q', 123456789012)"));
  // For a cell, the item's 8 bytes come first and the column key's own bytes follow, 8 + 8 + 4 =
  // 20 here.
  EXPECT_EQ(items::key_hash(3, k(2)), python_hash("struct.pack('<QQI', 3, 1, 2)"));
  EXPECT_EQ(items::key_hash(3, ColumnKey::named("name")),
            python_hash("struct.pack('<QQ', 3, 0) + b'name' + bytes([255])"));
}

TEST(ColumnCommandSet, DefinesThreeCommandsInTheColumnScopeAndIsRegistered) {
  const auto defs = hd::ColumnCommands::defs();
  ASSERT_TRUE(defs.has_value());
  ASSERT_EQ(defs->size(), 3U);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"column.resize", "Resize Column…"}, {"column.move_left", "Move Column Left"},
      {"column.move_right", "Move Column Right"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*defs)[i].reference.id, expected[i].first);
    EXPECT_EQ((*defs)[i].label, expected[i].second);
    EXPECT_TRUE((*defs)[i].defaults.empty());
    EXPECT_EQ((*defs)[i].scope.name(), "column");
    // The id must lead back to the same command, and the command's value is its place in the list:
    // 0 for resize, 1 for left, 2 for right. Reordering the definitions without the values would
    // fail here.
    const auto back = hd::ColumnCommands::from_id(expected[i].first);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value, i);
    EXPECT_EQ(back->id(), expected[i].first);
  }
  // Ids are matched exactly: a trailing space, a mere prefix or a different case finds no command.
  for (const char* other : {"column.resize ", "column", "column.move", "Column.resize", ""}) {
    EXPECT_EQ(hd::ColumnCommands::from_id(other), std::nullopt) << other;
  }
  // The harness isn't used by name again, but creating it installs the runtime. It must exist
  // before the registry is searched.
  tovrin_ui_testing::Harness installed;
  bool found = false;
  for (const auto* entry : ui_contract::runtime::commands::registry::sets()) {
    found = found || entry->type_name() == hd::ColumnCommands::TYPE_NAME;
  }
  EXPECT_TRUE(found) << "installing the runtime registers the column commands";
}

}  // namespace
}  // namespace collection_header_test
