// The collection engine's virtual rows: the extent a collection reports for its room (row counts,
// width modes, size hints, padding), and a long collection that builds only the rows it shows.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "items_picker.hpp"
#include "tovrin_ui_contract/contract/items/engine_impl.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace items_rows_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace il = tovrin_behavior::item_layout;
using items_picker::Picker;
using items_picker::PickerEvent;
using items_picker::PickerRow;
using items_picker::Source;
using Engine = items::ItemsHooks<std::size_t, PickerEvent>;

const gui::Id ID = gui::Id::make("items_rows_test").with("picker");

// Items with the given size hints.
struct Hinted final : Source {
  std::vector<il::Sized> hints;
  std::size_t len() const override { return hints.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= hints.size()) return std::nullopt;
    return k;
  }
  il::Sized size_hint(std::size_t i) const override { return hints[i]; }
};

il::Sized fixed(float h) { return {il::Sized::Fixed{h}}; }

struct Extent {
  gui::Vec2 size{};
  items::RowMetrics metrics{};
  gui::Vec2 pad{};
  // What the measuring of every row published: (width, height) of the largest row, and the sum of
  // the rows' widths; none when nothing was measured.
  std::optional<gui::Vec2> largest{};
  std::optional<float> total{};
  std::size_t built = 0;  // rows the row function made
};

// How a test runs the picker: its rows' sizes, a floor under the layer it shows in, and rooms of
// later extent calls in the same pass.
struct Asked {
  std::vector<gui::Vec2> sizes{};  // by key; the default row past them
  std::optional<float> floor{};
  std::vector<gui::Rect> again{};
  std::function<void(const gui::Context&)> before{};  // ahead of the run, in its frame
  bool fonts = false;
};

using Stage = tovrin_ui_contract::runtime::memory::MemoryStage;
using RowFn = std::function<PickerRow(const std::size_t&, contract::cx::item::ItemCx&)>;

// An engine of the picker over `items` in `ui`'s pass: its run read and its extent taken for `rect`,
// then `then` before its stage is written back. Gives the extent.
gui::Vec2 run_engine(gui::Ui& ui, Picker& p, const RowFn& make, const Source& items,
                     const tovrin_ui_contract::runtime::env::Env& env, gui::Rect rect,
                     const std::function<void(Engine&, Stage&)>& then) {
  // The adapter keeps a reference to the row function: it lives as long as the run.
  items::CollectionAdapter<Picker> adapter(p, make);
  Engine engine(items, adapter);
  Stage stage(ui.ctx(), ID, ID, false);
  engine.read_run(ui.ctx(), ID, false, stage, env);
  contract::props::Common common;
  const contract::run::MeasuringInputs inputs{ID, &ui, &env, {}, &common, std::nullopt, rect};
  const gui::Vec2 size = engine.pass_extent_of(inputs, stage);
  then(engine, stage);
  std::move(stage).write_back();
  return size;
}

// The extent of one run of the picker over `items` at `rect`.
Extent extent_of(const Picker& picker, const Source& items, gui::Rect rect, const std::function<void(const Engine&)>& check = {},
                 const Asked& how = {}) {
  namespace lm = tovrin_ui_contract::runtime::layout_memory;
  tovrin_ui_testing::Harness h;
  Extent out;
  if (how.fonts) tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  Picker p = picker;
  p.lays_out = true;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      if (how.before) how.before(ctx);
      auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      if (how.floor) {
        env.local_mut().inherited_mut().values.set(contract::overlay::props::LayerFloor{*how.floor});
        env.local_mut().recompute_key();
      }
      const RowFn make = [&](const std::size_t& k, contract::cx::item::ItemCx&) {
        ++out.built;
        PickerRow r;
        if (k < how.sizes.size()) r.size = how.sizes[k];
        return r;
      };
      out.size = run_engine(ui, p, make, items, env, rect, [&](Engine& engine, Stage& stage) {
        contract::props::Common common;
        for (const gui::Rect& at : how.again) {
          const contract::run::MeasuringInputs later{ID, &ui, &env, {}, &common, std::nullopt, at};
          (void)engine.pass_extent_of(later, stage);
        }
        out.metrics = items::row_metrics(env.inherited().tokens.get(), 1.0F);
        out.pad = engine.pad(env.inherited().tokens.get());
        if (const auto m = lm::measured(ctx, items::measure::largest_key(ID))) out.largest = m->pair_b;
        if (const auto m = lm::measured(ctx, items::measure::total_key(ID))) out.total = m->pair_b.x;
        if (check) check(engine);
      });
    });
  });
  return out;
}

