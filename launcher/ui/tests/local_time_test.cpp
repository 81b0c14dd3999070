/*
 * Checks the cache that turns an instant into a UTC offset, first with made-up zones and clocks,
 * then against the real system zone. The cache tests inject a lookup and a clock by reference, so
 * they can count lookups and move time without waiting. The system tests run the code in a child
 * process under a chosen TZ and compare its text with offsets taken from the date command. A zone
 * that can't be read, or an instant out of range, is expected to give 0, which means UTC.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>

#include "models/local_time.hpp"

namespace local_time_test {

namespace {

namespace lt = palevo_launcher_ui::local_time;
using lt::system_zone::Cache;
using lt::system_zone::Zone;
using SteadyTime = std::chrono::steady_clock::time_point;
using namespace std::chrono_literals;

// The plus turns the captureless lambda into a plain function pointer. The offset is the same for
// any instant, so 3600 in a test shows that the zone was asked and 0 that it was not.
Zone east_one_hour() {
  return +[](std::int64_t) -> std::optional<std::int32_t> { return 3600; };
}

TEST(LocalTimeCache, OneLookupForFiveMinutesThenAnother) {
  int lookups = 0;
  // Starting at 24 hours leaves room for the step that goes back ten minutes.
  SteadyTime now{24h};
  Cache cache(
      [&]() -> std::expected<Zone, std::string> {
        ++lookups;
        return east_one_hour();
      },
      [&] { return now; });
  const SteadyTime first = now;
  struct Step {
    SteadyTime at;
    int lookups;
  };
  // The lookup is kept for less than 300 seconds: 299 reuses it and 300 makes the second one. That
  // one serves 301, and at 601 it is 301 seconds old, so a third follows. The steps share one
  // cache, so their order matters.
  const Step steps[] = {
      {first, 1},
      {first + 1s, 1},
      {first + 299s, 1},
      {first - 10min, 1},  // a clock that went back counts as within the time kept
      {first + 300s, 2},
      {first + 301s, 2},
      {first + 601s, 3},
  };
  for (const Step& step : steps) {
    now = step.at;
    EXPECT_EQ(cache.offset(1'700'000'000), 3600);
    EXPECT_EQ(lookups, step.lookups) << (step.at - first).count();
  }
}

TEST(LocalTimeCache, UnreadableZoneGivesUtcWithOneDebugLinePerLookup) {
  tovrin_test_support::LogCapture log;
  int lookups = 0;
  SteadyTime now{};
  Cache cache(
      [&]() -> std::expected<Zone, std::string> {
        ++lookups;
        // Only the first lookup fails, so a later 3600 can come only from a new lookup.
        if (lookups == 1) return std::unexpected("/etc/localtime: No such file or directory");
        return east_one_hour();
      },
      [&] { return now; });
  EXPECT_EQ(cache.offset(0), 0);
  // A failure is kept as long as a success: at 299 seconds there is neither a retry nor a second
  // log line.
  now += 299s;
  EXPECT_EQ(cache.offset(0), 0);
  EXPECT_EQ(lookups, 1);
  ASSERT_EQ(log.texts(": ", tovrin_log::Level::Debug).size(), 1U);
  EXPECT_EQ(log.texts(": ", tovrin_log::Level::Debug)[0],
            "palevo_launcher_ui::local_time: couldn't read the system time zone, showing dates in UTC: "
            "/etc/localtime: No such file or directory");
  now += 1s;  // the failure was kept five minutes; now the zone reads
  EXPECT_EQ(cache.offset(0), 3600);
  EXPECT_EQ(log.texts(": ", tovrin_log::Level::Debug).size(), 1U);
}

TEST(LocalTimeCache, InstantsOutsideTheRangeGiveZero) {
  Cache cache([]() -> std::expected<Zone, std::string> { return east_one_hour(); });
  constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  // Both ends of the range are included. The 64-bit extremes must also give 0.
  const std::pair<std::int64_t, std::int32_t> cases[] = {
      {lt::MIN_INSTANT - 1, 0}, {lt::MIN_INSTANT, 3600}, {lt::MAX_INSTANT, 3600},
      {lt::MAX_INSTANT + 1, 0}, {MIN, 0},                {MAX, 0},
  };
  for (const auto& [t, expected] : cases) EXPECT_EQ(cache.offset(t), expected) << t;
  // The free function uses the machine's own zone, so an instant out of range is a case whose
  // result does not depend on where the test runs.
  EXPECT_EQ(lt::offset(lt::MAX_INSTANT + 1), 0);

  // A zone can be readable and still have no offset for an instant; that also falls back to 0.
  Cache silent([]() -> std::expected<Zone, std::string> {
    return +[](std::int64_t) -> std::optional<std::int32_t> { return std::nullopt; };
  });
  EXPECT_EQ(silent.offset(0), 0);
}

// In a child process with TZ set (or unset for a null zone): whether the zone read, then the
// offset at each instant from a fresh cache.
std::string child_offsets(const char* tz, const std::vector<std::int64_t>& instants) {
  // TZ belongs to the whole process, so it is changed in a forked child and the test process keeps
  // its own zone.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  // The child sends its answer through the pipe and leaves with _exit, which skips exit handlers
  // and buffered output copied from the test runner.
  if (pid == 0) {
    ::close(fds[0]);
    if (tz != nullptr) {
      ::setenv("TZ", tz, 1);
    } else {
      ::unsetenv("TZ");
    }
    std::string out = lt::system_zone::read_system_zone() ? "read" : "unreadable";
    Cache cache;
    for (const std::int64_t t : instants) out += " " + std::to_string(cache.offset(t));
    const ssize_t written = ::write(fds[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  // The parent has closed its write end, so the loop ends once the child's end closes too. Reading
  // before waitpid means that the child can't hang on a full pipe while the parent waits for it.
  std::string out;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// `date +%z` of the instant in the zone, as seconds.
std::optional<std::int32_t> date_offset(const char* tz, std::int64_t t) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 becomes the pipe's write end, so what date prints arrives in the parent.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string at = "@" + std::to_string(t);
  const std::string zone = std::string("TZ=") + (tz != nullptr ? tz : "");
  const char* argv[] = {"date", "-d", at.c_str(), "+%z", nullptr};
  // The child gets TZ alone or, for a null zone, an empty environment, so a TZ set for the test
  // run does not leak into the reference. The program itself is still found through the parent's
  // PATH.
  const char* env[] = {tz != nullptr ? zone.c_str() : nullptr, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "date", &actions, nullptr, const_cast<char**>(argv), const_cast<char**>(env));
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buffer[64];
  ssize_t got = 0;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  // Checked after the pipe is drained and closed, so a failed spawn leaves no descriptor open;
  // there is no child to wait for then.
  if (spawned != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The expected form is a sign and four digits: "+0545" gives 5 × 3600 + 45 × 60 = 20700. Shorter
  // output counts as no answer.
  if (out.size() < 5) return std::nullopt;
  const int sign = out[0] == '-' ? -1 : 1;
  const int hours = std::stoi(out.substr(1, 2));
  const int minutes = std::stoi(out.substr(3, 2));
  return sign * (hours * 3600 + minutes * 60);
}

TEST(LocalTimeSystemZone, AgreesWithDateInEachZone) {
  const std::vector<std::int64_t> instants = {
      1'736'942'400,   // 2025-01-15 12:00 UTC
      1'752'580'800,   // 2025-07-15 12:00 UTC
      0,               // 1970-01-01
      -1'000'000'000,  // 1938-04-24
      4'102'444'800,   // 2100-01-01, past the zone files' last transition
  };
  struct Case {
    const char* tz;
    bool readable;
  };
  // In a POSIX rule the sign counts westward, so "<+0545>-5:45" lies east of UTC. An empty TZ
  // reads as a zone, while an unknown name or a missing file does not.
  const Case zones[] = {
      {"Europe/Berlin", true}, {"Asia/Kathmandu", true}, {"UTC", true},
      {":UTC", true},          {"", true},               {"<+0545>-5:45", true},
      {":EST5EDT", true},      {"Nowhere/Atlantis", false},
      {":/nonexistent/zone", false},
      {nullptr, true},  // /etc/localtime
  };
  for (const Case& zone : zones) {
    const char* name = zone.tz != nullptr ? zone.tz : "(unset)";
    std::string expected = zone.readable ? "read" : "unreadable";
    for (const std::int64_t t : instants) {
      const auto reference = date_offset(zone.tz, t);
      ASSERT_TRUE(reference) << name << " " << t;
      // For an unreadable zone date must still answer, but its value is dropped and 0 expected.
      expected += " " + std::to_string(zone.readable ? *reference : 0);
    }
    EXPECT_EQ(child_offsets(zone.tz, instants), expected) << name;
  }
  // Daylight saving time shows: January and July differ in Berlin.
  EXPECT_EQ(child_offsets("Europe/Berlin", {1'736'942'400, 1'752'580'800}), "read 3600 7200");
  EXPECT_EQ(child_offsets("Asia/Kathmandu", {1'736'942'400}), "read 20700");
}

}  // namespace

}  // namespace local_time_test
