// The tab strip's own parts: its type name, the layout it builds from its items, its overflow menu
// rows, its end controls' faces, and the output it assembles from the engine's response.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/interact.hpp>
#include <gui/response.hpp>

#include <string>
#include <utility>
#include <vector>

#include <gui/containers.hpp>

#include <tovrin_ui_contract/contract/label/props.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "strip_scene.hpp"

namespace strip_test {

using namespace tovrin_ui_widgets::tabs::strip;
using strip_scene::Page;
using strip_scene::Pages;
using Strip = TabStrip<Page>;
using Event = StripEvent<Page>;

// The name is joined at compile time from the strip's own path and the TabKeyName specialisation
// in strip_scene.hpp, so a change to either string stops the build instead of failing a test.
static_assert(Strip::FACTS.type_name == "tovrin_ui_widgets::tabs::strip::TabStrip<strip_scene::Page>");

// Titles matter here: Gamma is the only one starting with G, which the menu test relies on when it
// picks by letter.
Pages three() {
  Pages p;
  p.items = {{Page::A, "Alpha"}, {Page::B, "Beta"}, {Page::C, "Gamma"}};
  return p;
}

// An engine response around the events; its toolkit response is a blank one.
StripResponse<Page> response_of(const gui::Context& ctx, std::vector<Event> events) {
  // The toolkit response carries an empty WidgetRect, so whatever assemble reports in these tests
  // comes from the events, the strip's fields and the arguments, not from a real interaction.
  StripResponse<Page> r{{}, gui::Response(ctx, gui::ViewportId::ROOT, gui::WidgetRect{})};
  r.out.events = std::move(events);
  return r;
}

TEST(TabsStrip, BuildsItsLayoutFromItsItemsChosenTabClosingTabsAndGhosts) {
  const Pages pages = three();
  Strip s;
  s.mode = StripMode::WholeFading;
  s.chosen = Page::B;
  s.is_closing = Strip::Predicate([](const Page& p) { return p == Page::C; });
  // Each ghost takes a different path. A is skipped because its key is still among the items, 99
  // because its strength is 0, and the other two make the ghost count 2. Only D, which also has a
  // measured width, gets a fading lane.
  const std::vector<SeenGhost> ghosts{
      {tab_item(Page::A), {"Alpha", 40.0F, 0}, 0.5F},     // still an item: no ghost
      {tab_item(Page::D), {"Delta", 30.0F, 9}, 0.5F},     // after the last tab
      {99, {"Gone", 20.0F, 0}, 0.0F},                     // faded out
      {98, {"Unmeasured", std::nullopt, 1}, 0.7F},        // counted, but no lane
  };
  LayoutInputs in{.end_gap = 4, .height = 24, .inset = 10, .ghosts = ghosts};
  const auto layout = s.layout_from(pages, 310, in);
  ASSERT_EQ(s.items.size(), 3U);
  EXPECT_EQ(s.items[2], (std::pair{Page::C, std::string("Gamma")}));
  // C is kept because is_closing answers true for it. The chosen tab B is not marked in keep; the
  // fit learns of it through chosen_index alone.
  const Fitting& f = layout->fitting();
  EXPECT_EQ(f.chosen_index, 1U);
  EXPECT_EQ(f.keep, (std::vector<bool>{false, false, true}));
  // D asked for place 9, but there are three items, so its lane lands at 3, just after the last
  // tab, with its measured width of 30.
  EXPECT_EQ(f.fading, (std::vector<Fading>{{0, 3, 30}}));
  EXPECT_EQ(f.ghost_count, 2U);
  EXPECT_EQ(f.fit_mode, FitMode::Whole);
  // The 10 inset comes off the 310 width in this mode. The overflow layout below gets the same
  // inputs and keeps all 310.
  EXPECT_FLOAT_EQ(layout->view(), 300.0F);
  EXPECT_FLOAT_EQ(layout->height(), 24.0F);
  // Strip and layout share one report. That is how widths or a view set later through the layout
  // reach the strip's overflow_rows and assemble.
  EXPECT_EQ(layout->report(), s.report);

  // Ghosts only fade in the fading mode, and the squeezing fit is the overflow mode's.
  s.mode = StripMode::Overflow;
  s.chosen = Page::D;  // not an item
  const auto other = s.layout_from(pages, 310, in);
  EXPECT_TRUE(other->fitting().fading.empty());
  EXPECT_EQ(other->fitting().fit_mode, FitMode::Squeeze);
  EXPECT_EQ(other->fitting().chosen_index, NO_INDEX);
  EXPECT_FLOAT_EQ(other->view(), 310.0F);
}

TEST(TabsStrip, GeometryPlacesShownTabsFromEitherEdgeAndRefitsToTheRegionsWidth) {
  const Pages pages = three();
  Strip s;
  s.mode = StripMode::Whole;
  s.chosen = Page::A;
  EXPECT_FALSE(s.geometry({{0, 0}, {300, 24}}, 0.0, false)) << "no layout yet";
  // geometry works from pass_layout and returns nothing until there is one. The inputs are stored
  // on the strip as well as passed in, because geometry can refit by itself when the region's
  // width changes.
  s.layout_inputs = LayoutInputs{.height = 24};
  s.pass_layout = s.layout_from(pages, 300, s.layout_inputs);
  const float widths[] = {50, 60, 70};
  for (std::size_t i = 0; i < 3; ++i) s.pass_layout->set_tab_widths(i, widths[i], 20);

  struct Case {
    const char* what;
    bool rtl;
    double scroll;
    std::vector<std::pair<float, float>> spans;  // each shown tab's left and right
  };
  const std::vector<Case> cases{
      {"left to right", false, 0.0, {{10, 60}, {60, 120}, {120, 190}}},
      {"right to left from the right edge", true, 0.0, {{260, 310}, {200, 260}, {130, 200}}},
      {"an offset moves right-to-left tabs right", true, 5.0, {{265, 315}, {205, 265}, {135, 205}}},
      {"an offset moves left-to-right tabs left", false, 5.0, {{5, 55}, {55, 115}, {115, 185}}},
  };
  // The region is 300 wide, the width the layout was fitted to, so none of the cases below needs a
  // different fit. Left to right, A starts at 10 and ends at 60; right to left, it hangs from the
  // right edge, 310 - 50 = 260 to 310.
  const gui::Rect region{{10, 5}, {310, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto g = s.geometry(region, c.scroll, c.rtl);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->rows.size(), c.spans.size());
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(g->rows[i].first, pages.items[i].first);
      // Rows stay in item order in both directions; only the x positions are mirrored. They are
      // not clipped either: with an offset of 5, A spans 265 to 315 right to left, past the
      // region's edge at 310.
      EXPECT_FLOAT_EQ(g->rows[i].second.min.x, c.spans[i].first);
      EXPECT_FLOAT_EQ(g->rows[i].second.max.x, c.spans[i].second);
      EXPECT_FLOAT_EQ(g->rows[i].second.min.y, 5.0F);
      EXPECT_FLOAT_EQ(g->rows[i].second.max.y, 29.0F);
    }
    EXPECT_EQ(g->view, region);
  }

