// The select's popup with its search row: the query filters the list, headings and separators hide
// while it does, always-listed items stay, the hint shows when nothing matches, Escape empties the
// field before it closes the popup, and every opening starts with an empty search.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "../sheet_harness.hpp"

#include "tovrin_ui_widgets/pickers/search.hpp"
#include "tovrin_ui_widgets/pickers/select.hpp"
#include "tovrin_ui_widgets/pickers/words.hpp"

namespace select_search_test {
namespace {

namespace sel = tovrin_ui_widgets::pickers::select;
namespace search = tovrin_ui_widgets::pickers::search;
namespace values = tovrin_ui_contract::contract::values;
using tovrin_ui_testing::Harness;
using V = std::optional<std::string>;
using S = sel::Select<V>;
using E = values::Entry<V>;

// Drives one select through whole frames and judges it by the texts drawn, the accessibility tree
// and the keyboard focus. Page builds the select anew in every frame from its own fields, so a
// test sets those fields, lets a few frames pass, opens the popup with a click and then feeds
// events in. The picked value lives in Page, while the popup and the focus live in the harness's
// context and are found again through ids derived from the one below. Checks that read drawn text
// or the tree see the state of the last frame, which is why input is followed by idle frames.
constexpr gui::Id SELECT = gui::Id::from_hash(0x5ea4c4);
// The face spans x 20 to 220 and y 20 to 48. Its center, (120, 34), is where clicks open the
// popup, and y 48 is the limit drawn() uses to tell rows from the face's own text.
const gui::Rect AT{{20, 20}, {220, 48}};

// Label and value are the same string, so a picked value can be compared with the text of its row.
E item(const std::string& label) { return E::make(label, V(label)); }
// Kind and text are all that is set: a heading gets no value, so there is nothing in it to pick.
E heading(std::string text) {
  E e;
  e.kind = E::Kind::Text;
  e.text = std::make_shared<const std::string>(std::move(text));
  return e;
}

// A heading, three faces, a separator and an always-listed "Other".
std::vector<E> entries() {
  std::vector<E> out;
  out.push_back(heading("Sans"));
  // "Bold" and "Book" contain "bo" and "Black" does not, so one short query splits the three.
  for (const char* n : {"Bold", "Black", "Book"}) out.push_back(item(n));
  // A default-made entry is the separator. It has no text to draw, so rows() reports five texts
  // for these six entries.
  out.push_back(E{});
  // This label has to match the always_listed test in Page::frame; it sits last here so that a
  // change of place under a query can be seen.
  out.push_back(item("Other"));
  return out;
}

gui::Event key(gui::Key k, bool down) { return gui::event::Key{k, std::nullopt, down, false, {}}; }
// Press and release arrive in the same frame, so a tap costs one pass.
std::vector<gui::Event> tap(gui::Key k) { return {key(k, true), key(k, false)}; }

// One test's window: the select's settings, its value and the output of the last frame. A changed
// field takes effect with the next frame.
struct Page {
  Page() : held(sheet_harness::make(false)), h(*held), list(entries()) {
    // Fixes the platform for command keys, so the result does not follow the machine the test runs
    // on.
    h.command_input().os = tovrin_host::target::Os::Linux;
    // list_width() and has_text_input() read the accessibility tree, and both answer "nothing
    // there" when no tree is produced.
    h.set_accessibility(true);
  }
  std::unique_ptr<Harness> held;
  // Refers to the object held owns. Members are initialised in the order of declaration, so held
  // must stay above this line.
  Harness& h;
  std::vector<E> list;
  // "Black" is hidden by the query "bo", so the filter tests also show that hiding the current
  // entry leaves the value alone.
  V value = V("Black");
  bool searchable = true;
  // Empty lets the popup take its width from the face and the rows; a number asks for that width.
  std::optional<float> popup_width{};
  std::function<void(gui::Ui&, tovrin_ui_contract::contract::BodyCx&)> header_menu{};

