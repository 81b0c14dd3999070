#include "tovrin_ai_mcp/search.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace search = tovrin_ai_mcp::apps::search;
using Json = nlohmann::json;

namespace {

// The ranking work of one search over 64 apps of 500 tools each.
void BM_FindOver64AppsOf500Tools(benchmark::State& state) {
  std::vector<Json> tools;
  for (int app = 0; app < 64; ++app)
    for (int t = 0; t < 500; ++t)
      tools.push_back({{"name", "tool_" + std::to_string(app) + "_" + std::to_string(t) + (t % 7 ? "_layer" : "_blur")},
                       {"description", "Does something useful to the current document. More words follow here."}});
  for (auto _ : state) {
    const auto ws = search::words("gaussian blur layer");
    std::vector<search::Hit> hits;
    for (const auto& t : tools)
      if (auto s = search::score(ws, t))
        hits.push_back({s, "app", t["name"].get<std::string>(), search::summary(t["description"].get<std::string>())});
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_FindOver64AppsOf500Tools)->Unit(benchmark::kMillisecond);

// Ping round trips over the real program's standard input and output.
void BM_PingRoundTripOverStdio(benchmark::State& state) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return state.SkipWithError("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  char exe[] = TOVRIN_AI_MCP_EXE;
  char arg[] = "--stdio";
  char* argv[] = {exe, arg, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe, &fa, nullptr, argv, environ) != 0) return state.SkipWithError("spawn");
  close(in[0]);
  close(out[1]);
  const std::string ping = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
  char buf[4096];
  for (auto _ : state) {
    if (write(in[1], ping.data(), ping.size()) != static_cast<ssize_t>(ping.size())) break;
    for (ssize_t n = 0; n <= 0 || buf[n - 1] != '\n';) n = read(out[0], buf, sizeof buf);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  posix_spawn_file_actions_destroy(&fa);
}
BENCHMARK(BM_PingRoundTripOverStdio)->Unit(benchmark::kMicrosecond);

}  // namespace
