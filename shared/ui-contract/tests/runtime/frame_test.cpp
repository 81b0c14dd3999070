// Frame services: clock and dt, pass facts between passes, hooks kept once per type in order,
// toggles and shells, the hit-size cache, the host input's frame-state side and the output queues.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <tovrin_theme/tokens.hpp>

#include <memory>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"

namespace tovrin_ui_contract::runtime::frame {
namespace frame_test {
namespace {

const gui::ViewportId A = gui::ViewportId::from_hash(0xA);
const gui::ViewportId B = gui::ViewportId::from_hash(0xB);

FrameState snapshot(const gui::Context& ctx) {
  return pass_state::with<FrameState>(ctx, [](FrameState& f) noexcept {
    FrameState copy;
    copy.output = f.output;
    copy.pending_toggles = f.pending_toggles;
    copy.hit_cache = f.hit_cache;
    copy.app_modal = f.app_modal;
    copy.pass_depth = f.pass_depth;
    copy.hooked_pass = f.hooked_pass;
    return copy;
  });
}

TEST(RuntimeFrame, TheViewportRecordDatesHeldEventsAndMeasuresDt) {
  ViewportRecord r;
  r.held.emplace_back(std::nullopt, gui::event::Copy{});
  r.held.emplace_back(2.0, gui::event::Cut{});
  r.cancelled_press = true;
  struct Step {
    double now;
    double dt;
    bool cancelled;
  };
  const Step steps[] = {{5.0, 0.0, true}, {5.25, 0.25, false}, {5.25, 0.0, false}, {4.0, 0.0, false}};
  for (const auto& s : steps) {
    EXPECT_EQ(r.begin(s.now), std::make_pair(s.dt, s.cancelled)) << s.now;
  }
  EXPECT_EQ(r.held[0].first, 5.0);
  EXPECT_EQ(r.held[1].first, 2.0);
  EXPECT_EQ(r.last_clock, 4.0);
}

TEST(RuntimeFrame, FactsAndClockComeFromTheRunningPassElseFromTheToolkitAndTheRecord) {
  gui::Context ctx;
  EXPECT_EQ(clock(ctx), 0.0);
  EXPECT_EQ(facts(ctx), (PassFacts{gui::ViewportId::ROOT, 0, 0, 0.0, 0.0}));

  push_running({ctx, A, 3, 2, 7.5, 0.5});
  EXPECT_EQ(facts(ctx), (PassFacts{A, 3, 2, 7.5, 0.5}));
  EXPECT_EQ(clock(ctx), 7.5);
  pop_running(ctx);

  PerViewport<ViewportRecord>::visit(ctx, gui::ViewportId::ROOT, [](ViewportRecord& r) noexcept { r.last_clock = 9.0; });
  EXPECT_EQ(facts(ctx), (PassFacts{gui::ViewportId::ROOT, 0, 0, 9.0, 0.0}));
}

TEST(RuntimeFrame, HeldEventsAreHandedOutUntilTakenForThePass) {
  gui::Context ctx;
  PerViewport<ViewportRecord>::visit(ctx, A, [](ViewportRecord& r) noexcept {
    r.held.emplace_back(1.0, gui::event::Copy{});
    r.held_pass = 4;
  });
  EXPECT_EQ(held_for(ctx, A, 3), std::vector<gui::Event>{gui::event::Copy{}});
  EXPECT_TRUE(held_for(ctx, A, 4).empty());
}

std::vector<int> calls;
void hook_a(const gui::Context&) { calls.push_back(1); }
void hook_b(const gui::Context&) { calls.push_back(2); }
void hook_c(const gui::Context& ctx) {
  calls.push_back(3);
  // Registered during the round: called from the next one.
  register_begin_hook(ctx, type_id::of<std::string>(), &hook_a);
}
void prune_a(const gui::Context&, std::span<const gui::ViewportId>) { calls.push_back(10); }
void prune_b(const gui::Context&, std::span<const gui::ViewportId> live) { calls.push_back(static_cast<int>(live.size())); }

TEST(RuntimeFrame, HooksAndPruneFunctionsAreKeptOncePerTypeInRegistrationOrder) {
  gui::Context ctx;
  calls.clear();
  register_begin_hook(ctx, type_id::of<double>(), &hook_b);
  register_begin_hook(ctx, type_id::of<int>(), &hook_c);
  register_begin_hook(ctx, type_id::of<double>(), &hook_a);  // the first registration stays
  register_end_sweep(ctx, type_id::of<int>(), &hook_a);
  register_prune(ctx, type_id::of<int>(), &prune_a);
  register_prune(ctx, type_id::of<float>(), &prune_b);
  register_prune(ctx, type_id::of<int>(), &prune_b);

  run_begin_hooks(ctx);
  EXPECT_EQ(calls, (std::vector<int>{2, 3}));
  run_begin_hooks(ctx);
  run_end_sweeps(ctx);
  const std::vector<gui::ViewportId> live{A, B};
  prune_closed(ctx, live);
  EXPECT_EQ(calls, (std::vector<int>{2, 3, 2, 3, 1, 1, 10, 2}));
}

TEST(RuntimeFrame, TogglesTwoPassesOldAreDroppedWhenANewOneIsQueued) {
  gui::Context ctx;
  constexpr auto P = ChromeKind::Panels;
  constexpr auto K = ChromeKind::PanelsKeepTools;
  auto queue_in = [&](std::uint64_t pass, gui::ViewportId viewport, ChromeKind kind) {
    push_running({ctx, viewport, pass, 0, 0.0, 0.0});
    queue_toggle(ctx, viewport, kind);
    pop_running(ctx);
  };
  auto kinds = [&] {
    std::vector<std::pair<std::uint64_t, ChromeKind>> out;
    for (const auto& t : snapshot(ctx).pending_toggles) {
      EXPECT_FALSE(t.key);
      out.emplace_back(t.pass, t.kind);
    }
    return out;
  };
  queue_in(10, A, P);
  queue_in(10, A, K);
  queue_in(10, B, P);
  queue_in(11, A, P);
  EXPECT_EQ(kinds(), (std::vector<std::pair<std::uint64_t, ChromeKind>>{{10, P}, {10, K}, {10, P}, {11, P}}));
  queue_in(12, A, K);  // drops A's toggles of pass 10, keeps B's and the one of pass 11
  EXPECT_EQ(kinds(), (std::vector<std::pair<std::uint64_t, ChromeKind>>{{10, P}, {11, P}, {12, K}}));
}

TEST(RuntimeFrame, TheNewestShellOfAViewportGivesItsRootALaterRecordWinningATie) {
  gui::Context ctx;
  auto root = [](const char* n) { return gui::Id::make(n); };
  pass_state::with<FrameState>(ctx, [&](FrameState& f) noexcept {
    f.shells = {{"a", A, root("old"), 2}, {"b", A, root("first"), 5}, {"c", A, root("second"), 5},
                {"d", B, root("other"), 9}, {"e", A, root("older"), 1}};
  });
  EXPECT_EQ(shell_root(ctx, A), root("second"));
  EXPECT_EQ(shell_root(ctx, B), root("other"));
  EXPECT_EQ(shell_root(ctx, gui::ViewportId::ROOT), std::nullopt);
}

TEST(RuntimeFrame, HitSizesAreResolvedAgainOnlyForAnotherSizesObject) {
  gui::Context ctx;
  const auto defaults = resolved_default({}).size.hit;
  EXPECT_EQ(frame_hit(ctx), defaults);
  EXPECT_FALSE(window_input(ctx).has_value());
  EXPECT_EQ(root_input(ctx).has_value(), false);

  FrameInput input;
  input.root.scale = {2.0F, 3.0F};
  input.window.root_only = true;
  const auto sizes = input.root.app_sizes;
  EXPECT_FALSE(take_input(ctx, input, 5));
  EXPECT_EQ(frame_hit(ctx), defaults);
  const tovrin_theme::tokens::size::HitSizes marked{1, 2, 3};
  pass_state::with<FrameState>(ctx, [&](FrameState& f) noexcept { f.hit_cache->second = marked; });

  EXPECT_TRUE(take_input(ctx, input, 0));  // the same object: kept
  EXPECT_EQ(frame_hit(ctx), marked);
  input.root.app_sizes = std::make_shared<const tovrin_theme::app_sizes::AppSizes>(*sizes);
  (void)take_input(ctx, input, 0);  // equal contents, another object: resolved again
  EXPECT_EQ(frame_hit(ctx), defaults);

  EXPECT_TRUE(window_input(ctx)->root_only);
  const auto root = root_input(ctx);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->wheel_point_scale, 3.0F);
  EXPECT_EQ(root->oem_code_page, 437);
  EXPECT_TRUE(root->fold_legacy_pinch);
}

TEST(RuntimeFrame, TheModalViewportKeepsTheFrameItWasFirstNamedIn) {
  gui::Context ctx;
  FrameInput input;
  input.app_modal = A;
  (void)take_input(ctx, input, 0);
  EXPECT_EQ(app_modal(ctx), std::make_pair(A, std::uint64_t{0}));
  (void)ctx.run({}, {});
  (void)take_input(ctx, input, 0);
  EXPECT_EQ(app_modal(ctx), std::make_pair(A, std::uint64_t{0}));
  input.app_modal = B;
  (void)take_input(ctx, input, 0);
  EXPECT_EQ(app_modal(ctx), std::make_pair(B, std::uint64_t{1}));
  input.app_modal.reset();
  (void)take_input(ctx, input, 0);
  EXPECT_EQ(app_modal(ctx), std::nullopt);
}

TEST(RuntimeFrame, PassStepsCountPassesAndQueuesCollectForTheHost) {
  gui::Context ctx;
  EXPECT_FALSE(in_pass(ctx));
  EXPECT_FALSE(begin_step(ctx, 6));
  EXPECT_TRUE(in_pass(ctx));
  EXPECT_EQ(snapshot(ctx).hooked_pass, 7U);
  (void)begin_step(ctx, std::nullopt);
  end_step(ctx);
  end_step(ctx);
  end_step(ctx);  // never below 0
  EXPECT_EQ(snapshot(ctx).pass_depth, 0U);
  EXPECT_EQ(snapshot(ctx).hooked_pass, 7U);

  announce(ctx, "saved");
  request_chrome_toggle(ctx, A, ChromeKind::Panels);
  note_removed_gesture(ctx, gui::Id::make("g"));
  note_outer_edit(ctx, {.kind = OuterEditKind::Accepted, .gesture = 4});
  refuse(ctx);
  const auto out = snapshot(ctx).output;
  EXPECT_EQ(out.announcements, std::vector<std::string>{"saved"});
  EXPECT_EQ(out.chrome_toggles, (std::vector<ChromeToggle>{{A, ChromeKind::Panels}}));
  EXPECT_EQ(out.removed_gestures, std::vector<gui::Id>{gui::Id::make("g")});
  ASSERT_EQ(out.outer_edits.size(), 1U);
  EXPECT_EQ(out.outer_edits[0].gesture, 4U);
  EXPECT_TRUE(out.refused);
}

}  // namespace
}  // namespace frame_test
}  // namespace tovrin_ui_contract::runtime::frame
