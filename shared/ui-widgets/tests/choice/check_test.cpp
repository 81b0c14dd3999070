// The check box: its two looks and least heights, the check mark's and the dash's points, a box
// bound to a flag toggled by clicks (mixed becomes checked, disabled and read-only boxes record
// nothing), what `finish` reports, and the reset it offers.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/painter.hpp>

#include <array>
#include <limits>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/primitives/draw.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_contract/style/surface.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>

#include "../display/display_fixture.hpp"

namespace check_test {
namespace {

using namespace tovrin_ui_widgets::choice::check;
using display_fixture::Fixture;
using display_fixture::Setting;
namespace color = tovrin_ui_contract::runtime::theme::color;
namespace look = tovrin_ui_contract::style::look;
namespace values = tovrin_ui_contract::contract::values;
namespace draw = tovrin_ui_contract::primitives::draw;
using color::ColorToken;
using tovrin_theme::theme::Size;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;

// A layer of the test's own, so that the shapes painted here can be told apart from whatever else
// a frame draws.
const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("check_test")};
// The base id; boxes in a column take `BOX.with(i)`, so a box keeps its identity from frame to
// frame as long as its place in the list stays the same.
const gui::Id BOX = gui::Id::make("check_test.box");

// Built on the first call and kept in a static, so the references that this and `tokens` hand out
// stay valid between tests.
const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui_tokens() {
  static const auto t = display_fixture::tokens_of(Size::Comfortable);
  return *t;
}
const tovrin_theme::tokens::Tokens& tokens() { return *ui_tokens().tokens; }
gui::Color32 tok(ColorToken c) { return color::token(tokens(), c); }

// Checks both looks at two sizes against the theme's values, so a change of theme moves the
// expectations along with it.
TEST(Checkbox, StandardAndScrimLooks) {
  const auto& t = tokens();
  // Extra height for labels whose size exceeds their line height, never negative. A size of 22
  // with a line height of 20 would add 2; a size of 14 would add 0.
  const float grow = std::max(0.0F, t.typography.label.size - t.typography.label.line_height);
  struct Case {
    ControlSize size;
    float icon;
    float control;
  };
  for (const Case c : {Case{ControlSize::Small, t.size.icon.sm, t.size.control.sm},
                       Case{ControlSize::Medium, t.size.icon.md, t.size.control.md}}) {
    const CheckboxStyle s = Checkbox::style({false}, StyleCx(ui_tokens(), {}, c.size, {})).style;
    EXPECT_EQ(s.size, c.icon);
    EXPECT_EQ(s.metrics().min_height, c.control + grow);
    EXPECT_EQ(s.metrics().pad, (std::array<float, 4>{}));
    EXPECT_EQ(s.indicator.radius,
              gui::CornerRadius::same(tovrin_ui_contract::style::surface::radius_byte(t.shape.radius.control)));
    // An assertion that stops the test, because the next lines dereference the pointer.
    ASSERT_NE(s.focus(), nullptr);
    EXPECT_EQ(s.focus()->width, t.stroke.focus);
    EXPECT_EQ(s.focus()->color, tok(ColorToken::LineFocus));
    EXPECT_EQ(s.mark.rest, tok(ColorToken::TextOnAccent));
    EXPECT_EQ(s.surface(), nullptr) << "the box is painted by the component, not as its surface";

    const CheckboxStyle scrim = Checkbox::style({true}, StyleCx(ui_tokens(), {}, c.size, {})).style;
    // The scrim box is 0.6 of the icon size, so an icon of 20 would give a box of 12. Unlike the
    // standard look, it takes its least height from that and not from the control's height.
    EXPECT_FLOAT_EQ(scrim.size, 0.6F * c.icon);
    EXPECT_EQ(scrim.metrics().min_height, scrim.size) << "its least height is its size";
    // A fixed radius of 2, where the standard look takes its radius from the theme.
    EXPECT_EQ(scrim.indicator.radius, gui::CornerRadius::same(2));
    // Fill, ring and mark have one colour for all states, so hovering or pressing does not
    // recolour the scrim look.
    EXPECT_EQ(scrim.indicator.fill, look::StateColors::all(tok(ColorToken::SurfaceScrim)));
    EXPECT_EQ(scrim.indicator.ring, look::StateColors::all(tok(ColorToken::TextFaint)));
    EXPECT_EQ(scrim.indicator.ring_width, t.stroke.thin);
    EXPECT_FALSE(scrim.indicator.plain_border) << "the well's own border is drawn as well";
    EXPECT_EQ(scrim.mark, look::StateColors::all(tok(ColorToken::TextOnStrong)));
  }
}

// The mark a 16-point box at the origin draws.
std::vector<gui::Shape> box_shapes(std::optional<bool> value, bool mixed) {
  tovrin_ui_testing::Harness h;
  CheckboxStyle s = Checkbox::style({false}, StyleCx(ui_tokens(), {}, ControlSize::Medium, {})).style;
  // Overrides the theme's size to match the 16-point rectangle below, so the expected mark points
  // can be written as plain numbers.
  s.size = 16.0F;
  std::vector<gui::Shape> out;
  const auto ui = [&](const gui::Context& ctx) {
    const gui::Painter painter(ctx, LAYER, gui::Rect::everything());
    Checkbox::paint_box(painter, tokens(), s, {{0, 0}, {16, 16}}, value, mixed, {}, 1.0F);
  };
  const auto frame = h.frame(ui);
  for (const auto& l : frame.layers) {
    // Shapes that the frame puts on other layers are skipped, leaving what `paint_box` drew.
    if (l.layer != LAYER) continue;
    for (const auto& c : l.shapes) out.push_back(c.shape);
  }
  return out;
}

// Tells the mark from the box by its geometry: the check mark and the dash are open paths, while
// closed paths and other kinds of shape are left out.
std::vector<gui::shape::Path> marks_of(const std::vector<gui::Shape>& shapes) {
  std::vector<gui::shape::Path> out;
  for (const auto& s : shapes) {
    if (const auto* p = std::get_if<gui::shape::Path>(&s.v); p != nullptr && !p->closed) out.push_back(*p);
  }
  return out;
}

TEST(Checkbox, CheckMarkAndDashPoints) {
  const auto checked = marks_of(box_shapes(true, false));
  ASSERT_EQ(checked.size(), 1U);
  // On a side of 16 these are fractions of the box: (0.22, 0.52), (0.42, 0.72) and (0.78, 0.30).
  // For example, 0.22 * 16 = 3.52 and 0.52 * 16 = 8.32.
  const std::array<gui::Pos2, 3> want{{{3.52F, 8.32F}, {6.72F, 11.52F}, {12.48F, 4.8F}}};
  ASSERT_EQ(checked[0].points.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(checked[0].points[i].x, want[i].x, 1e-4);
    EXPECT_NEAR(checked[0].points[i].y, want[i].y, 1e-4);
  }
  EXPECT_EQ(checked[0].stroke.width, tokens().stroke.medium);
  EXPECT_EQ(checked[0].fill, gui::Color32{}) << "stroked, not filled";

  const auto dash = marks_of(box_shapes(std::nullopt, true));
  ASSERT_EQ(dash.size(), 1U);
  ASSERT_EQ(dash[0].points.size(), 2U);
  // The dash runs at half the height from one quarter to three quarters of the width: 4 to 12 at y
  // = 8.
  EXPECT_EQ(dash[0].points[0], (gui::Pos2{4, 8}));
  EXPECT_EQ(dash[0].points[1], (gui::Pos2{12, 8}));

  EXPECT_TRUE(marks_of(box_shapes(false, false)).empty());
  // A missing value alone draws no mark; it takes the mixed flag to bring the dash.
  EXPECT_TRUE(marks_of(box_shapes(std::nullopt, false)).empty());
  EXPECT_FALSE(box_shapes(false, false).empty()) << "the empty box is still drawn";
}

// A column of labelled boxes bound to flags; answers each box's response.
struct Column {
  Fixture f;
  Setting s;
  // Belongs to the latest frame: it is emptied and refilled on each call, so a test has to read a
  // response before it asks for the next frame.
  std::vector<std::optional<tovrin_ui_contract::contract::EditResponse<bool>>> out;