TEST(ItemsRows, TheExtentFollowsTheRowCountsAndTheWidthMode) {
  Hinted two;
  two.hints = {fixed(20), fixed(20)};
  Hinted hundred;
  hundred.hints.assign(100, il::Sized{});
  const gui::Rect room{{0, 0}, {300, 1000}};
  {
    SCOPED_TRACE("at least five rows; the missing ones at the fixed row height");
    Picker p;
    p.props.min_rows = 5;
    p.props.fixed_rows = true;
    p.props.no_own_scroll = true;
    const Extent e = extent_of(p, two, room);
    EXPECT_FLOAT_EQ(e.size.y, 40.0F + 3.0F * e.metrics.fixed);
    EXPECT_FLOAT_EQ(e.size.x, 300.0F);
  }
  {
    SCOPED_TRACE("at most three rows of a hundred");
    Picker p;
    p.props.max_rows = 3;
    const Extent e = extent_of(p, hundred, room);
    EXPECT_FLOAT_EQ(e.size.y, 3.0F * e.metrics.estimate);
  }
  {
    SCOPED_TRACE("a scrolling collection filling the width takes the height it is given");
    Picker p;
    const Extent e = extent_of(p, hundred, room, [](const Engine& en) {
      EXPECT_FLOAT_EQ(en.record().content_size.y, 100.0F * en.record().header.unit);
    });
    EXPECT_EQ(e.size, (gui::Vec2{0.0F, 0.0F}));
  }
  {
    SCOPED_TRACE("width mode 1 is bounded by the room");
    Picker p;
    p.props.width_mode = contract::collection::props::WidthMode::FillBounded;
    const Extent e = extent_of(p, hundred, {{0, 0}, {300, 200}});
    EXPECT_FLOAT_EQ(e.size.y, 200.0F);
  }
}

// A list as wide as its rows is at least as wide as the floor of the layer it shows in, and a
// wider row widens it; never wider than its room.
TEST(ItemsRows, AListAsWideAsItsRowsStandsOnTheLayersFloor) {
  Hinted three;
  three.hints.assign(3, il::Sized{});
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    float row_width;
    std::optional<float> floor;
    float width;
  };
  const Case cases[] = {
      {"rows narrower than the floor", 80.0F, 240.0F, 240.0F},
      {"a row wider than the floor", 260.0F, 240.0F, 260.0F},
      {"no floor", 80.0F, std::nullopt, 80.0F},
      {"a floor that is no number", 80.0F, nan, 80.0F},
      {"a floor wider than the room", 80.0F, 400.0F, 400.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.props.width_mode = contract::collection::props::WidthMode::Content;
    p.props.max_rows = 3;
    Asked how;
    how.sizes.assign(3, gui::Vec2{c.row_width, 20.0F});
    how.floor = c.floor;
    const Extent e = extent_of(p, three, {{0, 0}, {300, 1000}}, {}, how);
    EXPECT_FLOAT_EQ(e.size.x, std::min(c.width, 300.0F - 2.0F * e.pad.x));
  }
}

