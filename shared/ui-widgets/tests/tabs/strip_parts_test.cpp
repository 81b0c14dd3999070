// What the tab strip adds around its tabs: where the overflow control and the empty part lie, the
// end controls' commands and menus, the overflow menu's pick, the underline that glides to the
// chosen tab, the sub-nodes, and the repaints a fading ghost asks for.

#include <gtest/gtest.h>

#include <gui/headless.hpp>

#include <tovrin_keymap/command.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_contract/runtime/commands/registry.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/tooltip.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>

#include "golden.hpp"
#include "strip_scene.hpp"

namespace strip_parts_test {
namespace {

using namespace strip_scene;
using tovrin_keymap::command::CommandRef;
namespace menu = tovrin_ui_widgets::menu;

// Both span functions are fed a hand-filled Report, so no strip is laid out here. The empty part
// depends on the control's place: in overflow mode it starts after the control, in the other modes
// it ends where the control begins.
TEST(TabsStripParts, TheOverflowControlHugsTheTabsInOverflowModeAndEndsTheZoneInTheOthers) {
  struct Case {
    const char* what;
    StripMode mode;
    float width, ends, used, overflow;
    std::optional<std::pair<float, float>> control;  // from, to
    std::pair<float, float> empty;
  };
  // In whole mode the control is set back from the end of the zone: 400 wide without ends gives
  // 400 - 28 = 372 to 400, and ends of 100 move the zone's end to 300, so the control takes 272 to
  // 300. In overflow mode it starts where the tabs stop, at 120, and is cut to the room left: a
  // strip of 130 leaves it 10 of its 28 points. Ends wider than the strip leave a zone of no
  // width, so the empty part is 0 to 0 although the tabs report 50 used.
  const std::vector<Case> cases{
      {"overflow mode", StripMode::Overflow, 400, 0, 120, 28, std::pair{120.0F, 148.0F}, {148, 400}},
      {"whole mode", StripMode::Whole, 400, 0, 120, 28, std::pair{372.0F, 400.0F}, {120, 372}},
      {"ends take the far end", StripMode::Whole, 400, 100, 120, 28, std::pair{272.0F, 300.0F}, {120, 272}},
      {"zone narrower than the control", StripMode::Closable, 20, 0, 0, 28, std::pair{0.0F, 20.0F}, {0, 0}},
      {"overflow mode fills what the tabs leave", StripMode::Overflow, 130, 0, 120, 28, std::pair{120.0F, 130.0F},
       {130, 130}},
      {"everything fits: no control", StripMode::Whole, 400, 0, 120, 0, std::nullopt, {120, 400}},
      {"a full zone leaves an empty part of no width", StripMode::Whole, 400, 0, 400, 0, std::nullopt, {400, 400}},
      {"ends wider than the strip", StripMode::Whole, 100, 300, 50, 0, std::nullopt, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report r;
    r.ends_width = c.ends;
    r.used = c.used;
    r.overflow_width = c.overflow;
    // The span answers a start and a width, while the table holds a start and an end; hence the
    // sum in the second comparison below. It has no value when the report's overflow width is 0.
    const auto span = overflow_span(r, c.width, c.mode);
    ASSERT_EQ(span.has_value(), c.control.has_value());
    if (span) {
      EXPECT_FLOAT_EQ(span->first, c.control->first);
      EXPECT_FLOAT_EQ(span->first + span->second, c.control->second);
    }
    const auto [from, to] = empty_span(r, c.width, c.mode);
    EXPECT_FLOAT_EQ(from, c.empty.first);
    EXPECT_FLOAT_EQ(to, c.empty.second);
  }
  // Right to left an entry at offset 0 touches the strip's right edge.
  const gui::Rect strip{{10, 0}, {410, 30}};
  // An entry 28 wide at offset 0 covers 382 to 410 right to left and 10 to 38 left to right, so
  // one offset serves both directions and only this mapping mirrors it.
  EXPECT_FLOAT_EQ(along(strip, 0, 28, true).max.x, 410.0F);
  EXPECT_FLOAT_EQ(along(strip, 0, 28, false).min.x, 10.0F);
}

// The inset is held between 0 and half the tab's width. For a tab from 10 to 50, an inset of 4
// gives 14 to 46, one of 20 or 30 gives the empty span 30 to 30, and -3 counts as 0 and gives the
// tab's whole width. Without the upper bound the two ends would change places.
TEST(TabsStripParts, TheUnderlineInsetNeverCrossesTheTabsCentre) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float start, width, inset, from, to;
  };
  for (const Case& c : std::vector<Case>{{10, 40, 4, 14, 46}, {10, 40, 20, 30, 30}, {10, 40, 30, 30, 30}, {10, 40, -3, 10, 50}}) {
    const auto [from, to] = underline_span(c.start, c.width, c.inset);
    EXPECT_FLOAT_EQ(from, c.from);
    EXPECT_FLOAT_EQ(to, c.to);
  }
  // A width that is not a number must not spoil the start: the inset of 4 still applies and gives
  // 14. The far end is derived from the width, so it is not checked.
  EXPECT_FLOAT_EQ(underline_span(10, NaN, 4).first, 14.0F);
}

tovrin_ui_contract::primitives::icon::IconSpec named(const char* name) {
  namespace icon = tovrin_ui_contract::primitives::icon;
  return icon::IconSpec{.source = icon::IconSource{icon::IconSource::Named{name}}};
}

// A strip with an end that fires "app.add", an end that opens a menu of "app.rename", and one
// whose command "app.off" is disabled.
struct EndScene : Scene {
  EndScene() {
    namespace commands = tovrin_ui_contract::runtime::commands;
    auto add = commands::registry::build_def({"app.add", "Add", "Application"});
    auto rename = commands::registry::build_def({"app.rename", "Rename", "Application"});
    auto off = commands::registry::build_def({"app.off", "Off", "Application"});
    h.command_input().catalog = commands::AppCatalog::of({*add, *rename, *off}, {}, tovrin_keymap::keymap::typing::TypingPolicy::CommandOrFunction);
    using States = commands::board::CommandInput::States;
    // A command is disabled through its state, not through its definition or its end. The other
    // two commands get a default state, and the tests rely on that state letting them fire.
    commands::CommandState disabled;
    disabled.flags.enabled = false;
    h.command_input().states = std::make_shared<const States>(States{
        {CommandRef{"app.add", nullptr}, {}}, {CommandRef{"app.rename", nullptr}, {}}, {CommandRef{"app.off", nullptr}, disabled}});
    rename_row.label = menu::popup::Label::text("Rename");
    rename_row.value = std::make_shared<const CommandRef>(CommandRef{"app.rename", nullptr});
    rename_row.enabled = true;
    // The entry points at the member rename_row instead of holding a row of its own, so the row
    // has to live as long as the menu can be opened.
    rows = {menu::popup::PickEntry<end::EndCommand>{&rename_row}};
    // The order here is the index that end_rect takes: 0 fires app.add, 1 has rows and no command
    // and so opens a menu, 2 carries the disabled app.off.
    ends = {
        end::StripEnd{.label = end::CommonLabel::text("Add"),
                      .command = std::make_shared<const CommandRef>(CommandRef{"app.add", nullptr}),
                      .icon = named("search")},
        end::StripEnd{.label = end::CommonLabel::text("Actions"), .rows = rows, .icon = named("more")},
        end::StripEnd{.label = end::CommonLabel::text("Off"),
                      .command = std::make_shared<const CommandRef>(CommandRef{"app.off", nullptr}),
                      .icon = named("close")},
    };
    set = [this](Strip& strip) { strip.ends = ends; };
  }
  menu::popup::ItemDescription<end::EndCommand> rename_row{};
  std::vector<menu::popup::PickEntry<end::EndCommand>> rows{};
  std::vector<end::StripEnd> ends{};

