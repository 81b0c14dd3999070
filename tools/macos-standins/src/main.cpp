// The stand-in for the macOS command-line tools: one program that acts by the name it is called under.

#include "config.hpp"
#include "tools.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace standins = tovrin_macos_standins;

namespace {

// The path the program was invoked by, without resolving the link: its folder holds the configuration.
fs::path invoked_path(const char* argv0) {
  const std::string a = argv0 ? argv0 : "";
  if (a.find('/') != std::string::npos) return fs::absolute(a).lexically_normal();
  if (const char* path = std::getenv("PATH")) {
    std::string p = path;
    std::size_t i = 0;
    while (i <= p.size()) {
      const std::size_t j = std::min(p.find(':', i), p.size());
      const fs::path dir = j > i ? fs::path(p.substr(i, j - i)) : fs::current_path();
      if (::access((dir / a).c_str(), X_OK) == 0) return fs::absolute(dir / a);
      i = j + 1;
    }
  }
  return fs::absolute(a);
}

void write_all(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void log_call(const fs::path& log, const std::string& tool, const std::vector<std::string>& args) {
  nlohmann::json line = nlohmann::json::array({tool});
  for (const auto& a : args) line.push_back(a);
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, text);  // one write per call, so concurrent calls never interleave
  ::close(fd);
}

}  // namespace

// A stand-in runs one command for a test and exits; its library is checked for leaks in the library's
// own tests, and a leak scan of the whole program at every exit cost more than the command.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv) {
  const fs::path self = invoked_path(argc > 0 ? argv[0] : nullptr);
  std::string tool = self.filename().string();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Called by its own name, the first argument names the tool.
  if (tool == "macos-standin") {
    if (args.empty()) {
      write_all(2, "usage: macos-standin TOOL [ARGS...] (or call it through a link named like the tool)\n");
      return 2;
    }
    tool = args.front();
    args.erase(args.begin());
  }
  auto cfg = standins::config::load(self.parent_path());
  if (!cfg) {
    write_all(2, tool + ": " + cfg.error() + "\n");
    return 1;
  }
  if (cfg->call_log) log_call(*cfg->call_log, tool, args);
  standins::Result r;
  try {
    r = standins::dispatch(tool, *cfg, args);
  } catch (const nlohmann::json::exception& e) {
    // Only a hand-edited state file gets here: its records are written by the tools themselves.
    r = standins::Result::fail(1, tool + ": the state in " + cfg->state_folder.string() + " is damaged (" + e.what() + ")");
  }
  write_all(1, r.out);
  write_all(2, r.err);
  return r.code;
}
