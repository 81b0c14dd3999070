// Per-viewport stores in the pass state and in services: elements made on first visit, the prune
// function registered once, pass stamps renewed once per pass, and pruning that keeps order.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"

namespace tovrin_ui_contract::runtime::frame {
namespace per_viewport_test {
namespace {

// The hash values double as element contents further down, where the element for C must read back
// 0xC.
const gui::ViewportId A = gui::ViewportId::from_hash(0xA);
const gui::ViewportId B = gui::ViewportId::from_hash(0xB);
const gui::ViewportId C = gui::ViewportId::from_hash(0xC);

// Having PASS_SLOT puts the store in the pass state; InService has the same field without a slot,
// and its store lives in a service.
struct InState {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::FocusStates;
  int n = 0;
};
struct InService {
  int n = 0;
};
struct PerPass {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::PassReads;
  int n = 0;
};

std::size_t prune_count(const gui::Context& ctx) {
  return pass_state::with<FrameState>(ctx, [](FrameState& f) noexcept { return f.prune_fns.size(); });
}

// Looks each viewport up with with_existing, so asking creates no element. The result follows the
// probe order A, B, C, ROOT, not the order in which the elements were made.
template <class T>
std::vector<gui::ViewportId> viewports_of(const gui::Context& ctx) {
  std::vector<gui::ViewportId> out;
  for (auto v : {A, B, C, gui::ViewportId::ROOT}) {
    if (PerViewport<T>::with_existing(ctx, v, [](T&) noexcept { return true; })) out.push_back(v);
  }
  return out;
}

// Runs the same checks on either kind of store; T needs an int n that starts at 0.
template <class T>
void store_keeps_order_and_prunes(const gui::Context& ctx) {
  for (auto v : {C, A, B}) PerViewport<T>::visit(ctx, v, [&](T& e) noexcept { e.n = static_cast<int>(v.value()); });
  EXPECT_EQ(prune_count(ctx), 1U);  // registered by the first visit only
  // A is left out and loses its element. ROOT is live but was never visited, and pruning must not
  // make an element for it.
  const std::vector<gui::ViewportId> live{B, gui::ViewportId::ROOT, C};
  prune_closed(ctx, live);
  EXPECT_EQ(viewports_of<T>(ctx), (std::vector<gui::ViewportId>{B, C}));
  EXPECT_EQ(PerViewport<T>::with(ctx, C, [](T& e) noexcept { return e.n; }), 0xC);
  // The old element held 0xA; reading 0 shows that it was dropped and not merely hidden.
  EXPECT_EQ(PerViewport<T>::with(ctx, A, [](T& e) noexcept { return e.n; }), 0);  // made anew
}

TEST(RuntimePerViewport, StoresInThePassStateAndInServicesKeepOneElementPerViewport) {
  {
    gui::Context ctx;
    static_assert(PerViewport<InState>::IN_PASS_STATE && !PerViewport<InService>::IN_PASS_STATE);
    store_keeps_order_and_prunes<InState>(ctx);
  }
  {
    gui::Context ctx;
    store_keeps_order_and_prunes<InService>(ctx);
    EXPECT_TRUE(toolkit::memory::Service<PerViewport<InService>>::run(
        ctx, [](PerViewport<InService>& s) noexcept { return s.pruning; }));
  }
}

TEST(RuntimePerViewport, WithExistingMakesNothingAndRegistersNothing) {
  gui::Context ctx;
  EXPECT_EQ(PerViewport<InState>::with_existing(ctx, A, [](InState& e) noexcept { return e.n; }), std::nullopt);
  EXPECT_EQ(prune_count(ctx), 0U);
  // Borrows the whole store instead of one element, to see that neither the registration flag nor
  // the entries changed.
  EXPECT_FALSE(pass_state::with<PerViewport<InState>>(ctx, [](PerViewport<InState>& s) noexcept {
    return s.pruning || !s.entries.empty();
  }));
}

TEST(RuntimePerViewport, AStampedValueIsRenewedOnceAtItsFirstVisitOfEachPass) {
  struct Visit {
    std::uint64_t pass;
    std::optional<bool> renewed_skipping;  // none: not renewed
  };
  // First sequence: 5 on a fresh element counts as skipping, 6 follows directly, 8 skips 7, and
  // the second 8 renews nothing. A fresh element acts as if last stamped in pass 0, so pass 0
  // renews nothing and pass 1 skips nothing.
  const std::vector<std::vector<Visit>> sequences = {
      {{5, true}, {6, false}, {8, true}, {8, std::nullopt}},
      {{0, std::nullopt}, {1, false}},
      {{1, false}, {1, std::nullopt}},
  };
  for (const auto& sequence : sequences) {
    gui::Context ctx;
    int value_seen = 0;
    for (const auto& v : sequence) {
      SCOPED_TRACE(v.pass);
      std::optional<bool> renewed;
      // The first callback runs only on renewal and before the second one. It resets n, so a
      // renewed visit returns 1 and the repeated pass 8 returns 2.
      const int n = PerViewport<Stamped<PerPass>>::with_pass(
          ctx, A, v.pass,
          [&](PerPass& p, bool skipped) noexcept {
            renewed = skipped;
            p.n = 0;
          },
          [&](PerPass& p) noexcept { return ++p.n; });
      EXPECT_EQ(renewed, v.renewed_skipping);
      // Without a renewal the value carries on from the earlier visit.
      if (!renewed) {
        EXPECT_EQ(n, value_seen + 1);
      }
      value_seen = n;
    }
  }
}

TEST(RuntimePerViewportDeathTest, AStoreReachedFromItsOwnCallbackStops) {
  gui::Context ctx;
  // The inner visit names another viewport and still stops the program: the borrow covers the
  // whole store, not one element.
  EXPECT_DEATH(PerViewport<InState>::visit(ctx, A,
                                           [&](InState&) noexcept { PerViewport<InState>::visit(ctx, B, [](InState&) noexcept {}); }),
               "borrowed while already borrowed");
}

}  // namespace
}  // namespace per_viewport_test
}  // namespace tovrin_ui_contract::runtime::frame