  gui::FullOutput out{};
  // Runs one pass with the given input and keeps its output for drawn(). The clock moves by 0.05
  // each time, so the default settle() of eight passes adds up to 0.4.
  void frame(std::vector<gui::Event> input = {}) {
    h.advance(0.05);
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            // Bound to Page's own value, so a pick made in this pass can be read from value
            // afterwards.
            S s(values::Bind<V>::value(value), list);
            s.searchable = searchable;
            s.header_menu = header_menu;
            s.popup_width = popup_width;
            // drawn(), rows() and hint() look for this exact text; a change here has to be made in
            // all of them.
            s.no_match_hint = sel::Label::text("Nothing like it");
            s.always_listed = [](const V& v) { return v == V("Other"); };
            (void)std::move(s).label(tovrin_ui_contract::contract::props::Label::text("Style")).id(SELECT).show_at(ui, AT);
          });
        },
        std::move(input));
  }
  void settle(int n = 8) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The press and the release go into separate frames, and the pointer is moved in the same frame
  // as the press so that the press has a place to land.
  void click(gui::Pos2 at) {
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    settle();
  }
  // Clicks the face, so it toggles: called while the popup is open it closes it, which the Escape
  // test uses.
  void open_by_click() {
    const gui::Pos2 face = AT.center();
    frame({gui::event::PointerMoved{face}, gui::event::PointerButton{face, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{face, gui::PointerButton::Primary, false, {}}});
    settle();
  }
  bool open() { return tovrin_ui_contract::contract::overlay::popups::popup_shown(h.ctx(), sel::popup_of(SELECT)); }
  // False when nothing has the focus as well as when something other than the search field has it.
  bool field_focused() {
    const auto f = tovrin_ui_contract::runtime::focus::focused_stop(h.ctx());
    return f && f->id == search::search_field_of(sel::popup_of(SELECT));
  }
  // The entry texts and the hint drawn below the face, top to bottom.
  std::vector<std::string> drawn() {
    std::vector<std::pair<float, std::string>> at;
    for (const auto& c : out.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
      // The face draws the current caption too. Skipping text that starts at or above y 48 keeps
      // that "Black" from counting as a row.
      if (t == nullptr || !t->galley || t->pos.y <= AT.max.y) continue;
      for (const char* known : {"Sans", "Bold", "Black", "Book", "Other", "Nothing like it"}) {
        // The whole text must be equal, so a label missing from the list above is not reported
        // even when it is drawn.
        if (t->galley->text == known) at.emplace_back(t->pos.y, t->galley->text);
      }
    }
    // Shapes come in the order they were painted, so they are sorted by height; texts at equal
    // height keep their painting order.
    std::ranges::stable_sort(at, {}, &std::pair<float, std::string>::first);
    std::vector<std::string> texts;
    for (auto& [y, text] : at) texts.push_back(std::move(text));
    return texts;
  }
  std::vector<std::string> rows() {
    std::vector<std::string> r = drawn();
    // The hint is drawn among the rows; taking it out leaves entries alone in the lists the tests
    // compare.
    std::erase(r, "Nothing like it");
    return r;
  }
  bool hint() {
    const std::vector<std::string> d = drawn();
    return std::ranges::find(d, "Nothing like it") != d.end();
  }
  // The popup list's width, as its node reports it.
  std::optional<float> list_width() {
    const auto tree = h.tree_update();
    if (!tree) return std::nullopt;
    for (const auto& [id, n] : tree->nodes) {
      // The first list box with bounds wins. Without a tree or such a node the result is empty,
      // not zero.
      if (n.role == gui::access::Role::ListBox && n.bounds) return n.bounds->width();
    }
    return std::nullopt;
  }
  // Either role counts as a field, so the check does not depend on which of the two a search field
  // reports.
  bool has_text_input() {
    const auto tree = h.tree_update();
    if (!tree) return false;
    for (const auto& [id, n] : tree->nodes) {
      if (n.role == gui::access::Role::TextInput || n.role == gui::access::Role::SearchInput) return true;
    }
    return false;
  }
};

