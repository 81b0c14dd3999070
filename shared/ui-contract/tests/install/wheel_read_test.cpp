// The pass's wheel read over scripted event lists: what the wheel module sees of one pass's wheel
// input (summed steps, the zoom modifier, Alt held, the last event's unit, phase and marker).

#include <gtest/gtest.h>

#include <gui/event.hpp>
#include <gui/options.hpp>

#include <optional>
#include <vector>

#include <tovrin_ui_contract/runtime/toolkit/input.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::toolkit::input {
namespace wheel_read_test {
namespace {

namespace ev = gui::event;
using Unit = gui::MouseWheelUnit;

gui::Event wheel(Unit unit, float y, gui::Modifiers m = {}, std::uint8_t momentum = 0) {
  return ev::MouseWheel{.unit = unit, .delta = {0, y}, .momentum = momentum, .modifiers = m};
}
gui::Event alt(bool pressed, bool repeat = false) { return ev::Key{gui::Key::AltLeft, gui::Key::AltLeft, pressed, repeat, {}}; }

// The read of one pass with these events, with 40-point lines and 400-point pages.
std::optional<WheelRead> read_of(tovrin_ui_testing::Harness& h, std::vector<gui::Event> events) {
  std::optional<WheelRead> read;
  h.frame([&](const gui::Context& ctx) { read = wheel_read(ctx, 40.0F, 400.0F); }, std::move(events));
  return read;
}

TEST(WheelRead, SumsStepsInTheCallersUnitsAndKeepsTheLastEventsFacts) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  EXPECT_EQ(read_of(h, {}), std::nullopt) << "no wheel input";

  const auto mixed = read_of(h, {wheel(Unit::Line, 1), wheel(Unit::Point, 5), wheel(Unit::Page, 0.5F)});
  ASSERT_TRUE(mixed);
  EXPECT_FLOAT_EQ(mixed->delta.y, 40 + 5 + 200);
  EXPECT_EQ(mixed->unit, WheelUnit::Pages) << "the last event's unit";

  // The zoom modifier (the platform command flag, Control here) zooms: it scrolls nothing.
  const gui::Modifiers ctrl{.ctrl = true, .command = true};
  const auto zooming = read_of(h, {wheel(Unit::Line, 2, ctrl), wheel(Unit::Line, 1)});
  ASSERT_TRUE(zooming);
  EXPECT_FLOAT_EQ(zooming->delta.y, 40);
  const auto only_zoom = read_of(h, {wheel(Unit::Line, 3, ctrl)});
  ASSERT_TRUE(only_zoom) << "a zooming wheel is still wheel input";
  EXPECT_FLOAT_EQ(only_zoom->delta.y, 0);
  ASSERT_TRUE(only_zoom->mods);
  EXPECT_TRUE(only_zoom->mods->cmd);

  // A marker of 2 or more, once seen, outlives later lower ones.
  const auto marked = read_of(h, {wheel(Unit::Point, 1, {}, 2), wheel(Unit::Point, 1, {}, 1), wheel(Unit::Point, 1, {}, 0)});
  ASSERT_TRUE(marked && marked->phase);
  EXPECT_EQ(marked->phase->momentum, 2);
  const auto low = read_of(h, {wheel(Unit::Point, 1, {}, 1), wheel(Unit::Point, 1, {}, 0)});
  ASSERT_TRUE(low && low->phase);
  EXPECT_EQ(low->phase->momentum, 0);
}

TEST(WheelRead, AltCountsWhileAnAltKeyIsHeld) {
  struct Case {
    const char* name;
    std::vector<gui::Event> events;
    bool alt;
  };
  const std::vector<Case> cases{
      {"no Alt anywhere", {wheel(Unit::Line, 1)}, false},
      {"the event's own Alt", {wheel(Unit::Line, 1, {.alt = true})}, true},
      {"pressed before the wheel", {alt(true), wheel(Unit::Line, 1)}, true},
      {"released before the wheel", {alt(false), wheel(Unit::Line, 1)}, false},
      {"released after the wheel: held before the list", {wheel(Unit::Line, 1), alt(false)}, true},
      {"a repeat after the wheel: held before the list", {wheel(Unit::Line, 1), alt(true, true)}, true},
      {"a first press after the wheel: up before", {wheel(Unit::Line, 1), alt(true)}, false},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
    const auto read = read_of(h, c.events);
    ASSERT_TRUE(read && read->mods) << c.name;
    EXPECT_EQ(read->mods->alt, c.alt) << c.name;
  }
  // Without an Alt event in the list, the keys the toolkit holds down tell.
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  (void)read_of(h, {alt(true)});
  const auto held = read_of(h, {wheel(Unit::Line, 1)});
  ASSERT_TRUE(held && held->mods);
  EXPECT_TRUE(held->mods->alt);
}

}  // namespace
}  // namespace wheel_read_test
}  // namespace tovrin_ui_contract::runtime::toolkit::input
