// A frame of 1,000 push buttons, footers and cards mixed, and of each kind alone: the frame time, the
// heap allocations of a steady frame and the styles the cache holds for them.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <memory>

#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/style/cache.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>

namespace button_bench {

namespace bb = tovrin_ui_widgets::buttons::button;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;

constexpr int BUTTONS = 1000;

tovrin_ui_contract::primitives::icon::IconSpec named(const char* name) {
  tovrin_ui_contract::primitives::icon::IconSpec s;
  s.source.v = tovrin_ui_contract::primitives::icon::source::Named{name};
  return s;
}

// Ten buttons a row: footers (Cancel, a solid Install with its shortcut), cards (an icon and a
// detail line, a tinted swatch, a stacked face).
void frame(tovrin_ui_testing::Harness& h, const std::shared_ptr<const tovrin_keymap::command::CommandRef>& copy, int only = -1) {
  static const auto icon = named("folder");
  static const auto large = named("check");
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < BUTTONS; ++i) {
        const float x = static_cast<float>(i % 10) * 104.0F;
        const float y = static_cast<float>(i / 10) * 48.0F;
        const gui::Rect r{{x, y}, {x + 100.0F, y + 44.0F}};
        const gui::Id id = gui::Id::make("button_bench").with(i);
        switch (only >= 0 ? only : i % 5) {
          case 0: benchmark::DoNotOptimize(bb::Button(Label::text("Cancel")).id(id).show_at(ui, r)); break;
          case 1:
            benchmark::DoNotOptimize(bb::Button(Label::text("Install"))
                                         .command(copy)
                                         .show_shortcut()
                                         .variant(Variant{Variant::Look{Emphasis::Solid, Tone::Accent}})
                                         .id(id)
                                         .show_at(ui, r));
            break;
          case 2:
            benchmark::DoNotOptimize(
                bb::Button(Label::text("Open")).icon(icon).detail(Label::text("Two files")).id(id).show_at(ui, r));
            break;
          case 3: benchmark::DoNotOptimize(bb::Button(Label::text("Teal")).tint({0, 128, 128, 255}).id(id).show_at(ui, r)); break;
          case 4:
            benchmark::DoNotOptimize(bb::Button(Label::text("Folder")).icon(large).stacked(true).id(id).show_at(ui, r));
            break;
          default:
            // Bound to a command, in the default variant: the command's own cost alone.
            benchmark::DoNotOptimize(bb::Button(Label::text("Copy")).command(copy).show_shortcut().id(id).show_at(ui, r));
            break;
        }
      }
    });
  });
}

void BM_FrameOf1000Buttons(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const auto copy = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"edit.copy", nullptr});
  const int only = static_cast<int>(state.range(0)) - 1;
  for (int i = 0; i < 5; ++i) frame(h, copy, only);
  {
    const tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) frame(h, copy, only);
  }
  state.counters["styles"] = static_cast<double>(tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::style::cache::StyleCache>(
      h.ctx(), [](tovrin_ui_contract::style::cache::StyleCache& c) noexcept { return c.size(); }));
}
// Argument 0: the mix; 1 to 6: one kind of button only.
BENCHMARK(BM_FrameOf1000Buttons)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace button_bench
