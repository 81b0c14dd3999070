/*
 * Tests the macOS signature and policy checks with fake runners, so no codesign or spctl is ever
 * started. FakeTools hands out queued answers and records the commands, which lets the tests check
 * the order of the tools, the point where checking stops and the resulting message. One test
 * instead shares a blocking runner between threads to show that checks with a reporter take turns
 * and that a cancel ends the wait. The remaining tests feed tool output straight to the functions
 * that interpret it.
 */
#include <atomic>
#include <deque>
#include <mutex>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <tovrin_test_support/wait.hpp>

#include <gtest/gtest.h>

#include "tovrin_update/install/macos.hpp"

namespace verify_test {

using namespace tovrin_update;
using namespace tovrin_update::install::macos;
using namespace std::chrono_literals;
using process::RunOutput;

namespace {

RunOutput ok(std::string out = "", std::string err = "") {
  return RunOutput{"exit status: 0", std::move(out), std::move(err), true, 0, true};
}
// The success flag follows from the code, so exited(0) gives the same result as ok().
RunOutput exited(std::uint8_t code, std::string out = "", std::string err = "") {
  return RunOutput{fmt::format("exit status: {}", code), std::move(out), std::move(err), true, code, code == 0};
}

// Holds the three parts the verdict depends on: authority source, override and verdict. The
// AssessmentAccepted test edits it by exact text, so each key and its value must stay adjacent on
// one line.
const std::string AFFIRMATIVE = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>assessment:authority</key><dict><key>assessment:authority:source</key><string>Notarized Developer ID</string></dict>
<key>assessment:override</key><false/>
<key>assessment:verdict</key><true/>
</dict></plist>)";

// Answers each run in turn and records what was asked.
struct FakeTools {
  std::deque<std::expected<RunOutput, process::Error>> answers;
  // Each entry is the program followed by its arguments, so index 0 is the tool's path and index 4
  // its fourth argument.
  std::vector<std::vector<std::string>> calls;

