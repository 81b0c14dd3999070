/*
 * Tests the gateway's connection to an app, first with the app played by the test over two pipes,
 * then with a real child process. In the pipe tests one thread usually waits in `request` while
 * another reads what was sent and writes the answers, because `request` blocks until it has an
 * answer, an error or its deadline. The child tests start a fake app whose first argument selects
 * how it behaves. Request ids count up from 1 on each new connection, and the scripted answers
 * rely on that.
 */
#include "child.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

namespace child_test {

using tovrin_ai_mcp::Error;
using tovrin_ai_mcp::ErrorKind;
using tovrin_ai_mcp::apps::child::Conn;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The app's side of a connection, played by the test over two pipes.
struct PipeApp {
  // Index 0 of a pipe is its read end and 1 its write end. The connection gets `to_gateway[0]` and
  // `from_gateway[1]` and closes them itself; the other two belong to the test.
  int to_gateway[2];
  int from_gateway[2];
  std::unique_ptr<Conn> conn;
  std::string pending;

  explicit PipeApp(std::size_t max_line = tovrin_ai_mcp::apps::child::MAX_LINE) {
    EXPECT_EQ(pipe2(to_gateway, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(from_gateway, O_CLOEXEC), 0);
    conn = std::make_unique<Conn>(to_gateway[0], from_gateway[1], max_line);
  }
  ~PipeApp() {
    // The connection goes before the test closes its own ends, so it is not left running on pipes
    // whose other side has gone.
    conn.reset();
    // After `hang_up` the descriptor is -1 and is skipped: its number may already belong to
    // another file, which a second close would shut.
    if (to_gateway[1] >= 0) close(to_gateway[1]);
    close(from_gateway[0]);
  }
  // The text goes out as it is, with no newline added, so a test can send broken or partial lines.
  // A text larger than the pipe's buffer blocks here until the connection has read enough of it.
  void say(const std::string& text) { ASSERT_EQ(write(to_gateway[1], text.data(), text.size()), ssize_t(text.size())); }
  void say(const Json& j) { say(std::string(j.dump() + "\n")); }
  // Without this overload a string literal would convert equally well to `std::string` and to
  // `Json`, and the call would be ambiguous.
  void say(const char* text) { say(std::string(text)); }
  void hang_up() {
    close(to_gateway[1]);
    to_gateway[1] = -1;
  }
  // Returns the next line the gateway wrote, or a null value once the pipe ends or a read fails.
  // It blocks while there is no whole line.
  Json heard() {
    while (pending.find('\n') == std::string::npos) {
      char buf[4096];
      const auto n = read(from_gateway[0], buf, sizeof buf);
      if (n <= 0) return nullptr;
      pending.append(buf, static_cast<std::size_t>(n));
    }
    const auto nl = pending.find('\n');
    Json j = Json::parse(pending.substr(0, nl));
    // One read may bring several lines. What follows the first newline stays in `pending` for the
    // next call, which may then need no read at all.
    pending.erase(0, nl + 1);
    return j;
  }
};

// Writes to an app that went away must fail, not end the test program.
const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

tovrin_ai_agents::AppEntry fake(const std::string& mode) {
  return {"fake", "Fake App", tovrin_test_support::test_path("tovrin_ai_mcp_fake_app").string(), {mode}};
}

}  // namespace

TEST(ChildConnection, AnswersTheAppsOwnRequestsWhileWaiting) {
  PipeApp app;
  std::thread gateway([&] {
    auto r = app.conn->request("tools/call", {{"name", "x"}, {"arguments", Json::object()}}, 10s);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, Json({{"content", Json::array()}}));
  });
  const Json req = app.heard();
  // The dump can be compared as text because the JSON library keeps object keys sorted:
  // `arguments` comes before `name` although it was given second.
  EXPECT_EQ(req.dump(), R"({"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{},"name":"x"}})");
  app.say(Json{{"jsonrpc", "2.0"}, {"id", "p1"}, {"method", "ping"}});
  EXPECT_EQ(app.heard().dump(), R"({"id":"p1","jsonrpc":"2.0","result":{}})");
  app.say(Json{{"jsonrpc", "2.0"}, {"id", 9}, {"method", "tools/list"}});
  // -32601 is JSON-RPC's code for a method that is not found. The app's own id, here 9, must come
  // back unchanged.
  EXPECT_EQ(app.heard().dump(),
            R"({"error":{"code":-32601,"message":"not supported by the Tovrin gateway"},"id":9,"jsonrpc":"2.0"})");
  app.say(Json{{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}});
  // None of these lines may end the call or break the connection: blank lines, text that is not
  // JSON, JSON with something after it, and answers whose id is the string "1" or the number 1.0
  // instead of the integer 1.
  app.say("\n  \t\nnot json\n{\"id\":1} trailing\n{\"id\":\"1\",\"result\":0}\n{\"id\":1.0,\"result\":0}\n");
  // The carriage return before the newline must be accepted as well.
  app.say("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"content\":[]}}\r\n");
  gateway.join();
  EXPECT_TRUE(app.conn->take_tools_changed());
  // Taking the flag also clears it, so one notification is reported once.
  EXPECT_FALSE(app.conn->take_tools_changed());
  EXPECT_FALSE(app.conn->broken());
}

