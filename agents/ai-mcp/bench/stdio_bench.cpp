// Round trips through the gateway's standard input and output, driven by raw lines so that no
// client's own cost is in the figures. Peers: a Node MCP server made with the pinned SDK answering
// the same requests, and the apps themselves called directly.

#include "tovrin_ai_agents/registry.hpp"
#include "tools.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <thread>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Json = nlohmann::json;
using tovrin_test_support::test_path;

// One program on the far side of two pipes, spoken to in lines.
class Peer {
 public:
  Peer(std::vector<std::string> argv, std::vector<std::string> env_extra = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    env_text.insert(env_text.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp, args;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    if (rc != 0) pid_ = -1;
  }
  ~Peer() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool send(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = write(in_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // False at the end of the peer's output: a peer that died ends the benchmark instead of spinning.
  bool read_line(std::string& line) {
    while (true) {
      if (const auto nl = buf_.find('\n', pos_); nl != std::string::npos) {
        line.assign(buf_, pos_, nl - pos_);
        pos_ = nl + 1;
        if (pos_ == buf_.size()) buf_.clear(), pos_ = 0;
        return true;
      }
      char chunk[65536];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // One request line out, one reply line back.
  bool round_trip(std::string_view request, std::string& reply) { return send(request) && read_line(reply); }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buf_;
  std::size_t pos_ = 0;
};

std::string line(const Json& j) { return j.dump() + "\n"; }

Json request(int id, std::string_view method, Json params = nullptr) {
  Json r = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) r["params"] = std::move(params);
  return r;
}

bool handshake(Peer& peer) {
  std::string reply;
  const Json init = request(0, "initialize",
                            {{"protocolVersion", "2025-06-18"},
                             {"capabilities", Json::object()},
                             {"clientInfo", {{"name", "bench"}, {"version", "1"}}}});
  if (!peer.round_trip(line(init), reply)) return false;
  return peer.send(line({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
}

std::string node() { return test_path("node").string(); }
std::string app_mjs() { return (test_path("mcp_peers") / "app.mjs").string(); }

// The gateway with two apps: the project's C++ fake app ("cpp") and an SDK app in Node ("node").
struct GatewayWithApps {
  tovrin_test_support::TempDir dir;
  std::unique_ptr<Peer> peer;
  GatewayWithApps() {
    const std::vector<tovrin_ai_agents::AppEntry> apps = {
        {"cpp", "", test_path("tovrin_ai_mcp_fake_app").string(), {"normal"}},
        {"node", "", node(), {app_mjs()}},
    };
    if (!tovrin_ai_agents::write(dir.path(), apps)) return;
    peer = std::make_unique<Peer>(std::vector<std::string>{test_path("tovrin-ai-mcp").string(), "--stdio"},
                                  std::vector<std::string>{"TOVRIN_MCP_DIR=" + dir.path().string()});
  }
};

// A Node server that lists exactly the gateway's four tools.
struct NodeTwin {
  tovrin_test_support::TempDir dir;
  std::unique_ptr<Peer> peer;
  NodeTwin() {
    const auto file = dir.write("tools.json", tovrin_ai_mcp::apps::tools::definitions().dump());
    peer = std::make_unique<Peer>(std::vector<std::string>{node(), app_mjs(), "tools", file.string()});
  }
};

enum class Server { Gateway, Node };

// Starts the server, shakes hands and warms it up with `warm` round trips of `probe`.
struct Started {
  std::optional<GatewayWithApps> gateway;
  std::optional<NodeTwin> twin;
  Peer* peer = nullptr;
};

bool start(Server server, Started& s) {
  if (server == Server::Gateway) {
    s.gateway.emplace();
    s.peer = s.gateway->peer.get();
  } else {
    s.twin.emplace();
    s.peer = s.twin->peer.get();
  }
  return s.peer && s.peer->started() && handshake(*s.peer);
}

bool warm(Peer& peer, const std::string& probe, int times) {
  std::string reply;
  for (int i = 0; i < times; ++i)
    if (!peer.round_trip(probe, reply) || reply.find("\"error\"") != std::string::npos) return false;
  return true;
}

void sequential(benchmark::State& state, Server server, const std::string& probe) {
  Started s;
  if (!start(server, s) || !warm(*s.peer, probe, 200)) return state.SkipWithError("the server did not answer");
  std::string reply;
  for (auto _ : state)
    if (!s.peer->round_trip(probe, reply)) return state.SkipWithError("the server ended");
}

void BM_Ping(benchmark::State& state, Server server) { sequential(state, server, line(request(1, "ping"))); }
void BM_ToolsList(benchmark::State& state, Server server) { sequential(state, server, line(request(1, "tools/list"))); }

// Sixteen pings written at once, then their sixteen replies read.
void BM_Ping16InFlight(benchmark::State& state, Server server) {
  Started s;
  const std::string probe = line(request(1, "ping"));
  if (!start(server, s) || !warm(*s.peer, probe, 200)) return state.SkipWithError("the server did not answer");
  std::string batch;
  for (int i = 0; i < 16; ++i) batch += line(request(i, "ping"));
  std::string reply;
  for (auto _ : state) {
    if (!s.peer->send(batch)) return state.SkipWithError("the server ended");
    for (int i = 0; i < 16; ++i)
      if (!s.peer->read_line(reply)) return state.SkipWithError("the server ended");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
}

BENCHMARK_CAPTURE(BM_Ping, gateway, Server::Gateway)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ping, node, Server::Node)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ToolsList, gateway, Server::Gateway)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ToolsList, node, Server::Node)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ping16InFlight, gateway, Server::Gateway)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ping16InFlight, node, Server::Node)->Unit(benchmark::kMicrosecond);

enum class App { Cpp, Node };
enum class Route { Forwarded, Direct };

// An echo call to an app, through the gateway or straight to the app's own server.
void BM_CallTool(benchmark::State& state, App app, Route route) {
  Started s;
  std::unique_ptr<Peer> direct;
  std::string probe;
  const Json args = {{"text", "hello"}};
  if (route == Route::Forwarded) {
    if (!start(Server::Gateway, s)) return state.SkipWithError("the gateway did not answer");
    probe = line(request(1, "tools/call",
                         {{"name", "tovrin_call_tool"},
                          {"arguments", {{"app", app == App::Cpp ? "cpp" : "node"}, {"tool", "echo"}, {"arguments", args}}}}));
  } else {
    direct = app == App::Cpp
                 ? std::make_unique<Peer>(std::vector<std::string>{test_path("tovrin_ai_mcp_fake_app").string(), "normal"})
                 : std::make_unique<Peer>(std::vector<std::string>{node(), app_mjs()});
    if (!direct->started() || !handshake(*direct)) return state.SkipWithError("the app did not answer");
    s.peer = direct.get();
    probe = line(request(1, "tools/call", {{"name", "echo"}, {"arguments", args}}));
  }
  if (!warm(*s.peer, probe, 200)) return state.SkipWithError("the call failed");
  std::string reply;
  for (auto _ : state)
    if (!s.peer->round_trip(probe, reply)) return state.SkipWithError("the server ended");
}

BENCHMARK_CAPTURE(BM_CallTool, cpp_forwarded, App::Cpp, Route::Forwarded)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CallTool, cpp_direct, App::Cpp, Route::Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CallTool, node_forwarded, App::Node, Route::Forwarded)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CallTool, node_direct, App::Node, Route::Direct)->Unit(benchmark::kMicrosecond);

// Peak memory of the gateway (VmHWM from /proc), one run each: a shape of trouble, then the figure.
double peak_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmHWM:", 0) == 0) return std::stod(l.substr(6)) / 1024.0;
  return -1;
}