  // The returned function keeps a pointer to this object, which must therefore outlive it and stay
  // in place.
  Runner runner() {
    return [this](std::string_view program, const std::vector<std::string>& args, process::Limit limit) {
      // Each run must be given the 60 second limit; a different one fails the test.
      EXPECT_EQ(limit, std::chrono::seconds(60));
      std::vector<std::string> call{std::string(program)};
      call.insert(call.end(), args.begin(), args.end());
      calls.push_back(call);
      // Once the queue is empty, further runs succeed. A tool run too many therefore doesn't fail
      // here but shows up in the number of recorded calls.
      if (answers.empty()) return std::expected<RunOutput, process::Error>(ok());
      auto next = answers.front();
      answers.pop_front();
      return next;
    };
  }
};

const std::vector<std::string> IDS = {"ai.brevant.lumetto", "ai.brevant.lumen"};
const tovrin_tool_paths::ToolPaths SYSTEM = tovrin_tool_paths::ToolPaths::system();

TEST(Requirement, JoinsIdentifiersInOrder) {
  const std::string prefix =
      "=anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
      "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU]=";
  // The text is split over two literals, and its length catches a space lost or doubled at the
  // join.
  EXPECT_EQ(prefix.size(), 173u);
  EXPECT_EQ(requirement_text("TEAM1", std::vector<std::string>{"a.b"}),
            prefix + "\"TEAM1\" and (identifier \"a.b\")");
  // Several identifiers are joined with "or" inside one pair of brackets, so the anchor and team
  // conditions apply to each of them.
  EXPECT_EQ(requirement_text("T", IDS),
            prefix + "\"T\" and (identifier \"ai.brevant.lumetto\" or identifier \"ai.brevant.lumen\")");
}

TEST(Verify, RunsTheToolsInOrderAndAcceptsAnAffirmativeAssessment) {
  FakeTools tools;
  // One answer for each step: signature integrity, developer identity, notarization, Gatekeeper
  // status and policy assessment. The fifth step runs only because the fourth answer says that
  // assessments are enabled.
  tools.answers = {ok(), ok(), ok(), ok("assessments enabled\n"), ok(AFFIRMATIVE)};
  auto paths = tovrin_tool_paths::ToolPaths::system();
  ASSERT_TRUE(verify("TEAM1", IDS, "/Apps/Lumetto.app", tools.runner(), paths));
  ASSERT_EQ(tools.calls.size(), 5u);
  EXPECT_EQ(tools.calls[0], (std::vector<std::string>{"/usr/bin/codesign", "--verify", "--all-architectures", "--deep",
                                                      "--strict", "/Apps/Lumetto.app"}));
  // Here the flag and the requirement are two separate arguments, while the notarization check
  // passes its requirement joined on as "-R=notarized".
  EXPECT_EQ(tools.calls[1][4], "-R");
  EXPECT_EQ(tools.calls[1][5], requirement_text("TEAM1", IDS));
  EXPECT_EQ(tools.calls[2], (std::vector<std::string>{"/usr/bin/codesign", "--verify", "--check-notarization",
                                                      "-R=notarized", "/Apps/Lumetto.app"}));
  EXPECT_EQ(tools.calls[3], (std::vector<std::string>{"/usr/sbin/spctl", "--status"}));
  EXPECT_EQ(tools.calls[4], (std::vector<std::string>{"/usr/sbin/spctl", "--assess", "--type", "execute",
                                                      "--ignore-cache", "--no-cache", "--raw", "/Apps/Lumetto.app"}));
}

TEST(Verify, RefusesBadInputsBeforeAnyToolRuns) {
  struct Case {
    std::string team;
    std::vector<std::string> ids;
    std::string path;
    std::string error;
  };
  const std::string team_error = "no valid macOS signing team is configured, so the app wasn't installed";
  const std::string id_error = "no valid macOS bundle identity is configured, so the app wasn't installed";
  // The fourth case puts the bad identifier second, so a check of only the first would miss it.
  // The byte \xff can't occur in UTF-8, which makes the last path unusable.
  const Case cases[] = {
      {"", IDS, "/a.app", team_error},
      {"TEAM 1", IDS, "/a.app", team_error},
      {"TEAM-1", IDS, "/a.app", team_error},
      {"TEAM1", {"ai.brevant.lumetto", "ai/brevant"}, "/a.app", id_error},
      {"TEAM1", {"ai brevant"}, "/a.app", id_error},
      {"TEAM1", {""}, "/a.app", id_error},
      {"TEAM1", IDS, "/a\xff.app", "couldn't check the app's unusual path, so it wasn't installed"},
  };
  for (const Case& c : cases) {
    FakeTools tools;
    auto result = verify(c.team, c.ids, c.path, tools.runner(), SYSTEM);
    ASSERT_FALSE(result) << c.team;
    EXPECT_EQ(result.error().text, c.error);
    // The refusal has to come from the inputs alone, before any process is started.
    EXPECT_TRUE(tools.calls.empty());
  }
}

TEST(Verify, StopsAtTheFirstFailure) {
  struct Case {
    std::deque<std::expected<RunOutput, process::Error>> answers;
    // Counts the failing run too: a failure in the notarization step gives 3.
    std::size_t runs;
    std::string error;
  };
  // The reason in brackets is the trimmed error output, or the exit status when there is none, as
  // with "exit status: 3". The fourth case succeeds: with assessments disabled the policy step is
  // skipped, so it ends after 4 runs.
  const Case cases[] = {
      {{exited(1, "", "  code object is not signed at all\n")},
       1,
       "macOS verification did not succeed (signature integrity: code object is not signed at all), so the app "
       "wasn't installed"},
      {{ok(), std::unexpected(process::Error(process::ErrorKind::TimedOut, "timed out"))},
       2,
       "macOS verification did not succeed (developer identity: timed out), so the app wasn't installed"},
      {{ok(), ok(), exited(3)},
       3,
       "macOS verification did not succeed (notarization: exit status: 3), so the app wasn't installed"},
      {{ok(), ok(), ok(), exited(1, "", "assessments disabled")}, 4, ""},
      {{ok(), ok(), ok(), std::unexpected(process::Error(process::ErrorKind::Start, "no spctl"))},
       4,
       "couldn't determine Gatekeeper status (no spctl), so the app wasn't installed"},
      {{ok(), ok(), ok(), ok("assessments enabled"), exited(3, "", "rejected\n")},
       5,
       "macOS verification did not succeed (macOS policy: rejected), so the app wasn't installed"},
      {{ok(), ok(), ok(), ok("assessments enabled"),
        std::unexpected(process::Error(process::ErrorKind::Start, "gone"))},
       5,
       "macOS verification did not succeed (macOS policy: gone), so the app wasn't installed"},
      {{ok(), ok(), ok(), ok("assessments enabled"), ok("<plist><dict/></plist>")},
       5,
       "macOS didn't return an affirmative policy assessment, so the app wasn't installed"},
  };
  for (const Case& c : cases) {
    FakeTools tools;
    tools.answers = c.answers;
    auto result = verify("TEAM1", IDS, "/a.app", tools.runner(), SYSTEM);
    // A successful check becomes an empty string here, so one comparison covers both outcomes.
    EXPECT_EQ(result ? std::string() : result.error().message(), c.error);
    EXPECT_EQ(tools.calls.size(), c.runs) << c.error;
  }
}

// Checks that wait their turn run one at a time, and a cancel ends the wait.
TEST(Verify, ACheckThatWaitsItsTurnRunsAloneAndCanBeCancelled) {
  // Guards phases, which the second thread appends to while the test thread polls its size.
  std::mutex m;
  std::vector<std::string> phases;
  std::atomic<bool> first_running{false};
  // The slow check runs until the second one has said that it waits.
  std::atomic<bool> let_go{false};
  // The app's path is the last argument of the codesign commands, so only the first check blocks
  // here. Once let_go is set, its later runs pass straight through.
  const Runner slow = [&](std::string_view, const std::vector<std::string>& args, process::Limit) {
    if (args.back() == "/A/slow.app") {
      first_running = true;
      tovrin_test_support::wait_until([&] { return let_go.load(); }, [](bool go) { return go; });
    }
    // Only the Gatekeeper status query has a single argument. Answering "disabled" lets verify
    // succeed without a policy assessment, so no property list is needed.
    return std::expected<RunOutput, process::Error>(args.size() == 1 ? ok("assessments disabled") : ok());
  };
  const Reporter quiet{std::make_shared<http::Stop>(), {}};
  std::thread first([&] { EXPECT_TRUE(verify("T1", IDS, "/A/slow.app", slow, SYSTEM, &quiet)); });
  // The second check may start only once the first is inside a tool run and so holds the turn;
  // otherwise it might never have to wait.
  tovrin_test_support::wait_until([&] { return first_running.load(); }, [](bool running) { return running; });
  const Reporter recorded{std::make_shared<http::Stop>(), [&](const protocol::JobPhase& p) {
                            std::lock_guard lock(m);
                            // Any phase other than Waiting is recorded as "installing".
                            phases.push_back(std::holds_alternative<protocol::Waiting>(p) ? "waiting" : "installing");
                          }};
  std::thread second([&] { EXPECT_TRUE(verify("T1", IDS, "/A/valid.app", slow, SYSTEM, &recorded)); });
  tovrin_test_support::wait_until(
      [&] {
        std::lock_guard lock(m);
        return phases.size();
      },
      [](std::size_t n) { return n > 0; });
  // Its turn comes only once the first check, held until it said it waits, has ended.
  let_go = true;
  first.join();
  second.join();
  // Read without the lock, since both threads have been joined. The order shows that the second
  // check reported waiting first and went on once it had its turn.
  EXPECT_EQ(phases, (std::vector<std::string>{"waiting", "installing"}));
  // Without a reporter the check doesn't wait.
  auto held = SIGNATURE_CHECKS.try_take();
  ASSERT_TRUE(held);
  EXPECT_TRUE(verify("T1", IDS, "/A/valid.app", slow, SYSTEM));

  auto stop = std::make_shared<http::Stop>();
  // The pause comes after about 200 ms and the cancel after about 400 ms, so a wait that the pause
  // ended would fall short of the 400 ms lower bound. The upper bound shows that the cancel is
  // noticed soon.
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    stop->pause();  // a pause doesn't end the wait
    std::this_thread::sleep_for(200ms);
    stop->cancel();
  });
  const Reporter stoppable{stop, {}};
  const auto waited = std::chrono::steady_clock::now();
  const auto cancelled = verify("T1", IDS, "/A/valid.app", slow, SYSTEM, &stoppable);
  const auto took = std::chrono::steady_clock::now() - waited;
  // Joined before the assertions: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(cancelled);
  // The separate kind lets a caller tell a cancel from a failed verification.
  EXPECT_EQ(cancelled.error().kind, CheckKind::Cancelled);
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 1500ms);
}

