// The collection engine over a small test collection: what read finds and settle keeps from one run
// to the next, where a changed selection goes (memory or each binding form), what a new reset key
// forgets, the column layout written back once per change, the item menu request kept while its
// menu is open, a header cell's reveal offset, and the response of a run shown through the pipeline.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/containers.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <absl/functional/function_ref.h>

#include <tovrin_ui_testing/harness.hpp>

#include "items_picker.hpp"
#include "tovrin_ui_contract/contract/items/engine_impl.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace items_engine_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace memory = tovrin_ui_contract::runtime::memory;
namespace values = contract::values;
using items::Selection;
using items_picker::Numbers;
using items_picker::Picker;
using items_picker::PickerEvent;
using items_picker::PickerRow;
using items_picker::Source;

using Engine = items::ItemsHooks<std::size_t, PickerEvent>;
using Event = contract::collection::events::CollectionEvent<std::size_t, PickerEvent>;

// One id serves as the owner for every run and for the item menu's opener, so what one frame
// writes back is found under the same id by the next.
const gui::Id ID = gui::Id::make("items_engine_test").with("picker");

// The first key becomes the anchor and the last the focus, so {104, 106} gives anchor 104 and
// focus 106. An empty list leaves both unset. The order of the keys matters to callers, because
// the lead is expected to follow the focus.
Selection<std::size_t> pick(std::vector<std::size_t> keys) {
  Selection<std::size_t> s;
  s.keys = std::move(keys);
  if (!s.keys.empty()) {
    s.anchor = s.keys.front();
    s.focus = s.keys.back();
  }
  return s;
}

// One engine run driven by hand inside a frame: read and update, then `change` on the record, then
// apply and settle, and the stage written back as the pipeline does.
void drive(tovrin_ui_testing::Harness& h, Picker& picker, const Source& items,
           const std::function<void(Engine&)>& change, const std::function<void(Engine&)>& after = {}) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      items::CollectionAdapter<Picker> adapter(picker, [](const std::size_t&, contract::cx::item::ItemCx&) {
        return PickerRow{};
      });
      // The engine is built anew on each call and dies with the frame. Whatever a later call reads
      // must therefore have come through the stage, a binding or the caller's picker, not from
      // this object.
      Engine engine(items, adapter);
      memory::MemoryStage stage(ctx, ID, ID, false);
      engine.read_run(ctx, ID, false, stage, env);
      // The core holds plain pointers to the stage and the facts, so both locals have to stay
      // alive until settle has returned.
      contract::CxCore core{ctx};
      contract::run::RunFacts facts;
      facts.label = "Files";
      core.stage = &stage;
      core.facts = &facts;
      core.rect = {{0, 0}, {200, 400}};
      engine.updated(core);
      // At this point the record holds what read found and nothing has been applied yet. A
      // callback can therefore check the values carried over from the last run, and its edits
      // still pass through apply and settle below.
      if (change) change(engine);
      engine.apply(core);
      engine.settle(core);
      // This runs after settle because a response taken from an unsettled engine is empty. The
      // callback may move the engine out, so nothing below may use it.
      if (after) after(engine);
      // Without this step the staged slots would not reach the context, and the next call would
      // start blank again.
      std::move(stage).write_back();
    });
  });
}

TEST(ItemsEngine, AFirstRunStartsBlank) {
  tovrin_ui_testing::Harness h;
  Picker picker;
  Numbers items;
  drive(h, picker, items, [](Engine& e) {
    const auto& r = e.record();
    EXPECT_FALSE(r.lead);
    EXPECT_TRUE(r.selection.keys.empty());
    EXPECT_FALSE(r.renaming.active);
    EXPECT_EQ(r.scroll_y, 0.0);
    EXPECT_EQ(r.scroll_x, 0.0);
    EXPECT_EQ(r.wheel_step.second, 40.0F);
    EXPECT_TRUE(r.scrolls);
    // The picker's lays_out is false by default, so item_layout_from returns null and there is no
    // geometry to answer with.
    EXPECT_FALSE(e.geometry({{0, 0}, {100, 100}}, false));
  });
}

