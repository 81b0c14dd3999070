// The select in frames: opening and picking, live proposals and Escape, key steps, type-ahead,
// wheel bursts, assistive values, its caption rules and width, and the rules it steps by.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/pickers/select.hpp"

#include "../sheet_harness.hpp"

namespace select_test {
namespace {

namespace sel = tovrin_ui_widgets::pickers::select;
namespace values = tovrin_ui_contract::contract::values;
using tovrin_behavior::intent::NavMove;
using tovrin_ui_testing::Harness;
using V = std::optional<std::string>;
using S = sel::Select<V>;
using E = values::Entry<V>;
using Event = tovrin_behavior::value::EditEvent<V>;

// Tests the select on two levels: the rules for stepping, wheel amounts, assistive values and
// type-ahead are called directly on plain indices, and the rest runs the widget in frames. Fixture
// shows the select anew in every frame from its entries, value and tweak, keeps the last response
// and gathers the edit events of all frames. That lets a test compare what the select reports at
// the moment with the bound value and with the commits and cancels that led there. Keyboard tests
// call focused() before they send keys or text; pointer tests let a few frames lay the select out
// first.
constexpr gui::Id SELECT = gui::Id::from_hash(0x5e1ec7);
// The face ends at y 48; row_text() takes text below that line as part of the popup. Clicks on the
// face go to its center, (120, 34).
const gui::Rect AT{{20, 20}, {220, 48}};

// The two flags are separate: an entry can be enabled and still not be a stop, in which case the
// step keys pass over it.
E item(std::string label, bool enabled = true, bool stop = true) {
  E e = E::make(label, V(label));
  e.item->enabled = enabled;
  e.item->stop = stop;
  return e;
}
// Has text but is given no value, so stepping has nothing to land on.
E heading(std::string text) {
  E e;
  e.kind = E::Kind::Text;
  e.text = std::make_shared<const std::string>(std::move(text));
  return e;
}
E separator() { return E{}; }

// All three labels begin with "b", so a type-ahead of one letter has to decide by position, and
// "bl" or "bo" by more of the label.
std::vector<E> fonts() {
  std::vector<E> out;
  for (const char* n : {"Bold", "Black", "Book"}) out.push_back(item(n));
  return out;
}

gui::Event key(gui::Key k, gui::Modifiers m = {}, bool down = true) { return gui::event::Key{k, std::nullopt, down, false, m}; }
// Both halves arrive in one pass. Two taps joined into one list are two key presses within a
// single pass.
std::vector<gui::Event> tap(gui::Key k, gui::Modifiers m = {}) { return {key(k, m, true), key(k, m, false)}; }

// The select's inputs and everything the tests read back. Entries, value and tweak may be changed
// between frames and count from the next one.
struct Fixture {
  explicit Fixture(std::vector<E> e = fonts(), V start = V("Black")) : h(sheet_harness::linux_spec()), entries(std::move(e)), value(std::move(start)) {
    sheet_harness::prepare(h);
  }
  Harness h;
  std::vector<E> entries;
  V value;
  // Runs on the fresh select before it is shown, in every pass, because options set on one pass's
  // select are gone with it. Empty leaves the defaults.
  std::function<void(S&)> tweak{};
  // The response of the latest pass alone; events that must outlast it are copied to the list
  // below.
  std::optional<tovrin_ui_contract::contract::EditResponse<V>> last{};
  std::vector<Event> events{};  // every edit event since the fixture was made
  gui::FullOutput out{};

  void frame(std::vector<gui::Event> input = {}, bool focus = false) {
    h.advance(0.05);
    // Dropped before the pass, so a pass that does not reach the select cannot be read through an
    // old response.
    last.reset();
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            if (focus) {
              // Asked for before the select is shown in the same pass. The stop is named by the
              // select's id and its "face" part.
              tovrin_ui_contract::runtime::focus::request_now(
                  ui.ctx(), tovrin_ui_contract::runtime::focus::policy::stop(
                                SELECT, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("face"), std::nullopt}));
            }
            S s(values::Bind<V>::value(value), entries);
            if (tweak) tweak(s);
            last.emplace(std::move(s).id(SELECT).show_at(ui, AT));
          });
        },
        std::move(input));
    if (last) {
      // Copied now because the next frame clears last.
      for (const auto& e : last->events.items()) events.push_back(e);
    }
  }
  // The request takes one pass; the second lets keys sent afterwards meet a select that already
  // has the focus.
  void focused() {
    frame({}, true);
    frame();
  }
  // Six passes move the clock by 0.3 in all; tests that need longer ask for more.
  void settle(int n = 6) {
    for (int i = 0; i < n; ++i) frame();
  }
  bool open() { return tovrin_ui_contract::contract::overlay::popups::popup_shown(h.ctx(), sel::popup_of(SELECT)); }
  // Tells apart the ways a value can be missing: "(none)" for no response or no value in it,
  // "(mixed)" for a value that is not single, "(absent)" for a single value that is itself empty.
  // It reads the response, not the painted text.
  std::string shown() const {
    if (!last || !last->value) return "(none)";
    if (!last->value->has_value()) return "(mixed)";
    return last->value->value().value_or("(absent)");
  }
  // Where each entry's text shows inside its clip below the face: the part a pointer can reach.
  std::optional<gui::Rect> row_text(std::string_view label) const {
    for (const auto& c : out.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
      // The face shows the current label as well, so text at or above its lower edge is passed
      // over.
      if (t == nullptr || !t->galley || t->galley->text != label || t->pos.y <= AT.max.y) continue;
      const gui::Rect drawn = gui::Rect::from_min_size(t->pos, t->galley->rect.size());
      const gui::Rect seen = drawn.intersect(c.clip_rect);
      // At least half of the text's height must be inside the clip: of a text 16 high, 8 is enough
      // and 7 is not. The visible part is returned, so its center can be clicked even on a row
      // that is cut off.
      if (seen.width() > 0.0F && seen.height() >= drawn.height() * 0.5F) return seen;
    }
    return std::nullopt;
  }
  // Press and release are separate frames, followed by idle ones, so the effect of the click is
  // complete on return.
  void click(gui::Pos2 at) {
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    settle();
  }
  // Counts over all events since the fixture was made, not those of the last frame.
  std::size_t count(auto pred) const {
    std::size_t n = 0;
    for (const Event& e : events) n += pred(e) ? 1 : 0;
    return n;
  }
  std::size_t commits() const {
    return count([](const Event& e) { return std::holds_alternative<Event::Commit>(e.kind); });
  }
  std::size_t cancels() const {
    return count([](const Event& e) { return std::holds_alternative<Event::Cancel>(e.kind); });
  }
};

