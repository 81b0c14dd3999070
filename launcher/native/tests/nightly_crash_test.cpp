// Stops a child process at every step of a nightly transaction that writes, then recovers
// in the parent: the copy is always exactly the old one or exactly the new one.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "nightly_channel.hpp"

namespace nightly_crash_test {

using namespace nightly_test;

namespace {

int stop_at = 0;
int passed = 0;

void stop_hook(std::string_view) {
  if (++passed == stop_at) ::kill(::getpid(), SIGKILL);
}

struct Outcome {
  bool killed = false;
  int points = 0;  // steps passed, when the child ran to its end
  std::string failure;
};

struct Child {
  pid_t pid = -1;
  int report = -1;
};

// Starts `op` in a child process that is killed at its `at`-th step (0: never).
Child start_child(const std::function<std::string()>& op, int at) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    stop_at = at;
    passed = 0;
    nt::fault::set_hook(stop_hook);
    const auto failure = op();
    const auto report = fmt::format("{}\n{}", passed, failure);
    (void)!::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

Outcome finish_child(const Child& child) {
  if (child.pid < 0) return {false, 0, "fork failed"};
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(child.report, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(child.report);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return {true, 0, {}};
  Outcome out;
  const auto nl = got.find('\n');
  if (nl == std::string::npos) return {false, 0, "the child reported nothing"};
  out.points = std::stoi(got.substr(0, nl));
  out.failure = got.substr(nl + 1);
  return out;
}

Outcome in_child(const std::function<std::string()>& op, int at) { return finish_child(start_child(op, at)); }

struct State {
  std::optional<Tree> tree;
  std::optional<Record> record;
};

struct Scenario {
  std::string name;
  std::optional<Tree> before;
  std::optional<Tree> after;
};

// The smallest trees that still need new folders moved in and emptied folders pruned.
Tree with_license(Tree tree, std::string_view tag) {
  tree[DOCS + "/LICENSE"] = fmt::format("license {}", tag);
  return tree;
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all{
      {"first install", std::nullopt, build("new", false)},
      {"update", build("old", false), with_license(build("new", false), "new")},
      {"removal", with_license(build("old", false), "old"), std::nullopt},
  };
  return all;
}

State state_of(const Channel& c, const std::optional<Tree>& tree, std::string_view version) {
  if (!tree) return {};
  return {tree, c.record(std::string(version), *tree)};
}

// A fresh channel holding the scenario's starting copy.
struct Trial {
  Channel c;
  State old;
  State next;
  explicit Trial(const Scenario& s) : old(state_of(c, s.before, "1.2.0-nightly.7")), next(state_of(c, s.after, "1.2.0-nightly.8")) {
    if (!old.tree) return;
    // What an earlier install left: the copy, its record, and the lock files.
    for (const auto& [path, bytes] : *old.tree) c.tmp.write(fs::relative(c.copy / path, c.tmp.path()), bytes);
    fs::permissions(c.copy / PROGRAM, fs::perms::owner_all);
    palevo_launcher_native::manifest::Manifest m;
    m.apps.emplace("lumetto", *old.record);
    c.tmp.write(fs::relative(c.paths.data / "installed.json", c.tmp.path()),
                palevo_launcher_native::manifest::to_indented(m).value());
    for (const auto& dir : {c.paths.data, c.paths.data / "apps", c.copy}) fs::permissions(dir, fs::perms::owner_all);
  }
  std::function<std::string()> operation() const {
    return [this] { return error_of(change(c, old.record, next.tree, next.record)); };
  }
  std::function<std::string()> recovery() const {
    return [this] { return error_of(c.lease()); };
  }

  // After recovery: idle, and exactly one of the two states, in the folder and the manifest alike.
  void check(const std::string& where) const {
    SCOPED_TRACE(where);
    auto lease = c.lease();
    ASSERT_TRUE(lease) << error_of(lease);
    EXPECT_FALSE(fs::exists(c.journal()));
    EXPECT_FALSE(fs::exists(c.slot()));
    EXPECT_FALSE(fs::exists(c.pending()));
    const auto tree = c.installed();
    const auto record = c.manifest_record();
    const bool is_old = tree == old.tree && record == old.record;
    const bool is_new = tree == next.tree && record == next.record;
    EXPECT_TRUE(is_old || is_new) << "a mix of the old and the new copy";
  }
};

class NightlyCrash : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    if (!nt::fault::enabled()) GTEST_SKIP() << "this build has no fault points";
  }
};

TEST_P(NightlyCrash, EveryStepRecoversToTheOldOrTheNewCopy) {
  const auto& scenario = scenarios()[GetParam()];
  int total = 0;
  {
    Trial run(scenario);
    const auto whole = in_child(run.operation(), 0);
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(whole.failure, "(ok)");
    total = whole.points;
    ASSERT_GT(total, 10);
    run.check("uninterrupted");
  }
  // Two stops at a time: each child works in a channel of its own.
  constexpr int WIDTH = 2;
  for (int first_at = 1; first_at <= total; first_at += WIDTH) {
    std::vector<std::unique_ptr<Trial>> runs;
    std::vector<Child> children;
    for (int at = first_at; at < first_at + WIDTH && at <= total; ++at) {
      runs.push_back(std::make_unique<Trial>(scenario));
      children.push_back(start_child(runs.back()->operation(), at));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const int at = first_at + static_cast<int>(i);
      const auto first = finish_child(children[i]);
      ASSERT_TRUE(first.killed) << scenario.name << " step " << at;
      // Every fourth run also loses its recovery part-way, at a step that moves along the matrix.
      if (at % 4 == 0) {
        const auto second = in_child(runs[i]->recovery(), 1 + at % 11);
        if (!second.killed) {
          EXPECT_EQ(second.failure, "(ok)") << scenario.name << " step " << at;
        }
      }
      runs[i]->check(fmt::format("{}: stopped at step {} of {}", scenario.name, at, total));
    }
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, NightlyCrash, ::testing::Values(0u, 1u, 2u),
                         [](const auto& info) {
                           std::string name = scenarios()[info.param].name;
                           for (auto& ch : name) if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(NightlyCrashSoak, RandomStopsStayRecoverable) {
  if (!nt::fault::enabled()) GTEST_SKIP() << "this build has no fault points";
  const auto seed = std::random_device{}();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 12; ++round) {
    const auto& scenario = scenarios()[random() % scenarios().size()];
    Trial run(scenario);
    const int at = 1 + static_cast<int>(random() % 150);
    const auto first = in_child(run.operation(), at);
    if (first.killed) {
      const auto second = in_child(run.recovery(), 1 + static_cast<int>(random() % 40));
      if (!second.killed) {
        EXPECT_EQ(second.failure, "(ok)");
      }
    } else {
      EXPECT_EQ(first.failure, "(ok)");
    }
    run.check(fmt::format("{}: round {}, stopped at step {}", scenario.name, round, at));
    if (HasFailure()) return;
  }
}

}  // namespace

}  // namespace nightly_crash_test
