// The family card list end to end, headless, over 2,000 synthetic families in every card state:
// the keys, what a pass builds, presses on a card's ends and body, the keyboard, type-ahead, the
// context menu, drags and move chords, and the accessibility tree.

#include "panel/cards.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <tovrin_host/host.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/style/paint.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::browse::cards {
namespace card_list_test {

using Event = contract::collection::events::CollectionEvent<std::size_t, CardEvent>;

TEST(CardKeys, PositionsKeysAndTexts) {
  const std::vector<std::size_t> keys{7, 3, 7, 9};
  const std::vector<std::string> names{"a", "b", "c", "d", "e", "f", "g", "Seven", "h", "Nine"};
  const auto text = [&](std::size_t key, std::size_t) -> std::optional<ItemText> {
    if (key >= names.size() || key == 9) return std::nullopt;
    return ItemText::lent(names[key]);
  };
  const CardKeys k(keys, text);
  EXPECT_EQ(k.len(), 4U);
  EXPECT_EQ(k.key(1), 3U);
  EXPECT_EQ(k.index_of(7), 0U) << "the first of two equal keys";
  EXPECT_EQ(k.index_of(9), 3U);
  EXPECT_EQ(k.index_of(4), std::nullopt) << "a key the filter removed";
  ASSERT_TRUE(k.text(2));
  EXPECT_EQ(k.text(2)->view(), "Seven");
  EXPECT_FALSE(k.text(3)) << "no text for that key";
  EXPECT_TRUE(k.enabled(0));
  EXPECT_FALSE(k.is_section(0));
  // Earlier tests of the program leave worker threads; a bare fork beside them can hang.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)k.key(4), "index out of bounds: the len is 4 but the index is 4");
  EXPECT_DEATH((void)k.text(9), "index out of bounds");
  const std::vector<std::size_t> none;
  EXPECT_TRUE(CardKeys(none, text).is_empty());
}

// ---- The list in frames ----

struct Family {
  std::string name;
  std::string facts;
  std::size_t state = 0;
  bool curated = true;
};

// Alpha and Bravo first, then every state in turn; two Noto families far down.
std::vector<Family> families() {
  std::vector<Family> out;
  out.push_back({"Alpha", "Serif", 0, true});
  out.push_back({"Bravo", "Sans serif", 1, false});
  for (std::size_t i = 2; i < 2000; ++i) {
    std::string name = i == 1200 || i == 1500 ? "Noto Sans " + std::to_string(i) : "Family " + std::to_string(i);
    out.push_back({std::move(name), "Display", i % 7, i % 5 != 0});
  }
  return out;
}

CardData data_of(const Family& f) {
  CardData d;
  d.family = f.name;
  d.facts = f.facts;
  d.sample = "Sphinx of black quartz";
  d.sample_size = 20.0F;
  d.curated = f.curated;
  switch (f.state) {
    case 0: d.state = Available{true, false}; break;
    case 1: d.state = Available{true, true}; break;
    case 2: d.state = Running{0.426F, jobs::Kind::Install}; break;
    case 3:
      d.state = Failed{"The download was cut off."};
      d.can_retry = true;
      break;
    case 4: d.state = Installed{}; break;
    case 5: d.state = Removable{}; break;
    default: d.state = Plain{}; break;
  }
  return d;
}

const gui::Id LIST = gui::Id::make("card_list_test.list");

struct Scene {
  tovrin_ui_testing::Harness h{spec()};
  std::vector<Family> all = families();
  std::vector<std::size_t> keys;
  std::size_t built = 0;
  std::set<std::size_t> built_keys;
  std::optional<FamilyCards::Response> last;
  gui::FullOutput out;
  bool rtl = false;
  // The list's scroll bar, as wide as the theme draws it; the cards keep clear of it.
  float bar = 0.0F;