TEST(AssessmentStatus, ReadsTheAnswer) {
  const std::string unknown = "macOS returned an unknown Gatekeeper status, so the app wasn't installed";
  struct Case {
    RunOutput output;
    // True means that assessments are disabled, the answer that lets verify skip the policy step.
    std::expected<bool, std::string> expected;
  };
  // "disabled" is accepted with exit code 0 or 1, and in the code 1 case it arrives on the error
  // output. Exit code 2 is an error even with that text. "enabled" counts only without extra error
  // output: the added "warning" makes the status unknown, and with exit code 1 it becomes the
  // reason given.
  const Case cases[] = {
      {ok("assessments enabled\n"), false},
      {ok("assessments disabled\n"), true},
      {exited(1, "", "assessments disabled\n"), true},
      {exited(2, "assessments disabled"),
       std::unexpected("couldn't determine Gatekeeper status (exit status: 2), so the app wasn't installed")},
      {ok("assessments enabled", "warning"), std::unexpected(unknown)},
      {exited(1, "assessments enabled", "warning"),
       std::unexpected("couldn't determine Gatekeeper status (warning), so the app wasn't installed")},
      {ok("something else"), std::unexpected(unknown)},
  };
  for (const Case& c : cases) {
    const auto got = assessment_status(c.output);
    // Reduces the error to its text, so that both outcomes can be compared with the expected value
    // directly.
    const std::expected<bool, std::string> words =
        got ? std::expected<bool, std::string>(*got) : std::unexpected(got.error().text);
    EXPECT_EQ(words, c.expected) << c.output.stdout_text;
  }
}

