// Input generations: a kind counts a change when its observed value differs from the last one, by
// the value type's own equality, per viewport.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::inputs {
namespace inputs_test {
namespace {

const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x707);
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Position, held buttons, press origin, pressed.
using PointerTuple = std::tuple<std::optional<gui::Pos2>, std::uint8_t, std::optional<gui::Pos2>, bool>;

std::uint64_t count(const gui::Context& ctx, gui::ViewportId viewport, Kind kind) {
  return frame::PerViewport<Generations>::with_existing(ctx, viewport, [&](Generations& g) noexcept {
           return g[kind].count;
         }).value_or(~std::uint64_t{0});
}

TEST(InputGenerations, ACountGoesUpWhenTheObservedValueChanges) {
  gui::Context ctx;
  struct Step {
    int value;
    std::uint64_t count;
  };
  // First value counts nothing, the same again nothing, a new one 1, back to the first 2.
  for (const Step s : {Step{7, 0}, Step{7, 0}, Step{8, 1}, Step{7, 2}, Step{7, 2}}) {
    observe(ctx, Kind::Modifiers, s.value);
    EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Modifiers), s.count) << s.value;
  }
  // A value of another type is a change too.
  observe(ctx, Kind::Modifiers, std::string("7"));
  EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Modifiers), 3U);
  EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Layout), 0U);
}

TEST(InputGenerations, APointerAtANaNPositionChangesEveryTime) {
  gui::Context ctx;
  const PointerTuple at_nan{gui::Pos2{NaN, 3}, 1, std::nullopt, true};
  const PointerTuple at_point{gui::Pos2{4, 3}, 1, std::nullopt, true};
  observe(ctx, Kind::Pointer, at_nan);
  observe(ctx, Kind::Pointer, at_nan);
  observe(ctx, Kind::Pointer, at_nan);
  EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Pointer), 2U);
  observe(ctx, Kind::Pointer, at_point);
  observe(ctx, Kind::Pointer, at_point);
  EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Pointer), 3U);
}

TEST(InputGenerations, EachViewportCountsItsOwnInputs) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  h.open_viewport(POPUP);
  h.frame([](const gui::Context& ctx) {
    bump(ctx, Kind::Rename);
    ctx.show_viewport_immediate(POPUP, {}, [](const gui::Context& c, gui::ViewportClass) {
      bump(c, Kind::Rename);
      bump(c, Kind::Rename);
      observe(c, Kind::Shell, 1);
      observe(c, Kind::Shell, 2);
    });
  });
  const auto& ctx = h.ctx();
  EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Rename), 1U);
  EXPECT_EQ(count(ctx, POPUP, Kind::Rename), 2U);
  EXPECT_EQ(count(ctx, gui::ViewportId::ROOT, Kind::Shell), 0U);
  EXPECT_EQ(count(ctx, POPUP, Kind::Shell), 1U);
}

}  // namespace
}  // namespace inputs_test
}  // namespace tovrin_ui_contract::runtime::inputs