// A number that is no number, kept for a row, under the layer or given as the room of the empty
// text, reaches no extent: the collection stands as it would without it.
TEST(ItemsRows, ANumberThatIsNoneNeverReachesTheExtent) {
  const float nan = std::nanf("");
  const auto row_id = [](const char* kind, std::size_t key) {
    return items::rows::sub_id(ID, kind, items::key_hash(items::item_word(key)));
  };
  Hinted three;
  three.hints.assign(3, il::Sized{});
  Hinted none;
  struct Case {
    const char* name;
    const Source* items;
    Picker picker;
    Asked bad;
    Asked sound;
    gui::Rect room;
    gui::Rect sound_room;
  };
  Picker rows;
  rows.props.max_rows = 3;
  Picker content = rows;
  content.props.width_mode = contract::collection::props::WidthMode::Content;
  Picker empty;
  empty.props.no_own_scroll = true;
  empty.props.empty_text = contract::props::Label::text("Nothing here");
  const gui::Rect room{{0, 0}, {300, 1000}};
  Asked stored_height;
  stored_height.before = [&](const gui::Context& ctx) { items::rows::record_measure(ctx, ID, row_id("row_size", 1), 300.0F, nan); };
  Asked stored_fit;
  stored_fit.before = [&](const gui::Context& ctx) {
    items::rows::record_measure(ctx, ID, items::rows::fit_marker(ID), 1.0F, 0.0F);
    items::rows::record_measure(ctx, ID, row_id("row_fit", 1), nan, 0.0F);
  };
  Asked floor;
  floor.floor = nan;
  Asked text;
  text.fonts = true;
  const Case cases[] = {
      {"a kept row height", &three, rows, stored_height, {}, room, room},
      {"a kept fitted width", &three, rows, stored_fit, {}, room, room},
      {"the layer's floor", &three, content, floor, {}, room, room},
      {"the empty text's room", &none, empty, text, text, {{0, 0}, {nan, 1000}}, {{0, 0}, {0, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float content_height = 0.0F;
    const Extent bad = extent_of(c.picker, *c.items, c.room, [&](const Engine& e) { content_height = e.record().content_size.y; },
                                 c.bad);
    float sound_height = 0.0F;
    const Extent sound = extent_of(c.picker, *c.items, c.sound_room,
                                   [&](const Engine& e) { sound_height = e.record().content_size.y; }, c.sound);
    EXPECT_FALSE(std::isnan(bad.size.x));
    EXPECT_FALSE(std::isnan(bad.size.y));
    EXPECT_EQ(bad.size, sound.size);
    EXPECT_FALSE(std::isnan(content_height));
    EXPECT_FLOAT_EQ(content_height, sound_height);
  }
}

// Measuring every row for the list's width publishes the largest row and the sum of the row
// widths; a size that is no number leaves the largest as it was and adds nothing.
TEST(ItemsRows, TheLargestRowAndTheSumOfTheRowWidths) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<gui::Vec2> sizes;
    gui::Vec2 largest;
    float total;
  };
  const Case cases[] = {
      {"three rows", {{80, 20}, {120, 24}, {100, 20}}, {120, 24}, 300},
      {"one row", {{120, 24}}, {120, 24}, 120},
      {"sizes that are no numbers", {{80, 20}, {nan, 30}, {100, nan}}, {100, 30}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hinted rows;
    rows.hints.assign(c.sizes.size(), il::Sized{});
    Picker p;
    p.props.width_mode = contract::collection::props::WidthMode::Content;
    Asked how;
    how.sizes = c.sizes;
    const Extent e = extent_of(p, rows, {{0, 0}, {300, 1000}}, {}, how);
    ASSERT_TRUE(e.largest);
    EXPECT_EQ(*e.largest, c.largest);
    EXPECT_EQ(e.total, c.total);
  }
}

// A later extent call of the same pass reuses the measurement for a room within half a physical
// pixel, or a room the rows still fit that they were narrower than; other rooms measure again.
TEST(ItemsRows, ALaterCallInThePassReusesTheMeasurementForARoomItFits) {
  Hinted three;
  three.hints.assign(3, il::Sized{});
  const auto room = [](float w) { return gui::Rect{{0, 0}, {w, 1000}}; };
  struct Case {
    const char* name;
    float width;
    bool measures_again;
  };
  const Case cases[] = {
      {"0.3 pixels wider", 300.3F, false},
      {"50 points wider, the rows narrower than both", 350.0F, false},
      {"50 points narrower, the rows still fit", 250.0F, false},
      {"narrower than the widest row", 100.0F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.props.width_mode = contract::collection::props::WidthMode::Content;
    Asked how;
    how.sizes = {{80, 20}, {120, 24}, {100, 20}};
    const Extent once = extent_of(p, three, room(300.0F), {}, how);
    how.again = {room(c.width)};
    const Extent twice = extent_of(p, three, room(300.0F), {}, how);
    EXPECT_EQ(twice.built > once.built, c.measures_again);
  }
}

TEST(ItemsRows, SizeHintsGiveTheLines) {
  Hinted items;
  items.hints = {il::Sized{il::Sized::Aspect{0.0F}}, il::Sized{il::Sized::Aspect{2.0F}}, fixed(-5.0F),
                 fixed(std::nanf("")), il::Sized{il::Sized::Pair{40.0F, 33.0F}}, il::Sized{}};
  Picker p;
  p.props.no_own_scroll = true;
  extent_of(p, items, {{0, 0}, {300, 1000}}, [](const Engine& e) {
    const auto& l = *e.record().layout;
    const float d = e.record().header.unit;
    const auto height = [&](std::size_t i) { return l.rect(i, {}).max.y - l.rect(i, {}).min.y; };
    EXPECT_FLOAT_EQ(height(0), d);      // no ratio: the default line
    EXPECT_FLOAT_EQ(height(1), 150.0F);  // 300 wide at 2:1
    EXPECT_FLOAT_EQ(height(2), 0.0F);    // negative counts as nothing
    EXPECT_FLOAT_EQ(height(3), 0.0F);    // so does NaN
    EXPECT_FLOAT_EQ(height(4), 33.0F);
    EXPECT_FLOAT_EQ(height(5), d);
    // No rows, no height, with items or without.
    EXPECT_EQ(items::rows_height(&l, 6, 0, d), 0.0);
    EXPECT_EQ(items::rows_height(nullptr, 0, 3, 24.0F), 72.0);
  });
}

TEST(ItemsRows, PaddingChoicesComeFromTheThemesPads) {
  Hinted items;
  for (std::uint8_t choice = 0; choice <= 6; ++choice) {
    SCOPED_TRACE(static_cast<int>(choice));
    Picker p;
    p.props.padding = choice;
    const Extent five = [&] {
      Picker q;
      q.props.padding = 5;
      return extent_of(q, items, {{0, 0}, {100, 100}});
    }();
    const Extent e = extent_of(p, items, {{0, 0}, {100, 100}});
    if (choice == 0) {
      EXPECT_EQ(e.pad.x, 0.0F);
    } else {
      EXPECT_GT(e.pad.x, 0.0F);
    }
    if (choice == 6) {
      EXPECT_FLOAT_EQ(e.pad.x, five.pad.x * 2.5F);
    }
  }
}

// A hundred thousand rows: one pass builds the rows in view and the lead, no others.
TEST(ItemsRows, ALongCollectionBuildsOnlyTheRowsItShows) {
  tovrin_ui_testing::Harness h;
  items_picker::Numbers items;
  items.n = 100000;
  std::vector<std::size_t> built;
  std::optional<contract::collection::events::CollectionResponse<std::size_t, PickerEvent>> got;
  const gui::Rect at{{10, 10}, {210, 410}};
  for (int pass = 0; pass < 2; ++pass) {
    built.clear();
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        std::optional<Picker> slot(Picker{}.id(ID));
        slot->lays_out = true;
        slot->props.max_rows = 1000;
        got = items::show_collection(
            slot, ui, items,
            [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              built.push_back(k);
              PickerRow r;
              r.key = k;
              return r;
            },
            contract::Placement::at(at));
      });
    });
  }
  ASSERT_TRUE(got);
  const auto [first, end] = got->visible;
  EXPECT_EQ(first, 0U);
  EXPECT_GT(end, 10U);
  EXPECT_LT(end, 40U);
  // Each visible row is built twice a pass, measured ahead and then shown, and no other row is.
  const std::set<std::size_t> keys(built.begin(), built.end());
  EXPECT_EQ(keys.size(), end - first);
  EXPECT_EQ(built.size(), 2 * (end - first));
  ASSERT_EQ(got->out.shown.size(), end - first);
  EXPECT_EQ(got->out.shown.front().key, 100U);
  EXPECT_FLOAT_EQ(got->out.shown.front().rect.min.y, at.min.y);
}

