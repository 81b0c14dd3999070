#include "process.hpp"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tovrin_ai_mcp::apps::process {

namespace {

// The keeper and the app before its exec share the gateway's memory (nothing is copied), so they talk
// to the kernel directly: no libc state, no sanitizer checks, no stack protector reading thread data.
#define TOVRIN_BARE __attribute__((no_sanitize_address, no_sanitize_undefined, no_stack_protector))

#if defined(__x86_64__)
[[gnu::always_inline]] TOVRIN_BARE inline long sys(long n, long a = 0, long b = 0, long c = 0, long d = 0,
                                                     long e = 0) {
  long ret;
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  __asm__ volatile("syscall"
                   : "=a"(ret)
                   : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                   : "rcx", "r11", "memory");
  return ret;
}
#elif defined(__aarch64__)
[[gnu::always_inline]] TOVRIN_BARE inline long sys(long n, long a = 0, long b = 0, long c = 0, long d = 0,
                                                     long e = 0) {
  register long x8 __asm__("x8") = n;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
  return x0;
}
#else
#error "app keepers need raw system calls on this architecture"
#endif

constexpr std::size_t KEEPER_STACK = 64 * 1024;
constexpr long SIGSET_BYTES = 8;

struct KernelSigaction {
  void* handler;
  unsigned long flags;
  void* restorer;
  unsigned long mask;
};

struct AppArgs {
  const char* path;
  char* const* argv;
  char* const* envp;
  int error;  // set by the app's side when exec fails
};

struct KeeperArgs {
  AppArgs app;
  int in_read;
  int out_write;
  int life_read;
  int report_write;
};

TOVRIN_BARE void reset_signals() {
  for (long sig = 1; sig <= 64; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    KernelSigaction old;
    old.handler = nullptr;
    if (sys(SYS_rt_sigaction, sig, 0, reinterpret_cast<long>(&old), SIGSET_BYTES) != 0) continue;
    const auto handler = reinterpret_cast<std::uintptr_t>(old.handler);
    // A handler of the gateway must never run here; the three the gateway changes start as defaults.
    if (handler > 1 || sig == SIGPIPE || sig == SIGINT || sig == SIGTERM) {
      KernelSigaction dfl;
      dfl.handler = nullptr;
      dfl.flags = 0;
      dfl.restorer = nullptr;
      dfl.mask = 0;
      sys(SYS_rt_sigaction, sig, reinterpret_cast<long>(&dfl), 0, SIGSET_BYTES);
    }
  }
}

// The app's side of the start, on the keeper's stack until exec.
TOVRIN_BARE int app_main(void* p) {
  auto* a = static_cast<AppArgs*>(p);
  sys(SYS_setpgid, 0, 0);
  reset_signals();
  sys(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL);
  unsigned long none = 0;
  sys(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0, SIGSET_BYTES);
  const long r = sys(SYS_execve, reinterpret_cast<long>(a->path), reinterpret_cast<long>(a->argv),
                     reinterpret_cast<long>(a->envp));
  a->error = static_cast<int>(-r);
  sys(SYS_exit, 127);
  return 127;
}

TOVRIN_BARE void close_from(long first, long last) {
  if (first > last) return;
  if (sys(SYS_close_range, first, last, 0) == 0) return;
  for (long fd = first; fd <= last && fd < 65536; ++fd) sys(SYS_close, fd);
}

// Collects helpers of the app that were handed to the keeper when their parents ended; the app
// itself is left to be collected last.
TOVRIN_BARE void collect_orphans(long app) {
  while (true) {
    siginfo_t si;
    si.si_pid = 0;
    if (sys(SYS_waitid, P_ALL, 0, reinterpret_cast<long>(&si), WEXITED | WNOHANG | WNOWAIT) != 0) return;
    if (si.si_pid == 0 || si.si_pid == app) return;
    sys(SYS_wait4, si.si_pid, 0, 0, 0);
  }
}

// Kills every process whose parent is `self`, found by their status lines under /proc.
TOVRIN_BARE void kill_children(long self) {
  const long dir = sys(SYS_openat, AT_FDCWD, reinterpret_cast<long>("/proc"), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char entries[2048];
  while (true) {
    const long n = sys(SYS_getdents64, dir, reinterpret_cast<long>(entries), sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
      const long length = static_cast<unsigned char>(entries[at + 16]) | static_cast<unsigned char>(entries[at + 17]) << 8;
      if (length <= 0) break;
      const char* name = entries + at + 19;
      at += length;
      long pid = 0;
      const char* c = name;
      for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      if (c == name || *c != '\0') continue;
      char path[40];
      long k = 0;
      for (const char* d = "/proc/"; *d != '\0'; ++d) path[k++] = *d;
      for (const char* d = name; *d != '\0' && k < 30; ++d) path[k++] = *d;
      for (const char* d = "/stat"; *d != '\0'; ++d) path[k++] = *d;
      path[k] = '\0';
      const long fd = sys(SYS_openat, AT_FDCWD, reinterpret_cast<long>(path), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char line[256];
      const long got = sys(SYS_read, fd, reinterpret_cast<long>(line), sizeof line);
      sys(SYS_close, fd);
      // "pid (name) state ppid ...": the name is short and may hold anything, the fields after it are numbers.
      long name_end = -1;
      for (long i = 0; i < got; ++i)
        if (line[i] == ')') name_end = i;
      if (name_end < 0 || name_end + 4 >= got) continue;
      long ppid = 0;
      for (long i = name_end + 4; i < got && line[i] >= '0' && line[i] <= '9'; ++i) ppid = ppid * 10 + (line[i] - '0');
      if (ppid == self) sys(SYS_kill, pid, SIGKILL);
    }
  }
  sys(SYS_close, dir);
}

// The keeper is the subreaper of everything the app starts: a helper that left the app's group
// (setsid) comes to the keeper when its parent ends, and is ended here with whatever it started.
TOVRIN_BARE void end_descendants() {
  const long self = sys(SYS_getpid);
  struct timespec nap;
  nap.tv_sec = 0;
  nap.tv_nsec = 1'000'000;
  while (true) {
    kill_children(self);
    bool reaped = false;
    while (true) {
      const long r = sys(SYS_wait4, -1, 0, WNOHANG, 0);
      if (r == -ECHILD) return;
      if (r <= 0) break;
      reaped = true;
    }
    if (!reaped) sys(SYS_nanosleep, reinterpret_cast<long>(&nap), 0);
  }
}

// Ends the app's group once the app exits, the gateway sends SIGTERM, or the gateway is gone (the
// life pipe's only writer was the gateway), and then every process the app left behind. Collecting
// the app after its group is killed keeps the group id reserved until then.
[[noreturn]] TOVRIN_BARE void watch(int life, long app) {
  unsigned long mask = (1UL << (SIGTERM - 1)) | (1UL << (SIGCHLD - 1));
  const long sfd = sys(SYS_signalfd4, -1, reinterpret_cast<long>(&mask), SIGSET_BYTES, SFD_CLOEXEC);
  struct timespec tick;
  tick.tv_sec = 0;
  tick.tv_nsec = 100'000'000;
  struct pollfd fds[2];
  fds[0].fd = life;
  fds[0].events = POLLIN;
  fds[1].fd = static_cast<int>(sfd);
  fds[1].events = POLLIN;
  while (true) {
    fds[0].revents = 0;
    fds[1].revents = 0;
    // Without a signalfd the keeper looks every tenth of a second.
    const long r = sys(SYS_ppoll, reinterpret_cast<long>(fds), sfd >= 0 ? 2 : 1,
                       sfd >= 0 ? 0 : reinterpret_cast<long>(&tick), 0, SIGSET_BYTES);
    if (r < 0) continue;
    if (fds[0].revents != 0) break;
    bool asked = false;
    if (sfd >= 0 && fds[1].revents != 0) {
      struct signalfd_siginfo info[4];
      const long n = sys(SYS_read, sfd, reinterpret_cast<long>(info), sizeof info);
      for (long i = 0; n > 0 && i < n / static_cast<long>(sizeof info[0]); ++i)
        if (info[i].ssi_signo == SIGTERM) asked = true;
    }
    if (asked) break;
    siginfo_t si;
    si.si_pid = 0;
    if (sys(SYS_waitid, P_PID, app, reinterpret_cast<long>(&si), WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == app)
      break;
    collect_orphans(app);
  }
  sys(SYS_kill, -app, SIGKILL);
  while (sys(SYS_wait4, app, 0, 0, 0) == -EINTR) {
  }
  end_descendants();
  sys(SYS_exit, 0);
  __builtin_unreachable();
}

TOVRIN_BARE int keeper_main(void* p) {
  auto* k = static_cast<KeeperArgs*>(p);
  const int life = k->life_read;
  const int report = k->report_write;
  sys(SYS_dup3, k->in_read, 0, 0);
  sys(SYS_dup3, k->out_write, 1, 0);
  const long null = sys(SYS_openat, AT_FDCWD, reinterpret_cast<long>("/dev/null"), O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    sys(SYS_dup3, null, 2, 0);
    sys(SYS_close, null);
  }
  // Nothing of the gateway's stays open here: not its pipes to other apps, not its own output.
  const long lo = life < report ? life : report;
  const long hi = life < report ? report : life;
  close_from(3, lo - 1);
  close_from(lo + 1, hi - 1);
  close_from(hi + 1, 0x7fffffff);

  sys(SYS_prctl, PR_SET_CHILD_SUBREAPER, 1);
  k->app.error = 0;
  alignas(16) char stack[16384];
  const long app = clone(app_main, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &k->app);
  int error = app < 0 ? EAGAIN : k->app.error;
  // After the report the gateway's side of the start is gone: `k` must not be read again.
  sys(SYS_write, report, reinterpret_cast<long>(&error), sizeof error);
  sys(SYS_close, report);
  sys(SYS_close, 0);
  sys(SYS_close, 1);
  sys(SYS_close, 2);
  if (error != 0) {
    if (app > 0) sys(SYS_wait4, app, 0, 0, 0);
    sys(SYS_exit, 127);
  }
  watch(life, app);
}

int life_read_end() {
  // The write end stays open, in the gateway alone, until the gateway ends.
  static const int fd = [] {
    int p[2];
    return pipe2(p, O_CLOEXEC) == 0 ? p[0] : -1;
  }();
  return fd;
}

struct Registry {
  std::mutex m;
  std::map<pid_t, void*> keepers;  // keeper → its stack
  bool stopping = false;
};

Registry& registry() {
  static auto* r = new Registry;  // outlives every thread that may still end an app
  return *r;
}

void collect(pid_t keeper, void* stack) {
  int status = 0;
  while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
  }
  ::munmap(stack, KEEPER_STACK);
}

std::expected<Started, int> start_now(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {command};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2], report[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return std::unexpected(errno);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(in[0]);
    ::close(in[1]);
    return std::unexpected(e);
  }
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int e = errno;
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return std::unexpected(e);
  }
  void* stack = ::mmap(nullptr, KEEPER_STACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  pid_t keeper = -1;
  int error = 0;
  if (stack == MAP_FAILED) {
    error = errno;
    stack = nullptr;
  } else {
    KeeperArgs k{{argv_text[0].c_str(), argv.data(), environ, 0}, in[0], out[1], life_read_end(), report[1]};
    keeper = ::clone(keeper_main, static_cast<char*>(stack) + KEEPER_STACK, CLONE_VM | SIGCHLD, &k);
    if (keeper < 0) error = errno;
    ::close(report[1]);
    report[1] = -1;
    if (keeper > 0) {
      ssize_t got;
      do got = ::read(report[0], &error, sizeof error);
      while (got < 0 && errno == EINTR);
      // A keeper that ended without a word was killed.
      if (got != static_cast<ssize_t>(sizeof error)) error = ECHILD;
    }
  }
  for (int fd : {in[0], out[1], report[0], report[1]})
    if (fd >= 0) ::close(fd);
  if (error == 0) {
    std::lock_guard lock(registry().m);
    if (registry().stopping) {
      error = ECANCELED;
      ::kill(keeper, SIGTERM);
    } else {
      registry().keepers.emplace(keeper, stack);
    }
  }
  if (error != 0) {
    if (keeper > 0) collect(keeper, stack);
    else if (stack) ::munmap(stack, KEEPER_STACK);
    ::close(in[1]);
    ::close(out[0]);
    return std::unexpected(error);
  }
  return Started{keeper, out[0], in[1]};
}

// Keepers are started from one thread that lives as long as the gateway: a keeper runs on the
// starting thread's data, which a short-lived thread would take with it.
class Starter {
 public:
  static Starter& get() {
    static auto* s = new Starter;
    return *s;
  }

  std::expected<Started, int> start(const std::string& command, const std::vector<std::string>& args) {
    Job job{&command, &args, std::unexpected(0), false};
    {
      std::lock_guard lock(m_);
      jobs_.push_back(&job);
    }
    cv_.notify_all();
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return job.done; });
    return job.result;
  }

