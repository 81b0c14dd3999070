// Frames of the root viewport and of an immediate viewport whose pass runs inside the root's, with
// the pass state held by the passes: parts and stores reached by type, stamps renewed per pass,
// pruning on a frame's first root pass only, pass facts and clock through a discarded pass.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime {
namespace spine_test {
namespace {

using frame::PassFacts;
using frame::PerViewport;
using frame::Stamped;

const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x909);
const gui::ViewportId GONE = gui::ViewportId::from_hash(0x60E);

struct Visits {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::KeyStages;
  int n = 0;
};
struct Claims {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::IdPasses;
  std::vector<std::string> ids;
};

// What one pass saw.
struct Seen {
  PassFacts facts;
  gui::ViewportId current;
  bool in_pass = false;
  bool discardable = false;
  bool will_rerun = false;
  std::optional<bool> renewed_skipping;
  std::size_t claims = 0;
};

Seen look(const gui::Context& ctx, const char* claim) {
  Seen s{frame::facts(ctx), toolkit::pass::current_viewport(ctx), frame::in_pass(ctx), frame::discardable(ctx),
         frame::will_rerun(ctx)};
  const auto viewport = s.current;
  PerViewport<Visits>::visit(ctx, viewport, [](Visits& v) noexcept { ++v.n; });
  s.claims = PerViewport<Stamped<Claims>>::with_pass(
      ctx, viewport, s.facts.pass,
      [&](Claims& c, bool skipped) noexcept {
        s.renewed_skipping = skipped;
        c.ids.clear();
      },
      [&](Claims& c) noexcept {
        c.ids.emplace_back(claim);
        return c.ids.size();
      });
  return s;
}

int visits(const gui::Context& ctx, gui::ViewportId viewport) {
  return PerViewport<Visits>::with_existing(ctx, viewport, [](Visits& v) noexcept { return v.n; }).value_or(-1);
}

TEST(RuntimeSpine, PassesOfTwoViewportsShareOneStateAndItsStores) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};  // its records borrow runtime slots
  const auto& ctx = h.ctx();
  h.open_viewport(POPUP);

  // Frame 1: the root pass shows the popup, whose pass runs inside it.
  std::vector<Seen> seen;
  h.frame([&](const gui::Context& c) {
    seen.push_back(look(c, "root.a"));
    c.show_viewport_immediate(POPUP, {}, [&](const gui::Context& p, gui::ViewportClass kind) {
      EXPECT_EQ(kind, gui::ViewportClass::Immediate);
      seen.push_back(look(p, "popup.a"));
      seen.push_back(look(p, "popup.b"));
    });
    seen.push_back(look(c, "root.b"));
    frame::announce(c, "shown");
  });
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[0].facts, (PassFacts{gui::ViewportId::ROOT, 0, 0, 1.0, 0.0}));
  EXPECT_EQ(seen[1].facts, (PassFacts{POPUP, 0, 0, 1.0, 0.0}));
  EXPECT_EQ(seen[1].current, POPUP);
  EXPECT_EQ(seen[3].current, gui::ViewportId::ROOT);  // back in the root's pass
  EXPECT_TRUE(seen[0].in_pass);
  EXPECT_EQ(seen[2].claims, 2U);
  EXPECT_EQ(seen[3].claims, 2U);  // each viewport stamps its own element
  EXPECT_FALSE(seen[0].renewed_skipping);  // made in pass 0: nothing to renew
  EXPECT_EQ(visits(ctx, POPUP), 2);
  EXPECT_EQ(visits(ctx, gui::ViewportId::ROOT), 2);
  EXPECT_FALSE(frame::in_pass(ctx));
  EXPECT_EQ(frame::clock(ctx), 1.0);  // from the viewport record once the pass is over

  // Frame 2, half a second on: the first root pass asks for a discard, the rerun does not.
  h.advance(0.5);
  seen.clear();
  h.frame([&](const gui::Context& c) {
    if (c.current_pass_index() == 0) {
      c.request_discard("test");
      // An entry of a viewport that is not live, made after this frame's pruning.
      PerViewport<Visits>::visit(c, GONE, [](Visits&) noexcept {});
    }
    seen.push_back(look(c, "root"));
    c.show_viewport_immediate(POPUP, {}, [&](const gui::Context& p, gui::ViewportClass) { seen.push_back(look(p, "popup")); });
  });
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[0].facts, (PassFacts{gui::ViewportId::ROOT, 1, 1, 1.5, 0.5}));
  EXPECT_TRUE(seen[0].discardable);
  EXPECT_TRUE(seen[0].will_rerun);
  EXPECT_EQ(seen[0].renewed_skipping, false);  // pass 1 follows pass 0
  EXPECT_EQ(seen[2].facts, (PassFacts{gui::ViewportId::ROOT, 2, 1, 1.5, 0.0}));  // the rerun, same clock
  EXPECT_FALSE(seen[2].discardable);
  EXPECT_FALSE(seen[2].will_rerun);
  EXPECT_EQ(seen[2].claims, 1U);  // renewed for its own pass
  EXPECT_EQ(visits(ctx, GONE), 0);  // still there: reruns do not prune

  // Frame 3: the popup closed. The first root pass prunes its elements and the dead viewport's.
  h.close_viewport(POPUP);
  h.advance(0.25);
  seen.clear();
  h.frame([&](const gui::Context& c) {
    PerViewport<layout_memory::Entries>::visit(c, gui::ViewportId::ROOT,
                                               [](layout_memory::Entries& e) noexcept { e.asked = true; });
    seen.push_back(look(c, "root"));
  });
  ASSERT_EQ(seen.size(), 2U);  // layout memory's end of pass asked the toolkit for one rerun
  EXPECT_TRUE(seen[0].will_rerun);
  EXPECT_FALSE(seen[1].will_rerun);  // asked again, but the frame has no pass left
  EXPECT_EQ(seen[0].facts.dt, 0.25);
  EXPECT_EQ(visits(ctx, POPUP), -1);
  EXPECT_EQ(visits(ctx, GONE), -1);
  EXPECT_EQ(visits(ctx, gui::ViewportId::ROOT), 6);

  // Outside passes the parts are reached the same way and keep what the passes left.
  const auto out = pass_state::with<frame::FrameState>(ctx, [](frame::FrameState& f) noexcept { return f.output; });
  EXPECT_EQ(out.announcements, std::vector<std::string>{"shown"});
  EXPECT_EQ(frame::facts(ctx), (PassFacts{gui::ViewportId::ROOT, 5, 3, 1.75, 0.0}));
}

}  // namespace
}  // namespace spine_test
}  // namespace tovrin_ui_contract::runtime
