// The gateway program end to end: its command line and the raw lines a client may send.

#include "tovrin_ai_agents/registry.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the gateway program as a child process and checks what it writes and how it ends. Gateway
// feeds its standard input through a pipe while a thread gathers both output streams, and finish()
// hands back a Run with the text and the wait status. Registry writes the list of apps, each one
// the fake app in a chosen mode, into a temporary directory that the gateway is pointed to by
// TOVRIN_MCP_DIR. Replies may come in another order than the requests, so most tests look them up
// by id. The process tests put a marker in the apps' command lines and count the processes that
// carry it.
extern char** environ;

namespace gateway_test {


using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Set while the program's globals are initialised, before a test runs. With it, a write to a
// gateway that has already ended fails with an error, which send() takes as its end; by default
// the signal would kill the whole test program.
const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

// `status` is the raw value from waitpid, so it has to be read with WEXITSTATUS or WIFSIGNALED; it
// stays -1 until finish() has filled it in.
struct Run {
  int status = -1;
  std::string out, err;
  // Parses each line that ends in a line feed; text after the last one is left out. A line that is
  // not JSON, a blank one too, makes parse throw and so fails the test: only replies may stand on
  // standard output.
  std::vector<Json> replies() const {
    std::vector<Json> r;
    std::size_t start = 0;
    // `start` moves past the line feed before the next search uses it. For `{"id":1}\n{}\n` the
    // first line feed is at 8, which gives the 8 characters from 0; then start is 9, the next line
    // feed is at 11, and the 2 characters from 9 follow.
    for (auto nl = out.find('\n'); nl != std::string::npos; start = nl + 1, nl = out.find('\n', start))
      r.push_back(Json::parse(out.substr(start, nl - start)));
    return r;
  }
};

// One running gateway. The collector thread reads from the start, so a gateway with much to say
// does not stall on a full pipe while the test is still sending. Call finish() at most once: it
// joins the thread, and a second join would throw.
class Gateway {
 public:
  Gateway(std::vector<std::string> args, const std::filesystem::path& agents_dir) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the test's ends of the pipes out of the gateway and of other programs
    // started here. A child that held the write end of the gateway's input would keep that input
    // from ever ending.
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copies that dup2 makes as 0, 1 and 2 do not carry the close-on-exec flag, so these three
    // stay open in the gateway.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::vector<std::string> env_text;
    // A TOVRIN_MCP_DIR from the caller's environment is dropped, so that the one added below is
    // the only entry of that name.
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("TOVRIN_MCP_DIR=", 0) != 0) env_text.emplace_back(*e);
    env_text.push_back("TOVRIN_MCP_DIR=" + agents_dir.string());
    // The pointers lead into the strings of env_text, so they are taken only once that list is
    // complete: a later push_back could move the strings. The same goes for args and argv below.
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), tovrin_test_support::test_path("tovrin-ai-mcp").string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, tovrin_test_support::test_path("tovrin-ai-mcp").c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    // The test has to give up its copies of the gateway's ends. While it held a write end of the
    // output or error pipe, the collector would never see the end of that stream and finish()
    // would hang.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // Started last, since collect() reads out_ and err_ as soon as it runs.
    collector_ = std::thread([this] { collect(); });
  }
  // For a test that leaves early through an ASSERT: closing the input lets the gateway end, which
  // ends the collector. The thread must be joined, as destroying a joinable std::thread terminates
  // the program. After finish() neither step has anything left to do.
  ~Gateway() {
    if (in_ >= 0) close(in_);
    if (collector_.joinable()) collector_.join();
  }

  void send(const std::string& text) {
    // A pipe may take only part of the text, so the rest is offered again from `done`. A failed
    // write ends the sending quietly; the test then notices by the replies that do not come.
    for (std::size_t done = 0; done < text.size();) {
      const auto n = write(in_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // dump() without an indent writes a line feed inside a string as an escape, so one value is
  // always one line on the wire.
  void send(const Json& j) { send(j.dump() + "\n"); }
  void end_input() {
    close(in_);
    // Marks the descriptor as closed, so that finish() and the destructor do not close the same
    // number again, when it might already stand for another file.
    in_ = -1;
  }
  // A signalled gateway is let end by the signal alone: closing its input at the same time would race
  // it to a normal exit.
  void signal(int sig) {
    kill(pid_, sig);
    signalled_ = true;
  }
  // Joins the collector before it copies run_, so the text is complete and needs no lock by then.
  // The collector ends when both streams are closed by everyone who holds them, not merely when
  // the gateway itself has ended.
  Run finish() {
    if (signalled_) {
      collector_.join();
      waitpid(pid_, &run_.status, 0);
      if (in_ >= 0) end_input();
      return run_;
    }
    if (in_ >= 0) end_input();
    collector_.join();
    waitpid(pid_, &run_.status, 0);
    return run_;
  }
  // Waits until `count` reply lines have come (at most 30 seconds); the lines so far.
  std::size_t wait_for_replies(std::size_t count) {
    std::unique_lock lock(m_);
    // The condition is checked again at each wake-up, because the collector also notifies for text
    // on the error stream. On a timeout the count returned is below `count`, so callers can test
    // it.
    came_.wait_for(lock, 30s, [&] { return lines_ >= count; });
    return lines_;
  }

 private:
  void collect() {
    // Both streams are polled together: reading one to its end first could leave the gateway
    // blocked on the other once that pipe is full.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
      poll(fds, 2, -1);
      for (int i = 0; i < 2; ++i) {
        // When the writers are gone and nothing is left to read, a pipe may report POLLHUP without
        // POLLIN. The read below then returns 0 and the stream is closed; skipping that state
        // would make this loop spin.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const auto n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          close(fds[i].fd);
          // poll passes over entries with a negative descriptor, so the other stream can be waited
          // on alone.
          fds[i].fd = -1;
          --open;
          continue;
        }
        std::lock_guard lock(m_);
        (i == 0 ? run_.out : run_.err).append(buf, static_cast<std::size_t>(n));
        // Counts line feeds rather than reads: a reply that arrives in two pieces counts once, and
        // three replies in one read count as three.
        if (i == 0) lines_ += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
        came_.notify_all();
      }
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  bool signalled_ = false;
  std::thread collector_;
  // Guards lines_ and the text in run_ while the collector runs.
  std::mutex m_;
  std::condition_variable came_;
  std::size_t lines_ = 0;
  Run run_;
};

Run run(std::vector<std::string> args, const std::string& input, const std::filesystem::path& dir = "/nonexistent") {
  Gateway g(std::move(args), dir);
  g.send(input);
  return g.finish();
}

Json request(int id, const std::string& method, Json params = nullptr) {
  // A null `params` leaves the key out altogether, so this helper cannot build a request that says
  // `"params":null`.
  Json r = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) r["params"] = std::move(params);
  return r;
}

// `arguments` may be any JSON value, since some tests send a string or an array on purpose.
Json call(int id, const std::string& tool, Json arguments) {
  return request(id, "tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
}

// The apps are named app0, app1 and so on. `mode` is the fake app's first argument and picks its
// behaviour; `marker` follows it, is ignored by the app and makes its process findable. Declare it
// before the Gateway that uses it, so that the directory outlives the gateway.
struct Registry {
  tovrin_test_support::TempDir dir;
  explicit Registry(int apps = 1, const std::string& marker = "m", const std::string& mode = "normal") {
    std::vector<tovrin_ai_agents::AppEntry> entries;
    for (int i = 0; i < apps; ++i)
      entries.push_back({"app" + std::to_string(i), "", tovrin_test_support::test_path("tovrin_ai_mcp_fake_app").string(), {mode, marker}});
    EXPECT_TRUE(tovrin_ai_agents::write(dir.path(), entries));
  }
};

// Processes whose command line holds `marker`; the bracket keeps pgrep's own shell out of the count.
int running(const std::string& marker) {
  // For the marker `stop-1` the pattern is `[s]top-1`. It matches a command line holding `stop-1`,
  // but not the shell's own, which holds the bracketed form.
  const std::string command = "pgrep -f -c '[" + marker.substr(0, 1) + "]" + marker.substr(1) + "'";
  int n = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%d", &n) != 1) n = 0;
    pclose(p);
  }
  return n;
}

// Waits for `want` such processes; the count last seen.
int settle(const std::string& marker, int want) {
  // Returns the last count even when the wait runs out, so a failed expectation shows how many
  // processes there were.
  return tovrin_test_support::wait_until([&] { return running(marker); }, [&](int n) { return n == want; }).last;
}

}  // namespace

