// A suite app's MCP server for tests, with the faults real servers show, chosen by its first argument.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using Json = nlohmann::json;

namespace {

void out(const Json& j) {
  std::cout << j.dump() << "\n" << std::flush;
}

Json tools() {
  return Json::array({
      {{"name", "gaussian_blur"}, {"description", "Blur the image. Uses a gaussian kernel."}},
      {{"name", "new_layer"}, {"title", "New layer"}, {"description", "Adds a layer\non top."}},
      {{"name", "echo"}, {"description", "Returns its arguments."}},
      {{"name", "sleep"}, {"description", "Waits for a number of seconds."}},
      {{"name", "fail"}, {"description", "Always fails."}},
      {{"name", "notify"}, {"description", "Announces a changed tool list."}},
      {{"name", "run_command"}, {"description", "Runs one of the app's own commands."}},
      {{"description", "an entry without a name"}},
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "normal";
  std::string line;
  int listed = 0;
  while (std::getline(std::cin, line)) {
    Json msg = Json::parse(line, nullptr, false);
    if (!msg.is_object() || !msg.contains("method")) continue;  // answers to our own requests
    const std::string method = msg["method"];
    if (!msg.contains("id")) continue;
    const Json id = msg["id"];
    auto reply = [&](Json result) { out({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); };
    if (method == "initialize") {
      if (mode == "no-init") {
        out({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", 1}, {"message", "nope"}}}});
        continue;
      }
      reply({{"protocolVersion", "2025-06-18"}, {"capabilities", {{"tools", Json::object()}}},
             {"serverInfo", {{"name", "fake"}, {"version", "1"}}}});
      if (mode == "exit") return 0;
      if (mode == "deaf") std::this_thread::sleep_for(std::chrono::hours(1));
    } else if (method == "tools/list") {
      ++listed;
      if (mode.rfind("pages:", 0) == 0) {
        // pages:N:C — N pages, the last one still naming a cursor when C is 1.
        const int n = std::stoi(mode.substr(6));
        const bool cursor_on_last = mode.back() == '1';
        const int page = msg["params"].contains("cursor") ? std::stoi(msg["params"]["cursor"].get<std::string>()) : 1;
        Json result = {{"tools", {{{"name", "t" + std::to_string(page)}}}}};
        if (page < n || cursor_on_last) result["nextCursor"] = std::to_string(page + 1);
        reply(result);
      } else if (mode == "wrong-id") {
        out({{"jsonrpc", "2.0"}, {"id", std::to_string(id.get<int>())}, {"result", {{"tools", tools()}}}});
        out({{"jsonrpc", "2.0"}, {"id", 1.0 * id.get<int>()}, {"result", {{"tools", tools()}}}});
      } else if (mode == "error-null") {
        out({{"jsonrpc", "2.0"}, {"id", id}, {"error", nullptr}});
      } else {
        Json list = tools();
        if (listed > 1) list.push_back({{"name", "added_later"}});
        reply({{"tools", list}});
      }
    } else if (method == "tools/call") {
      const std::string name = msg["params"]["name"];
      const Json args = msg["params"]["arguments"];
      if (mode == "chatty") {
        // A request and a notification of the app's own before its answer, and lines to skip.
        out({{"jsonrpc", "2.0"}, {"id", "p1"}, {"method", "ping"}});
        out({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "tools/list"}});
        out({{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}});
        std::cout << "\n   \nnot json\n{\"id\":1} trailing\n" << std::flush;
      }
      if (mode == "big") std::cout << std::string(67'108'865, ' ') << "\n" << std::flush;
      if (name == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(int(1000 * args.value("seconds", 1.0))));
      if (name == "notify") out({{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}});
      if (name == "fail") {
        reply({{"content", {{{"type", "text"}, {"text", "it failed"}}}}, {"isError", true}});
      } else {
        reply({{"content", {{{"type", "text"}, {"text", args.dump()}}}}});
      }
    } else {
      out({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", "unknown"}}}});
    }
  }
  return 0;
}
