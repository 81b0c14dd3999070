/*
 * Tests an hourly request budget that combines two sources: the times of the launcher's own
 * requests and the remaining count and reset time reported by the host. take weighs both against
 * the priority of the request and either grants, recording the time, or refuses and says when to
 * try again. observe feeds in the host's figures, while encode, decode and load carry the state
 * through a JSON file. The current time is an argument throughout, so the window edges can be hit
 * to the second.
 */
#include "palevo_launcher_native/source/github_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <fmt/format.h>

#include "tovrin_test_support/test_support.hpp"

namespace github_budget_test {

namespace {

using palevo_launcher_native::github_budget::decode;
using palevo_launcher_native::github_budget::encode;
using palevo_launcher_native::github_budget::GitHubBudget;
using palevo_launcher_native::github_budget::State;
using Priority = palevo_launcher_core::release::RequestPriority;

using P = std::pair<std::int64_t, std::int64_t>;
constexpr std::int64_t NOW = 1'700'000'000;

std::vector<std::int64_t> times(int n, std::int64_t first, std::int64_t step = 1) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(first + i * step);
  return out;
}

// until is compared only for refusals; rows that grant put 0 there.
struct TakeCase {
  const char* name;
  std::int64_t limit;
  State state;
  Priority priority;
  bool refused;
  std::int64_t until;
};

TEST(GitHubBudget, TakeGrantsOrRefusesByWindowAndHostFigures) {
  // Leaves the one-hour window at NOW + 600.
  const std::int64_t oldest = NOW - 3000;
  // With 28 of 30 used, two requests are left: enough for UserWaiting, but InstalledApp needs
  // three and waits for the oldest to leave. The overfull row has 40 times against a limit of 30,
  // so 11 must leave before one is free, and the eleventh is at oldest + 10. A limit of 2 can
  // never satisfy InstalledApp, so no later time is offered. A time exactly 3600 seconds old, or a
  // reset equal to NOW, already counts as past.
  const std::vector<TakeCase> cases = {
      {"full window refuses until the oldest leaves",
       30,
       {times(30, oldest), {}},
       Priority::UserWaiting,
       true,
       oldest + 3600},
      {"two left grants priority 0", 30, {times(28, oldest), {}}, Priority::UserWaiting, false, 0},
      {"two left refuses priority 1 until the oldest leaves",
       30,
       {times(28, oldest), {}},
       Priority::InstalledApp,
       true,
       oldest + 3600},
      {"host reserve grants priority 0", 30, {{}, P{12, NOW + 600}}, Priority::UserWaiting, false, 0},
      {"host reserve refuses priority 1 until reset",
       30,
       {{}, P{12, NOW + 600}},
       Priority::InstalledApp,
       true,
       NOW + 600},
      {"passed reset is ignored", 30, {{}, P{0, NOW}}, Priority::NightlyTrack, false, 0},
      {"reset beyond an hour is ignored", 30, {{}, P{0, NOW + 3601}}, Priority::NightlyTrack, false, 0},
      {"future times are dropped", 1, {{NOW + 100}, {}}, Priority::UserWaiting, false, 0},
      {"times older than an hour are dropped", 1, {{NOW - 3600}, {}}, Priority::UserWaiting, false, 0},
      {"overfull file refuses", 30, {times(40, oldest), {}}, Priority::UserWaiting, true, oldest + 10 + 3600},
      {"limit below the need refuses with now", 2, {{}, {}}, Priority::InstalledApp, true, NOW},
  };
  for (const auto& c : cases) {
    GitHubBudget budget(std::nullopt, c.limit, c.state);
    auto d = budget.take(c.priority, NOW);
    EXPECT_EQ(d.refused, c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(d.until, c.until) << c.name;
    }
  }
}

TEST(GitHubBudget, GrantCountsAndLowersHostRemaining) {
  GitHubBudget budget(std::nullopt, 30, {{}, P{12, NOW + 600}});
  EXPECT_FALSE(budget.take(Priority::UserWaiting, NOW).refused);
  const auto s = budget.state();
  EXPECT_EQ(s.asked, std::vector<std::int64_t>{NOW});
  // A grant takes one off the host's count without waiting for the next reported figure, and
  // leaves the reset time alone.
  EXPECT_EQ(s.github, (P{11, NOW + 600}));
  EXPECT_TRUE(budget.take(Priority::InstalledApp, NOW).refused);
}

TEST(GitHubBudget, ObserveKeepsTheLowestKnownFigures) {
  GitHubBudget budget(std::nullopt, 30);
  // A count without a reset time, or the reverse, is not stored.
  budget.observe(5, std::nullopt, NOW);
  budget.observe(std::nullopt, NOW + 10, NOW);
  EXPECT_FALSE(budget.state().github);

  // A reset further away than one hour is cut to an hour from now, so an odd value can't hold
  // requests back for longer.
  budget.observe(50, NOW + 9000, NOW);
  EXPECT_EQ(budget.state().github, (P{50, NOW + 3600}));
  budget.observe(60, NOW + 3600, NOW);  // same reset never raises the count
  EXPECT_EQ(budget.state().github, (P{50, NOW + 3600}));
  budget.observe(1, NOW + 100, NOW);  // an earlier reset does not replace the known one
  EXPECT_EQ(budget.state().github, (P{50, NOW + 3600}));
  // Once the known reset lies behind the given time, the new pair is taken as it comes, even with
  // a higher count and an earlier reset.
  budget.observe(70, NOW + 100, NOW + 4000);  // the known reset has passed
  EXPECT_EQ(budget.state().github, (P{70, NOW + 100}));
}

TEST(GitHubBudget, FileRoundTripsAndOnlyGrantsWrite) {
  tovrin_test_support::TempDir dir;
  const auto path = dir / "github-budget.json";
  EXPECT_EQ(encode({}), R"({"asked":[],"github":null})");
  {
    // A limit of 1 makes the first take use up the whole budget, so the second is a refusal.
    auto budget = GitHubBudget::load(path, 1);
    EXPECT_FALSE(budget.take(Priority::UserWaiting, NOW).refused);
    // Doubled braces are literal braces in fmt; the single pair inside the brackets takes the
    // number.
    EXPECT_EQ(tovrin_test_support::read_file(path), fmt::format(R"({{"asked":[{}],"github":null}})", NOW));
    // Removing the file makes a write by the refused take visible.
    std::filesystem::remove(path);
    EXPECT_TRUE(budget.take(Priority::UserWaiting, NOW).refused);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The file is gone at this point, so the figures that the reload finds must have been written
    // by the time this block ends.
    budget.observe(3, NOW + 60, NOW);
  }
  auto again = GitHubBudget::load(path, 1);
  EXPECT_EQ(again.state().github, (P{3, NOW + 60}));
}

TEST(GitHubBudget, MalformedFilesReadAsEmpty) {
  // Surrounding blanks and unknown keys are accepted, and github may be absent. asked may not: the
  // list below rejects an object without it.
  EXPECT_EQ(decode(R"( {"asked":[1,2],"extra":true} )")->asked, (std::vector<std::int64_t>{1, 2}));
  // Also rejected are fractional times, a host pair with one number, text after the object and a
  // repeated key.
  for (const char* bad : {"", "[]", R"({"github":null})", R"({"asked":[1.5]})", R"({"asked":[],"github":[1]})",
                          R"({"asked":[]} x)", R"({"asked":[],"asked":[]})"}) {
    EXPECT_FALSE(decode(bad)) << bad;
  }
  tovrin_test_support::TempDir dir;
  // load turns an unreadable file into an empty state instead of failing, so the budget starts
  // with no requests counted.
  auto budget = GitHubBudget::load(dir.write("github-budget.json", "{not json"), 30);
  EXPECT_EQ(budget.state(), State{});
}

}  // namespace

}  // namespace github_budget_test
