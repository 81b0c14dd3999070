#pragma once
// The MCP server side: one JSON-RPC request object in, an optional reply object out.

#include "hub.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_ai_mcp::mcp {

using Json = nlohmann::json;

Json error_response(Json id, std::int32_t code, std::string_view message);
Json initialize(const Json& request);

class McpState {
 public:
  explicit McpState(std::shared_ptr<apps::Hub> hub) : hub_(std::move(hub)) {}
  // Nothing means no reply is sent.
  std::optional<Json> handle(Json request) const;
  // Hands `send` the reply as the line it is written as (without its line feed), or null when
  // there is none. What the reply was made of goes only after `send` returned; the request is left
  // to the caller, without what the reply took from it.
  void reply(Json& request, const std::function<void(const std::string* line)>& send) const;
  // Whether answering may wait on an app: only a tool call may. Every other request is answered
  // from what the gateway holds.
  static bool may_wait(const Json& request);
  Json tools_list() const;
  std::expected<Json, Error> tools_call(Json& request) const;
  // The gateway is ending: the app servers stop now rather than when their calls time out.
  void stop_apps() const;

 private:
  std::shared_ptr<apps::Hub> hub_;
};

}  // namespace tovrin_ai_mcp::mcp