  Scene() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = true;
    for (std::size_t i = 0; i < all.size(); ++i) keys.push_back(i);
  }
  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }

  const FamilyCards::Response& frame(std::vector<gui::Event> events = {}) {
    built = 0;
    built_keys.clear();
    h.advance(0.05);
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& panel) {
            Env env = Env::of(panel);
            tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
            env.local_mut().recompute_key();
            bar = tovrin_ui_contract::style::paint::list_scroll_bar_look_of(*env.inherited().tokens->tokens)
                      .bar_thickness;
            Env::run_in(panel, env, [&](gui::Ui& ui) {
              const auto text = [&](std::size_t key, std::size_t) -> std::optional<ItemText> {
                if (key >= all.size()) return std::nullopt;
                return ItemText::lent(all[key].name);
              };
              FamilyCards list = FamilyCards().id(LIST);
              list.props.max_rows = 5;
              last = std::move(list).show_items(ui, CardKeys(keys, text), [&](std::size_t key) {
                ++built;
                built_keys.insert(key);
                // A key past the family list gets the empty card.
                return key < all.size() ? FamilyCard(data_of(all[key])) : FamilyCard(CardData{});
              });
            });
          });
        },
        std::move(events));
    return *last;
  }
  const FamilyCards::Response& settle() {
    for (int i = 0; i < 4; ++i) frame();
    return *last;
  }
  std::optional<gui::Rect> card(std::size_t key) const {
    for (const auto& row : last->out.shown) {
      if (row.key == key) return row.rect;
    }
    return std::nullopt;
  }
  // A press and its release, each in its own frame; the events of both.
  std::vector<Event> click(gui::Pos2 at, gui::PointerButton button = gui::PointerButton::Primary) {
    std::vector<Event> events;
    const auto take = [&](const FamilyCards::Response& r) { events.insert(events.end(), r.events().begin(), r.events().end()); };
    take(frame({gui::event::PointerMoved{at}}));
    take(frame({gui::event::PointerButton{at, button, true, {}}}));
    take(frame({gui::event::PointerButton{at, button, false, {}}}));
    take(frame());
    return events;
  }
  std::vector<Event> key(gui::Key k, gui::Modifiers m = {}) {
    std::vector<Event> events;
    const auto take = [&](const FamilyCards::Response& r) { events.insert(events.end(), r.events().begin(), r.events().end()); };
    take(frame({gui::event::Key{k, std::nullopt, true, false, m}, gui::event::Key{k, std::nullopt, false, false, m}}));
    take(frame());
    return events;
  }
  std::vector<Event> type(std::string text) {
    std::vector<Event> events;
    const auto take = [&](const FamilyCards::Response& r) { events.insert(events.end(), r.events().begin(), r.events().end()); };
    take(frame({gui::event::Text{std::move(text)}}));
    take(frame());
    return events;
  }
  // Where a text was painted inside a rectangle.
  std::optional<gui::Pos2> text_at(std::string_view text, gui::Rect in) const {
    for (const gui::ClippedShape& c : out.flat_shapes()) {
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley && t->galley->text == text) {
        const gui::Pos2 p{t->pos.x + 4.0F, t->pos.y + 4.0F};
        if (in.contains(p)) return p;
      }
    }
    return std::nullopt;
  }
};

// Events as short words: "card 1 install all", "act 0", "sel 0", "menu 0", "current 3", "order".
std::vector<std::string> said(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) {
    if (const auto* r = e.as<Event::Row>()) {
      std::string w = "card " + std::to_string(r->key);
      switch (r->event.kind) {
        case CardEvent::Kind::Install:
          w += r->event.choice ? (*r->event.choice ? " install all" : " install tovrin") : " install";
          break;
        case CardEvent::Kind::Preview: w += " preview"; break;
        case CardEvent::Kind::Remove: w += " remove"; break;
        case CardEvent::Kind::Retry: w += " retry"; break;
      }
      out.push_back(w);
    } else if (const auto* a = e.as<Event::Activated>()) {
      out.push_back("act " + std::to_string(a->key));
    } else if (const auto* s = e.as<Event::SelectionChanged>()) {
      std::string w = "sel";
      for (const auto k : s->now.keys) w += " " + std::to_string(k);
      out.push_back(w);
    } else if (const auto* m = e.as<Event::MenuRequested>()) {
      (void)m;
      out.push_back("menu");
    } else if (const auto* c = e.as<Event::CurrentChanged>()) {
      out.push_back("current " + std::to_string(c->key));
    } else if (e.as<Event::Reorder>() != nullptr) {
      out.push_back("order");
    }
  }
  return out;
}

