/*
 * Runs the hub against real child processes of a small fake app, whose first argument picks how it
 * behaves. Most tests build a hub with `hub_of` and `app`, call it by app id and tool name, then
 * read `list_apps` to see whether the app is still started. The registry tests construct `Hub`
 * directly instead and rewrite `apps.json` in a temporary folder between calls of `check_switch`.
 * Tests with a second thread first wait until the app is reported busy, since their outcome
 * depends on which call holds the app.
 */
#include "hub.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <thread>
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

namespace hub_test {

using namespace tovrin_ai_mcp::apps;
using tovrin_ai_mcp::Error;
using tovrin_ai_mcp::ErrorKind;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Runs during static initialisation, before any test. Without it, writing to an app that has
// already exited could kill the whole test program with SIGPIPE; ignored, the write fails with an
// error instead.
const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

tovrin_ai_agents::AppEntry app(const std::string& id, const std::string& mode = "normal", const std::string& marker = "") {
  // The mode is the first argument and the marker, if given, the second. The marker only makes the
  // process findable by its command line.
  std::vector<std::string> args = {mode};
  if (!marker.empty()) args.push_back(marker);
  return {id, id + " name", tovrin_test_support::test_path("tovrin_ai_mcp_fake_app").string(), args};
}

// Whether a process whose command line holds `marker` runs; the bracket keeps pgrep's shell out.
bool running(const std::string& marker) {
  // For `fail-marker-12` the pattern is `[f]ail-marker-12`, which matches the app's command line
  // but not the shell's own, where the bracket stands in the text. The marker must not be empty,
  // as `substr(1)` would throw.
  const std::string command = "pgrep -f '[" + marker.substr(0, 1) + "]" + marker.substr(1) + "' >/dev/null";
  return std::system(command.c_str()) == 0;
}

// Passing `child::spawn` as the connector makes these hubs start actual processes, so timeouts,
// closed pipes and leftovers are the real ones.
std::unique_ptr<Hub> hub_of(std::vector<tovrin_ai_agents::AppEntry> apps, std::vector<std::string> notes = {}) {
  return Hub::with_connector(std::move(apps), std::move(notes), child::spawn);
}

// Keeps the order of the result, so comparing the list also checks the ranking.
std::vector<std::string> hit_names(const Json& result) {
  std::vector<std::string> out;
  for (const auto& h : result["tools"]) out.push_back(h["app"].get<std::string>() + "/" + h["tool"].get<std::string>());
  return out;
}

}  // namespace

TEST(AppsHub, FindsAppsByTrimmedLowerCaseId) {
  auto hub = hub_of({app("lumetto"), app("sonvel")});
  // Only the id is trimmed and lower-cased for the lookup. The display name does not find an app,
  // and the error quotes the request as it was typed.
  EXPECT_EQ(hub->index(" Lumetto "), 0u);
  EXPECT_EQ(hub->index("Sonvel name").error(),
            Error(ErrorKind::InvalidParams, "no app `Sonvel name`; available: lumetto, sonvel"));
  auto empty = hub_of({}, {"a note"});
  EXPECT_EQ(empty->index("Lumetto").error(),
            Error(ErrorKind::InvalidParams,
                  "no Tovrin app is available to agents (asked for `Lumetto`); turn agents on in the Palevo Launcher"));
  EXPECT_EQ(empty->list_apps(), Json({{"apps", Json::array()}, {"notes", {"a note"}}}));
  // With no apps the answer holds an empty `tools` and nothing else: neither `hint` nor
  // `unavailable` may appear.
  EXPECT_EQ(*empty->find_tools("", std::nullopt, 20), Json({{"tools", Json::array()}}));
}

TEST(AppsHub, SearchRanksAcrossAppsAndReportsWhatItCouldNotRead) {
  // The app that fails to start sits between two good ones, so the search has to carry on past it.
  auto hub = hub_of({app("lumetto"), app("broken", "no-init"), app("sonvel")});
  auto found = hub->find_tools("blur", std::nullopt, 20);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(hit_names(*found), (std::vector<std::string>{"lumetto/gaussian_blur", "sonvel/gaussian_blur"}));
  EXPECT_EQ((*found)["tools"][0]["summary"], "Blur the image.");
  EXPECT_EQ((*found)["unavailable"],
            Json::array({{{"app", "broken"}, {"error", "broken name did not start its MCP server: nope"}}}));
  EXPECT_FALSE(found->contains("hint"));

  // When the search names one app, its failure becomes the error of the whole call instead of an
  // entry under `unavailable`.
  EXPECT_EQ(hub->find_tools("blur", "broken", 20).error(),
            Error(ErrorKind::AppUnavailable, "broken name did not start its MCP server: nope"));
  // A limit of 0 still yields one tool. A limit of 500 yields all 14, seven from each of the two
  // apps that start.
  EXPECT_EQ((*hub->find_tools("", "lumetto", 0))["tools"].size(), 1u);
  EXPECT_EQ((*hub->find_tools("", std::nullopt, 500))["tools"].size(), 14u);

  // A search without hits still succeeds; its hint lists only tools of apps that could be read, so
  // `broken` is missing from it.
  auto none = hub->find_tools("zebra", std::nullopt, 20);
  EXPECT_TRUE((*none)["tools"].empty());
  EXPECT_EQ((*none)["hint"], "No tool matched. These tools list or run an app's own commands; describe one and search "
                             "its commands: lumetto/run_command, sonvel/run_command");
}