TEST(AssessmentAccepted, NeedsEveryPartOfAnAffirmativeVerdict) {
  // Changes the first match in a copy of the affirmative answer. The text searched for must occur
  // in it, or replace throws std::out_of_range.
  auto with = [](std::string_view from, std::string_view to) {
    std::string text = AFFIRMATIVE;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  EXPECT_TRUE(assessment_accepted(AFFIRMATIVE));
  EXPECT_TRUE(assessment_accepted(with("<key>assessment:override</key><false/>", "")));
  EXPECT_FALSE(assessment_accepted(with("Notarized Developer ID", "")));
  // The verdict has to be a real boolean; the string "true" doesn't count.
  EXPECT_FALSE(assessment_accepted(with("<key>assessment:verdict</key><true/>",
                                        "<key>assessment:verdict</key><string>true</string>")));
  // An override that is present must be the boolean false. Neither true nor the string "no" in the
  // next check is accepted.
  EXPECT_FALSE(assessment_accepted(with("<key>assessment:override</key><false/>",
                                        "<key>assessment:override</key><true/>")));
  EXPECT_FALSE(assessment_accepted(with("<key>assessment:override</key><false/>",
                                        "<key>assessment:override</key><string>no</string>")));
  // An override inside the authority dictionary also refuses the app, even though the source, the
  // verdict and the outer override are all still good.
  EXPECT_FALSE(assessment_accepted(with("<key>assessment:authority:source</key>",
                                        "<key>assessment:authority:override</key><true/><key>assessment:authority:source</key>")));
  // Text that can't be parsed counts as a refusal.
  EXPECT_FALSE(assessment_accepted("not a plist"));
}

}  // namespace

}  // namespace verify_test
