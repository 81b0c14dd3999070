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
      auto pix = draw::render(*tree, Transform::scale(size / tree->width, size / tree->height), size, size, 0,
                              67'108'864);
      drawn += pix.has_value();
      benchmark::DoNotOptimize(pix);
    }
  }
  state.counters["icons"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BreezeParseAndRender)->Arg(24)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LimitWalkTwoMillionElements(benchmark::State& state) {
  // 1,000 uses of one group of 2,000 nodes: exactly the element limit.
  auto block = std::make_shared<Group>();
  block->layer_bbox = {0, 0, 1, 1};
  block->children.assign(1999, Node{Path{.bbox = {0, 0, 1, 1}}});
  Tree tree;
  tree.width = tree.height = 100;
  tree.root.children.assign(1000, Node{block});
  for (auto _ : state) benchmark::DoNotOptimize(draw::check(tree, {}, 256, 256, 0, 67'108'864));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2'000'000);
}
BENCHMARK(BM_LimitWalkTwoMillionElements)->Unit(benchmark::kMillisecond);

}  // namespace