// ---- The rules, without frames ----

TEST(SelectStep, MovesAmongTheStopsWithoutWrapping) {
  // These are entry indices; 0 and 2 exist as entries but cannot be stepped to. The results are
  // entry indices too, not positions in this list.
  const std::vector<std::size_t> stops{1, 3, 4};
  struct Case {
    const char* name;
    std::optional<std::size_t> current;
    NavMove move;
    std::optional<std::size_t> want;
  };
  // A current entry that is not a stop counts as none: Up from 2 goes to 4, the last stop, and not
  // to the nearer 1. Page keys give an empty result, which differs from staying, where the current
  // index comes back.
  for (const Case& c : {
           Case{"up without a current entry: the last stop", std::nullopt, NavMove::Up, 4},
           Case{"down without a current entry: the first stop", std::nullopt, NavMove::Down, 1},
           Case{"up from a non-stop: the last stop", 2, NavMove::Up, 4},
           Case{"up on the first stop stays", 1, NavMove::Up, 1},
           Case{"down on the last stop stays", 4, NavMove::Down, 4},
           Case{"left is up", 3, NavMove::Left, 1},
           Case{"right is down", 3, NavMove::Right, 4},
           Case{"home", 4, NavMove::Home, 1},
           Case{"end", 1, NavMove::End, 4},
           Case{"page up does nothing", 3, NavMove::PageUp, std::nullopt},
           Case{"page down does nothing", 3, NavMove::PageDown, std::nullopt},
       }) {
    EXPECT_EQ(sel::step(stops, c.current, c.move), c.want) << c.name;
  }
  // The current entry cannot serve as a fallback when there are no stops.
  EXPECT_EQ(sel::step({}, 1, NavMove::Down), std::nullopt) << "no stops";
}

TEST(SelectStep, WheelAmountsAndAssistiveValues) {
  const std::vector<std::size_t> stops{0, 2, 5, 6};
  // Entry 5 is at position 2 among the stops; one step back is position 1, which holds entry 2.
  EXPECT_EQ(sel::wheel_step(stops, 5, 1.0), 2U) << "a positive amount moves toward the start";
  // Entry 2 is at position 1; two steps on is position 3, which holds entry 6.
  EXPECT_EQ(sel::wheel_step(stops, 2, -2.0), 6U);
  EXPECT_EQ(sel::wheel_step(stops, std::nullopt, 1.0), 6U) << "without a current stop the first move goes to the last";
  EXPECT_EQ(sel::wheel_step(stops, std::nullopt, -1.0), 0U);
  // The largest double fits no integer type, and converting it would be undefined, so the amount
  // has to be limited by the ends of the list before it becomes an index.
  EXPECT_EQ(sel::wheel_step(stops, 2, std::numeric_limits<double>::max()), 0U) << "a huge amount stops at the end";
  EXPECT_EQ(sel::wheel_step(stops, 2, std::nan("")), 2U) << "not a number moves nothing";

  // In these rows the first argument gives the direction and the second the size, raised to at
  // least 1: 2.0 with 0.2 gives 1.0, not 0.2.
  EXPECT_EQ(sel::wheel_amount(-3.0F, 3.0F, 0.0F, 0.0F, false), -3.0);
  EXPECT_EQ(sel::wheel_amount(2.0F, 0.2F, 0.0F, 0.0F, false), 1.0) << "at least one step";
  // The other two numbers are the horizontal turn; the final flag stands for right-to-left and
  // changes its sign.
  EXPECT_EQ(sel::wheel_amount(0.0F, 0.0F, 1.0F, 1.0F, false), -sel::wheel_amount(0.0F, 0.0F, 1.0F, 1.0F, true))
      << "a horizontal burst reverses in right-to-left";
  // Zero, so a turn that is not a number moves nothing.
  EXPECT_EQ(sel::wheel_amount(std::nanf(""), 1.0F, 0.0F, 0.0F, false), 0.0);

  struct Case {
    double v;
    std::optional<std::size_t> want;
  };
  // The number is a position among the stops, rounded and then held within the ends: 1.5 becomes 2
  // and gives entry 5, 0.49 becomes 0, 99 becomes 3 and gives entry 6. Infinity is refused, while
  // 1e300 is finite and ends on the last stop.
  for (const Case c : {Case{1.5, 5}, Case{-3.0, 0}, Case{99.0, 6}, Case{0.49, 0}, Case{std::nan(""), std::nullopt},
                       Case{std::numeric_limits<double>::infinity(), std::nullopt}, Case{1e300, 6}}) {
    EXPECT_EQ(sel::assistive_stop(stops, c.v), c.want) << c.v;
  }
  EXPECT_EQ(sel::assistive_stop({}, 1.0), std::nullopt);
}

