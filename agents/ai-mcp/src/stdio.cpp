#include "stdio.hpp"

#include "child.hpp"
#include "tovrin_json/json.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tovrin_ai_mcp::stdio {

namespace {

// Requests above this size count against LARGE_REQUEST_BYTES; smaller ones never wait for room.
constexpr std::size_t SMALL_REQUEST = 1 << 20;
// Large requests running at once hold at most this many bytes of request text (one largest request);
// a large one beyond it waits until enough of them finish. A large one alone always runs.
constexpr std::size_t LARGE_REQUEST_BYTES = MAX_REQUEST;
// After the input ended, how long running requests may go on without one of them finishing before
// the app servers are stopped: long enough for an app server to start, short of a call's time limit.
constexpr std::chrono::seconds END_GRACE{5};

// Reads lines of at most `cap` bytes from a descriptor through a buffer of its own.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Got { Line, Overlong, End, Error };

  // A buffer grown for one large line is not kept for the next one.
  static void release(std::string& line) {
    if (line.capacity() > SMALL_REQUEST) std::string().swap(line);
  }

  // Whether a complete line waits in the buffer, to be read without waiting for the input.
  bool has_line() const { return pos_ < len_ && std::memchr(buf_ + pos_, '\n', len_ - pos_) != nullptr; }

  // A line keeps its line feed when it has one. Over-long lines are skipped to their end.
  Got next(std::string& line, std::size_t cap, std::error_code& error) {
    line.clear();
    while (true) {
      if (pos_ == len_ && !fill(error)) return error ? Got::Error : line.empty() ? Got::End : Got::Line;
      const char* start = buf_ + pos_;
      const auto avail = len_ - pos_;
      const void* nl = std::memchr(start, '\n', avail);
      const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
      if (line.size() + take > cap + (nl ? 1 : 0)) {
        // Keep nothing more of this line; skip to its end.
        line.clear();
        line.shrink_to_fit();
        pos_ += nl ? take : avail;
        while (!nl) {
          if (pos_ == len_ && !fill(error)) return error ? Got::Error : Got::Overlong;
          start = buf_ + pos_;
          nl = std::memchr(start, '\n', len_ - pos_);
          pos_ = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buf_) + 1 : len_;
        }
        return Got::Overlong;
      }
      line.append(start, take);
      pos_ += take;
      if (nl) return Got::Line;
    }
  }

 private:
  bool fill(std::error_code& error) {
    while (true) {
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n < 0 && errno == EINTR) continue;
      // A closed standard input reads as its end.
      if (n < 0 && errno == EBADF) return false;
      if (n < 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
      }
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  int fd_;
  char buf_[65536];
  std::size_t pos_ = 0, len_ = 0;
};

class Replies {
 public:
  explicit Replies(int fd) : fd_(fd) {}
  std::error_code write(const mcp::Json& reply) { return write_line(apps::child::encode(reply)); }