TEST(SelectSearch, TheFieldTakesTheFocusAfterTheOpeningPassAndTheQueryFilters) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::string> rows;
    bool hint;
  };
  const std::vector<std::string> all{"Sans", "Bold", "Black", "Book", "Other"};
  // Each case runs in a Page of its own, so no query or focus carries over. Three spaces must
  // leave all five texts and no hint.
  for (const Case& c : {Case{"white space is no query", "   ", all, false},
                        Case{"a query keeps its matches and the always-listed item, not the heading", "bo", {"Other", "Bold", "Book"}, false},
                        Case{"no match: the always-listed item and the hint", "zz", {"Other"}, true}}) {
    SCOPED_TRACE(c.name);
    Page p;
    // Two passes lay the face out before the press arrives.
    p.settle(2);
    p.open_by_click();
    ASSERT_TRUE(p.open());
    EXPECT_TRUE(p.field_focused()) << "the search field holds the focus once the popup has opened";
    EXPECT_EQ(p.rows(), all) << "the whole list before a query";
    // Text goes to whatever holds the focus, so this step relies on the focus check above.
    p.frame({gui::event::Text{c.typed}});
    p.settle(3);
    std::vector<std::string> rows = p.rows();
    // The order counts: under a query the always-listed "Other" comes first although it is last in
    // entries(), so "bo" gives Other, Bold, Book.
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(p.hint(), c.hint);
    EXPECT_EQ(p.value, V("Black")) << "filtering never changes the value";
  }
}

// The search field drives the popup list: while it holds the focus the list's navigation and
// activation keys reach the list, and typed text still reaches the field.
TEST(SelectSearch, TheFocusedFieldHandsTheListItsKeysAndKeepsTheTyping) {
  // Returns a Page whose popup is open and filtered. The checks inside are EXPECT because ASSERT
  // returns void and cannot be used in a lambda that returns a value.
  const auto opened = [](const std::string& typed) {
    auto p = std::make_unique<Page>();
    p->settle(2);
    p->open_by_click();
    EXPECT_TRUE(p->open());
    p->frame({gui::event::Text{typed}});
    p->settle(3);
    return p;
  };
  // Filters down to Other and Book, presses Down the given number of times, picks with Return and
  // gives back the value that was set.
  const auto picked = [&](int downs) {
    const auto p = opened("boo");
    EXPECT_EQ(p->rows(), (std::vector<std::string>{"Other", "Book"}));
    for (int i = 0; i < downs; ++i) {
      p->frame(tap(gui::Key::ArrowDown));
      p->settle(2);
      EXPECT_TRUE(p->field_focused()) << "a navigation key leaves the focus in the field";
    }
    p->frame(tap(gui::Key::Enter));
    p->settle(3);
    EXPECT_FALSE(p->open()) << "Return picks the list's lead and closes the popup";
    return p->value;
  };
  // The test leaves open which row the first Down reaches. It needs one and two Downs to end on
  // different rows; if the field swallowed the key, both runs would pick the same one.
  const V one = picked(1);
  const V two = picked(2);
  for (const V& v : {one, two}) EXPECT_TRUE(v == V("Other") || v == V("Book")) << v.value_or("none");
  EXPECT_NE(one, two) << "each Down moved the list's lead";

  const auto p = opened("bo");
  p->frame(tap(gui::Key::ArrowDown));
  p->settle(2);
  // Adds to the "bo" typed before, making "boo": Bold drops out and three rows become two.
  p->frame({gui::event::Text{"o"}});
  p->settle(3);
  EXPECT_EQ(p->rows(), (std::vector<std::string>{"Other", "Book"})) << "typing after a list key still reaches the field";
  EXPECT_TRUE(p->open());
}

TEST(SelectSearch, ThePopupIsAsWideAsItsWidestRow) {
  const float face = AT.width();
  // Opens a fresh Page for each measurement. A missing width becomes 0, which fails the lower
  // bound that each measurement below is checked against.
  const auto opened = [](std::vector<E> list, std::optional<float> width) {
    Page p;
    p.list = std::move(list);
    p.popup_width = width;
    // Leaves the search row out, so it cannot add to the width being measured.
    p.searchable = false;
    p.settle(2);
    p.open_by_click();
    EXPECT_TRUE(p.open());
    return p.list_width().value_or(0.0F);
  };
  // Bounds stand in for exact widths, which depend on fonts and padding. The face is 200 wide, so
  // short rows must land between 160 and 240 and the long one above 260.
  const float short_rows = opened(entries(), std::nullopt);
  EXPECT_GT(short_rows, face * 0.8F) << "at least about as wide as the face it opens from";
  EXPECT_LT(short_rows, face * 1.2F) << "short rows leave the popup at the face's width";
  std::vector<E> long_list = entries();
  long_list.push_back(item("A face whose name runs on for quite a long way indeed"));
  const float long_rows = opened(std::move(long_list), std::nullopt);
  EXPECT_GT(long_rows, face * 1.3F) << "a wide row widens the popup";
  EXPECT_LT(long_rows, 700.0F) << "the popup never spans the window's free width";
  // The set width is 360, checked within 330 to 400 to leave room for the popup's margins.
  const float set = opened(entries(), 360.0F);
  EXPECT_GT(set, 330.0F) << "a popup width is filled";
  EXPECT_LT(set, 400.0F);
}

