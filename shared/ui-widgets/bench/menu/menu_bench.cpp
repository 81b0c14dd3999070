// An open popup menu of 40 items with marks and key caps in a steady frame: time and heap
// allocations per frame. The items share their columns, so a frame that changes nothing reuses the
// menu's kept extent and assigns no access letters.

#include <benchmark/benchmark.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/contract/values.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "menu/item.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"

namespace menu_bench {

namespace popup = tovrin_ui_widgets::menu::popup;
namespace item = tovrin_ui_widgets::menu::item;
using popup::Label;

// Both the number of prepared labels and the largest benchmark argument. show() indexes the labels
// by item, so its count must not exceed this.
constexpr int ITEMS = 40;

// Built once per run, before the frames, so making the strings "Command 0" to "Command 39" is not
// part of the timed work.
struct Texts {
  std::vector<std::string> labels;
  Texts() {
    for (int i = 0; i < ITEMS; ++i) labels.push_back("Command " + std::to_string(i));
  }
};

// Runs one frame with a button and its menu. The open flag belongs to the caller and so outlives
// the frame; it starts true, so the menu shows without a click on the button.
void show(tovrin_ui_testing::Harness& h, const Texts& t, bool& open, int items) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const gui::Response b = ui.button("Open");
      auto out = popup::Menu::make(Label::text("Commands"))
                     .opened_by(b, popup::Trigger::Handle)
                     .open(tovrin_ui_contract::contract::values::Bind<bool>::value(open))
                     .show(ui, [&](gui::Ui& body, popup::BodyCx&) {
                       for (int i = 0; i < items; ++i) {
                         item::MenuItem m(Label::text(t.labels[static_cast<std::size_t>(i)]));
                         // Every third item sets its mark: 0 is checked, 3 is unchecked, 6 is
                         // checked again. The others leave the field as it was made.
                         if (i % 3 == 0) m.checked = i % 2 == 0;
                         m.shortcut = item::MenuShortcut::of_text(Label::text("Ctrl+Shift+K"));
                         // The salt differs for each item and is the same in each frame, running
                         // from 1 to 40 for a full menu.
                         std::optional<item::MenuItem> slot(std::move(m).salt(static_cast<std::uint64_t>(i) + 1));
                         benchmark::DoNotOptimize(tovrin_ui_contract::contract::show_leaf_in_flow(slot, body));
                       }
                     });
      benchmark::DoNotOptimize(out);
    });
  });
}

void BM_OpenMenuOfFortyItemsSteady(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const Texts t;
  bool open = true;
  const int items = static_cast<int>(state.range(0));
  // Frames before the count let the menu open and settle, so the loop sees only the steady state.
  for (int i = 0; i < 6; ++i) show(h, t, open, items);
  if (tovrin_test_support::allocations::stacks_asked()) {
    // Lives for one extra frame only, and is gone before the per-iteration count begins.
    const tovrin_test_support::allocations::Stacks stacks;
    show(h, t, open, items);
  }
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) show(h, t, open, items);
  // Gives a rate per menu item; with the argument 0 it is zero, and only the frame time tells
  // anything.
  state.SetItemsProcessed(state.iterations() * items);
}
// No items: what the open layer itself costs.
BENCHMARK(BM_OpenMenuOfFortyItemsSteady)->Arg(ITEMS)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace menu_bench
