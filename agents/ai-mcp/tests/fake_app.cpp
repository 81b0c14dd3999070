// A suite app's MCP server for tests, with the faults real servers show, chosen by its first argument:
//   normal, no-init, exit, deaf, pages:N:C, wrong-id, error-null, chatty, big (see below), and
//   flood:BYTES     a call is answered by notification lines of BYTES bytes, without end
//   flood-numbers:BYTES  the same, each line's params a list of numbers
//   trickle:MS      a call's answer comes one byte every MS milliseconds
//   huge:BYTES      a call's answer carries a text of BYTES bytes
//   huge-list:BYTES a call's answer carries a list of zeros, BYTES bytes of it
//   die             a call ends the app before it answers
//   grandchild      the app starts a helper process of its own (this program as "helper") that
//                   shares its output and lives until it is killed
//   escaper         the same, but the helper leaves the app's session (setsid) and forks once
//                   more, as a daemon does: what stays runs in no group of the app's and has
//                   no parent of the app's
// Arguments after the mode are ignored, so tests can mark the processes they look for.

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

std::size_t number_after(const std::string& mode) { return std::stoul(mode.substr(mode.find(':') + 1)); }

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "normal";
  if (mode == "helper") {
    while (true) pause();
  }
  if (mode == "escaping-helper") {
    setsid();
    if (fork() != 0) return 0;
    while (true) pause();
  }
  if (mode == "grandchild" || mode == "escaper") {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    char helper[] = "helper";
    char escaping[] = "escaping-helper";
    args[1] = mode == "escaper" ? escaping : helper;
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) return 3;
  }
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
      if (mode == "die") return 4;
      if (mode.rfind("flood:", 0) == 0 || mode.rfind("flood-numbers:", 0) == 0) {
        std::string note = Json{{"jsonrpc", "2.0"}, {"method", "notifications/message"},
                                {"params", {{"data", std::string(number_after(mode), 'f')}}}}
                               .dump() +
                           "\n";
        if (mode[5] == '-') {
          std::string numbers;
          for (std::size_t n = number_after(mode) / 2; n > 0; --n) numbers += n > 1 ? "7," : "7";
          note = R"({"jsonrpc":"2.0","method":"notifications/progress","params":[)" + numbers + "]}\n";
        }
        while (std::cout.write(note.data(), static_cast<std::streamsize>(note.size())) << std::flush) {
        }
        return 0;
      }
      if (mode.rfind("trickle:", 0) == 0) {
        const std::string answer =
            Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"content", {{{"type", "text"}, {"text", args.dump()}}}}}}}
                .dump() +
            "\n";
        for (char c : answer) {
          std::cout << c << std::flush;
          std::this_thread::sleep_for(std::chrono::milliseconds(number_after(mode)));
        }
        continue;
      }
      if (mode.rfind("huge-list:", 0) == 0) {
        std::string zeros;
        for (std::size_t n = number_after(mode) / 2; n > 0; --n) zeros += n > 1 ? "0," : "0";
        std::cout << R"({"jsonrpc":"2.0","id":)" << id.dump()
                  << R"(,"result":{"content":[{"type":"text","text":"zeros"}],"structuredContent":{"zeros":[)" << zeros
                  << "]}}}\n"
                  << std::flush;
        continue;
      }
      if (mode.rfind("huge:", 0) == 0) {
        // Written by hand: serialising tens of megabytes would make this fixture the slow part.
        const std::string text(number_after(mode), 'h');
        std::cout << R"({"jsonrpc":"2.0","id":)" << id.dump() << R"(,"result":{"content":[{"type":"text","text":")"
                  << text << "\"}]}}\n"
                  << std::flush;
        continue;
      }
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