  // A press and its release in frames of their own, as parts sense them.
  void tap(gui::Pos2 at, gui::PointerButton button = gui::PointerButton::Primary) {
    frame({gui::event::PointerMoved{at}});
    frame({gui::event::PointerButton{at, button, true, {}}});
    frame({gui::event::PointerButton{at, button, false, {}}});
  }
  // Each entry reads as the command's id, an @ and the number of the way it was fired, so a test
  // can tell an end's own click, app.add@3, from a pick in its menu, app.rename@1.
  std::vector<std::string> fired() const {
    std::vector<std::string> out;
    for (const auto& c : h.taken().fired) out.push_back(c.command.id + "@" + std::to_string(static_cast<int>(c.via)));
    return out;
  }
  // The place comes from the layout's report, relative to the strip, and is mapped left to right;
  // a right-to-left scene would need the other direction. A frame must have run first, as the last
  // output is read. When the end was not placed, the failure is recorded but the test goes on with
  // a zero rectangle.
  gui::Rect end_rect(std::size_t n) const {
    const Report r = last->layout->report().copy();
    for (const EndPlace& e : r.ends) {
      if (e.index == n) return along(last->response.rect(), e.x, e.width, false);
    }
    ADD_FAILURE() << "end not placed";
    return {};
  }
};

TEST(TabsStripEnds, AnEndWithACommandFiresItOnAClickAndADisabledOneFiresNothing) {
  EndScene s;
  s.frame();
  s.frame();
  s.tap(s.end_rect(0).center());
  s.frame();
  EXPECT_EQ(s.fired(), std::vector<std::string>{"app.add@3"});
  s.tap(s.end_rect(2).center());
  s.frame();
  // The first tap did fire app.add, so an empty list here also relies on fired() not adding up
  // what earlier frames fired.
  EXPECT_TRUE(s.fired().empty());
}

TEST(TabsStripEnds, AnEndWithoutACommandOpensItsMenuAndAChosenRowFiresFromTheMenu) {
  EndScene s;
  s.frame();
  s.frame();
  // Taken before the tap, because the check that the menu lies below its end needs the place the
  // end had when it was pressed.
  const gui::Rect opener = s.end_rect(1);
  s.tap(opener.center());
  s.frame();
  s.frame();
  // The menu opens below its end; its one row fires the row's command.
  gui::Rect row{};
  const auto tree = nlohmann::json::parse(s.h.tree());
  for (const auto& n : tree["nodes"]) {
    // The loop does not stop at a match, so the last node labelled Rename gives the rectangle.
    // Nodes without a label read as an empty string and are passed over.
    if (n.value("label", "") == "Rename") {
      row = gui::Rect{{n["bounds"][0].get<float>(), n["bounds"][1].get<float>()},
                      {n["bounds"][2].get<float>(), n["bounds"][3].get<float>()}};
    }
  }
  // Without a match the rectangle keeps its zero width; stopping here keeps the tap below from
  // landing at the origin, and the printed tree shows which nodes there were.
  ASSERT_GT(row.width(), 0.0F) << s.h.tree();
  // One point of slack lets the menu touch or slightly overlap the end's lower edge.
  EXPECT_GE(row.min.y, opener.max.y - 1.0F);
  s.tap(row.center());
  s.frame();
  EXPECT_EQ(s.fired(), std::vector<std::string>{"app.rename@1"});
}

// The first node with this label, with its bounds; a zero rectangle without one.
gui::Rect node_rect(const Scene& s, std::string_view label) {
  const auto tree = nlohmann::json::parse(s.h.tree());
  for (const auto& n : tree["nodes"]) {
    if (n.value("label", "") == label && n.contains("bounds")) {
      const auto& b = n["bounds"];
      return {{b[0].get<float>(), b[1].get<float>()}, {b[2].get<float>(), b[3].get<float>()}};
    }
  }
  return {};
}

TEST(TabsStripEmptyPart, ADoublePressAndARightPressBetweenTheTabsAndTheEndsAreTheEmptyPartsGestures) {
  struct Case {
    const char* what;
    float x;  // from the strip's left edge; negative: on the first tab
    gui::PointerButton button;
    int presses;
    bool menu, double_click;
  };
  const std::vector<Case> cases{
      {"double press on the empty part", 245, gui::PointerButton::Primary, 2, false, true},
      {"single press on the empty part", 245, gui::PointerButton::Primary, 1, false, false},
      {"right press on the empty part", 245, gui::PointerButton::Secondary, 1, true, false},
      {"double press on a tab", -1, gui::PointerButton::Primary, 2, false, false},
      {"double press on an end control", 380, gui::PointerButton::Primary, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case keeps a press of one case from pairing with the next case's press
    // into a double press.
    EndScene s;
    s.frame();
    s.frame();
    const gui::Rect strip = s.last->response.rect();
    // These two checks hold up the table: 245 points from the strip's left edge must lie past the
    // last tab and before the first end. If a font or a padding moves either one, the test stops
    // here instead of blaming the gestures.
    ASSERT_LT(s.last->tabs.back().second.max.x, strip.min.x + 245.0F);
    ASSERT_GT(s.end_rect(0).min.x, strip.min.x + 245.0F);
    const gui::Pos2 at = c.x < 0 ? s.centre(Page::A) : gui::Pos2{strip.min.x + c.x, strip.center().y};
    s.frame({gui::event::PointerMoved{at}});
    bool menu = false;
    bool double_click = false;
    for (int i = 0; i < c.presses; ++i) {
      // A gesture may be reported in the frame of the press or in that of the release, so both
      // flags are gathered over all frames of the case. A flag that should stay false must
      // therefore stay false in each of them.
      const Output& pressed = s.frame({gui::event::PointerButton{at, c.button, true, {}}});
      menu = menu || pressed.empty_menu;
      double_click = double_click || pressed.empty_double_click;
      const Output& released = s.frame({gui::event::PointerButton{at, c.button, false, {}}});
      menu = menu || released.empty_menu;
      double_click = double_click || released.empty_double_click;
    }
    EXPECT_EQ(menu, c.menu);
    EXPECT_EQ(double_click, c.double_click);
  }
}

TEST(TabsStripOverflow, TheMoreTabsControlOpensTheListOfTabsAndAPickIsNoSelection) {
  Scene s;
  s.source = pages(8);
  // Eight tabs do not fit in 260 points, which is what brings up the overflow control; the check
  // on first.overflow stops the test if they ever do.
  s.setting.width = 260.0F;
  s.frame();
  const Output& first = s.frame();
  ASSERT_TRUE(first.overflow.has_value());
  // Copied out, since the frames that follow produce new outputs while the pointer still has to
  // aim at this place.
  const gui::Rect control = first.overflow->first;
  EXPECT_GT(node_rect(s, "More tabs").width(), 0.0F) << "the control has its node";
  s.frame({gui::event::PointerMoved{control.center()}});
  s.frame({gui::event::PointerButton{control.center(), gui::PointerButton::Primary, true, {}}});
  s.frame({gui::event::PointerButton{control.center(), gui::PointerButton::Primary, false, {}}});
  s.frame();
  // Every tab is listed in this mode, hidden ones too.
  const gui::Rect theta = node_rect(s, "Theta");
  ASSERT_GT(theta.width(), 0.0F) << s.h.tree();
  s.frame({gui::event::PointerMoved{theta.center()}});
  s.frame({gui::event::PointerButton{theta.center(), gui::PointerButton::Primary, true, {}}});
  const Output& picked = s.frame({gui::event::PointerButton{theta.center(), gui::PointerButton::Primary, false, {}}});
  // The pick arrives in the release frame through its own field, and no current or selection event
  // goes with it. A caller that listens to the events alone would miss it.
  EXPECT_EQ(picked.picked, Page::H);
  EXPECT_TRUE(said(picked).empty()) << ::testing::PrintToString(said(picked));

  // Without an overflow the control, its node and its rectangle are gone.
  s.source = pages(2);
  s.frame();
  const Output& fits = s.frame();
  EXPECT_FALSE(fits.overflow.has_value());
  EXPECT_EQ(node_rect(s, "More tabs").width(), 0.0F);
}

// With three tabs and with eight, the round trip is the same: back from A to the last shown tab,
// then on to A again. The list of shown tabs is read from the output, so the test does not depend
// on how many of the eight fit.
TEST(TabsStripKeys, TheNextTabCommandSwitchesWrappingOverTheShownTabsOnly) {
  const gui::Modifiers cmd{.shift = true, .mac_cmd = true, .command = true};
  for (const std::size_t count : {std::size_t{3}, std::size_t{8}}) {
    SCOPED_TRACE(count);
    Scene s;
    s.source = pages(count);
    s.setting.width = 260.0F;
    s.frame();
    s.frame();
    // The click puts the strip in a state where it takes keys, with A as the current tab; adopting
    // then applies what the strip reported, as its caller would.
    s.click(s.centre(Page::A));
    s.adopt();
    s.frame();
    std::vector<Page> shown;
    for (const auto& [key, rect] : s.last->tabs) shown.push_back(key);
    // Backward from the first shown tab wraps to the last shown one, past the hidden tabs.
    Output back = s.key(gui::Key::OpenBracket, cmd);
    // Turns the key into the letter that said() uses: a last shown tab of Page::C is 'A' + 2, so
    // "C". This relies on the pages being numbered from A without gaps.
    const std::string last_name(1, static_cast<char>('A' + static_cast<int>(shown.back())));
    EXPECT_EQ(said(back), (std::vector<std::string>{"current " + last_name, "sel " + last_name}));
    // The strip only reports a choice. Without adopting it, the forward key below would not start
    // from the last shown tab and would prove no wrap.
    s.adopt();
    s.frame();
    EXPECT_EQ(said(s.key(gui::Key::CloseBracket, cmd)), (std::vector<std::string>{"current A", "sel A"}));
  }
  // A single tab: taken, nothing changes.
  Scene one;
  one.source = pages(1);
  one.frame();
  one.frame();
  one.click(one.centre(Page::A));
  one.frame();
  EXPECT_TRUE(said(one.key(gui::Key::CloseBracket, cmd)).empty());
}

// The underline's horizontal strokes in the strip's lower half, as (from, to).
std::vector<std::pair<float, float>> underlines(const Scene& s) {
  const gui::Rect strip = s.last->response.rect();
  std::vector<std::pair<float, float>> out;
  for (const gui::ClippedShape& c : s.full.flat_shapes()) {
    const auto* line = std::get_if<gui::shape::LineSegment>(&c.shape.v);
    // Keeps exactly horizontal segments from the strip's middle down to its bottom edge: in a
    // strip from 0 to 30, those with y from 15 to 30. The smaller x is stored first, whichever way
    // the line was drawn.
    if (line == nullptr || line->from.y != line->to.y || line->from.y < strip.center().y || line->from.y > strip.max.y) continue;
    out.emplace_back(std::min(line->from.x, line->to.x), std::max(line->from.x, line->to.x));
  }
  return out;
}

TEST(TabsStripUnderline, TheFirstUnderlineIsDrawnAtOnceAndLaterOnesGlideToTheChosenTab) {
  Scene s;
  s.mode = StripMode::WholeFading;
  s.frame();
  s.frame();
  const auto at_a = underlines(s);
  ASSERT_EQ(at_a.size(), 1U);
  const gui::Rect a = s.last->tabs[0].second;
  // Strictly inside the tab on both sides, because the underline is inset from the tab's edges.
  EXPECT_GT(at_a[0].first, a.min.x);
  EXPECT_LT(at_a[0].second, a.max.x);
  s.chosen = Page::C;
  // This frame lets the strip see the new choice before the clock moves, so the 0.05 seconds that
  // follow fall within the glide. One underline in each reading shows that the same line travels
  // and no second one appears at the target.
  s.frame();
  s.h.advance(0.05);
  s.frame();
  const auto moving = underlines(s);
  ASSERT_EQ(moving.size(), 1U);
  const gui::Rect c = s.last->tabs[2].second;
  EXPECT_GT(moving[0].first, at_a[0].first) << "on its way";
  EXPECT_LT(moving[0].first, c.min.x);
  // Twenty steps of 0.05 make one second, enough for the glide to end.
  for (int i = 0; i < 20; ++i) {
    s.h.advance(0.05);
    s.frame();
  }
  const auto arrived = underlines(s);
  ASSERT_EQ(arrived.size(), 1U);
  EXPECT_GT(arrived[0].first, c.min.x);
  EXPECT_LT(arrived[0].second, c.max.x);
  // Without a chosen tab there is none.
  s.chosen.reset();
  s.frame();
  s.frame();
  EXPECT_TRUE(underlines(s).empty());
}

TEST(TabsStripFade, AFadingGhostAsksForFramesOnlyWhileItsPresenceMoves) {
  Scene s;
  s.mode = StripMode::WholeFading;
  bool closing = false;
  // The predicate reads the local flag by reference, so the test can start and stop the closing of
  // B between frames without setting the hook again.
  s.set = [&](Strip& strip) {
    strip.is_closing = Strip::Predicate([&](const Page& p) { return closing && p == Page::B; });
  };
  // Only a delay of zero in the root viewport counts as asking for a frame now; a later repaint or
  // no entry for the viewport does not.
  const auto asks_now = [&] {
    const auto it = s.full.viewport_output.find(gui::ViewportId::ROOT);
    return it != s.full.viewport_output.end() && it->second.repaint_delay == gui::Duration::zero();
  };
  s.frame();
  s.frame();
  // B is marked as closing for two frames while it is still an item, and only then leaves the
  // source. The flag is cleared with the removal, so the fade checked below runs on without it.
  closing = true;
  s.frame();
  s.frame();
  s.source.items.erase(s.source.items.begin() + 1);
  closing = false;
  int asked = 0;
  int frames = 0;
  // Stops at the first frame that asks for nothing. If that is the fifth, asked and frames are
  // both 4. A strip that never falls quiet runs all 60 steps, three seconds, and fails the upper
  // bound; one that never asks fails the lower one.
  for (; frames < 60; ++frames) {
    s.h.advance(0.05);
    s.frame();
    if (!asks_now()) break;
    ++asked;
  }
  EXPECT_GT(asked, 0) << "the fade runs over frames";
  EXPECT_LT(frames, 60) << "and ends";
  for (int i = 0; i < 3; ++i) {
    s.h.advance(0.05);
    s.frame();
    EXPECT_FALSE(asks_now()) << "nothing moves after the fade";
  }
}

// The texts the last frame painted, with where each starts.
std::vector<std::pair<std::string, gui::Pos2>> painted_texts(const Scene& s) {
  std::vector<std::pair<std::string, gui::Pos2>> out;
  for (const gui::ClippedShape& c : s.full.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) {
      out.emplace_back(t->galley->text, t->pos);
    }
  }
  return out;
}

// The whole string has to match, so a title shortened with an ellipsis does not count as painted.
std::size_t painted_count(const Scene& s, std::string_view text) {
  const auto texts = painted_texts(s);
  return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == text; }));
}

