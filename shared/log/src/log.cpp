/*
 * Keeps one process-wide sink behind a mutex and sends log lines to it, starting with a sink that
 * writes to standard error. Callers copy the shared pointer under the lock and use the sink after
 * releasing it, so a sink replaced in the middle of a call stays alive until that call returns.
 */
#include "tovrin_log/log.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tovrin_log {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  // Reached when a Level holds a number outside the enum.
  return "?";
}

namespace {

class StderrSink final : public Sink {
 public:
  explicit StderrSink(Level max) : max_(max) {
    auto s = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    logger_ = std::make_shared<spdlog::logger>("tovrin", std::move(s));
    logger_->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %v", spdlog::pattern_time_type::utc);
    // spdlog lets everything through, because max_ already did the filtering.
    logger_->set_level(spdlog::level::trace);
  }
  // Larger values are more detailed: a maximum of Info, 3, keeps Warn, 2, and drops Debug, 4.
  bool enabled(Level level, std::string_view) const override { return level <= max_; }
  void write(const Record& r) override {
    // The real level is part of the text, padded to five characters; spdlog's own level stays
    // fixed.
    logger_->log(spdlog::level::info, "{:>5} {}: {}", level_name(r.level), r.target, r.message);
  }

 private:
  Level max_;
  std::shared_ptr<spdlog::logger> logger_;
};

// Neither is ever destroyed: a thread the program has not joined may still log while the
// static destructors run at exit.
std::mutex& sink_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<Sink>& sink_slot() {
  static auto* s = new std::shared_ptr<Sink>(stderr_sink());
  return *s;
}

}  // namespace

std::shared_ptr<Sink> stderr_sink(Level max_level) { return std::make_shared<StderrSink>(max_level); }

std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> next) {
  std::lock_guard lock(sink_mutex());
  auto prev = std::move(sink_slot());
  sink_slot() = std::move(next);
  return prev;
}

std::shared_ptr<Sink> sink() {
  std::lock_guard lock(sink_mutex());
  return sink_slot();
}

bool enabled(Level level, std::string_view target) {
  auto s = sink();
  return s && s->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  if (auto s = sink()) s->write(Record{level, target, message});
}

void fatal(std::string_view target, std::string_view message) {
  // Skips enabled(), so the sink's filter cannot hold back the last message.
  if (auto s = sink()) s->write(Record{Level::Error, target, message});
  std::fprintf(stderr, "fatal: %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tovrin_log