TEST(SelectStep, PopupWidthsThatAreNotPositiveAndFiniteFallBack) {
  // Not-a-number fails every comparison, so a test for "zero or less" alone would let it through,
  // and infinity is positive; both need a check of their own.
  for (const float w : {0.0F, -5.0F, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(sel::usable_width(w), std::nullopt) << w;
  }
  EXPECT_EQ(sel::usable_width(180.0F), 180.0F);
}

// ---- In frames ----

TEST(SelectKeys, StepKeysSetTheValue) {
  struct Case {
    const char* name;
    std::vector<E> entries;
    V start;
    std::vector<gui::Event> keys;
    V want;
  };
  // Joins two taps for one pass. The second step has to start from the result of the first: Bold,
  // Black, Book. Were both taken from the value at the start of the pass, the result would be
  // Black.
  const auto twice = [](gui::Key k) {
    auto a = tap(k);
    auto b = tap(k);
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Case> cases;
  cases.push_back({"down", fonts(), V("Bold"), tap(gui::Key::ArrowDown), V("Black")});
  cases.push_back({"two downs in one pass", fonts(), V("Bold"), twice(gui::Key::ArrowDown), V("Book")});
  cases.push_back({"up on the first stays", fonts(), V("Bold"), tap(gui::Key::ArrowUp), V("Bold")});
  // "Nope" belongs to no entry, so there is no current one and Up starts from the end.
  cases.push_back({"no current value: up is the last", fonts(), V("Nope"), tap(gui::Key::ArrowUp), V("Book")});
  cases.push_back({"end", fonts(), V("Bold"), tap(gui::Key::End), V("Book")});
  cases.push_back({"page down does nothing", fonts(), V("Bold"), tap(gui::Key::PageDown), V("Bold")});
  {
    // The entries are A, B disabled, C not a stop, a heading, a separator and D. That leaves 0 and
    // 5 as stops, so a single Down goes from A to D.
    std::vector<E> e;
    e.push_back(item("A"));
    e.push_back(item("B", false));
    e.push_back(item("C", true, false));
    e.push_back(heading("More"));
    e.push_back(separator());
    e.push_back(item("D"));
    cases.push_back({"disabled, non-stop and heading entries are skipped", std::move(e), V("A"), tap(gui::Key::ArrowDown), V("D")});
  }
  {
    std::vector<E> e;
    // The current entry is also the disabled one, so the list has no stops and the value stays.
    e.push_back(item("A", false));
    cases.push_back({"no stops: nothing", std::move(e), V("A"), tap(gui::Key::ArrowDown), V("A")});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(std::move(c.entries), c.start);
    f.focused();
    f.frame(c.keys);
    // One more pass after the keys, so the bound value is read once they have taken effect.
    f.frame();
    EXPECT_EQ(f.value, c.want);
    EXPECT_FALSE(f.open()) << "keys step the closed select";
    // The steps write the value without opening a gesture, so no commit event may appear, unlike a
    // pick from the popup.
    EXPECT_EQ(f.commits(), 0U) << "a key step is a direct set";
  }
}

// Two rounds in one fixture: the first opens, moves the lead and backs out with Escape, the second
// opens again and picks. The second starts from the Bold that the first restored.
TEST(SelectPopup, ActivationOpensLeadMovesShowLiveEscapeRestoresEnterCommits) {
  Fixture f(fonts(), V("Bold"));
  f.focused();
  f.frame(tap(gui::Key::Enter));
  f.settle();
  ASSERT_TRUE(f.open()) << "Enter opens the popup";
  // Inside the open popup the same key moves the list's lead and no longer steps the closed
  // select; the face follows from Bold to Black.
  f.frame(tap(gui::Key::ArrowDown));
  f.frame();
  EXPECT_EQ(f.shown(), "Black") << "the lead's value shows on the face at once";
  f.frame(tap(gui::Key::Escape));
  f.settle();
  EXPECT_EQ(f.value, V("Bold")) << "Escape restores the value before the popup opened";
  EXPECT_EQ(f.shown(), "Bold");
  EXPECT_FALSE(f.open());

  f.frame(tap(gui::Key::Space));
  f.settle();
  ASSERT_TRUE(f.open()) << "Space opens it too";
  // One Down per frame here, from Bold over Black to Book.
  f.frame(tap(gui::Key::ArrowDown));
  f.frame(tap(gui::Key::ArrowDown));
  f.frame(tap(gui::Key::Enter));
  f.settle(20);
  EXPECT_EQ(f.value, V("Book")) << "Enter picks the lead row";
  EXPECT_FALSE(f.open());
  // At least one commit is required; the exact number is left open.
  EXPECT_GE(f.commits(), 1U);
}

TEST(SelectPopup, TheRowsShowBelowTheFaceAndAClickOnOnePicksIt) {
  Fixture f(fonts(), V("Bold"));
  f.settle(2);
  f.click(AT.center());
  ASSERT_TRUE(f.open());
  std::vector<float> tops;
  for (const char* label : {"Bold", "Black", "Book"}) {
    const auto at = f.row_text(label);
    ASSERT_TRUE(at) << label << " shows in the open popup";
    // Keeps the upper edge of each row in entry order, so the two comparisons below prove the
    // order on screen.
    tops.push_back(at->min.y);
  }
  EXPECT_LT(tops[0], tops[1]);
  EXPECT_LT(tops[1], tops[2]);
  // Used without a check, since the loop above has asserted that Book shows and no frame has run
  // in between.
  f.click(f.row_text("Book")->center());
  f.settle(10);
  EXPECT_EQ(f.value, V("Book")) << "a click on a row picks it";
  EXPECT_FALSE(f.open()) << "and closes the popup";
}

// After a click on a row picks it and closes the popup, the keyboard is on the select again:
// Return opens the list, Up leads the entry above and Return picks it.
TEST(SelectPopup, AfterAPointerPickReturnOpensTheListAgain) {
  Fixture f(fonts(), V("Bold"));
  f.settle(2);
  f.click(AT.center());
  ASSERT_TRUE(f.open());
  const auto book = f.row_text("Book");
  ASSERT_TRUE(book.has_value());
  // Clicks the visible part of the row found above, so the pick is made by pointer and no key has
  // been sent yet.
  f.click(book->center());
  f.settle(10);
  ASSERT_EQ(f.value, V("Book"));
  ASSERT_FALSE(f.open());
  // No focused() call comes before this key: the select must have got the focus back from the pick
  // itself.
  f.frame(tap(gui::Key::Enter));
  f.settle();
  ASSERT_TRUE(f.open()) << "Return after the pick";
  // Book is current when the list opens, so one Up leads Black.
  f.frame(tap(gui::Key::ArrowUp));
  f.frame();
  f.frame(tap(gui::Key::Enter));
  f.settle(10);
  EXPECT_EQ(f.value, V("Black"));
  EXPECT_FALSE(f.open());
}

// With an item painter each row of the open popup paints its item's value in its thumbnail, below
// the face; the rows are kept past the pass that built them, so they hold what they paint.
TEST(SelectPopup, AnItemPainterPaintsEveryRowsValueAndAClickPicks) {
  Fixture f(fonts(), V("Bold"));
  std::vector<std::pair<std::string, gui::Rect>> painted;
  // Records each call's value and rectangle in painted instead of drawing, which gives the test
  // the place to click.
  const auto painter = std::make_shared<const sel::ItemPainter<V>>(
      [&](const V& v, const auto&, gui::Rect r) { painted.emplace_back(v.value_or("(absent)"), r); });
  // Set through tweak because each pass makes a new select; setting it once would reach one pass
  // only.
  f.tweak = [&](S& s) { s.item_painter = painter; };
  f.settle(2);
  f.click(AT.center());
  ASSERT_TRUE(f.open());
  // Drops what was painted while the popup was opening, so the rectangles below all come from one
  // settled frame.
  painted.clear();
  f.frame();
  std::optional<gui::Rect> book;
  for (const auto& [v, r] : painted) {
    // Only a rectangle that starts at or below the face's lower edge is a row.
    if (v == "Book" && r.min.y >= AT.max.y) book = r;
  }
  ASSERT_TRUE(book.has_value()) << painted.size() << " painted";
  f.click(book->center());
  f.settle(10);
  EXPECT_EQ(f.value, V("Book"));
  EXPECT_FALSE(f.open());
}

// An assistive client's click on a row of the open popup picks it and closes the popup.
TEST(SelectPopup, AnAssistiveClickOnARowPicksIt) {
  Fixture f(fonts(), V("Black"));
  // Must be on before the frames run, as the row is looked up in the tree they produce.
  f.h.set_accessibility(true);
  f.settle(2);
  f.click(AT.center());
  ASSERT_TRUE(f.open());
  f.frame();
  std::optional<gui::access::NodeId> book;
  for (const auto& [id, n] : f.h.tree_update()->nodes) {
    // Label and role must both fit, so a node with the same label but another role is not taken
    // for the row.
    if (n.label == std::optional<std::string>("Book") && n.role == gui::access::Role::ListItem) book = id;
  }
  ASSERT_TRUE(book.has_value()) << f.h.tree();
  // The click names the node and carries no position, so this path does not depend on where the
  // row was drawn.
  f.frame({gui::event::AccessibilityAction{gui::access::ActionRequest{gui::access::Action::Click, *book, std::nullopt}}});
  f.settle(10);
  EXPECT_EQ(f.value, V("Book"));
  EXPECT_FALSE(f.open());
}

// A press outside after a keyboard lead move leaves the proposal on the face for that pass; the
// next pass cancels it with reason 1 and the value before the popup comes back.
TEST(SelectPopup, APressOutsideAfterALeadMoveRevertsOnTheNextPass) {
  Fixture f(fonts(), V("Bold"));
  f.focused();
  f.frame(tap(gui::Key::Enter));
  f.settle();
  ASSERT_TRUE(f.open());
  // Moves the lead by key, which turns Black into a proposal; without it there would be nothing to
  // take back.
  f.frame(tap(gui::Key::ArrowDown));
  f.frame();
  ASSERT_EQ(f.shown(), "Black");
  // Well off the face, which ends at x 220 and y 48, and off the popup below it.
  const gui::Pos2 outside{600, 500};
  f.frame({gui::event::PointerMoved{outside}, gui::event::PointerButton{outside, gui::PointerButton::Primary, true, {}}});
  f.frame({gui::event::PointerButton{outside, gui::PointerButton::Primary, false, {}}});
  f.settle();
  EXPECT_FALSE(f.open());
  EXPECT_EQ(f.value, V("Bold")) << "the value before the popup comes back";
  EXPECT_EQ(f.shown(), "Bold");
  bool reverted = false;
  for (const Event& e : f.events) {
    // One cancel with this reason among all recorded events is enough, whatever other events
    // surround it.
    if (const auto* c = std::get_if<Event::Cancel>(&e.kind)) reverted = reverted || c->reason == tovrin_behavior::value::CancelReason::Abandoned;
  }
  EXPECT_TRUE(reverted) << "cancelled as abandoned";
  // Neither opening the popup nor leading a row may have committed anything along the way.
  EXPECT_EQ(f.commits(), 0U);
}

// A press on a row leads it by pointer: that proposes nothing until the release picks it, unless
// the select asks for proposals on hover.
TEST(SelectPopup, APointerLeadProposesOnlyWhenAsked) {
  // Both settings run the same steps, so the difference in the result comes from propose_on_hover
  // alone.
  for (const bool hover : {false, true}) {
    SCOPED_TRACE(hover ? "proposes on hover" : "plain");
    Fixture f(fonts(), V("Bold"));
    f.tweak = [hover](S& s) { s.propose_on_hover = hover; };
    f.settle(2);
    f.click(AT.center());
    ASSERT_TRUE(f.open());
    const auto book = f.row_text("Book");
    ASSERT_TRUE(book);
    // The button goes down and is not released, so the row is led but not yet picked.
    f.frame({gui::event::PointerMoved{book->center()},
             gui::event::PointerButton{book->center(), gui::PointerButton::Primary, true, {}}});
    f.frame();
    f.frame();
    // The pointer is on Book in both runs. The face follows it when hover proposals are on and
    // stays on Bold when they are off.
    EXPECT_EQ(f.shown(), hover ? "Book" : "Bold");
    EXPECT_TRUE(f.open()) << "the press alone picks nothing";
  }
}

TEST(SelectPopup, AClickOpensAndASecondClickCloses) {
  Fixture f(fonts(), V("Bold"));
  f.settle(2);
  const gui::Pos2 face = AT.center();
  f.frame({gui::event::PointerMoved{face}, gui::event::PointerButton{face, gui::PointerButton::Primary, true, {}}});
  f.frame({gui::event::PointerButton{face, gui::PointerButton::Primary, false, {}}});
  // Twenty passes move the clock by 1.0, which keeps the next click well apart from this one.
  f.settle(20);
  ASSERT_TRUE(f.open());
  // No pointer move is needed, as the pointer still rests on the face.
  f.frame({gui::event::PointerButton{face, gui::PointerButton::Primary, true, {}}});
  f.frame({gui::event::PointerButton{face, gui::PointerButton::Primary, false, {}}});
  f.settle(20);
  EXPECT_EQ(f.value, V("Bold")) << "closing by a click on the face after no lead move keeps the value";
  EXPECT_FALSE(f.open()) << "a second click closes it";
}

// A list of fifty names that scrolls on its own, drawn where the select's popup opens over it.
struct Names final : tovrin_ui_widgets::list::view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  // The index is the key, so a first visible key of 0 means that the list has not been scrolled.
  std::size_t key(std::size_t i) const override { return i; }
  // Since keys are indices, the lookup is a range check; a key past the end has no row.
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    return k < names.size() ? std::optional(k) : std::nullopt;
  }
  std::optional<tovrin_ui_widgets::list::view::ItemText> text(std::size_t i) const override {
    return tovrin_ui_widgets::list::view::ItemText::lent(names[i]);
  }
};