// A line written piece by piece reads as the value written whole, strings that need escapes and
// ill-formed UTF-8 included.
TEST(ChildConnection, LinesWrittenInPiecesReadAsWrittenWhole) {
  // The explicit length 4 keeps the NUL in the string; without it the text would stop at "nul".
  const std::string texts[] = {"tools/call", "", "a\"b", "back\\slash", "tab\there", std::string("nul\0", 4),
                               "\x1f\x7f", "caf\xc3\xa9", "bad \xff byte", "\u2028"};
  for (const auto& t : texts) {
    std::string line;
    tovrin_ai_mcp::apps::child::LineWriter out(line);
    out.raw("[");
    out.string(t);
    out.raw(",");
    // The largest 64-bit unsigned value would come out changed if it passed through a signed
    // integer or a double.
    out.number(18446744073709551615u);
    out.raw(",");
    out.value(Json{{"b", 1}, {"a", t}});
    out.raw("]");
    EXPECT_EQ(line, tovrin_ai_mcp::apps::child::encode(Json::array({t, 18446744073709551615u, {{"b", 1}, {"a", t}}})));
  }
}

// Lines other than the answer waited for are read for their id and method alone, wherever those
// stand, and never built; the answer is built only within its value budget.
TEST(ChildConnection, LinesAreReadForTheirIdAndMethodAndAnswersWithinTheirBudget) {
  using tovrin_ai_mcp::apps::child::MAX_ANSWER_VALUES;
  // Gives `n` zeros with commas between them: 3 gives "0,0,0". That is 2n - 1 characters, within
  // the reserved 2n.
  const auto zeros = [](std::uint64_t n) {
    std::string out;
    out.reserve(2 * n);
    for (std::uint64_t i = 0; i < n; ++i) out += i ? ",0" : "0";
    return out;
  };
  PipeApp app;
  const std::string list = "[" + zeros(500'000) + "]";
  std::thread gateway([&] {
    // The envelope, the id and the list make three values besides the zeros.
    auto r = app.conn->request("tools/call", Json::object(), 30s);
    EXPECT_EQ(r.error(), Error(ErrorKind::AppError, "the app's answer to `tools/call` holds more than 1048576 values"));
    EXPECT_FALSE(app.conn->broken());  // the stream is sound: only the answer is refused
    r = app.conn->request("tools/call", Json::object(), 30s);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->size(), MAX_ANSWER_VALUES - 3);
  });
  app.heard();
  // The 500,000 zeros stand before `method`, so the notification is recognised only if the reader
  // gets past them. The check of the flag at the end proves that it was.
  app.say(R"({"params":)" + list + R"(,"jsonrpc":"2.0","method":"notifications/tools/list_changed"})" "\n");
  app.say(R"({"params":)" + list + R"(,"id":[1],"method":"ping"})" "\n");  // no request id: not answered
  app.say(R"({"params":)" + list + R"(,"method":"ping","id":"p1"})" "\n");
  // The first reply heard is the one for "p1", which also shows that the ping with the id `[1]`
  // got none.
  EXPECT_EQ(app.heard().dump(), R"({"id":"p1","jsonrpc":"2.0","result":{}})");
  // 1,048,574 zeros and the three other values make 1,048,577, one more than the budget.
  app.say(R"({"id":1,"result":[)" + zeros(MAX_ANSWER_VALUES - 2) + "]}\n");
  // Waits for the second request, so that the answer with id 2 is not sent before that request is
  // out.
  app.heard();
  // 1,048,573 zeros and three make exactly 1,048,576, which must still be accepted. The id stands
  // last here, after the whole list.
  app.say(R"({"result":[)" + zeros(MAX_ANSWER_VALUES - 3) + R"(],"id":2})" "\n");
  gateway.join();
  EXPECT_TRUE(app.conn->take_tools_changed());
}

