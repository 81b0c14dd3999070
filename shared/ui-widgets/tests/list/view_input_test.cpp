// The list view's input end to end in headless frames: the wheel, clicks with modifiers, secondary
// and middle presses, cancelled presses, the keyboard and type-ahead, hovering, the toggle sweep and
// inline rename, over a list of fifty items in multiple mode.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/view.hpp"

namespace view_input_test {
namespace {

using tovrin_behavior::value::CancelReason;

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;
using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;

struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::vector<bool> off{};  // disabled rows
  std::vector<bool> on{};   // the toggles of the first column, when there is one
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  bool enabled(std::size_t i) const override { return i >= off.size() || !off[i]; }
  std::optional<bool> toggled(std::size_t i, std::size_t column) const override {
    if (column != 0 || i >= on.size()) return std::nullopt;
    return on[i];
  }
  bool toggle_enabled(std::size_t i, std::size_t column) const override { return column == 0 && enabled(i); }
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(names[i]); }
};

Names fifty() {
  Names n;
  // Twenty-six first letters; rows 1 and 27 begin with b, row 27 with "be".
  for (int i = 0; i < 50; ++i) {
    std::string name(1, static_cast<char>('a' + i % 26));
    n.names.push_back(name + (i == 27 ? "eta " : " item ") + std::to_string(i));
  }
  return n;
}

const gui::Id ID = gui::Id::make("view_input_test").with("list");

struct Scene {
  tovrin_ui_testing::Harness h;
  Names items = fifty();
  std::function<void(ListT&)> set{};
  std::function<row::ListRow(std::size_t)> make{};  // the row of a key, when not its plain name
  std::optional<ListT::Response> last{};
  bool modal_above = false;  // a modal layer over the list, as a dialog sets it

  ListT::Response frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          if (modal_above) ctx.set_modal_layer(gui::LayerId{gui::Order::Foreground, gui::Id::make("view_input_test.modal")});
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list;
            list = std::move(list).id(ID);
            list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
            list.props.max_rows = 10;
            if (set) set(list);
            last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return make ? make(k) : row::ListRow(view::Label::shared(items.names[k]));
            });
          });
        },
        std::move(events));
    return *last;
  }
  // Where row k is shown, for lists whose rows do not start at the top (a header above them).
  gui::Rect shown(std::size_t k) const {
    for (const auto& r : last->out.shown) {
      if (r.key == k) return r.rect;
    }
    ADD_FAILURE() << "row " << k << " is not shown";
    return {};
  }

  // The centre of row `i` as shown (no scrolling).
  gui::Pos2 row(std::size_t i) const {
    const gui::Rect r = last->rect();
    return {r.center().x, r.min.y + (static_cast<float>(i) + 0.5F) * 21.0F};
  }
  // A press and its release; the toolkit hands the release to the next frame, whose events join.
  ListT::Response click(std::size_t i, gui::Modifiers m = {}, int times = 1) {
    std::optional<ListT::Response> out;
    const auto join = [&](ListT::Response r) {
      if (!out) {
        out = std::move(r);
      } else {
        for (auto& e : r.out.events) out->out.events.push_back(std::move(e));
      }
    };
    for (int t = 0; t < times; ++t) {
      join(frame({gui::event::PointerMoved{row(i)}, gui::event::PointerButton{row(i), gui::PointerButton::Primary, true, m},
                  gui::event::PointerButton{row(i), gui::PointerButton::Primary, false, m}}));
      join(frame());
    }
    return std::move(*out);
  }
  // A click at a point: the press and release, and the frame the release reaches.
  ListT::Response click_at(gui::Pos2 at, int times = 1) {
    std::optional<ListT::Response> out;
    for (int t = 0; t < times; ++t) {
      auto r = frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}},
                      gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
      if (!out) {
        out = std::move(r);
      } else {
        for (auto& e : r.out.events) out->out.events.push_back(std::move(e));
      }
      for (auto& e : frame().out.events) out->out.events.push_back(std::move(e));
    }
    return std::move(*out);
  }
  ListT::Response key(gui::Key k, gui::Modifiers m = {}) {
    return frame({gui::event::Key{k, std::nullopt, true, false, m}, gui::event::Key{k, std::nullopt, false, false, m}});
  }
  ListT::Response type(std::string text) { return frame({gui::event::Text{std::move(text)}}); }
  std::vector<std::size_t> selected() {
    std::vector<std::size_t> keys;
    for (const auto& e : last->events()) {
      if (const auto* c = e.as<Event::SelectionChanged>()) keys = c->now.keys;
    }
    return keys;
  }
};

