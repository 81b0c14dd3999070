/*
 * Times three core operations on large inputs: reading a page of code-host releases, choosing one
 * asset among 300, and parsing a nightly descriptor padded to the size limit. Each benchmark
 * builds its input before the timed loop and hands the result to DoNotOptimize, so that setup
 * isn't counted and the compiler can't drop the call.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/github_fixture.hpp"
#include "../tests/nightly_fixture.hpp"
#include "palevo_launcher_core/nightly.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/release.hpp"

namespace {

using namespace palevo_launcher_core;

void parse_github_versions_page(benchmark::State& state) {
  const std::string repo = "wendmoor/nodric";
  nlohmann::json page = nlohmann::json::array();
  // 64 KiB of notes in each of 100 releases makes 6.25 MiB before any assets.
  const std::string notes(64 * 1024, 'n');
  for (int i = 0; i < 100; ++i) {
    const std::string tag = "v1." + std::to_string(i) + ".0";
    auto r = fixtures::github_release(repo, tag, notes);
    for (const auto* name : {"nodric-%-macos-aarch64.dmg", "nodric-%-macos-x86_64.dmg", "SHA256SUMS.txt"}) {
      std::string n = name;
      // `%` marks the place of the version: tag `v1.7.0` turns the first pattern into
      // `nodric-1.7.0-macos-aarch64.dmg`. The checksum file has no `%` and keeps its name.
      if (const auto at = n.find('%'); at != std::string::npos) n.replace(at, 1, tag.substr(1));
      r["assets"].push_back(fixtures::github_asset(repo, tag, n, 48213344, "sha256:" + std::string(64, 'a')));
    }
    page.push_back(std::move(r));
  }
  const std::string text = page.dump();
  for (auto _ : state) {
    auto result = release::parse_github_versions(text, repo);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_github_versions_page)->Unit(benchmark::kMillisecond);

void pick_asset_300(benchmark::State& state) {
  release::Release r;
  const char* platforms[] = {"windows-x64", "linux-x86_64", "linux-aarch64", "freebsd-x86_64", "windows-arm64"};
  const char* endings[] = {".msi", ".AppImage", ".deb", ".rpm", ".tar.gz", ".flatpak"};
  // None of these names a macOS package, and the one that fits is added last, so a scan from the
  // front passes 299 others first. For example, 7 gives `inkpad-1.2.7-linux-aarch64.AppImage`.
  for (int i = 0; i < 299; ++i) {
    const std::string name = "inkpad-1.2." + std::to_string(i) + "-" + platforms[i % 5] + endings[i % 6];
    r.assets.push_back({name, 1, "https://x/" + name, {}});
  }
  r.assets.push_back({"inkpad_1.2.0_universal.dmg", 1, "https://x/u.dmg", {}});
  constexpr std::string_view stems[] = {"inkpad", "oldpad"};
  const platform::PackageKind preferred[] = {platform::PackageKind::Dmg, platform::PackageKind::TarGz};
  for (auto _ : state) {
    auto picked = platform::pick_asset(r, stems, platform::Os::MacOs, platform::Arch::Arm64, preferred);
    benchmark::DoNotOptimize(picked);
  }
}
BENCHMARK(pick_asset_300);

void nightly_parse_256k(benchmark::State& state) {
  fixtures::NightlyBuild b;
  b.descriptor["artifacts"] = nlohmann::ordered_json::array();
  b.release.assets.clear();
  const char* oses[] = {"macos", "windows", "freebsd"};
  const char* arches[] = {"x86", "x86_64", "aarch64"};
  const char* formats[] = {"dmg", "msi", "tar_gz", "portable_zip", "rpm", "deb", "flatpak", "appimage"};
  for (int i = 0; i < 64; ++i) {
    // The divisors make every triple different, as 3 × 3 × 8 gives 72 combinations for 64
    // artifacts. Index 10 gives windows, x86 and msi.
    b.add_artifact(oses[i % 3], arches[(i / 3) % 3], formats[(i / 9) % 8], "artifact-" + std::to_string(i) + ".bin");
  }
  std::string text = b.descriptor.dump(48);
  // JSON allows trailing blanks, so the padding leaves the content as it was. It must come before
  // `publish`, which needs the final bytes.
  text.resize(nightly::MAX_DESCRIPTOR_BYTES, ' ');
  const std::string bytes = b.publish(text);
  // Tried once untimed, so that a refusal is reported instead of being measured as a fast parse.
  if (!nightly::parse(bytes, b.app, b.release)) {
    state.SkipWithError("the descriptor does not verify");
    return;
  }
  for (auto _ : state) {
    auto d = nightly::parse(bytes, b.app, b.release);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(nightly_parse_256k)->Unit(benchmark::kMicrosecond);

}  // namespace
