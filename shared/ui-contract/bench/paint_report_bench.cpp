// The paint phase of a plain leaf (a surface and its own rectangle; no veil, no ring) and the
// accessibility report of a 1,000-row list, as whole runs in steady frames: ns and heap allocations
// per leaf or row. Each has a baseline beside it, so the difference is the phase or the report: the
// same leaf painting nothing, the same list with accessibility off.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/style/focus_ring.hpp"

namespace paint_report_bench {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using tovrin_behavior::sense::Sense;

constexpr gui::Color32 FILL{40, 90, 160, 255};
constexpr gui::Color32 INK{230, 230, 230, 255};

// A surface and a focus ring the leaf never shows, since it is never focused.
struct PaintStyle final : look::StyleOf<PaintStyle> {
  look::SurfaceLook surface_look{};
  tovrin_ui_contract::style::focus_ring::FocusRing ring{2.0F, gui::Color32{250, 250, 0, 255}, 1.0F};
  bool paints = true;
  const look::SurfaceLook* surface() const override { return paints ? &surface_look : nullptr; }
  const tovrin_ui_contract::style::focus_ring::FocusRing* focus() const override { return &ring; }
};
struct PaintKey {
  bool paints = true;
  friend bool operator==(PaintKey, PaintKey) = default;
};

struct Leaf : contract::Component<Leaf> {
  static constexpr contract::TypeFacts FACTS{.type_name = "paint_report_bench::Leaf", .role = gui::access::Role::Window};
  using Style = PaintStyle;
  using StyleKey = PaintKey;
  static tovrin_ui_contract::style::cache::Styled<PaintStyle> style(const PaintKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    PaintStyle s;
    s.surface_look.fill = look::StateColors{FILL, FILL, FILL, FILL, {}, {}};
    s.paints = k.paints;
    return {s, false};
  }
  bool paints = true;
  PaintKey style_key() const { return {paints}; }
  gui::Vec2 measure(contract::MeasureCx<Leaf>&) const { return {60.0F, 4.0F}; }
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Leaf>& cx) const {
    if (!paints) return;
    const gui::Rect r = cx.rect();
    p.ui().painter().add(gui::Shape::rect_filled({{r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}}, {}, INK));
  }
};

constexpr int LEAVES = 1000;

void show_leaves(tovrin_ui_testing::Harness& h, bool paints) {
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      for (int i = 0; i < LEAVES; ++i) {
        Leaf l;
        l.paints = paints;
        benchmark::DoNotOptimize(std::move(l).show(ui));
      }
    });
  });
}

void leaves(benchmark::State& state, bool paints) {
  tovrin_ui_testing::Harness h;
  for (int i = 0; i < 3; ++i) show_leaves(h, paints);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  while (state.KeepRunningBatch(LEAVES)) show_leaves(h, paints);
}

// Per leaf: its surface and its own rectangle, in a steady frame.
void BM_PaintPhasePlainLeaf(benchmark::State& state) { leaves(state, true); }
BENCHMARK(BM_PaintPhasePlainLeaf);
// The same runs with a paint phase that adds no shape.
void BM_PlainLeafPaintingNothing(benchmark::State& state) { leaves(state, false); }
BENCHMARK(BM_PlainLeafPaintingNothing);

// A list row: a clickable, focusable list item with a name and a value.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "paint_report_bench::Row",
                                             .role = gui::access::Role::ListItem};
  using Style = PaintStyle;
  using StyleKey = PaintKey;
  static tovrin_ui_contract::style::cache::Styled<PaintStyle> style(const PaintKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& c) {
    return Leaf::style(k, c);
  }
  const std::string* value = nullptr;
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  std::optional<std::string> value_text() const { return *value; }
};

constexpr int ROWS = 1000;

struct List {
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::vector<gui::Id> ids;
  List() {
    for (int i = 0; i < ROWS; ++i) {
      names.push_back("Family " + std::to_string(i));
      values.push_back(std::to_string(i % 12 + 1) + " styles");
      ids.push_back(gui::Id::make("paint_report_bench.row").with(static_cast<std::uint64_t>(i)));
    }
  }
};

void show_list(tovrin_ui_testing::Harness& h, const List& list) {
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      for (int i = 0; i < ROWS; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const float y = static_cast<float>(i) * 20.0F;
        Row r;
        r.value = &list.values[at];
        benchmark::DoNotOptimize(std::move(r).id(list.ids[at]).label(contract::props::Label::text(list.names[at]))
                                     .show_at(ui, {{0, y}, {300, y + 18}}));
      }
    });
  });
}

void rows(benchmark::State& state, bool access) {
  tovrin_ui_testing::Harness h;
  h.set_accessibility(access);
  const List list;
  for (int i = 0; i < 3; ++i) show_list(h, list);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  while (state.KeepRunningBatch(ROWS)) show_list(h, list);
}

// Per row: the whole run with its node, the tree update built at the pass's end.
void BM_AccessReport1000RowList(benchmark::State& state) { rows(state, true); }
BENCHMARK(BM_AccessReport1000RowList);
// The same rows with accessibility off: no hook, no node.
void BM_1000RowListAccessOff(benchmark::State& state) { rows(state, false); }
BENCHMARK(BM_1000RowListAccessOff);

}  // namespace paint_report_bench