// The wheel over an open popup turns what is drawn on top: the popup's rows move, and the list
// beneath it, smaller than the popup and scrolling on its own, keeps its place. With the popup
// closed, the same wheel turns the list.
TEST(SelectPopup, TheWheelOverTheOpenPopupScrollsItAndNotTheListBeneath) {
  using ListT = tovrin_ui_widgets::list::view::List<std::size_t>;
  // Far more rows than the popup can show, so it has something to scroll.
  std::vector<E> many;
  for (int i = 0; i < 150; ++i) many.push_back(item(fmt::format("Script {:03}", i)));
  Fixture f(std::move(many), V("Script 000"));
  Names names;
  for (int i = 0; i < 50; ++i) names.names.push_back(fmt::format("Language {}", i));
  std::optional<std::size_t> first_row;
  // Replaces Fixture::frame, because the list has to be drawn in the same pass as the select. It
  // fills f.out, so row_text() works, but not f.last or f.events, so shown() and commits() are of
  // no use in this test.
  const auto frame = [&](std::vector<gui::Event> input = {}) {
    f.h.advance(0.05);
    f.out = f.h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            S s(values::Bind<V>::value(f.value), f.entries);
            (void)std::move(s).id(SELECT).show_at(ui, AT);
            gui::UiBuilder b;
            // Directly below the face, where the popup opens over it.
            b.max_rect = gui::Rect{{20, 80}, {220, 240}};
            gui::Ui in = ui.new_child(std::move(b));
            {
              ListT list;
              list = std::move(list).id(gui::Id::make("select_test").with("languages"));
              // Six of fifty rows at most, so the list has to scroll to show the others.
              list.props.max_rows = 6;
              const auto shown = std::move(list).show_items(in, names, [&](const std::size_t& k, auto&) {
                return tovrin_ui_widgets::list::row::ListRow(
                    tovrin_ui_widgets::list::view::Label::shared(names.names[k]));
              });
              // The key of the topmost visible row is the list's scroll position for this test;
              // empty when no row shows.
              first_row = shown.out.shown.empty() ? std::nullopt : std::optional(shown.out.shown.front().key);
            }
          });
        },
        std::move(input));
  };
  // Inside the list's area, x 20 to 220 and y 80 to 240, and under the open popup as well.
  const gui::Pos2 over_list{120, 150};
  // Three turns in three passes, then ten idle ones so that any movement still under way comes to
  // rest before the check.
  const auto wheel = [&](float dy) {
    for (int i = 0; i < 3; ++i)
      frame({gui::event::PointerMoved{over_list}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, dy}}});
    for (int i = 0; i < 10; ++i) frame();
  };
  for (int i = 0; i < 4; ++i) frame();
  ASSERT_EQ(first_row, std::size_t{0});

  // Opened by a click on its face, the popup covers the list.
  frame({gui::event::PointerMoved{AT.center()},
         gui::event::PointerButton{AT.center(), gui::PointerButton::Primary, true, {}}});
  frame({gui::event::PointerButton{AT.center(), gui::PointerButton::Primary, false, {}}});
  for (int i = 0; i < 10; ++i) frame();
  ASSERT_TRUE(f.open());
  const auto before = f.row_text("Script 000");
  ASSERT_TRUE(before);
  // The x of the wheel's position has to lie within the row's text, which shows that the popup
  // covers the column the pointer is in.
  ASSERT_TRUE(before->contains({over_list.x, before->center().y})) << "the popup lies over the list";
  wheel(-120.0F);
  EXPECT_EQ(first_row, std::size_t{0}) << "the list beneath kept its place";
  // Holds when the first row has moved to another height and also when it has scrolled out of view
  // and is no longer found.
  EXPECT_FALSE(f.row_text("Script 000") && f.row_text("Script 000")->min.y == before->min.y)
      << "the popup's rows moved";
  ASSERT_TRUE(f.open());

  // Closed, the list takes the same wheel.
  frame(tap(gui::Key::Escape));
  for (int i = 0; i < 10; ++i) frame();
  ASSERT_FALSE(f.open());
  // The same place and amount as before; only the popup has gone, so the change in the list's
  // position comes from that.
  wheel(-120.0F);
  EXPECT_NE(first_row, std::size_t{0});
}