TEST(AppsHub, DescribesAndCallsTools) {
  auto hub = hub_of({app("lumetto")});
  auto described = hub->describe_tool("lumetto", "echo");
  ASSERT_TRUE(described) << described.error().message();
  EXPECT_EQ((*described)["description"], "Returns its arguments.");
  // App ids ignore case but tool names do not: `Lumetto` is found, `Echo` is not.
  EXPECT_EQ(hub->describe_tool("Lumetto", "Echo").error(),
            Error(ErrorKind::InvalidParams, "Lumetto has no tool `Echo`; use tovrin_find_tools to look for one"));
  auto called = hub->call_tool("lumetto", "echo", {{"k", 1}}, 10s);
  ASSERT_TRUE(called) << called.error().message();
  EXPECT_EQ((*called)["content"][0]["text"], R"({"k":1})");
  auto failed = hub->call_tool("lumetto", "fail", Json::object(), 10s);
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["isError"], true);  // the app's own error result passes through
}

TEST(AppsHub, ATimedOutCallRestartsTheAppNextTime) {
  auto hub = hub_of({app("lumetto")});
  EXPECT_EQ(hub->call_tool("lumetto", "sleep", {{"seconds", 3}}, 1s).error(),
            Error(ErrorKind::Timeout, "the app did not answer `tools/call` within 1s"));
  // The timeout has ended the app, so a late answer to the sleep cannot be taken for the answer to
  // a later call.
  EXPECT_EQ(hub->list_apps()["apps"][0]["started"], false);
  // No explicit restart is needed: the next call starts the app again by itself.
  auto again = hub->call_tool("lumetto", "echo", Json::object(), 10s);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(hub->list_apps()["apps"][0]["started"], true);
}

