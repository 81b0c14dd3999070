// The tab strip run through the collection engine in headless frames: what it measures and when,
// which tabs it builds, where they sit, and how a click, a key or a bad source reaches its output.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/items/drag.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/contract/overlay/props.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>

#include "strip_scene.hpp"

namespace strip_run_test {
namespace {

using namespace strip_scene;

std::vector<Page> keys_of(const Output& out) {
  std::vector<Page> keys;
  for (const auto& [key, rect] : out.tabs) keys.push_back(key);
  return keys;
}

TEST(TabsStripRun, MeasuresShownTabsOnceAndASteadyFrameNeitherMeasuresNorRefits) {
  for (const StripMode mode : {StripMode::Whole, StripMode::Overflow}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Scene s;
    s.mode = mode;
    const Output& first = s.frame();
    ASSERT_EQ(first.tabs.size(), 3U);
    // Full, short and at its width for each, then its build in the content step.
    EXPECT_EQ(s.builds, 3 * 4);
    const auto layout = first.layout;
    const std::uint64_t refits = layout->refits();
    s.builds = 0;
    const Output& steady = s.frame();
    EXPECT_EQ(s.builds, 3);  // only the content step's builds
    EXPECT_EQ(steady.layout, layout);
    EXPECT_EQ(steady.layout->refits(), refits);
    // Widths differ, as the titles do, and every tab is as high as the tallest.
    EXPECT_LT(layout->widths()[1], layout->widths()[2]);
    EXPECT_GT(layout->height(), 0.0F);

    // One point narrower refits in that pass and measures nothing again.
    s.setting.width = 399.0F;
    s.builds = 0;
    const Output& resized = s.frame();
    EXPECT_EQ(resized.layout->view(), 399.0F);
    EXPECT_GT(resized.layout->refits(), refits);
    EXPECT_EQ(s.builds, 3);
  }
}

// In a room of unlimited width the strip lays its tabs out at the widest tab's width for each, so
// every tab shows whole, never narrower than the tabs together nor than the layer floor.
TEST(TabsStripRun, InARoomOfUnlimitedWidthEveryTabShowsWhole) {
  namespace facts = tovrin_ui_contract::layout::facts;
  namespace overlay_props = tovrin_ui_contract::contract::overlay::props;
  struct Case {
    const char* what;
    float floor;
  };
  for (const Case& c : {Case{"no floor", 0.0F}, Case{"a wide floor", 900.0F}}) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.setting.scope = [&](tovrin_ui_contract::runtime::env::Scoped& sc) {
      facts::set_scrolls(sc, tovrin_behavior::flow::Axis::Horizontal, true);
      if (c.floor > 0.0F) sc.inherited_mut().values.set(overlay_props::LayerFloor{c.floor});
    };
    s.frame();
    const Output& out = s.frame();
    ASSERT_EQ(out.tabs.size(), 3U) << "every tab shows";
    const auto& widths = out.layout->widths();
    float sum = 0.0F;
    float widest = 0.0F;
    for (const float w : widths) {
      sum += w;
      widest = std::max(widest, w);
    }
    ASSERT_GT(widest, 0.0F);
    EXPECT_FLOAT_EQ(out.layout->view(), std::max(3.0F * widest, c.floor));
    EXPECT_GE(out.layout->view(), sum);
    EXPECT_GE(out.response.rect().width(), sum);
    for (const auto& [key, rect] : out.tabs) EXPECT_NEAR(rect.width(), widths[*s.source.index_of(key)], 0.5F);

    // The widest tab is kept while the tabs are the same: a steady frame builds each tab only to
    // run it, and another tab measures them all again.
    s.builds = 0;
    s.frame();
    EXPECT_EQ(s.builds, 3);
    s.frame();
    EXPECT_EQ(s.builds, 6);
    s.source = pages(4);
    s.builds = 0;
    const Output& more = s.frame();
    EXPECT_GE(s.builds, 4 + 4) << "all measured, all run";
    EXPECT_EQ(more.tabs.size(), 4U);
    s.builds = 0;
    s.frame();
    EXPECT_EQ(s.builds, 4);
  }
}

// Asked for its content's width, a strip answers the widest tab's full width for each tab, never
// more than the room, and lays its tabs out in that width.
TEST(TabsStripRun, AskedForItsContentsWidthItAnswersTheWidestTabsWidthForEachTab) {
  namespace facts = tovrin_ui_contract::layout::facts;
  struct Case {
    const char* what;
    float room;
    std::size_t tabs;
  };
  for (const Case& c : {Case{"ample room", 900.0F, 3}, Case{"a room narrower than the tabs", 200.0F, 5},
                        Case{"no tabs", 900.0F, 0}}) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.source = pages(c.tabs);
    s.setting.width = c.room;
    s.setting.scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) { facts::set_width_by_content(sc, true); };
    s.frame();
    const Output& out = s.frame();
    if (c.tabs == 0) {
      EXPECT_EQ(out.response.rect().width(), 0.0F) << "nothing to show takes no width";
      continue;
    }
    ASSERT_TRUE(out.layout);
    float widest = 0.0F;
    for (const float w : out.layout->widths()) widest = std::max(widest, w);
    ASSERT_GT(widest, 0.0F);
    const float want = std::min(widest * static_cast<float>(c.tabs), c.room);
    EXPECT_NEAR(out.response.rect().width(), want, 0.5F);
    EXPECT_NEAR(out.layout->view(), want, 0.5F);
    if (want < c.room) {
      EXPECT_EQ(out.tabs.size(), c.tabs) << "every tab shows";
    } else {
      EXPECT_LT(out.tabs.size(), c.tabs) << "the room still bounds it";
    }
    // Steady: kept measures, no tab measured again.
    s.builds = 0;
    s.frame();
    EXPECT_EQ(s.builds, static_cast<int>(out.tabs.size()));
  }
  // Filling the room is the strip's way without the ask.
  Scene plain;
  plain.setting.width = 900.0F;
  plain.frame();
  EXPECT_NEAR(plain.frame().response.rect().width(), 900.0F, 0.5F);
}

