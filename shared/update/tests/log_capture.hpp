/*
 * Swaps a collecting sink into the logger while an object lives and puts the earlier sink back
 * when it goes. Captures that overlap must therefore end in reverse order, or a finished one's
 * sink is put back. Lines are copied out under the sink's mutex, so other threads may still be
 * logging.
 */
#pragma once
// Records the library's log lines for a test's scope.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>

namespace update_test {

class LogCapture {
 public:
  struct Line {
    tovrin_log::Level level;
    std::string target;
    std::string message;
  };

  LogCapture() : sink_(std::make_shared<Sink>()), previous_(tovrin_log::set_sink(sink_)) {}
  ~LogCapture() { tovrin_log::set_sink(previous_); }

  std::vector<Line> lines() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& l : lines()) out.push_back(l.message);
    return out;
  }

 private:
  struct Sink : tovrin_log::Sink {
    bool enabled(tovrin_log::Level, std::string_view) const override { return true; }
    void write(const tovrin_log::Record& r) override {
      std::lock_guard lock(mutex);
      lines.push_back({r.level, std::string(r.target), std::string(r.message)});
    }
    mutable std::mutex mutex;
    std::vector<Line> lines;
  };
  // Declared before previous_, because members initialize in this order and set_sink needs the
  // finished sink.
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<tovrin_log::Sink> previous_;
};

}  // namespace update_test