TEST(AppsHub, ACallThatFailsOnItsStreamEndsTheAppAtOnce) {
  struct Case {
    std::string mode;
    std::chrono::seconds timeout;
    Error error;
  };
  // The first two modes keep sending output without completing an answer, so the one-second
  // deadline must end the call. `die` gets 30 seconds so that its error comes from the closed
  // connection and not from the deadline.
  const Case cases[] = {
      // Output that keeps flowing does not move the deadline.
      {"flood:1048576", 1s, {ErrorKind::Timeout, "the app did not answer `tools/call` within 1s"}},
      {"trickle:200", 1s, {ErrorKind::Timeout, "the app did not answer `tools/call` within 1s"}},
      {"die", 30s, {ErrorKind::AppUnavailable, "the app closed its MCP connection"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The process id keeps test programs running side by side from finding each other's apps. The
    // cases can share one marker because each checks that its own app is gone.
    const std::string marker = "fail-marker-" + std::to_string(getpid());
    auto hub = hub_of({app("lumetto", c.mode, marker)});
    EXPECT_EQ(hub->call_tool("lumetto", "echo", {{"k", 1}}, c.timeout).error(), c.error);
    // Checked without waiting: the process must be gone by the time `call_tool` returns.
    EXPECT_FALSE(running(marker));
    EXPECT_EQ(hub->list_apps()["apps"][0]["started"], false);
  }
}

TEST(AppsHub, ACallThatWaitsCostsNoProcessorTime) {
  auto hub = hub_of({app("lumetto")});
  // Starts the app beforehand, so that the cost of starting it stays out of the measurement.
  ASSERT_TRUE(hub->call_tool("lumetto", "echo", Json::object(), 10s));
  // Right after an answer, while the app works on the next call: nobody may spin on the connection.
  timespec before{}, after{};
  // This clock adds up the time of all threads of this process but not of the child, so a spinning
  // reader thread would show.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
  ASSERT_TRUE(hub->call_tool("lumetto", "sleep", {{"seconds", 2}}, 10s));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
  // The nanosecond part may be negative, which the sum evens out: from 1.9 s to 2.1 s gives 1 -
  // 0.8 = 0.2.
  const double spent = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
  // One thread spinning through the call would use about 2 seconds, well over the limit.
  EXPECT_LT(spent, 0.5) << "seconds of processor time while the app slept for 2";
}

TEST(AppsHub, SlowAndLargeAnswersArriveWhole) {
  auto hub = hub_of({app("slow", "trickle:1"), app("large", "huge:20000000")});
  auto slow = hub->call_tool("slow", "echo", {{"k", 1}}, 60s);
  ASSERT_TRUE(slow) << slow.error().message();
  EXPECT_EQ((*slow)["content"][0]["text"], R"({"k":1})");
  auto large = hub->call_tool("large", "echo", Json::object(), 60s);
  ASSERT_TRUE(large) << large.error().message();
  // Taking a reference avoids copying the 20 million characters out of the JSON value.
  EXPECT_EQ((*large)["content"][0]["text"].get_ref<const std::string&>(), std::string(20'000'000, 'h'));
}

TEST(AppsHub, EveryOperationSeesAChangedRegistry) {
  tovrin_test_support::TempDir dir;
  tovrin_test_support::ScopedEnv env("TOVRIN_MCP_DIR", dir.path().string());
  // No switch is set on this hub, so `check_switch` goes by the registry in the folder named by
  // the environment variable.
  Hub hub({}, {});
  const auto file = dir.path() / "apps.json";
  EXPECT_FALSE(hub.check_switch()) << "no registry";
  dir.write("apps.json", R"({"version":1})");
  EXPECT_TRUE(hub.check_switch());
  // Rewritten in place, to the same size, within the same second.
  {
    // Opening with `in | out` does not truncate: the 13 bytes are overwritten in the same file, so
    // neither size nor identity gives the change away. The temporary stream is closed at the
    // semicolon, before the next check.
    std::ofstream(file, std::ios::in | std::ios::out) << R"({"version":2})";
  }
  EXPECT_FALSE(hub.check_switch());
  {
    std::ofstream(file, std::ios::in | std::ios::out) << R"({"version":1})";
  }
  EXPECT_TRUE(hub.check_switch());
  std::filesystem::remove(file);
  EXPECT_FALSE(hub.check_switch());
  // Written under another name and renamed into place, so a different file now has the watched
  // name.
  dir.write("next.json", R"({"version":1,"apps":[]})");
  std::filesystem::rename(dir.path() / "next.json", file);
  EXPECT_TRUE(hub.check_switch());
}

// The answer of an unchanged registry is kept between operations: changes the folder's watch
// reports, and those it cannot see, must still reach the next operation.
TEST(AppsHub, ChangesOutsideTheFileItselfReachTheSwitch) {
  tovrin_test_support::TempDir top;
  const auto dir = top.path() / "agents";
  tovrin_test_support::ScopedEnv env("TOVRIN_MCP_DIR", dir.string());
  const auto file = dir / "apps.json";
  const std::string on = R"({"version":1})", off = R"({"version":2})";
  // Built while the folder does not exist yet, so there is nothing to watch at the start.
  Hub hub({}, {});
  EXPECT_FALSE(hub.check_switch()) << "no folder yet";
  std::filesystem::create_directory(dir);
  top.write("agents/apps.json", on);
  EXPECT_TRUE(hub.check_switch()) << "folder made after the start";
  EXPECT_TRUE(hub.check_switch()) << "unchanged";

  // Only its owner may write the registry.
  std::filesystem::permissions(file, std::filesystem::perms::group_write, std::filesystem::perm_options::add);
  // Only the permissions changed here; the content still says on.
  EXPECT_FALSE(hub.check_switch()) << "writable by the group";
  std::filesystem::permissions(file, std::filesystem::perms::group_write, std::filesystem::perm_options::remove);
  EXPECT_TRUE(hub.check_switch());

  // Another file of the folder changes nothing; the folder replaced as a whole does.
  top.write("agents/apps.json.1.tmp", off);
  // The other file holds the text for off, so this would fail if it were read in place of
  // `apps.json`.
  EXPECT_TRUE(hub.check_switch());
  std::filesystem::rename(dir, top.path() / "old");
  EXPECT_FALSE(hub.check_switch()) << "folder moved away";
  std::filesystem::create_directory(dir);
  top.write("agents/apps.json", on);
  EXPECT_TRUE(hub.check_switch()) << "new folder";
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(hub.check_switch()) << "folder removed";

  // A linked registry: its target changes where the folder's watch cannot see.
  std::filesystem::create_directory(dir);
  // The target lies beside the watched folder, not in it, so writing to it changes neither the
  // folder nor the link.
  const auto target = top.write("target.json", on);
  // Old enough that its answer is kept.
  std::this_thread::sleep_for(1100ms);
  std::filesystem::create_symlink(target, file);
  EXPECT_TRUE(hub.check_switch());
  EXPECT_TRUE(hub.check_switch());
  {
    std::ofstream(target, std::ios::in | std::ios::out) << off;
  }
  EXPECT_FALSE(hub.check_switch()) << "target rewritten in place";
}

TEST(AppsHub, BusyAppsAnswerFromTheirCachedList) {
  auto hub = hub_of({app("lumetto")});
  // Reads the tool list once while the app is free; the checks below rely on that cached copy.
  ASSERT_TRUE(hub->tools(0));
  std::thread call([&] { EXPECT_TRUE(hub->call_tool("lumetto", "sleep", {{"seconds", 2}}, 10s)); });
  // Once the call holds the app.
  const auto listed = tovrin_test_support::wait_until([&] { return hub->list_apps()["apps"][0]; },
                                                      [](const Json& a) { return a.contains("busy"); })
                          .last;
  EXPECT_EQ(listed["busy"], true);
  EXPECT_EQ(listed["started"], true);
  EXPECT_EQ(listed["tools"], 7);
  // Must answer while the other thread's call still holds the app, hence from the cache.
  EXPECT_EQ((*hub->find_tools("blur", "lumetto", 5))["tools"].size(), 1u);
  call.join();
  // A free app has no `busy` key at all, rather than one set to false.
  EXPECT_FALSE(hub->list_apps()["apps"][0].contains("busy"));
}

TEST(AppsHub, AChangedToolListIsReadAgain) {
  auto hub = hub_of({app("lumetto")});
  EXPECT_EQ((*hub->tools(0))->size(), 7u);
  // This call makes the app announce a changed list, so the cached seven tools must be dropped and
  // eight read from the same hub.
  ASSERT_TRUE(hub->call_tool("lumetto", "notify", Json::object(), 10s));
  EXPECT_EQ((*hub->tools(0))->size(), 8u);
  EXPECT_TRUE(hub->describe_tool("lumetto", "added_later"));
}

TEST(AppsHub, TurningAgentsOffClosesTheApps) {
  auto hub = hub_of({app("lumetto")});
  ASSERT_TRUE(hub->tools(0));
  hub->set_switch([] { return false; });
  EXPECT_EQ(hub->check_switch().error(), Error(ErrorKind::TurnedOff, std::string(TURNED_OFF)));
  // Comparing the whole entry also shows that the tool count is gone, not just that the app has
  // stopped.
  EXPECT_EQ(hub->list_apps()["apps"][0], Json({{"app", "lumetto"}, {"name", "lumetto name"}, {"started", false}}));
  // Asking for the tools must be refused too, and not start the app again.
  EXPECT_EQ(hub->tools(0).error(), Error(ErrorKind::TurnedOff, std::string(TURNED_OFF)));
}

// A caller's answer of the switch holds for a call that runs at once, not for one that waited
// behind another call while agents were turned off.
TEST(AppsHub, ACallThatWaitedForItsAppAsksTheSwitchAgain) {
  auto hub = hub_of({app("lumetto")});
  // Atomic because the switch is read from the calling threads while this one changes it.
  std::atomic<bool> on{true};
  hub->set_switch([&] { return on.load(); });
  // The last argument says that the caller has already asked the switch.
  ASSERT_TRUE(hub->call_tool("lumetto", "echo", Json::object(), 10s, true));
  std::thread busy([&] { EXPECT_TRUE(hub->call_tool("lumetto", "sleep", {{"seconds", 1}}, 10s)); });
  ASSERT_TRUE(tovrin_test_support::wait_until([&] { return hub->list_apps()["apps"][0].contains("busy"); },
                                              [](bool b) { return b; }));
  ASSERT_TRUE(hub->check_switch());
  std::thread waiting([&] {
    EXPECT_EQ(hub->call_tool("lumetto", "echo", Json::object(), 10s, true).error(),
              Error(ErrorKind::TurnedOff, std::string(TURNED_OFF)));
  });
  // A hand's pace: the waiting call blocks behind the busy one, which nothing tells from outside.
  std::this_thread::sleep_for(200ms);
  // The sleep takes a second and this comes after about 200 ms, so the busy call is still running.
  // It may finish normally; the one behind it must be refused.
  on = false;
  busy.join();
  waiting.join();
  EXPECT_EQ(hub->list_apps()["apps"][0]["started"], false);
}

}  // namespace hub_test