std::size_t count(const std::vector<std::string>& words, std::string_view word) {
  return static_cast<std::size_t>(std::count(words.begin(), words.end(), word));
}

TEST(CardListFrame, APassBuildsTheVisibleCardsOnly) {
  Scene s;
  const auto& r = s.settle();
  EXPECT_EQ(r.visible.first, 0U);
  EXPECT_LE(r.visible.second, 6U);
  EXPECT_GE(r.visible.second, 5U);
  // The visible cards, each measured ahead and then shown, and the one measured for the cards' height.
  const std::size_t shown = r.visible.second - r.visible.first;
  EXPECT_LE(s.built_keys.size(), shown + 1);
  EXPECT_LE(s.built, 2 * shown + 1);
  EXPECT_EQ(r.out.shown.size(), r.visible.second - r.visible.first);
  ASSERT_TRUE(s.card(0) && s.card(1));
  EXPECT_FLOAT_EQ(s.card(0)->max.y, s.card(1)->min.y) << "one card per line, in key order";
  EXPECT_GT(s.card(0)->height(), 60.0F);
}

// The cards a list first shows differ in their ends, and so in the height they ask for: from the
// first frame each stands where it stays, at the height of the tallest of them.
TEST(CardListFrame, TheFirstFrameShowsEachCardWhereItStays) {
  Scene s;
  s.frame();
  std::map<std::size_t, gui::Rect> first;
  for (const auto& row : s.last->out.shown) first[row.key] = row.rect;
  ASSERT_GE(first.size(), 5U);
  s.settle();
  for (const auto& [key, rect] : first) {
    const auto now = s.card(key);
    ASSERT_TRUE(now) << key;
    EXPECT_EQ(now->min.y, rect.min.y) << key;
    EXPECT_EQ(now->height(), rect.height()) << key;
  }
}

TEST(CardListFrame, EndsGiveTheirCardEventsUnderTheCardsKey) {
  Scene s;
  s.settle();
  const gui::Rect bravo = *s.card(1);
  // The split button's main part: its own text.
  const auto main = s.text_at("Install", bravo);
  ASSERT_TRUE(main);
  auto words = said(s.click(*main));
  EXPECT_EQ(count(words, "card 1 install"), 1U) << testing::PrintToString(words);
  // A press on an end is the end's alone: the card is neither picked nor opened.
  const auto card_untouched = [](const std::vector<std::string>& w) {
    return std::none_of(w.begin(), w.end(), [](const std::string& x) { return x.starts_with("act") || x.starts_with("sel"); });
  };
  EXPECT_TRUE(card_untouched(words)) << testing::PrintToString(words);
  // Its arrow, at the card's trailing side clear of the list's bar, opens the menu; "Install for
  // all apps" picks true.
  const float arrow_x = bravo.max.x - s.bar - 14.0F;
  words = said(s.click({arrow_x, main->y}));
  EXPECT_TRUE(card_untouched(words)) << testing::PrintToString(words);
  for (int i = 0; i < 6; ++i) s.frame();
  const auto all_apps = s.text_at("Install for all apps", gui::Rect::everything());
  ASSERT_TRUE(all_apps) << "the menu is open";
  words = said(s.click(*all_apps));
  EXPECT_EQ(count(words, "card 1 install all"), 1U) << testing::PrintToString(words);
  EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const std::string& w) { return w.starts_with("card"); }), 1)
      << "one item event";
  // Alpha's link and button.
  const gui::Rect alpha = *s.card(0);
  const auto preview = s.text_at("Preview", alpha);
  ASSERT_TRUE(preview);
  words = said(s.click(*preview));
  EXPECT_EQ(count(words, "card 0 preview"), 1U);
  EXPECT_TRUE(card_untouched(words)) << testing::PrintToString(words);
  const auto install = s.text_at("Install", alpha);
  ASSERT_TRUE(install);
  words = said(s.click(*install));
  EXPECT_EQ(count(words, "card 0 install"), 1U);
  EXPECT_TRUE(card_untouched(words)) << testing::PrintToString(words);
}

