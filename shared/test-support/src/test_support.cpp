/*
 * Gives tests their surroundings: temporary folders, paths looked up by key, environment
 * variables, files that are awkward to read, and time-limited runs of a worker thread or a D-Bus
 * session. TempDir and ScopedEnv undo their work in their destructors. watched() follows a worker
 * through the kernel's per-thread read counter, and it shares wait_until() with run_session() for
 * the time limit. Setup that fails mostly throws, whereas run_session() reports failure in its
 * result.
 */
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tovrin_test_support {

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so it needs this writable string.
  std::string templ = (std::filesystem::temp_directory_path() / "tovrin-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  // With links resolved, paths under here compare equal to those the tested code has resolved
  // itself.
  path_ = std::filesystem::canonical(templ);
}

TempDir::~TempDir() {
  // Errors go to a code, as an exception leaving a destructor would end the program.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Changing permissions follows a link, so without the second check a link could alter a folder
    // outside this tree.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view bytes) const {
  // An absolute path on the right of / replaces path_, so the argument has to be relative to stay
  // in the folder.
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads key=value lines once from the file named after the running executable plus ".paths". The
// map doesn't change afterwards, so returned references stay valid and threads may look up
// together. If that file can't be read the map is empty, and each lookup throws with the file's
// name.
const std::filesystem::path& test_path(std::string_view key) {
  static std::once_flag once;
  static std::map<std::string, std::filesystem::path, std::less<>> paths;
  static std::filesystem::path file;
  std::call_once(once, [] {
    std::error_code ec;
    file = std::filesystem::read_symlink("/proc/self/exe", ec);
    file += ".paths";
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      // The first '=' splits the line: "a=b=c" gives the key "a" and the path "b=c".
      const auto eq = line.find('=');
      // A later line names the key again to override it.
      if (eq != std::string::npos) paths[line.substr(0, eq)] = line.substr(eq + 1);
    }
  });
  const auto it = paths.find(key);
  if (it == paths.end()) throw std::runtime_error("no path \"" + std::string(key) + "\" in " + file.string());
  return it->second;
}

// rchar counts the bytes that read calls gave the thread, including those served from the page
// cache, so a repeated read of a cached file still shows.
std::uint64_t bytes_read_by_this_thread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  throw std::runtime_error("no rchar in /proc/thread-self/io");
}

const char* name(Unfit kind) {
  switch (kind) {
    case Unfit::Fifo: return "a FIFO";
    case Unfit::PagemapLink: return "a link to /proc/self/pagemap";
    case Unfit::Sparse: return "a sparse file of 4 GiB";
  }
  return "";
}