// Each slot's fields, changed in one run, are what the next run reads.
TEST(ItemsEngine, SettleKeepsWhatTheNextReadFinds) {
  // The set function edits the record in a first run and check looks at it in a second, before
  // that run has applied anything.
  struct Case {
    const char* name;
    std::function<void(items::ItemsRecord<std::size_t, PickerEvent>&)> set;
    std::function<void(const items::ItemsRecord<std::size_t, PickerEvent>&)> check;
  };
  using Rec = items::ItemsRecord<std::size_t, PickerEvent>;
  const std::vector<Case> cases{
      {"lead",
       [](Rec& r) {
         // Numbers gives row i the key 100 + i, so key 107 and index 7 name the same row and the
         // source can confirm the pair.
         r.lead = 107;
         r.announced = 107;
         r.lead_index = 7;
         r.lead_column = 2;
       },
       [](const Rec& r) {
         EXPECT_EQ(r.lead, std::optional<std::size_t>(107));
         // The _read fields hold the value as this run found it, so they must already equal what
         // the previous run settled.
         EXPECT_EQ(r.lead_read, std::optional<std::size_t>(107));
         EXPECT_EQ(r.announced, std::optional<std::size_t>(107));
         EXPECT_EQ(r.lead_index, 7U);
         EXPECT_EQ(r.lead_column, 2U);
       }},
      {"rename",
       [](Rec& r) {
         r.renaming.active = true;
         r.renaming.key = 103;
         r.renaming.text = "draft";
         r.renaming.gesture = 9;
       },
       [](const Rec& r) {
         EXPECT_TRUE(r.renaming.active);
         EXPECT_EQ(r.renaming.text, "draft");
         // The value as read pairs the active flag with the key being renamed; the draft text is
         // checked on its own above.
         EXPECT_EQ(r.renaming_read, (std::pair<bool, std::size_t>{true, 103}));
       }},
      {"drags",
       [](Rec& r) {
         r.drags.dragged = {101, 102};
         r.drags.grabbed = 102;
       },
       [](const Rec& r) {
         EXPECT_EQ(r.drags.dragged, (std::vector<std::size_t>{101, 102}));
         EXPECT_EQ(r.drags.grabbed, std::optional<std::size_t>(102));
       }},
      {"scroll",
       [](Rec& r) {
         r.scroll_y = 64.0;
         r.scroll_x = 3.0;
         r.anchor = items::ScrollAnchor{55, {0.0F, 12.0F}};
       },
       [](const Rec& r) {
         EXPECT_EQ(r.scroll_y_read, 64.0);
         EXPECT_EQ(r.scroll_x_read, 3.0);
         EXPECT_EQ(r.anchor, (items::ScrollAnchor{55, {0.0F, 12.0F}}));
       }},
      {"selection",
       [](Rec& r) { r.selection = pick({104, 106}); },
       [](const Rec& r) {
         EXPECT_EQ(r.selection_read, pick({104, 106}));
         // The lead follows the remembered selection's focus.
         EXPECT_EQ(r.lead, std::optional<std::size_t>(106));
         // Focus 106 lies at row 106 - 100 = 6, although the first run set neither a lead nor an
         // index.
         EXPECT_EQ(r.lead_index, 6U);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case keeps one case's slots from being read by the next.
    tovrin_ui_testing::Harness h;
    Picker picker;
    Numbers items;
    drive(h, picker, items, [&](Engine& e) { c.set(e.record()); });
    drive(h, picker, items, [&](Engine& e) { c.check(e.record()); });
  }
}

TEST(ItemsEngine, ACollectionThatDoesNotScrollItselfStartsAtTheTopEachRun) {
  tovrin_ui_testing::Harness h;
  Picker picker;
  picker.props.no_own_scroll = true;
  Numbers items;
  drive(h, picker, items, [](Engine& e) { e.record().scroll_y = 80.0; });
  // The 80 set in the first run is gone: with no_own_scroll the offset is not carried over, and
  // the run reports that it does not scroll.
  drive(h, picker, items, [](Engine& e) {
    EXPECT_FALSE(e.record().scrolls);
    EXPECT_EQ(e.record().scroll_y, 0.0);
  });
  // A row limit makes it scroll itself whatever else it says.
  picker.props.max_rows = 5;
  // no_own_scroll is still true here, so the limit of 5 rows is what turns scrolling on.
  drive(h, picker, items, [](Engine& e) { EXPECT_TRUE(e.record().scrolls); });
}

// A selection changed in the run reaches the form its binding has; an unchanged one writes nothing.
TEST(ItemsEngine, AChangedSelectionReachesEachBindingForm) {
  const Selection<std::size_t> before = pick({101});
  const Selection<std::size_t> after = pick({101, 105});
  {
    SCOPED_TRACE("plain");
    tovrin_ui_testing::Harness h;
    Numbers items;
    Selection<std::size_t> bound = before;
    Picker picker;
    // The binding refers to the local variable, which is why the result can be read from it once
    // the frame is over.
    picker.selection = values::Bind<Selection<std::size_t>>::value(bound);
    drive(h, picker, items, [&](Engine& e) {
      EXPECT_EQ(e.record().selection, before);
      e.record().selection = after;
    });
    EXPECT_EQ(bound, after);
  }
  {
    SCOPED_TRACE("mixed");
    tovrin_ui_testing::Harness h;
    Numbers items;
    values::Mixed<Selection<std::size_t>> bound{};  // several values: read as the empty selection
    Picker picker;
    picker.selection = values::Bind<Selection<std::size_t>>::mixed(bound);
    drive(h, picker, items, [&](Engine& e) {
      EXPECT_TRUE(e.record().selection.keys.empty());
      e.record().selection = after;
    });
    // Writing one selection turns the mixed value into a single one. The check must stop the test
    // here, since the next line dereferences it.
    ASSERT_TRUE(bound);
    EXPECT_EQ(*bound, after);
  }
  {
    SCOPED_TRACE("counted");
    tovrin_ui_testing::Harness h;
    Numbers items;
    Selection<std::size_t> bound = before;
    std::uint64_t revision = 4;
    Picker picker;
    picker.selection = values::Bind<Selection<std::size_t>>{values::bind::Counted<Selection<std::size_t>>{&bound, &revision, {1, 2}}};
    // A run that changes nothing must leave the revision at 4; the run after it, with a changed
    // selection, raises it by exactly one to 5.
    drive(h, picker, items, [&](Engine&) {});
    EXPECT_EQ(revision, 4U);
    drive(h, picker, items, [&](Engine& e) { e.record().selection = after; });
    EXPECT_EQ(bound, after);
    EXPECT_EQ(revision, 5U);
  }
  {
    SCOPED_TRACE("read-only");
    tovrin_ui_testing::Harness h;
    Numbers items;
    Picker picker;
    // A held value offers nowhere to write, so the edit made in the first run is dropped and the
    // second reads the original selection again.
    picker.selection = values::Bind<Selection<std::size_t>>::held(before);
    drive(h, picker, items, [&](Engine& e) { e.record().selection = after; });
    drive(h, picker, items, [&](Engine& e) { EXPECT_EQ(e.record().selection, before); });
  }
  {
    SCOPED_TRACE("unbound");
    tovrin_ui_testing::Harness h;
    Numbers items;
    Picker picker;
    // With no binding the selection goes to the engine's own memory, and the second run finds it
    // there.
    drive(h, picker, items, [&](Engine& e) { e.record().selection = after; });
    drive(h, picker, items, [&](Engine& e) { EXPECT_EQ(e.record().selection, after); });
  }
}

TEST(ItemsEngine, ANewResetKeyForgetsTheLeadAndAnUnboundSelection) {
  struct Case {
    const char* name;
    // The reset key given to the third run; the first two run with 7. An empty value counts as a
    // change from 7 just as 8 does.
    std::optional<std::uint64_t> second;
    bool bound;
    // Whether lead 109 survives. It lies apart from the selection's focus, 103, so the check can
    // tell a kept lead from one taken anew from the selection.
    bool lead_kept;
    bool selection_kept;
  };
  const Case cases[] = {
      {"same key", 7, false, true, true},
      {"new key", 8, false, false, false},
      {"new key, bound selection", 8, true, false, true},
      {"key removed", std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    Numbers items;
    Selection<std::size_t> bound;
    Picker picker;
    if (c.bound) picker.selection = values::Bind<Selection<std::size_t>>::value(bound);
    picker.props.reset_key = 7;
    // This run settles 7 as the known key, so the next one edits the lead and the selection under
    // an unchanged key.
    drive(h, picker, items, [](Engine&) {});
    drive(h, picker, items, [](Engine& e) {
      e.record().selection = pick({103});
      e.record().lead = 109;
      e.record().lead_index = 9;
    });
    picker.props.reset_key = c.second;
    // With a new key and a bound selection, 109 is forgotten, but the selection lives in the
    // caller's variable and survives, so its focus 103 becomes the lead. Unbound, the selection is
    // forgotten too and no lead remains.
    drive(h, picker, items, [&](Engine& e) {
      const auto& r = e.record();
      // With the selection kept, its focus becomes the lead again.
      const std::optional<std::size_t> lead = c.lead_kept ? 109 : c.selection_kept ? std::optional<std::size_t>(103)
                                                                                       : std::nullopt;
      EXPECT_EQ(r.lead, lead);
      EXPECT_EQ(r.selection.keys.empty(), !c.selection_kept);
      EXPECT_EQ(r.reset_key, c.second);
    });
  }
}

TEST(ItemsEngine, ALostKeyIsAbsentAndTheLeadMovesToTheRowThatTookItsPlace) {
  tovrin_ui_testing::Harness h;
  Numbers items;
  Picker picker;
  drive(h, picker, items, [](Engine& e) {
    e.record().lead = 118;
    e.record().lead_index = 18;
  });
  // The keys now run from 100 to 109. Key 118 is gone and its old index 18 lies past the end, so
  // the lead falls to the last row, index 9, which is key 109.
  items.n = 10;
  drive(h, picker, items, [](Engine& e) {
    const auto& r = e.record();
    EXPECT_FALSE(r.index_of(118));
    EXPECT_EQ(r.lead, std::optional<std::size_t>(109));
    // The move is reported once, and as not caused by the pointer. The count is asserted first
    // because the next line indexes the list.
    ASSERT_EQ(r.events.size(), 1U);
    const auto* moved = r.events[0].as<Event::LeadMoved>();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->key, 109U);
    EXPECT_FALSE(moved->by_pointer);
  });
  // An empty source leaves no lead, and no index past its end.
  items.n = 0;
  drive(h, picker, items, [](Engine& e) {
    EXPECT_FALSE(e.record().lead);
    EXPECT_EQ(e.record().lead_index, 0U);
  });
}

// The column layout goes back to its binding only when the header's differs, once per run.
TEST(ItemsEngine, ABoundColumnLayoutIsWrittenOncePerChange) {
  tovrin_ui_testing::Harness h;
  Numbers items;
  Picker picker;
  items::ColumnLayout bound{};
  std::uint64_t revision = 0;
  // The counted form is used for its revision, which shows how often the layout was written and
  // not merely that it ended up right.
  picker.columns = values::Bind<items::ColumnLayout>{values::bind::Counted<items::ColumnLayout>{&bound, &revision, {3, 4}}};
  drive(h, picker, items, [](Engine&) {});
  EXPECT_EQ(revision, 0U);
  const auto key = tovrin_behavior::columns::ColumnKey::index(1);
  // The edit is made to the header's own layout, as the bound one is not touched directly.
  // Settling the run finds that the two differ and writes once.
  drive(h, picker, items, [&](Engine& e) { e.record().header.memory.layout.hidden = {key}; });
  EXPECT_EQ(revision, 1U);
  EXPECT_EQ(bound.hidden, (std::vector<tovrin_behavior::columns::ColumnKey>{key}));
  // The binding and the header agree again, so a further run leaves the revision at 1.
  drive(h, picker, items, [](Engine&) {});
  EXPECT_EQ(revision, 1U);
}

TEST(ItemsEngine, AnItemMenuRequestLivesWhileItsMenuIsOpen) {
  tovrin_ui_testing::Harness h;
  Numbers items;
  Picker picker;
  // Sets the open flag of the item menu's opener in a frame of its own, under the key derived from
  // the collection's id, so the next engine run reads it as already settled state.
  const auto set_open = [&](bool open) {
    h.frame([&](const gui::Context& ctx) {
      auto stage = memory::MemoryStage::open_after(ctx, ID, ID);
      namespace opener = contract::overlay::opener;
      stage.slot<memory::KEPT, opener::OpenerOpen>(opener::open_key(items::item_menu_opener(ID))).open = open;
      std::move(stage).write_back();
    });
  };
  std::optional<contract::collection::events::MenuRequest<std::size_t>> handed;
  // Taking the response uses up the engine, which is why this is passed as the callback after
  // settle. It overwrites the result on each run, so every check below speaks of the latest run
  // alone.
  const auto out = [&](Engine& e) { handed = std::move(e).response(gui::Response(h.ctx(), {}, {})).out.item_menu; };
  // The menu has to be open before the request is made, because a request is kept no longer than
  // its menu is open.
  set_open(true);
  drive(
      h, picker, items, [](Engine& e) { e.record().drags.item_menu = {{contract::collection::events::MenuOrigin::Pointer, std::nullopt, 104, {}}}; }, out);
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->key, 104U);
  // No change is passed, so this request can come only from what the previous run kept.
  drive(h, picker, items, {}, out);
  EXPECT_TRUE(handed);
  // Its item left the source: kept, but not handed out.
  items.n = 3;
  drive(h, picker, items, {}, out);
  EXPECT_FALSE(handed);
  // All 20 rows are back, so key 104 exists again and the closed menu is the one reason left for
  // handing out nothing.
  items.n = 20;
  set_open(false);
  drive(h, picker, items, {}, out);
  EXPECT_FALSE(handed);
  // A second run with the menu closed shows that the request does not come back once it has been
  // dropped.
  drive(h, picker, items, {}, out);
  EXPECT_FALSE(handed);
}

TEST(ItemsEngine, AHeaderCellIsRevealedByItsHiddenEdge) {
  struct Case {
    const char* name;
    // The cell's edges, in the same coordinates as the view.
    float left, right;
    bool rtl;
    double scroll;
    // The offset to scroll to, or empty when the scroll should stay where it is.
    std::optional<double> now;
  };
  // The view spans 100..300; the content can scroll 0..500.
  const Case cases[] = {
      {"hidden on the left", 60, 160, false, 200, 160},
      {"hidden on the right", 250, 340, false, 200, 240},
      {"wider than the view", 50, 350, false, 200, std::nullopt},
      {"inside", 120, 280, false, 200, std::nullopt},
      {"clamped at 0", 20, 120, false, 30, 0},
      {"clamped at the end", 280, 420, false, 450, 500},
      {"right to left", 60, 160, true, 200, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A cell at 60 lies 40 before the view's start at 100, so 200 becomes 160; one ending at 340
    // lies 40 past 300 and gives 240. From right to left the sign turns, and the first cell gives
    // 240. Results are held to 0..500: 30 - 80 stops at 0 and 450 + 120 at 500. A cell with both
    // edges outside the view gives no offset.
    EXPECT_EQ(items::column_reveal(c.left, c.right, 100, 300, c.rtl, c.scroll, 500), c.now);
  }
  EXPECT_EQ(items::column_reveal(10, 20, 300, 300, false, 0, 500), std::nullopt);  // an empty view
}

// Shown through the pipeline: the response of a run, and an engine that never settled.
TEST(ItemsEngine, ARunAnswersItsResponseAndAnUnsettledEngineTheEmptyOne) {
  tovrin_ui_testing::Harness h;
  Numbers items;
  std::optional<contract::collection::events::CollectionResponse<std::size_t, PickerEvent>> got;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      // The pipeline takes the component out of this optional, which is why the slot is expected
      // to be empty after the call.
      std::optional<Picker> slot(Picker{}.id(ID));
      slot->props.selection_mode = contract::collection::props::Selection::Multiple;
      slot->props.renamable = true;
      got = items::show_collection(slot, ui, items,
                                   [](const std::size_t&, contract::cx::item::ItemCx&) { return PickerRow{}; });
      EXPECT_FALSE(slot.has_value());
    });
  });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id(), ID);
  EXPECT_TRUE(got->events().empty());
  // The response carries the props the run was shown with, so a caller can still read them after
  // the picker itself has been consumed.
  EXPECT_EQ(got->selection_mode, contract::collection::props::Selection::Multiple);
  EXPECT_TRUE(got->renamable);

  Picker picker;
  items::CollectionAdapter<Picker> adapter(picker, [](const std::size_t&, contract::cx::item::ItemCx&) {
    return PickerRow{};
  });
  Engine engine(items, adapter);
  // An event is raised on purpose: the response must be empty because the engine never settled,
  // not because nothing had happened.
  engine.record().raise(Event::Activated{3});
  const auto empty = std::move(engine).response(gui::Response(h.ctx(), {}, {}));
  EXPECT_TRUE(empty.out.events.empty());
  EXPECT_FALSE(empty.out.pending_drop);
  EXPECT_FALSE(empty.out.item_menu);
  EXPECT_TRUE(empty.out.shown.empty());
}

}  // namespace
}  // namespace items_engine_test