// A collection that leaves scrolling to an enclosing area builds only the rows that area shows:
// those the clip cuts through and the ones between, none above or below it.
TEST(ItemsRows, ACollectionLeftToAnEnclosingScrollBuildsOnlyTheRowsInItsSight) {
  tovrin_ui_testing::Harness h;
  Hinted items;
  items.hints.assign(200, fixed(20.0F));
  std::set<std::size_t> built;
  std::optional<contract::collection::events::CollectionResponse<std::size_t, PickerEvent>> got;
  const gui::Rect sight{{0, 200}, {400, 300}};
  for (int pass = 0; pass < 2; ++pass) {
    built.clear();
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        ui.shrink_clip_rect(sight);
        std::optional<Picker> slot(Picker{}.id(ID));
        slot->lays_out = true;
        slot->props.no_own_scroll = true;
        got = items::show_collection(
            slot, ui, items,
            [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              built.insert(k);
              PickerRow r;
              r.key = k;
              return r;
            },
            contract::Placement::at({{10, 10}, {210, 8010}}));
      });
    });
  }
  ASSERT_TRUE(got);
  const auto& shown = got->out.shown;
  ASSERT_FALSE(shown.empty());
  EXPECT_LE(shown.front().rect.min.y, sight.min.y);
  EXPECT_GE(shown.back().rect.max.y, sight.max.y);
  std::set<std::size_t> in_sight;
  for (const auto& row : shown) {
    EXPECT_LT(row.rect.min.y, sight.max.y) << row.key;
    EXPECT_GT(row.rect.max.y, sight.min.y) << row.key;
    in_sight.insert(row.key);
  }
  EXPECT_EQ(built, in_sight);
  EXPECT_EQ(got->visible.first, shown.front().key);
}