// What a response reports, as short words: "sel 1 2", "lead 3", "current 3", "act 3", "again 3".
std::vector<std::string> said(const ListT::Response& r) {
  std::vector<std::string> out;
  for (const auto& e : r.events()) {
    if (const auto* c = e.as<Event::SelectionChanged>()) {
      std::string w = "sel";
      for (const auto k : c->now.keys) w += " " + std::to_string(k);
      out.push_back(w);
    } else if (const auto* l = e.as<Event::LeadMoved>()) {
      out.push_back("lead " + std::to_string(l->key));
    } else if (const auto* cc = e.as<Event::CurrentChanged>()) {
      out.push_back("current " + std::to_string(cc->key));
    } else if (const auto* a = e.as<Event::Activated>()) {
      out.push_back("act " + std::to_string(a->key));
    } else if (const auto* d = e.as<Event::DisabledActivated>()) {
      out.push_back("disabled " + std::to_string(d->key));
    } else if (const auto* p = e.as<Event::PickedAgain>()) {
      out.push_back("again " + std::to_string(p->key));
    } else if (const auto* d = e.as<Event::DeletePressed>()) {
      std::string w = "delete";
      for (const auto k : d->keys) w += " " + std::to_string(k);
      out.push_back(w);
    } else if (const auto* m = e.as<Event::MenuRequested>()) {
      out.push_back("menu " + std::to_string(m->request.key));
    } else if (const auto* ip = e.as<Event::ItemPressed>()) {
      out.push_back("pressed " + std::to_string(ip->key));
    } else if (e.as<Event::EmptyMenuPressed>() != nullptr) {
      out.push_back("empty menu");
    } else if (e.as<Event::EmptyDoublePressed>() != nullptr) {
      out.push_back("empty double");
    }
  }
  return out;
}

// The toolkit's negative delta scrolls toward the end: a list at its top must take it (it once
// reported its room the wrong way round and no wheel reached it).
TEST(ListInput, TheWheelScrollsTheRowsBothWays) {
  Scene s;
  s.frame();
  const auto top = s.frame();
  ASSERT_EQ(top.visible.first, 0U);
  const gui::Rect r = top.rect();
  const gui::Pos2 inside{r.center().x, r.min.y + 20.0F};
  const auto wheel = [&](float dy) {
    s.frame({gui::event::PointerMoved{inside}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, dy}}});
    return s.frame();
  };
  const auto down = wheel(-210.0F);
  EXPECT_EQ(down.visible.first, 10U) << "rows of 21 points";
  const auto far = wheel(-5000.0F);
  EXPECT_EQ(far.visible, (std::pair<std::size_t, std::size_t>{40, 50})) << "clamped at the last row";
  const auto back = wheel(5000.0F);
  EXPECT_EQ(back.visible.first, 0U);
}

