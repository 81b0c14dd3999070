/*
 * Measures the font store as the panel uses it: the questions asked per card, installing a family
 * over loopback HTTPS, sharing it into the system font folder, and reading a large user index.
 * Each benchmark builds its store in a temporary home and does its setup before the timed loop.
 * Where an iteration changes the store, it also undoes the change, so the next one starts from the
 * same state. Failed steps are reported through SkipWithError, so that they don't appear as fast
 * results.
 */
#include "tovrin_font_manager/store.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_store/ledger.hpp>
#include <tovrin_font_store/verify.hpp>
#include <tovrin_loopback_https/loopback_https.hpp>

#include "../tests/pinned_store.hpp"
#include "../tests/renamed_font.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace font_store = tovrin_font_store::store;
namespace index = tovrin_font_store::index;
using tovrin_font_manager::store::SuiteStore;

// Wraps a FontStore rooted at `root`. The catalog may be null, for benchmarks that don't scan
// fonts, and `ca_file` names the certificate authority that downloads from the loopback servers
// need.
std::shared_ptr<SuiteStore> suite_store(const fs::path& root, const tovrin_font_catalog::env::FontEnv& env,
                                        std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog,
                                        const std::string& ca_file = {}) {
  auto store = font_store::FontStore::make(root, false, font_store::StoreOptions{.http = {.ca_file = ca_file, .now_ms = {}}});
  store.network_default = true;
  store.os_folder = font_store::os_fonts::OsFontFolder::for_env(env);
  // The folder is a variant, so the flag is set only when it holds a real OsFontFolder. Without
  // this, sharing could start fc-cache and its run time would be measured too.
  if (auto* folder = std::get_if<font_store::os_fonts::OsFontFolder>(&store.os_folder)) folder->run_fc_cache = false;
  store.catalog = std::move(catalog);
  return std::make_shared<SuiteStore>(std::move(store));
}

// A store whose manifest lists 2,000 families of four files, half of them copied into the system
// font folder.
struct BigManifest {
  // Declared first and so destroyed last: the directory outlives the store that works in it.
  tovrin_test_support::TempDir home;
  tovrin_font_catalog::env::FontEnv env;
  std::shared_ptr<SuiteStore> store;

  BigManifest() {
    env.home = home.path();
    // The macOS layout puts the shared fonts under Library/Fonts of the home, the folder the
    // ledger records below name.
    env.platform = tovrin_font_catalog::env::Platform::MacOs;
    store = suite_store(home / "store", env, nullptr);
    std::vector<font_store::InstalledFamily> families;
    std::vector<font_store::os_fonts::LedgerFamily> shared;
    for (int f = 0; f < 2000; ++f) {
      // Every third family carries an explicit choice and the others none, so the queries meet
      // both cases.
      font_store::InstalledFamily family{fmt::format("Family {}", f), "s", fmt::format("family{}", f), "OFL",
                                         std::nullopt, {}, f % 3 == 0 ? std::optional(true) : std::nullopt};
      font_store::os_fonts::LedgerFamily record{family.family, "s", family.dir, {}};
      for (int i = 0; i < 4; ++i) {
        const std::string name = fmt::format("Family{}-{}.ttf", f, i);
        // f * 4 + i numbers the 8,000 files without repeats, so no two share a hash: family 3,
        // file 2 gets 14, written as 64 hex digits ending in 0e.
        const std::string sha = fmt::format("{:064x}", f * 4 + i);
        family.files.push_back({name, family.dir + "/" + name, 1000, sha, std::string(40, 'c'), {}});
        // Only even families get ledger entries, with the same name and hash as in the manifest.
        if (f % 2 == 0) record.files.push_back({name, home / "Library/Fonts" / name, sha, {name}});
      }
      families.push_back(std::move(family));
      // Odd families have an empty record, which is left out, so the ledger ends up with 1,000
      // families.
      if (!record.files.empty()) shared.push_back(std::move(record));
    }
    (void)store->font_store().write_manifest(families);
    (void)store->font_store().write_ledger(shared);
  }
};

// What one Installed card asks of the installer each frame.
void per_card(const SuiteStore& store, int f) {
  // Wraps around after the last family, so the caller can keep counting up and still ask about one
  // that exists.
  const std::string name = fmt::format("Family {}", f % 2000);
  // DoNotOptimize keeps the compiler from dropping queries whose answers are not used.
  benchmark::DoNotOptimize(store.available_to_all_choice(name, {}));
  benchmark::DoNotOptimize(store.shares(name, {}));
  benchmark::DoNotOptimize(store.is_available_to_all(name, {}));
  benchmark::DoNotOptimize(store.not_yet_available(name, {}));
}

void BM_PerCardQueries(benchmark::State& state) {
  BigManifest big;
  int f = 0;
  // A different family each time, so the result is not that of one name asked over and over.
  for (auto _ : state) per_card(*big.store, f++);
}
BENCHMARK(BM_PerCardQueries);