// Choosing a tab measures it again, in its chosen look, in that pass; hovering one does not.
TEST(TabsStripRun, ATabMeasuresAgainWhenChosenButNotWhenHovered) {
  Scene s;
  s.frame();
  s.frame();
  s.builds = 0;
  s.frame({gui::event::PointerMoved{s.centre(Page::B)}});
  s.frame();
  EXPECT_EQ(s.builds, 2 * 3) << "hovering only runs the tabs";
  s.chosen = Page::B;
  s.builds = 0;
  const Output& chosen = s.frame();
  // Full, short and at its width for the tab now chosen and the one no longer chosen.
  EXPECT_EQ(s.builds, 3 + 2 * 3);
  EXPECT_EQ(chosen.tabs.size(), 3U);
  s.builds = 0;
  s.frame();
  EXPECT_EQ(s.builds, 3);
}

// A strip measured in one density, or with other captions, and then shown in another lays its
// tabs out as a strip shown that way from the start: whole, never at the widths kept from before.
TEST(TabsStripRun, AStripMeasuredInAnotherDensityOrOfOtherCaptionsShowsItsTabsWhole) {
  using display_fixture::Size;
  struct Case {
    const char* what;
    std::function<void(Scene&)> before;
    std::function<void(Scene&)> after;
  };
  const auto compact = [](Scene& s) { s.setting.size = Size::Compact; };
  const auto comfortable = [](Scene& s) { s.setting.size = Size::Comfortable; };
  const auto short_titles = [](Scene& s) { s.source.items[2].second = "Ga"; };
  const auto long_titles = [](Scene& s) { s.source.items[2].second = "Gamma ray burst"; };
  for (const Case& c : {Case{"compact, then comfortable", compact, comfortable},
                        Case{"comfortable, then compact", comfortable, compact},
                        Case{"a caption grows", short_titles, long_titles}}) {
    SCOPED_TRACE(c.what);
    const auto rects = [](const Output& out) {
      std::vector<float> widths;
      for (const auto& [key, rect] : out.tabs) widths.push_back(rect.width());
      return widths;
    };
    Scene fresh;
    c.after(fresh);
    fresh.frame();
    const std::vector<float> want = rects(fresh.frame());
    ASSERT_EQ(want.size(), 3U);

    Scene s;
    c.before(s);
    s.frame();
    const std::vector<float> was = rects(s.frame());
    c.after(s);
    const std::vector<float> now = rects(s.frame());
    ASSERT_EQ(now.size(), want.size());
    EXPECT_NE(was, want) << "the two looks lay the tabs out alike, so this shows nothing";
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(now[i], want[i], 0.5F) << "tab " << i << " in its first frame";
    s.builds = 0;
    s.frame();
    EXPECT_EQ(s.builds, 3) << "steady again: nothing measured";
  }
}

