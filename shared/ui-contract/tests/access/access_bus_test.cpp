#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <filesystem>
#include <thread>

#include <tovrin_test_support/test_support.hpp>

extern char** environ;

namespace access_bus_test {


namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The application and the client share a private session bus, on which the accessibility bus
// is started on demand; the whole session goes with the dbus-run-session process.
TEST(AccessBus, AnAssistiveClientReadsLabelsSelectsTextClicksOnceAndHearsTheStatus) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  std::string probe = tovrin_test_support::test_path("access_app").string();
  std::string client = tovrin_test_support::test_path("access_client").string();
  std::string file = seen.string();
  std::string runner = "dbus-run-session";
  std::string dashes = "--";
  char* args[] = {runner.data(), dashes.data(), probe.data(), client.data(), file.data(), nullptr};
  // The accessibility bus puts its socket in the runtime folder: one of its own keeps this session
  // apart from any other on the machine.
  const auto runtime = dir / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::vector<std::string> env_text{"XDG_RUNTIME_DIR=" + runtime.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("XDG_RUNTIME_DIR=")) continue;
    env_text.emplace_back(*e);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "dbus-run-session", nullptr, nullptr, args, env.data()), 0);

  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string text = read_all(seen);
  ASSERT_TRUE(ended) << text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

  for (const char* line : {"0\tapplication\tPalevo Access Screen\n", "\tentry\tDisplay name\n",
                           "labelled by\tDisplay name\tDisplay name\n", "\tcheck box\tNightly builds\n",
                           "\tslider\tVolume\n", "\tcombo box\tLanguage\n", "\tpush button\tApply\n",
                           "password\t\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\n",
                           "notes\tFixes a crash on start\n", "selection\t6\t13\n", "action\tclick\n",
                           "heard\tstatus bar\tApplied 1\n", "app\tapplied\t1\n",
                           "app\tpasses clicked\t1\n", "app\tselection\t6\t13\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  // The password's characters never reach the bus.
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

}  // namespace

}  // namespace access_bus_test
