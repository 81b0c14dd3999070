#include "tovrin_ai_mcp/child.hpp"

#include "tovrin_json/json.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tovrin_ai_mcp::apps::child {

namespace {

std::mutex& children_mutex() {
  static std::mutex m;
  return m;
}
std::set<pid_t>& children() {
  static std::set<pid_t> s;
  return s;
}

bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void deliver_line(std::string& line, channel::Queue<Incoming>& incoming, bool& stop) {
  if (blank(line)) return;
  auto value = tovrin_json::parse(line, {.allow_duplicate_members = true, .max_depth = 128});
  // Lines that are not JSON are dropped without notice.
  if (value && !incoming.send(Message{std::move(*value)})) stop = true;
}

void read_loop(int fd, std::size_t max_line, std::shared_ptr<channel::Queue<Incoming>> incoming) {
  std::string line;
  bool too_large = false, stop = false;
  char buf[8192];
  while (!stop) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      incoming->send(Closed{fmt::format("reading from the app failed: {}", std::strerror(errno))});
      break;
    }
    if (n == 0) {
      if (!too_large) deliver_line(line, *incoming, stop);
      if (!stop) incoming->send(Closed{"the app closed its MCP connection"});
      break;
    }
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty() && !stop) {
      const auto nl = chunk.find('\n');
      const auto part = chunk.substr(0, nl);
      if (!too_large && line.size() + part.size() > max_line) {
        too_large = true;
        line.clear();
        line.shrink_to_fit();
      }
      if (!too_large) line.append(part);
      if (nl == std::string_view::npos) break;
      chunk.remove_prefix(nl + 1);
      if (too_large) {
        if (!incoming->send(TooLarge{})) stop = true;
      } else {
        deliver_line(line, *incoming, stop);
      }
      line.clear();
      too_large = false;
    }
  }
  ::close(fd);
  incoming->sender_done();
}

void write_loop(int fd, std::shared_ptr<channel::Queue<std::string>> outgoing,
                std::shared_ptr<channel::Queue<Incoming>> incoming) {
  std::string line;
  while (outgoing->receive(line) == channel::Recv::Item) {
    std::size_t done = 0;
    int err = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (done < line.size()) {
      outgoing->receiver_done();
      incoming->send(Closed{fmt::format("writing to the app failed: {}", std::strerror(err))});
      break;
    }
  }
  outgoing->receiver_done();
  ::close(fd);
  incoming->sender_done();
}

}  // namespace