// A count that arrives after the tabs were measured (a list read later) widens its tab as a strip
// shown with it from the start lays it out, and the next frame measures nothing more.
TEST(TabsStripRun, ACountThatArrivesLaterWidensItsTab) {
  std::string count = "0";
  const auto counted = [&](Scene& s) {
    s.dress = [&](Tab& t, Page) { t = std::move(t).count(tovrin_ui_widgets::tabs::tab::CommonLabel::text(count)); };
  };
  const auto widths = [](const Output& out) {
    std::vector<float> w;
    for (const auto& [key, rect] : out.tabs) w.push_back(rect.width());
    return w;
  };
  count = "228 families";
  Scene fresh;
  counted(fresh);
  fresh.frame();
  const std::vector<float> want = widths(fresh.frame());

  count = "0";
  Scene s;
  counted(s);
  s.frame();
  const std::vector<float> was = widths(s.frame());
  count = "228 families";
  s.frame();
  const std::vector<float> now = widths(s.frame());
  ASSERT_EQ(now.size(), want.size());
  EXPECT_NE(was, want) << "the counts lay the tabs out alike, so this shows nothing";
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(now[i], want[i], 0.5F) << "tab " << i;
  s.builds = 0;
  s.frame();
  EXPECT_EQ(s.builds, 3) << "steady again: nothing measured";
}

// Resting the pointer on the current tab reports it once; going away and back says nothing more.
TEST(TabsStripRun, RestingOnTheCurrentTabReportsItOnce) {
  Scene s;
  s.frame();
  s.frame();
  const auto rest = [&](gui::Pos2 at) {
    int reported = 0;
    s.frame({gui::event::PointerMoved{at}});
    for (int i = 0; i < 10; ++i) {
      s.h.advance(0.1);
      for (const std::string& w : said(s.frame())) reported += w == "current B" ? 1 : 0;
    }
    return reported;
  };
  Output clicked = s.click(s.centre(Page::B));
  s.adopt();
  ASSERT_EQ(s.chosen, Page::B);
  const std::vector<std::string> words = said(clicked);
  ASSERT_EQ(std::count(words.begin(), words.end(), "current B"), 0) << "a pointer move is not reported at once";
  EXPECT_EQ(rest(s.centre(Page::B)), 1);
  EXPECT_EQ(rest(s.centre(Page::C)), 0) << "not on the current tab";
  EXPECT_EQ(rest(s.centre(Page::B)), 0) << "reported already";
}

TEST(TabsStripRun, ANarrowStripNeverBuildsTheTabsItHides) {
  for (const StripMode mode : {StripMode::Whole, StripMode::Overflow}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Scene s;
    s.mode = mode;
    s.source = pages(8);
    s.chosen = Page::G;
    s.setting.width = 180.0F;
    s.frame();
    const Output& out = s.frame();
    const Report r = out.layout->report().copy();
    ASSERT_FALSE(r.hidden.empty());
    std::vector<Page> built = s.built;
    std::sort(built.begin(), built.end());
    std::vector<Page> shown = keys_of(out);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(built, shown);
    EXPECT_NE(std::find(shown.begin(), shown.end(), Page::G), shown.end());  // the chosen tab stays
    for (const std::size_t i : r.hidden) EXPECT_EQ(std::count(s.built.begin(), s.built.end(), s.source.items[i].first), 0);
    EXPECT_LE(r.used, 180.0F);
  }
}

TEST(TabsStripRun, TheFirstTabSitsAtTheRightEdgeRightToLeft) {
  Scene s;
  s.setting.rtl = true;
  s.setting.scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) {
    tovrin_ui_contract::layout::facts::set_right_to_left(sc, true);
  };
  s.frame();
  const Output& out = s.frame();
  ASSERT_EQ(out.tabs.size(), 3U);
  const gui::Rect strip = out.response.rect();
  EXPECT_FLOAT_EQ(out.tabs[0].second.max.x, strip.max.x);
  EXPECT_LT(out.tabs[1].second.max.x, out.tabs[0].second.min.x + 0.5F);
}