TEST(GatewayCommandLine, SwitchesUsageAndStatuses) {
  const std::string usage = "usage: tovrin-ai-mcp --stdio\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"-h"}, 0, usage, ""},
      {{"--help"}, 0, usage, ""},
      {{}, 1, "", "tovrin-ai-mcp: nothing to do\n" + usage},
      {{"-H"}, 1, "", "tovrin-ai-mcp: unknown arguments `-H`\n" + usage},
      {{"help"}, 1, "", "tovrin-ai-mcp: unknown arguments `help`\n" + usage},
      {{"--stdio", "--stdio"}, 1, "", "tovrin-ai-mcp: unknown arguments `--stdio --stdio`\n" + usage},
  };
  for (const auto& c : cases) {
    // The input is empty and closed at once, so a gateway that wrongly took up serving would still
    // end instead of hanging the test.
    auto r = run(c.args, "");
    EXPECT_EQ(WEXITSTATUS(r.status), c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A directory with no list in it stands for agents being turned off. The notice goes to the
  // error stream, standard output stays free for the protocol, and the status is still 0.
  tovrin_test_support::TempDir empty;
  auto r = run({"--stdio"}, "", empty.path());
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tovrin-ai-mcp: AI agents are turned off for the Tovrin apps. Turn on Palevo Launcher \u203a Settings \u203a "
            "AI agents \u203a Let AI agents use Tovrin apps, then try again.\n");
}

