/*
 * Checks a JSON-RPC request's envelope, then answers by method, from fixed data or through the
 * shared hub, the only member state. `handle` builds the reply as a value; `reply` gives it to a
 * callback as text, writing ping, tool list and tool call answers directly and leaving the rest to
 * `handle`. Both go through `envelope` and `tools_call`, so they refuse the same requests.
 */
#include "mcp.hpp"

#include "child.hpp"
#include "tools.hpp"

#include <fmt/format.h>

namespace tovrin_ai_mcp::mcp {

Json error_response(Json id, std::int32_t code, std::string_view message) {
  return {{"error", {{"code", code}, {"message", message}}}, {"id", std::move(id)}, {"jsonrpc", "2.0"}};
}

Json initialize(const Json& request) {
  // The reply names a version from the two below: `2025-11-25` is echoed back, while any other
  // value, a missing one or malformed `params` gets this default instead of an error.
  std::string version = "2025-06-18";
  if (auto p = request.find("params"); p != request.end() && p->is_object())
    if (auto v = p->find("protocolVersion"); v != p->end() && v->is_string())
      if (*v == "2025-06-18" || *v == "2025-11-25") version = v->get<std::string>();
  return {{"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"instructions",
           "Tovrin apps (Lumetto, Cinvara, Scribbo, ...). Start with tovrin_list_apps, find a tool with "
           "tovrin_find_tools, read its parameters with tovrin_describe_tool, run it with tovrin_call_tool."},
          {"protocolVersion", version},
          {"serverInfo", {{"name", "tovrin-ai-mcp"}, {"version", "0.1.0"}}}};
}

Json McpState::tools_list() const { return {{"tools", apps::tools::definitions()}}; }

std::expected<Json, Error> McpState::tools_call(Json& request) const {
  auto p = request.find("params");
  if (p == request.end() || !p->is_object())
    return std::unexpected(Error(ErrorKind::InvalidParams, "`params` must be an object"));
  auto name = p->find("name");
  if (name == p->end() || !name->is_string())
    return std::unexpected(Error(ErrorKind::InvalidParams, "`params.name` must be a string"));
  // Absent arguments reach the tool as an empty object; a present value of another type, even
  // null, is passed on as it is.
  Json arguments = Json::object();
  // Moved, not copied: a request may carry up to 96 MiB of arguments.
  if (auto a = p->find("arguments"); a != p->end()) arguments = std::move(*a);
  // Refers into the request, which still holds the name because only `arguments` was moved out;
  // the error below needs it after the call.
  const auto& n = name->get_ref<const std::string&>();
  if (auto result = apps::tools::call(*hub_, n, std::move(arguments))) return std::move(*result);
  return std::unexpected(Error(ErrorKind::InvalidParams, fmt::format("unknown tool `{}`", n)));
}

namespace {

// A request's envelope: its id (null for a notification) and method, or the reply that refuses it.
struct Envelope {
  Json id;
  // Points into the request, so it must not be used once the request's `method` is moved or
  // changed.
  std::string_view method;
  bool notification;
};

std::expected<Envelope, Json> envelope(const Json& request) {
  const auto id_it = request.find("id");
  // Only a missing id makes a notification; an explicit null is refused as invalid.
  const bool notification = id_it == request.end();
  bool valid = true;
  // Stays null unless the id is usable, so a refusal can still carry it: id 7 with version "1.0"
  // is refused under 7, id true under null.
  Json id = nullptr;
  if (!notification) {
    if (id_it->is_number() || id_it->is_string())
      id = *id_it;
    else
      valid = false;
  }
  const auto method_it = request.find("method");
  const bool has_method = method_it != request.end() && method_it->is_string();
  const auto version = request.find("jsonrpc");
  if (version == request.end() || !version->is_string() || *version != "2.0") valid = false;
  if (!valid || !has_method) return std::unexpected(error_response(std::move(id), -32600, "Invalid Request"));
  return Envelope{std::move(id), method_it->get_ref<const std::string&>(), notification};
}

}  // namespace

std::optional<Json> McpState::handle(Json request) const {
  auto call = envelope(request);
  if (!call) return std::move(call.error());
  // Comes before the dispatch, so a `tools/call` notification runs no tool.
  if (call->notification) return std::nullopt;
  Json& id = call->id;
  const std::string_view method = call->method;
  Json result;
  if (method == "initialize") {
    result = initialize(request);
  } else if (method == "ping") {
    result = Json::object();
  } else if (method == "tools/list") {
    result = tools_list();
  } else if (method == "tools/call") {
    auto r = tools_call(request);
    if (!r) return error_response(std::move(id), code(r.error().kind), r.error().message());
    result = std::move(*r);
  } else {
    return error_response(std::move(id), -32601, fmt::format("unknown method `{}`", method));
  }
  return Json{{"id", std::move(id)}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

void McpState::reply(Json& request, const std::function<void(const std::string*)>& send) const {
  // The answers to ping and tools/list never change: serialised once, they are set into each reply.
  if (auto call = envelope(request); call && !call->notification) {
    // Built on the first valid request that has an id, whatever its method; concurrent first
    // callers wait for this one initialisation.
    static const std::string tools = apps::child::encode(tools_list());
    const std::string* fixed = call->method == "tools/list" ? &tools : nullptr;
    static const std::string empty = "{}";
    if (call->method == "ping") fixed = &empty;
    if (fixed) {
      // Encoding the id keeps a string's quotes: a ping with id "a" gives
      // {"id":"a","jsonrpc":"2.0","result":{}}.
      const std::string line =
          R"({"id":)" + apps::child::encode(call->id) + R"(,"jsonrpc":"2.0","result":)" + *fixed + "}";
      return send(&line);
    }
    // A tool's result is written straight into the reply line, members in name order as `handle`'s
    // reply would be written, without moving it into a reply value first; it goes after the line left.
    if (call->method == "tools/call") {
      auto r = tools_call(request);
      if (!r) {
        const std::string line =
            apps::child::encode(error_response(std::move(call->id), code(r.error().kind), r.error().message()));
        return send(&line);
      }
      std::string line;
      line.reserve(256);
      apps::child::LineWriter out(line);
      out.raw(R"({"id":)");
      out.value(call->id);
      out.raw(R"(,"jsonrpc":"2.0","result":)");
      out.value(*r);
      out.raw("}");
      return send(&line);
    }
  }
  const auto reply = handle(std::move(request));
  // `send` must run even without a reply: the request threads count the request as finished inside
  // it.
  if (!reply) return send(nullptr);
  const std::string line = apps::child::encode(*reply);
  send(&line);
}

// Judges by the method alone, so a `tools/call` notification counts as well; a missing or
// non-string method gives false.
bool McpState::may_wait(const Json& request) {
  const auto method = request.find("method");
  return method != request.end() && *method == "tools/call";
}

void McpState::stop_apps() const { hub_->stop_apps(); }

}  // namespace tovrin_ai_mcp::mcp