  // Takes the binds by value and moves them into the boxes, so callers build a new list per frame.
  // Their flags must outlive the call, since edits are written through the binds.
  void frame(std::vector<values::Bind<bool>> binds, std::vector<gui::Event> events = {}) {
    f.h.advance(0.1);
    // Sized to the number of binds and cleared first, so an answer left from the previous frame
    // cannot pass for a new one.
    out.assign(binds.size(), std::nullopt);
    (void)f.show(s, [&](gui::Ui& ui) {
      for (std::size_t i = 0; i < binds.size(); ++i) {
        std::optional<Checkbox> slot(
            Checkbox(std::move(binds[i])).id(BOX.with(i)).label(tovrin_ui_contract::contract::props::Label::text(
                i == 0 ? "Show hidden" : "Group by kind")));
        out[i] = tovrin_ui_contract::contract::show_leaf_in_flow(slot, ui);
      }
    }, 1, std::move(events));
  }
};

gui::Event press(gui::Pos2 p, bool down) { return gui::event::PointerButton{p, gui::PointerButton::Primary, down, {}}; }

// Plays a press and its release in separate frames on the first of two boxes, then does the same
// with that box bound to a mixed value.
TEST(Checkbox, ClicksToggleTheBoundFlagAndMixedBecomesChecked) {
  Column c;
  bool a = false;
  bool b = true;
  c.frame({values::Bind<bool>::value(a), values::Bind<bool>::value(b)});
  ASSERT_TRUE(c.out[0]);
  // Two layers of optional: the outer one says that there is a value to report, the inner one
  // holds it. A mixed box fills the outer and leaves the inner empty.
  EXPECT_EQ(c.out[0]->value, std::optional<std::optional<bool>>(false));
  EXPECT_EQ(c.out[1]->value, std::optional<std::optional<bool>>(true));
  // Measured once and reused for all later clicks, which works because the column is built the
  // same way in every frame.
  const gui::Pos2 at = c.out[0]->rect().center();
  c.frame({values::Bind<bool>::value(a), values::Bind<bool>::value(b)}, {gui::event::PointerMoved{at}, press(at, true)});
  c.frame({values::Bind<bool>::value(a), values::Bind<bool>::value(b)}, {press(at, false)});
  EXPECT_TRUE(a) << "one click, one toggle";
  EXPECT_TRUE(c.out[0]->changed());
  EXPECT_TRUE(b) << "the other box is untouched";
  c.frame({values::Bind<bool>::value(a), values::Bind<bool>::value(b)});
  EXPECT_TRUE(a);
  // The change is reported in the frame that made it and not again, although the flag stays true.
  EXPECT_FALSE(c.out[0]->changed());

  // Mixed: no single value; the first activation makes it true.
  values::Mixed<bool> several = std::nullopt;
  c.frame({values::Bind<bool>::mixed(several), values::Bind<bool>::value(b)});
  EXPECT_TRUE(c.out[0]->mixed()) << "some(none) while mixed";
  c.frame({values::Bind<bool>::mixed(several), values::Bind<bool>::value(b)}, {gui::event::PointerMoved{at}, press(at, true)});
  c.frame({values::Bind<bool>::mixed(several), values::Bind<bool>::value(b)}, {press(at, false)});
  // The result arrives through the bind: the caller's empty value now holds true.
  EXPECT_EQ(several, std::optional<bool>(true)) << "a mixed box becomes checked";
}

TEST(Checkbox, DisabledBoxesRecordNothingAndResetsReturnToTheDefault) {
  Column off;
  off.s.disabled = true;
  bool a = false;
  off.frame({values::Bind<bool>::value(a)});
  // A disabled box still takes up its place and reports a rectangle, so the click can be aimed at
  // it.
  const gui::Pos2 at = off.out[0]->rect().center();
  off.frame({values::Bind<bool>::value(a)}, {gui::event::PointerMoved{at}, press(at, true)});
  off.frame({values::Bind<bool>::value(a)}, {press(at, false)});
  EXPECT_FALSE(a);
  EXPECT_TRUE(off.out[0]->events.empty());

  // Holds true while its default is false, so a reset value of false can come from the default
  // alone and not from the current value.
  values::Bind<bool> with_default = values::Bind<bool>::held(true);
  with_default.default_value = std::make_shared<const bool>(false);
  EXPECT_EQ(Checkbox(with_default).reset_value(), std::optional<bool>(false));
  EXPECT_EQ(Checkbox(values::Bind<bool>::held(true)).reset_value(), std::nullopt) << "no default, no reset";
}

// A press on the first of four boxes dragged down across the others sets them all to the opposite of
// the first; over read-only boxes it changes nothing.
TEST(Checkbox, ASweepSetsTheBoxesItCrossesUnlessReadOnly) {
  struct Case {
    bool read_only;
    std::array<bool, 4> after;
    std::size_t sets;  // the box already showing the sweep's value takes none
  };
  // The flags start as false, true, false, false. The first is false, so the sweep sets true:
  // boxes 0, 2 and 3 change and box 1 already matches, which makes 3 events. Read-only leaves the
  // flags as they were, with 0 events.
  for (const Case& k : {Case{true, {false, true, false, false}, 0}, Case{false, {true, true, true, true}, 3}}) {
    Column c;
    // Sets the lock byte for everything the column shows, which makes all four boxes read-only.
    if (k.read_only) c.s.scope = [](tovrin_ui_contract::runtime::env::Scoped& s) { s.cascade_bytes[1] = 1; };
    std::array<bool, 4> flags{false, true, false, false};
    // A fresh list per frame, because `frame` uses it up. The binds refer to `flags` itself, so a
    // box set in one frame shows its new value in the next.
    const auto binds = [&] {
      std::vector<values::Bind<bool>> b;
      for (bool& f : flags) b.push_back(values::Bind<bool>::value(f));
      return b;
    };
    // Shown twice before the rectangles are read, so the aim points come from a column that has
    // already been laid out once.
    c.frame(binds());
    c.frame(binds());
    ASSERT_EQ(c.out.size(), 4U);
    std::array<gui::Pos2, 4> at{};
    // On the boxes themselves, at the rows' leading edge: a press on a label clicks, it does not sweep.
    for (std::size_t i = 0; i < 4; ++i) at[i] = {c.out[i]->rect().min.x + 6.0F, c.out[i]->rect().center().y};
    std::size_t set_events = 0;
    // Has to run after every frame of the gesture, because the next frame replaces the responses
    // and their events with them.
    const auto count = [&] {
      for (const auto& o : c.out) set_events += o->events.size();
    };
    c.frame(binds(), {gui::event::PointerMoved{at[0]}, press(at[0], true)});
    count();
    for (std::size_t i = 1; i < 4; ++i) {
      // The pointer goes halfway to the next row and then onto it, so the sweep arrives in small
      // steps over several frames.
      const gui::Pos2 mid{at[i].x, (at[i - 1].y + at[i].y) / 2.0F};
      c.frame(binds(), {gui::event::PointerMoved{mid}});
      count();
      c.frame(binds(), {gui::event::PointerMoved{at[i]}});
      count();
    }
    c.frame(binds(), {press(at[3], false)});
    count();
    // One more frame without input, so an event that came after the release would be counted too.
    c.frame(binds());
    count();
    EXPECT_EQ(flags, k.after) << "read-only " << k.read_only;
    EXPECT_EQ(set_events, k.sets) << "read-only " << k.read_only;
  }
}

// Rectangles that are not numbers draw nothing and do not fail.
TEST(Checkbox, NaNRectanglesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  tovrin_ui_testing::Harness h;
  const CheckboxStyle s = Checkbox::style({false}, StyleCx(ui_tokens(), {}, ControlSize::Medium, {})).style;
  std::size_t shapes = 0;
  const auto frame = h.frame([&](const gui::Context& ctx) {
    const gui::Painter painter(ctx, LAYER, gui::Rect::everything());
    // The first rectangle has no usable x at all; the second has a single bad coordinate, the top
    // edge. Between them they try the check mark and the dash.
    Checkbox::paint_box(painter, tokens(), s, {{nan, 0}, {nan, 16}}, true, false, {}, 1.0F);
    Checkbox::paint_box(painter, tokens(), s, {{0, nan}, {16, 16}}, std::nullopt, true, {}, 1.0F);
  });
  for (const auto& l : frame.layers) {
    if (l.layer == LAYER) shapes += l.shapes.size();
  }
  // Zero shapes means that the box itself is left out as well, not just its mark.
  EXPECT_EQ(shapes, 0U);
}

}  // namespace
}  // namespace check_test