// A closed tab's ghost is painted in its lane, its title inset as a shown tab's, while it fades,
// and no longer once it has faded.
TEST(TabsStripFade, AClosedTabsGhostIsPaintedInItsLaneUntilItHasFaded) {
  Scene s;
  s.mode = StripMode::WholeFading;
  bool closing = false;
  s.set = [&](Strip& strip) {
    strip.is_closing = Strip::Predicate([&](const Page& p) { return closing && p == Page::B; });
  };
  s.frame();
  s.frame();
  ASSERT_EQ(painted_count(s, "Be"), 1U);
  // How far a shown tab's title sits from its tab's start.
  float inset = -1.0F;
  for (const auto& [text, at] : painted_texts(s)) {
    if (text == "Alpha") inset = at.x - s.last->tabs.front().second.min.x;
  }
  ASSERT_GT(inset, 0.0F);
  closing = true;
  s.frame();
  s.h.advance(0.5);  // its presence is whole before it goes
  s.frame();
  s.source.items.erase(s.source.items.begin() + 1);
  closing = false;
  s.h.advance(0.05);
  s.frame();
  const Report r = s.last->layout->report().copy();
  // The report keeps an optional lane for a ghost, so the count and the value are checked apart
  // before the lane is read.
  ASSERT_EQ(r.ghosts.size(), 1U);
  ASSERT_TRUE(r.ghosts[0].has_value());
  const gui::Rect strip = s.last->response.rect();
  // The lane is a start and a width relative to the strip. With the strip at 10, a lane starting
  // at 60 and an inset of 12, the ghost's title is expected at 82, give or take half a point.
  const float lane_from = strip.min.x + r.ghosts[0]->first;
  const float lane_to = lane_from + r.ghosts[0]->second;
  // The title must start inside the lane, or the place compared below would lie outside what the
  // ghost covers.
  ASSERT_LT(lane_from + inset, lane_to);
  bool in_lane = false;
  for (const auto& [text, at] : painted_texts(s)) {
    if (text == "Be") in_lane = in_lane || std::fabs(at.x - (lane_from + inset)) < 0.5F;
  }
  EXPECT_TRUE(in_lane) << "the ghost shows its title in its lane, where the tab showed it";
  for (int i = 0; i < 20; ++i) {
    s.h.advance(0.1);
    s.frame();
  }
  EXPECT_EQ(painted_count(s, "Be"), 0U) << "gone once faded";
}