TEST(SelectTypeAhead, TheNeedleAndWhereTheSearchStarts) {
  const std::vector<std::string> labels{"bold", "black", "book"};
  // The labels are already in lower case: the match compares with whatever this function returns
  // for an index.
  const auto folded = [&](std::size_t i) { return labels[i]; };
  struct Case {
    const char* name;
    std::optional<std::size_t> current;
    std::string typed;
    std::optional<std::size_t> want;
  };
  // One letter, even repeated, starts after the current entry; different letters start on it. So
  // "b" from Black at 1 goes on to Book at 2, while "bl" stays on Black. From the last entry the
  // search wraps to the first.
  for (const Case& c : {Case{"b from Black: the entry after", 1, "b", 2}, Case{"bbb is one letter repeated", 1, "bbb", 2},
                        Case{"bl keeps Black", 1, "bl", 1}, Case{"b from Book wraps to Bold", 2, "b", 0},
                        Case{"no current entry: from the first", std::nullopt, "bo", 0}, Case{"no match", 1, "x", std::nullopt}}) {
    const auto needle = sel::type_ahead_needle(c.typed, c.current, labels.size());
    ASSERT_TRUE(needle) << c.name;
    EXPECT_EQ(sel::type_ahead_match(*needle, labels.size(), folded), c.want) << c.name;
  }
  EXPECT_FALSE(sel::type_ahead_needle("", 1, 3)) << "an empty text";
}