TEST(TabsStripRun, AClickOnAnotherTabSelectsItOnceAndTheChosenTabShowsSelectedNext) {
  Scene s;
  s.frame();
  s.frame();
  const Output out = s.click(s.centre(Page::B));
  const auto words = said(out);
  EXPECT_EQ(std::count(words.begin(), words.end(), "sel B"), 1) << ::testing::PrintToString(words);
  s.adopt();
  EXPECT_EQ(s.chosen, Page::B);
  s.frame();
  const auto tree = nlohmann::json::parse(s.h.tree());
  bool selected = false;
  for (const auto& node : tree["nodes"]) {
    if (node.value("role", "") == "Tab" && node.value("label", "").starts_with("Be")) {
      selected = node.value("selected", false);
    }
  }
  EXPECT_TRUE(selected) << s.h.tree();
}

// Assistive technology clicks or focuses the tab's own node; the strip acts on it as on its item:
// a click makes it current and picks it, a focus only makes it current.
TEST(TabsStripRun, AnAssistiveClickOnATabMakesItCurrentAndPicksItAndAFocusOnlyMakesItCurrent) {
  struct Case {
    gui::access::Action action;
    std::vector<std::string> said;
  };
  for (const Case& c : {Case{gui::access::Action::Click, {"current C", "sel C"}},
                        Case{gui::access::Action::Focus, {"current C"}}}) {
    SCOPED_TRACE(static_cast<int>(c.action));
    Scene s;
    s.frame();
    s.frame();
    const gui::Id row = ID.with(std::string_view("key")).with(
        tovrin_ui_contract::contract::items::key_hash(tovrin_ui_contract::contract::items::item_word(Page::C)));
    const gui::access::NodeId target = gui::access::node_id(row);
    Output out = s.frame({gui::event::AccessibilityAction{{c.action, target, std::nullopt}}});
    const Output next = s.frame();
    for (const auto& e : next.response.out.events) out.response.out.events.push_back(e);
    EXPECT_EQ(said(out), c.said);
    EXPECT_EQ(s.chosen, Page::A) << "the caller adopts the pick itself";
  }
}

TEST(TabsStripRun, AnAssistiveClickOnACloseNodeOrAMiddleClickClosesTheTabInTheClosingMode) {
  for (const StripMode mode : {StripMode::Closable, StripMode::Whole}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const bool closes = mode == StripMode::Closable;
    Scene s;
    s.mode = mode;
    s.frame();
    s.frame();
    const gui::Id row = ID.with(std::string_view("key")).with(
        tovrin_ui_contract::contract::items::key_hash(tovrin_ui_contract::contract::items::item_word(Page::B)));
    const auto target = gui::access::node_id(tovrin_ui_contract::runtime::access::part_node(
        row, tovrin_ui_contract::contract::cx::PartRef{tovrin_ui_contract::contract::cx::PartKey("close"), std::nullopt}));
    const Output assisted = s.frame({gui::event::AccessibilityAction{{gui::access::Action::Click, target, std::nullopt}}});
    EXPECT_EQ(assisted.closed, closes ? std::vector<Page>{Page::B} : std::vector<Page>{});
    s.h.advance(1.0);
    const Output middle = s.click(s.centre(Page::C), gui::PointerButton::Middle);
    EXPECT_EQ(middle.closed, closes ? std::vector<Page>{Page::C} : std::vector<Page>{});
    // The closing modes' middle press picks nothing; elsewhere it picks as any press does.
    EXPECT_EQ(said(middle), closes ? std::vector<std::string>{} : std::vector<std::string>{"sel C"});
  }
}

