// Components registered as toolkit widgets: which senses reach the toolkit, NaN rectangles that
// sense nothing, disabled focusable components that keep keyboard focus, and widening a sense.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <limits>
#include <optional>
#include <vector>

#include "runtime/toolkit/response.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::toolkit::response {
namespace response_test {
namespace {

using tovrin_behavior::sense::Sense;

// Both ids and the rectangle are shared by the tests below, and each test builds its own harness,
// so a registration under ID in one test cannot be seen by another.
const gui::Id ID = gui::Id::make("component");
const gui::Rect RECT{{10, 10}, {110, 40}};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One frame with a central panel, disabled when asked.
gui::FullOutput panel(tovrin_ui_testing::Harness& h, bool disabled, const std::function<void(gui::Ui&)>& add,
                      std::vector<gui::Event> events = {}) {
  // The callback runs inside the frame, so whatever it captures by reference must outlive this
  // call. Events are moved into the harness and belong to this one frame; a press that should stay
  // down is not repeated in later calls.
  return h.frame(
      [&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          // Disabling comes before the callback so that the widgets it adds are registered through
          // an already disabled Ui.
          if (disabled) ui.disable();
          add(ui);
        });
      },
      std::move(events));
}

TEST(WidgetResponse, OnlyClickDragAndFocusReachTheToolkit) {
  // HOVER, WHEEL and KEEP_FOCUS expect the same plain hover sense as an empty set. FOCUS alone
  // expects the focusable, non-interactive sense, but beside CLICK it expects just the click
  // sense.
  const struct {
    Sense sense;
    gui::Sense toolkit;
  } cases[] = {
      {Sense{}, gui::Sense::hover()},
      {Sense::HOVER | Sense::WHEEL | Sense::KEEP_FOCUS, gui::Sense::hover()},
      {Sense::CLICK, gui::Sense::click()},
      {Sense::DRAG, gui::Sense::drag()},
      {Sense::CLICK | Sense::DRAG, gui::Sense::click_and_drag()},
      {Sense::FOCUS, gui::Sense::focusable_noninteractive()},
      {Sense::CLICK | Sense::FOCUS, gui::Sense::click()},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    std::optional<gui::WidgetRect> registered;
    panel(h, false, [&](gui::Ui& ui) {
      // widget() can write to the rectangle it is given, as the NaN test below shows, so it gets a
      // local copy and not the constant RECT.
      gui::Rect rect = RECT;
      (void)widget(ui, ID, rect, c.sense);
      // The registration is copied out while the pass is still running. The assertions stay
      // outside the lambda, because a failed ASSERT inside it would only leave the lambda and the
      // loop would go on.
      registered = ui.ctx().widget_rect(ID);
    });
    ASSERT_TRUE(registered) << c.sense.bits;
    EXPECT_EQ(registered->sense, c.toolkit) << c.sense.bits;
    EXPECT_EQ(registered->rect, RECT);
  }
}