// The kept heights of rows whose keys left the source go at the store's next prune; those of the
// rows still there stay.
TEST(ItemsRows, KeptHeightsOfKeysThatLeftTheSourceArePruned) {
  tovrin_ui_testing::Harness h;
  items_picker::Numbers items;
  items.n = 10;
  std::map<std::size_t, bool> kept;  // by key: whether the store holds its height
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        std::optional<Picker> slot(Picker{}.id(ID));
        slot->lays_out = true;
        slot->props.no_own_scroll = true;
        (void)items::show_collection(
            slot, ui, items, [&](const std::size_t&, contract::cx::item::ItemCx&) { return PickerRow{}; },
            contract::Placement::at({{10, 10}, {210, 410}}));
        // Read without touching, so the test keeps nothing alive.
        tovrin_ui_contract::runtime::lazy::with(ctx, [&](tovrin_ui_contract::runtime::lazy::Store& s) noexcept {
          for (std::size_t k = 100; k < 110; ++k) {
            const auto it = s.entries.find(items::rows::sub_id(ID, "row_size", items::key_hash(items::item_word(k))));
            kept[k] = it != s.entries.end() && it->second.measure.has_value();
          }
        });
      });
    });
  };
  frame();
  frame();
  for (std::size_t k = 100; k < 110; ++k) ASSERT_TRUE(kept[k]) << k << " measured and kept";
  items.n = 5;  // keys 105 .. 109 leave
  frame();
  frame();
  for (std::size_t k = 100; k < 110; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(kept[k], k < 105);
  }
}