// A press on a card's control is the control's, but the card becomes the lead, and the press is
// told when it ends: a release with its travel, a cancel with its button.
TEST(CardListFrame, APressOnACardsControlMovesTheLeadAndIsToldWhenItEnds) {
  Scene s;
  s.settle();
  const auto install = s.text_at("Install", *s.card(1));
  ASSERT_TRUE(install);
  std::vector<Event> events;
  const auto take = [&](const FamilyCards::Response& r) { events.insert(events.end(), r.events().begin(), r.events().end()); };
  const auto told = [&] {
    std::vector<Event::PointerAt> out;
    for (const Event& e : events) {
      if (const auto* p = e.as<Event::PointerAt>()) out.push_back(*p);
    }
    return out;
  };
  take(s.frame({gui::event::PointerMoved{*install}}));
  take(s.frame({gui::event::PointerButton{*install, gui::PointerButton::Primary, true, {}}}));
  std::vector<std::size_t> leads;
  for (const Event& e : events) {
    if (const auto* l = e.as<Event::LeadMoved>()) leads.push_back(l->key);
  }
  EXPECT_EQ(leads, (std::vector<std::size_t>{1}));
  EXPECT_TRUE(told().empty()) << "nothing is told while the press is held";
  const gui::Pos2 to{install->x + 3.0F, install->y + 2.0F};
  take(s.frame({gui::event::PointerMoved{to}}));
  take(s.frame({gui::event::PointerButton{to, gui::PointerButton::Primary, false, {}}}));
  take(s.frame());
  auto reports = told();
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_FALSE(reports[0].cancelled) << "released";
  EXPECT_FLOAT_EQ(reports[0].pos.x, install->x);
  EXPECT_FLOAT_EQ(reports[0].pos.y, install->y);
  ASSERT_TRUE(reports[0].travel);
  EXPECT_FLOAT_EQ(reports[0].travel->x, 3.0F);
  EXPECT_FLOAT_EQ(reports[0].travel->y, 2.0F);
  EXPECT_EQ(said(events), (std::vector<std::string>{"card 1 install"})) << "the card is neither picked nor opened";

  // A press the platform cancels is told with its button; a later release tells nothing more.
  events.clear();
  take(s.frame({gui::event::PointerMoved{*install}}));
  take(s.frame({gui::event::PointerButton{*install, gui::PointerButton::Primary, true, {}}}));
  take(s.frame({gui::event::Touch{0, 1, gui::TouchPhase::Cancel, *install, std::nullopt}}));
  take(s.frame({gui::event::PointerButton{*install, gui::PointerButton::Primary, false, {}}}));
  take(s.frame());
  reports = told();
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_TRUE(reports[0].cancelled);
  EXPECT_FALSE(reports[0].travel);
  EXPECT_EQ(reports[0].button, tovrin_behavior::press::PointerButton::Primary);

  // A press on the card's body is the card's own and tells nothing.
  const gui::Rect alpha = *s.card(0);
  events = s.click({alpha.min.x + 160.0F, alpha.min.y + 20.0F});
  EXPECT_TRUE(told().empty());
  EXPECT_EQ(count(said(events), "act 0"), 1U);
}

TEST(CardListFrame, TheBodyAndEnterActivateAndTheContextMenuOnlyAsks) {
  Scene s;
  s.settle();
  const gui::Rect alpha = *s.card(0);
  const gui::Pos2 body{alpha.min.x + 160.0F, alpha.min.y + 20.0F};
  auto words = said(s.click(body));
  EXPECT_EQ(count(words, "act 0"), 1U) << testing::PrintToString(words);
  EXPECT_EQ(count(words, "sel 0"), 1U) << "picked alone";
  words = said(s.key(gui::Key::Enter));
  EXPECT_EQ(words, (std::vector<std::string>{"act 0"}));
  // Down moves the current card, and Enter activates it.
  words = said(s.key(gui::Key::ArrowDown));
  EXPECT_EQ(count(words, "current 1"), 1U) << testing::PrintToString(words);
  words = said(s.key(gui::Key::Enter));
  EXPECT_EQ(count(words, "act 1"), 1U) << testing::PrintToString(words);
  const auto act = std::find(words.begin(), words.end(), "act 1");
  const auto sel = std::find(words.begin(), words.end(), "sel 1");
  if (sel != words.end()) {
    EXPECT_LT(sel - words.begin(), act - words.begin()) << "selected before it is activated";
  }
  // A context-menu press asks for the engine's menu and nothing else.
  const gui::Rect third = *s.card(2);
  words = said(s.click({third.min.x + 160.0F, third.min.y + 20.0F}, gui::PointerButton::Secondary));
  EXPECT_EQ(count(words, "menu"), 1U) << testing::PrintToString(words);
  for (const auto& w : words) EXPECT_FALSE(w.starts_with("card") || w.starts_with("act")) << w;
}

