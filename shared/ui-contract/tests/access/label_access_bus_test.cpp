// One labelled field on the accessibility bus, read by an independent assistive client: the label
// is the field's name and the note, joined with the container's description, its description.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

extern char** environ;

namespace label_access_bus_test {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LabelAccessBus, ALabelledFieldIsNamedByItsLabelAndDescribedByItsNote) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  std::string app = tovrin_test_support::test_path("label_access_app").string();
  std::string client = tovrin_test_support::test_path("label_access_client").string();
  std::string file = seen.string();
  std::string runner = "dbus-run-session";
  std::string dashes = "--";
  char* args[] = {runner.data(), dashes.data(), app.data(), client.data(), file.data(), nullptr};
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
  const std::string text = read_file(seen);
  ASSERT_TRUE(ended) << text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find("entry\tFont size\tIn points. Applies to body text\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace label_access_bus_test