TEST(ChildConnection, ErrorsAndBreakage) {
  {
    PipeApp app;
    std::thread t([&] {
      app.heard();
      // An `error` member that is null still makes this an error answer. It carries no message, so
      // the general text is expected.
      app.say(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", nullptr}});
      app.heard();
      app.say(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"error", {{"message", "bad arguments"}}}});
    });
    EXPECT_EQ(app.conn->request("a", Json::object(), 10s).error(),
              Error(ErrorKind::AppError, "the app returned an error"));
    EXPECT_EQ(app.conn->request("b", Json::object(), 10s).error(), Error(ErrorKind::AppError, "bad arguments"));
    EXPECT_FALSE(app.conn->broken());  // an error answer leaves the connection usable
    t.join();
  }
  {
    PipeApp app;
    EXPECT_EQ(app.conn->request("tools/list", Json::object(), 1s).error(),
              Error(ErrorKind::Timeout, "the app did not answer `tools/list` within 1s"));
    // Once broken, nothing more is written.
    EXPECT_EQ(app.conn->request("ping", Json::object(), 10s).error(),
              Error(ErrorKind::Timeout, "the app did not answer `tools/list` within 1s"));
  }
  {
    PipeApp app;
    // One byte over the cap of 67,108,864, not counting the newline. The whole line is written
    // before any request is made, so this relies on the connection reading its pipe without being
    // asked to; otherwise the write would block for good.
    app.say(std::string(67'108'865, 'x') + "\n");
    EXPECT_EQ(app.conn->request("tools/list", Json::object(), 30s).error(),
              Error(ErrorKind::AppUnavailable, "the app sent a message larger than 67108864 bytes"));
  }
  {
    PipeApp app;
    app.hang_up();
    EXPECT_EQ(app.conn->request("tools/list", Json::object(), 10s).error(),
              Error(ErrorKind::AppUnavailable, "the app closed its MCP connection"));
    // The reason stays with the connection and can be read after the failed call.
    EXPECT_EQ(*app.conn->broken(), Error(ErrorKind::AppUnavailable, "the app closed its MCP connection"));
  }
}