  // The same width again refits nothing; a narrower region refits and drops what no longer fits.
  const std::uint64_t before = s.pass_layout->refits();
  (void)s.geometry(region, 0.0, false);
  // The refit counter shows that the fit is reused while the width stays the same. Without that
  // reuse, each geometry call would fit the tabs again.
  EXPECT_EQ(s.pass_layout->refits(), before);
  // The region is now 120 wide. A and B take 50 + 60 = 110, but C would end at 180, so it is
  // dropped whole and not shown in part.
  const auto narrow = s.geometry({{10, 5}, {130, 29}}, 0.0, false);
  EXPECT_EQ(s.pass_layout->refits(), before + 1);
  ASSERT_TRUE(narrow);
  for (const auto& [key, rect] : narrow->rows) EXPECT_NE(key, Page::C);
  EXPECT_FALSE(s.pass_layout->shown(2));
}

TEST(TabsStrip, OverflowRowsListHiddenTabsOrEveryTabWithTheChosenChecked) {
  const Pages pages = three();
  Strip s;
  s.mode = StripMode::Overflow;
  // Three tabs of 100 need 300 of the 1000 available, so nothing is hidden and the overflow mode
  // has no rows to list.
  auto layout = s.layout_from(pages, 1000, {.height = 20});
  for (std::size_t i = 0; i < 3; ++i) layout->set_tab_widths(i, 100, 40);
  EXPECT_TRUE(s.overflow_rows().empty());  // every tab shown
  // No new layout is built here. The rows are worked out on each call from the current report, so
  // moving the view is enough to turn A and B into rows.
  layout->set_view({150, 0});
  EXPECT_EQ(s.overflow_rows(), (std::vector<OverflowRow<Page>>{{"Alpha", Page::A, false}, {"Beta", Page::B, false}}));

  // The mode and the chosen tab are also read at call time. In the whole mode every item gets a
  // row, hidden or not, and the check follows chosen.
  s.mode = StripMode::Whole;
  s.chosen = Page::B;
  EXPECT_EQ(s.overflow_rows(), (std::vector<OverflowRow<Page>>{
                                   {"Alpha", Page::A, false}, {"Beta", Page::B, true}, {"Gamma", Page::C, false}}));
  s.chosen.reset();
  for (const auto& row : s.overflow_rows()) EXPECT_FALSE(row.checked);
}

