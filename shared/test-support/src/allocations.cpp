#include "tovrin_test_support/allocations.hpp"

#include <backtrace.h>
#include <cxxabi.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<long> allocations_made{0};
std::atomic<unsigned long> bytes_held{0};
std::atomic<unsigned long> bytes_peak{0};

// Stack recording: a fixed table filled without allocating, so recording never recurses.
constexpr int MAX_DEPTH = 48;
constexpr int MAX_RECORDS = 16384;
struct Record {
  int depth = 0;
  std::uintptr_t pcs[MAX_DEPTH];
};
Record records[MAX_RECORDS];
std::atomic<int> records_used{0};
std::atomic<bool> recording{false};
backtrace_state* trace_state = nullptr;
thread_local bool in_record = false;

int take_pc(void* data, std::uintptr_t pc) {
  auto& r = *static_cast<Record*>(data);
  if (r.depth == MAX_DEPTH) return 1;
  r.pcs[r.depth++] = pc;
  return 0;
}

void ignore_error(void*, const char*, int) {}

[[gnu::noinline]] void record_stack() noexcept {
  if (in_record) return;
  const int at = records_used.fetch_add(1, std::memory_order_relaxed);
  if (at >= MAX_RECORDS) return;
  in_record = true;
  backtrace_simple(trace_state, 0, take_pc, ignore_error, &records[at]);
  in_record = false;
}

[[gnu::noinline]] void count_one() noexcept {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  if (recording.load(std::memory_order_relaxed)) record_stack();
}

// Frames up to the replaced operator new are the recorder's own (some of them tail calls, so a fixed
// count to skip would not do).
struct Printing {
  bool past_new = false;
};

// A build without debug information names a frame's function from the symbol table alone.
void take_symbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
  auto& name = *static_cast<std::string*>(data);
  if (symbol == nullptr) return;
  int status = 0;
  char* readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  name = status == 0 && readable != nullptr ? readable : symbol;
  std::free(readable);
}

int print_frame(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
  auto& p = *static_cast<Printing*>(data);
  std::string symbol;
  if (function == nullptr) {
    backtrace_syminfo(trace_state, pc, take_symbol, ignore_error, &symbol);
    if (!symbol.empty()) function = symbol.c_str();
  }
  if (!p.past_new) {
    // By its name in the debug information or, without it, in the symbol table.
    if (function != nullptr && (std::string_view(function).starts_with("operator new") ||
                                std::string_view(function).starts_with("_Znwm"))) {
      p.past_new = true;
    }
    return 0;
  }
  std::fprintf(stderr, "    %s  %s:%d\n", function != nullptr ? function : "?", file != nullptr ? file : "?", line);
  return 0;
}

void hold(void* p) noexcept {
  if (p == nullptr) return;
  const unsigned long size = malloc_usable_size(p);
  const unsigned long now = bytes_held.fetch_add(size, std::memory_order_relaxed) + size;
  for (unsigned long seen = bytes_peak.load(std::memory_order_relaxed);
       now > seen && !bytes_peak.compare_exchange_weak(seen, now, std::memory_order_relaxed);) {
  }
}

// Out of line, so that the compiler does not pair the replaced new with free.
[[gnu::noinline]] void release_counted(void* p) noexcept {
  if (p != nullptr) bytes_held.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  count_one();
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    hold(p);
    return p;
  }
  throw std::bad_alloc();
}
// The standard library's temporary buffers ask for nothrow memory: left to the sanitizer's own
// form, it would be handed back to the free above and reported as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count_one();
  void* p = std::malloc(size == 0 ? 1 : size);
  hold(p);
  return p;
}
void operator delete(void* p) noexcept { release_counted(p); }
void operator delete(void* p, std::size_t) noexcept { release_counted(p); }

namespace tovrin_test_support::allocations {

long count() noexcept { return allocations_made.load(std::memory_order_relaxed); }

PeakHeap::PeakHeap(benchmark::State& state) : state_(state), start_(bytes_held.load()) { bytes_peak.store(start_); }

PeakHeap::~PeakHeap() {
  state_.counters["peak_heap_mib"] = static_cast<double>(bytes_peak.load() - start_) / (1024.0 * 1024.0);
}

bool stacks_asked() noexcept { return std::getenv("TOVRIN_ALLOCATION_STACKS") != nullptr; }

Stacks::Stacks() {
  if (trace_state == nullptr) trace_state = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
  records_used.store(0);
  recording.store(true);
}

Stacks::~Stacks() {
  recording.store(false);
  const int used = std::min(records_used.load(), MAX_RECORDS);
  std::map<std::vector<std::uintptr_t>, int> groups;
  for (int i = 0; i < used; ++i) ++groups[std::vector<std::uintptr_t>(records[i].pcs, records[i].pcs + records[i].depth)];
  std::vector<std::pair<int, const std::vector<std::uintptr_t>*>> order;
  for (const auto& [stack, n] : groups) order.emplace_back(n, &stack);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::fprintf(stderr, "%d allocations recorded (%d beyond the table), %zu stacks\n", records_used.load(),
               std::max(records_used.load() - MAX_RECORDS, 0), order.size());
  for (const auto& [n, stack] : order) {
    std::fprintf(stderr, "%d x\n", n);
    Printing printing;
    for (std::size_t i = 0; i < stack->size(); ++i)
      backtrace_pcinfo(trace_state, (*stack)[i] - (i == 0 ? 0 : 1), print_frame, ignore_error, &printing);
  }
}

}  // namespace tovrin_test_support::allocations