// Disabled: once the popup opens the list's first lead shows Bold on the face; still open.
TEST(SelectTypeAhead, FindsTheNextMatchProposesAndOpens) {
  struct Case {
    const char* name;
    V start;
    std::string typed;
    V want;
  };
  // The same rules through the widget. In the last case the search starts on Black, which does not
  // match once case and accent are folded away, and goes on to Book; Bold would match too but lies
  // behind the start.
  for (const Case& c : {Case{"b from Black: the entry after", V("Black"), "b", V("Book")},
                        Case{"bbb is one letter repeated", V("Black"), "bbb", V("Book")},
                        Case{"bl keeps Black", V("Black"), "bl", V("Black")},
                        Case{"b from Book wraps to Bold", V("Book"), "b", V("Bold")},
                        Case{"folding: B\u00d6 from Black finds Book", V("Black"), "B\u00d6", V("Book")}}) {
    SCOPED_TRACE(c.name);
    Fixture f(fonts(), c.start);
    f.focused();
    f.frame({gui::event::Text{c.typed}});
    f.frame();
    // Read right after the text, before the idle frames that let the popup finish opening.
    EXPECT_EQ(f.shown(), *c.want);
    f.settle();
    EXPECT_TRUE(f.open()) << "a match opens the popup";
    f.frame(tap(gui::Key::Escape));
    f.settle();
    // The match was a proposal and not a pick, so backing out brings the starting value back.
    EXPECT_EQ(f.value, c.start) << "Escape restores";
  }
  // A first match that is disabled does nothing.
  std::vector<E> e;
  // From Alpha, "b" meets Beta first. Beta is disabled, and the search ends there and does not go
  // on to Bravo, so neither the face nor the popup changes.
  e.push_back(item("Alpha"));
  e.push_back(item("Beta", false));
  e.push_back(item("Bravo"));
  Fixture f(std::move(e), V("Alpha"));
  f.focused();
  f.frame({gui::event::Text{"b"}});
  f.settle();
  EXPECT_EQ(f.shown(), "Alpha");
  EXPECT_FALSE(f.open());
}

