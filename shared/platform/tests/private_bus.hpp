#pragma once
// A private session bus for one test (its own dbus-daemon, stopped by pid) and child programs on
// it whose output lines the test reads with a deadline.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace private_bus {

// A child program with its standard output on a pipe; killed and reaped when dropped.
class Child {
 public:
  Child() = default;
  // `env`: "NAME=value" entries added to the inherited environment.
  static Child start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    // Everything the child needs is made before the fork: the test's other threads may hold the
    // allocator's lock at that moment, and a child that allocates would then wait on it for good.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const auto name = entry.substr(0, entry.find('=') + 1);
      const bool replaced = std::ranges::any_of(env, [&](const std::string& o) { return o.starts_with(name); });
      if (!replaced) envp.push_back(*e);
    }
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execvpe(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    Child child;
    child.pid_ = pid;
    child.fd_ = out[0];
    return child;
  }
  Child(Child&& o) noexcept : pid_(o.pid_), fd_(o.fd_), buffer_(std::move(o.buffer_)) {
    o.pid_ = -1;
    o.fd_ = -1;
  }
  Child& operator=(Child&& o) noexcept {
    stop();
    pid_ = o.pid_;
    fd_ = o.fd_;
    buffer_ = std::move(o.buffer_);
    o.pid_ = -1;
    o.fd_ = -1;
    return *this;
  }
  ~Child() { stop(); }

  bool running() const { return pid_ > 0; }
  // Whether the child has ended by itself (it is reaped then).
  bool exited() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }
  // The next output line, none at the deadline or the end of the output.
  std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string text = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (fd_ < 0 || left.count() <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Waits for the child to end by itself; its wait status.
  int wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

// dbus-daemon --session on a fresh address.
class Bus {
 public:
  Bus() {
    daemon_ = Child::start({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    if (auto line = daemon_.line()) address_ = *line;
  }
  const std::string& address() const { return address_; }
  std::string env() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }
  // The bus goes away under its clients.
  void stop() { daemon_.stop(); }

 private:
  Child daemon_;
  std::string address_;
};

// Runs a program to its end; its standard output, none when it failed.
inline std::optional<std::string> run_plain(const std::vector<std::string>& argv) {
  Child child = Child::start(argv);
  std::string out;
  while (auto l = child.line()) out += *l + "\n";
  const int status = child.wait();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Runs a program on the bus to its end; its standard output, none when it failed.
inline std::optional<std::string> run(const Bus& bus, const std::vector<std::string>& argv) {
  Child child = Child::start(argv, {bus.env()});
  std::string out;
  while (auto l = child.line()) out += *l + "\n";
  const int status = child.wait();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace private_bus