// A pinch or zoom gesture over a list that scrolls itself is the caller's to act on; a list whose
// enclosing area scrolls leaves the wheel, and so the zoom, to that area.
TEST(ListInput, AZoomOverTheRowsIsReportedWithItsFactor) {
  struct Case {
    const char* name;
    bool own_scroll;
    float factor;
    std::optional<float> raised;
  };
  const Case cases[] = {
      {"zoom in", true, 1.25F, 1.25F},
      {"zoom out", true, 0.5F, 0.5F},
      {"no zoom", true, 1.0F, std::nullopt},
      {"a list that does not scroll itself", false, 1.25F, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.set = [&](ListT& l) {
      if (c.own_scroll) return;
      l.props.no_own_scroll = true;
      l.props.max_rows.reset();
    };
    s.frame();
    const gui::Rect r = s.frame().rect();
    const gui::Pos2 inside{r.center().x, r.min.y + 20.0F};
    s.frame({gui::event::PointerMoved{inside}});
    std::vector<float> zooms;
    const auto zoomed = s.frame({gui::event::Zoom{c.factor}});
    for (const auto& e : zoomed.events()) {
      if (const auto* z = e.as<Event::Zoomed>()) {
        zooms.push_back(z->factor);
        EXPECT_TRUE(r.contains(z->pos)) << "at the pointer";
      }
    }
    const auto next = s.frame();
    for (const auto& e : next.events()) EXPECT_EQ(e.as<Event::Zoomed>(), nullptr) << "once, in its own pass";
    if (c.raised) {
      EXPECT_EQ(zooms, std::vector<float>{*c.raised});
    } else {
      EXPECT_TRUE(zooms.empty());
    }
  }
}

TEST(ListInput, ClicksChooseWithShiftAndCommand) {
  Scene s;
  s.frame();
  s.frame();
  // A plain press on an unchosen item chooses it at the click.
  EXPECT_EQ(said(s.click(2)), (std::vector<std::string>{"lead 2", "sel 2"}));
  EXPECT_EQ(said(s.click(5, gui::Modifiers::shift_only())), (std::vector<std::string>{"sel 2 3 4 5", "lead 5"}));
  EXPECT_EQ(said(s.click(8, gui::Modifiers::command_only())), (std::vector<std::string>{"sel 2 3 4 5 8", "lead 8"}));
  EXPECT_EQ(said(s.click(3, gui::Modifiers::command_only())), (std::vector<std::string>{"sel 2 4 5 8", "lead 3"}));
  // A plain click on a chosen item keeps the selection until the click, then chooses it alone.
  EXPECT_EQ(said(s.click(4)), (std::vector<std::string>{"lead 4", "sel 4"}));
  // The same click again (later than a double press) changes nothing and tells the caller it
  // picked the item again.
  // Resting on the lead meanwhile announced it.
  s.h.advance(1.0);
  EXPECT_EQ(said(s.click(4)), (std::vector<std::string>{"lead 4", "current 4", "again 4"}));
  // A double press activates.
  s.h.advance(1.0);
  const auto twice = said(s.click(6, {}, 2));
  EXPECT_NE(std::find(twice.begin(), twice.end(), "act 6"), twice.end());
  // A press below the rows is no press on an item.
  s.frame({gui::event::PointerMoved{{s.row(0).x, s.last->rect().max.y + 40.0F}}});
}

// A press meant for a dialog over the rows is not the list's: it once opened the row behind a
// prompt's button.
TEST(ListInput, RowsUnderAModalLayerTakeNoPress) {
  Scene s;
  s.set = [](ListT& list) { list.props.activate_on_click = true; };
  s.frame();
  s.frame();
  s.modal_above = true;
  EXPECT_EQ(said(s.click(2)), std::vector<std::string>{});
  s.modal_above = false;
  s.frame();
  const auto words = said(s.click(2));
  EXPECT_NE(std::find(words.begin(), words.end(), "act 2"), words.end()) << testing::PrintToString(words);
}

std::string first(const std::vector<std::string>& words) { return words.empty() ? "nothing" : words.front(); }

TEST(ListInput, KeysMoveChooseAndActivate) {
  Scene s;
  s.items.off.assign(50, false);
  s.items.off[4] = true;
  s.frame();
  s.frame();
  s.click(1);
  // Focus comes with the click; arrows move the lead and the selection follows.
  EXPECT_EQ(said(s.key(gui::Key::ArrowDown)), (std::vector<std::string>{"lead 2", "current 2", "sel 2"}));
  EXPECT_EQ(said(s.key(gui::Key::ArrowDown, gui::Modifiers::shift_only())),
            (std::vector<std::string>{"lead 3", "current 3", "sel 2 3"}));
  // Down skips the disabled row.
  EXPECT_EQ(said(s.key(gui::Key::ArrowDown)), (std::vector<std::string>{"lead 5", "current 5", "sel 5"}));
  // Page Down: ten rows of 21 points in view give a page of 9.
  EXPECT_EQ(first(said(s.key(gui::Key::PageDown))), "lead 14");
  EXPECT_EQ(first(said(s.key(gui::Key::End))), "lead 49");
  EXPECT_TRUE(said(s.key(gui::Key::ArrowDown)).empty()) << "down on the last item does nothing";
  EXPECT_EQ(first(said(s.key(gui::Key::Home))), "lead 0");
  // Enter activates the lead (Home chose it); Escape clears a selection and then falls through.
  EXPECT_EQ(said(s.key(gui::Key::Enter)), (std::vector<std::string>{"act 0"}));
  EXPECT_EQ(said(s.key(gui::Key::Escape)), (std::vector<std::string>{"sel"}));
  EXPECT_TRUE(said(s.key(gui::Key::Escape)).empty());
}

// Space, Control-Space, the delete keys and typed text reach a focused list through the real key
// routing (they once stopped short of it: only a text entry's stop asked for them).
TEST(ListInput, AFocusedListTakesSpaceTypedTextAndDelete) {
  Scene s;
  s.set = [](ListT& l) { l.props.delete_keys = true; };
  s.frame();
  s.frame();
  s.click(1);
  EXPECT_EQ(said(s.key(gui::Key::Space)), (std::vector<std::string>{"sel"})) << "Space unchooses the lead";
  EXPECT_EQ(said(s.key(gui::Key::Space)), (std::vector<std::string>{"sel 1"}));
  EXPECT_EQ(first(said(s.key(gui::Key::ArrowDown, gui::Modifiers::shift_only()))), "lead 2");
  // Control-Space flips the lead in and out of the selection.
  gui::Modifiers control;
  control.ctrl = true;
  EXPECT_EQ(said(s.key(gui::Key::Space, control)), (std::vector<std::string>{"sel 1"}));
  EXPECT_EQ(said(s.key(gui::Key::Space, control)), (std::vector<std::string>{"sel 1 2"}));
  EXPECT_EQ(said(s.key(gui::Key::Delete)), (std::vector<std::string>{"delete 1 2"}));
  EXPECT_EQ(said(s.key(gui::Key::Backspace)), (std::vector<std::string>{"delete 1 2"}));
  // Type-ahead: "be" goes past "b item 1" to "beta 27".
  EXPECT_EQ(said(s.type("be")), (std::vector<std::string>{"lead 27", "current 27", "sel 27"}));
}

// Type-ahead over the fifty rows, each step typed `after` seconds after the one before: a repeated
// letter walks on from the lead to the next item with it, a longer prefix keeps the lead while it
// still matches, and a pause over a second starts a new search. Rows 1 and 27 begin with "b" (27
// with "be"), row 30 with "e".
TEST(ListInput, TypeAheadWalksOnRepeatsExtendsPrefixesAndStartsOverAfterAPause) {
  struct Step {
    double after;
    const char* typed;
    const char* lead;  // the lead after it
  };
  const Step steps[] = {
      {0.0, "b", "lead 1"},  {0.3, "b", "lead 27"}, {0.3, "b", "lead 1"},  // "bb", "bbb" walk on, wrapping
      {1.5, "b", "lead 1"},                                                  // a new "b": the lead still begins with it
      {0.2, "e", "lead 27"},                                                 // "be"
      {0.2, "e", "lead 27"},                                                 // "bee" begins no item
      {1.5, "e", "lead 30"},                                                 // a new "e", from the lead on
  };
  Scene s;
  s.frame();
  s.frame();
  s.click(0);
  s.h.advance(2.0);
  std::string lead = "lead 0";
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "+" << step.after << " " << step.typed);
    s.h.advance(step.after);
    for (const auto& w : said(s.type(step.typed))) {
      if (w.starts_with("lead")) lead = w;
    }
    EXPECT_EQ(lead, step.lead);
  }
}

