// What the framework on top pays per call: a per-context service lookup, a peek of a widget's
// memory slot, and one pass of a frame with a pass's worth of events.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "gui/context.hpp"

namespace {

// Three independent benchmarks, each with its own context built outside the timed loop. The first
// two reach the context's typed store through data_mut: one leaves its entry in place, the other
// takes it out and puts it back. The third drives run with one reused input whose time alone moves
// on.
struct ServiceState {
  std::mutex mutex;
  int value = 0;
};

void service_lookup(benchmark::State& state) {
  gui::Context ctx;
  const auto id = gui::Id::from_hash(0x500D7C3ED5A13AB2ULL);
  // Fills the store with 64 other entries, so that the lookup does not run against an empty map.
  for (int i = 0; i < 64; ++i) {
    ctx.data_mut([&](gui::IdTypeMap& m) { (void)m.insert_temp(gui::Id::make(static_cast<std::uint64_t>(i)), i); });
  }
  for (auto _ : state) {
    auto handle = ctx.data_mut([&](gui::IdTypeMap& m) {
      auto& slot = m.get_temp_mut_or_default<std::shared_ptr<ServiceState>>(id);
      // The first iteration alone allocates; later ones pay for the lookup and the shared_ptr copy
      // returned.
      if (!slot) slot = std::make_shared<ServiceState>();
      return slot;
    });
    benchmark::DoNotOptimize(handle);
  }
}
BENCHMARK(service_lookup);

void peek_slot(benchmark::State& state) {
  gui::Context ctx;
  const auto id = gui::Id::make("tween");
  const auto key = gui::MemoryKey::of<gui::Vec2>(id);
  ctx.data_mut([&](gui::IdTypeMap& m) { (void)m.insert_temp(id, gui::Vec2{1, 2}); });
  for (auto _ : state) {
    auto box = ctx.data_mut([&](gui::IdTypeMap& m) { return m.take_temp(key); });
    gui::Vec2 copy = *box->get<gui::Vec2>();
    benchmark::DoNotOptimize(copy);
    // The box must go back under the same key, because the next iteration takes it again and
    // dereferences it unchecked.
    auto displaced = ctx.data_mut([&](gui::IdTypeMap& m) { return m.restore(key, std::move(*box)); });
    benchmark::DoNotOptimize(displaced);
  }
}
BENCHMARK(peek_slot);

void one_pass(benchmark::State& state) {
  gui::Context ctx;
  gui::RawInput input;
  for (int i = 0; i < 32; ++i) {
    input.events.emplace_back(gui::event::PointerMoved{{static_cast<float>(i), 1.0F}});
    input.events.emplace_back(gui::event::MouseWheel{gui::MouseWheelUnit::Line, {0, 1}, gui::TouchPhase::Move, 0, {}});
  }
  const gui::LayerId layer{gui::Order::Middle, gui::Id::make("panel")};
  double time = 0.0;
  for (auto _ : state) {
    // The 64 events are built once; input is passed without a move, so they remain for the next
    // pass.
    input.time = (time += 0.016);
    auto out = ctx.run(input, [&](const gui::Context& c) {
      for (int i = 0; i < 16; ++i) c.paint(layer, {gui::Rect::everything(), {gui::shape::Rect{}}});
    });
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(one_pass);

}  // namespace
