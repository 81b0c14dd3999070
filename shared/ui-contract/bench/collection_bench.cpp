// A collection's per-pass header work for 12 columns (read, content, widths, aligns, facts), and
// the row records of the 60 visible rows of a 100,000-row collection (item hashes and measures).
// A steady frame should allocate nothing; each reports its heap allocations per iteration.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <cstdint>
#include <tuple>
#include <vector>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"
#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace hd = tovrin_ui_contract::contract::items::header;
namespace cols = tovrin_ui_contract::contract::collection::columns;
using Allocs = tovrin_test_support::allocations::PerIteration;

// Ties the header and row benchmarks to one context: the pass state is held from construction to
// destruction, while begin and end only push and pop the record of a running pass. Every begin
// needs its end, and a Pass must be destroyed before its context, so both benchmarks declare the
// context first.
class Pass {
 public:
  explicit Pass(const gui::Context& ctx) : ctx_(ctx) { rt::pass_state::hold(ctx); }
  ~Pass() { rt::pass_state::release(ctx_); }
  // The caller's number fills both counters of the record and the two times stay 0, so passes
  // differ only by that number.
  void begin(std::uint64_t frame) { rt::frame::push_running({ctx_, gui::ViewportId::ROOT, frame, frame, 0.0, 0.0}); }
  void end() {
    // The layout memory is closed while the pass's record is still pushed; popping first would run
    // this step outside the pass.
    rt::layout_memory::close_pass(ctx_);
    rt::frame::pop_running(ctx_);
  }

 private:
  const gui::Context& ctx_;
};

const gui::Id LIST = gui::Id::make("list");

tovrin_ui_contract::contract::collection::props::CollectionProps twelve_columns() {
  tovrin_ui_contract::contract::collection::props::CollectionProps p;
  p.show_header = true;
  for (std::uint32_t i = 0; i < 12; ++i) {
    cols::ColumnSpec s;
    s.key = cols::ColumnKey::index(i);
    // The kinds repeat every three columns: column 0 is AUTO, 1 is FIXED at 60, 2 is FILL with
    // value 1. That gives four of each, and the fixed ones take 240 of the 1200 passed to
    // widths_into.
    s.width_kind = i % 3 == 0 ? cols::ColumnSpec::AUTO : i % 3 == 1 ? cols::ColumnSpec::FIXED : cols::ColumnSpec::FILL;
    s.width_value = i % 3 == 1 ? 60.0F : 1.0F;
    s.movable = s.resizable = true;
    p.columns.push_back(s);
  }
  return p;
}

void BM_HeaderPass(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  const auto props = twelve_columns();
  hd::Header header;
  // These vectors and the header live outside the lambda, so their storage carries over from one
  // pass to the next.
  std::vector<float> widths;
  std::vector<std::tuple<cols::ColumnKey, cols::ColumnAlign, bool>> aligns;
  std::uint64_t frame = 1;
  const auto one = [&] {
    pass.begin(++frame);
    rt::memory::MemoryStage stage(ctx, LIST, LIST, false);
    header.read(stage, LIST, props, nullptr, {});
    header.least = 24.0F;
    header.read_content(ctx, LIST);
    header.widths_into(1200.0F, widths);
    header.aligns_into(aligns);
    benchmark::DoNotOptimize(aligns.data());
    benchmark::DoNotOptimize(header.facts(false));
    header.write_back(stage, LIST);
    // The header writes into the stage first, then the stage itself is written back and given up;
    // both must happen before the pass ends.
    std::move(stage).write_back();
    pass.end();
  };
  // Three passes run before the allocation counter exists, so first-use allocations stay out of
  // the reported figure.
  for (int i = 0; i < 3; ++i) one();
  Allocs allocs(state);
  for (auto _ : state) one();
}
BENCHMARK(BM_HeaderPass);

void BM_VisibleRowRecords(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  std::uint64_t frame = 1;
  std::uint64_t first = 50'000;
  const auto one = [&] {
    pass.begin(++frame);
    // The range never moves: each pass records rows 50,000 to 50,059 under the same ids, so after
    // the first pass no new row appears.
    for (std::uint64_t r = first; r < first + 60; ++r) {
      const std::uint64_t k = tovrin_ui_contract::contract::items::key_hash(r);
      tovrin_ui_contract::contract::items::rows::record_measure(
          ctx, LIST, tovrin_ui_contract::contract::items::rows::sub_id(LIST, "row_size", k), 800.0F, 24.0F);
    }
    pass.end();
  };
  for (int i = 0; i < 3; ++i) one();
  Allocs allocs(state);
  for (auto _ : state) one();
}
BENCHMARK(BM_VisibleRowRecords);

}  // namespace