std::string encode(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Conn::Conn(int app_output, int app_input, std::size_t max_line)
    : outgoing_(std::make_shared<channel::Queue<std::string>>(OUTGOING_CAPACITY, 1)),
      incoming_(std::make_shared<channel::Queue<Incoming>>(INCOMING_CAPACITY, 2)) {
  std::thread(read_loop, app_output, max_line, incoming_).detach();
  std::thread(write_loop, app_input, outgoing_, incoming_).detach();
}

Conn::~Conn() {
  if (process_) {
    ::kill(*process_, SIGKILL);
    int status = 0;
    while (::waitpid(*process_, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(children_mutex());
    children().erase(*process_);
  }
  outgoing_->sender_done();
  incoming_->receiver_done();
}

std::expected<void, std::string> Conn::send(const Json& message) {
  std::string line = encode(message);
  line += '\n';
  switch (outgoing_->try_send(std::move(line))) {
    case channel::Queue<std::string>::TrySend::Sent: return {};
    case channel::Queue<std::string>::TrySend::Full: broken_ = "writing to the app failed: it stopped reading"; break;
    case channel::Queue<std::string>::TrySend::Closed: broken_ = "writing to the app failed"; break;
  }
  return std::unexpected(*broken_);
}

std::expected<void, std::string> Conn::notify(std::string_view method, Json params) {
  return send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

std::expected<bool, std::string> Conn::answer_app_request(const Json& message) {
  if (!message.is_object() || !message.contains("id") || !message.contains("method")) return false;
  const auto& method = message["method"];
  Json answer = method.is_string() && method.get_ref<const std::string&>() == "ping"
                    ? Json{{"id", message["id"]}, {"jsonrpc", "2.0"}, {"result", Json::object()}}
                    : Json{{"error", {{"code", -32601}, {"message", "not supported by the Tovrin gateway"}}},
                           {"id", message["id"]},
                           {"jsonrpc", "2.0"}};
  if (auto sent = send(answer); !sent) return std::unexpected(sent.error());
  return true;
}

namespace {
bool is_list_changed(const Json& v) {
  return v.is_object() && !v.contains("id") && v.contains("method") && v["method"].is_string() &&
         v["method"].get_ref<const std::string&>() == "notifications/tools/list_changed";
}
}  // namespace

std::expected<Json, std::string> Conn::request(std::string_view method, Json params, std::chrono::nanoseconds timeout) {
  if (broken_) return std::unexpected(*broken_);
  const std::uint64_t id = next_id_;
  if (next_id_ != UINT64_MAX) ++next_id_;
  if (auto sent = send(Json{{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}); !sent)
    return std::unexpected(sent.error());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto fail = [&](std::string why) {
    broken_ = why;
    return std::unexpected(std::move(why));
  };
  while (true) {
    Incoming item;
    switch (incoming_->receive(item, deadline)) {
      case channel::Recv::Timeout:
        return fail(fmt::format("the app did not answer `{}` within {}s", method,
                                std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
      case channel::Recv::Closed: return fail("the app's MCP connection ended");
      case channel::Recv::Item: break;
    }
    if (std::holds_alternative<TooLarge>(item)) return fail("the app sent a message larger than 67108864 bytes");
    if (auto* closed = std::get_if<Closed>(&item)) return fail(closed->reason);
    const Json& v = std::get<Message>(item).value;
    auto answered = answer_app_request(v);
    if (!answered) return std::unexpected(answered.error());
    if (*answered || !v.is_object()) continue;
    if (v.contains("id")) {
      const auto& rid = v["id"];
      const bool ours = (rid.is_number_unsigned() && rid.get<std::uint64_t>() == id) ||
                        (rid.is_number_integer() && !rid.is_number_unsigned() && rid.get<std::int64_t>() >= 0 &&
                         static_cast<std::uint64_t>(rid.get<std::int64_t>()) == id);
      if (!ours) continue;
      if (v.contains("error")) {
        const auto& e = v["error"];
        if (e.is_object() && e.contains("message") && e["message"].is_string())
          return std::unexpected(e["message"].get<std::string>());
        return std::unexpected(std::string("the app returned an error"));
      }
      return v.contains("result") ? v["result"] : Json(nullptr);
    }
    if (is_list_changed(v)) tools_changed_ = true;
  }
}

std::expected<Json, std::string> Conn::initialize() {
  Json params = {{"capabilities", Json::object()},
                 {"clientInfo", {{"name", "tovrin-ai-mcp"}, {"version", "0.1.0"}}},
                 {"protocolVersion", "2025-06-18"}};
  auto result = request("initialize", std::move(params), std::chrono::seconds(60));
  if (!result) return result;
  if (auto n = notify("notifications/initialized", Json::object()); !n) return std::unexpected(n.error());
  return result;
}

std::expected<std::vector<Json>, std::string> Conn::list_tools() {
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
    if (++pages == 64) return std::unexpected(std::string("the app lists its tools in more than 64 pages"));
  }
}

std::expected<Json, std::string> Conn::call_tool(std::string_view name, const Json& arguments,
                                                 std::chrono::nanoseconds timeout) {
  return request("tools/call", Json{{"arguments", arguments}, {"name", name}}, timeout);
}

bool Conn::take_tools_changed() {
  while (true) {
    Incoming item;
    const auto r = incoming_->try_receive(item);
    if (r == channel::Recv::Timeout) break;
    if (r == channel::Recv::Closed) {
      if (!broken_) broken_ = "the app's MCP connection ended";
      break;
    }
    if (auto* closed = std::get_if<Closed>(&item)) {
      broken_ = closed->reason;
      break;
    }
    if (auto* m = std::get_if<Message>(&item)) {
      auto answered = answer_app_request(m->value);
      if (answered && !*answered && is_list_changed(m->value)) tools_changed_ = true;
    }
  }
  return std::exchange(tools_changed_, false);
}

std::expected<std::unique_ptr<Conn>, std::string> spawn(const tovrin_ai_agents::AppEntry& entry) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0)
    return std::unexpected(fmt::format("could not start {} ({}): {}", entry.name, entry.command.string(), std::strerror(errno)));
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(in[0]);
    ::close(in[1]);
    return std::unexpected(fmt::format("could not start {} ({}): {}", entry.name, entry.command.string(), std::strerror(err)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text = {entry.command.string()};
  argv_text.insert(argv_text.end(), entry.args.begin(), entry.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc;
  {
    // Registered under the lock so a stop request cannot miss a child being born.
    std::lock_guard lock(children_mutex());
    rc = posix_spawn(&pid, argv_text[0].c_str(), &actions, &attr, argv.data(), environ);
    if (rc == 0) children().insert(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return std::unexpected(fmt::format("could not start {} ({}): {}", entry.name, entry.command.string(), std::strerror(rc)));
  }
  auto conn = std::make_unique<Conn>(out[0], in[1]);
  conn->set_process(pid);
  if (auto init = conn->initialize(); !init)
    return std::unexpected(fmt::format("{} did not start its MCP server: {}", entry.name, init.error()));
  return conn;
}

void kill_all_children() {
  std::lock_guard lock(children_mutex());
  for (pid_t pid : children()) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children().clear();
}

}  // namespace tovrin_ai_mcp::apps::child