 private:
  struct Job {
    const std::string* command;
    const std::vector<std::string>* args;
    std::expected<Started, int> result;
    bool done;
  };

  Starter() {
    std::thread([this] { run(); }).detach();
  }

  void run() {
    // Keepers begin with every signal blocked and take only what they wait for.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, nullptr);
    while (true) {
      Job* job;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return !jobs_.empty(); });
        job = jobs_.front();
        jobs_.pop_front();
      }
      auto result = start_now(*job->command, *job->args);
      {
        std::lock_guard lock(m_);
        job->result = result;
        job->done = true;
      }
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job*> jobs_;
};

}  // namespace

std::expected<Started, int> start(const std::string& command, const std::vector<std::string>& args) {
  return Starter::get().start(command, args);
}

void end(pid_t keeper) {
  void* stack;
  {
    std::lock_guard lock(registry().m);
    auto it = registry().keepers.find(keeper);
    // Already ended by stop_all.
    if (it == registry().keepers.end()) return;
    stack = it->second;
    registry().keepers.erase(it);
  }
  ::kill(keeper, SIGTERM);
  collect(keeper, stack);
}

void stop_all() {
  std::map<pid_t, void*> all;
  {
    std::lock_guard lock(registry().m);
    registry().stopping = true;
    all.swap(registry().keepers);
  }
  for (const auto& [keeper, stack] : all) ::kill(keeper, SIGTERM);
  for (const auto& [keeper, stack] : all) collect(keeper, stack);
}

}  // namespace tovrin_ai_mcp::apps::process

#undef TOVRIN_BARE