TEST(SelectSearch, EscapeEmptiesTheFieldFirstAndReopeningStartsEmpty) {
  Page p;
  p.settle(2);
  p.open_by_click();
  ASSERT_TRUE(p.open());
  p.frame({gui::event::Text{"bo"}});
  p.settle(3);
  // Other, Bold and Book. The count has to be 3 here, or the five rows after Escape would prove
  // nothing.
  ASSERT_EQ(p.rows().size(), 3U) << "filtered";
  p.frame(tap(gui::Key::Escape));
  p.settle(3);
  EXPECT_TRUE(p.open()) << "the first Escape empties the field";
  EXPECT_EQ(p.rows().size(), 5U) << "the whole list again, heading included";
  p.frame(tap(gui::Key::Escape));
  p.settle(3);
  EXPECT_FALSE(p.open()) << "the second closes the popup";

  // Second half: the popup is closed with "zz" still in the field, so an empty search on reopening
  // cannot come from an earlier Escape.
  p.open_by_click();
  p.frame({gui::event::Text{"zz"}});
  p.settle(3);
  // "Other" is the one row left; the hint is drawn as well, but rows() leaves it out.
  ASSERT_EQ(p.rows().size(), 1U);
  p.open_by_click();  // a click on the face closes it
  ASSERT_FALSE(p.open());
  p.open_by_click();
  EXPECT_EQ(p.rows().size(), 5U) << "reopening shows an empty search and the whole list";
  EXPECT_TRUE(p.field_focused());
  EXPECT_EQ(p.value, V("Black"));
}

TEST(SelectSearch, WithoutSearchTheBodyIsTheListAlone) {
  Page p;
  p.searchable = false;
  p.settle(2);
  p.open_by_click();
  ASSERT_TRUE(p.open());
  EXPECT_FALSE(p.field_focused());
  EXPECT_FALSE(p.has_text_input());
  // As a query "zz" would bring up the hint, so its absence below shows that the text filtered
  // nothing.
  p.frame({gui::event::Text{"zz"}});
  p.settle(3);
  EXPECT_TRUE(p.open()) << "typed text reaches no query";
  EXPECT_FALSE(p.hint());
}

TEST(SelectSearch, TheHeaderMenuButtonOpensTheCallersMenu) {
  Page p;
  int runs = 0;
  // Measuring passes are left out of the count, so runs grows when the content is really shown.
  p.header_menu = [&](gui::Ui&, tovrin_ui_contract::contract::BodyCx& b) { runs += !b.measuring ? 1 : 0; };
  p.settle(2);
  p.open_by_click();
  ASSERT_TRUE(p.open());
  EXPECT_EQ(runs, 0) << "the menu stays closed until its button is pressed";
  // The button's place comes from the context and is empty if the button was never laid out, hence
  // the ASSERT before it is used.
  const auto button = p.h.ctx().widget_rect(search::header_button_of(sel::popup_of(SELECT)));
  ASSERT_TRUE(button);
  p.click(button->rect.center());
  // click() runs several more passes and the content runs in each while the menu is open, so the
  // count is checked as above zero and not as one.
  EXPECT_GT(runs, 0) << "the button's click opens the menu and its content runs";
  EXPECT_TRUE(p.open()) << "the select's popup stays open under its menu";
  EXPECT_EQ(p.value, V("Black"));
}

TEST(SelectSearch, TheFieldsName) {
  const auto words = std::make_shared<const tovrin_ui_widgets::pickers::words::PickerWords>(
      tovrin_ui_widgets::pickers::words::PickerWords::english());
  // The select's label goes before the word for searching; without a label the word stands alone.
  EXPECT_EQ(search::name(*words, sel::Label::text("Sample")).text(tovrin_i18n::words::Words{}), "Sample Search");
  EXPECT_EQ(search::name(*words, sel::Label{}).text(tovrin_i18n::words::Words{}), "Search");
}

}  // namespace
}  // namespace select_search_test