// The same while another process rewrites the manifest before every card: each card reads it anew.
void BM_PerCardQueriesManifestChangedElsewhere(benchmark::State& state) {
  BigManifest big;
  // Has to match the "store" root that BigManifest uses.
  const fs::path path = big.home / "store/manifest.json";
  // Read after the constructor wrote the manifest, so each rewrite restores the same content and
  // only the file itself is new.
  const std::string text = tovrin_test_support::read_file(path);
  int f = 0;
  for (auto _ : state) {
    // The rewriting stands for the other process and is not timed; the card's queries alone are.
    state.PauseTiming();
    fs::remove(path);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the timer resumes.
    std::ofstream(path, std::ios::binary) << text;
    state.ResumeTiming();
    per_card(*big.store, f++);
  }
}
BENCHMARK(BM_PerCardQueriesManifestChangedElsewhere);

// An index of one family of `count` real fonts served over loopback HTTPS.
index::Index served_family(tovrin_loopback_https::Servers& servers, std::size_t count, bool renamed) {
  // Registers each font with the servers and describes it in the index with matching path, size
  // and hash. The returned index refers to these servers' addresses, so they have to stay alive
  // while it is used.
  index::Index index;
  index::FontSource source;
  source.key = "bench";
  // {path} is filled with a file's path: "bench/A.ttf" is fetched from "/files/bench/A.ttf", the
  // address it is served under below.
  source.file_urls = {servers.url("/files/{path}")};
  index.sources.push_back(source);
  index::Family family;
  family.family = "Bench";
  family.source = "bench";
  family.dir = "bench";
  family.license = "OFL";
  std::vector<std::string> fonts;
  if (renamed) {
    fonts = {"NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf"};
  } else {
    for (const auto& e : fs::directory_iterator("/usr/share/fonts/truetype/noto"))
      if (e.path().extension() == ".ttf") fonts.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the cut below pick the same files on
    // each run.
    std::sort(fonts.begin(), fonts.end());
  }
  // With fewer fonts on the machine than asked for, the family is smaller, and min() keeps resize
  // from adding empty names.
  fonts.resize(std::min(count, fonts.size()));
  for (const auto& font : fonts) {
    const std::string bytes = renamed ? tovrin_font_manager_tests::renamed_noto(font)
                                      : tovrin_test_support::read_file("/usr/share/fonts/truetype/noto/" + font);
    index::FontFile file;
    file.path = "bench/" + font;
    file.size = bytes.size();
    // Hashed from the very bytes that are served, since an install checks the download against
    // this value.
    file.sha256 = tovrin_font_store::verify::sha256_hex(bytes);
    family.files.push_back(file);
    servers.serve("/files/" + file.path, bytes);
  }
  index.families.push_back(family);
  return index;
}

