/*
 * Checks the pacing of feed requests, with the clock and the jitter passed in as arguments so that
 * each delay is an exact number. Callers ask wait how many seconds remain, call record_request
 * when they send, and report the outcome through finished. Until the throttle has settled, only a
 * short spacing applies after failures; afterwards requests are a minute apart and failures push
 * not_before into the future. The hold-off and the two counters are saved as JSON and read back by
 * load, which replaces values it can't accept.
 */
#include "source/feed_throttle.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "palevo_launcher_native/host/process.hpp"

namespace feed_throttle_test {

namespace {

using namespace palevo_launcher_native::feed_throttle;
using tovrin_test_support::TempDir;

constexpr std::int64_t NOW = 1'700'000'000;

// A single success is enough to settle a new throttle. Without a path nothing is read from disk,
// so the state starts empty.
FeedThrottle settled_throttle(std::int64_t at) {
  auto t = FeedThrottle::load(std::nullopt, at);
  t.finished(Success{}, at, 0.0);
  return t;
}

TEST(FeedThrottle, SpacingBeforeSettlingDoublesWithFailures) {
  auto t = FeedThrottle::load(std::nullopt, NOW);
  EXPECT_EQ(t.wait(NOW), 0u);
  t.record_request(NOW - 10);
  t.finished(Failure{}, NOW - 10, 0.5);
  t.record_request(NOW - 3);
  t.finished(Failure{}, NOW - 3, 0.5);
  EXPECT_FALSE(t.settled());
  EXPECT_EQ(t.saved().failures, 2u);
  EXPECT_EQ(t.saved().not_before, NOW - 3);  // no back-off while warming up
  // Two failures give a spacing of 4 seconds and the last request was 3 seconds ago, which leaves
  // 1.
  EXPECT_EQ(t.wait(NOW), 1u);                // spacing of 4 seconds
  EXPECT_EQ(t.wait(NOW + 60), 0u);
}

TEST(FeedThrottle, TenRequestsSettleIntoOnePerMinute) {
  auto t = FeedThrottle::load(std::nullopt, NOW);
  // The requests go out at NOW to NOW + 18. The tenth settles the throttle without any reported
  // outcome, and at NOW + 20 two of the 60 seconds have passed.
  for (int i = 0; i < 10; ++i) t.record_request(NOW + 2 * i);
  EXPECT_TRUE(t.settled());
  EXPECT_EQ(t.wait(NOW + 20), 60u - 2u);

  auto s = settled_throttle(NOW);
  s.record_request(NOW - 10);
  EXPECT_EQ(s.wait(NOW), 50u);
  EXPECT_EQ(s.wait(NOW + 50), 0u);
}

TEST(FeedThrottle, FailureBackOffOnceSettled) {
  auto t = settled_throttle(NOW);
  for (int i = 0; i < 2; ++i) t.finished(Failure{}, NOW, 0.5);
  // Jitter from 0 to 1 scales the delay from 0.8 to 1.2, so 0.5 leaves it unchanged. The hold-off
  // is set from the latest failure, so only the third call's jitter shows in the result.
  t.finished(Failure{}, NOW, 0.0);
  EXPECT_EQ(t.saved().not_before, NOW + 384);  // 480 × 0.8
  t = settled_throttle(NOW);
  // 480 × 1.1999996 is 575.9998, so the expected 576 also requires rounding rather than cutting
  // off.
  for (int i = 0; i < 3; ++i) t.finished(Failure{}, NOW, 0.999999);
  EXPECT_EQ(t.saved().not_before, NOW + 576);  // 480 × 1.2
  t = settled_throttle(NOW);
  for (int i = 0; i < 2; ++i) t.finished(Failure{}, NOW, 0.5);
  // The server's 1000 seconds replace the computed 480 because they are longer.
  t.finished(Failure{1000}, NOW, 0.5);
  EXPECT_EQ(t.saved().not_before, NOW + 1000);
  // A Retry-After past a day is ignored; the cap of an hour holds from the sixth failure on.
  t = settled_throttle(NOW);
  // 100'000 seconds is more than the 86'400 of a day, so the computed delay applies.
  for (int i = 0; i < 6; ++i) t.finished(Failure{100'000}, NOW, 0.5);
  EXPECT_EQ(t.saved().not_before, NOW + 3600);
  t.finished(Failure{}, NOW, 0.5);
  EXPECT_EQ(t.saved().not_before, NOW + 3600);
  EXPECT_EQ(t.wait(NOW + 100), 3500u);
}

TEST(FeedThrottle, ThrottledAnswersBackOffAndSettle) {
  struct Case {
    std::optional<std::uint64_t> retry_after;
    int answers;
    double jitter;
    std::int64_t delay;
  };
  // Jitter only lengthens these delays, by up to half: 900 becomes at most 1350, and a server wait
  // of 2000 at most 3000. The base doubles with each answer, so the third gives 900 × 4 = 3600,
  // and the sixth would give 28'800 but is capped at 21'600. A server wait of 100'000 is ignored
  // here too.
  const Case cases[] = {
      {std::nullopt, 1, 0.0, 900},     {std::nullopt, 1, 0.999999, 1350}, {2000, 1, 0.0, 2000},
      {2000, 1, 0.999999, 3000},       {100'000, 1, 0.0, 900},            {std::nullopt, 6, 0.0, 21'600},
      {std::nullopt, 9, 0.0, 21'600},  {std::nullopt, 3, 0.0, 3600},
  };
  for (const auto& c : cases) {
    auto t = FeedThrottle::load(std::nullopt, NOW);
    for (int i = 0; i < c.answers; ++i) t.finished(Throttled{c.retry_after}, NOW, c.jitter);
    // One throttled answer settles the throttle at once, with no success before it.
    EXPECT_TRUE(t.settled());
    EXPECT_EQ(t.saved().not_before, NOW + c.delay) << c.answers << " answers, jitter " << c.jitter;
    EXPECT_EQ(t.saved().throttles, static_cast<std::uint32_t>(c.answers));
  }
}

TEST(FeedThrottle, LoadingDropsImplausibleHoldOffs) {
  TempDir dir;
  const auto file = dir.path() / "feed-throttle.json";
  struct Case {
    std::string text;
    Saved expected;
  };
  // An implausible time, 40 hours ahead or negative, is set to 0 while the counters are kept; 30
  // hours ahead is still accepted. Absent keys read as 0, unknown keys are skipped, and an array
  // of exactly three values is accepted in field order. A repeated key, a counter that is
  // negative, fractional or 2^32, trailing text or a short array discards the whole file.
  const Case cases[] = {
      {R"({"not_before":)" + std::to_string(NOW + 40 * 3600) + R"(,"failures":1,"throttles":2})", {0, 1, 2}},
      {R"({"not_before":-5,"failures":1,"throttles":0})", {0, 1, 0}},
      {R"({"not_before":)" + std::to_string(NOW + 30 * 3600) + "}", {NOW + 30 * 3600, 0, 0}},
      {R"({"failures":3})", {0, 3, 0}},
      {R"({"failures":3,"extra":[1,2]})", {0, 3, 0}},
      {"[" + std::to_string(NOW + 5) + ",4,1]", {NOW + 5, 4, 1}},
      {R"({"failures":3,"failures":4})", {}},
      {R"({"failures":-1})", {}},
      {R"({"failures":4294967296})", {}},
      {R"({"failures":1.5})", {}},
      {R"({"failures":1} x)", {}},
      {"not json", {}},
      {"[1,2]", {}},
  };
  for (const auto& c : cases) {
    dir.write("feed-throttle.json", c.text);
    EXPECT_EQ(FeedThrottle::load(file, NOW).saved(), c.expected) << c.text;
  }
  EXPECT_EQ(FeedThrottle::load(dir.path() / "missing.json", NOW).saved(), Saved{});
}

TEST(FeedThrottle, SavesOnlyWhenTheValuesChange) {
  TempDir dir;
  const auto file = dir.path() / "state" / "feed-throttle.json";
  std::filesystem::create_directories(file.parent_path());
  auto t = FeedThrottle::load(file, NOW);
  t.finished(Failure{}, NOW, 0.5);
  t.finished(Failure{}, NOW, 0.5);
  EXPECT_EQ(tovrin_test_support::read_file(file), R"({"not_before":)" + std::to_string(NOW) + R"(,"failures":2,"throttles":0})");
  t.finished(Success{}, NOW, 0.0);
  EXPECT_EQ(tovrin_test_support::read_file(file), R"({"not_before":0,"failures":0,"throttles":0})");
  // With the file gone, a second success that changes no value would reveal a needless write by
  // creating it again.
  std::filesystem::remove(file);
  t.finished(Success{}, NOW, 0.0);
  EXPECT_FALSE(std::filesystem::exists(file));

  // The hold-off survives a restart, and an independent reader agrees on the file.
  t.finished(Throttled{}, NOW, 0.0);
  EXPECT_EQ(FeedThrottle::load(file, NOW + 1).saved(), (Saved{NOW + 900, 0, 1}));
  EXPECT_EQ(FeedThrottle::load(file, NOW + 1).wait(NOW + 100), 800u);
  // Needs python3 on the machine. Printing the keys as a list pins their order, and the
  // subtraction fails unless both values are numbers; failures is 0, so the result is not_before
  // itself.
  auto out = palevo_launcher_native::process::run(
      "python3",
      {"-c", "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(list(d), d['not_before']-d['failures'], d['throttles'])",
       file.string()},
      std::chrono::seconds(30));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, "['not_before', 'failures', 'throttles'] " + std::to_string(NOW + 900) + " 1\n");
}

TEST(FeedThrottle, SaveFailureIsLoggedAndStateKept) {
  TempDir dir;
  // A regular file stands where the parent folder should be, so the save fails whatever rights the
  // test runs with.
  dir.write("blocker", "a file, not a folder");
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  auto t = FeedThrottle::load(dir.path() / "blocker" / "feed-throttle.json", NOW);
  t.finished(Throttled{}, NOW, 0.0);
  // The messages are copied before the capture ends, and the capture ends before the checks run.
  const auto warnings = log->messages(tovrin_log::Level::Warn);
  log.reset();
  EXPECT_EQ(t.saved().not_before, NOW + 900);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("couldn't save the Palevo API backoff: ")) << warnings[0];
}

TEST(FeedThrottle, JitterStaysInRangeAndVaries) {
  // The bounds start at the opposite ends so that the first draw replaces both.
  double lo = 1, hi = 0;
  for (int i = 0; i < 1000; ++i) {
    const double j = jitter();
    ASSERT_GE(j, 0.0);
    ASSERT_LT(j, 1.0);
    lo = std::min(lo, j);
    hi = std::max(hi, j);
  }
  // With evenly spread values, the chance that 1000 draws all miss a tenth of the range is
  // 0.9^1000, which is practically zero.
  EXPECT_LT(lo, 0.1);
  EXPECT_GT(hi, 0.9);
}

}  // namespace

}  // namespace feed_throttle_test