TEST(SelectWheel, ABurstIsOneCommittedGestureAndAHeldButtonRevertsIt) {
  // Negative lines turn toward the end of the list, the same sign that wheel_step takes.
  const auto notch = [](float lines) { return gui::event::MouseWheel{gui::MouseWheelUnit::Line, {0.0F, lines}}; };
  {
    Fixture f(fonts(), V("Bold"));
    f.settle(2);
    // The wheel acts on what is under the pointer, so the pointer is put on the face first.
    f.frame({gui::event::PointerMoved{AT.center()}});
    // The two notches are 0.05 apart and belong to one burst: Bold, Black, Book.
    for (int i = 0; i < 2; ++i) f.frame({notch(-1.0F)});
    EXPECT_EQ(f.shown(), "Book") << "two notches down move two stops";
    EXPECT_EQ(f.commits(), 0U) << "the burst is still open";
    // A pause without notches ends the burst; the commit comes in the frames after it.
    f.h.advance(0.5);
    f.settle();
    EXPECT_EQ(f.value, V("Book"));
    EXPECT_EQ(f.commits(), 1U) << "one gesture for the burst";
  }
  {
    Fixture f(fonts(), V("Bold"));
    f.settle(2);
    const gui::Pos2 at = AT.center();
    f.frame({gui::event::PointerMoved{at}});
    // The button goes down before the notch and comes up after it, so the whole turn happens while
    // it is held.
    f.frame({gui::event::PointerButton{at, gui::PointerButton::Secondary, true, {}}});
    f.frame({notch(-1.0F)});
    f.frame();
    f.frame({gui::event::PointerButton{at, gui::PointerButton::Secondary, false, {}}});
    f.settle();
    EXPECT_EQ(f.value, V("Bold")) << "a notch with a button held is taken back";
  }
}

