#include "plist.hpp"
#include "state.hpp"
#include "tools.hpp"

#include <fmt/core.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

extern char** environ;

namespace tovrin_macos_standins {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* APPS = "apps.json";

bool alive(long pid) {
  if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  // A child whose parent never reaps it stays visible as a zombie; it runs no more.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

std::optional<std::string> url_scheme(const std::string& t) {
  const auto colon = t.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(t[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char ch = t[i];
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '.' && ch != '-') return std::nullopt;
  }
  return t.substr(0, colon);
}

// Runs the desktop's opener with the target as its one argument and waits for it.
std::expected<int, std::string> run_opener(const config::Config& c, const std::string& target) {
  std::vector<char*> argv{const_cast<char*>(c.opener.c_str()), const_cast<char*>(target.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Whatever the opener starts (a browser, a file manager) must not hold the caller's pipes open.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = c.opener.find('/') == std::string::npos
                     ? ::posix_spawnp(&pid, c.opener.c_str(), &fa, nullptr, argv.data(), environ)
                     : ::posix_spawn(&pid, c.opener.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return std::unexpected(errno_text(rc));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::unexpected(errno_text(errno));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result hand_to_opener(const config::Config& c, const std::string& target, const std::string& shown) {
  auto rc = run_opener(c, target);
  if (!rc) return Result::fail(1, fmt::format("No application knows how to open {} ({} could not start: {}).", shown, c.opener, rc.error()));
  if (*rc != 0) return Result::fail(1, fmt::format("No application knows how to open {} ({} exited with status {}).", shown, c.opener, *rc));
  return Result::ok();
}

// Starts the program in its own session, detached from the caller; the pipe reports a failed exec.
std::expected<pid_t, std::string> spawn_detached(const fs::path& exe, const std::vector<std::string>& args) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return std::unexpected(errno_text(errno));
  std::vector<std::string> all{exe.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = exe.parent_path().string();

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int e = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return std::unexpected(errno_text(e));
  }
  if (middle == 0) {
    ::close(pipefd[0]);
    ::setsid();
    const pid_t app = ::fork();
    if (app < 0) {
      const int e = errno;
      (void)!::write(pipefd[1], &e, sizeof e);
      ::_exit(1);
    }
    if (app > 0) {
      // Tell the caller the app's pid, then leave it to be reparented.
      const int zero = 0;
      (void)!::write(pipefd[1], &zero, sizeof zero);
      (void)!::write(pipefd[1], &app, sizeof app);
      ::_exit(0);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) {}
    ::execv(argv[0], argv.data());
    const int e = errno;
    (void)!::write(pipefd[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int first = -1;
  pid_t app = -1;
  std::vector<int> words;
  int v = 0;
  while (::read(pipefd[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) words.push_back(v);
  ::close(pipefd[0]);
  // Words in order: 0 and the app's pid from the middle process, then an errno if the exec failed.
  if (!words.empty()) first = words[0];
  if (first != 0) return std::unexpected(errno_text(first < 0 ? EIO : first));
  if (words.size() >= 2) app = static_cast<pid_t>(words[1]);
  if (words.size() >= 3) return std::unexpected(errno_text(words[2]));
  return app;
}

std::optional<fs::path> find_app(const config::Config& c, const std::string& name) {
  if (name.find('/') != std::string::npos) return fs::path(name);
  const std::string file = name.ends_with(".app") ? name : name + ".app";
  for (const auto& folder : c.applications_folders) {
    std::error_code ec;
    if (fs::is_directory(folder / file, ec)) return folder / file;
  }
  return std::nullopt;
}

Result start_bundle(const config::Config& c, const fs::path& bundle, const std::vector<std::string>& args) {
  const std::string shown = bundle.string();
  auto info = plist::read(bundle / "Contents/Info.plist");
  const auto exe_name = info ? plist::string_at(info->get(), "CFBundleExecutable") : std::nullopt;
  if (!exe_name || exe_name->empty() || exe_name->find('/') != std::string::npos || *exe_name == "." || *exe_name == "..")
    return Result::fail(1, fmt::format("The application {} cannot be opened because its executable is missing.", shown));
  const fs::path exe = fs::absolute(bundle) / "Contents/MacOS" / *exe_name;
  struct stat st {};
  if (::stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(exe.c_str(), X_OK) != 0)
    return Result::fail(1, fmt::format("The application {} cannot be opened because its executable is missing.", shown));

  std::error_code ec;
  const std::string key = fs::weakly_canonical(fs::absolute(bundle), ec).string();
  auto lock = state::Lock::take(c.state_folder);
  if (!lock) return Result::fail(1, "open: " + lock.error());
  auto apps = lock->read(APPS, json::array());
  if (!apps) return Result::fail(1, "open: " + apps.error());
  json kept = json::array();
  for (const auto& a : *apps)
    if (alive(a["pid"].get<long>())) kept.push_back(a);
  // A running app is brought forward, not started twice.
  for (const auto& a : kept)
    if (a["bundle"].get<std::string>() == key) {
      (void)lock->write(APPS, kept);
      return Result::ok();
    }
  auto pid = spawn_detached(exe, args);
  if (!pid) return Result::fail(1, fmt::format("The application {} cannot be opened ({}).", shown, pid.error()));
  kept.push_back({{"bundle", key}, {"name", bundle.stem().string()}, {"pid", *pid}});
  if (auto w = lock->write(APPS, kept); !w) return Result::fail(1, "open: " + w.error());
  return Result::ok();
}

bool is_bundle(const fs::path& p) {
  std::error_code ec;
  return p.extension() == ".app" && p.stem() != "" && fs::is_directory(p, ec);
}

}  // namespace

namespace open {

Result run(const config::Config& c, Args args) {
  bool reveal = false;
  std::optional<std::string> app;
  std::vector<std::string> targets, app_args;
  bool have_args = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--args") {
      have_args = true;
      app_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (a == "-R") reveal = true;
    else if (a == "-a") {
      if (++i == args.size()) return Result::fail(1, "open: option -a needs an application name");
      app = args[i];
    } else if (a.starts_with("-") && a.size() > 1) {
      return Result::fail(1, fmt::format("open: unrecognized option `{}'\nUsage: open [-R] [-a application] [file ...] [--args arg ...]", a));
    } else {
      targets.push_back(a);
    }
  }
  if (have_args && !app && (targets.size() != 1 || !is_bundle(targets[0])))
    return Result::fail(1, "open: --args is only passed to an application");

  if (app) {
    if (!targets.empty()) return Result::fail(1, "open: the stand-in opens no files with -a");
    auto bundle = find_app(c, *app);
    if (!bundle || !is_bundle(*bundle)) return Result::fail(1, fmt::format("Unable to find application named '{}'", *app));
    return start_bundle(c, *bundle, app_args);
  }
  if (targets.size() != 1) return Result::fail(1, "Usage: open [-R] [-a application] [file ...] [--args arg ...]");
  const std::string& t = targets[0];
  std::error_code ec;
  const bool exists = fs::exists(fs::symlink_status(t, ec));
  if (!exists && !reveal) {
    if (url_scheme(t)) return hand_to_opener(c, t, "URL " + t);
    return Result::fail(1, fmt::format("The file {} does not exist.", fs::absolute(t).string()));
  }
  if (!exists) return Result::fail(1, fmt::format("The file {} does not exist.", fs::absolute(t).string()));
  const fs::path path = fs::absolute(t).lexically_normal();
  if (reveal) {
    // Shows the folder that holds the item; selecting the item is up to the file manager.
    const fs::path folder = path.has_relative_path() ? path.parent_path() : path;
    return hand_to_opener(c, folder.string(), folder.string());
  }
  if (is_bundle(path)) return start_bundle(c, path, app_args);
  return hand_to_opener(c, path.string(), path.string());
}

}  // namespace open

namespace osascript {

Result run(const config::Config& c, Args args) {
  if (args.size() != 2 || args[0] != "-e" || args[1] != RESTART_SCRIPT)
    return Result::fail(1, "osascript: the stand-in runs only the script that asks the desktop AI client to quit");
  std::vector<long> pids;
  {
    auto lock = state::Lock::take(c.state_folder);
    if (!lock) return Result::fail(1, "osascript: " + lock.error());
    auto apps = lock->read(APPS, json::array());
    if (!apps) return Result::fail(1, "osascript: " + apps.error());
    for (const auto& a : *apps)
      if (a["name"].get<std::string>() == "Claude" && alive(a["pid"].get<long>())) pids.push_back(a["pid"].get<long>());
  }
  for (long p : pids) ::kill(static_cast<pid_t>(p), SIGTERM);
  for (int round = 0; round < 50; ++round) {
    bool any = false;
    for (long p : pids) any = any || alive(p);
    if (!any) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return Result::ok();
}

}  // namespace osascript

Result dispatch(std::string_view tool, const config::Config& c, Args args) {
  if (tool == "hdiutil") return hdiutil::run(c, args);
  if (tool == "ditto") return ditto::run(c, args);
  if (tool == "codesign") return codesign::run(c, args);
  if (tool == "spctl") return spctl::run(c, args);
  if (tool == "scutil") return scutil::run(c, args);
  if (tool == "lipo") return lipo::run(c, args);
  if (tool == "open") return open::run(c, args);
  if (tool == "osascript") return osascript::run(c, args);
  return Result::fail(127, fmt::format("macos-standin: no tool is called \"{}\" (hdiutil, ditto, codesign, spctl, "
                                       "scutil, lipo, open, osascript)", tool));
}

}  // namespace tovrin_macos_standins