TEST(ChildConnection, AFloodingAppCannotHoldACallPastItsDeadline) {
  PipeApp app;
  // The app floods requests of its own, each one work for the gateway to answer, and reads the answers.
  std::atomic<bool> flooding{true};
  // Runs until a write fails or 20 seconds have gone, far beyond the call's deadline of one
  // second. With SIGPIPE ignored, the write after the gateway's end has closed returns -1 and ends
  // the loop.
  std::thread flood([&] {
    std::string burst;
    for (int i = 0; i < 64; ++i) burst += R"({"jsonrpc":"2.0","id":"p","method":"ping"})" "\n";
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && write(app.to_gateway[1], burst.data(), burst.size()) > 0) {
    }
    flooding = false;
  });
  // Keeps taking the gateway's replies. Otherwise its writes would stall, and the call could fail
  // for that reason instead of on its deadline.
  std::thread drain([&] {
    char buf[65536];
    while (read(app.from_gateway[0], buf, sizeof buf) > 0) {
    }
  });
  EXPECT_EQ(app.conn->request("tools/call", Json::object(), 1s).error(),
            Error(ErrorKind::Timeout, "the app did not answer `tools/call` within 1s"));
  // Still true only if the call came back while the app was sending, so the deadline was kept
  // during the flood and not after it.
  EXPECT_TRUE(flooding) << "the call waited for the flood to end";
  app.conn.reset();  // the gateway's ends close: the flood's next write and the drain's next read end
  flood.join();
  drain.join();
}

TEST(ChildConnection, TheLineCapIsExact) {
  // The cap is a constructor input so the boundary is cheap to test; the real cap is exercised above.
  std::string line = R"({"jsonrpc":"2.0","id":1,"result":{"pad":")";
  // The opening text has 41 characters and the closing `"}}` has 3, so 956 letters bring the line
  // to exactly 1000.
  line += std::string(1000 - line.size() - 3, 'p') + "\"}}";
  ASSERT_EQ(line.size(), 1000u);
  PipeApp fits(1000);
  // The answer is written before the request with id 1 exists, and the request must still find it.
  // The newline does not count towards the cap: 1000 bytes and a newline fit a cap of 1000.
  fits.say(line + "\n");
  auto r = fits.conn->request("x", Json::object(), 10s);
  ASSERT_TRUE(r) << r.error().message();
  PipeApp over(999);
  over.say(line + "\n");
  EXPECT_EQ(over.conn->request("x", Json::object(), 10s).error(),
            Error(ErrorKind::AppUnavailable, "the app sent a message larger than 67108864 bytes"));
}