// With `hover_lead` the lead follows the pointer over the rows without announcing it (the second
// kind also chooses the row); once the pointer rests 0.6 s on the lead it is announced, once.
TEST(ListInput, TheLeadFollowsTheHoveringPointerAndIsAnnouncedOnceAfterARest) {
  using HoverLead = contract::collection::props::HoverLead;
  struct Case {
    const char* name;
    HoverLead kind;
    std::vector<std::string> moved;
    int announced;
  };
  const Case cases[] = {
      {"off", HoverLead::Off, {}, 0},
      {"the lead follows", HoverLead::Lead, {"lead 3"}, 1},
      {"the selection follows too", HoverLead::Selection, {"lead 3", "sel 3"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.set = [&](ListT& l) { l.props.hover_lead = c.kind; };
    s.frame();
    s.frame();
    EXPECT_EQ(said(s.frame({gui::event::PointerMoved{s.row(3)}})), c.moved);
    s.h.advance(0.3);
    EXPECT_TRUE(said(s.frame()).empty()) << "not announced before the rest";
    int announced = 0;
    for (int i = 0; i < 8; ++i) {
      s.h.advance(0.1);
      for (const auto& w : said(s.frame())) {
        EXPECT_EQ(w, "current 3");
        announced += w == "current 3" ? 1 : 0;
      }
    }
    EXPECT_EQ(announced, c.announced);
  }
}

// Presses other than a plain primary click, over five rows in room for eight (what they do to the
// lead aside): a secondary press chooses an unchosen row (or keeps the selection when asked) and
// asks for its menu, one on the empty room asks for the room's menu; a primary double press on the
// room says so; a middle click on a row chooses it and reports it unless middle scrolling takes
// it; a press outside the rows does nothing.
TEST(ListInput, SecondaryMiddleAndEmptyRoomPressesReportWhatTheyHit) {
  enum class At { Row2, Room, AboveTheList };
  struct Case {
    const char* name;
    gui::PointerButton button;
    At at;
    int presses;
    std::function<void(ListT&)> set;
    std::vector<std::string> said;
  };
  const auto keeps = [](ListT& l) { l.props.secondary_keeps_selection = true; };
  const auto middle_scrolls = [](ListT& l) { l.props.middle_scroll = true; };
  const Case cases[] = {
      {"a secondary press chooses the row and asks for its menu", gui::PointerButton::Secondary, At::Row2, 1, {},
       {"sel 2", "menu 2"}},
      {"one that keeps the selection only asks", gui::PointerButton::Secondary, At::Row2, 1, keeps, {"menu 2"}},
      {"a secondary press on the room", gui::PointerButton::Secondary, At::Room, 1, {}, {"empty menu"}},
      {"a double press on the room", gui::PointerButton::Primary, At::Room, 2, {}, {"empty double"}},
      {"a single press on the room", gui::PointerButton::Primary, At::Room, 1, {}, {}},
      {"a middle click on a row", gui::PointerButton::Middle, At::Row2, 1, {}, {"sel 2", "pressed 2"}},
      {"a middle click that starts scrolling", gui::PointerButton::Middle, At::Row2, 1, middle_scrolls, {}},
      {"a press above the list", gui::PointerButton::Primary, At::AboveTheList, 1, {}, {}},
      {"a secondary press above the list", gui::PointerButton::Secondary, At::AboveTheList, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.items.names.resize(5);
    s.set = [&](ListT& l) {
      l.props.min_rows = 8;
      if (c.set) c.set(l);
    };
    s.frame();
    s.frame();
    const gui::Rect list = s.last->rect();
    ASSERT_GT(list.height(), 7.0F * 21.0F) << "room below the rows";
    const gui::Pos2 at = c.at == At::Row2 ? s.row(2) : c.at == At::Room ? s.row(6) : gui::Pos2{list.center().x, list.min.y - 10.0F};
    s.frame({gui::event::PointerMoved{at}});
    std::vector<std::string> words;
    for (int i = 0; i < c.presses; ++i) {
      for (auto& w : said(s.frame({gui::event::PointerButton{at, c.button, true, {}}, gui::event::PointerButton{at, c.button, false, {}}}))) {
        words.push_back(std::move(w));
      }
    }
    for (auto& w : said(s.frame())) words.push_back(std::move(w));
    std::erase_if(words, [](const std::string& w) { return w.starts_with("lead") || w.starts_with("current"); });
    EXPECT_EQ(words, c.said);
  }
}

// A press the platform cancels while it is held (a touch cancel): what the press armed for its
// release (choosing a chosen row alone at the click, activating at the click) never follows.
TEST(ListInput, ACancelledPressClearsWhatItArmedForItsRelease) {
  struct Case {
    const char* name;
    bool activates;  // `activate_on_click`
    bool cancelled;
    std::vector<std::string> at_release;
  };
  const Case cases[] = {
      {"a press on a chosen row chooses it alone at the click", false, false, {"sel 4"}},
      {"cancelled, it keeps the selection", false, true, {}},
      {"a press that activates at the click", true, false, {"act 4", "sel 4"}},
      {"cancelled, it activates nothing", true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.set = [&](ListT& l) { l.props.activate_on_click = c.activates; };
    s.frame();
    s.frame();
    s.click(2);
    s.click(4, gui::Modifiers::command_only());
    s.h.advance(1.0);
    const gui::Pos2 at = s.row(4);
    s.frame({gui::event::PointerMoved{at}});
    std::vector<std::string> pressed = said(s.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}}));
    std::erase_if(pressed, [](const std::string& w) { return w.starts_with("lead") || w.starts_with("current"); });
    EXPECT_EQ(pressed, std::vector<std::string>{}) << "a press on a chosen row keeps the selection until the click";
    if (c.cancelled) {
      s.frame({gui::event::Touch{0, 1, gui::TouchPhase::Cancel, at, std::nullopt}});
      s.frame();
    }
    std::vector<std::string> words = said(s.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}}));
    for (auto& w : said(s.frame())) words.push_back(std::move(w));
    std::erase_if(words, [](const std::string& w) { return w.starts_with("lead") || w.starts_with("current"); });
    EXPECT_EQ(words, c.at_release);
  }
}