// Halfway through its fade a closed tab shows faint in its lane, its title where it stood.
TEST(TabsStripLook, AGhostHalfwayThroughItsFade) {
  auto surface = gui::headless::Surface::create(400, 40);
  ASSERT_TRUE(surface) << surface.error();
  Scene s;
  s.mode = StripMode::WholeFading;
  bool closing = false;
  s.set = [&](Strip& strip) {
    strip.is_closing = Strip::Predicate([&](const Page& p) { return closing && p == Page::B; });
  };
  gui::ColorImage image;
  // Every frame is rendered: the first ones upload the glyph atlas.
  const auto shown = [&] {
    s.frame();
    image = surface->render(s.full, gui::Color32{196, 204, 214, 255});
  };
  shown();
  shown();
  closing = true;
  shown();
  s.h.advance(0.5);
  shown();
  s.source.items.erase(s.source.items.begin() + 1);
  closing = false;
  // The two steps add up to 0.08 seconds after B left the source. The stored picture shows the
  // fade at that moment, so another step length calls for another golden.
  s.h.advance(0.05);
  shown();
  s.h.advance(0.03);
  shown();
  golden::expect_matches_golden(image, "tabs_strip_ghost");
}

// A tab shown at its full width paints its whole title in every mode, the chosen one too.
TEST(TabsStripLook, ATabShownWholePaintsItsWholeTitleInEveryMode) {
  for (const StripMode mode : {StripMode::Closable, StripMode::Overflow, StripMode::Whole, StripMode::WholeFading}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Scene s;
    s.mode = mode;
    s.chosen = Page::A;
    s.frame();
    s.frame();
    ASSERT_EQ(s.last->tabs.size(), 3U);
    for (const auto& [key, rect] : s.last->tabs) {
      // Settles the premise first: each tab is as wide as its measured full width, within half a
      // point. Only then must a missing or shortened title below come from the painting and not
      // from the layout.
      EXPECT_NEAR(rect.width(), s.last->layout->widths()[*s.source.index_of(key)], 0.5F);
    }
    for (const Page p : {Page::A, Page::B, Page::C}) EXPECT_EQ(painted_count(s, s.title(p)), 1U) << s.title(p);
    for (const auto& [text, at] : painted_texts(s)) EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
  }
}