// By keyboard alone: Tab reaches the list, which shows its first card as current (ringed, and
// focused for a screen reader); Down moves on; Right enters the card's ends (or moves on from a card
// without any), Enter and Space press one, and Left or Escape goes back to the card. Tab never stops
// on a card or an end.
TEST(CardListFrame, TheKeyboardReachesACardAndTheButtonsItOffers) {
  Scene s;
  s.h.set_accessibility(true);
  s.keys = {0, 1, 2, 3};
  s.settle();
  const auto focused = [&]() -> std::string {
    const auto& tree = s.h.tree_update();
    if (!tree) return "(no tree)";
    const auto* node = tree->find(tree->focus);
    return node != nullptr && node->label ? *node->label : "(nothing)";
  };
  // Stroked rectangles painted inside a card: its ring.
  const auto rings_in = [&](std::size_t key) {
    const auto card = s.card(key);
    std::size_t n = 0;
    if (!card) return n;
    for (const gui::ClippedShape& c : s.out.flat_shapes()) {
      const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v);
      if (r != nullptr && r->stroke.width > 0.0F && r->fill.a == 0 && card->contains(r->rect.center()) &&
          r->rect.width() >= card->width() - 1.0F) {
        ++n;
      }
    }
    return n;
  };
  EXPECT_EQ(rings_in(0), 0U) << "nothing is current before the list has the keyboard";

  auto words = said(s.key(gui::Key::Tab));
  EXPECT_EQ(focused(), "Alpha, Serif");
  EXPECT_EQ(rings_in(0), 1U) << "the current card shows it";
  EXPECT_EQ(rings_in(1), 0U);
  words = said(s.key(gui::Key::ArrowDown));
  EXPECT_EQ(count(words, "current 1"), 1U) << testing::PrintToString(words);
  EXPECT_EQ(focused(), "Bravo, Sans serif");
  EXPECT_EQ(rings_in(1), 1U);
  EXPECT_EQ(rings_in(0), 0U);

  // Bravo offers "Not curated", then Preview and Install with its menu arrow.
  (void)s.key(gui::Key::ArrowRight);
  EXPECT_EQ(focused(), "Preview");
  (void)s.key(gui::Key::ArrowRight);
  EXPECT_EQ(focused(), "Install");
  words = said(s.key(gui::Key::Enter));
  EXPECT_EQ(words, (std::vector<std::string>{"card 1 install"})) << "the card is neither picked nor opened";
  (void)s.key(gui::Key::ArrowLeft);
  EXPECT_EQ(focused(), "Preview");
  (void)s.key(gui::Key::ArrowLeft);
  EXPECT_EQ(focused(), "Bravo, Sans serif") << "back on the card";
  words = said(s.key(gui::Key::Enter));
  EXPECT_EQ(count(words, "act 1"), 1U) << testing::PrintToString(words);
  // Escape from an end is back on the card too, and tells nothing.
  (void)s.key(gui::Key::ArrowRight);
  EXPECT_EQ(focused(), "Preview");
  words = said(s.key(gui::Key::Escape));
  EXPECT_EQ(focused(), "Bravo, Sans serif");
  EXPECT_TRUE(words.empty()) << testing::PrintToString(words);

  // A running family's card offers no button: Right there moves on to the next card, as it does in the
  // window from an installed family's, and from there into its Retry, which Space presses.
  (void)s.key(gui::Key::ArrowDown);
  EXPECT_EQ(focused(), "Family 2, Display");
  (void)s.key(gui::Key::ArrowRight);
  EXPECT_EQ(focused(), "Family 3, Display");
  (void)s.key(gui::Key::ArrowRight);
  EXPECT_EQ(focused(), "Retry");
  words = said(s.key(gui::Key::Space));
  EXPECT_EQ(words, (std::vector<std::string>{"card 3 retry"}));
  (void)s.key(gui::Key::ArrowLeft);
  EXPECT_EQ(focused(), "Family 3, Display");

  // The list is the one stop here: Tab stays on it, on no card and no end.
  for (int i = 0; i < 3; ++i) {
    (void)s.key(gui::Key::Tab);
    EXPECT_EQ(focused(), "Family 3, Display") << "Tab " << i;
  }
}