// A press on a sweepable toggle cell flips it, and dragging down across the rows below sets each
// crossed toggle to the first flip's value; their edits are raised only at the release, in crossing
// order, and a row already at that value is skipped.
TEST(ListInput, SweepingAToggleColumnSetsTheCrossedRowsAtTheRelease) {
  namespace cols = contract::collection::columns;
  const auto shown_key = cols::ColumnKey::named("shown");
  Scene s;
  s.items.on.assign(50, false);
  s.items.on[3] = true;
  s.set = [&](ListT& l) {
    cols::ColumnSpec toggle;
    toggle.key = shown_key;
    toggle.title = contract::props::Label::text("Shown");
    toggle.width_kind = cols::ColumnSpec::FIXED;
    toggle.width_value = 24.0F;
    toggle.toggle = cols::ToggleColumn{.sweep = true};
    cols::ColumnSpec name;
    name.key = cols::ColumnKey::named("name");
    name.title = contract::props::Label::text("Name");
    name.width_kind = cols::ColumnSpec::FILL;
    name.width_value = 1.0F;
    l.props.columns = {toggle, name};
    l.props.show_header = true;
  };
  s.make = [&](std::size_t k) {
    row::ToggleCell cell;
    cell.kind = row::ToggleCell::Visibility{};
    cell.column = shown_key;
    cell.follows_row = true;
    cell.state = s.items.on[k] ? row::ToggleCell::Shown::Checked : row::ToggleCell::Shown::Unchecked;
    return row::ListRow(view::Label::shared(s.items.names[k])).toggles(std::move(cell));
  };
  s.frame();
  s.frame();
  const auto cell = [&](std::size_t k) {
    const gui::Rect r = s.shown(k);
    return gui::Pos2{r.min.x + 12.0F, r.center().y};
  };
  using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::ToggleEdit<std::size_t>>;
  const auto set_toggles = [](const ListT::Response& r) {
    std::vector<std::string> out;
    for (const auto& e : r.events()) {
      const auto* t = e.as<Event::Toggle>();
      if (t == nullptr) continue;
      if (const auto* set = std::get_if<Edit::Set>(&t->edit.kind)) {
        out.push_back(std::to_string(set->value->key) + (set->value->on ? " on" : " off"));
      } else if (const auto* c = std::get_if<Edit::Commit>(&t->edit.kind)) {
        out.push_back(std::to_string(c->value->key) + (c->value->on ? " on" : " off"));
      }
    }
    return out;
  };
  const gui::Pos2 from = cell(1);
  const gui::Pos2 to = cell(5);
  s.frame({gui::event::PointerMoved{from}});
  std::vector<std::string> before_release = set_toggles(s.frame({gui::event::PointerButton{from, gui::PointerButton::Primary, true, {}}}));
  for (int i = 1; i <= 4; ++i) {
    const float t = static_cast<float>(i) / 4.0F;
    for (auto& w : set_toggles(s.frame({gui::event::PointerMoved{{from.x, from.y + (to.y - from.y) * t}}}))) {
      before_release.push_back(std::move(w));
    }
  }
  EXPECT_TRUE(before_release.empty()) << testing::PrintToString(before_release);
  std::vector<std::string> released = set_toggles(s.frame({gui::event::PointerButton{to, gui::PointerButton::Primary, false, {}}}));
  for (auto& w : set_toggles(s.frame())) released.push_back(std::move(w));
  EXPECT_EQ(released, (std::vector<std::string>{"1 on", "2 on", "4 on", "5 on"}));
}