TEST(TabsStrip, OverflowItemsCarryKeysAndOnlyTheWholeModesMarks) {
  const std::vector<OverflowRow<Page>> rows{{"Alpha", Page::A, false}, {"Beta", Page::B, true}};
  // The second argument decides whether marks exist at all. With true, an unchosen row gets an
  // explicit false; with false, the mark stays unset even for Beta, whose row is checked.
  const auto marked = overflow_items<Page>(rows, true);
  ASSERT_EQ(marked.size(), 2U);
  EXPECT_EQ(marked[1].value, Page::B);
  EXPECT_EQ(marked[1].on, true);
  EXPECT_EQ(marked[0].on, false);
  EXPECT_EQ(marked[0].enabled, true);
  EXPECT_EQ(marked[0].label.plain(), "Alpha");
  for (const auto& d : overflow_items<Page>(rows, false)) EXPECT_FALSE(d.on.has_value());
}

TEST(TabsStrip, APickInTheOverflowMenuIsTheMenuPickAndNoSelection) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::optional<Page> picked;
  std::optional<Page> menu_pick;
  bool open = true;
  // The strip is rebuilt in each frame, so its menu_pick is lost when the frame ends. The outer
  // optionals are written only when a pick is present, which keeps later frames without one from
  // erasing it.
  auto frame = [&](std::vector<gui::Event> events) {
    h.advance(0.05);
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            Strip s;
            // The source lives only for this frame. layout_from has to run before overflow_menu,
            // since it fills the items that the menu offers.
            const Pages pages = three();
            (void)s.layout_from(pages, 400, {.height = 20});
            s.mode = StripMode::Whole;
            s.chosen = Page::A;
            auto menu = tovrin_ui_widgets::menu::popup::Menu::make(tovrin_ui_widgets::menu::popup::Label::text("More tabs"))
                            .open(tovrin_ui_contract::contract::values::Bind<bool>::value(open));
            const auto out = s.overflow_menu(ui, std::move(menu));
            if (out.picked) picked = out.picked;
            if (s.menu_pick) menu_pick = s.menu_pick;
          });
        },
        std::move(events));
  };
  // Four frames without input, 0.2 s of harness time, let the menu appear before the key arrives.
  for (int i = 0; i < 4; ++i) frame({});
  // The letter alone makes the pick: no Enter follows. The frames after it deliver the key's
  // release and leave time for the pick to be reported.
  frame({gui::event::Key{gui::Key::G, std::nullopt, true, false, {}}});
  for (int i = 0; i < 3; ++i) frame(i == 0 ? std::vector<gui::Event>{gui::event::Key{gui::Key::G, std::nullopt, false, false, {}}}
                                           : std::vector<gui::Event>{});
  EXPECT_EQ(picked, Page::C);
  EXPECT_EQ(menu_pick, Page::C);
}

