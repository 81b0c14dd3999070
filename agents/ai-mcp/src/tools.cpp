/*
 * Turns a tool call from the client into a call on the Hub, and the Hub's answer into an MCP
 * result. One table holds what the client is told of each tool and the function that runs it;
 * `definitions` lists that table and `call` searches it, so what is listed and what can run stay
 * the same set. `call` asks the Hub's switch first, then the run function checks its arguments.
 * Once a name is known, a failure comes back as a result marked `isError`, with the reason as its
 * text. No state is kept here between calls.
 */
#include "tools.hpp"

#include "child.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <unicode/uchar.h>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_ai_mcp::apps::tools {

namespace {

// Steps by the decoded length, so wide spaces such as U+3000 count as space too. Bytes that do not
// decode count as content and end the scan with true; an empty string gives false.
bool has_non_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto d = tovrin_utf8::decode(s, i);
    if (!d.ok || !u_isUWhiteSpace(static_cast<UChar32>(d.value))) return true;
    i += d.length;
  }
  return false;
}

Error bad_argument(std::string sentence) { return {ErrorKind::InvalidParams, std::move(sentence)}; }

// A missing member, one that is not a string and one that is blank all give the same error. The
// text is returned as it came, with its outer spaces kept.
std::expected<std::string, Error> required_text(const Json& args, const char* member) {
  if (args.is_object()) {
    auto it = args.find(member);
    if (it != args.end() && it->is_string() && has_non_space(it->get_ref<const std::string&>()))
      return it->get<std::string>();
  }
  return std::unexpected(bad_argument(fmt::format("`{}` is required and must be a string", member)));
}

// An explicit null reads as absent, so `{"limit": null}` takes the default. The pointer leads into
// `args` and holds only while that object keeps the member.
const Json* member(const Json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

Json run_list_apps(Hub& hub, Json&) { return text_result(hub.list_apps()); }

Json run_find_tools(Hub& hub, Json& args) {
  auto r = find(hub, args);
  return r ? std::move(*r) : error_result(r.error().message());
}

Json run_describe_tool(Hub& hub, Json& args) {
  auto app = required_text(args, "app");
  if (!app) return error_result(app.error().message());
  auto tool = str_arg(args);
  if (!tool) return error_result(tool.error().message());
  auto r = hub.describe_tool(*app, *tool);
  return r ? text_result(*r) : error_result(r.error().message());
}

// Takes `args` by mutable reference so that a large `arguments` object can be moved to the app
// instead of copied.
Json run_call_tool(Hub& hub, Json& args) {
  auto app = required_text(args, "app");
  if (!app) return error_result(app.error().message());
  auto tool = str_arg(args);
  if (!tool) return error_result(tool.error().message());
  Json arguments = Json::object();
  if (const Json* a = member(args, "arguments")) {
    if (!a->is_object()) return error_result("`arguments` must be an object");
    // The move empties the member that `a` points to, so `a` must not be read after this.
    arguments = std::move(args["arguments"]);
  }
  std::uint64_t seconds = 600;
  if (const Json* t = member(args, "timeoutSeconds")) {
    // Only a JSON integer without a sign passes: -5 and 30.0 are refused, and so is 0.
    if (!t->is_number_unsigned() || t->get<std::uint64_t>() < 1)
      return error_result("`timeoutSeconds` must be a whole number of seconds, at least 1");
    // A longer wait is cut, not refused: 7200 becomes 3600.
    seconds = std::min<std::uint64_t>(t->get<std::uint64_t>(), 3600);
  }
  // `call` asked the switch just before.
  auto r = hub.call_tool(*app, *tool, std::move(arguments), std::chrono::seconds(seconds), true);
  if (!r) return error_result(r.error().message());
  return std::move(*r);
}

// The four tools: what the client is told of each, and what runs it.
struct Tool {
  const char* name;
  const char* description;
  // The `type` member is left out here because `definitions` adds it to each schema.
  Json (*input)();  // the input schema's properties and required members
  Json (*annotations)();
  Json (*run)(Hub& hub, Json& arguments);
};

// An entry added here is both listed and callable. The lambdas capture nothing, which is what lets
// them convert to the plain function pointers of `Tool`.
const Tool TOOLS[] = {
    {"tovrin_list_apps", "List the Tovrin apps (Lumetto, Cinvara, Scribbo, ...) you can use here. Start here.",
     [] { return Json{{"properties", Json::object()}}; },
     [] { return Json{{"readOnlyHint", true}}; }, run_list_apps},
    {"tovrin_find_tools",
     "Find an app's tools by a few words (\"blur\", \"new layer\", \"export pdf\"). Returns names and one-line "
     "summaries; get a tool's parameters with tovrin_describe_tool. Pass app to search one app (faster).",
     [] {
       return Json{{"properties",
                    {{"query", {{"type", "string"}, {"description", "A few words; empty lists the app's tools."}}},
                     {"app", {{"type", "string"}, {"description", "App id from tovrin_list_apps, e.g. lumetto."}}},
                     {"limit", {{"type", "integer"}, {"minimum", 1}, {"maximum", 50}, {"default", 20}}}}},
                   {"required", {"query"}}};
     },
     [] { return Json{{"readOnlyHint", true}}; }, run_find_tools},
    {"tovrin_describe_tool", "One app tool's full definition, with its input schema.",
     [] {
       // The JSON library makes an object of braces only when each element is itself a pair that
       // starts with a string, so `{"app", "tool"}` becomes an array, as `required` needs.
       return Json{{"properties", {{"app", {{"type", "string"}}}, {"tool", {{"type", "string"}}}}},
                   {"required", {"app", "tool"}}};
     },
     [] { return Json{{"readOnlyHint", true}}; }, run_describe_tool},
    {"tovrin_call_tool",
     "Run one app tool with its arguments. Returns the app's own result. A call that passes timeoutSeconds stops "
     "the app's server, losing unsaved work in a session without a window.",
     [] {
       return Json{{"properties",
                    {{"app", {{"type", "string"}}},
                     {"tool", {{"type", "string"}}},
                     {"arguments", {{"type", "object"}, {"description", "As the tool's input schema says."}}},
                     {"timeoutSeconds", {{"type", "integer"}, {"minimum", 1}, {"maximum", 3600}}}}},
                   {"required", {"app", "tool"}}};
     },
     [] { return Json{{"readOnlyHint", false}, {"destructiveHint", true}}; }, run_call_tool},
};

}  // namespace

