#include "child.hpp"

#include "process.hpp"
#include "tovrin_json/json.hpp"
#include "tovrin_json/quick.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace tovrin_ai_mcp::apps::child {

// What a line is, read without building it: its top-level "id" (when a plain value) and "method",
// and how many values it holds. Only the answer to the caller's own request is ever built, so a line
// costs its text and no more, whatever it holds. A member given twice counts as its last value.
struct Envelope {
  bool has_id = false;
  bool has_method = false;
  std::optional<Json> id;             // none when the id is an array or object
  std::optional<std::string> method;  // when the method is a string
  std::uint64_t values = 0;
};

namespace {

constexpr std::size_t READ_CHUNK = 65536;
constexpr std::size_t MAX_DEPTH = 128;
// The reader thread reads again once callers have left the connection alone this long.
constexpr std::chrono::milliseconds QUIET{20};

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Lines that are not JSON are dropped without notice. The text goes as soon as its value stands.
std::optional<Json> parse(std::string&& line) {
  auto value = tovrin_json::parse(line, {.allow_duplicate_members = true, .max_depth = MAX_DEPTH});
  std::string().swap(line);
  if (!value) return std::nullopt;
  return std::move(*value);
}

class EnvelopeReader {
 public:
  using string_t = Json::string_t;

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(Json::number_integer_t v) { return scalar(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(v); }
  bool number_float(Json::number_float_t v, const string_t&) { return scalar(v); }
  bool string(string_t& v) {
    if (depth_ == 1 && member_ == Member::Method) out.method = v;
    return scalar(v);
  }
  bool binary(Json::binary_t&) { return scalar(nullptr); }
  bool start_object(std::size_t) {
    if (depth_ == 0) object = true;
    return open();
  }
  bool start_array(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
    if (depth_ != 1) return true;
    member_ = k == "id" ? Member::Id : k == "method" ? Member::Method : Member::Other;
    if (member_ == Member::Id) out.has_id = true, out.id.reset();
    if (member_ == Member::Method) out.has_method = true, out.method.reset();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  Envelope out;
  bool object = false;

 private:
  enum class Member { Other, Id, Method };
  // Only the top-level id is kept as a value.
  template <class V>
  bool scalar(const V& v) {
    ++out.values;
    if (depth_ == 1 && member_ == Member::Id) out.id = Json(v);
    return true;
  }
  bool open() {
    ++out.values;
    if (depth_ == 1 && member_ == Member::Method) out.method.reset();
    return ++depth_ <= MAX_DEPTH;
  }
  bool close() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
  Member member_ = Member::Other;
};

// Lines that are not JSON objects are dropped without notice.
std::optional<Envelope> envelope(std::string_view line) {
  if (EnvelopeReader quick; tovrin_json::quick_sax(line, quick)) {
    if (!quick.object) return std::nullopt;
    return std::move(quick.out);
  }
  EnvelopeReader reader;
  if (!Json::sax_parse(line.begin(), line.end(), &reader, nlohmann::json::input_format_t::json, true) || !reader.object)
    return std::nullopt;
  return std::move(reader.out);
}

bool is_list_changed(const Envelope& e) { return !e.has_id && e.method == "notifications/tools/list_changed"; }

}  // namespace

// The app's output. Reads happen under the lock, one chunk at a time without blocking, by the reader
// thread or by a caller waiting for an item; lines go into one queue in the order the app wrote them.
struct Conn::Inbox {
  enum class Recv { Item, Timeout, Closed };

  Inbox(int fd, std::size_t max_line)
      : fd(fd), wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), max_line(max_line),
        chunk(std::make_unique_for_overwrite<char[]>(READ_CHUNK)) {}
  ~Inbox() {
    ::close(fd);
    if (wake_fd >= 0) ::close(wake_fd);
  }

