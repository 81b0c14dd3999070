/*
 * Runs a gtest test again in a child process of the same executable, with limits on its memory and
 * CPU time. The call made in the parent spawns that child with a marker variable in its
 * environment, waits for it and returns true. The child reaches the same call, finds the marker,
 * puts the limits on itself and returns false. So a test does its costly work when the result is
 * false and returns at once when it is true.
 */
#include "tovrin_test_support/bounded.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

extern char** environ;

namespace tovrin_test_support {
namespace bounded_detail {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr const char* BOUNDED = "TOVRIN_TEST_BOUNDED";

}  // namespace bounded_detail

bool ran_bounded(const std::string& name, const Bounds& bounds) {
  using namespace bounded_detail;
  if (std::getenv(BOUNDED) != nullptr) {
    // AddressSanitizer reserves a huge range of addresses for its shadow memory, which RLIMIT_AS
    // would forbid. Such a build is held by the hard_rss_limit_mb option that the parent passes
    // instead.
    if (!SANITIZED) {
      // The shift turns MiB into bytes: 512 becomes 536870912.
      const rlimit memory{static_cast<rlim_t>(bounds.memory_mib) << 20, static_cast<rlim_t>(bounds.memory_mib) << 20};
      EXPECT_EQ(::setrlimit(RLIMIT_AS, &memory), 0);
    }
    const rlimit cpu{static_cast<rlim_t>(bounds.seconds), static_cast<rlim_t>(bounds.seconds)};
    EXPECT_EQ(::setrlimit(RLIMIT_CPU, &cpu), 0);
    return false;
  }
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    // Options already set stay in front, and the sanitizer lets a later flag override an earlier
    // one, so the limits appended below win.
    if (v.starts_with("ASAN_OPTIONS=")) asan = std::string(v) + ":";
    else env.emplace_back(v);
  }
  env.push_back(asan + "max_allocation_size_mb=512:hard_rss_limit_mb=" + std::to_string(bounds.memory_mib));
  env.push_back(std::string(BOUNDED) + "=1");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=" + name;
  std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the bounded run failed or was ended: " << status;
  return true;
}

}  // namespace tovrin_test_support
