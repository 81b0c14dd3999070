// The pass state's moves between parked, held and marked, its parts borrowed one at a time, and
// the rules that stop the program when they are broken.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::pass_state {
namespace pass_state_test {
namespace {

// Counts how many pass states made or dropped it.
struct Probe {
  static constexpr Slot PASS_SLOT = Slot::TooltipGrace;
  static inline int made = 0;
  static inline int dropped = 0;
  int value = 0;
  Probe() { ++made; }
  ~Probe() { ++dropped; }
};

bool held_here(const gui::Context& ctx) { return detail::HeldRead(ctx).state() != nullptr; }
void set_probe(const gui::Context& ctx, int v) { with<Probe>(ctx, [&](Probe& p) noexcept { p.value = v; }); }
int probe(const gui::Context& ctx) { return with<Probe>(ctx, [](Probe& p) noexcept { return p.value; }); }

// Begin and end of a pass, as far as the pass state sees them.
void begin(const gui::Context& ctx, gui::ViewportId viewport = gui::ViewportId::ROOT) {
  frame::push_running({ctx, viewport, 0, 0, 0.0, 0.0});
  hold(ctx);
}
void end(const gui::Context& ctx) {
  frame::pop_running(ctx);
  release(ctx);
}

class RuntimePassState : public testing::Test {
 protected:
  void SetUp() override { Probe::made = Probe::dropped = 0; }
};

TEST_F(RuntimePassState, OutsideAPassEachVisitHoldsTheParkedStateAndParksItAgain) {
  gui::Context ctx;
  visit(ctx, [&](PassState&) noexcept { EXPECT_TRUE(held_here(ctx)); });
  EXPECT_FALSE(held_here(ctx));
  set_probe(ctx, 5);
  EXPECT_EQ(probe(ctx), 5);
  EXPECT_EQ(measure::depth(ctx), 0U);
  EXPECT_EQ(Probe::made, 1);  // the first use made exactly one state
}

TEST_F(RuntimePassState, DuringAPassTheStateStaysHeldUntilTheOutermostPassEnds) {
  gui::Context ctx;
  begin(ctx);
  set_probe(ctx, 1);
  EXPECT_TRUE(held_here(ctx));
  begin(ctx, gui::ViewportId::from_hash(2));  // an immediate viewport's pass inside the first
  end(ctx);
  EXPECT_TRUE(held_here(ctx));
  end(ctx);
  EXPECT_FALSE(held_here(ctx));
  EXPECT_EQ(probe(ctx), 1);
  EXPECT_EQ(Probe::made, 1);
}

TEST_F(RuntimePassState, HoldingOneContextParksTheOthersUnlessTheirPassRuns) {
  gui::Context a;
  gui::Context b;
  hold(a);
  hold(b);
  EXPECT_FALSE(held_here(a));
  EXPECT_TRUE(held_here(b));
  release(b);

  begin(a);
  hold(b);
  EXPECT_TRUE(held_here(a));
  EXPECT_TRUE(held_here(b));
  release(b);
  end(a);
  EXPECT_FALSE(held_here(a));
}

TEST_F(RuntimePassState, AComponentTreeRunsOnTheMarkedStateAndGivesItBack) {
  gui::Context ctx;
  // Not held: the body runs plainly.
  with_component_tree(ctx, [&]() noexcept { EXPECT_EQ(detail::MARKED_CONTEXT, nullptr); });

  begin(ctx);
  set_probe(ctx, 2);
  const int seen = with_component_tree(ctx, [&]() noexcept {
    EXPECT_EQ(detail::MARKED_CONTEXT, ctx.identity());
    EXPECT_FALSE(held_here(ctx));
    // A nested run changes nothing.
    with_component_tree(ctx, [&]() noexcept { EXPECT_EQ(detail::MARKED_CONTEXT, ctx.identity()); });
    set_probe(ctx, 3);
    return probe(ctx);
  });
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(detail::MARKED_CONTEXT, nullptr);
  EXPECT_TRUE(held_here(ctx));  // its pass still runs
  end(ctx);

  // Held with no pass running: the state goes back to the parked slot.
  hold(ctx);
  with_component_tree(ctx, []() noexcept {});
  EXPECT_FALSE(held_here(ctx));
  EXPECT_EQ(probe(ctx), 3);
  EXPECT_EQ(Probe::made, 1);
}

TEST_F(RuntimePassState, ParkingReplacesAndDropsWhatWasParked) {
  gui::Context ctx;
  set_probe(ctx, 4);
  EXPECT_EQ(Probe::dropped, 0);
  park(ctx, std::make_unique<PassState>());
  EXPECT_EQ(Probe::dropped, 1);
  EXPECT_EQ(probe(ctx), 0);
}

TEST_F(RuntimePassState, DifferentPartsNestWhileEachIsBorrowed) {
  gui::Context ctx;
  begin(ctx);
  const auto depth = with<Probe>(ctx, [&](Probe& p) noexcept {
    p.value = 8;
    return with<measure::Measuring>(ctx, [](measure::Measuring& m) noexcept { return m.depth + 1; });
  });
  EXPECT_EQ(depth, 1U);
  end(ctx);
}

int throws() { return std::vector<int>{}.at(1); }

TEST(RuntimePassStateDeathTest, BrokenRulesStopTheProgram) {
  gui::Context ctx;
  gui::Context other;
  EXPECT_DEATH(with<Probe>(ctx, [&](Probe&) noexcept { with<Probe>(ctx, [](Probe&) noexcept {}); }),
               "tooltip::Grace was borrowed while already borrowed");
  // A failure inside a callback is not caught half way.
  EXPECT_DEATH(visit(ctx, [](PassState&) noexcept { (void)throws(); }), "out_of_range");
  // Holding another context while a visit reads the held list.
  EXPECT_DEATH(
      {
        hold(ctx);
        visit(ctx, [&](PassState&) noexcept { hold(other); });
      },
      "changed while being read");
  EXPECT_DEATH(
      {
        visit(ctx, [](PassState&) noexcept {});
        std::thread([&] { visit(ctx, [](PassState&) noexcept {}); }).join();
      },
      "the pass state is used by another thread");
}

}  // namespace
}  // namespace pass_state_test
}  // namespace tovrin_ui_contract::runtime::pass_state
