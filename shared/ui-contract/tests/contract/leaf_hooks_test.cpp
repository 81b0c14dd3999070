// The leaf's fill rules, its neutral answers, and the command scope it registers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovrin_ui_contract/contract/leaf_hooks.hpp"

namespace leaf_hooks_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
using contract::LeafRoom;

constexpr float INF = std::numeric_limits<float>::infinity();

LeafRoom open_room(float w, float h) {
  LeafRoom r;
  r.room = {w, h};
  return r;
}

// A left-to-right or right-to-left bracket 200 wide and 100 high whose cursor advanced 50 points.
LeafRoom bracketed(std::uint8_t direction, std::uint8_t flow_axis) {
  LeafRoom r;
  r.room = {INF, INF};
  r.bracket.room = {{0, 0}, {200, 100}};
  r.bracket.origin = {{0, 0}, {200, 100}};
  r.bracket.bounds = {true, true};
  r.bracket.direction = direction;
  r.fill_to_bracket = {true, true};
  r.flow_axis = flow_axis;
  r.available = direction == 0 ? gui::Rect{{50, 30}, {200, 100}} : gui::Rect{{0, 30}, {150, 100}};
  return r;
}

TEST(LeafHooks, SizedByFillSetting) {
  struct Case {
    const char* name;
    LeafRoom room;
    std::uint8_t fill;
    gui::Vec2 want;
  };
  LeafRoom stretched = open_room(300, 200);
  stretched.stretch = true;
  LeafRoom no_width = open_room(300, 200);
  no_width.no_fill = {true, false};
  const Case cases[] = {
      {"fill 0 takes both axes", open_room(300, 200), 0, {300, 200}},
      {"fill 1 takes the width and keeps its height", open_room(300, 200), 1, {300, 24}},
      {"fill 2 keeps its measured size", open_room(300, 200), 2, {120, 24}},
      {"fill 3 keeps its size without stretch", open_room(300, 200), 3, {120, 24}},
      {"fill 3 takes the width where the parent stretches", stretched, 3, {300, 24}},
      {"255 is the same as 3", stretched, 255, {300, 24}},
      {"a smaller room never shrinks the leaf", open_room(50, 10), 0, {120, 24}},
      {"infinite room keeps the measured size", open_room(INF, INF), 0, {120, 24}},
      {"filling forbidden horizontally", no_width, 0, {120, 200}},
      {"left-to-right bracket: the room left after the advance", bracketed(0, 0), 1, {150, 24}},
      {"right-to-left bracket: the advance from the right edge", bracketed(1, 0), 1, {150, 24}},
      {"vertical bracket room only in a vertical flow", bracketed(0, 0), 0, {150, 24}},
      {"vertical bracket room in a vertical flow", bracketed(0, 1), 0, {150, 70}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contract::leaf_size(c.room, {120, 24}, c.fill), c.want) << c.name;
  }
}

TEST(LeafHooks, NeutralAnswers) {
  const contract::LeafHooks hooks;
  EXPECT_EQ(hooks.shape(), 0);
  EXPECT_TRUE(hooks.in_flow());
  EXPECT_FALSE(hooks.declares_parts());
  EXPECT_FALSE(hooks.shows_label());
  EXPECT_EQ(hooks.first_line(24.0F), 12.0F);
  EXPECT_FALSE(hooks.first_is_row_line());
  EXPECT_TRUE(hooks.member());
  for (std::uint8_t fill : {0, 1, 2, 3}) {
    EXPECT_EQ(hooks.fills_width(fill), fill < 2) << int(fill);
    EXPECT_EQ(hooks.fills_width_only(fill), fill < 2) << int(fill);
  }
  EXPECT_EQ(hooks.sense(5), 5);
  EXPECT_EQ(hooks.extent(), (gui::Vec2{}));
  EXPECT_EQ(hooks.pad(nullptr), (gui::Vec2{}));
  EXPECT_FALSE(hooks.instance_scope());
  EXPECT_EQ(hooks.theme_scope(), nullptr);
  EXPECT_FALSE(hooks.memory_owner());
  EXPECT_EQ(hooks.regions([](gui::Id, float, float) {}), 0U);
  const contract::LeafHooks scoped(tovrin_keymap::scope::CommandScope("test.list"));
  EXPECT_EQ(scoped.instance_scope(), tovrin_keymap::scope::CommandScope("test.list"));
}

}  // namespace
}  // namespace leaf_hooks_test
