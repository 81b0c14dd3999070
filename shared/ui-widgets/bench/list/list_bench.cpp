// A steady frame of a list view over 100,000 items with about forty rich rows in view (caption,
// status cells, thumbnails, trailing buttons): pass time and heap allocations per frame. Then a
// steady pass of 100,000 plain rows with fixed or auto size hints, and the largest row of a list
// sized by its 2,000 rows, measured afresh or kept across passes.

#include <benchmark/benchmark.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_behavior/item_layout.hpp>

#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view.hpp"

namespace list_bench {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;

// The items' names, made once as shared texts that the rows' labels hold, as a model keeps them.
struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::shared_ptr<const std::string>> names;
  explicit Names(std::size_t n) {
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back(std::make_shared<const std::string>("Family " + std::to_string(i)));
  }
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
};

row::ListRow rich(const std::shared_ptr<const std::string>& name) {
  row::StatusCell state;
  state.column = row::ColumnKey::named("state");
  state.status.text = row::Label::text("Ready");
  state.status.tone = row::Tone::Good;
  row::trailing::Button star;
  star.shows = row::IconSpec{};
  star.key = 1;
  star.action = true;
  return row::ListRow(row::Label::shared(name))
      .caption(row::Label::text("4 styles"))
      .column(row::ColumnKey::named("name"), gui::Rect{{0, 0}, {360, 40}})
      .column(row::ColumnKey::named("state"), gui::Rect{{360, 0}, {480, 40}})
      .status_cells(std::move(state))
      .thumb_size(row::ThumbSize::Small)
      .thumb_paint([](row::PaintUi&) {})
      .thumbs(row::Thumb{})
      .trailing(std::move(star))
      .row_menu();
}

void BM_SteadyFrame100kRows(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  // A screen 2.5 times the harness's in each axis: about forty captioned rows in view.
  h.zoom() = 0.4F;
  const Names items(100000);
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        ListT list = ListT().id(gui::Id::make("list_bench"));
        benchmark::DoNotOptimize(std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          return rich(items.names[k]);
        }));
      });
    });
  };
  for (int i = 0; i < 5; ++i) frame();
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    frame();
  }
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_SteadyFrame100kRows)->Unit(benchmark::kMillisecond);

// Names whose rows are auto (measured as they show) or of a fixed height.
struct Hinted final : view::ItemSource<std::size_t> {
  const Names* names = nullptr;
  bool fixed = false;
  std::size_t len() const override { return names->len(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override { return names->index_of(k); }
  tovrin_behavior::item_layout::Sized size_hint(std::size_t) const override {
    if (fixed) return {tovrin_behavior::item_layout::Sized::Fixed{28.0F}};
    return {tovrin_behavior::item_layout::Sized::Auto{}};
  }
};

// Arg 0: auto hints; 1: fixed ones.
void BM_SteadyPass100kRows(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const Names names(100000);
  Hinted items;
  items.names = &names;
  items.fixed = state.range(0) == 1;
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        ListT list = ListT().id(gui::Id::make("list_bench.hinted"));
        benchmark::DoNotOptimize(std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          return row::ListRow(row::Label::shared(names.names[k]));
        }));
      });
    });
  };
  for (int i = 0; i < 5; ++i) frame();
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    frame();
  }
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_SteadyPass100kRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A list as wide as its widest row over 2,000 rows. Arg 0: a source without a revision or reset
// key, whose rows are measured every pass (a filtered popup list); 1: a reset key keeps them.
void BM_LargestOf2000Rows(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const Names items(2000);
  const bool kept = state.range(0) == 1;
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        ListT list = ListT().id(gui::Id::make("list_bench.largest"));
        list.props.width_mode = contract::collection::props::WidthMode::Content;
        list.props.max_rows = 10;
        if (kept) list.props.reset_key = 1;
        benchmark::DoNotOptimize(std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          return row::ListRow(row::Label::shared(items.names[k]));
        }));
      });
    });
  };
  for (int i = 0; i < 5; ++i) frame();
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    frame();
  }
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_LargestOf2000Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace list_bench
