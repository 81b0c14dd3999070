#pragma once
// Heap allocations counted across the process, so a benchmark can show that a steady path makes
// none, and the memory they hold at their peak. Linking `tovrin_bench_support` replaces the global
// operator new and delete with counting ones; every thread's allocations count.

#include <benchmark/benchmark.h>

namespace tovrin_test_support::allocations {

// Allocations made so far.
long count() noexcept;

// Sets the benchmark's "allocs_per_iter" counter to the allocations made while it lives.
class PerIteration {
 public:
  explicit PerIteration(benchmark::State& state) : state_(state), start_(count()) {}
  ~PerIteration() {
    state_.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(count() - start_), benchmark::Counter::kAvgIterations);
  }
  PerIteration(const PerIteration&) = delete;
  PerIteration& operator=(const PerIteration&) = delete;

 private:
  benchmark::State& state_;
  long start_;
};

// The most memory the counted allocations held at once while it lives, above what they held when
// it was made; sets the benchmark's "peak_heap_mib" counter when it ends. One at a time.
class PeakHeap {
 public:
  explicit PeakHeap(benchmark::State& state);
  ~PeakHeap();
  PeakHeap(const PeakHeap&) = delete;
  PeakHeap& operator=(const PeakHeap&) = delete;

 private:
  benchmark::State& state_;
  unsigned long start_;
};

// While it lives, records the call stack of every allocation; on destruction prints them to standard
// error, grouped by stack and counted, most frequent first. For finding the allocations of one chosen
// frame: wrap that frame only.
class Stacks {
 public:
  Stacks();
  ~Stacks();
  Stacks(const Stacks&) = delete;
  Stacks& operator=(const Stacks&) = delete;
};

// Whether the allocation stacks of a benchmark's frame were asked for (TOVRIN_ALLOCATION_STACKS set).
bool stacks_asked() noexcept;

}  // namespace tovrin_test_support::allocations