TEST(CardListFrame, TypingFindsAFamilyAndAPauseStartsAgain) {
  Scene s;
  s.settle();
  (void)s.click({s.card(0)->min.x + 160.0F, s.card(0)->min.y + 20.0F});
  auto words = s.type("n");
  const auto more = s.type("o");
  words.insert(words.end(), more.begin(), more.end());
  const auto w = said(words);
  EXPECT_EQ(count(w, "current 1200"), 1U) << testing::PrintToString(w);
  s.settle();
  EXPECT_TRUE(s.card(1200)) << "scrolled into view";
  s.h.advance(1.5);
  const auto again = said(s.type("b"));
  EXPECT_EQ(count(again, "current 1"), 1U) << testing::PrintToString(again);
  s.settle();
  EXPECT_TRUE(s.card(1));
}

TEST(CardListFrame, DragsAndMoveChordsLeaveTheOrder) {
  Scene s;
  s.settle();
  const gui::Rect alpha = *s.card(0);
  const gui::Pos2 from{alpha.min.x + 160.0F, alpha.min.y + 20.0F};
  (void)s.click(from);
  std::vector<Event> events;
  const auto take = [&](const FamilyCards::Response& r) { events.insert(events.end(), r.events().begin(), r.events().end()); };
  take(s.frame({gui::event::PointerButton{from, gui::PointerButton::Primary, true, {}}}));
  for (int i = 1; i <= 6; ++i) take(s.frame({gui::event::PointerMoved{{from.x, from.y + 30.0F * static_cast<float>(i)}}}));
  take(s.frame({gui::event::PointerButton{{from.x, from.y + 180.0F}, gui::PointerButton::Primary, false, {}}}));
  for (const auto& k : {gui::Key::ArrowDown, gui::Key::ArrowUp}) {
    for (const auto m : {gui::Modifiers::alt_only(), gui::Modifiers{.ctrl = true, .shift = true, .command = true}}) {
      const auto e = s.key(k, m);
      events.insert(events.end(), e.begin(), e.end());
    }
  }
  EXPECT_EQ(count(said(events), "order"), 0U);
  s.settle();
  ASSERT_TRUE(s.card(0) && s.card(1));
  EXPECT_LT(s.card(0)->min.y, s.card(1)->min.y);
}

TEST(CardListFrame, AKeyPastTheFamiliesShowsTheEmptyCardAndNoKeysShowTheEmptyText) {
  Scene s;
  s.keys = {5000, 0};
  s.settle();
  EXPECT_TRUE(s.built_keys.contains(5000));
  ASSERT_TRUE(s.card(5000));
  EXPECT_GT(s.card(5000)->height(), 0.0F);
  s.keys.clear();
  s.settle();
  EXPECT_EQ(s.built, 0U);
  EXPECT_TRUE(s.last->out.shown.empty());
}

// ---- The accessibility tree, kept as a golden: the list, its items' labels and their buttons ----