TEST(GatewayWire, AnswersEachKindOfLine) {
  Registry reg;
  // Five of these lines are answered with a null id: the two arrays, the unfinished object, the
  // one with text after it, and the ping whose own id is null. The blank lines and the
  // notification get no answer.
  const std::string input =
      "\n  \t\r\n"
      "[]\n"
      "[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}]\n"
      "{\n"
      "{} x\n"
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"
      "{\"jsonrpc\":\"1.0\",\"id\":2,\"method\":\"ping\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"ping\"}\n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":\"s\",\"method\":\"Ping\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":1.5,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-11-25\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2024-11-05\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":5}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"tools/call\",\"params\":{\"name\":\"nope\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"tools/list\"}";  // a last line without a line feed
  auto r = run({"--stdio"}, input, reg.dir.path());
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  // Keyed by the id's JSON text, which keeps a string id apart from a number: "s" is found with
  // its quotes, 1.5 without.
  std::map<std::string, Json> by_id;
  std::vector<std::string> null_id_messages;
  for (const auto& reply : r.replies()) {
    if (reply["id"].is_null())
      null_id_messages.push_back(reply["error"]["message"]);
    else
      by_id[reply["id"].dump()] = reply;
  }
  ASSERT_EQ(null_id_messages.size(), 5u) << r.out;
  // Sorted by byte value, so capitals come first: EOF, Invalid, the two starting with `a`, then
  // trailing. The checks below rely on that order.
  std::sort(null_id_messages.begin(), null_id_messages.end());
  EXPECT_TRUE(null_id_messages[0].starts_with("EOF while parsing an object at line ")) << null_id_messages[0];
  EXPECT_EQ(null_id_messages[1], "Invalid Request");
  EXPECT_EQ(null_id_messages[2], "a request must be one JSON object");
  EXPECT_EQ(null_id_messages[3], "a request must be one JSON object");
  EXPECT_TRUE(null_id_messages[4].starts_with("trailing characters at line 1 column ")) << null_id_messages[4];

  EXPECT_EQ(by_id["1"].dump(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(by_id["2"].dump(), R"({"error":{"code":-32600,"message":"Invalid Request"},"id":2,"jsonrpc":"2.0"})");
  EXPECT_EQ(by_id["\"s\""]["error"]["message"], "unknown method `Ping`");
  EXPECT_EQ(by_id["1.5"]["result"]["protocolVersion"], "2025-11-25");
  // The request with id 1.5 got back the version it asked for; this one asked for 2024-11-05 and
  // is offered 2025-06-18 instead.
  EXPECT_EQ(by_id["3"]["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(by_id["3"]["result"]["serverInfo"], Json({{"name", "tovrin-ai-mcp"}, {"version", "0.1.0"}}));
  EXPECT_EQ(by_id["4"]["error"], Json({{"code", -32602}, {"message", "`params` must be an object"}}));
  EXPECT_EQ(by_id["5"]["error"]["message"], "`params.name` must be a string");
  EXPECT_EQ(by_id["6"]["error"]["message"], "unknown tool `nope`");
  const auto& tools = by_id["7"]["result"]["tools"];
  // The list holds the gateway's own four tools only. The tools of app0, though it is registered,
  // are reached through these and do not appear here.
  ASSERT_EQ(tools.size(), 4u);
  EXPECT_EQ(tools[0]["name"], "tovrin_list_apps");
  EXPECT_EQ(tools[3]["name"], "tovrin_call_tool");
  EXPECT_FALSE(tools[0].contains("title"));
  // Looking up a missing id above would have added an empty entry, so this check is there for the
  // opposite case: a reply with an id nobody sent would make it ten.
  EXPECT_EQ(by_id.size(), 9u);
}

// Standard input as a file or /dev/null cannot be waited on: it is read through to its end, and every
// request in it is still answered before the gateway ends.
TEST(GatewayWire, InputsThatCannotBeWaitedOnAreReadThrough) {
  Registry reg;
  const std::string requests = request(1, "ping").dump() + "\n" +
                               call(2, "tovrin_call_tool", {{"app", "app0"}, {"tool", "echo"}, {"arguments", {{"a", 1}}}}).dump() +
                               "\n[]\n" + request(3, "tools/list").dump() + "\n" + request(4, "ping").dump();
  const auto file = reg.dir.write("requests.jsonl", requests);
  struct Case {
    std::string input;
    std::vector<std::string> ids;  // of the replies, in any order
  } cases[] = {{file.string(), {"1", "2", "3", "4", "null"}}, {"/dev/null", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto out = reg.dir / "out";
    // Goes through the shell, as the Gateway class can only offer a pipe as standard input. The
    // redirection empties the output file for each case, so the second does not see replies of the
    // first.
    const std::string command = "TOVRIN_MCP_DIR='" + reg.dir.path().string() + "' '" +
                                tovrin_test_support::test_path("tovrin-ai-mcp").string() + "' --stdio < '" + c.input +
                                "' > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    gateway_test::Run r;
    // A Run is borrowed here just for its splitting into lines.
    r.out = tovrin_test_support::read_file(out);
    std::vector<std::string> ids;
    for (const auto& reply : r.replies()) ids.push_back(reply["id"].dump());
    // The digits sort before `null`, the id of the answer to the `[]` line, which matches the
    // order in the table.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << r.out;
  }
}

TEST(GatewayWire, ToolsThroughTheGateway) {
  Registry reg(1);
  Gateway g({"--stdio"}, reg.dir.path());
  g.send(call(1, "tovrin_list_apps", "anything"));
  g.send(call(2, "tovrin_find_tools", {{"query", "blur"}, {"limit", -1}}));
  g.send(call(3, "tovrin_describe_tool", {{"app", "  "}, {"tool", "echo"}}));
  g.send(call(4, "tovrin_call_tool", {{"app", "app0"}, {"tool", "echo"}, {"arguments", {{"z", 1}}}, {"timeoutSeconds", 7200}}));
  g.send(call(5, "tovrin_call_tool", {{"app", "app0"}, {"tool", "echo"}, {"timeoutSeconds", 10.5}}));
  g.send(call(6, "tovrin_call_tool", {{"app", "app0"}, {"tool", "echo"}, {"arguments", Json::array()}}));
  g.send(call(7, "tovrin_find_tools", {{"query", "new layer"}, {"app", "APP0"}}));
  auto r = g.finish();
  std::map<int, Json> by_id;
  // Unfit arguments are answered with a normal result marked isError, not with a JSON-RPC error,
  // so every reply here has a `result`.
  for (const auto& reply : r.replies()) by_id[reply["id"].get<int>()] = reply["result"];
  ASSERT_EQ(by_id.size(), 7u) << r.out;
  const Json apps = Json::parse(by_id[1]["content"][0]["text"].get<std::string>());
  EXPECT_EQ(apps["apps"][0]["app"], "app0");
  EXPECT_EQ(by_id[2]["content"][0]["text"], "`limit` must be a positive whole number");
  EXPECT_EQ(by_id[3]["content"][0]["text"], "`app` is required and must be a string");
  EXPECT_EQ(by_id[3]["isError"], true);
  EXPECT_EQ(by_id[4]["content"][0]["text"], R"({"z":1})");
  EXPECT_FALSE(by_id[4].contains("isError"));
  EXPECT_EQ(by_id[5]["content"][0]["text"], "`timeoutSeconds` must be a whole number of seconds, at least 1");
  EXPECT_EQ(by_id[6]["content"][0]["text"], "`arguments` must be an object");
  const Json found = Json::parse(by_id[7]["content"][0]["text"].get<std::string>());
  // The query named the app as APP0, so app names are matched without regard to case.
  EXPECT_EQ(found["tools"][0]["tool"], "new_layer");
  // The fake app describes this tool in two lines, `Adds a layer` and `on top.`; the summary stops
  // at the first line feed.
  EXPECT_EQ(found["tools"][0]["summary"], "Adds a layer");
}

TEST(GatewayWire, SeventeenthConcurrentRequestIsRefused) {
  // One app for each call: sixteen sleeps of 3 seconds then run side by side and hold all the
  // places when the ping with id 16 arrives.
  Registry reg(16);
  Gateway g({"--stdio"}, reg.dir.path());
  for (int i = 0; i < 16; ++i)
    g.send(call(i, "tovrin_call_tool", {{"app", "app" + std::to_string(i)}, {"tool", "sleep"}, {"arguments", {{"seconds", 3}}}}));
  g.send(request(16, "ping"));
  g.send(Json{{"jsonrpc", "2.0"}, {"method", "ping"}});  // no id: dropped without a reply
  auto r = g.finish();  // ends input while the calls run; their replies still come
  auto replies = r.replies();
  // Sixteen calls and the refused ping make 17; the ping without an id adds nothing.
  ASSERT_EQ(replies.size(), 17u) << r.out;
  int refused = 0;
  for (const auto& reply : replies)
    if (reply.contains("error")) {
      EXPECT_EQ(reply["id"], 16);
      EXPECT_EQ(reply["error"]["code"], -32000);
      EXPECT_EQ(reply["error"]["message"], "16 requests are already running; try again when one finishes");
      ++refused;
    }
  EXPECT_EQ(refused, 1);
}

TEST(GatewayWire, AClientKeepingSixteenOpenIsNeverRefused) {
  tovrin_test_support::TempDir empty;
  Gateway g({"--stdio"}, empty.path());
  const std::string ping = request(0, "ping").dump() + "\n";
  constexpr std::size_t total = 10'000;
  for (int i = 0; i < 16; ++i) g.send(ping);
  // Every reply is followed at once by the next request: never more than 16 are open.
  for (std::size_t sent = 16; sent < total; ++sent) {
    // With 16 sent, one reply must be in before the 17th request goes out; with 17 sent, two. At
    // most 15 are then unanswered, and the next send brings it back to 16. A place freed only
    // after its reply was written could show up here as a refusal.
    ASSERT_GE(g.wait_for_replies(sent - 15), sent - 15) << "no reply to request " << sent - 15;
    g.send(ping);
  }
  const auto replies = g.finish().replies();
  ASSERT_EQ(replies.size(), total);
  EXPECT_EQ(std::count_if(replies.begin(), replies.end(), [](const Json& r) { return r.contains("error"); }), 0);
}

TEST(GatewayWire, OverLongLinesAreSkippedWhole) {
  tovrin_test_support::TempDir empty;
  Gateway g({"--stdio"}, empty.path());
  std::thread writer([&] {
    // A blank line of exactly the limit is read (and, being blank, not answered); one byte more is refused.
    g.send(std::string(100'663'296, ' ') + "\n");
    g.send(std::string(100'663'297, ' ') + "\n");
    g.send(request(2, "ping"));
    g.send(std::string(100'663'297, '{'));  // an over-long last line without a line feed
    g.end_input();
  });
  writer.join();
  auto r = g.finish();
  auto replies = r.replies();
  // Three from four lines: the blank line at the limit has no answer, the two over-long ones are
  // refused, and the ping between them shows that reading picks up again at the next line.
  ASSERT_EQ(replies.size(), 3u) << r.out;
  EXPECT_EQ(replies[0]["error"]["message"], "request larger than 100663296 bytes");
  EXPECT_EQ(replies[1]["id"], 2);
  EXPECT_EQ(replies[2]["error"]["message"], "request larger than 100663296 bytes");
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
}

TEST(GatewayProcess, StopRequestEndsTheAppServers) {
  // The process id keeps test runs that go on at the same time from counting each other's apps.
  const std::string marker = "stop-marker-" + std::to_string(getpid());
  // The bracket keeps the pattern from matching the shell that runs pgrep.
  const std::string pattern = "[s]top-marker-" + std::to_string(getpid());
  Registry reg(1, marker);
  Gateway g({"--stdio"}, reg.dir.path());
  g.send(call(1, "tovrin_find_tools", {{"query", "blur"}}));
  // The reply shows that the gateway has asked the app for its tools, so the app must be running
  // when it is looked for.
  g.wait_for_replies(1);
  const std::string count = "pgrep -f -c '" + pattern + "' >/dev/null";
  EXPECT_EQ(std::system(count.c_str()), 0);  // the app server runs
  g.signal(SIGTERM);
  auto r = g.finish();
  // The gateway has to end by the signal itself, not by an exit status, so that its parent can
  // tell it was stopped.
  EXPECT_TRUE(WIFSIGNALED(r.status));
  // Looked at once, without waiting: the app must already be gone when the gateway has ended.
  EXPECT_NE(std::system(count.c_str()), 0);  // and ended with the gateway
}

TEST(GatewayProcess, NothingOfAnAppOutlivesTheGateway) {
  enum class End { Terminate, EndOfInput, Kill };
  // A helper in the app's group, and one that left it for a session of its own and a parent of its own.
  for (const std::string mode : {"grandchild", "escaper"})
  for (const End end : {End::Terminate, End::EndOfInput, End::Kill}) {
    SCOPED_TRACE(mode + " " + std::to_string(static_cast<int>(end)));
    // Each round has a marker of its own, so a process left over from one cannot be counted in the
    // next.
    const std::string marker = "orphan-marker-" + std::to_string(getpid()) + "-" + mode + std::to_string(static_cast<int>(end));
    Registry reg(1, marker, mode);
    Gateway g({"--stdio"}, reg.dir.path());
    g.send(call(1, "tovrin_call_tool", {{"app", "app0"}, {"tool", "sleep"}, {"arguments", {{"seconds", 120}}}}));
    // The helper is started with the app's remaining arguments and so carries the marker too. In
    // escaper mode the first helper exits after its fork, and the app and the forked process make
    // the two.
    ASSERT_EQ(settle(marker, 2), 2) << "the app and the helper it started run";
    if (end == End::Terminate) g.signal(SIGTERM);
    if (end == End::EndOfInput) g.end_input();
    // SIGKILL cannot be caught, so in this round the clean-up cannot depend on a signal handler in
    // the gateway.
    if (end == End::Kill) g.signal(SIGKILL);
    const auto r = g.finish();
    if (end == End::EndOfInput) {
      // The hanging call is not waited out: the app stops, and the call's reply still comes.
      ASSERT_EQ(r.replies().size(), 1u) << r.out;
      EXPECT_EQ(r.replies()[0]["result"]["content"][0]["text"], "the app closed its MCP connection");
      EXPECT_EQ(WEXITSTATUS(r.status), 0);
    }
    // Waits for the count to drop, as the last processes may end a little after the gateway.
    EXPECT_EQ(settle(marker, 0), 0);
  }
}

TEST(GatewayPeers, TheSdkClientDrivesTheGatewayToSdkApps) {
  tovrin_test_support::TempDir dir;
  const std::string app = (tovrin_test_support::test_path("mcp_peers") / "app.mjs").string();
  ASSERT_TRUE(tovrin_ai_agents::write(dir.path(), {{"sdkapp", "", tovrin_test_support::test_path("node").string(), {app}},
                                                   {"paged", "", tovrin_test_support::test_path("node").string(), {app, "paged", "10"}}}));
  const std::string command = tovrin_test_support::test_path("node").string() + " " + tovrin_test_support::test_path("mcp_peers").string() + "/client.mjs " + tovrin_test_support::test_path("tovrin-ai-mcp").string() +
                              " " + dir.path().string();
  // The client starts the gateway itself from the path and directory it is given; its exit status
  // alone decides this test.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace gateway_test
