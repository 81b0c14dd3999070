// Input over a list view of 100,000 items: a keyboard move of the lead, a type-ahead key that no
// item matches (so its search folds every item's text), and a pass while a row drag hovers the
// rows near the bottom edge (drop-spot search and edge scrolling): pass time and heap allocations.

#include <benchmark/benchmark.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view.hpp"

namespace list_input_bench {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;

struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  explicit Names(std::size_t n) {
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back("Family " + std::to_string(i));
  }
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(names[i]); }
};

constexpr float ROW = 21.0F;

struct Scene {
  tovrin_ui_testing::Harness h;
  Names items{100000};
  std::function<void(ListT&)> set{};
  gui::Rect rect{};

  Scene() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
  }
  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list;
            list = std::move(list).id(gui::Id::make("list_input_bench"));
            list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
            if (set) set(list);
            const auto out = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return row::ListRow(row::Label::shared(items.names[k]));
            });
            rect = out.rect();
            benchmark::DoNotOptimize(out);
          });
        },
        std::move(events));
  }
  gui::Pos2 at_row(float r) const { return {rect.center().x, rect.min.y + r * ROW}; }
  // A click on the second row, so the list holds the focus.
  void focus() {
    frame();
    frame();
    const gui::Pos2 p = at_row(1.5F);
    frame({gui::event::PointerMoved{p}, gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}},
           gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}}});
    frame();
  }
  static std::vector<gui::Event> key(gui::Key k) {
    return {gui::event::Key{k, std::nullopt, true, false, {}}, gui::event::Key{k, std::nullopt, false, false, {}}};
  }
};

// Down and Up in turn, one per pass: the lead and the selection follow.
void BM_KeyboardMove100k(benchmark::State& state) {
  Scene s;
  s.focus();
  for (int i = 0; i < 4; ++i) s.frame(Scene::key(i % 2 == 0 ? gui::Key::ArrowDown : gui::Key::ArrowUp));
  tovrin_test_support::allocations::PerIteration allocs(state);
  bool down = true;
  for (auto _ : state) {
    s.frame(Scene::key(down ? gui::Key::ArrowDown : gui::Key::ArrowUp));
    down = !down;
  }
}
BENCHMARK(BM_KeyboardMove100k)->Unit(benchmark::kMillisecond);

// A key no item begins with, more than a second after the last, so every pass starts a new search
// that reads every item's folded text.
void BM_TypeAheadMiss100k(benchmark::State& state) {
  Scene s;
  s.focus();
  for (int i = 0; i < 2; ++i) {
    s.h.advance(1.5);
    s.frame({gui::event::Text{"z"}});
  }
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    s.h.advance(1.5);
    s.frame({gui::event::Text{"z"}});
  }
}
BENCHMARK(BM_TypeAheadMiss100k)->Unit(benchmark::kMillisecond);

// A row of the list dragged over its own rows, the pointer moving between two places near the
// bottom edge of the view, where the list scrolls toward the drag.
void BM_RowDragHover100k(benchmark::State& state) {
  Scene s;
  s.set = [](ListT& l) {
    l.props.reorder = std::make_shared<const std::function<bool(std::uint64_t)>>([](std::uint64_t) { return true; });
  };
  s.frame();
  s.frame();
  const gui::Pos2 from = s.at_row(1.5F);
  s.frame({gui::event::PointerMoved{from}});
  s.frame({gui::event::PointerButton{from, gui::PointerButton::Primary, true, {}}});
  s.frame({gui::event::PointerMoved{s.at_row(2.5F)}});
  const float bottom = s.rect.max.y;
  const gui::Pos2 near_edge[2] = {{s.rect.center().x, bottom - 4.0F}, {s.rect.center().x + 6.0F, bottom - 12.0F}};
  for (int i = 0; i < 4; ++i) s.frame({gui::event::PointerMoved{near_edge[i % 2]}});
  if (!tovrin_ui_contract::runtime::drag::running(s.h.ctx())) {
    state.SkipWithError("the row drag did not start");
    return;
  }
  tovrin_test_support::allocations::PerIteration allocs(state);
  int i = 0;
  for (auto _ : state) {
    s.h.advance(1.0 / 60.0);
    s.frame({gui::event::PointerMoved{near_edge[i++ % 2]}});
  }
}
BENCHMARK(BM_RowDragHover100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace list_input_bench
