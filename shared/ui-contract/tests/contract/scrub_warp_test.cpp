// Scrubbing past a window edge: which pointer positions jump and where to, a pending warp counted
// once when the pointer is seen at its target (so pointer plus offset runs on across the wrap), one
// warp at a time, and a failed warp harmless.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>

#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/steps/label.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_testing/window_system.hpp>

namespace scrub_warp_test {
namespace {

namespace label = tovrin_ui_contract::contract::steps::label;

// Tests the wrap in three layers: the pure jump for a pointer position, the settling of one
// pending warp, and whole frames against a scripted window system. Warp state is kept under an id
// between frames, so the last layer has to feed positions in order: reach the edge, wait, arrive,
// move on.
TEST(ScrubWarp, EdgeJumpTable) {
  const gui::Rect window{{0, 0}, {200, 100}};
  struct Case {
    std::string name;
    gui::Pos2 pointer;
    bool vertical;
    std::optional<gui::Vec2> jump;
  };
  // A jump lands 4 points inside the opposite edge: 2 + 94 = 96 of 100, 98 - 94 = 4, 1 + 195 = 196
  // of 200, 230 - 226 = 4. The band includes 2 but not 2.5, and the last row's y of 1 is ignored
  // since that scrub is horizontal.
  const std::vector<Case> cases{
      {"2 points below the top", {50, 2}, true, gui::Vec2{0, 94}},
      {"at the bottom band", {50, 98}, true, gui::Vec2{0, -94}},
      {"between the bands", {50, 2.5F}, true, std::nullopt},
      {"the left edge", {1, 50}, false, gui::Vec2{195, 0}},
      {"past the right edge", {230, 50}, false, gui::Vec2{-226, 0}},
      {"inside, horizontally", {100, 1}, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(label::edge_jump(window, c.pointer, c.vertical), c.jump) << c.name;
}

TEST(ScrubWarp, APendingWarpCountsOnceWhenSeen) {
  // The warp from 198 by -194 aims at 4; a pointer at 5 is near enough to settle it, and the
  // offset grows by the opposite of the jump.
  label::ScrubWarp w{true, {198, 50}, {-194, 0}, {0, 0}};
  EXPECT_FALSE(label::settle_warp(w, {199, 50})) << "not seen yet: no second warp";
  EXPECT_EQ(w.offset, (gui::Vec2{0, 0}));
  EXPECT_TRUE(label::settle_warp(w, {5, 50}));
  EXPECT_EQ(w.offset, (gui::Vec2{194, 0})) << "the distance the warp took away";
  EXPECT_TRUE(label::settle_warp(w, {6, 50}));
  EXPECT_EQ(w.offset, (gui::Vec2{194, 0})) << "counted once";
}

struct Scrubbed {
  std::vector<gui::Vec2> offsets;
  std::size_t warps = 0;
};

// Frames of a horizontal scrub with the pointer at each position in turn.
Scrubbed scrub(const std::vector<gui::Pos2>& pointers, bool warp_succeeds) {
  // Shared with the spec, so the recorded warps can be counted after the frames.
  auto windows = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.system = windows;
  tovrin_ui_testing::Harness h(spec);
  const gui::Id id = gui::Id::make("scrub_warp_test.field");
  Scrubbed r;
  for (const gui::Pos2 p : pointers) {
    windows->script({.pointer = tovrin_window::system::Pos2{p.x + 300, p.y + 200}, .warp_succeeds = warp_succeeds});
    h.frame(
        [&](const gui::Context& ctx) { r.offsets.push_back(label::scrub_warp(ctx, id, {true, false}, p)); },
        {gui::event::PointerMoved{p}});
  }
  r.warps = windows->warps().size();
  return r;
}

TEST(ScrubWarp, WarpsThroughTheWindowHost) {
  // At 799 the warp aims at 4, a distance of 795; the second 799 still waits, 4 settles it, and 10
  // adds nothing more.
  const Scrubbed ok = scrub({{50, 50}, {799, 50}, {799, 50}, {4, 50}, {10, 50}}, true);
  EXPECT_EQ(ok.warps, 1U) << "once until the pointer is seen at its target";
  ASSERT_EQ(ok.offsets.size(), 5U);
  EXPECT_EQ(ok.offsets[2].x, 0.0F);
  EXPECT_EQ(ok.offsets[3].x, 795.0F) << "the jump counts once the pointer arrived";
  EXPECT_EQ(4.0F + ok.offsets[3].x, 799.0F) << "pointer plus offset runs on across the wrap";
  EXPECT_EQ(ok.offsets[4].x, ok.offsets[3].x);

  const Scrubbed failed = scrub({{50, 50}, {799, 50}, {799, 50}}, false);
  EXPECT_EQ(failed.offsets, (std::vector<gui::Vec2>{{0, 0}, {0, 0}, {0, 0}})) << "a failed warp records nothing";
}

}  // namespace
}  // namespace scrub_warp_test
