#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>
#include <utility>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  // Writes a file (creating its folders) and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);

// A path the build handed to this test program: "source_dir", "binary_dir", "test_dir" (the library's
// folder) and whatever the test's CMakeLists.txt adds (built programs by target name, peers).
// The build writes them into "<program>.paths" beside the program, so that no folder is compiled
// in and objects stay the same from one checkout to the next. Throws when the key is missing.
const std::filesystem::path& test_path(std::string_view key);

// Programs run under `dbus-run-session` in a session of their own: the session bus and the
// accessibility bus it starts on demand go with it, and a private runtime folder (where the
// accessibility bus puts its socket) keeps it apart from any other session on the machine.
struct Session {
  std::vector<std::string> argv;  // what dbus-run-session runs
  std::filesystem::path runtime_dir;  // made, owner only
  // Set for the session; a variable without a value is removed.
  std::vector<std::pair<std::string, std::optional<std::string>>> env{};
  std::optional<std::filesystem::path> errors{};  // standard error goes here when set
  bool quiet = false;                             // standard output to /dev/null
  std::chrono::seconds limit{90};                 // ended by force after this
};
struct SessionEnd {
  bool ended = false;  // on its own, within the limit
  int status = 0;      // as waitpid reports it
  bool ok() const;     // ended with exit code 0
};
SessionEnd run_session(const Session& session);

// Bytes the calling thread has read through system calls so far, from sockets and files alike
// ("rchar" of /proc/thread-self/io): a test sees whether a file was read a second time.
std::uint64_t bytes_read_by_this_thread();

// What a reader must refuse without waiting on it or reading it whole: a FIFO, which would hold a
// blocking open until a writer came; a link to /proc/self/pagemap, which reads on for as long as it
// is read; and a sparse file of 4 GiB, which costs no disk.
enum class Unfit { Fifo, PagemapLink, Sparse };
inline constexpr Unfit UNFIT[] = {Unfit::Fifo, Unfit::PagemapLink, Unfit::Sparse};
inline constexpr Unfit OVERSIZED[] = {Unfit::PagemapLink, Unfit::Sparse};
inline constexpr std::uint64_t SPARSE_BYTES = std::uint64_t{1} << 32;
const char* name(Unfit kind);
// Plants one at `at`, in place of what was there, making its folder.
void plant(const std::filesystem::path& at, Unfit kind);

// How a reader ran on a thread of its own.
struct WatchedRun {
  bool returned = false;        // within the time it was given
  std::uint64_t bytes_read = 0;  // by its thread, through system calls
};
// Runs `work` on a thread of its own, watched. Past `max_bytes` read, the program ends with a
// message: a reader without a cap fails as a test rather than by taking the machine's memory.
// After `limit`, when `fifo` names a FIFO, a writer opens and closes it, which lets a reader held on
// it go, so the test ends.
WatchedRun watched(const std::function<void()>& work, std::uint64_t max_bytes, std::chrono::milliseconds limit,
                   const std::optional<std::filesystem::path>& fifo = std::nullopt);

// Sets an environment variable for the scope and restores the old value after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A temporary folder that is HOME for the scope.
class TempHome {
 public:
  TempHome() : env_("HOME", dir_.path().string()) {}
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// A clock that moves only when told; thread-safe.
class FakeClock {
 public:
  explicit FakeClock(std::int64_t unix_seconds = 1'700'000'000) : now_(std::chrono::seconds(unix_seconds)) {}
  std::chrono::system_clock::time_point now() const {
    std::lock_guard lock(m_);
    return std::chrono::system_clock::time_point(now_);
  }
  std::int64_t unix_seconds() const {
    std::lock_guard lock(m_);
    return std::chrono::duration_cast<std::chrono::seconds>(now_).count();
  }
  void advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(m_);
    now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
  }
  void set_unix_seconds(std::int64_t s) {
    std::lock_guard lock(m_);
    now_ = std::chrono::seconds(s);
  }

 private:
  mutable std::mutex m_;
  std::chrono::system_clock::duration now_;
};

}  // namespace tovrin_test_support