Json definitions() {
  Json out = Json::array();
  for (const auto& t : TOOLS) {
    Json schema = t.input();
    schema["type"] = "object";
    out.push_back({{"name", t.name}, {"description", t.description}, {"inputSchema", std::move(schema)},
                   {"annotations", t.annotations()}});
  }
  return out;
}

// The value travels as JSON text indented by two spaces. Ill-formed UTF-8 is replaced with U+FFFD,
// since the default handler would throw on it.
Json text_result(const Json& value) {
  return {{"content", Json::array({{{"text", value.dump(2, ' ', false, Json::error_handler_t::replace)},
                                    {"type", "text"}}})}};
}

Json error_result(std::string_view message) {
  return {{"content", Json::array({{{"text", message}, {"type", "text"}}})}, {"isError", true}};
}

std::expected<std::string, Error> str_arg(const Json& arguments) { return required_text(arguments, "tool"); }

// Leaves errors as `Error` values; `run_find_tools` turns them into results. A missing `query` is
// passed on as the empty string.
std::expected<Json, Error> find(Hub& hub, const Json& args) {
  std::string query;
  if (const Json* q = member(args, "query")) {
    if (!q->is_string()) return std::unexpected(bad_argument("`query` must be a string"));
    query = q->get<std::string>();
  }
  std::optional<std::string> app;
  if (const Json* a = member(args, "app")) {
    if (!a->is_string()) return std::unexpected(bad_argument("`app` must be a string"));
    // A blank `app` such as "  " is treated as not given, so the search is not narrowed to one
    // app.
    if (has_non_space(a->get_ref<const std::string&>())) app = a->get<std::string>();
  }
  std::uint64_t limit = 20;
  if (const Json* l = member(args, "limit")) {
    if (!l->is_number_unsigned()) return std::unexpected(bad_argument("`limit` must be a positive whole number"));
    limit = l->get<std::uint64_t>();
  }
  auto found = hub.find_tools(query, app, limit);
  if (!found) return std::unexpected(std::move(found.error()));
  return text_result(*found);
}

// The name is looked up before the switch is asked, so an unknown name gives nothing even while
// the switch is off.
std::optional<Json> call(Hub& hub, std::string_view name, Json args) {
  const auto t = std::find_if(std::begin(TOOLS), std::end(TOOLS), [&](const Tool& t) { return t.name == name; });
  if (t == std::end(TOOLS)) return std::nullopt;
  if (auto on = hub.check_switch(); !on) return error_result(on.error().message());
  return t->run(hub, args);
}

}  // namespace tovrin_ai_mcp::apps::tools