TEST(ItemsRows, ARevealBringsTheRowJustIntoView) {
  // Twenty rows of 20 in a view of 100: content 400, offsets 0 .. 300.
  const auto layout = il::SpanLayout::sized(20, [](std::size_t) { return fixed(20.0F); }, 200.0F, 20.0F);
  struct Case {
    const char* name;
    std::size_t index;
    double scroll;
    double now;
  };
  const Case cases[] = {
      {"above: its top meets the view's top", 2, 100, 40},
      {"below: its bottom meets the view's bottom", 10, 0, 120},
      {"inside: nothing moves", 6, 60, 60},
      {"near the end: never past the content", 19, 0, 300},
      {"partly above", 4, 90, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(items::reveal_offset(layout, c.index, c.scroll, 100.0F, 400.0F), c.now);
  }
  // A list shorter than its view stays at the top.
  const auto shorter = il::SpanLayout::sized(3, [](std::size_t) { return fixed(20.0F); }, 200.0F, 20.0F);
  EXPECT_DOUBLE_EQ(items::reveal_offset(shorter, 2, 0, 100.0F, 60.0F), 0.0);
}

// One content step of the picker over `items` at `rect`, after its extent, in a journal frame;
// `before` sets the record up first. The picker's environment stands on `surface` (255: none).
struct Content {
  gui::FullOutput out{};
  double scroll_y = 0.0;
  bool unsettled = false;  // the step noted the pass unsettled
  bool repaint = false;    // the step asked the viewport to repaint
  std::shared_ptr<const tovrin_theme::tokens::Tokens> tokens{};  // the environment's
};
Content content_of(const Picker& picker, const Source& items, gui::Rect rect, const std::function<void(Engine&)>& before,
                   std::optional<tovrin_ui_contract::runtime::theme::SurfaceKind> surface = std::nullopt) {
  const tovrin_ui_testing::JournalOn journal;
  tovrin_ui_testing::Harness h;
  Content c;
  Picker p = picker;
  p.lays_out = true;
  c.out = h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      env.local_mut().surface_kind = surface;
      env.local_mut().recompute_key();
      if (env.inherited().tokens) c.tokens = env.inherited().tokens->tokens;
      const RowFn make = [](const std::size_t&, contract::cx::item::ItemCx&) { return PickerRow{}; };
      (void)run_engine(ui, p, make, items, env, rect, [&](Engine& engine, Stage& stage) {
        if (before) before(engine);
        contract::CxCore core{ctx};
        core.env = &env;
        core.stage = &stage;
        core.rect = rect;
        core.content_rect = rect;
        const bool asked_before = ctx.repaint_delay(ctx.viewport_id()) == gui::Duration::zero();
        tovrin_ui_testing::open_journal_frame(ctx);
        engine.content(core, ui);
        c.unsettled = tovrin_ui_testing::close_journal_frame(ctx).unsettled;
        c.repaint = !asked_before && ctx.repaint_delay(ctx.viewport_id()) == gui::Duration::zero();
        c.scroll_y = engine.record().scroll_y;
      });
    });
  });
  return c;
}

Hinted rows_of(std::size_t n) {
  Hinted rows;
  rows.hints.assign(n, fixed(20.0F));
  return rows;
}

// The content step takes a pending reveal: the pass is noted unsettled and the viewport asked to
// repaint only when the offset moved.
TEST(ItemsRows, ARevealThatMovesTheOffsetLeavesThePassUnsettledAndAsksARepaint) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::size_t index;
    double scroll;
    double now;
  };
  // Rows of 20 in a view of 100.
  const Case cases[] = {
      {"above", 20, 2, 100, 40},
      {"below", 20, 10, 0, 120},
      {"near the end", 20, 19, 0, 300},
      {"already in view", 20, 6, 60, 60},
      {"a list shorter than its view", 3, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hinted rows = rows_of(c.rows);
    const Content got = content_of(Picker{}, rows, {{0, 0}, {200, 100}}, [&](Engine& e) {
      e.record().scroll_y = c.scroll;
      e.record().reveal_index = c.index;
    });
    EXPECT_DOUBLE_EQ(got.scroll_y, c.now);
    const bool moved = c.now != c.scroll;
    EXPECT_EQ(got.unsettled, moved);
    EXPECT_EQ(got.repaint, moved);
  }
}

