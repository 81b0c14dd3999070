// A component-like function in headless frames: it measures itself inside a measuring run, where
// side effects are refused, notes its inputs, asks for reruns and registers a disabled focusable
// widget, over several frames.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "runtime/toolkit/response.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime {
namespace measuring_flow_test {
namespace {

using toolkit::sizing::Asked;
using toolkit::sizing::Rerun;
using tovrin_behavior::sense::Sense;

const gui::Id FIELD = gui::Id::make("disabled field");

std::optional<Asked> asked_now(const gui::Context& ctx) {
  return toolkit::memory::peek_clone<Asked>(ctx, toolkit::sizing::asked_id(ctx));
}

struct Seen {
  std::vector<std::uint32_t> depths_inside;
  std::vector<std::size_t> reasons_after_first_request;
  std::vector<std::uint64_t> asked_passes;
  std::vector<std::vector<Rerun>> asked_reasons;
  int passes = 0;
};

// What a component's run steps do: measure, read inputs, ask for reruns, register its widget.
void component(gui::Ui& ui, int modifiers, Seen& seen) {
  const gui::Context& ctx = ui.ctx();
  const gui::Vec2 size = measure::measuring(ctx, [&] {
    seen.depths_inside.push_back(measure::depth(ctx));
    edit::note_running(ctx);
    toolkit::viewports::command(ctx, gui::ViewportId::ROOT, gui::viewport_command::Close{});
    return gui::Vec2{120, 24};
  });
  edit::note_running(ctx);
  inputs::observe(ctx, inputs::Kind::Modifiers, modifiers);
  inputs::bump(ctx, inputs::Kind::Presses);
  if (ctx.current_pass_index() == 0) {
    toolkit::sizing::request_discard(ctx, Rerun::Layout{});
    seen.reasons_after_first_request.push_back(asked_now(ctx)->reasons.size());
    toolkit::sizing::request_discard(ctx, Rerun::Layout{});
    toolkit::sizing::request_discard(ctx, Rerun::App{"x"});
  }
  ui.disable();
  gui::Rect rect = gui::Rect::from_min_size(ui.cursor().min, size);
  (void)toolkit::response::widget(ui, FIELD, rect, Sense::CLICK | Sense::FOCUS);
  const auto asked = asked_now(ctx);
  seen.asked_passes.push_back(asked ? asked->pass : ~std::uint64_t{0});
  seen.asked_reasons.push_back(asked ? asked->reasons : std::vector<Rerun>{});
  seen.passes += 1;
}

TEST(MeasuringFlow, AComponentMeasuresAsksForRerunsAndKeepsFocusWhileDisabled) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const auto& ctx = h.ctx();
  Seen seen;
  auto frame = [&](int modifiers) {
    return h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { component(ui, modifiers, seen); });
    });
  };

  ctx.request_focus(FIELD);
  const gui::FullOutput first = frame(1);
  EXPECT_EQ(seen.passes, 2);
  EXPECT_EQ(first.platform_output.request_discard_reasons,
            (std::vector<std::string>{"tovrin_ui: layout memory changed", "tovrin_ui: layout memory changed", "x"}));
  EXPECT_EQ(seen.depths_inside, (std::vector<std::uint32_t>{1, 1}));
  // Inside measuring the window command was dropped and the running edit not counted.
  EXPECT_TRUE(first.viewport_output.at(gui::ViewportId::ROOT).commands.empty());
  EXPECT_EQ(pass_state::with<edit::Gestures>(ctx, [](edit::Gestures& g) noexcept { return g.running; }), 2U);
  EXPECT_EQ(h.logs("tovrin_ui::rerun"),
            (std::vector<std::string>{"pass 0 asks for a rerun: Layout", "pass 0 asks for a rerun: Layout",
                                      "pass 0 asks for a rerun: App(\"x\")"}));
  const std::vector<Rerun> both{Rerun::Layout{}, Rerun::App{"x"}};
  EXPECT_EQ(seen.asked_reasons[0], both);
  EXPECT_EQ(seen.asked_reasons[1], both);  // the rerun asked nothing new

  frame(2);
  EXPECT_EQ(seen.asked_passes, (std::vector<std::uint64_t>{0, 0, 2, 2}));
  // Each frame's first request starts the list of its pass afresh.
  EXPECT_EQ(seen.reasons_after_first_request, (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(seen.asked_reasons[2], both);

  const auto counts = frame::PerViewport<inputs::Generations>::with_existing(
      ctx, gui::ViewportId::ROOT, [](inputs::Generations& g) noexcept {
        return std::pair(g[inputs::Kind::Modifiers].count, g[inputs::Kind::Presses].count);
      });
  EXPECT_EQ(counts, std::pair(std::uint64_t{1}, std::uint64_t{4}));  // modifiers 1 → 2; a press bump per pass
  EXPECT_TRUE(ctx.has_focus(FIELD));
}

}  // namespace
}  // namespace measuring_flow_test
}  // namespace tovrin_ui_contract::runtime