  // The reader thread: reads what the app writes between requests, while the queue has room. While a
  // caller uses the connection it reads itself, and the reader keeps away so that an answer wakes one
  // thread, not two.
  void run() {
    while (true) {
      {
        std::unique_lock lock(m);
        while (true) {
          if (gone || ended) {
            lock.unlock();
            sender_done();
            return;
          }
          if (items.size() >= INCOMING_CAPACITY || bytes >= INCOMING_BYTES) {
            room.wait(lock);
            continue;
          }
          // A caller reading for itself may wait for as long as its call lasts: the reader sleeps
          // until that caller leaves, not in timed turns.
          if (receiving) {
            parked = true;
            room.wait(lock);
            parked = false;
            continue;
          }
          const auto quiet_until = used + QUIET;
          if (std::chrono::steady_clock::now() >= quiet_until) break;
          room.wait_until(lock, quiet_until);
        }
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
        sender_done();
        return;
      }
      std::lock_guard lock(m);
      if (!receiving && !gone && !ended) pump();
    }
  }

  // Waits for the next item until the deadline (forever without one), reading the app's output itself.
  Recv receive(Incoming& out, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(m);
    receiving = true;
    struct Done {
      Inbox& in;
      ~Done() {
        in.receiving = false;
        in.used = std::chrono::steady_clock::now();
        if (in.parked) in.room.notify_all();
      }
    } done{*this};
    while (items.empty()) {
      if (senders == 0) return Recv::Closed;
      // Right after a request went out the pipe is empty: wait first, then read.
      if (!ended && maybe_more) pump();
      if (!items.empty()) break;
      int wait_ms = -1;
      if (deadline) {
        const auto left = *deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return Recv::Timeout;
        wait_ms = static_cast<int>(std::min<std::int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(left).count(), std::numeric_limits<int>::max()));
      }
      waiting = true;
      lock.unlock();
      pollfd p[2] = {{ended ? -1 : fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      ::poll(p, 2, wait_ms);
      if (p[1].revents != 0) {
        std::uint64_t n;
        (void)!::read(wake_fd, &n, sizeof n);
      }
      lock.lock();
      waiting = false;
      if (p[0].revents != 0) maybe_more = true;
    }
    return pop(out);
  }

  Recv try_receive(Incoming& out) {
    std::lock_guard lock(m);
    used = std::chrono::steady_clock::now();
    // What arrived within a millisecond of the last read is no news yet: an operation's repeated
    // looks cost one read, not one each.
    if (items.empty() && !ended && (maybe_more || used - last_read > std::chrono::milliseconds(1))) pump();
    if (items.empty()) return senders == 0 ? Recv::Closed : Recv::Timeout;
    return pop(out);
  }

  // From the writer thread.
  void push_closed(std::string reason) {
    std::lock_guard lock(m);
    if (gone) return;
    push(Closed{std::move(reason)}, 0);
  }

  void sender_done() {
    std::lock_guard lock(m);
    if (senders > 0) --senders;
    wake();
  }

  // The connection is gone: what waits is dropped and the reader stops.
  void close_receiver() {
    std::deque<std::pair<Incoming, std::size_t>> dropped;
    {
      std::lock_guard lock(m);
      gone = true;
      dropped.swap(items);
      bytes = 0;
      std::string().swap(line);
    }
    room.notify_all();
  }

  const int fd, wake_fd;
  const std::size_t max_line;

 private:
  // With the lock held: one read without blocking, its complete lines queued.
  void pump() {
    ssize_t n;
    do n = ::read(fd, chunk.get(), READ_CHUNK);
    while (n < 0 && errno == EINTR);
    last_read = std::chrono::steady_clock::now();
    maybe_more = n == static_cast<ssize_t>(READ_CHUNK);
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0) {
      end(fmt::format("reading from the app failed: {}", std::strerror(errno)));
      return;
    }
    if (n == 0) {
      // A last line without a line feed counts like any other.
      if (!too_large) take(std::move(line));
      end("the app closed its MCP connection");
      return;
    }
    std::string_view rest(chunk.get(), static_cast<std::size_t>(n));
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      const auto part = rest.substr(0, nl);
      if (!too_large && line.size() + part.size() > max_line) {
        too_large = true;
        std::string().swap(line);
      }
      if (nl == std::string_view::npos) {
        if (!too_large) grow(part);
        break;
      }
      rest.remove_prefix(nl + 1);
      if (too_large) {
        too_large = false;
        push(TooLarge{}, 0);
      } else if (line.empty()) {
        take(std::string(part));
      } else {
        grow(part);
        take(std::move(line));
        line = std::string();
      }
    }
  }

