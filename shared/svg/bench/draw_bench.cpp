// Drawing: parse and render of the Breeze icon set, and the limit walk at its element limit.
#include "tovrin_svg/draw.hpp"
#include "tovrin_svg/parse.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tovrin_svg::tree;

// Reads the icons on the first call and keeps their bytes for the life of the process, so later
// sizes use the same strings. Without the icon folder the list is empty and the benchmark reports
// no icons. Symlinks are passed over, so an icon with several link names is not read again for
// each.
const std::vector<std::string>& breeze() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const fs::path root = "/usr/share/icons/breeze";
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && !e.is_symlink() && e.path().extension() == ".svg") {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back(std::move(s).str());
      }
    return out;
  }();
  return files;
}

void BM_BreezeParseAndRender(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::size_t drawn = 0;
  for (auto _ : state) {
    for (const std::string& bytes : breeze()) {
      auto tree = parse(bytes, {}, {});
      if (!tree) continue;
      // Each axis is scaled on its own to fill the square: a 48 by 48 icon at size 24 gets 24 / 48
      // = 0.5 on both, while one that is not square is stretched.
      auto pix = draw::render(*tree, Transform::scale(size / tree->width, size / tree->height), size, size, 0,
                              67'108'864);
      // Only icons that both parse and render count towards the rate.
      drawn += pix.has_value();
      benchmark::DoNotOptimize(pix);
    }
  }
  state.counters["icons"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BreezeParseAndRender)->Arg(24)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

// The worst a document within the segment budgets can ask: paths at the per-path budget whose
// segments all cross each other, stroked, up to the document's budget.
void BM_DrawCrossingPathsAtTheSegmentBudgets(benchmark::State& state) {
  const auto paths = static_cast<std::uint64_t>(state.range(0));
  std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>";
  std::uint64_t k = 0;
  for (std::uint64_t p = 0; p < paths; ++p) {
    doc += "<path fill='none' stroke='black' stroke-width='3' d='M0 0";
    // k runs on from path to path, so the next path does not start the point sequence afresh. The
    // primes scatter the points: k = 1 gives 919 729 and k = 2 gives 838 458, which makes long
    // lines across the whole canvas. Counting from 1 gives each path PATH_SEGMENTS - 1 lines after
    // its opening move.
    for (std::uint64_t i = 1; i < PATH_SEGMENTS; ++i, ++k)
      doc += " L" + std::to_string(k * 7919 % 1000) + " " + std::to_string(k * 104729 % 1000);
    doc += "'/>";
  }
  doc += "</svg>";
  auto tree = parse(doc, {}, {});
  if (!tree) {
    state.SkipWithError(tree.error().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    // 1000 units times 0.256 fill the 256 pixels exactly.
    auto pix = draw::render(*tree, Transform::scale(0.256, 0.256), 256, 256, 0, 100'663'296);
    if (!pix) state.SkipWithError(pix.error().c_str());
    benchmark::DoNotOptimize(pix);
  }
}
BENCHMARK(BM_DrawCrossingPathsAtTheSegmentBudgets)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LimitWalkTwoMillionElements(benchmark::State& state) {
  // 1,000 uses of one group of 2,000 nodes: exactly the element limit.
  auto block = std::make_shared<Group>();
  block->layer_bbox = {0, 0, 1, 1};
  // 1,999 paths and the group itself make 2,000 nodes. The root then holds 1,000 pointers to this
  // one group, so memory stays small while the walk has 1,000 × 2,000 = 2,000,000 elements to
  // count.
  block->children.assign(1999, Node{Path{.bbox = {0, 0, 1, 1}}});
  Tree tree;
  tree.width = tree.height = 100;
  tree.root.children.assign(1000, Node{block});
  for (auto _ : state) benchmark::DoNotOptimize(draw::check(tree, {}, 256, 256, 0, 67'108'864));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2'000'000);
}
BENCHMARK(BM_LimitWalkTwoMillionElements)->Unit(benchmark::kMillisecond);

}  // namespace