  // One serialised reply and its line feed, in one piece; only the writing is serialised between threads.
  std::error_code write_line(const std::string& out) {
    iovec parts[2] = {{const_cast<char*>(out.data()), out.size()}, {const_cast<char*>("\n"), 1}};
    std::lock_guard lock(m_);
    std::size_t left = out.size() + 1;
    iovec* at = parts;
    int count = 2;
    while (left > 0) {
      const ssize_t n = ::writev(fd_, at, count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::error_code(errno, std::generic_category());
      left -= static_cast<std::size_t>(n);
      for (auto done = static_cast<std::size_t>(n); done > 0 && count > 0;) {
        const std::size_t step = std::min(done, at->iov_len);
        at->iov_base = static_cast<char*>(at->iov_base) + step;
        at->iov_len -= step;
        done -= step;
        if (at->iov_len == 0) ++at, --count;
      }
    }
    return {};
  }

 private:
  int fd_;
  std::mutex m_;
};

// The reader's description of a syntax error, in the words clients of this gateway know.
std::string describe(const tovrin_json::ParseError& e) {
  const std::string& m = e.message;
  auto has = [&](std::string_view s) { return m.find(s) != std::string::npos; };
  std::string what;
  if (e.kind == tovrin_json::ErrorKind::TooDeep) {
    what = "recursion limit exceeded";
  } else if (has("missing closing quote")) {
    what = "EOF while parsing a string";
  } else if (has("unexpected end of input")) {
    what = has("while parsing object") ? "EOF while parsing an object"
           : has("while parsing array") ? "EOF while parsing a list"
                                        : "EOF while parsing a value";
  } else if (has("expected end of input")) {
    what = "trailing characters";
  } else if (has("control character")) {
    what = "control character (\\u0000-\\u001F) found while parsing a string";
  } else if (has("surrogate")) {
    what = "lone leading surrogate in hex escape";
  } else if (has("ill-formed UTF-8")) {
    what = "invalid unicode code point";
  } else if (has("\\u' must be followed")) {
    what = "unexpected end of hex escape";
  } else if (has("forbidden character after backslash")) {
    what = "invalid escape";
  } else if (has("invalid number") || has("expected digit")) {
    what = "invalid number";
  } else if (has("expected ':'")) {
    what = "expected `:`";
  } else if (has("while parsing object key")) {
    what = "key must be a string";
  } else if (has("while parsing object")) {
    what = "expected `,` or `}`";
  } else if (has("while parsing array")) {
    what = "expected `,` or `]`";
  } else {
    what = "expected value";
  }
  return what + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\n\f\r") == std::string_view::npos; }

// The request threads. Idle threads wait in one epoll set for whichever comes first: a request waiting
// for a thread (counted in an event descriptor), or input to read. Standard input is watched one
// shot at a time, so the kernel wakes exactly one idle thread for it, and that thread has the reading
// turn until it watches the input again. The reader answers what needs no request thread and what
// waits on no app, and hands every tool call that has another complete line behind it to an idle
// thread, so a burst is counted as fast as it is read. The last one read it runs itself, after
// watching the input again: a request that came alone reaches the thread that runs it without a
// hand-off, and the next reader is woken only when input comes. Threads are started as needed and
// kept: at most one per request that may run, and one reading.
class Server {
 public:
  Server(const mcp::McpState& state, int output_fd, int input_fd)
      : state_(state), replies_(output_fd), input_(input_fd), input_fd_(input_fd) {}
  ~Server() {
    for (int fd : {events_, work_fd_})
      if (fd >= 0) ::close(fd);
  }

  std::error_code run() {
    events_ = ::epoll_create1(EPOLL_CLOEXEC);
    work_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    epoll_event work{EPOLLIN, {.u32 = WORK}};
    if (events_ < 0 || work_fd_ < 0 || ::epoll_ctl(events_, EPOLL_CTL_ADD, work_fd_, &work) != 0)
      return std::error_code(errno, std::generic_category());
    // An input that cannot be watched (a file, /dev/null, a closed descriptor) never makes a read
    // wait: its reader reads it through, handing every request on.
    epoll_event in{EPOLLIN | EPOLLONESHOT, {.u32 = INPUT}};
    watched_ = ::epoll_ctl(events_, EPOLL_CTL_ADD, input_fd_, &in) == 0;
    {
      std::lock_guard lock(m_);
      start_thread();
      if (!watched_) turn_open_ = true;
    }
    {
      std::unique_lock lock(m_);
      done_cv_.wait(lock, [&] { return input_done_; });
      // Nobody is left to wait for calls that hang: once none has finished for a while the app servers
      // stop, and the calls still running end with their errors instead of their full time limits.
      while (in_flight_.load() > 0) {
        const std::uint64_t seen = finished_;
        if (!done_cv_.wait_for(lock, END_GRACE, [&] { return in_flight_.load() == 0 || finished_ != seen; })) {
          lock.unlock();
          state_.stop_apps();
          break;
        }
      }
    }
    // Every thread ends once its request is done and its reply written.
    for (auto& t : threads_) t.join();
    return error_;
  }

 private:
  struct Accepted {
    mcp::Json request;
    std::size_t held;  // large request bytes it holds
  };
  static constexpr std::uint32_t WORK = 0, INPUT = 1;

  void serve() {
    while (true) {
      {
        std::unique_lock lock(m_);
        if (!ready_.empty()) {
          --idle_;
          Accepted a = std::move(ready_.front());
          ready_.pop_front();
          lock.unlock();
          finish(std::move(a));
          lock.lock();
          ++idle_;
          continue;
        }
        if (input_done_) return;
        if (turn_open_) {
          turn_open_ = false;
          lock.unlock();
          take_turn();
          continue;
        }
      }
      epoll_event e;
      const int n = ::epoll_wait(events_, &e, 1, -1);
      if (n <= 0) continue;
      if (e.data.u32 == WORK) {
        std::uint64_t one;
        (void)!::read(work_fd_, &one, sizeof one);
        continue;
      }
      {
        // Orders this thread's reading after the previous reader's.
        std::lock_guard lock(m_);
      }
      take_turn();
    }
  }

  // With the reading turn: reads the next request, runs it after passing the turn on, or ends the input.
  void take_turn() {
    {
      std::lock_guard lock(m_);
      --idle_;
    }
    auto a = read_next();
    if (!a) {
      std::uint64_t threads;
      {
        std::lock_guard lock(m_);
        input_done_ = true;
        ++idle_;
        threads = threads_.size();
      }
      // Every idle thread wakes, finds the input done and ends.
      (void)!::write(work_fd_, &threads, sizeof threads);
      done_cv_.notify_all();
      return;
    }
    {
      std::lock_guard lock(m_);
      // The next reader is at hand, besides the threads for the requests waiting, before this thread
      // goes off to run the request.
      make_available(ready_.size() + 1);
    }
    epoll_event in{EPOLLIN | EPOLLONESHOT, {.u32 = INPUT}};
    if (::epoll_ctl(events_, EPOLL_CTL_MOD, input_fd_, &in) != 0) {
      // Without the watch the turn passes through the lock: the next thread reads, waiting if need be.
      {
        std::lock_guard lock(m_);
        turn_open_ = true;
      }
      signal_work();
    }
    finish(std::move(*a));
    std::lock_guard lock(m_);
    ++idle_;
  }

  // With the reading turn: the next request this thread runs itself, after handing those with more
  // lines behind them to other threads. Nothing when the input ended or failed.
  std::optional<Accepted> read_next() {
    while (true) {
      auto a = accept();
      if (!a) return a;
      // What waits on no app is answered here, the turn kept: no thread is woken for it and the
      // input needs no new watch, so a client that asks one thing at a time meets one thread.
      if (!mcp::McpState::may_wait(a->request)) {
        finish(std::move(*a));
        continue;
      }
      if (watched_ && !input_.has_line()) return a;
      {
        std::lock_guard lock(m_);
        ready_.push_back(std::move(*a));
        make_available(ready_.size());
      }
      signal_work();
    }
  }

  // With m_ held: an idle thread for each of `needed`.
  void make_available(std::size_t needed) {
    if (idle_ < needed && threads_.size() < MAX_IN_FLIGHT + 1) start_thread();
  }

  void signal_work() {
    const std::uint64_t one = 1;
    (void)!::write(work_fd_, &one, sizeof one);
  }

  void finish(Accepted a) {
    state_.reply(a.request, [&](const std::string* reply) {
      // A large request's values go before its bytes are given back; a small one's after its reply.
      if (a.held > 0) a.request = nullptr;
      // The request is done before its reply leaves: a client that answers a reply with its next
      // request at once must find the place free.
      bool tell;
      {
        std::lock_guard lock(m_);
        large_bytes_ -= a.held;
        in_flight_.fetch_sub(1);
        ++finished_;
        // Only the end of the input, or a reader waiting for large requests to finish, waits on this.
        tell = a.held > 0 || input_done_;
      }
      if (tell) done_cv_.notify_all();
      if (reply) (void)replies_.write_line(*reply);
    });
  }

  // With the reading turn: reads until a request is accepted, answering what needs no request thread.
  // Nothing when the input ended or failed.
  std::optional<Accepted> accept() {
    while (true) {
      const auto got = input_.next(line_, MAX_REQUEST, error_);
      if (got == LineReader::Got::Error || got == LineReader::Got::End) return std::nullopt;
      if (got == LineReader::Got::Overlong) {
        if ((error_ = replies_.write(parse_error("request larger than 100663296 bytes")))) return std::nullopt;
        continue;
      }
      if (blank(line_)) continue;
      const std::size_t held = make_room(line_.size());
      auto value = tovrin_json::parse(line_, {.allow_duplicate_members = true, .max_depth = 128});
      LineReader::release(line_);
      std::error_code written;
      if (!value) {
        give_back(held);
        written = replies_.write(parse_error(describe(value.error())));
      } else if (!value->is_object()) {
        give_back(held);
        written = replies_.write(mcp::error_response(nullptr, -32600, "a request must be one JSON object"));
      } else if (in_flight_.fetch_add(1) >= MAX_IN_FLIGHT) {
        in_flight_.fetch_sub(1);
        give_back(held);
        if (auto id = value->find("id"); id != value->end())
          written = replies_.write(
              mcp::error_response(*id, -32000, "16 requests are already running; try again when one finishes"));
      } else {
        return Accepted{std::move(*value), held};
      }
      if ((error_ = written)) return std::nullopt;
    }
  }

  // Holds the reading back while the large requests running hold too many bytes; small requests never
  // wait. Returns the bytes the request holds (0 for a small one).
  std::size_t make_room(std::size_t bytes) {
    if (bytes <= SMALL_REQUEST) return 0;
    std::unique_lock lock(m_);
    done_cv_.wait(lock, [&] { return large_bytes_ == 0 || large_bytes_ + bytes <= LARGE_REQUEST_BYTES; });
    large_bytes_ += bytes;
    return bytes;
  }
  void give_back(std::size_t bytes) {
    if (bytes == 0) return;
    {
      std::lock_guard lock(m_);
      large_bytes_ -= bytes;
    }
    done_cv_.notify_all();
  }

  // With m_ held.
  void start_thread() {
    ++idle_;
    threads_.emplace_back([this] { serve(); });
  }

  const mcp::McpState& state_;
  Replies replies_;
  // Used only by the thread that has the reading turn: the input, its line buffer, how reading ended.
  LineReader input_;
  std::string line_;
  std::error_code error_;
  const int input_fd_;
  // Idle threads wait here: the input (one shot at a time) and the count of requests waiting.
  int events_ = -1, work_fd_ = -1;
  bool watched_ = false;
  // Under m_: requests waiting for a thread, idle threads, large request bytes, the end of input.
  std::mutex m_;
  std::condition_variable done_cv_;
  std::deque<Accepted> ready_;
  std::atomic<std::uint64_t> in_flight_{0};
  bool turn_open_ = false;  // the reading turn is free without the input's watch telling
  std::size_t idle_ = 0;
  std::size_t large_bytes_ = 0;
  std::uint64_t finished_ = 0;
  bool input_done_ = false;
  std::vector<std::thread> threads_;
};


}  // namespace

mcp::Json parse_error(std::string_view message) {
  return {{"error", {{"code", -32700}, {"message", message}}}, {"id", nullptr}, {"jsonrpc", "2.0"}};
}

std::error_code read_requests(const mcp::McpState& state, int output_fd, int input_fd) {
  return Server(state, output_fd, input_fd).run();
}

}  // namespace tovrin_ai_mcp::stdio