// A filter that empties the list and then shows fewer items must not leave the lead's remembered
// row past the source: a shift-click then reads only rows the source holds (ASan watches).
TEST(ListInput, AStaleLeadAfterAFilterIsNeverUsedAsARow) {
  Scene s;
  s.items.names.clear();
  for (int i = 0; i < 100; ++i) s.items.names.push_back("item " + std::to_string(i));
  view::Selection<std::size_t> bound;
  bound.keys = {80};
  bound.anchor = 80;
  bound.focus = 80;
  std::string search;
  s.set = [&](ListT& l) {
    l.selection = contract::values::Bind<view::Selection<std::size_t>>::value(bound);
    if (search.empty()) return;
    view::Filter<std::size_t> f;
    f.search = search;
    f.texts = [&](const std::size_t& k) { return std::vector<view::Label>{view::Label::shared(s.items.names[k])}; };
    l.filter = std::move(f);
  };
  s.frame();
  s.frame();
  search = "nothing like it";
  s.frame();
  s.frame();
  search = "item 1";  // item 1 and items 10 to 19
  s.frame();
  s.frame();
  const auto r = s.click(3, gui::Modifiers::shift_only());
  std::vector<std::size_t> keys;
  for (const auto& e : r.events()) {
    if (const auto* c = e.as<Event::SelectionChanged>()) keys = c->now.keys;
  }
  // The anchor (80) is filtered out and the remembered row is gone: the range starts at a row the
  // source holds and ends at the pressed one.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), 12U);
  for (const auto k : keys) EXPECT_TRUE(k == 1 || (k >= 10 && k <= 19)) << k;
}