// A collection that sets a surface kind paints that surface under all it draws, and its edge
// fades fade from the surface its rows stand on: its own, else its environment's (a scrim or an
// outline is none), else the theme's shadow.
TEST(ItemsRows, TheOwnSurfaceLiesUnderTheRowsAndTheFadesTakeTheSurfaceInForce) {
  using tovrin_ui_contract::style::surface::SurfaceKind;
  struct Case {
    const char* name;
    std::optional<SurfaceKind> own;
    std::optional<SurfaceKind> environment;
    std::optional<SurfaceKind> painted;  // the surface painted first
    std::optional<SurfaceKind> fades;    // none: the shadow colour
  };
  const Case cases[] = {
      {"neither", {}, {}, std::nullopt, std::nullopt},
      {"its own", SurfaceKind::Panel, SurfaceKind::Well, SurfaceKind::Panel, SurfaceKind::Panel},
      {"the environment's", {}, SurfaceKind::Well, std::nullopt, SurfaceKind::Well},
      {"a scrim of its own", SurfaceKind::Scrim, SurfaceKind::Well, SurfaceKind::Scrim, SurfaceKind::Well},
      {"an outline and no surface around", SurfaceKind::Outline, {}, SurfaceKind::Outline, std::nullopt},
  };
  const gui::Rect at{{0, 0}, {200, 100}};
  const Hinted rows = rows_of(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.surface_kind = c.own;
    // Scrolled to the middle: fades at the top and the bottom, both at full depth.
    const Content got = content_of(p, rows, at, [](Engine& e) { e.record().scroll_y = 800.0; }, c.environment);
    ASSERT_TRUE(got.tokens);
    const tovrin_theme::tokens::Tokens& t = *got.tokens;
    std::vector<const gui::Shape*> drawn;
    for (const auto& layer : got.out.layers) {
      for (const auto& clipped : layer.shapes) {
        // The collection's (its rows paint nothing), not the panel's background.
        const auto& v = clipped.shape.v;
        if (std::holds_alternative<gui::shape::List>(v) || std::holds_alternative<gui::shape::GradientRect>(v)) {
          drawn.push_back(&clipped.shape);
        }
      }
    }
    ASSERT_FALSE(drawn.empty());
    // The surface: the slot's list, first of everything drawn.
    const auto* first = std::get_if<gui::shape::List>(&drawn.front()->v);
    if (c.painted) {
      ASSERT_NE(first, nullptr);
      const auto want = tovrin_ui_contract::style::surface::surface_style(t, *c.painted).shapes(std::nullopt, at,
          tovrin_ui_contract::style::surface_shapes::Corners::All, false, 1.0F);
      EXPECT_EQ(std::vector<gui::Shape>(first->shapes.begin(), first->shapes.end()), want);
    } else {
      EXPECT_EQ(first, nullptr);
    }
    const gui::Color32 base = c.fades ? tovrin_ui_contract::style::surface::surface_style(t, *c.fades).fill
                                      : tovrin_ui_contract::runtime::theme::color::premultiply(t.color.surface.shadow);
    const gui::Color32 edge = tovrin_ui_contract::runtime::theme::color::scale(base, 0.5F);
    std::size_t fades = 0;
    for (const gui::Shape* s : drawn) {
      const auto* fade = std::get_if<gui::shape::GradientRect>(&s->v);
      if (fade == nullptr) continue;
      ++fades;
      for (const gui::Color32 c : fade->colors) EXPECT_TRUE(c == edge || c == gui::Color32{});
    }
    EXPECT_EQ(fades, 2U) << "one at the top, one at the bottom";
  }
}

