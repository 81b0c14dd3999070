// Every focus move brings the focused control into view in its nearest scroll area: Tab and
// Shift+Tab through a scrolled column taller than its room, a press on a control the view cuts, a
// focus request, and a column scrolled inside another, where the inner column scrolls to the row
// and the outer one to what the inner one shows of it. The wheel still scrolls away from focus.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"

namespace focus_reveal_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;
namespace focus = tovrin_ui_contract::runtime::focus;
using contract::BodyCx;
using contract_probe::PlainKey;
using contract_probe::PlainStyle;
using tovrin_behavior::sense::Sense;

constexpr float ROW = 20.0F;
constexpr std::size_t COUNT = 12;
// The room the column is shown in: five rows and a bit.
constexpr gui::Rect ROOM{{20, 20}, {320, 130}};

gui::Id tid(std::string_view name) { return gui::Id::make(name).with("focus reveal"); }
gui::Id row_id(gui::Id column, std::size_t i) { return column.with(std::uint64_t{i + 1}); }

// A control of one row's height that takes focus on Tab and on a press.
struct Control : contract::Component<Control> {
  static constexpr contract::TypeFacts FACTS{.type_name = "focus_reveal_test::Control", .role = gui::access::Role::Button};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                     const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  gui::Vec2 measure(contract::MeasureCx<Control>&) const { return {200.0F, ROW}; }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS | Sense::TAKE_FOCUS; }
};

// A column that scrolls vertically inside the room it fills.
struct Column : contract::Component<Column> {
  static constexpr contract::TypeFacts FACTS{.type_name = "focus_reveal_test::Column", .role = gui::access::Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                     const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  container::ContainerProps props = container::ContainerProps{}
                                        .with_spacing(container::GAP_NONE)
                                        .with_scroll(container::Scroll{.axes = container::Axes::Vertical,
                                                                       .bars = container::Bars::Gutters});
  void header(gui::Ui&, BodyCx&) {}
  void footer(gui::Ui&, BodyCx&) {}
  void end(gui::Ui&, BodyCx&) {}
};

struct Window {
  tovrin_ui_testing::Harness h;
  const gui::Id column = tid("column");
  const gui::Id inner = tid("inner");
  bool nested = false;  // the last rows in a column of their own, five rows high
  std::optional<gui::Id> ask{};
  std::map<std::uint64_t, gui::Rect> rects{};  // each control's rectangle in the last pass
  gui::Rect view{};                            // the outer column's
  gui::Rect inner_view{};

  void rows(gui::Ui& ui, gui::Id owner, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const gui::Id id = row_id(owner, i);
      rects[id.value()] = Control{}.id(id).label(contract::props::Label::text("Row")).show(ui).rect();
    }
  }
  void ui(gui::Ui& ui) {
    if (ask) focus::request_now(ui.ctx(), focus::policy::bare(*std::exchange(ask, std::nullopt)));
    const auto out = Column{}.id(column).show_at(ui, ROOM, [&](gui::Ui& body, BodyCx&) {
      rows(body, column, 0, nested ? COUNT - 3 : COUNT);
      if (!nested) return;
      const gui::Rect at = gui::Rect::from_min_size(body.cursor().min, {280.0F, 5.0F * ROW});
      inner_view = Column{}.id(inner).show_at(body, at, [&](gui::Ui& in, BodyCx&) {
        rows(in, inner, 0, COUNT);
      }).response.rect();
      body.allocate_space(at.size());
    });
    view = out.response.rect();
  }
  void frame(std::vector<gui::Event> events = {}) {
    h.frame([&](const gui::Context& ctx) { gui::CentralPanel().show(ctx, [&](gui::Ui& u) { ui(u); }); },
            std::move(events));
  }
  // A few frames without input: the reveal is taken and the jump lands.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  std::optional<gui::Id> focused() const {
    for (const auto& [value, rect] : rects) {
      const gui::Id id = gui::Id::from_hash(value);
      if (focus::facts(h.ctx(), id).focused) return id;
    }
    return std::nullopt;
  }
  static bool inside(gui::Rect r, gui::Rect v) { return r.min.y >= v.min.y - 0.5F && r.max.y <= v.max.y + 0.5F; }
};

gui::Event tab(bool back = false) {
  return gui::event::Key{gui::Key::Tab, std::nullopt, true, false, gui::Modifiers{.shift = back}};
}
std::vector<gui::Event> press_at(gui::Pos2 p) {
  return {gui::event::PointerMoved{p}, gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}},
          gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}}};
}

