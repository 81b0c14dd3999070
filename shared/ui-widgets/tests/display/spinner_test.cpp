// The busy indicator: its sizes in both size sets, its arc at fixed clocks and under reduced motion,
// the ink handed down by the environment, and that only a labelled spinner is a (busy) accessibility
// node.

#include <gtest/gtest.h>

#include <gui/access.hpp>

#include <cmath>
#include <numbers>

#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/display/spinner.hpp>

#include "display_fixture.hpp"

namespace spinner_test {
namespace {

using namespace tovrin_ui_widgets::display::spinner;
using display_fixture::Fixture;
using display_fixture::Setting;
using display_fixture::Size;
namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;

// Checks the spinner at three depths: its style function called directly with a hand-built
// StyleCx, its arc function at chosen clocks, and whole frames whose painted shapes and
// accessibility tree are read back. The frame-level painting cases go through paint_at, which sets
// the clock, the motion level and perhaps an ink, then reduces the output to a Painted. The fixed
// ids let the last test find a spinner's node again after the frame.
const gui::Id SPIN = gui::Id::make("spinner_test.spin");
const gui::Id QUIET = gui::Id::make("spinner_test.quiet");

TEST(DisplaySpinner, SizesPerSizeSetAndTheRadiusOfItsArc) {
  struct Case {
    Size size;
    float sizes[4];
    float inset;
  };
  // The sizes are indexed by the SpinnerSize value, so Comfortable with value 2 expects 22.
  for (const Case& c : {Case{Size::Comfortable, {14, 18, 22, 30}, 3}, Case{Size::Compact, {12, 16, 20, 24}, 2}}) {
    const auto tokens = display_fixture::tokens_of(c.size);
    // The cast ties the enum to the table: its values 0 to 3 must run in the order of the sizes,
    // and reordering the enumerators breaks this check.
    for (std::uint8_t byte = 0; byte < 4; ++byte) {
      // A size named outright wins over the control size, so both steps must give the same number.
      for (const ControlSize size : {ControlSize::Small, ControlSize::Medium}) {
        EXPECT_EQ(Spinner::style({static_cast<SpinnerSize>(byte)}, StyleCx(*tokens, {}, size, {})).style.size, c.sizes[byte])
            << int{byte};
      }
    }
    // With no size named, the control size chooses: Medium takes the second entry (18 or 16) and
    // Small the first (14 or 12).
    EXPECT_EQ(Spinner::style({std::nullopt}, StyleCx(*tokens, {}, ControlSize::Medium, {})).style.size, c.sizes[1]) << "the step's icon size";
    EXPECT_EQ(Spinner::style({std::nullopt}, StyleCx(*tokens, {}, ControlSize::Small, {})).style.size, c.sizes[0]);
    // The inset links size and radius: 18 / 2 - 3 gives the 6 that the painted points keep from
    // their centre in the painting test.
    EXPECT_EQ(Spinner::style({std::nullopt}, StyleCx(*tokens, {}, ControlSize::Medium, {})).style.inset, c.inset);
  }
}

TEST(DisplaySpinner, ArcAtFixedClocksAndUnderReducedMotion) {
  constexpr float PI = std::numbers::pi_v<float>;
  struct Case {
    double clock;
    bool full;
    float start;
    float sweep;
  };
  // Under full motion the start makes one turn a second, so 0.25 s gives PI / 2 and 4 s is back at
  // 0. The sweep swings as 4 PI / 3 times the sine of the clock, about 1.04 at 0.25 s and -3.17 at
  // 4 s. Without full motion the clock has no say: 1.75 s still gives start 0 and the whole 4 PI /
  // 3.
  const Case cases[] = {
      {0.0, true, 0.0F, 0.0F},
      {0.25, true, PI / 2, 4 * PI / 3 * std::sin(0.25F)},
      {4.0, true, 0.0F, 4 * PI / 3 * std::sin(4.0F)},
      {1.75, false, 0.0F, 4 * PI / 3},
  };
  for (const Case& c : cases) {
    const Arc a = arc_at(c.clock, c.full);
    EXPECT_NEAR(a.start, c.start, 1e-5) << c.clock;
    EXPECT_NEAR(a.sweep, c.sweep, 1e-5) << c.clock;
  }
  EXPECT_LT(arc_at(4.0, true).sweep, 0.0F) << "at 4 s the arc runs counter-clockwise from its start";
}

// The spinner's 25 points and stroke as painted at a clock; whether the frame asks for another.
struct Painted {
  // Stays empty when no path of 25 points was drawn, so callers assert the size before they index
  // it.
  std::vector<gui::Pos2> points;
  float stroke = 0.0F;
  gui::Color32 ink{};
  gui::Rect rect{};
  bool repaints = false;
};

Painted paint_at(double clock, int motion_mode, bool disabled = false,
                 std::optional<tovrin_ui_contract::style::look::StateColors> ink = std::nullopt) {
  Fixture f;
  // Advancing by the difference lands on the wanted clock whatever time the harness starts at.
  f.h.advance(clock - f.h.time());
  Painted p;
  // The scope writes to the inherited environment, so the spinner meets the motion level and ink
  // as values from above and not as its own settings.
  const Setting s{.size = Size::Comfortable, .disabled = disabled, .scope = [&](tovrin_ui_contract::runtime::env::Scoped& sc) {
                    sc.inherited_mut().motion_mode = static_cast<tovrin_ui_contract::runtime::motion::MotionLevel>(motion_mode);
                    if (ink) sc.inherited_mut().values.set(tovrin_ui_contract::style::cx::InkOverride{*ink});
                  }};
  const auto out = f.show(s, [&](gui::Ui& ui) { p.rect = Spinner(SpinnerSize::Medium).id(SPIN).show(ui).rect(); }, 1);
  for (const auto& path : display_fixture::shapes_of<gui::shape::Path>(out)) {
    // The arc is recognised by its point count alone; other paths in the frame are passed over.
    if (path.points.size() == 25) {
      p.points.assign(path.points.begin(), path.points.end());
      p.stroke = path.stroke.width;
      p.ink = path.stroke.color;
    }
  }
  const auto vp = out.viewport_output.find(gui::ViewportId::ROOT);
  // A root viewport that is not in the output counts as asking for no repaint.
  p.repaints = vp != out.viewport_output.end() && vp->second.repaint_delay != gui::NEVER;
  return p;
}

TEST(DisplaySpinner, PaintsTwentyFivePointsOnItsCircleAndTurnsOnlyUnderFullMotion) {
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  const gui::Color32 normal = color::token(*tokens->tokens, color::ColorToken::TextNormal);
  // At 0.25 s the arc starts at PI / 2, and since y grows downwards its first point lies 6 below
  // the centre.
  const Painted down = paint_at(0.25, 0);
  ASSERT_EQ(down.points.size(), 25U);
  EXPECT_EQ(down.rect.width(), 18.0F);
  EXPECT_EQ(down.stroke, 3.0F);
  EXPECT_EQ(down.ink, normal);
  const gui::Pos2 c = down.rect.center();
  EXPECT_NEAR(down.points[0].x, c.x, 1e-4) << "a quarter turn: pointing down";
  EXPECT_NEAR(down.points[0].y, c.y + 6.0F, 1e-4);
  for (const gui::Pos2 q : down.points) EXPECT_NEAR(std::hypot(q.x - c.x, q.y - c.y), 6.0F, 1e-4);
  EXPECT_TRUE(down.repaints) << "a turning arc asks for the next frame";

  // The sine of 0 is 0, so the arc has no sweep and its last point falls on its first, yet all 25
  // points are still painted.
  const Painted still = paint_at(0.0, 0);
  ASSERT_EQ(still.points.size(), 25U);
  EXPECT_NEAR(still.points[24].x, still.points[0].x, 1e-4) << "no length at clock 0";

  // The clock is the same as for the first painting, so the different first point comes from the
  // motion level alone.
  const Painted reduced = paint_at(0.25, 1);
  ASSERT_EQ(reduced.points.size(), 25U);
  EXPECT_NEAR(reduced.points[0].x, reduced.rect.center().x + 6.0F, 1e-4) << "from angle 0";
  EXPECT_FALSE(reduced.repaints);

  // An ink handed down is drawn; without one every state, disabled included, is "text.normal"
  // (a disabled ui then fades what it paints).
  tovrin_ui_contract::style::look::StateColors handed{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {9, 9, 9, 255}, {}, {}};
  // The colours of the first four states differ, so picking the wrong one of these would show.
  EXPECT_EQ(paint_at(0.25, 1, false, handed).ink, handed.rest);
  const auto plain = Spinner::style({std::nullopt}, StyleCx(*tokens, {}, ControlSize::Medium, {})).style.ink;
  EXPECT_EQ(plain, tovrin_ui_contract::style::look::StateColors::all(normal));
  tovrin_ui_contract::runtime::env::app_values::AppValues values;
  values.set(tovrin_ui_contract::style::cx::InkOverride{handed});
  StyleCx over(*tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
  over.with_app_values(values);
  // Here the whole set of state colours must come back, where the painted frame could only show
  // the resting one.
  EXPECT_EQ(Spinner::style({std::nullopt}, over).style.ink, handed);
}

TEST(DisplaySpinner, ALabelledSpinnerIsABusyProgressIndicatorAnUnlabelledOneIsAbsent) {
  Fixture f;
  // Switched on before the frame, because the tree read below comes from it.
  f.h.set_accessibility(true);
  f.show({}, [&](gui::Ui& ui) {
    (void)Spinner().label(contract::props::Label::text("Loading fonts")).id(SPIN).show(ui);
    (void)Spinner(SpinnerSize::Large).id(QUIET).show(ui);
  });
  const gui::access::Node* node = f.h.tree_update()->find(gui::access::node_id(SPIN));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, gui::access::Role::ProgressIndicator);
  EXPECT_EQ(node->label, "Loading fonts");
  EXPECT_TRUE(node->busy);
  EXPECT_TRUE(display_fixture::absent(f.h.tree_update()->find(gui::access::node_id(QUIET))));
}

}  // namespace
}  // namespace spinner_test