// The highest resident size so far, which Linux gives in KiB. It never falls, so a difference of
// two readings shows only growth beyond the earlier peak.
long peak_rss_kib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Download, verify and commit a 16-file family, then remove it again (not timed).
void BM_InstallSixteenFilesFromLoopback(benchmark::State& state) {
  tovrin_loopback_https::TestCa ca;
  if (!ca.ok) {
    state.SkipWithError("the openssl command failed");
    return;
  }
  tovrin_loopback_https::Servers servers(ca);
  const index::Index index = served_family(servers, 16, false);
  tovrin_test_support::TempDir home;
  tovrin_font_catalog::env::FontEnv env;
  env.home = home.path();
  env.platform = tovrin_font_catalog::env::Platform::MacOs;
  const auto store = suite_store(home / "store", env, nullptr, ca.ca_cert);
  std::uint64_t bytes = 0;
  for (const auto& file : index.families[0].files) bytes += file.size;
  // Read once the fonts are loaded and served, so the memory of the setup is not counted as growth
  // from installing.
  const long before = peak_rss_kib();
  for (auto _ : state) {
    if (auto done = store->install(index, index.families[0], {}, {}); !done) {
      state.SkipWithError(done.error().text.c_str());
      break;
    }
    // Removing the family lets the next iteration install it in full again; the timer is stopped
    // because only the install is of interest.
    state.PauseTiming();
    (void)store->remove({"Bench", {}, true});
    state.ResumeTiming();
  }
  // Every iteration downloads the whole family, so the total is its size times the iterations.
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
  state.counters["family_bytes"] = double(bytes);
  state.counters["peak_rss_kib"] = double(peak_rss_kib());
  state.counters["peak_rss_growth_kib"] = double(peak_rss_kib() - before);
}
// Wall-clock time, because waiting for the network and the disk would not show up in the CPU time
// of this thread.
BENCHMARK(BM_InstallSixteenFilesFromLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sharing a family into the system font folder and taking it back, on this machine's fonts: the
// catalog's scan covers Debian's Noto set with its CJK collections (some 500 faces and files).
void BM_ShareAndWithdrawOnAFullSystem(benchmark::State& state) {
  tovrin_loopback_https::TestCa ca;
  if (!ca.ok) {
    state.SkipWithError("the openssl command failed");
    return;
  }
  tovrin_loopback_https::Servers servers(ca);
  const index::Index index = served_family(servers, 2, true);
  tovrin_test_support::TempDir home;
  // Starts from the real process so that the system's fonts are scanned, then redirects the home,
  // data and store locations, so that the copies go to the temporary directory.
  auto env = tovrin_font_catalog::env::FontEnv::from_process();
  env.home = home.path();
  env.xdg_data_home.reset();
  // The same path as the store's root below, so the catalog and the store look at one place.
  env.store_override = home / "store";
  env.platform = tovrin_font_catalog::env::Platform::MacOs;
  auto catalog = std::make_shared<tovrin_font_catalog::catalog::Catalog>(env);
  const auto store = suite_store(home / "store", env, catalog, ca.ca_cert);
  // Installed once, outside the loop: what is timed is the copying to the system folder and back,
  // not the download.
  if (auto done = store->install(index, index.families[0], {}, {}); !done) {
    state.SkipWithError(done.error().text.c_str());
    return;
  }
  state.counters["faces"] = double(catalog->scanned_faces().size());
  for (auto _ : state) {
    auto shared = store->make_available("Bench", {});
    // Both an error and a returned true end the run; only a returned false counts as a copy made.
    if (!shared || *shared) {
      state.SkipWithError("the family was not copied");
      break;
    }
    // Takes the copies away again, so that the next make_available has real work to do.
    if (!store->withdraw("Bench", {})) {
      state.SkipWithError("the family was not withdrawn");
      break;
    }
  }
}
BENCHMARK(BM_ShareAndWithdrawOnAFullSystem)->Unit(benchmark::kMillisecond)->UseRealTime();

// A user index of about 5 MB: many one-file families, as a large third-party source gives.
std::string big_user_index(std::size_t bytes) {
  std::string out = R"({"version": "1.2", "source": "shelf/fonts", "commit": ")" + tovrin_font_manager_tests::COMMIT +
                    R"(", "source_info": {"id": "shelf/fonts", "name": "Open Shelf", "curated": false,
    "file_urls": ["https://files.example/{path}"]},
    "languages": [{"id": "en_Latn", "name": "English", "script": "Latn"}],
    "scripts": [{"id": "Latn", "name": "Latin"}], "families": [)";
  for (std::size_t f = 0; out.size() < bytes; ++f) {
    // JSON allows no comma before the first element or after the last.
    if (f > 0) out += ',';
    // In the format string {{ and }} stand for plain braces. The two hashes are 2f and 2f + 1,
    // distinct across the index: family 3 gets 6 and 7.
    out += fmt::format(R"({{"family": "Shelf {0}", "license": "OFL", "languages": [0], "categories": ["SERIF"],
      "designer": "Designer {0}", "files": [{{"path": "fonts/Shelf{0}-Regular.ttf", "size": 1000, "sha256": "{1:064x}",
      "weight": 400, "postscript": ["Shelf{0}-Regular"]}}, {{"path": "fonts/Shelf{0}-Bold.ttf", "size": 1000,
      "sha256": "{2:064x}", "weight": 700, "postscript": ["Shelf{0}-Bold"]}}]}})",
                       f, 2 * f, 2 * f + 1);
  }
  out += "]}";
  return out;
}

// The panel's reading of its indexes after a user source was added and fetched: the built-in index
// is decoded once per process, so each read is the user caches'.
void BM_IndexesAfterAddingAFiveMegabyteSource(benchmark::State& state) {
  tovrin_loopback_https::TestCa ca;
  if (!ca.ok) {
    state.SkipWithError("no test certificate authority");
    return;
  }
  tovrin_font_manager_tests::SuiteHome suite(ca);
  // 5 << 20 is 5,242,880 bytes.
  const std::string index = big_user_index(5U << 20U);
  suite.servers.serve("/shelf/index.json", index);
  // The order matters and || keeps it: downloads are allowed first, then the source is added, then
  // fetched. The first failure stops the rest.
  if (!suite.store->allow_downloads(true) || !suite.store->add_user_source(suite.servers.url("/shelf/index.json")) ||
      !suite.store->fetch_indexes()) {
    state.SkipWithError("the user source was not added and fetched");
    return;
  }
  std::size_t families = 0;
  for (auto _ : state) {
    auto read = suite.store->indexes();
    if (!read) {
      state.SkipWithError("the indexes were not read");
      break;
    }
    // Taken from the last read, as a counter that shows how many families the measured index
    // really held.
    families = read->families.size();
    benchmark::DoNotOptimize(read);
  }
  state.counters["index_bytes"] = static_cast<double>(index.size());
  state.counters["families"] = static_cast<double>(families);
}
BENCHMARK(BM_IndexesAfterAddingAFiveMegabyteSource)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
