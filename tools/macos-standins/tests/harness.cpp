#include "harness.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include "tovrin_test_support/test_support.hpp"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace standin_test {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;

Run run_program(const fs::path& program, const std::vector<std::string>& args) {
  static int counter = 0;
  // Process id and counter keep the names apart between parallel test processes and successive
  // calls. Files, unlike pipes, cannot fill up and block a child that writes a lot.
  const fs::path out = fs::temp_directory_path() / ("standin-out-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  const fs::path err = out.string() + ".err";
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in `all`, which must not change until the child has started.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  Run r;
  if (::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal is reported as in a shell: signal 9 gives 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out);
    r.err = read_file(err);
  }
  posix_spawn_file_actions_destroy(&fa);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// links_ is derived from tmp_, which must therefore be constructed first.
Tools::Tools() : links_(tmp_.path() / "tools") {
  fs::create_directories(links_);
  fs::create_directories(scratch());
  for (auto tool : tovrin_tool_paths::ALL_TOOLS)
    fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), links_ / tovrin_tool_paths::tool_name(tool));
  paths_ = tovrin_tool_paths::ToolPaths::standins(links_);
  configure(nlohmann::json::object());
}

// Replaces the settings file completely, so nothing from an earlier call survives. The call log is
// always set, because calls() depends on it.
void Tools::configure(nlohmann::json settings) {
  settings["call_log"] = "calls.log";
  // A test's state stays in its own folder, never in the account's state folder.
  if (!settings.contains("state_folder")) settings["state_folder"] = "standins-state";
  std::ofstream(links_ / "standins.json") << settings.dump(2);
}

Run Tools::run(tovrin_tool_paths::Tool tool, const std::vector<std::string>& args) const {
  return run_program(paths_.path(tool), args);
}

// Each log line is a JSON array of strings, one per recorded call.
std::vector<std::vector<std::string>> Tools::calls() const {
  std::vector<std::vector<std::string>> out;
  std::ifstream in(links_ / "calls.log");
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
  return out;
}

// Writes three files: Info.plist, the executable and notes.txt. Tests rely on exactly this set
// when they write a seal by hand.
void make_bundle(const fs::path& bundle, const std::string& identifier, const std::string& executable,
                 const std::string& program) {
  fs::create_directories(bundle / "Contents/MacOS");
  fs::create_directories(bundle / "Contents/Resources");
  std::ofstream(bundle / "Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>\n"
         "<key>CFBundleIdentifier</key><string>" << identifier << "</string>\n"
         "<key>CFBundleExecutable</key><string>" << executable << "</string>\n"
         "<key>CFBundleShortVersionString</key><string>2.1.0</string>\n"
         "</dict></plist>\n";
  const fs::path exe = bundle / "Contents/MacOS" / executable;
  std::ofstream(exe) << program;
  // A new file has no execute permission; this sets 0755 whatever the umask is.
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(bundle / "Contents/Resources/notes.txt") << "hello\n";
}

fs::path kit() { return tovrin_test_support::test_path("macos-standin-kit"); }

}  // namespace standin_test