TEST(TabsStripTooltip, ACutTabShowsItsWholeTextAsATip) {
  Scene s;
  s.mode = StripMode::Overflow;
  s.setting.width = 120.0F;
  s.chosen = Page::C;
  s.frame();
  s.frame();
  const gui::Rect chosen = s.last->tabs.back().second;
  // A tip is due only for a tab that is cut, so the test first makes sure that the room of 120
  // leaves the chosen tab narrower than its full width.
  ASSERT_LT(chosen.width(), s.last->layout->widths()[2] - 0.5F) << "squeezed beside the chosen tab";
  s.frame({gui::event::PointerMoved{chosen.center()}});
  // The pointer rests for 0.7 seconds in two steps, and the last step runs one more frame without
  // moving the clock.
  for (const double step : {0.1, 0.6, 0.0}) {
    s.h.advance(step);
    s.frame();
  }
  // The tip is looked up by an id built from the strip's id, the word "key" and the hash of the
  // page's item word. It has to follow the strip's own way of naming its tabs, or the lookup finds
  // nothing.
  const gui::Id tab = ID.with(std::string_view("key")).with(tovrin_ui_contract::contract::items::key_hash(
      tovrin_ui_contract::contract::items::item_word(Page::C)));
  const auto e = tovrin_ui_contract::runtime::overlay::entry(s.h.ctx(), tovrin_ui_contract::contract::tooltip::tip_layer_id(tab));
  EXPECT_TRUE(e && !e->exiting);
}