// While the cards run past the list's view, its bar stands at their trailing edge: each card's
// content (its ends and its sample) keeps the same gap from the bar as it keeps from the card's edge
// while the list shows them all; left to right and right to left.
TEST(CardListFrame, WhileTheListScrollsItsCardsKeepTheirGapFromItsBar) {
  struct Read {
    std::optional<gui::Rect> bar;
    std::vector<float> gaps;  // per card, from its content's trailing edge to the bar or its edge
  };
  const auto read = [](bool scrolls, bool rtl) {
    Scene s;
    s.rtl = rtl;
    s.h.set_accessibility(true);
    if (!scrolls) s.keys = {0, 1, 2};
    s.settle();
    const auto tree = nlohmann::json::parse(s.h.tree());
    const auto box = [](const nlohmann::json& n) {
      const auto& b = n["bounds"];
      return gui::Rect{{b[0].get<float>(), b[1].get<float>()}, {b[2].get<float>(), b[3].get<float>()}};
    };
    std::map<std::string, const nlohmann::json*> by_id;
    for (const auto& n : tree["nodes"]) by_id[n["id"].dump()] = &n;
    Read out;
    for (const auto& n : tree["nodes"]) {
      if (n.value("role", "") == "ScrollBar" && n.contains("bounds")) out.bar = box(n);
    }
    for (const auto& n : tree["nodes"]) {
      if (n.value("role", "") != "ListItem" || !n.contains("bounds") || !n.contains("children")) continue;
      const gui::Rect card = box(n);
      float trailing = rtl ? card.max.x : card.min.x;
      for (const auto& id : n["children"]) {
        const auto* child = by_id.at(id.dump());
        if (!child->contains("bounds")) continue;
        const gui::Rect c = box(*child);
        trailing = rtl ? std::min(trailing, c.min.x) : std::max(trailing, c.max.x);
      }
      const float edge = out.bar ? (rtl ? out.bar->max.x : out.bar->min.x) : (rtl ? card.min.x : card.max.x);
      out.gaps.push_back(rtl ? trailing - edge : edge - trailing);
    }
    return out;
  };
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const Read all = read(false, rtl);
    const Read scrolled = read(true, rtl);
    EXPECT_FALSE(all.bar) << "three cards fit the list's view";
    ASSERT_TRUE(scrolled.bar) << "two thousand do not";
    ASSERT_FALSE(all.gaps.empty());
    ASSERT_FALSE(scrolled.gaps.empty());
    const float gap = all.gaps.front();
    EXPECT_GT(gap, 0.0F);
    for (const float g : all.gaps) EXPECT_FLOAT_EQ(g, gap) << "from the card's edge";
    for (const float g : scrolled.gaps) EXPECT_FLOAT_EQ(g, gap) << "from the bar";
  }
}

nlohmann::json reduced(const nlohmann::json& tree, const nlohmann::json& node) {
  nlohmann::json out;
  out["role"] = node.value("role", "");
  for (const char* field : {"label", "value", "description"}) {
    if (node.contains(field)) out[field] = node[field];
  }
  if (node.contains("children")) {
    for (const auto& id : node["children"]) {
      for (const auto& n : tree["nodes"]) {
        if (n["id"] == id) out["children"].push_back(reduced(tree, n));
      }
    }
  }
  return out;
}

TEST(CardListAccess, TheListReportsItsCardsAndTheirButtons) {
  Scene s;
  s.h.set_accessibility(true);
  s.keys = {0, 1, 2, 3};
  s.settle();
  const auto tree = nlohmann::json::parse(s.h.tree());
  nlohmann::json list;
  for (const auto& n : tree["nodes"]) {
    if (n.value("role", "") == "List") list = reduced(tree, n);
  }
  ASSERT_FALSE(list.is_null()) << s.h.tree();
  const std::string actual = list.dump(2) + "\n";
  const auto golden = std::filesystem::path(tovrin_test_support::test_path("test_dir")) / "tests" / "golden" /
                      "family_cards_tree.json";
  if (!std::filesystem::exists(golden)) {
    std::ofstream(golden) << actual;
    FAIL() << "no golden yet; wrote " << golden << ": look at it and commit it";
  }
  std::ifstream in(golden);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(actual, expected);
  EXPECT_NE(actual.find("\"Alpha, Serif\""), std::string::npos);
  EXPECT_NE(actual.find("\"Install Alpha\""), std::string::npos);
  EXPECT_NE(actual.find("\"Preview Alpha\""), std::string::npos);
}

}  // namespace card_list_test
}  // namespace tovrin_font_manager::panel::browse::cards