// A strip whose report places tabs A, B, C at 0, 50 and 110 of a strip at x 100.
struct TabsAssembled : ::testing::Test {
  gui::Context ctx;
  Strip s;
  TabsAssembled() {
    const Pages pages = three();
    // Both the source and this layout handle are local to the constructor. The strip keeps its own
    // items and the shared report, so the widths set here are still there for assemble.
    auto layout = s.layout_from(pages, 300, {.height = 20});
    layout->set_tab_widths(0, 50, 0);
    layout->set_tab_widths(1, 60, 0);
    layout->set_tab_widths(2, 70, 0);
  }
  // The width of 300 matches the fit, and the left edge at 100 shows that places in the report are
  // relative to the strip.
  static constexpr gui::Rect RECT{{100, 10}, {400, 40}};
  TabStripOutput<Page> assemble(std::vector<Event> events, bool rtl = false) {
    return std::move(s).assemble(response_of(ctx, std::move(events)), RECT, rtl, gui::Id::make("strip_test"));
  }
};

TEST_F(TabsAssembled, TabsGetTheirRectanglesMirroredRightToLeft) {
  const auto ltr = assemble({});
  ASSERT_EQ(ltr.tabs.size(), 3U);
  // C's place starts at 50 + 60 = 110, so it spans 100 + 110 = 210 to 280. The vertical range
  // comes from RECT, not from the layout's height of 20.
  EXPECT_EQ(ltr.tabs[0], (std::pair{Page::A, gui::Rect{{100, 10}, {150, 40}}}));
  EXPECT_EQ(ltr.tabs[2], (std::pair{Page::C, gui::Rect{{210, 10}, {280, 40}}}));
  // This is a second assemble on the same strip, so the first call must leave the items and the
  // report in place. A now ends at RECT's right edge: 400 - 50 = 350 to 400.
  const auto rtl = assemble({}, true);
  EXPECT_EQ(rtl.tabs[0], (std::pair{Page::A, gui::Rect{{350, 10}, {400, 40}}}));  // at the right edge
  EXPECT_TRUE(rtl.response.out.events.empty());
  EXPECT_FALSE(rtl.overflow);
}

TEST_F(TabsAssembled, PlacesBeyondTheItemsAreSkipped) {
  // The report still holds three places while only two items remain. The third place has no key to
  // pair with, so it must be left out, not looked up.
  s.items.pop_back();  // the source shrank since the fit
  EXPECT_EQ(assemble({}).tabs.size(), 2U);
}

TEST_F(TabsAssembled, AMiddleClickClosesByPredicateOrInTheClosingModeAndNeverStays) {
  struct Case {
    StripMode mode;
    int predicate;  // -1 none, else its answer
    bool closes;
  };
  const std::vector<Case> cases{
      {StripMode::Closable, -1, true}, {StripMode::Whole, -1, false}, {StripMode::Overflow, -1, false},
      {StripMode::Whole, 1, true},     {StripMode::Closable, 0, false},
  };
  // A predicate, when set, overrules the mode both ways: it closes a tab in Whole and keeps one in
  // Closable. Without a predicate the mode decides.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.predicate);
    // A new strip for each case has no items or layout, so the closed key can only come from the
    // event. The press is removed from the events whether or not it closes the tab.
    Strip strip;
    strip.mode = c.mode;
    if (c.predicate >= 0) strip.closes_on_middle = Strip::Predicate([&c](const Page&) { return c.predicate == 1; });
    const auto out =
        std::move(strip).assemble(response_of(ctx, {Event{Event::ItemPressed{Page::B}}}), RECT, false, {});
    EXPECT_EQ(out.closed, c.closes ? std::vector<Page>{Page::B} : std::vector<Page>{});
    EXPECT_TRUE(out.response.out.events.empty());
  }
}

