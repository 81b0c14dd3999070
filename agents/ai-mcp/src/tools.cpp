#include "tovrin_ai_mcp/tools.hpp"

#include "tovrin_ai_mcp/child.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_ai_mcp::apps::tools {

namespace {

Json tool(const char* name, const char* description, Json properties, Json required, Json annotations) {
  Json schema = {{"type", "object"}, {"properties", std::move(properties)}};
  if (!required.is_null()) schema["required"] = std::move(required);
  return {{"name", name}, {"description", description}, {"inputSchema", std::move(schema)},
          {"annotations", std::move(annotations)}};
}

bool has_non_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto d = tovrin_utf8::decode(s, i);
    if (!d.ok || !u_isUWhiteSpace(static_cast<UChar32>(d.value))) return true;
    i += d.length;
  }
  return false;
}

std::expected<std::string, std::string> required_text(const Json& args, const char* member) {
  if (args.is_object()) {
    auto it = args.find(member);
    if (it != args.end() && it->is_string() && has_non_space(it->get_ref<const std::string&>()))
      return it->get<std::string>();
  }
  return std::unexpected(fmt::format("`{}` is required and must be a string", member));
}

const Json* member(const Json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

Json definitions() {
  return Json::array({
      tool("tovrin_list_apps", "List the Tovrin apps (Lumetto, Cinvara, Scribbo, ...) you can use here. Start here.",
           Json::object(), nullptr, {{"readOnlyHint", true}}),
      tool("tovrin_find_tools",
           "Find an app's tools by a few words (\"blur\", \"new layer\", \"export pdf\"). Returns names and one-line "
           "summaries; get a tool's parameters with tovrin_describe_tool. Pass app to search one app (faster).",
           {{"query", {{"type", "string"}, {"description", "A few words; empty lists the app's tools."}}},
            {"app", {{"type", "string"}, {"description", "App id from tovrin_list_apps, e.g. lumetto."}}},
            {"limit", {{"type", "integer"}, {"minimum", 1}, {"maximum", 50}, {"default", 20}}}},
           {"query"}, {{"readOnlyHint", true}}),
      tool("tovrin_describe_tool", "One app tool's full definition, with its input schema.",
           {{"app", {{"type", "string"}}}, {"tool", {{"type", "string"}}}}, {"app", "tool"}, {{"readOnlyHint", true}}),
      tool("tovrin_call_tool",
           "Run one app tool with its arguments. Returns the app's own result. A call that passes timeoutSeconds stops "
           "the app's server, losing unsaved work in a session without a window.",
           {{"app", {{"type", "string"}}},
            {"tool", {{"type", "string"}}},
            {"arguments", {{"type", "object"}, {"description", "As the tool's input schema says."}}},
            {"timeoutSeconds", {{"type", "integer"}, {"minimum", 1}, {"maximum", 3600}}}},
           {"app", "tool"}, {{"readOnlyHint", false}, {"destructiveHint", true}}),
  });
}

Json text_result(const Json& value) {
  return {{"content", Json::array({{{"text", value.dump(2, ' ', false, Json::error_handler_t::replace)},
                                    {"type", "text"}}})}};
}

Json error_result(std::string_view message) {
  return {{"content", Json::array({{{"text", message}, {"type", "text"}}})}, {"isError", true}};
}

std::expected<std::string, std::string> str_arg(const Json& arguments) { return required_text(arguments, "tool"); }

std::expected<Json, std::string> find(Hub& hub, const Json& args) {
  std::string query;
  if (const Json* q = member(args, "query")) {
    if (!q->is_string()) return std::unexpected(std::string("`query` must be a string"));
    query = q->get<std::string>();
  }
  std::optional<std::string> app;
  if (const Json* a = member(args, "app")) {
    if (!a->is_string()) return std::unexpected(std::string("`app` must be a string"));
    if (has_non_space(a->get_ref<const std::string&>())) app = a->get<std::string>();
  }
  std::uint64_t limit = 20;
  if (const Json* l = member(args, "limit")) {
    if (!l->is_number_unsigned()) return std::unexpected(std::string("`limit` must be a positive whole number"));
    limit = l->get<std::uint64_t>();
  }
  auto found = hub.find_tools(query, app, limit);
  if (!found) return std::unexpected(std::move(found.error()));
  return text_result(*found);
}

std::optional<Json> call(Hub& hub, std::string_view name, Json args) {
  if (name != "tovrin_list_apps" && name != "tovrin_find_tools" && name != "tovrin_describe_tool" &&
      name != "tovrin_call_tool")
    return std::nullopt;
  if (auto on = hub.check_switch(); !on) return error_result(on.error());
  if (name == "tovrin_list_apps") return text_result(hub.list_apps());
  if (name == "tovrin_find_tools") {
    auto r = find(hub, args);
    return r ? *r : error_result(r.error());
  }
  auto app = required_text(args, "app");
  if (!app) return error_result(app.error());
  auto tool = str_arg(args);
  if (!tool) return error_result(tool.error());
  if (name == "tovrin_describe_tool") {
    auto r = hub.describe_tool(*app, *tool);
    return r ? text_result(*r) : error_result(r.error());
  }
  Json arguments = Json::object();
  if (const Json* a = member(args, "arguments")) {
    if (!a->is_object()) return error_result("`arguments` must be an object");
    arguments = std::move(args["arguments"]);
  }
  std::uint64_t seconds = 600;
  if (const Json* t = member(args, "timeoutSeconds")) {
    if (!t->is_number_unsigned() || t->get<std::uint64_t>() < 1)
      return error_result("`timeoutSeconds` must be a whole number of seconds, at least 1");
    seconds = std::min<std::uint64_t>(t->get<std::uint64_t>(), 3600);
  }
  auto r = hub.call_tool(*app, *tool, std::move(arguments), std::chrono::seconds(seconds));
  if (!r) return error_result(r.error());
  return std::move(*r);
}

}  // namespace tovrin_ai_mcp::apps::tools
