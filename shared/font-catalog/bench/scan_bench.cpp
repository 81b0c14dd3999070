// A cold scan of a tree of 20,000 small fonts plus a CJK collection, and warm rescans of the same
// tree: unchanged, which looks at each folder and reads the folders' watches, and with one of its
// 40 folders changed, which lists and looks into that folder alone. The peers are fontconfig's own
// tools over the same tree: fc-cache building its cache from nothing, and fc-list answering from
// that cache.
#include "../tests/font_builder.hpp"
#include "tovrin_font_catalog/catalog.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace cat = tovrin_font_catalog::catalog;
namespace env = tovrin_font_catalog::env;
namespace fs = std::filesystem;

namespace {

constexpr int FONTS = 20'000;
constexpr const char* CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Tree {
  fs::path root;
  Tree() {
    root = fs::temp_directory_path() / ("font-catalog-bench-" + std::to_string(::getpid()));
    auto fonts = root / "usr/share/fonts";
    for (int i = 0; i < FONTS; ++i) {
      auto folder = fonts / ("f" + std::to_string(i / 500));
      if (i % 500 == 0) fs::create_directories(folder);
      auto family = "Family " + std::to_string(i / 4);
      const char* styles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
      std::ofstream(folder / ("font" + std::to_string(i) + ".ttf"), std::ios::binary)
          << font_builder::simple(family, styles[i % 4]).bytes();
    }
    std::error_code ec;
    fs::create_symlink(CJK, fonts / "NotoSansCJK-Regular.ttc", ec);
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::shared_ptr<cat::Catalog> catalog() const {
    env::FontEnv e;
    e.platform = env::Platform::Unix;
    e.root = root;
    e.home = root / "home";
    return cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(e), false);
  }
};

const Tree& tree() {
  static Tree t;
  return t;
}

void ColdScan(benchmark::State& state) {
  std::size_t faces = 0;
  for (auto _ : state) {
    auto c = tree().catalog();
    c->scan_now(false);
    faces = c->snapshot()->faces.size();
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(ColdScan)->Unit(benchmark::kMillisecond);

void WarmRescan(benchmark::State& state) {
  auto c = tree().catalog();
  c->scan_now(false);
  const auto revision = c->revision();
  for (auto _ : state) c->scan_now(true);
  if (c->revision() != revision) state.SkipWithError("an unchanged tree was published again");
}
BENCHMARK(WarmRescan)->Unit(benchmark::kMillisecond);

// Each pass adds or removes a file that is no font in one folder: the folder is listed and its
// 500 fonts looked at again, and nothing is published.
void WarmRescanOneFolderChanged(benchmark::State& state) {
  auto c = tree().catalog();
  c->scan_now(false);
  const auto revision = c->revision();
  const auto note = tree().root / "usr/share/fonts/f7/note.txt";
  for (auto _ : state) {
    state.PauseTiming();
    if (fs::exists(note))
      fs::remove(note);
    else
      std::ofstream(note) << "not a font";
    state.ResumeTiming();
    c->scan_now(true);
  }
  fs::remove(note);
  if (c->revision() != revision) state.SkipWithError("a tree without font changes was published again");
}
BENCHMARK(WarmRescanOneFolderChanged)->Unit(benchmark::kMillisecond);

// A fontconfig configuration naming only the tree's font folder, with a cache folder of its own.
const fs::path& fc_config() {
  static const fs::path file = [] {
    const auto dir = tree().root / "fontconfig";
    fs::create_directories(dir / "cache");
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                      << "<fontconfig>\n  <dir>" << (tree().root / "usr/share/fonts").string()
                                      << "</dir>\n  <cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
    return dir / "fonts.conf";
  }();
  return file;
}

bool fontconfig_tool(const std::string& command) {
  const std::string line = "FONTCONFIG_FILE='" + fc_config().string() + "' " + command + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

void FcCacheCold(benchmark::State& state) {
  const auto cache = fc_config().parent_path() / "cache";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(cache);
    fs::create_directories(cache);
    state.ResumeTiming();
    if (!fontconfig_tool("fc-cache -f")) state.SkipWithError("fc-cache failed");
  }
}
BENCHMARK(FcCacheCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void FcListWarm(benchmark::State& state) {
  if (!fontconfig_tool("fc-cache")) state.SkipWithError("fc-cache failed");
  for (auto _ : state) {
    if (!fontconfig_tool("fc-list")) state.SkipWithError("fc-list failed");
  }
}
BENCHMARK(FcListWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