TEST_F(TabsAssembled, MenuRequestsAndCloseRequestsLeaveTheEventsTheRestKeepsItsOrder) {
  events::MenuRequest<Page> first{events::MenuOrigin::Pointer, std::nullopt, Page::A, {1, 1}};
  events::MenuRequest<Page> second{events::MenuOrigin::Keyboard, std::nullopt, Page::C, {2, 2}};
  tovrin_behavior::selection::Selection<Page> sel;
  sel.keys = {Page::B};
  const auto out = assemble({Event{Event::MenuRequested{first}}, Event{Event::LeadMoved{Page::B, true}},
                             Event{Event::Row{Page::C, {}}}, Event{Event::MenuRequested{second}},
                             Event{Event::SelectionChanged{sel, std::nullopt}}});
  ASSERT_TRUE(out.menu);
  // Only one menu request fits in the output, and the later one wins. The Row event for C turns
  // into a close request, and the two events left keep their relative order.
  EXPECT_EQ(*out.menu, second);
  EXPECT_EQ(out.closed, std::vector<Page>{Page::C});
  const auto& list = out.response.out.events;
  ASSERT_EQ(list.size(), 2U);
  EXPECT_NE(list[0].as<Event::LeadMoved>(), nullptr);
  EXPECT_NE(list[1].as<Event::SelectionChanged>(), nullptr);
}

TEST_F(TabsAssembled, AWheelPickIsAppendedAsASelectionAMenuPickIsOnlyPicked) {
  // The two picks take different routes. The wheel's becomes a SelectionChanged placed after the
  // engine's own events, while the menu's only fills picked, so the list has two entries and not
  // three.
  s.wheel_pick = Page::C;
  s.menu_pick = Page::A;
  s.overflow_rect = gui::Rect{{380, 10}, {400, 40}};
  s.empty_double_click = true;
  const auto out = assemble({Event{Event::LeadMoved{Page::B, false}}});
  const auto& list = out.response.out.events;
  ASSERT_EQ(list.size(), 2U);
  const auto* picked = list[1].as<Event::SelectionChanged>();
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->now.keys, std::vector<Page>{Page::C});
  EXPECT_EQ(out.picked, Page::A);
  EXPECT_TRUE(out.empty_double_click);
  ASSERT_TRUE(out.overflow);
  // The overflow node's id is derived from the strip's id and the part name, so it changes with
  // the id passed to assemble.
  EXPECT_EQ(out.overflow->second, part_node_id(gui::Id::make("strip_test"), "overflow"));
}

TEST(TabsStrip, SensesMiddleClicksInClosingModesAndTheWheelWhenItSwitches) {
  using tovrin_behavior::sense::Sense;
  Strip s;
  // Whole bit sets are compared, so an extra sense fails the test just as a lacking one does.
  const std::uint32_t base = Sense::CLICK.bits | Sense::DRAG.bits | Sense::FOCUS.bits | Sense::TAKE_FOCUS.bits;
  s.mode = StripMode::Whole;
  EXPECT_EQ(s.sense().bits, base);
  s.mode = StripMode::Overflow;
  EXPECT_EQ(s.sense().bits, base | Sense::MIDDLE_CLICK.bits);
  // sense is computed from the current fields on each call: the wheel bit comes with
  // wheel_switches, and the middle click bit goes when the mode leaves Overflow.
  s.wheel_switches = true;
  s.mode = StripMode::WholeFading;
  EXPECT_EQ(s.sense().bits, base | Sense::WHEEL_Y.bits);
}

TEST(TabsStrip, EndFacesKeepTheLabelAndMeasureNothingWithoutAHost) {
  end::StripEnd e{.label = end::CommonLabel::text("Add"),
                  .icon = end::IconSpec{.source = tovrin_ui_contract::primitives::icon::IconSource{
                                            tovrin_ui_contract::primitives::icon::IconSource::Named{"add"}}}};
  // With a null host there is nothing to measure with, so the widths are 0, yet the end is still
  // reported as present and kept.
  EXPECT_EQ(e.fit_item<Strip>(nullptr, 1), (EndFit{true, 0, 0, 0, tovrin_behavior::fit::FitKeep::Kept}));
  // Both faces are made from the same end, so making the short one must not use up the label that
  // the full one needs.
  auto short_stamp = e.short_stamp();
  EXPECT_EQ(short_stamp.common().label.plain(), "Add");
  auto full_stamp = e.full_stamp();
  EXPECT_EQ(full_stamp.common().label.plain(), "Add");
}

}  // namespace strip_test