TEST(WidgetResponse, ARectangleWithANaNRegistersEmptyAndSensesNothing) {
  tovrin_ui_testing::Harness h;
  const gui::Id below = gui::Id::make("below");
  // Only the right edge is NaN; the other three are ordinary numbers, so a single bad coordinate
  // has to empty the whole rectangle.
  gui::Rect given{{10, 10}, {NaN, 40}};
  std::vector<bool> nan_clicked;
  std::vector<bool> below_clicked;
  auto add = [&](gui::Ui& ui) {
    gui::Rect r = RECT;
    below_clicked.push_back(widget(ui, below, r, Sense::CLICK).clicked());
    // Registered later, so it would lie on top if it covered anything.
    gui::Rect nan_rect = given;
    nan_clicked.push_back(widget(ui, ID, nan_rect, Sense::CLICK).clicked());
    // The rectangle that widget() leaves behind is carried into the next frame. The final
    // comparison with nothing() would fail on a leftover NaN, since NaN never equals anything.
    given = nan_rect;
  };
  const gui::Pos2 at{50, 20};
  // The first frame only registers the widgets, the second presses at (50, 20), which lies inside
  // RECT, and the third releases there. A click is reported on the release, hence false, false,
  // true for the widget below.
  panel(h, false, add);
  panel(h, false, add, {gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  panel(h, false, add, {gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  EXPECT_EQ(given, gui::Rect::nothing());
  EXPECT_EQ(nan_clicked, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(below_clicked, (std::vector<bool>{false, false, true}));
  const auto rect = h.ctx().prev_pass_widget_rect(ID);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->interact_rect, gui::Rect::nothing());
}

TEST(WidgetResponse, ADisabledComponentKeepsKeyboardFocusOnlyWhenItSensesFocus) {
  for (const bool focusable : {true, false}) {
    SCOPED_TRACE(focusable ? "with FOCUS" : "without FOCUS");
    tovrin_ui_testing::Harness h;
    const Sense sense = focusable ? Sense::CLICK | Sense::FOCUS : Sense::CLICK;
    auto add = [&](gui::Ui& ui) {
      gui::Rect r = RECT;
      (void)widget(ui, ID, r, sense);
    };
    // Focus is requested in an enabled frame, after the widget is added, so that the disabled
    // frames start from a widget that really holds it.
    panel(h, false, [&](gui::Ui& ui) {
      add(ui);
      ui.ctx().request_focus(ID);
    });
    ASSERT_TRUE(h.ctx().has_focus(ID));
    std::vector<bool> in_tab_order;
    // Focus is checked after three disabled frames, so a loss that shows only in a later frame
    // still fails the test.
    for (int frame = 0; frame < 3; ++frame) {
      panel(h, true, [&](gui::Ui& ui) {
        add(ui);
        // Read after the widget is added in the same frame, because that is when its interest in
        // focus has been declared.
        in_tab_order.push_back(ui.ctx().focus_mut(gui::ViewportId::ROOT, [](gui::Focus& f) { return f.is_interested(ID); }));
      });
    }
    EXPECT_EQ(h.ctx().has_focus(ID), focusable);
    EXPECT_EQ(in_tab_order, std::vector<bool>(3, focusable));
    // Only the focusable case still has a focused widget, so only there may the result be
    // dereferenced.
    if (focusable) {
      EXPECT_EQ(h.ctx().focused_widget()->policy, gui::FocusPolicy::KeepOnOutsidePress);
    }
  }
}

TEST(WidgetResponse, WideningRegistersAgainOnlyWhatItCan) {
  tovrin_ui_testing::Harness h;
  const gui::Id flat = gui::Id::make("flat");
  const gui::Id earlier = gui::Id::make("earlier");
  // This pass registers nothing but the earlier id, which the next pass leaves out on purpose.
  panel(h, false, [&](gui::Ui& ui) {
    gui::Rect r = RECT;
    (void)widget(ui, earlier, r, Sense::HOVER);
  });
  panel(h, false, [&](gui::Ui& ui) {
    const auto& ctx = ui.ctx();
    gui::Rect r = RECT;
    (void)widget(ui, ID, r, Sense::HOVER);
    // Both x values are 10, so the rectangle has height but no width.
    gui::Rect line{{10, 10}, {10, 40}};
    (void)widget(ui, flat, line, Sense::HOVER);

    // The order of these calls matters: the first widening replaces hover with click under the
    // same id and rectangle, and that is why the identical second call has nothing to add and
    // returns false.
    EXPECT_TRUE(widen(ctx, ID, gui::Sense::click()));
    EXPECT_EQ(ctx.widget_rect(ID)->sense, gui::Sense::click());
    EXPECT_EQ(ctx.widget_rect(ID)->rect, RECT);
    EXPECT_FALSE(widen(ctx, ID, gui::Sense::click()));  // already senses it
    EXPECT_FALSE(widen(ctx, flat, gui::Sense::drag()));  // no width
    EXPECT_EQ(ctx.widget_rect(flat)->sense, gui::Sense::hover());
    EXPECT_FALSE(widen(ctx, earlier, gui::Sense::click()));  // registered in the pass before only
    EXPECT_FALSE(ctx.widget_rect(earlier));
  });
}

}  // namespace
}  // namespace response_test
}  // namespace tovrin_ui_contract::runtime::toolkit::response