TEST(FocusReveal, TabAndShiftTabKeepEachFocusedControlInsideTheScrolledColumn) {
  Window w;
  w.settle();
  ASSERT_LT(w.view.height(), static_cast<float>(COUNT) * ROW) << "the column is taller than its room";
  for (std::size_t i = 0; i < COUNT; ++i) {
    w.frame({tab()});
    w.settle();
    const auto now = w.focused();
    ASSERT_TRUE(now) << "Tab " << i;
    EXPECT_EQ(*now, row_id(w.column, i));
    EXPECT_TRUE(Window::inside(w.rects[now->value()], w.view))
        << "Tab " << i << ": the row at " << w.rects[now->value()].min.y << " in a view from " << w.view.min.y << " to "
        << w.view.max.y;
  }
  // Back up from the last row to the first.
  for (std::size_t i = COUNT - 1; i-- > 0;) {
    w.frame({tab(true)});
    w.settle();
    const auto now = w.focused();
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, row_id(w.column, i));
    EXPECT_TRUE(Window::inside(w.rects[now->value()], w.view)) << "Shift+Tab to row " << i;
  }
}

TEST(FocusReveal, APressOnACutControlAndARequestBringTheirControlIntoView) {
  Window w;
  w.settle();
  // The row the view's bottom edge cuts through.
  std::optional<gui::Id> cut;
  for (std::size_t i = 0; i < COUNT && !cut; ++i) {
    const gui::Rect r = w.rects[row_id(w.column, i).value()];
    if (r.min.y < w.view.max.y && r.max.y > w.view.max.y) cut = row_id(w.column, i);
  }
  ASSERT_TRUE(cut) << "the room ends inside a row";
  const gui::Rect before = w.rects[cut->value()];
  w.frame(press_at({before.center().x, before.min.y + 2.0F}));
  w.settle();
  ASSERT_EQ(w.focused(), cut);
  EXPECT_TRUE(Window::inside(w.rects[cut->value()], w.view)) << "the pressed row is whole in view";

  // A request for the last row, far below the view.
  const gui::Id last = row_id(w.column, COUNT - 1);
  w.ask = last;
  w.frame();
  w.settle();
  ASSERT_EQ(w.focused(), last);
  EXPECT_TRUE(Window::inside(w.rects[last.value()], w.view));
}

// The reveal comes with the move alone: the wheel then takes the focused row out of view, and the
// column stays where the wheel left it.
TEST(FocusReveal, TheWheelScrollsAwayFromTheFocusedControlAndTheColumnStaysThere) {
  Window w;
  w.settle();
  w.frame({tab()});
  w.settle();
  const gui::Id first = row_id(w.column, 0);
  ASSERT_EQ(w.focused(), first);
  ASSERT_TRUE(Window::inside(w.rects[first.value()], w.view));
  const gui::Pos2 over = w.view.center();
  w.frame({gui::event::PointerMoved{over}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -4.0F * ROW}}});
  w.settle();
  const float away = w.rects[first.value()].min.y;
  EXPECT_LT(w.rects[first.value()].max.y, w.view.min.y) << "the wheel moved the focused row out of view";
  for (int i = 0; i < 6; ++i) w.frame();
  EXPECT_EQ(w.focused(), first);
  EXPECT_EQ(w.rects[first.value()].min.y, away) << "the column was not brought back to the row";
}

TEST(FocusReveal, TheNearestScrollAreaScrollsAndTheOneAroundItShowsWhatItRevealed) {
  Window w;
  w.nested = true;
  w.settle();
  // Tab down the outer column's own rows, then through the inner column's twelve rows, five high.
  for (std::size_t i = 0; i < COUNT - 3; ++i) w.frame({tab()}), w.settle();
  for (std::size_t i = 0; i < COUNT; ++i) {
    w.frame({tab()});
    w.settle();
    const auto now = w.focused();
    ASSERT_EQ(now, row_id(w.inner, i));
    const gui::Rect r = w.rects[now->value()];
    EXPECT_TRUE(Window::inside(r, w.inner_view)) << "inner row " << i << " inside its own column";
    EXPECT_TRUE(Window::inside(r, w.view)) << "inner row " << i << " inside the outer column";
  }
  // The inner column scrolled to its last row; the outer only as far as the inner column's end.
  EXPECT_TRUE(Window::inside(w.inner_view, w.view));
  EXPECT_NEAR(w.inner_view.max.y, w.view.max.y, 0.5F);
}

}  // namespace
}  // namespace focus_reveal_test