TEST(TabsStripRun, BadSourcesChangeNothingLastingAndCrashNothing) {
  struct Case {
    const char* what;
    Pages source;
    std::optional<Page> chosen;
    std::size_t shown;
  };
  Pages twice = pages(2);
  twice.items.emplace_back(Page::A, "Alpha again");
  std::vector<Case> cases;
  cases.push_back({"empty", pages(0), Page::A, 0});
  cases.push_back({"chosen not an item", pages(3), Page::H, 3});
  cases.push_back({"no chosen tab", pages(3), std::nullopt, 3});
  cases.push_back({"equal keys", twice, Page::A, 3});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.source = c.source;
    s.chosen = c.chosen;
    for (int pass = 0; pass < 2; ++pass) {
      const Output& out = s.frame();
      EXPECT_EQ(out.tabs.size(), c.shown);
      EXPECT_TRUE(said(out).empty());
      EXPECT_TRUE(out.closed.empty());
    }
  }
  // A source that shrinks between passes: the kept layout and places of the longer one find nothing.
  Scene s;
  s.source = pages(6);
  s.chosen = Page::F;
  s.frame();
  s.source = pages(2);
  const Output& out = s.frame();
  EXPECT_EQ(keys_of(out), (std::vector<Page>{Page::A, Page::B}));
  EXPECT_EQ(out.layout->count(), 2U);
}

// A drag of a payload started with the primary button held over `from`, moved to `to` and released;
// answers the dropped tabs the strip reported in any frame.
std::optional<StripDrop<Page>> drag_and_drop(Scene& s, tovrin_ui_contract::runtime::drag::Payload payload, gui::Pos2 from,
                                             gui::Pos2 to) {
  namespace drag = tovrin_ui_contract::runtime::drag;
  std::optional<StripDrop<Page>> seen;
  const auto note = [&](const Output& out) {
    if (out.dropped) seen = out.dropped;
  };
  note(s.frame({gui::event::PointerMoved{from}, gui::event::PointerButton{from, gui::PointerButton::Primary, true, {}}}));
  s.before = [&](const gui::Context& ctx) {
    drag::start(ctx, 1, tovrin_ui_contract::runtime::env::Env{}, payload, {}, drag::DragPreview{});
  };
  note(s.frame({gui::event::PointerMoved{{from.x + 4.0F, from.y}}}));
  s.before = {};
  note(s.frame({gui::event::PointerMoved{to}}));
  note(s.frame({gui::event::PointerMoved{to}}));
  note(s.frame({gui::event::PointerButton{to, gui::PointerButton::Primary, false, {}}}));
  note(s.frame());
  note(s.frame());
  return seen;
}

TEST(TabsStripDrop, OnlyItsOwnTabsDroppedBackOnATakingStripAreDropped) {
  namespace drag = tovrin_ui_contract::runtime::drag;
  using tovrin_ui_contract::contract::items::drag::ListDrag;
  const auto own = drag::Payload::of(std::make_shared<const ListDrag<Page>>(ListDrag<Page>{{Page::A}, ID, Page::A}));
  struct Case {
    const char* what;
    bool takes;
    drag::Payload payload;
    bool dropped;
  };
  const std::vector<Case> cases{
      {"its own tab", true, own, true},
      {"a strip that takes no drops", false, own, false},
      {"another collection's tabs", true,
       drag::Payload::of(std::make_shared<const ListDrag<Page>>(
           ListDrag<Page>{{Page::A}, gui::Id::make("elsewhere"), Page::A})),
       false},
      {"another key type", true,
       drag::Payload::of(std::make_shared<const ListDrag<std::size_t>>(ListDrag<std::size_t>{{0}, ID, 0})), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.set = [&](Strip& strip) { strip.takes_drops = c.takes; };
    s.frame();
    s.frame();
    const auto got = drag_and_drop(s, c.payload, s.centre(Page::A), s.centre(Page::C));
    ASSERT_EQ(got.has_value(), c.dropped);
    if (!got) continue;
    EXPECT_EQ(got->keys, (std::vector<Page>{Page::A}));
    ASSERT_TRUE(got->spot);
    EXPECT_EQ(got->spot->place, events::DropPlace::Onto) << "onto a tab";
    EXPECT_EQ(got->spot->key, Page::C);
    EXPECT_EQ(got->spot->index, 2U);
    EXPECT_EQ(got->mode, static_cast<std::uint8_t>(drag::DropOperation::Move));
  }
}

TEST(TabsStripDrop, ADropPastTheLastTabLandsAfterIt) {
  namespace drag = tovrin_ui_contract::runtime::drag;
  using tovrin_ui_contract::contract::items::drag::ListDrag;
  Scene s;
  s.set = [](Strip& strip) { strip.takes_drops = true; };
  s.frame();
  s.frame();
  const gui::Rect strip = s.last->response.rect();
  const gui::Pos2 past{strip.max.x - 2.0F, s.centre(Page::A).y};
  const auto got = drag_and_drop(
      s, drag::Payload::of(std::make_shared<const ListDrag<Page>>(ListDrag<Page>{{Page::B}, ID, Page::B})),
      s.centre(Page::B), past);
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->spot);
  EXPECT_EQ(got->spot->place, events::DropPlace::Between) << "between tabs";
  EXPECT_EQ(got->spot->index, 3U);
  EXPECT_FALSE(got->spot->key);
}