struct GatewayWithApp {
  tovrin_test_support::TempDir dir;
  std::unique_ptr<Peer> peer;
  explicit GatewayWithApp(const std::string& mode) {
    if (!tovrin_ai_agents::write(dir.path(), {{"app", "", test_path("tovrin_ai_mcp_fake_app").string(), {mode}}})) return;
    peer = std::make_unique<Peer>(std::vector<std::string>{test_path("tovrin-ai-mcp").string(), "--stdio"},
                                  std::vector<std::string>{"TOVRIN_MCP_DIR=" + dir.path().string()});
  }
};

std::string call_line(int id, std::string_view tool, Json arguments, int timeout_seconds) {
  return line(request(id, "tools/call",
                      {{"name", "tovrin_call_tool"},
                       {"arguments",
                        {{"app", "app"}, {"tool", tool}, {"arguments", std::move(arguments)},
                         {"timeoutSeconds", timeout_seconds}}}}));
}

// One call to an app that floods lines of `state.range(0)` bytes and never answers (time limit 3 s,
// figure taken 3 s after the reply),
// or that answers with `state.range(0)` bytes as one text or as a list of zeros.
void BM_PeakMemory(benchmark::State& state, std::string mode_prefix) {
  GatewayWithApp g(mode_prefix + std::to_string(state.range(0)));
  if (!g.peer || !handshake(*g.peer)) return state.SkipWithError("the gateway did not start");
  std::string reply;
  const int timeout = mode_prefix.starts_with("flood") ? 3 : 600;
  for (auto _ : state)
    if (!g.peer->round_trip(call_line(1, "echo", Json::object(), timeout), reply))
      return state.SkipWithError("the gateway ended");
  // What a broken connection goes on holding counts too.
  if (timeout == 3) std::this_thread::sleep_for(std::chrono::seconds(3));
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
  state.counters["VmHWM_MiB"] = peak_mib(g.peer->pid());
}
BENCHMARK_CAPTURE(BM_PeakMemory, flooding_child, std::string("flood:"))
    ->Arg(1 << 20)->Arg(8 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, flooding_numbers, std::string("flood-numbers:"))
    ->Arg(1 << 20)->Arg(8 << 20)->Arg(60 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, text_answer, std::string("huge:"))->Arg(60 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, list_answer, std::string("huge-list:"))->Arg(60 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

// `state.range(0)` requests of about 95 MiB each (one text, or a list of zeros when range(1) is 1),
// sent while a call holds the app for 3 seconds, so that they queue behind it.
void BM_PeakMemoryLargeRequests(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  const bool list = state.range(1) == 1;
  GatewayWithApp g("normal");
  if (!g.peer || !handshake(*g.peer)) return state.SkipWithError("the gateway did not start");
  constexpr std::size_t payload = 95u << 20;
  Json arguments;
  if (list) {
    arguments["zeros"] = Json::array();
    for (std::size_t n = 0; n < payload / 2; ++n) arguments["zeros"].push_back(0);
  } else {
    arguments["text"] = std::string(payload, 'r');
  }
  const std::string large = call_line(2, "fail", std::move(arguments), 600);
  std::string reply;
  for (auto _ : state) {
    std::thread writer([&] {
      g.peer->send(call_line(1, "sleep", {{"seconds", 3}}, 600));
      for (int i = 0; i < count; ++i) g.peer->send(large);
    });
    for (int i = 0; i <= count; ++i)
      if (!g.peer->read_line(reply)) break;
    writer.join();
  }
  state.counters["VmHWM_MiB"] = peak_mib(g.peer->pid());
}
BENCHMARK(BM_PeakMemoryLargeRequests)->Args({16, 0})->Args({16, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
