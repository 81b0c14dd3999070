// A window that has seen no pointer motion takes the system's pointer when it lies over the window.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/input_state.hpp>

#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_testing/window_system.hpp>

namespace system_pointer_test {

namespace {

TEST(SystemPointer, AStillPointerOverTheWindowIsPlacedFromTheSystem) {
  struct Case {
    const char* name;
    tovrin_window::system::Pos2 system;
    std::vector<gui::Event> events;
    std::optional<gui::Pos2> hover;
  };
  // The borders belong to the window: 800, 600 still places the pointer, while x = 801 is one unit
  // out and leaves no hover. An event in the frame outranks the system's position, so PointerGone
  // gives no hover and PointerMoved gives 5, 6, although the system reports 150, 120 in both.
  const Case cases[] = {
      {"inside", {150, 120}, {}, gui::Pos2{150, 120}},
      {"on the bottom right border", {800, 600}, {}, gui::Pos2{800, 600}},
      {"outside", {801, 120}, {}, std::nullopt},
      {"the pointer just left", {150, 120}, {gui::event::PointerGone{}}, std::nullopt},
      {"the input moves it itself", {150, 120}, {gui::event::PointerMoved{{5, 6}}}, gui::Pos2{5, 6}},
  };
  for (const auto& c : cases) {
    // Each case gets its own windows and harness, because a pointer event seen in one case would
    // change what the next one starts from.
    auto windows = std::make_shared<tovrin_ui_testing::RecordingWindows>();
    windows->script({.pointer = c.system});
    auto spec = tovrin_ui_testing::Harness::test_spec();
    spec.system = windows;
    tovrin_ui_testing::Harness h(std::move(spec));
    std::optional<gui::Pos2> hover;
    h.frame([&](const gui::Context& ctx) { hover = ctx.input([](const gui::InputState& s) { return s.pointer.hover_pos(); }); },
            c.events);
    EXPECT_EQ(hover, c.hover) << c.name;
  }
}

}  // namespace

}  // namespace system_pointer_test
