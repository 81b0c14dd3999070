/*
 * Times two lookups on a FontStore with a large manifest and ledger, both written to a temporary
 * folder that is removed afterwards. Each benchmark builds its own BigStore before the timed loop,
 * then asks about a different family on each iteration, so no single name is favoured.
 */
#include "tovrin_font_store/ledger.hpp"
#include "tovrin_font_store/store.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tovrin_font_store::store;
namespace fs = std::filesystem;

namespace {

// A store whose manifest and ledger hold 2,000 families of four files each.
struct BigStore {
  // Must stay declared before store: members are initialised in this order, and store is made from
  // root.
  fs::path root;
  FontStore store;

  BigStore() : root(make_root()), store(FontStore::make(root, false)) {
    std::vector<InstalledFamily> families;
    std::vector<os_fonts::LedgerFamily> shared;
    for (int f = 0; f < 2000; ++f) {
      InstalledFamily family{fmt::format("Family {}", f), "s", fmt::format("family{}", f), "OFL", std::nullopt, {},
                             std::nullopt};
      os_fonts::LedgerFamily record{family.family, "s", family.dir, {}};
      for (int i = 0; i < 4; ++i) {
        const std::string name = fmt::format("Family{}-{}.ttf", f, i);
        // Unique for each file, as 64 hex digits: family 3, file 2 gives 14, which is zeros ending
        // in "e".
        const std::string sha = fmt::format("{:064x}", f * 4 + i);
        family.files.push_back(InstalledFile{name, family.dir + "/" + name, 1000, sha, std::string(40, 'c'), {}});
        // Only even families get ledger files. The record of an odd one stays empty and is not
        // added below, so the ledger ends with 1,000 families.
        if (f % 2 == 0)
          record.files.push_back(os_fonts::LedgerFile{name, root / "fonts" / name, sha, {name}});
      }
      families.push_back(std::move(family));
      if (!record.files.empty()) shared.push_back(std::move(record));
    }
    (void)store.write_manifest(families);
    (void)store.write_ledger(shared);
  }
  ~BigStore() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static fs::path make_root() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "tovrin-bench-XXXXXX").string();
    return ::mkdtemp(tmpl.data());
  }
};

// The per-card questions of the font manager, asked on its UI thread.
void BM_PerCardAvailability(benchmark::State& state) {
  BigStore big;
  int f = 0;
  for (auto _ : state) {
    const std::string name = fmt::format("Family {}", f++ % 2000);
    benchmark::DoNotOptimize(big.store.available_family_holding(name, {}));
  }
}
BENCHMARK(BM_PerCardAvailability);

void BM_PerCardPendingFiles(benchmark::State& state) {
  BigStore big;
  int f = 0;
  for (auto _ : state) {
    // Picks even numbers from 0 to 1998, the families that have ledger records.
    const std::string name = fmt::format("Family {}", (f++ % 1000) * 2);
    benchmark::DoNotOptimize(big.store.pending_files("s", name));
  }
}
BENCHMARK(BM_PerCardPendingFiles);

}  // namespace