  // A long line's buffer grows as usual, but never past the longest line it may hold.
  void grow(std::string_view part) {
    const std::size_t need = line.size() + part.size();
    if (line.capacity() < need) line.reserve(std::min(std::max(2 * line.capacity(), need), max_line));
    line.append(part);
  }

  void take(std::string text) {
    const std::size_t size = text.size();
    if (!blank(text)) push(Message{std::move(text)}, size);
  }

  void end(std::string reason) {
    push(Closed{std::move(reason)}, 0);
    ended = true;
  }

  void push(Incoming item, std::size_t size) {
    items.emplace_back(std::move(item), size);
    bytes += size;
    wake();
  }

  void wake() {
    if (waiting) {
      const std::uint64_t one = 1;
      (void)!::write(wake_fd, &one, sizeof one);
    }
  }

  Recv pop(Incoming& out) {
    const bool full = items.size() >= INCOMING_CAPACITY || bytes >= INCOMING_BYTES;
    out = std::move(items.front().first);
    bytes -= items.front().second;
    items.pop_front();
    // Only a reader held back by a full queue needs to hear of the room.
    if (full) room.notify_one();
    return Recv::Item;
  }

  std::mutex m;
  std::condition_variable room;
  std::deque<std::pair<Incoming, std::size_t>> items;
  std::size_t bytes = 0;
  std::unique_ptr<char[]> chunk;
  std::string line;
  bool too_large = false;
  bool ended = false;      // the output ended; its Closed is queued
  bool gone = false;       // the connection was dropped
  bool waiting = false;    // a caller sleeps in receive
  bool receiving = false;  // a caller is in receive and reads for itself
  bool parked = false;     // the reader thread sleeps until that caller leaves
  bool maybe_more = true;  // the pipe may hold more than was read
  int senders = 2;         // the reader and the writer thread
  std::chrono::steady_clock::time_point used{};       // when a caller last looked
  std::chrono::steady_clock::time_point last_read{};  // when the pipe was last read
};

// The app's input: written at once by the caller when the pipe takes a whole line, else by the writer
// thread, in order.
struct Conn::Outgoing {
  explicit Outgoing(int fd) : fd(fd) {}
  ~Outgoing() { ::close(fd); }

  const int fd;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<std::string, std::size_t>> lines;  // a line and how much of it is written
  bool writing = false;  // the writer thread holds a line
  bool stopped = false;  // the writer thread ended on a write error
  bool closed = false;   // the connection is gone
};

