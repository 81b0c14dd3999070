// The real program from a fresh process: how long until its first frame goes to the painter, and
// how many passes a shown or a hidden window runs over ten idle seconds. Each run is a forked
// process on its own folders, under a virtual X server with a window manager and a session bus
// whose tray watcher lets a hidden start stay hidden.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <palevo_launcher_native/backend.hpp>
#include <palevo_launcher_native/host/paths.hpp>
#include <palevo_launcher_native/net/http.hpp>
#include <palevo_launcher_native/source/github_api.hpp>
#include <palevo_launcher_native/source/source.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "main.hpp"
#include "private_bus.hpp"
#include "xvfb.hpp"

namespace program_bench {

namespace {

using namespace std::chrono_literals;

// One desktop for every run: starting X for each would be measured as the launcher's start.
struct Desk {
  std::optional<gui_sdl_test::Xvfb> xvfb = gui_sdl_test::Xvfb::start(1400, 900);
  private_bus::Bus bus;
  pid_t wm = xvfb ? gui_sdl_test::start_tool(xvfb->display(), {"openbox", "--config-file", "/dev/null"}) : -1;
  private_bus::Child watcher = private_bus::Child::start(
      {tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "watcher"}, {bus.env()});
  bool ready = xvfb && !bus.address().empty() && watcher.line() == std::optional<std::string>("ready");

  ~Desk() {
    watcher.stop();
    gui_sdl_test::stop(wm);
  }
};

Desk& desk() {
  static Desk d;
  return d;
}

// Counts passes and tells the parent, through a pipe, of the first frame with anything to paint.
class Probe final : public gui::Plugin {
 public:
  Probe(int fd, bool end_at_first_frame) : fd_(fd), end_at_first_frame_(end_at_first_frame) {}
  std::string_view debug_name() const override { return "program bench probe"; }
  void on_begin_pass(const gui::Context&) override { passes.fetch_add(1, std::memory_order_relaxed); }
  void output_hook(const gui::Context&, gui::FullOutput& output) override {
    if (painted_ || output.layers.empty()) return;
    painted_ = true;
    if (end_at_first_frame_) {
      const char f = 'F';
      [[maybe_unused]] const auto n = ::write(fd_, &f, 1);
      ::_exit(0);
    }
  }
  std::atomic<std::uint64_t> passes{0};

 private:
  int fd_;
  bool end_at_first_frame_;
  bool painted_ = false;
};

enum class Mode { FirstFrame, IdleShown, IdleHidden };

// The launcher in a child process, on folders of its own under `dir`, reaching only a closed port.
[[noreturn]] void launcher_child(const Desk& d, const std::filesystem::path& dir, int fd, Mode mode) {
  ::setenv("DISPLAY", d.xvfb->display().c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", d.bus.address().c_str(), 1);
  ::setenv("HOME", (dir / "home").c_str(), 1);
  std::filesystem::create_directories(dir / "home");
  palevo_launcher_app::Options options;
  if (mode == Mode::IdleHidden) options.args.emplace_back("--hidden");
  options.folders = [dir]() -> std::optional<palevo_launcher_native::paths::Paths> {
    return palevo_launcher_native::paths::Paths{dir / "data", dir / "cache"};
  };
  options.storage = dir / "data/app.ron";
  options.home = dir / "home";
  options.instance_port = 0;  // the kernel picks the port, so no two runs meet
  options.backend = [](palevo_launcher_native::backend::Settings& s) {
    const std::string closed = "http://127.0.0.1:9";
    s.catalog_url = closed + "/launcher-catalog.toml";
    s.catalog_site = closed + "/";
    s.client = palevo_launcher_native::http::Http::create();
    s.code_host = palevo_launcher_native::github_api::Api::create(*s.client, {.origin = closed});
    s.source = std::make_shared<palevo_launcher_native::source::GitHubSource>(
        *s.code_host, s.paths.cache / "releases.json", palevo_launcher_native::source::Endpoints{closed, closed});
  };
  auto probe = std::make_shared<Probe>(fd, mode == Mode::FirstFrame);
  options.context = [probe](const gui::Context& ctx) { ctx.add_plugin(probe); };
  if (mode != Mode::FirstFrame) {
    // Start-up settles first (fonts, the first layouts, the failed catalog fetch); then ten quiet seconds.
    std::thread([probe, fd] {
      std::this_thread::sleep_for(3s);
      const std::uint64_t counts[2] = {probe->passes.load(), 0};
      std::this_thread::sleep_for(10s);
      const std::uint64_t report[2] = {counts[0], probe->passes.load() - counts[0]};
      [[maybe_unused]] const auto n = ::write(fd, report, sizeof report);
      ::_exit(0);
    }).detach();
  }
  ::_exit(palevo_launcher_app::run(std::move(options)) == 0 ? 3 : 4);
}

// Forks a launcher; `read_result` gets the pipe's read end. False when the child could not start.
template <class Read>
bool with_launcher(Mode mode, Read&& read_result) {
  Desk& d = desk();
  if (!d.ready) return false;
  tovrin_test_support::TempDir dir;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(fds[0]);
    launcher_child(d, dir.path(), fds[1], mode);
  }
  ::close(fds[1]);
  const bool ok = read_result(fds[0]);
  ::close(fds[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return ok;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = with_launcher(Mode::FirstFrame, [&](int fd) {
      char f = 0;
      const bool got = ::read(fd, &f, 1) == 1;
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return got;
    });
    if (!ok) {
      state.SkipWithError("the launcher painted no frame (no X server, window manager or session bus?)");
      break;
    }
  }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Passes over ten idle seconds; the goal is none beyond the window's one-minute timer.
void BM_IdlePasses(benchmark::State& state) {
  const Mode mode = state.range(0) == 0 ? Mode::IdleShown : Mode::IdleHidden;
  std::uint64_t passes[2] = {0, 0};  // while starting, then while idle
  for (auto _ : state) {
    const bool ok = with_launcher(mode, [&](int fd) {
      return ::read(fd, passes, sizeof passes) == static_cast<ssize_t>(sizeof passes);
    });
    if (!ok) {
      state.SkipWithError("the launcher did not report its passes");
      break;
    }
  }
  state.counters["start_passes"] = static_cast<double>(passes[0]);
  state.counters["passes_in_10s"] = static_cast<double>(passes[1]);
  state.SetLabel(mode == Mode::IdleShown ? "shown" : "hidden");
}
BENCHMARK(BM_IdlePasses)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace program_bench