TEST(TabsStripFade, AClosedTabFadesAtItsOldPlaceThenTheOthersCloseTheGap) {
  Scene s;
  s.mode = StripMode::WholeFading;
  bool closing = false;
  s.set = [&](Strip& strip) {
    strip.is_closing = Strip::Predicate([&](const Page& p) { return closing && p == Page::B; });
  };
  s.frame();
  const float c_at = s.frame().tabs[2].second.min.x;
  closing = true;
  s.frame();
  s.frame();
  s.source.items.erase(s.source.items.begin() + 1);  // B has left the items
  closing = false;
  const Output& gone = s.frame();
  ASSERT_EQ(gone.tabs.size(), 2U);
  EXPECT_FLOAT_EQ(gone.tabs[1].second.min.x, c_at);  // C keeps its place while B fades
  const Report r = gone.layout->report().copy();
  ASSERT_EQ(r.ghosts.size(), 1U);
  EXPECT_TRUE(r.ghosts[0].has_value());
  for (int i = 0; i < 20; ++i) {
    s.h.advance(0.1);
    s.frame();
  }
  const Output& after = s.frame();
  EXPECT_LT(after.tabs[1].second.min.x, c_at);  // the gap closed
  EXPECT_TRUE(after.layout->report().copy().ghosts.empty());
}

TEST(TabsStripWheel, WholeStepsOfTheCarriedDeltaMoveTheChoice) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float remainder;
    bool same;
    float delta;
    float step;
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> target;
    float left;
  };
  const std::vector<Case> cases{
      {"half then half", 20, true, 20, 40, 2, 1, 0},
      {"opposite halves", 20, true, -20, 40, 2, std::nullopt, -20},
      {"other tab's carry", 20, false, 20, 40, 2, std::nullopt, 20},
      {"down moves on", 0, true, -85, 40, 1, 3, -5},
      {"past the last", 0, true, -400, 40, 3, std::nullopt, 0},
      {"past the first", 0, true, 80, 40, 1, 0, 0},
      {"no chosen tab accumulates", 10, true, 50, 40, std::nullopt, std::nullopt, 20},
      {"not a delta", 10, true, NaN, 40, 1, std::nullopt, 10},
      {"no step", 10, true, 40, 0, 1, std::nullopt, 10},
      {"infinite step", 10, true, 40, std::numeric_limits<float>::infinity(), 1, std::nullopt, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float remainder = c.remainder;
    EXPECT_EQ(wheel_target(remainder, c.same, c.delta, c.step, c.chosen, 4), c.target);
    EXPECT_FLOAT_EQ(remainder, c.left);
  }
}

TEST(TabsStripWheel, TheWheelOverASwitchingStripPicksTheNextTabAndLeavesOthersAlone) {
  for (const bool switches : {true, false}) {
    SCOPED_TRACE(switches);
    Scene s;
    s.set = [&](Strip& strip) { strip.wheel_switches = switches; };
    s.frame();
    s.frame();
    const gui::Pos2 over = s.centre(Page::A);
    s.frame({gui::event::PointerMoved{over}});
    const Output& out = s.frame({gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -40.0F}}});
    EXPECT_EQ(said(out), switches ? std::vector<std::string>{"sel B"} : std::vector<std::string>{});
    EXPECT_EQ(out.tabs.size(), 3U);
  }
}

}  // namespace
}  // namespace strip_run_test
