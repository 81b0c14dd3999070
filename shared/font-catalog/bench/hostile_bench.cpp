// Fonts of a few hundred kilobytes whose naming tables would take gigabytes or minutes to decode in
// full, each read alone and scanned in a folder beside 200 good fonts. "peak_heap_mib" is the most
// memory the program's heap held at once above what it held at the start, counted by this
// program's own operator new: resident figures stay high once freed memory was touched.
#include "../tests/font_builder.hpp"
#include "tovrin_font_catalog/catalog.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

namespace hostile_bench {
namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  const std::size_t now = live_bytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  for (std::size_t seen = peak_bytes.load(); now > seen && !peak_bytes.compare_exchange_weak(seen, now);) {
  }
  return p;
}

void released(void* p) noexcept {
  if (!p) return;
  live_bytes.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace
}  // namespace hostile_bench

void* operator new(std::size_t n) { return hostile_bench::counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return hostile_bench::counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
  return hostile_bench::counted(std::aligned_alloc(std::size_t(a), (n + std::size_t(a) - 1) / std::size_t(a) * std::size_t(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { hostile_bench::released(p); }
void operator delete[](void* p) noexcept { hostile_bench::released(p); }
void operator delete(void* p, std::size_t) noexcept { hostile_bench::released(p); }
void operator delete[](void* p, std::size_t) noexcept { hostile_bench::released(p); }
void operator delete(void* p, std::align_val_t) noexcept { hostile_bench::released(p); }
void operator delete[](void* p, std::align_val_t) noexcept { hostile_bench::released(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { hostile_bench::released(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { hostile_bench::released(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { hostile_bench::released(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { hostile_bench::released(p); }

namespace hostile_bench {

namespace cat = tovrin_font_catalog::catalog;
namespace env = tovrin_font_catalog::env;
namespace scan = tovrin_font_catalog::scan;
namespace fb = font_builder;
namespace fs = std::filesystem;

namespace {

constexpr int GOOD_FONTS = 200;

struct Hostile {
  const char* file;
  std::function<std::string()> bytes;
};

const Hostile HOSTILE[] = {
    {"crowded-family.ttf", [] { return fb::hostile::crowded_family().bytes(); }},
    {"crowded-instances.ttf", [] { return fb::hostile::crowded_instances().bytes(); }},
    {"crowded-collection.ttc", [] { return fb::hostile::crowded_collection(); }},
};

// One folder per hostile font, holding it beside the good fonts.
struct Folders {
  fs::path root;
  Folders() {
    root = fs::temp_directory_path() / ("font-catalog-hostile-bench-" + std::to_string(::getpid()));
    for (const auto& h : HOSTILE) {
      const auto fonts = root / h.file / "usr/share/fonts";
      fs::create_directories(fonts);
      std::ofstream(fonts / h.file, std::ios::binary) << h.bytes();
      for (int i = 0; i < GOOD_FONTS; ++i)
        std::ofstream(fonts / ("good" + std::to_string(i) + ".ttf"), std::ios::binary)
            << fb::simple("Good " + std::to_string(i)).bytes();
    }
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path file(const Hostile& h) const { return root / h.file / "usr/share/fonts" / h.file; }
  std::shared_ptr<cat::Catalog> catalog(const Hostile& h) const {
    env::FontEnv e;
    e.platform = env::Platform::Unix;
    e.root = root / h.file;
    e.home = root / h.file / "home";
    return cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(e), false);
  }
};

const Folders& folders() {
  static Folders f;
  return f;
}

// The heap's peak from its making to `mib`.
class Peak {
 public:
  Peak() : start_(live_bytes.load()) { peak_bytes.store(start_); }
  double mib() const { return static_cast<double>(peak_bytes.load() - start_) / (1024.0 * 1024.0); }

 private:
  std::size_t start_;
};

void ReadHostileFont(benchmark::State& state) {
  const Hostile& h = HOSTILE[state.range(0)];
  const auto path = folders().file(h);
  state.SetLabel(h.file);
  std::size_t faces = 0;
  const Peak peak;
  for (auto _ : state) faces = scan::file_faces(path, scan::Source::System).size();
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["peak_heap_mib"] = peak.mib();
}
BENCHMARK(ReadHostileFont)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void ScanHostileBesideGoodFonts(benchmark::State& state) {
  const Hostile& h = HOSTILE[state.range(0)];
  state.SetLabel(h.file);
  std::size_t faces = 0;
  const Peak peak;
  for (auto _ : state) {
    auto c = folders().catalog(h);
    faces = c->scanned_faces().size();
  }
  if (faces < GOOD_FONTS) state.SkipWithError("good fonts are missing from the scan");
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["peak_heap_mib"] = peak.mib();
}
BENCHMARK(ScanHostileBesideGoodFonts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace hostile_bench
