#pragma once
// The gateway's client side of one suite app's MCP server, started as a child process and spoken
// to in newline-delimited JSON-RPC over its standard input and output.
//
// The app's output is read by whichever thread waits for it: the caller while a request waits, so an
// answer reaches it without a hand-off, else the reader thread, which queues lines (bounded in lines
// and bytes) for the next request. Lines to the app are written by the caller when the pipe takes them
// at once; only what the pipe cannot take goes to the writer thread, so an app that stops reading never
// blocks the caller.

#include "tovrin_ai_agents/registry.hpp"
#include "error.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace tovrin_ai_mcp::apps::child {

using Json = nlohmann::json;

inline constexpr std::size_t MAX_LINE = 67'108'864;
// Values (scalars, arrays and objects) an answer to the gateway's own request may hold. Every other
// line is read for its id and method only, without building it.
inline constexpr std::uint64_t MAX_ANSWER_VALUES = 1'048'576;
inline constexpr std::size_t INCOMING_CAPACITY = 256;
// Bytes of lines the reader queues before it leaves the rest in the app's pipe (a longer line passes alone).
inline constexpr std::size_t INCOMING_BYTES = 16 << 20;
// Lines that may wait for an app that does not read, besides the one being written.
inline constexpr std::size_t OUTGOING_CAPACITY = 64;

// One line as the app wrote it, parsed by the caller that takes it.
struct Message {
  std::string line;
};
struct TooLarge {};
struct Closed {
  std::string reason;
};
using Incoming = std::variant<Message, TooLarge, Closed>;
struct Envelope;

// Writes compact JSON with members in name order; invalid UTF-8 is replaced rather than refused.
std::string encode(const Json& value);

// Appends to one line, written as `encode` writes, values and the text between them. One writer
// serves the whole line: each costs an allocation and a look at the locale.
class LineWriter {
 public:
  explicit LineWriter(std::string& line);
  void raw(std::string_view text) { line_ += text; }
  void value(const Json& value);
  // A JSON string, without making a value of it first.
  void string(std::string_view text);
  void number(std::uint64_t n);

 private:
  std::string& line_;
  nlohmann::detail::serializer<Json> writer_;
};

class Conn {
 public:
  // Takes ownership of both descriptors: the app's output (read) and input (write).
  Conn(int app_output, int app_input, std::size_t max_line = MAX_LINE);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  std::expected<Json, Error> initialize();
  std::expected<std::vector<Json>, Error> list_tools();
  std::expected<Json, Error> call_tool(std::string_view name, Json arguments, std::chrono::nanoseconds timeout);
  std::expected<Json, Error> request(std::string_view method, Json params, std::chrono::nanoseconds timeout);
  std::expected<void, Error> notify(std::string_view method, Json params);
  std::expected<void, Error> send(const Json& message);
  std::expected<bool, Error> answer_app_request(const Json& message);
  // Answers a request of the app's own: "ping" with an empty result, anything else as not supported.
  std::expected<bool, Error> answer(const Json& id, bool ping);
  bool take_tools_changed();

  const std::optional<Error>& broken() const { return broken_; }
  // The app's keeper (see process.hpp): the app ends with the connection, or as soon as it breaks.
  void set_process(pid_t keeper) { process_ = keeper; }

 private:
  struct Inbox;
  struct Outgoing;
  std::expected<bool, Error> answer_app(const Envelope& e);
  std::expected<Json, Error> fail(Error why);
  // Starts a request line up to its params; returns its id.
  std::uint64_t request_head(LineWriter& out, std::string_view method);
  // Sends one request line and waits for its answer.
  std::expected<Json, Error> exchange(std::uint64_t id, std::string_view method, std::string line,
                                      std::chrono::nanoseconds timeout);
  std::expected<void, Error> send_line(std::string line);
  // Ends the app's process group and lets both threads go; the connection stays broken.
  void end_app();

  std::shared_ptr<Inbox> inbox_;
  std::shared_ptr<Outgoing> outgoing_;
  std::optional<Error> broken_;
  std::optional<pid_t> process_;
  bool ended_ = false;
  std::uint64_t next_id_ = 1;
  bool tools_changed_ = false;
};

// Starts the app's MCP server and completes the handshake.
std::expected<std::unique_ptr<Conn>, Error> spawn(const tovrin_ai_agents::AppEntry& entry);

// Ends every app server still running and refuses to start more; the gateway is stopping.
void kill_all_children();

}  // namespace tovrin_ai_mcp::apps::child