// A column sized by its content takes its widest cell or its title, whichever is wider; a cell
// width that is no number counts as none.
TEST(ItemsRows, AContentSizedColumnTakesItsWidestCellOrItsTitle) {
  using contract::collection::columns::ColumnKey;
  using contract::collection::columns::ColumnSpec;
  const ColumnKey name = ColumnKey::named("name");
  // What the picker's rows make the column, with cells of `cell` points under `title`.
  const auto content = [&](const char* title, float cell) {
    tovrin_ui_testing::Harness h;
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    items_picker::Numbers rows;
    rows.n = 3;
    std::optional<float> kept;
    for (int pass = 0; pass < 2; ++pass) {
      h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
          std::optional<Picker> slot(Picker{}.id(ID));
          slot->lays_out = true;
          slot->props.no_own_scroll = true;
          slot->props.show_header = true;
          ColumnSpec spec;
          spec.key = name;
          spec.title = contract::props::Label::text(title);
          spec.width_kind = ColumnSpec::AUTO;
          slot->props.columns = {spec};
          (void)items::show_collection(
              slot, ui, rows,
              [&](const std::size_t&, contract::cx::item::ItemCx&) {
                PickerRow r;
                r.by_env = [&](const tovrin_ui_contract::runtime::env::Env&) {
                  tovrin_ui_contract::runtime::measure::report_cell_width(ctx, name, cell);
                  return gui::Vec2{cell, 20.0F};
                };
                return r;
              },
              contract::Placement::at({{10, 10}, {410, 410}}));
          const auto at = items::rows::recorded(ctx, ID, items::header::content_id(ID, name));
          kept = at ? std::optional<float>((*at)[0]) : std::nullopt;
        });
      });
    }
    return kept;
  };
  const auto title = content("A rather long column title", 0.0F);
  ASSERT_TRUE(title);
  ASSERT_GT(*title, 40.0F) << "the title's own width";
  struct Case {
    const char* name;
    const char* title;
    float cell;
    float width;
  };
  const Case cases[] = {
      {"cells wider than the title", "A rather long column title", *title + 50.0F, *title + 50.0F},
      {"cells narrower than the title", "A rather long column title", 10.0F, *title},
      {"cells that are no number", "A rather long column title", std::nanf(""), *title},
      {"no title", "", 30.0F, 30.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = content(c.title, c.cell);
    ASSERT_TRUE(got);
    EXPECT_FLOAT_EQ(*got, c.width);
  }
}

TEST(ItemsRows, AnEmptyCollectionShowsItsEmptyText) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  items_picker::Numbers items;
  items.n = 0;
  gui::FullOutput out;
  for (int pass = 0; pass < 2; ++pass) {
    out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        std::optional<Picker> slot(Picker{}.id(ID));
        slot->lays_out = true;
        slot->props.no_own_scroll = true;
        slot->props.empty_text = contract::props::Label::text("Nothing here");
        (void)items::show_collection(
            slot, ui, items, [&](const std::size_t&, contract::cx::item::ItemCx&) { return PickerRow{}; },
            contract::Placement::at({{10, 10}, {210, 410}}));
      });
    });
  }
  bool text = false;
  for (const gui::ClippedShape& c : out.flat_shapes()) text = text || std::holds_alternative<gui::shape::Text>(c.shape.v);
  EXPECT_TRUE(text);
}

// Assistive technology sees the collection as a list holding its rows.
TEST(ItemsRows, TheRowsAreTheCollectionsChildren) {
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  items_picker::Numbers items;
  items.n = 5;
  for (int pass = 0; pass < 2; ++pass) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        std::optional<Picker> slot(Picker{}.id(ID));
        slot->lays_out = true;
        slot->props.no_own_scroll = true;
        (void)items::show_collection(
            slot, ui, items, [&](const std::size_t&, contract::cx::item::ItemCx&) { return PickerRow{}; },
            contract::Placement::at({{10, 10}, {210, 410}}));
      });
    });
  }
  const auto tree = nlohmann::json::parse(h.tree());
  std::size_t lists = 0;
  for (const auto& node : tree["nodes"]) {
    if (node["role"] != "List") continue;
    ++lists;
    ASSERT_TRUE(node.contains("children"));
    EXPECT_EQ(node["children"].size(), 5U);
    for (const auto& child : node["children"]) {
      for (const auto& n : tree["nodes"]) {
        if (n["id"] == child) {
          EXPECT_EQ(n["role"], "ListItem");
        }
      }
    }
  }
  EXPECT_EQ(lists, 1U);
}

}  // namespace
}  // namespace items_rows_test
