#pragma once
// The gateway's client side of one suite app's MCP server, started as a child process and spoken
// to in newline-delimited JSON-RPC over its standard input and output.

#include "tovrin_ai_agents/registry.hpp"
#include "tovrin_ai_mcp/channel.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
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
inline constexpr std::size_t INCOMING_CAPACITY = 256;
inline constexpr std::size_t OUTGOING_CAPACITY = 64;

struct Message {
  Json value;
};
struct TooLarge {};
struct Closed {
  std::string reason;
};
using Incoming = std::variant<Message, TooLarge, Closed>;

class Conn {
 public:
  // Takes ownership of both descriptors: the app's output (read) and input (write).
  Conn(int app_output, int app_input, std::size_t max_line = MAX_LINE);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  std::expected<Json, std::string> initialize();
  std::expected<std::vector<Json>, std::string> list_tools();
  std::expected<Json, std::string> call_tool(std::string_view name, const Json& arguments,
                                            std::chrono::nanoseconds timeout);
  std::expected<Json, std::string> request(std::string_view method, Json params, std::chrono::nanoseconds timeout);
  std::expected<void, std::string> notify(std::string_view method, Json params);
  std::expected<void, std::string> send(const Json& message);
  std::expected<bool, std::string> answer_app_request(const Json& message);
  bool take_tools_changed();

  const std::optional<std::string>& broken() const { return broken_; }
  void set_process(pid_t pid) { process_ = pid; }

 private:
  std::shared_ptr<channel::Queue<std::string>> outgoing_;
  std::shared_ptr<channel::Queue<Incoming>> incoming_;
  std::optional<std::string> broken_;
  std::optional<pid_t> process_;
  std::uint64_t next_id_ = 1;
  bool tools_changed_ = false;
};

// Starts the app's MCP server and completes the handshake.
std::expected<std::unique_ptr<Conn>, std::string> spawn(const tovrin_ai_agents::AppEntry& entry);

// Writes compact JSON with members in name order; invalid UTF-8 is replaced rather than refused.
std::string encode(const Json& value);

// Children started by spawn that still run; the gateway ends them when it is asked to stop.
void kill_all_children();

}  // namespace tovrin_ai_mcp::apps::child
