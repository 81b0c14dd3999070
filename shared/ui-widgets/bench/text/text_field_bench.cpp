// A steady frame of 200 text fields (plain and search, half holding text), and the keystroke
// frame of a focused one-line field holding 1,000 characters and of a five-row field holding
// 5,000: the frame time and the heap allocations per frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>

#include <string>
#include <vector>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

namespace text_field_bench {

namespace tf = tovrin_ui_widgets::text::text_field;
namespace values = tovrin_ui_contract::contract::values;
using tf::TextField;
using tovrin_ui_contract::contract::props::Label;

// Measures text fields in two situations: many idle ones, and a single focused one being edited.
// The first benchmark redraws a grid of 200 fields whose texts do not change. The second sends one
// input event with each frame to a field over a long text. In both, the strings outlive the frames
// and the ids stay fixed, and the warm-up frames run before allocations are counted.
constexpr int FIELDS = 200;
const gui::Id FIELD = gui::Id::make("text_field_bench.field");

void fields(tovrin_ui_testing::Harness& h, std::vector<std::string>& texts) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < FIELDS; ++i) {
        // The grid fills columns of 50: field 51 is in row 1 of column 1, at y = 28 and x = 250.
        const float y = static_cast<float>(i % 50) * 28.0F;
        const float x = static_cast<float>(i / 50) * 250.0F;
        auto bind = values::Bind<std::string>::value(texts[static_cast<std::size_t>(i)]);
        TextField f = i % 2 == 0 ? TextField(Label::text("Name"), std::move(bind))
                                 : TextField::search(Label::text("Find"), std::move(bind));
        benchmark::DoNotOptimize(std::move(f).id(FIELD.with(i)).show_at(ui, {{x, y}, {x + 240, y + 24}}));
      }
    });
  });
}

void BM_SteadyFrameOf200Fields(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::vector<std::string> texts(FIELDS);
  // The step of 2 matches the even test in fields(), so the plain fields hold text and the search
  // fields are empty.
  for (int i = 0; i < FIELDS; i += 2) texts[static_cast<std::size_t>(i)] = "Garamond";
  for (int i = 0; i < 5; ++i) fields(h, texts);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) fields(h, texts);
}
BENCHMARK(BM_SteadyFrameOf200Fields)->Unit(benchmark::kMillisecond);

// One field holding `length` characters, focused; each frame types one character and deletes it.
void BM_KeystrokeFrame(benchmark::State& state) {
  // The arguments are the text length and the row count, in the order given at the registration.
  const auto length = static_cast<std::size_t>(state.range(0));
  const auto rows = static_cast<std::uint32_t>(state.range(1));
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::string text(length, 'a');
  // Leaves words of 60 letters with a space after each, at 60, 121, 182 and so on, which gives a
  // wrapped field places to break the line.
  for (std::size_t i = 60; i < text.size(); i += 61) text[i] = ' ';
  // Builds the field anew over the same string, captured by reference, and feeds the given events
  // to that frame.
  const auto frame = [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            TextField f(Label::text("Text"), values::Bind<std::string>::value(text));
            // Lifts the length limit, so neither the long text nor the added character runs into
            // one.
            f.limit = tf::Limit::none();
            if (rows > 1) f.options.rows = rows;
            const float height = rows > 1 ? 120.0F : 24.0F;
            benchmark::DoNotOptimize(std::move(f).id(FIELD).show_at(ui, {{10, 10}, {410, 10 + height}}));
          });
        },
        std::move(events));
  };
  // The field is shown once before focus is requested, and three empty frames then let the focus
  // take effect before anything is counted.
  frame({});
  // The focus goes to the id of the editor within the field, derived from the field's id and its
  // text part, not to FIELD itself.
  h.ctx().request_focus(tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, tf::TEXT_PART));
  for (int i = 0; i < 3; ++i) frame({});
  bool add = true;
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    // Iterations alternate between typing and deleting, so the text stays near its starting
    // length; typing alone would make the cost depend on how many iterations ran.
    if (add) {
      frame({gui::event::Text{"x"}});
    } else {
      frame({gui::event::Key{gui::Key::Backspace, std::nullopt, true, false, {}}});
    }
    add = !add;
  }
}
BENCHMARK(BM_KeystrokeFrame)->Args({1000, 1})->Args({5000, 5})->Unit(benchmark::kMillisecond);

}  // namespace text_field_bench
