// A frame of a 1,000-row list whose rows paint a link face and an icon-button face, beside the same
// rows painting none: the difference in allocations per steady frame is the faces' own.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/steps/stamp.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/style/cache.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/icon_button.hpp>
#include <tovrin_ui_widgets/buttons/link.hpp>

namespace faces_bench {

namespace contract = tovrin_ui_contract::contract;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_widgets::buttons::icon_button::IconButton;
using tovrin_ui_widgets::buttons::link::Link;

// Draws the same list with and without two button faces in each row, so that the gap between the
// two results is the cost of the faces. Row declares its parts in parts() and fills them in
// paint(), and the shared LINK and MORE refs tie the two together. frame() lays the rows out at
// fixed places, and the benchmark runs it five times before it starts to count, which keeps
// first-frame work out of the numbers.
constexpr int ROWS = 1000;

struct RowStyle final : tovrin_ui_contract::style::look::StyleOf<RowStyle> {};
// Has no fields, so any two keys are equal and all the rows ask for one and the same style.
struct RowKey {
  friend bool operator==(RowKey, RowKey) = default;
};

const tovrin_behavior::part::PartRef LINK{tovrin_behavior::part::PartKey("link"), std::nullopt};
const tovrin_behavior::part::PartRef MORE{tovrin_behavior::part::PartKey("more"), std::nullopt};

// A list row with a link part and an icon-button part; `faces` paints the two faces in them.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "faces_bench::Row",
                                             .role = gui::access::Role::Row};
  using Style = RowStyle;
  using StyleKey = RowKey;
  static tovrin_ui_contract::style::cache::Styled<RowStyle> style(const RowKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
    return {RowStyle{}, false};
  }
  // Read only in paint(): measure() and parts() do the same work with either value, which keeps
  // the two runs comparable.
  bool faces = true;
  gui::Vec2 measure(contract::MeasureCx<Row>&) const { return {300, 24}; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Row>&) const {
    using tovrin_behavior::sense::Sense;
    // The link takes the left 120 units and the icon button the right 24. For the row at y = 26
    // that is x 0 to 120 and x 276 to 300, both from y 26 to 50.
    const gui::Rect r = p.rect();
    (void)p.part(LINK, {r.min, {r.min.x + 120, r.max.y}}).sense(Sense::HOVER | Sense::CLICK);
    (void)p.part(MORE, {{r.max.x - 24, r.min.y}, r.max}).sense(Sense::HOVER | Sense::CLICK);
  }
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Row>&) const {
    // Built on the first paint and kept, so the measured frames don't build it again. It stands
    // before the early return, so rows without faces pass through it too.
    static const tovrin_ui_contract::primitives::icon::IconSpec icon = [] {
      tovrin_ui_contract::primitives::icon::IconSpec s;
      s.source.v = tovrin_ui_contract::primitives::icon::source::Named{"folder"};
      return s;
    }();
    if (!faces) return;
    stamp(p, LINK, Link(Label::text("Learn more")));
    stamp(p, MORE, IconButton(icon).label(Label::text("More")));
  }
};

void frame(tovrin_ui_testing::Harness& h, bool faces) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < ROWS; ++i) {
        // Rows are 24 high on a step of 26, which leaves a gap of 2: row 10 covers y 260 to 284.
        const float y = static_cast<float>(i) * 26.0F;
        Row row;
        row.faces = faces;
        benchmark::DoNotOptimize(std::move(row).id(gui::Id::make("faces_bench").with(i)).show_at(ui, {{0, y}, {300, y + 24}}));
      }
    });
  });
}

void BM_FrameOf1000RowsOfFaces(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const bool faces = state.range(0) == 1;
  for (int i = 0; i < 5; ++i) frame(h, faces);
  {
    // The inner block ends the count before the styles counter is added, since a new entry in the
    // counters allocates as well.
    const tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) frame(h, faces);
  }
  state.counters["styles"] = static_cast<double>(tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::style::cache::StyleCache>(
      h.ctx(), [](tovrin_ui_contract::style::cache::StyleCache& c) noexcept { return c.size(); }));
}
// Argument 0: the rows alone; 1: with their faces.
BENCHMARK(BM_FrameOf1000RowsOfFaces)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace faces_bench