void plant(const std::filesystem::path& at, Unfit kind) {
  std::filesystem::create_directories(at.parent_path());
  std::filesystem::remove(at);
  switch (kind) {
    case Unfit::Fifo:
      if (::mkfifo(at.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + at.string());
      break;
    case Unfit::PagemapLink: std::filesystem::create_symlink("/proc/self/pagemap", at); break;
    case Unfit::Sparse:
      // Growing an empty file sets its length without writing data, so it takes up almost no disk
      // space.
      std::ofstream(at, std::ios::binary).close();
      std::filesystem::resize_file(at, SPARSE_BYTES);
      break;
  }
}

namespace {

// Returns 0 instead of throwing, because the thread may end between the check of its id and this
// read.
std::uint64_t bytes_read_by_thread(pid_t tid) {
  std::ifstream io("/proc/self/task/" + std::to_string(tid) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

}  // namespace

// Runs the work on a thread of its own and reports whether it returned within the limit and how
// much it read. Reading too much ends the whole test program, as a running thread can't be stopped
// from outside.
WatchedRun watched(const std::function<void()>& work, std::uint64_t max_bytes, std::chrono::milliseconds limit,
                   const std::optional<std::filesystem::path>& fifo) {
  std::atomic<pid_t> tid{0};
  std::atomic<std::uint64_t> start{0};
  std::atomic<bool> done{false};
  WatchedRun run;
  std::thread worker([&] {
    // Stored before tid, so a watcher that sees a nonzero tid also sees the right start.
    start = bytes_read_by_this_thread();
    tid = ::gettid();
    work();
    run.bytes_read = bytes_read_by_this_thread() - start;
    done = true;
  });
  // Each look checks the reader's bytes too, so that one without a cap is caught on its way.
  wait_until(
      [&] {
        if (const pid_t t = tid; t != 0 && !done) {
          // A thread that has ended has no counter left; it set `done` before it ended.
          const std::uint64_t read = bytes_read_by_thread(t);
          // The counter covers the thread's whole life, so the start is added to the cap: with a
          // start of 100 and a cap of 4096, the limit is 4196.
          if (read > start + max_bytes && !done) {
            std::fprintf(stderr, "a reader went on past %llu bytes (%llu read); ending the test program\n",
                         static_cast<unsigned long long>(max_bytes), static_cast<unsigned long long>(read - start));
            // Leaves without running static destructors, which the worker could still be relying
            // on.
            std::_Exit(1);
          }
        }
        return done.load();
      },
      [](bool returned) { return returned; }, limit, std::chrono::milliseconds(2));
  run.returned = done;
  std::error_code ec;
  // Opening a FIFO for reading blocks until a writer comes. Opening and closing the write end
  // frees such a reader, which then sees end of file. The type check keeps other files from being
  // opened for writing, and O_NONBLOCK makes the open fail at once if no reader waits.
  if (!done && fifo && std::filesystem::symlink_status(*fifo, ec).type() == std::filesystem::file_type::fifo) {
    const int fd = ::open(fifo->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  // The worker uses this function's locals, so it must end before they go. A worker freed just
  // above still counts as not returned, since run.returned is already set.
  worker.join();
  return run;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // The old value is copied before the change, which may invalidate the pointer from getenv.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

bool SessionEnd::ok() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

SessionEnd run_session(const Session& session) {
  std::filesystem::create_directories(session.runtime_dir);
  // The XDG rules want the runtime folder open to its owner alone.
  std::filesystem::permissions(session.runtime_dir, std::filesystem::perms::owner_all);
  std::vector<std::pair<std::string, std::optional<std::string>>> set = session.env;
  set.emplace_back("XDG_RUNTIME_DIR", session.runtime_dir.string());
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& kv) {
      // Checking for '=' after the name keeps "PATH" from also replacing "PATHS=x".
      return v.size() > kv.first.size() && v.starts_with(kv.first) && v[kv.first.size()] == '=';
    });
    if (!replaced) env_text.emplace_back(v);
  }
  for (const auto& [name, value] : set) {
    // An entry without a value is dropped here after its inherited one was left out above, which
    // unsets the variable.
    if (value) env_text.push_back(name + "=" + *value);
  }
  std::vector<char*> env;
  // Pointers are taken once env_text is complete; growing it later could move the strings and
  // leave them dangling.
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv{"dbus-run-session", "--"};
  argv.insert(argv.end(), session.argv.begin(), session.argv.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (session.quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (session.errors) {
    posix_spawn_file_actions_addopen(&actions, 2, session.errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "dbus-run-session", &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  SessionEnd end;
  if (spawned != 0) return end;
  end.ended = wait_until([&] { return waitpid(pid, &end.status, WNOHANG) == pid; }, [](bool ended) { return ended; },
                         std::chrono::duration_cast<std::chrono::milliseconds>(session.limit))
                  .reached;
  if (!end.ended) {
    // The second waitpid collects the killed process so that no zombie stays. ended remains false,
    // so ok() is false whatever the status says.
    kill(pid, SIGKILL);
    waitpid(pid, &end.status, 0);
  }
  return end;
}

}  // namespace tovrin_test_support
