// A steady frame of an open dialog with five footer buttons, and the same dialog without buttons,
// so the footer's share of the frame's heap allocations shows as the difference.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <memory>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "tovrin_ui_panels/dialog/modal.hpp"

namespace dialog_bench {

namespace md = tovrin_ui_panels::dialog::modal;
namespace ft = tovrin_ui_panels::sections::footer;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;

std::unique_ptr<tovrin_ui_testing::Harness> harness() {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  auto h = std::make_unique<tovrin_ui_testing::Harness>(spec);
  tovrin_ui_contract::fonts::load_with(h->ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  return h;
}

// What the dialog shows in its footer: five buttons in a footer bar, none, or the same five
// buttons as plain buttons in a row of the body (the buttons' own share of a frame).
enum class Kind { Footer, None, BodyRow };

void frame(tovrin_ui_testing::Harness& h, Kind kind) {
  h.advance(1.0 / 60.0);
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      md::Dialog d(Label::text("Export"));
      if (kind == Kind::Footer) {
        d.buttons = {ft::FooterButton(Label::text("Export"), ft::FooterRole::Primary),
                     ft::FooterButton(Label::text("Cancel"), ft::FooterRole::Cancel),
                     ft::FooterButton(Label::text("Help"), ft::FooterRole::Help),
                     ft::FooterButton(Label::text("Don't save"), ft::FooterRole::Alternate),
                     ft::FooterButton(Label::text("Options"), ft::FooterRole::Secondary)};
        d.routes_enter = true;
      }
      benchmark::DoNotOptimize(std::move(d).show(ui, [&](gui::Ui& body, BodyCx&) {
        body.label("Export the selection?");
        if (kind != Kind::BodyRow) return;
        (void)tovrin_ui_widgets::layout_components::Row().show(body, [](gui::Ui& row, BodyCx&) {
          for (const char* l : {"Export", "Cancel", "Help", "Don't save", "Options"}) {
            (void)tovrin_ui_widgets::buttons::button::Button(Label::text(l)).show(row);
          }
        });
      }));
    });
  });
}

void run(benchmark::State& state, Kind kind) {
  const auto h = harness();
  for (int i = 0; i < 10; ++i) frame(*h, kind);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame(*h, kind);
}

void BM_SteadyFrameOfAFiveButtonDialog(benchmark::State& state) { run(state, Kind::Footer); }
BENCHMARK(BM_SteadyFrameOfAFiveButtonDialog)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameOfADialogWithoutButtons(benchmark::State& state) { run(state, Kind::None); }
BENCHMARK(BM_SteadyFrameOfADialogWithoutButtons)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameOfADialogWithFiveBodyButtons(benchmark::State& state) { run(state, Kind::BodyRow); }
BENCHMARK(BM_SteadyFrameOfADialogWithFiveBodyButtons)->Unit(benchmark::kMicrosecond);

}  // namespace dialog_bench
