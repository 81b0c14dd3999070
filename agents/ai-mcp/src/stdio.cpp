#include "tovrin_ai_mcp/stdio.hpp"

#include "tovrin_ai_mcp/child.hpp"
#include "tovrin_json/json.hpp"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tovrin_ai_mcp::stdio {

namespace {

// Reads lines of at most `cap` bytes from a descriptor through a buffer of its own.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Got { Line, Overlong, End, Error };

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
  std::error_code write(const mcp::Json& reply) {
    std::string out;
    out.reserve(128);
    out = apps::child::encode(reply);
    out += '\n';
    std::lock_guard lock(m_);
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::error_code(errno, std::generic_category());
      done += static_cast<std::size_t>(n);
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

}  // namespace

mcp::Json parse_error(std::string_view message) {
  return {{"error", {{"code", -32700}, {"message", message}}}, {"id", nullptr}, {"jsonrpc", "2.0"}};
}

std::error_code read_requests(const mcp::McpState& state, int output_fd, int input_fd) {
  LineReader input(input_fd);
  Replies replies(output_fd);
  std::atomic<std::uint64_t> in_flight{0};
  std::mutex done_m;
  std::condition_variable done_cv;
  std::error_code error;

  std::string line;
  while (true) {
    const auto got = input.next(line, MAX_REQUEST, error);
    if (got == LineReader::Got::Error || got == LineReader::Got::End) break;
    if (got == LineReader::Got::Overlong) {
      if ((error = replies.write(parse_error("request larger than 100663296 bytes")))) break;
      continue;
    }
    if (blank(line)) continue;
    auto value = tovrin_json::parse(line, {.allow_duplicate_members = true, .max_depth = 128});
    if (!value) {
      if ((error = replies.write(parse_error(describe(value.error()))))) break;
      continue;
    }
    if (!value->is_object()) {
      if ((error = replies.write(mcp::error_response(nullptr, -32600, "a request must be one JSON object")))) break;
      continue;
    }
    if (in_flight.fetch_add(1) >= MAX_IN_FLIGHT) {
      in_flight.fetch_sub(1);
      if (auto id = value->find("id"); id != value->end())
        if ((error = replies.write(mcp::error_response(
                 *id, -32000, "16 requests are already running; try again when one finishes"))))
          break;
      continue;
    }
    std::thread([&, request = std::move(*value)] {
      if (auto reply = state.handle(request)) (void)replies.write(*reply);
      std::lock_guard lock(done_m);
      in_flight.fetch_sub(1);
      done_cv.notify_all();
    }).detach();
  }
  std::unique_lock lock(done_m);
  done_cv.wait(lock, [&] { return in_flight.load() == 0; });
  return error;
}

}  // namespace tovrin_ai_mcp::stdio
