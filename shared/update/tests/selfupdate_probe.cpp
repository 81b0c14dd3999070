// A tiny program that updates itself: installed as PREFIX/bin/palevo-launcher beside PREFIX/probe.conf
// (data folder, cache folder, server port, certificate authority, report file, one a line), it
// reports each start, and updates itself once from the release the test serves.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tovrin_update/self_update/prepare.hpp"

namespace fs = std::filesystem;
using namespace tovrin_update;

// The same binary runs twice: the first start installs the release and exits, and the second,
// launched by the restart, finds the done record and stops early. Exit code 2 means too few lines
// in the configuration, 1 a failed prepare or restart, and 0 anything else.
int main() {
  // Read at the very start, because once the file on disk has been replaced this link would
  // describe the deleted old file. Two parents up from bin/palevo-launcher is the prefix.
  const auto exe = fs::read_symlink("/proc/self/exe");
  std::ifstream conf(exe.parent_path().parent_path() / "probe.conf");
  std::vector<std::string> lines;
  for (std::string line; std::getline(conf, line);) lines.push_back(line);
  // Six lines are needed: the last, lines[5], is the archive's size in bytes and goes into the
  // release asset below.
  if (lines.size() < 6) return 2;
  const paths::Paths paths{lines[0], lines[1]};
  std::ofstream report(lines[4], std::ios::app);
  const auto done = self_update::helper::read_record(paths.data / "self-update-done.txt");
  std::string old_gone = "-";
  if (std::ifstream pid_file(exe.parent_path().parent_path() / "old.pid"); pid_file) {
    pid_t old = 0;
    pid_file >> old;
    // Signal 0 delivers nothing and only asks whether the process can be signalled.
    old_gone = ::kill(old, 0) != 0 ? "gone" : "alive";
  }
  report << "start " << ::getpid() << " done=" << done.value_or("none") << " old=" << old_gone << std::endl;
  // This ends the second start; without it the new copy would update itself again.
  if (done) return 0;

  const app::App launcher{.id = "palevo-launcher", .name = "Palevo Launcher", .repo = "tovrin/palevo-launcher"};
  const std::string name = "palevo-launcher-2.0.0-linux-x86_64.tar.gz";
  const std::string base = "https://github.com/tovrin/palevo-launcher/releases/download/v2.0.0/";
  release::Release rel{.tag = "v2.0.0",
                       .version = version::parse("2.0.0"),
                       .assets = {{name, base + name, std::nullopt, std::stoull(lines[5])},
                                  {"SHA256SUMS.txt", base + "SHA256SUMS.txt", std::nullopt, 0}},
                       .repo = ""};
  http::Options options{.user_agent = "probe", .ca_file = fs::path(lines[3]), .pick_proxy = [] {
                          return std::optional<proxy::Proxy>();
                        }};
  // The release URLs keep naming github.com on port 443 while the connection goes to the local
  // test server's port.
  options.connect_to.push_back("github.com:443:127.0.0.1:" + lines[2]);
  const http::Http client(options);
  auto restart = self_update::prepare_update_with_options(
      launcher, self_update::Standalone{exe}, rel, platform::Os::Linux, platform::Arch::X64, client, paths,
      std::make_shared<http::Stop>(), [](const protocol::JobPhase&) {},
      []() -> std::expected<void, self_update::NotReady> { return {}; }, "1.0.0");
  if (!restart) {
    report << "failed: " << restart.error() << std::endl;
    return 1;
  }
  // The temporary stream closes at the end of this statement, so the pid is on disk before run()
  // starts the new copy, which reads it.
  std::ofstream(exe.parent_path().parent_path() / "old.pid") << ::getpid();
  if (auto started = std::move(*restart).run(); !started) {
    report << "failed: " << started.error() << std::endl;
    return 1;
  }
  report << "updated " << ::getpid() << std::endl;
  // Still running for a moment: the new copy must wait for this process to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  report << "exiting " << ::getpid() << std::endl;
  return 0;
}