// The rename's edits as short words: "begin 3 d item 3", "commit 3 new", "cancel 3 2".
struct Renames {
  std::vector<std::string> said{};
  void keep(const ListT::Response& r) {
    using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::Rename<std::size_t>>;
    for (const auto& e : r.events()) {
      const auto* rn = e.as<Event::RenameEdit>();
      if (rn == nullptr) continue;
      if (const auto* b = std::get_if<Edit::Begin>(&rn->edit.kind)) {
        said.push_back("begin " + std::to_string(b->start->key) + " " + b->start->text);
      } else if (const auto* c = std::get_if<Edit::Commit>(&rn->edit.kind)) {
        said.push_back("commit " + std::to_string(c->value->key) + " " + c->value->text);
      } else if (const auto* x = std::get_if<Edit::Cancel>(&rn->edit.kind)) {
        const auto* back = std::get_if<Edit::BackTo>(&x->restore);
        said.push_back("cancel " + std::to_string(back != nullptr ? back->value.key : 999) + " " +
                       std::to_string(static_cast<int>(x->reason)) + (back != nullptr ? " " + back->value.text : ""));
      } else {
        said.push_back("other");
      }
    }
  }
};

TEST(ListRename, F2TypingAndEnterCommitOnce) {
  Scene s;
  s.set = [](ListT& l) { l.props.renamable = true; };
  s.frame();
  s.frame();
  Renames r;
  const auto settle = [&] {
    for (int i = 0; i < 3; ++i) r.keep(s.frame());
  };
  r.keep(s.click(3));
  r.keep(s.key(gui::Key::F2));
  settle();
  r.keep(s.type("new"));
  settle();
  r.keep(s.key(gui::Key::Enter));
  settle();
  EXPECT_EQ(r.said, (std::vector<std::string>{"begin 3 d item 3", "commit 3 new"}));
}

// Typing arrives a key at a time in a real window: every key after the first adds to the name.
TEST(ListRename, KeysTypedInSeparatePassesAllReachTheName) {
  Scene s;
  s.set = [](ListT& l) { l.props.renamable = true; };
  s.frame();
  s.frame();
  Renames r;
  r.keep(s.click(3));
  r.keep(s.key(gui::Key::F2));
  for (int i = 0; i < 3; ++i) r.keep(s.frame());
  for (const char* c : {"n", "e", "w"}) {
    r.keep(s.type(c));
    r.keep(s.frame());
  }
  r.keep(s.key(gui::Key::Enter));
  for (int i = 0; i < 3; ++i) r.keep(s.frame());
  EXPECT_EQ(r.said, (std::vector<std::string>{"begin 3 d item 3", "commit 3 new"}));
}

// A slow second click on the label of the only chosen item renames it 0.3 s after the click; a
// double press in that time activates instead, and a click beside the label starts nothing.
TEST(ListRename, ASlowSecondClickOnTheLabelRenames) {
  enum class Second { Slow, Double, OffLabel };
  for (const Second second : {Second::Slow, Second::Double, Second::OffLabel}) {
    SCOPED_TRACE(static_cast<int>(second));
    Scene s;
    s.set = [](ListT& l) {
      l.props.renamable = true;
      l.props.slow_click_renames = true;
    };
    s.frame();
    s.frame();
    Renames r;
    r.keep(s.click(3));
    s.h.advance(1.0);
    const gui::Rect list = s.last->rect();
    const gui::Pos2 on_label{list.min.x + 12.0F, s.row(3).y};
    const gui::Pos2 beside{list.min.x + 1.0F, s.row(3).y};  // the row's margin before its label
    std::vector<std::string> words;
    const auto keep = [&](const ListT::Response& out) {
      r.keep(out);
      for (auto& w : said(out)) words.push_back(std::move(w));
    };
    keep(s.click_at(second == Second::OffLabel ? beside : on_label, second == Second::Double ? 2 : 1));
    EXPECT_TRUE(r.said.empty()) << "nothing before 0.3 s";
    s.h.advance(0.2);
    keep(s.frame());
    EXPECT_TRUE(r.said.empty()) << "nothing before 0.3 s";
    s.h.advance(0.2);
    for (int i = 0; i < 3; ++i) keep(s.frame());
    const bool activated = std::find(words.begin(), words.end(), "act 3") != words.end();
    if (second == Second::Slow) {
      EXPECT_EQ(r.said, (std::vector<std::string>{"begin 3 d item 3"}));
      EXPECT_FALSE(activated);
    } else {
      EXPECT_TRUE(r.said.empty());
      EXPECT_EQ(activated, second == Second::Double);
    }
  }
}

