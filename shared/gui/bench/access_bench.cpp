// What accessibility costs a frame: building a tree of many labelled nodes under a few groups, and
// handing the update out with the pass.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/access_tree.hpp"
#include "gui/context.hpp"

namespace {

void tree_per_frame(benchmark::State& state) {
  gui::Context ctx;
  gui::access::set_enabled(ctx, true);
  const auto count = static_cast<std::uint64_t>(state.range(0));
  std::vector<gui::Id> ids;
  for (std::uint64_t i = 0; i < count; ++i) ids.push_back(gui::Id::make(i));
  const std::string label = "Install the nightly build";
  for (auto _ : state) {
    auto out = ctx.run({}, [&](const gui::Context& c) {
      c.write([&](gui::ContextState& s) {
        for (std::uint64_t i = 0; i < count; ++i) {
          if (i % 32 != 0) gui::access::register_parent(s, ids[i], ids[i - i % 32]);
          gui::access::Node* n = gui::access::node(s, ids[i]);
          n->role = gui::access::Role::Button;
          n->label = label;
          n->add_action(gui::access::Action::Click);
        }
      });
    });
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(tree_per_frame)->Arg(0)->Arg(100)->Arg(1000);

}  // namespace