// A tab shown at its full width shows its text whole: hovering it long shows no tip, whatever
// the mode and look.
TEST(TabsStripTooltip, AWholeTabShowsNoTip) {
  struct Case {
    const char* what;
    StripMode mode;
    TabLook look;
    std::optional<Page> chosen;
  };
  const std::vector<Case> cases{
      {"overflow", StripMode::Overflow, TabLook::Plain, Page::B},
      {"overflow pill", StripMode::Overflow, TabLook::Pill, Page::B},
      {"overflow filled", StripMode::Overflow, TabLook::Filled, Page::B},
      {"overflow, nothing chosen", StripMode::Overflow, TabLook::Plain, std::nullopt},
      {"closable", StripMode::Closable, TabLook::Plain, Page::B},
      {"whole", StripMode::Whole, TabLook::Plain, Page::B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.mode = c.mode;
    s.chosen = c.chosen;
    s.set = [&](Strip& strip) { strip.look = c.look; };
    s.frame();
    s.frame();
    ASSERT_EQ(s.last->tabs.size(), 3U) << "every tab fits";
    // Iterates over a copy, because the frames inside the loop replace the last output whose tabs
    // are being walked.
    for (const auto& [key, rect] : std::vector(s.last->tabs.begin(), s.last->tabs.end())) {
      const std::size_t at = *s.source.index_of(key);
      ASSERT_NEAR(rect.width(), s.last->layout->widths()[at], 0.5F) << "shown whole";
      s.frame({gui::event::PointerMoved{rect.center()}});
      for (const double step : {0.1, 0.6, 0.0}) {
        s.h.advance(step);
        s.frame();
      }
      const gui::Id tab = ID.with(std::string_view("key")).with(tovrin_ui_contract::contract::items::key_hash(
          tovrin_ui_contract::contract::items::item_word(key)));
      const auto e =
          tovrin_ui_contract::runtime::overlay::entry(s.h.ctx(), tovrin_ui_contract::contract::tooltip::tip_layer_id(tab));
      // A tip that is already leaving passes as none. A wrong id would also find no entry, so this
      // check leans on the test above, where the same id does find the tip of a cut tab.
      EXPECT_FALSE(e && !e->exiting) << "tab " << at;
    }
  }
}

TEST(TabsStripLook, EndControlsTheMoreTabsControlAndTheUnderline) {
  auto surface = gui::headless::Surface::create(400, 40);
  ASSERT_TRUE(surface) << surface.error();
  EndScene s;
  s.mode = StripMode::WholeFading;
  // Eight tabs beside three ends in 384 points bring up the overflow control, and choosing B adds
  // the underline, so one picture covers all three. The strip stays narrower than the 400 points
  // of the surface.
  s.source = pages(8);
  s.setting.width = 384.0F;
  s.chosen = Page::B;
  gui::ColorImage image;
  // Every frame is rendered: the first ones upload the glyph atlas.
  for (int i = 0; i < 4; ++i) {
    s.frame();
    image = surface->render(s.full, gui::Color32{196, 204, 214, 255});
  }
  golden::expect_matches_golden(image, "tabs_strip_ends");
}

}  // namespace
}  // namespace strip_parts_test