// After a commit by Enter the focus is back on the list, so F2 starts the next rename; Escape
// cancels it, and the item leaving the source cancels it.
TEST(ListRename, AfterACommitEscapeAndRemovalEndTheRename) {
  Scene s;
  s.set = [](ListT& l) { l.props.renamable = true; };
  s.frame();
  s.frame();
  Renames r;
  const auto settle = [&] {
    for (int i = 0; i < 3; ++i) r.keep(s.frame());
  };
  r.keep(s.click(3));
  r.keep(s.key(gui::Key::F2));
  settle();
  r.keep(s.type("new"));
  settle();
  r.keep(s.key(gui::Key::Enter));
  settle();

  // Escape with nothing typed, and with typed text: both cancel with reason 2.
  for (const bool typed : {false, true}) {
    r.said.clear();
    r.keep(s.key(gui::Key::F2));
    settle();
    if (typed) {
      r.keep(s.type("x"));
      settle();
    }
    r.keep(s.key(gui::Key::Escape));
    settle();
    ASSERT_EQ(r.said.size(), 2U) << typed;
    EXPECT_EQ(r.said[1].rfind("cancel 3 2", 0), 0U) << r.said[1];
  }

  // The item under rename leaving the source cancels with reason 4, with the text typed so far.
  r.said.clear();
  r.keep(s.key(gui::Key::F2));
  settle();
  r.keep(s.type("zz"));
  settle();
  s.items.names.resize(3);
  settle();
  EXPECT_EQ(r.said, (std::vector<std::string>{"begin 3 d item 3", "cancel 3 4 zz"}));
}

// Tab in the rename editor with nothing typed cancels the rename and begins the next item's.
TEST(ListRename, TabWithoutAnEditHandsTheRenameToTheNextItem) {
  Scene s;
  s.set = [](ListT& l) { l.props.renamable = true; };
  s.frame();
  s.frame();
  Renames r;
  const auto settle = [&] {
    for (int i = 0; i < 3; ++i) r.keep(s.frame());
  };
  r.keep(s.click(3));
  r.keep(s.key(gui::Key::F2));
  settle();
  r.keep(s.key(gui::Key::Tab));
  settle();
  EXPECT_EQ(r.said, (std::vector<std::string>{"begin 3 d item 3", "cancel 3 3 d item 3", "begin 4 e item 4"}));
}

// How a rename of row 3 (or of the last row) ends without a commit: a click on another row once the
// editor had the focus cancels with reason 3; Tab on the last row cancels with reason 3 and starts
// no other; Tab skips the rows `rename_permission` refuses; Enter with nothing typed commits
// nothing. Each but the click hands the focus back to the list, so F2 renames again.
TEST(ListRename, EndsWithoutACommit) {
  enum class End { ClickElsewhere, TabOnTheLast, TabPastARefusedRow, EnterUntyped };
  struct Case {
    const char* name;
    End end;
    std::vector<std::string> said;
    bool f2_again;
  };
  const Case cases[] = {
      {"a click on another row", End::ClickElsewhere, {"begin 3 d item 3", "cancel 3 3 d item 3"}, false},
      {"Tab on the last row", End::TabOnTheLast, {"begin 49 x item 49", "cancel 49 3 x item 49"}, true},
      {"Tab past a refused row", End::TabPastARefusedRow,
       {"begin 3 d item 3", "cancel 3 3 d item 3", "begin 5 f item 5"}, false},
      {"Enter with nothing typed", End::EnterUntyped, {"begin 3 d item 3"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.set = [](ListT& l) {
      l.props.renamable = true;
      l.props.rename_permission = std::make_shared<const std::function<bool(std::uint64_t)>>(
          [](std::uint64_t key) { return key != 4; });
    };
    s.frame();
    s.frame();
    Renames r;
    const auto settle = [&] {
      for (int i = 0; i < 3; ++i) r.keep(s.frame());
    };
    r.keep(s.click(3));
    if (c.end == End::TabOnTheLast) r.keep(s.key(gui::Key::End));
    r.keep(s.key(gui::Key::F2));
    settle();
    switch (c.end) {
      case End::ClickElsewhere:
        s.h.advance(1.0);
        r.keep(s.click(7));
        break;
      case End::TabOnTheLast:
      case End::TabPastARefusedRow:
        r.keep(s.key(gui::Key::Tab));
        break;
      case End::EnterUntyped:
        r.keep(s.key(gui::Key::Enter));
        break;
    }
    settle();
    EXPECT_EQ(r.said, c.said);
    if (!c.f2_again) continue;
    r.said.clear();
    r.keep(s.key(gui::Key::F2));
    settle();
    ASSERT_EQ(r.said.size(), 1U) << "the list has the focus back";
    EXPECT_EQ(r.said[0].rfind("begin", 0), 0U);
  }
}

}  // namespace
}  // namespace view_input_test