namespace {

// Writes without blocking; false on a write error (errno tells which).
bool write_now(int fd, std::string_view line, std::size_t& done) {
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

template <class Outgoing, class Inbox>
void write_loop(std::shared_ptr<Outgoing> out, std::shared_ptr<Inbox> inbox) {
  while (true) {
    std::pair<std::string, std::size_t> line;
    {
      std::unique_lock lock(out->m);
      out->cv.wait(lock, [&] { return !out->lines.empty() || out->closed; });
      if (out->closed) break;
      line = std::move(out->lines.front());
      out->lines.pop_front();
      out->writing = true;
    }
    int error = 0;
    while (true) {
      if (!write_now(out->fd, line.first, line.second)) {
        error = errno;
        break;
      }
      if (line.second == line.first.size()) break;
      pollfd p{out->fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    }
    {
      std::lock_guard lock(out->m);
      out->writing = false;
      if (error != 0) {
        out->stopped = true;
        out->lines.clear();
      }
    }
    if (error != 0) {
      inbox->push_closed(fmt::format("writing to the app failed: {}", std::strerror(error)));
      break;
    }
  }
  inbox->sender_done();
}

}  // namespace

std::string encode(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

LineWriter::LineWriter(std::string& line)
    : line_(line),
      writer_(nlohmann::detail::output_adapter<char, std::string>(line), ' ', Json::error_handler_t::replace) {}

void LineWriter::value(const Json& value) { writer_.dump(value, false, false, 0); }

void LineWriter::string(std::string_view text) {
  // Printable ASCII other than the quote and the backslash is written as it is.
  const bool plain =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (!plain) return value(Json(text));
  line_ += '"';
  line_ += text;
  line_ += '"';
}

void LineWriter::number(std::uint64_t n) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  line_.append(digits, end);
}

Conn::Conn(int app_output, int app_input, std::size_t max_line)
    : inbox_(std::make_shared<Inbox>(app_output, max_line)), outgoing_(std::make_shared<Outgoing>(app_input)) {
  for (int fd : {app_output, app_input}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::thread([inbox = inbox_] { inbox->run(); }).detach();
  std::thread(write_loop<Outgoing, Inbox>, outgoing_, inbox_).detach();
}

Conn::~Conn() { end_app(); }

void Conn::end_app() {
  if (ended_) return;
  ended_ = true;
  if (process_) process::end(*process_);
  {
    std::lock_guard lock(outgoing_->m);
    outgoing_->closed = true;
    outgoing_->lines.clear();
  }
  outgoing_->cv.notify_all();
  // What the app sent and nobody will read is dropped, and the reader stops.
  inbox_->close_receiver();
}

std::expected<Json, Error> Conn::fail(Error why) {
  broken_ = why;
  // A connection that failed on its stream is never used again: its app ends now, not at the next call.
  end_app();
  return std::unexpected(std::move(why));
}

std::expected<void, Error> Conn::send(const Json& message) {
  std::string line = encode(message);
  line += '\n';
  return send_line(std::move(line));
}

std::expected<void, Error> Conn::send_line(std::string line) {
  Outgoing& out = *outgoing_;
  std::unique_lock lock(out.m);
  auto refuse = [&](const char* why) -> std::expected<void, Error> {
    broken_ = Error(ErrorKind::AppUnavailable, why);
    lock.unlock();
    end_app();
    return std::unexpected(*broken_);
  };
  if (out.stopped || out.closed) return refuse("writing to the app failed");
  if (out.lines.size() >= OUTGOING_CAPACITY) return refuse("writing to the app failed: it stopped reading");
  std::size_t done = 0;
  // The caller writes itself while nothing waits before this line; a write error is left to the
  // writer thread, which reports it in order with what the app said.
  if (out.lines.empty() && !out.writing && write_now(out.fd, line, done) && done == line.size()) return {};
  out.lines.emplace_back(std::move(line), done);
  lock.unlock();
  out.cv.notify_one();
  return {};
}

std::expected<void, Error> Conn::notify(std::string_view method, Json params) {
  return send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

std::expected<bool, Error> Conn::answer_app_request(const Json& message) {
  if (!message.is_object() || !message.contains("id") || !message.contains("method")) return false;
  const auto& method = message["method"];
  return answer(message["id"], method.is_string() && method.get_ref<const std::string&>() == "ping");
}

std::expected<bool, Error> Conn::answer(const Json& id, bool ping) {
  const Json reply = ping ? Json{{"id", id}, {"jsonrpc", "2.0"}, {"result", Json::object()}}
                          : Json{{"error", {{"code", -32601}, {"message", "not supported by the Tovrin gateway"}}},
                                 {"id", id},
                                 {"jsonrpc", "2.0"}};
  if (auto sent = send(reply); !sent) return std::unexpected(sent.error());
  return true;
}

std::expected<Json, Error> Conn::request(std::string_view method, Json params, std::chrono::nanoseconds timeout) {
  if (broken_) return std::unexpected(*broken_);
  std::string line;
  LineWriter out(line);
  const std::uint64_t id = request_head(out, method);
  out.value(params);
  out.raw("}\n");
  return exchange(id, method, std::move(line), timeout);
}

// Written member by member, in name order, as `encode` would write the whole request.
std::uint64_t Conn::request_head(LineWriter& out, std::string_view method) {
  const std::uint64_t id = next_id_;
  if (next_id_ != UINT64_MAX) ++next_id_;
  out.raw(R"({"id":)");
  out.number(id);
  out.raw(R"(,"jsonrpc":"2.0","method":)");
  out.string(method);
  out.raw(R"(,"params":)");
  return id;
}

std::expected<Json, Error> Conn::exchange(std::uint64_t id, std::string_view method, std::string line,
                                          std::chrono::nanoseconds timeout) {
  if (auto sent = send_line(std::move(line)); !sent) return std::unexpected(sent.error());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto timed_out = [&] {
    return fail({ErrorKind::Timeout, fmt::format("the app did not answer `{}` within {}s", method,
                                                 std::chrono::duration_cast<std::chrono::seconds>(timeout).count())});
  };
  while (true) {
    // Every turn, also while the app keeps talking: a flood must not hold the caller past its deadline.
    if (std::chrono::steady_clock::now() >= deadline) return timed_out();
    Incoming item;
    switch (inbox_->receive(item, deadline)) {
      case Inbox::Recv::Timeout: return timed_out();
      case Inbox::Recv::Closed: return fail({ErrorKind::AppUnavailable, "the app's MCP connection ended"});
      case Inbox::Recv::Item: break;
    }
    if (std::holds_alternative<TooLarge>(item))
      return fail({ErrorKind::AppUnavailable, "the app sent a message larger than 67108864 bytes"});
    if (auto* closed = std::get_if<Closed>(&item)) return fail({ErrorKind::AppUnavailable, std::move(closed->reason)});
    std::string& text = std::get<Message>(item).line;
    const auto env = envelope(text);
    if (!env) continue;
    if (env->has_id && env->has_method) {
      auto answered = answer_app(*env);
      if (!answered) return std::unexpected(answered.error());
      continue;
    }
    if (env->has_id) {
      const Json* rid = env->id ? &*env->id : nullptr;
      const bool ours = rid && ((rid->is_number_unsigned() && rid->get<std::uint64_t>() == id) ||
                                (rid->is_number_integer() && !rid->is_number_unsigned() && rid->get<std::int64_t>() >= 0 &&
                                 static_cast<std::uint64_t>(rid->get<std::int64_t>()) == id));
      if (!ours) continue;
      // The stream is sound, so the connection stays: only this answer is refused.
      if (env->values > MAX_ANSWER_VALUES)
        return std::unexpected(
            Error(ErrorKind::AppError,
                  fmt::format("the app's answer to `{}` holds more than {} values", method, MAX_ANSWER_VALUES)));
      auto value = parse(std::move(text));
      if (!value) continue;
      Json& v = *value;
      if (auto e = v.find("error"); e != v.end()) {
        if (e->is_object())
          if (auto m = e->find("message"); m != e->end() && m->is_string())
            return std::unexpected(Error(ErrorKind::AppError, std::move(m->get_ref<std::string&>())));
        return std::unexpected(Error(ErrorKind::AppError, "the app returned an error"));
      }
      auto r = v.find("result");
      return r != v.end() ? std::move(*r) : Json(nullptr);
    }
    if (is_list_changed(*env)) tools_changed_ = true;
  }
}

std::expected<bool, Error> Conn::answer_app(const Envelope& e) {
  // An id that is an array or object is no request id: such a line is not answered.
  if (!e.id) return false;
  return answer(*e.id, e.method == "ping");
}

std::expected<Json, Error> Conn::initialize() {
  Json params = {{"capabilities", Json::object()},
                 {"clientInfo", {{"name", "tovrin-ai-mcp"}, {"version", "0.1.0"}}},
                 {"protocolVersion", "2025-06-18"}};
  auto result = request("initialize", std::move(params), std::chrono::seconds(60));
  if (!result) return result;
  if (auto n = notify("notifications/initialized", Json::object()); !n) return std::unexpected(n.error());
  return result;
}

std::expected<std::vector<Json>, Error> Conn::list_tools() {
  std::vector<Json> tools;
  std::optional<std::string> cursor;
  for (int pages = 0;;) {
    Json params = Json::object();
    if (cursor) params["cursor"] = *cursor;
    auto result = request("tools/list", std::move(params), std::chrono::seconds(30));
    if (!result) return std::unexpected(result.error());
    cursor.reset();
    if (result->is_object()) {
      if (auto t = result->find("tools"); t != result->end() && t->is_array())
        for (auto& tool : *t)
          if (tool.is_object() && tool.contains("name") && tool["name"].is_string()) tools.push_back(std::move(tool));
      if (auto c = result->find("nextCursor"); c != result->end() && c->is_string()) cursor = c->get<std::string>();
    }
    if (!cursor) return tools;
    if (++pages == 64)
      return std::unexpected(Error(ErrorKind::AppError, "the app lists its tools in more than 64 pages"));
  }
}

std::expected<Json, Error> Conn::call_tool(std::string_view name, Json arguments, std::chrono::nanoseconds timeout) {
  if (broken_) return std::unexpected(*broken_);
  // The arguments are written straight into the line, not copied into a value around them first.
  std::string line;
  line.reserve(256);
  LineWriter out(line);
  const std::uint64_t id = request_head(out, "tools/call");
  out.raw(R"({"arguments":)");
  out.value(arguments);
  out.raw(R"(,"name":)");
  out.string(name);
  out.raw("}}\n");
  return exchange(id, "tools/call", std::move(line), timeout);
}

bool Conn::take_tools_changed() {
  // What the app sent meanwhile, in a bounded look: a flooding app cannot hold the caller here.
  for (std::size_t taken = 0; !ended_ && taken < 4 * INCOMING_CAPACITY; ++taken) {
    Incoming item;
    const auto r = inbox_->try_receive(item);
    if (r == Inbox::Recv::Timeout) break;
    if (r == Inbox::Recv::Closed) {
      if (!broken_) fail({ErrorKind::AppUnavailable, "the app's MCP connection ended"});
      break;
    }
    if (auto* closed = std::get_if<Closed>(&item)) {
      fail({ErrorKind::AppUnavailable, std::move(closed->reason)});
      break;
    }
    if (auto* m = std::get_if<Message>(&item)) {
      const auto e = envelope(m->line);
      std::string().swap(m->line);
      if (!e) continue;
      if (e->has_id && e->has_method) {
        (void)answer_app(*e);
        continue;
      }
      if (is_list_changed(*e)) tools_changed_ = true;
    }
  }
  return std::exchange(tools_changed_, false);
}

std::expected<std::unique_ptr<Conn>, Error> spawn(const tovrin_ai_agents::AppEntry& entry) {
  auto started = process::start(entry.command.string(), entry.args);
  if (!started)
    return std::unexpected(
        Error(ErrorKind::AppUnavailable, fmt::format("could not start {} ({}): {}", entry.name, entry.command.string(),
                                                     std::strerror(started.error()))));
  auto conn = std::make_unique<Conn>(started->output, started->input);
  conn->set_process(started->keeper);
  if (auto init = conn->initialize(); !init)
    return std::unexpected(Error(ErrorKind::AppUnavailable, fmt::format("{} did not start its MCP server: {}",
                                                                        entry.name, init.error().message())));
  return conn;
}

void kill_all_children() { process::stop_all(); }

}  // namespace tovrin_ai_mcp::apps::child
