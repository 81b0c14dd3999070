/*
 * Installs recording and counting sinks in place of the process-wide one and checks what reaches
 * them: target, level and text, the skipping of filtered lines, swapping under load, and logging
 * during exit. Tests that run in the main process put the previous sink back through a scope
 * guard, because the sink is shared by the whole program.
 */
#include "tovrin_log/log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace log_test {

namespace {

// Holds its own strings, because a Record only has views of text that may be gone once write()
// returns.
struct Captured {
  tovrin_log::Level level;
  std::string target;
  std::string message;
};

class Recorder final : public tovrin_log::Sink {
 public:
  explicit Recorder(tovrin_log::Level max) : max_(max) {}
  bool enabled(tovrin_log::Level level, std::string_view) const override { return level <= max_; }
  void write(const tovrin_log::Record& r) override {
    // Several threads can write to the same recorder at once.
    std::lock_guard lock(m_);
    lines.push_back({r.level, std::string(r.target), std::string(r.message)});
  }
  std::mutex m_;
  std::vector<Captured> lines;

 private:
  tovrin_log::Level max_;
};

// The destructor restores the old sink even when a failed ASSERT leaves the test early.
struct SinkSwap {
  explicit SinkSwap(std::shared_ptr<tovrin_log::Sink> s) : prev(tovrin_log::set_sink(std::move(s))) {}
  ~SinkSwap() { tovrin_log::set_sink(prev); }
  std::shared_ptr<tovrin_log::Sink> prev;
};

int formatted = 0;
struct CountsFormatting {};

}  // namespace
}  // namespace log_test

// The specialization has to stand outside log_test, in a namespace that encloses fmt, and before
// the first call that formats the type.
template <>
struct fmt::formatter<log_test::CountsFormatting> : fmt::formatter<std::string_view> {
  auto format(log_test::CountsFormatting, format_context& ctx) const {
    ++log_test::formatted;
    return fmt::formatter<std::string_view>::format("x", ctx);
  }
};

namespace log_test {

TEST(Log, RoutesThroughInstalledSinkWithTargetAndLevel) {
  auto rec = std::make_shared<Recorder>(tovrin_log::Level::Debug);
  SinkSwap swap(rec);
  const tovrin_log::Logger log("palevo_launcher::settings_file");
  log.warn("could not read {} ({} bytes)", "app.ron", 12);
  tovrin_log::debug("tovrin_i18n", "kept");
  ASSERT_EQ(rec->lines.size(), 2u);
  EXPECT_EQ(rec->lines[0].level, tovrin_log::Level::Warn);
  EXPECT_EQ(rec->lines[0].target, "palevo_launcher::settings_file");
  EXPECT_EQ(rec->lines[0].message, "could not read app.ron (12 bytes)");
  EXPECT_EQ(rec->lines[1].target, "tovrin_i18n");
}

TEST(Log, FilteredLinesAreNeitherFormattedNorWritten) {
  auto rec = std::make_shared<Recorder>(tovrin_log::Level::Info);
  SinkSwap swap(rec);
  formatted = 0;
  tovrin_log::trace("t", "{}", CountsFormatting{});
  tovrin_log::debug("t", "{}", CountsFormatting{});
  // The arguments were passed but never turned into text, so the level check comes before
  // formatting.
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(rec->lines.empty());
  tovrin_log::info("t", "{}", CountsFormatting{});
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(rec->lines.size(), 1u);
}

TEST(Log, SinkCanBeSwappedWhileOtherThreadsLog) {
  auto a = std::make_shared<Recorder>(tovrin_log::Level::Trace);
  auto b = std::make_shared<Recorder>(tovrin_log::Level::Trace);
  SinkSwap swap(a);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) tovrin_log::info("t", "line {}", i);
    });
  // Odd rounds install a and even rounds b, so the writers meet both recorders during the swaps.
  for (int i = 0; i < 50; ++i) tovrin_log::set_sink(i % 2 ? a : b);
  for (auto& t : threads) t.join();
  // 4 threads times 500 lines is 2000: no line may be lost or written twice, whichever recorder
  // got it. Reading without the lock is fine once the threads are joined.
  EXPECT_EQ(a->lines.size() + b->lines.size(), 2000u);
}

std::atomic<long> exit_lines{0};

class CountsLines final : public tovrin_log::Sink {
 public:
  bool enabled(tovrin_log::Level, std::string_view) const override { return true; }
  void write(const tovrin_log::Record&) override { exit_lines.fetch_add(1); }
};

// Runs after the facade's own statics are torn down: it was registered before they were made.
void wait_for_later_lines() {
  // Waiting for 1000 further lines shows that the thread still logs at this stage of the exit.
  const long seen = exit_lines.load();
  while (exit_lines.load() < seen + 1000) std::this_thread::yield();
}

TEST(LogDeathTest, ThreadKeepsLoggingWhileTheProcessExits) {
  // A fresh process, so that nothing of the facade exists before the exit handler.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child waits for a first line before it calls exit, so the thread is certain to be running
  // by then. A crash during the teardown would change the exit code from 0.
  EXPECT_EXIT(
      {
        std::atexit(wait_for_later_lines);
        tovrin_log::set_sink(std::make_shared<CountsLines>());
        std::thread([] {
          for (;;) tovrin_log::info("t", "still here");
        }).detach();
        while (exit_lines.load() == 0) std::this_thread::yield();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LogDeathTest, FatalAbortsWithTheMessage) {
  // The text is matched against the child's standard error.
  EXPECT_DEATH(tovrin_log::fatal("tovrin_test", "invariant broken"), "invariant broken");
}

}  // namespace log_test