TEST(SelectAccess, ValueTextNumbersAndAnAssistiveSet) {
  struct Case {
    const char* name;
    V value;
    std::optional<std::string> text;
    std::optional<double> number;
  };
  // "Light" is added as an enabled entry that is not a stop. It can be the current value but has
  // no number to report.
  std::vector<E> e = fonts();
  e.push_back(item("Light", true, false));
  // Book is the third of three stops, so its number is 2 and the range is 0 to 2; Light does not
  // widen it. A value without an entry reports the placeholder as text and no number.
  for (const Case& c : {Case{"a stop", V("Book"), "Book", 2.0}, Case{"a current item that is not a stop", V("Light"), std::nullopt, std::nullopt},
                        Case{"no match: the placeholder", V("Nope"), "Pick one", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    std::vector<E> copy;
    // Builds a fresh list for each case. Label and value are the same string here, so label and
    // flags are enough to make an entry again.
    for (const E& x : e) copy.push_back(item(x.item->label.text(tovrin_i18n::words::Words{}), x.item->enabled, x.item->stop));
    Fixture f(std::move(copy), c.value);
    f.tweak = [](S& s) { s.placeholder = sel::Label::text("Pick one"); };
    f.h.set_accessibility(true);
    f.settle(2);
    // The node's id is derived from the select's id, so it is found without searching by label.
    const gui::access::Node* n = f.h.tree_update()->find(gui::access::node_id(SELECT));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, gui::access::Role::ComboBox);
    EXPECT_EQ(n->value, c.text);
    EXPECT_EQ(n->numeric_value, c.number);
    if (c.number) {
      EXPECT_EQ(n->min_numeric_value, 0.0);
      EXPECT_EQ(n->max_numeric_value, 2.0);
    }
  }
}

TEST(SelectCaption, WidthFollowsTheCaptionOnlyWhenCompact) {
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "plain");
    std::vector<E> copy;
    copy.push_back(item("S"));
    copy.push_back(item("A much longer caption here"));
    Fixture f(std::move(copy), V("S"));
    f.tweak = [&](S& s) { s.compact = compact; };
    float short_w = 0.0F;
    float long_w = 0.0F;
    // Frames are run on the harness directly: Fixture shows the select in the fixed rectangle AT,
    // while show() lets it choose the width that is measured here.
    f.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        S s(values::Bind<V>::value(f.value), f.entries);
        s.compact = compact;
        short_w = std::move(s).id(SELECT).show(ui).rect().width();
      });
    });
    f.value = V("A much longer caption here");
    // Two passes with the new caption, and the width of the second is the one kept, so a width
    // that settles a pass late is still read correctly.
    for (int i = 0; i < 2; ++i) {
      f.h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          S s(values::Bind<V>::value(f.value), f.entries);
          s.compact = compact;
          long_w = std::move(s).id(SELECT).show(ui).rect().width();
        });
      });
    }
    if (compact) {
      // A margin of 20 rules out a difference that comes from rounding.
      EXPECT_GT(long_w, short_w + 20.0F);
    } else {
      EXPECT_EQ(long_w, short_w) << "the value never changes the plain select's width";
    }
  }
}

TEST(SelectCaption, MixedUnmatchedFaceLabelAndDuplicates) {
  // Gives Black a second, shorter label, the one meant for the face.
  const auto faced = [] {
    std::vector<E> e = fonts();
    e[1].item->more[0] = sel::Label::text("Blk");
    return e;
  };
  // Adds a second entry with the value of the first, so Bold is found at 0 and at 3.
  const auto twins = [] {
    std::vector<E> e = fonts();
    e.push_back(E::make("Second Bold", V("Bold")));
    return e;
  };
  const sel::Label mixed = sel::Label::text("Mixed");
  {
    const auto e = faced();
    // The binding holds its value itself, so the caption rules can be asked without a frame.
    S s(values::Bind<V>::held(V("Black")), e);
    const V v("Black");
    // The result is a pair: the caption, and whether that caption is the placeholder.
    EXPECT_EQ(s.shown(&v, false, mixed).first->text(tovrin_i18n::words::Words{}), "Blk") << "the face label shows on the face";
    EXPECT_FALSE(s.shown(&v, false, mixed).second);
  }
  {
    const auto e = twins();
    S s(values::Bind<V>::held(V("Bold")), e);
    const V v("Bold");
    EXPECT_EQ(s.index_of(&v), 0U) << "the first of two items with one value is current";
  }
  {
    const auto e = fonts();
    S s(values::Bind<V>::held(V("x")), e);
    s.placeholder = sel::Label::text("Pick");
    const V v("x");
    EXPECT_EQ(s.shown(&v, false, mixed).first->text(tovrin_i18n::words::Words{}), "Pick");
    EXPECT_TRUE(s.shown(&v, false, mixed).second);
    // Without a value but with the mixed flag set, the label passed in is used and not the
    // placeholder.
    EXPECT_EQ(s.shown(nullptr, true, mixed).first->text(tovrin_i18n::words::Words{}), "Mixed");
    s.placeholder.reset();
    // The caption itself is empty then, so a caller has to check it before reading its text.
    EXPECT_FALSE(s.shown(&v, false, mixed).first) << "no placeholder: no caption";
  }
  {
    std::vector<E> e = fonts();
    e.push_back(E::make("Any", V()));
    S s(values::Bind<V>::held(V()), e);
    const V absent;
    // A pointer to an empty value is not a null pointer: the first is looked up like any other
    // value and found at 3, the second means that there is no value.
    EXPECT_EQ(s.index_of(&absent), 3U) << "an absent value is a real choice";
  }
}

// A box with a painted value measures and paints its content caption, however long, from the
// label's own text: it once laid the caption out from a copy freed before the layout read it.
TEST(SelectBoxCaption, ContentCaptionOfAnyLength) {
  namespace box = tovrin_ui_widgets::pickers::select_box;
  Harness h(sheet_harness::linux_spec());
  sheet_harness::prepare(h);
  // One short and one long caption, because std::string commonly keeps short text inside the
  // object and long text on the heap, and both kinds of storage should be covered.
  for (const char* caption : {"Book", "A content caption longer than a short string holds"}) {
    for (int i = 0; i < 2; ++i) {
      h.advance(0.05);
      (void)h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          box::SelectBox b(sel::Label::shared(std::string("Bold")));
          // The painter draws nothing, so the caption is the only content the box has to lay out.
          b.content = box::ContentFn([](const box::draw::Draw&, gui::Rect, box::ContentState) {});
          b.content_caption = sel::Label::shared(std::string(caption));
          (void)std::move(b).show(ui);
        });
      });
    }
  }
}

}  // namespace
}  // namespace select_test