TEST(ChildConnection, AnAppThatStopsReadingFailsSendsInsteadOfHanging) {
  PipeApp app;
  // Fill the pipe, then the queue of 64 lines behind the blocked writer.
  const Json big = {{"pad", std::string(70'000, 'x')}};
  std::optional<Error> error;
  // Each line is larger than a default Linux pipe of 64 KiB, so the writer blocks on the first
  // one, and the queue is full after about 65 sends. The bound of 200 leaves room for that and
  // still ends the loop if no send ever fails.
  for (int i = 0; i < 200 && !error; ++i)
    if (auto r = app.conn->send(big); !r) error = r.error();
  EXPECT_EQ(error, Error(ErrorKind::AppUnavailable, "writing to the app failed: it stopped reading"));
  EXPECT_EQ(app.conn->broken(), error);
}

TEST(ChildConnection, ToolListsArePagedUpToSixtyFourPages) {
  // 64 pages are still accepted, and the tools of every page come back in one list. Past that
  // limit the whole listing fails; no partial list is returned.
  auto exact = tovrin_ai_mcp::apps::child::spawn(fake("pages:64:0"));
  ASSERT_TRUE(exact) << exact.error().message();
  auto tools = (*exact)->list_tools();
  ASSERT_TRUE(tools) << tools.error().message();
  EXPECT_EQ(tools->size(), 64u);
  auto over = tovrin_ai_mcp::apps::child::spawn(fake("pages:64:1"));
  ASSERT_TRUE(over);
  EXPECT_EQ((*over)->list_tools().error(), Error(ErrorKind::AppError, "the app lists its tools in more than 64 pages"));
}

TEST(ChildConnection, StartingFailures) {
  tovrin_ai_agents::AppEntry missing = {"gone", "Gone", "/nonexistent/server", {"mcp"}};
  EXPECT_EQ(tovrin_ai_mcp::apps::child::spawn(missing).error(),
            Error(ErrorKind::AppUnavailable, "could not start Gone (/nonexistent/server): No such file or directory"));
  // The app starts but refuses the opening exchange. `spawn` reports this itself, with the app's
  // display name and the app's own message.
  EXPECT_EQ(tovrin_ai_mcp::apps::child::spawn(fake("no-init")).error(),
            Error(ErrorKind::AppUnavailable, "Fake App did not start its MCP server: nope"));
  // Here `spawn` succeeds, and the loss of the app shows only at the first request.
  auto quits = tovrin_ai_mcp::apps::child::spawn(fake("exit"));
  ASSERT_TRUE(quits);
  EXPECT_EQ((*quits)->list_tools().error(), Error(ErrorKind::AppUnavailable, "the app closed its MCP connection"));
}

TEST(ChildConnection, ListsAndCallsARealChild) {
  auto conn = tovrin_ai_mcp::apps::child::spawn(fake("normal"));
  ASSERT_TRUE(conn) << conn.error().message();
  auto tools = (*conn)->list_tools();
  ASSERT_TRUE(tools);
  EXPECT_EQ(tools->size(), 7u);  // the entry without a name is left out
  auto echoed = (*conn)->call_tool("echo", {{"b", 1}, {"a", "x"}}, 10s);
  ASSERT_TRUE(echoed) << echoed.error().message();
  // The arguments went out as `b`, `a` and are echoed in sorted order.
  EXPECT_EQ((*echoed)["content"][0]["text"], R"({"a":"x","b":1})");
}

}  // namespace child_test

namespace child_test {

namespace {

// Processes whose command line holds `marker`, once their count settles at `want`, or the count
// last seen.
int settle(const std::string& marker, int want) {
  // For the marker "escaper-1" the pattern is `[e]scaper-1`. It matches the marker but not its own
  // text, so the shell that runs `pgrep` is not counted. The marker stands inside single quotes in
  // a shell command and must not contain one.
  const std::string command = "pgrep -f -c '[" + marker.substr(0, 1) + "]" + marker.substr(1) + "'";
  return tovrin_test_support::wait_until(
             [&] {
               int n = 0;
               if (FILE* p = popen(command.c_str(), "r")) {
                 // If no number can be read, the count is taken as 0.
                 if (std::fscanf(p, "%d", &n) != 1) n = 0;
                 pclose(p);
               }
               return n;
             },
             [&](int n) { return n == want; })
      .last;
}

}  // namespace

// Ending a connection must end the app and also a helper that moved to another session, yet leave
// other apps alone. `other` is started first and used last to prove the second half.
TEST(ChildConnection, AnAppsHelpersEndWithItEvenOutsideItsSession) {
  // The process id keeps test programs that run at the same time from counting each other's
  // processes.
  const std::string marker = "escaper-marker-" + std::to_string(getpid());
  auto other = tovrin_ai_mcp::apps::child::spawn(fake("normal"));
  ASSERT_TRUE(other) << other.error().message();
  auto conn = tovrin_ai_mcp::apps::child::spawn({"esc", "Escaper", tovrin_test_support::test_path("tovrin_ai_mcp_fake_app").string(), {"escaper", marker}});
  ASSERT_TRUE(conn) << conn.error().message();
  ASSERT_EQ(settle(marker, 2), 2) << "the app and the helper that left its session run";
  // `conn->` reaches the smart pointer inside the expected value, so this destroys the connection
  // itself.
  conn->reset();
  EXPECT_EQ(settle(marker, 0), 0);
  // The other app's connection goes on.
  auto echoed = (*other)->call_tool("echo", {{"a", 1}}, 10s);
  ASSERT_TRUE(echoed) << echoed.error().message();
  EXPECT_EQ((*echoed)["content"][0]["text"], R"({"a":1})");
}

}  // namespace child_test
