/*
 * Collects log records in memory so that a test can look at them. Constructing a capture installs
 * its sink in the logger, and destroying it puts the former sink back. The queries copy the sink's
 * lines under its mutex and then filter that copy without the lock, so other threads may go on
 * logging meanwhile. Queries leave the lines in place; take() empties them.
 */
#include "tovrin_test_support/log_capture.hpp"

#include <mutex>
#include <utility>

namespace tovrin_test_support {

class LogCapture::Sink final : public tovrin_log::Sink {
 public:
  explicit Sink(tovrin_log::Level max_level) : max_level_(max_level) {}
  bool enabled(tovrin_log::Level level, std::string_view) const override { return level <= max_level_; }
  void write(const tovrin_log::Record& r) override {
    std::lock_guard lock(mutex_);
    // Target and message become strings of their own, so a kept line doesn't depend on the
    // record's text living on.
    lines_.push_back({r.level, std::string(r.target), std::string(r.message)});
  }
  std::vector<Line> copy() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<Line> take() {
    std::lock_guard lock(mutex_);
    // Reading and clearing happen under one lock, so a record written by another thread can't fall
    // between the two and be lost.
    return std::exchange(lines_, {});
  }

 private:
  tovrin_log::Level max_level_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// The initialiser of previous_ passes sink_ on, so sink_ has to stay declared before previous_ in
// the class.
LogCapture::LogCapture(tovrin_log::Level max_level)
    : sink_(std::make_shared<Sink>(max_level)), previous_(tovrin_log::set_sink(sink_)) {}

// Captures that overlap must end in reverse order of creation, or the last to end puts back the
// sink of one already gone.
LogCapture::~LogCapture() { tovrin_log::set_sink(std::move(previous_)); }

std::vector<LogCapture::Line> LogCapture::lines() const { return sink_->copy(); }

std::vector<LogCapture::Line> LogCapture::lines(std::string_view target) const {
  std::vector<Line> out;
  for (auto& line : sink_->copy()) {
    if (line.target == target) out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (auto& line : sink_->copy()) out.push_back(std::move(line.message));
  return out;
}

std::vector<std::string> LogCapture::messages(tovrin_log::Level level) const {
  std::vector<std::string> out;
  for (auto& line : sink_->copy()) {
    if (line.level == level) out.push_back(std::move(line.message));
  }
  return out;
}

std::vector<std::string> LogCapture::messages(std::string_view target) const {
  std::vector<std::string> out;
  for (auto& line : sink_->copy()) {
    if (line.target == target) out.push_back(std::move(line.message));
  }
  return out;
}

namespace {

// With the separator ": ", target "net" and message "up" give "net: up". No level lets lines of
// every level through.
std::vector<std::string> log_capture_texts(const std::vector<LogCapture::Line>& lines, std::string_view separator,
                                           std::optional<tovrin_log::Level> level) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (level && line.level != *level) continue;
    std::string text = line.target;
    text += separator;
    text += line.message;
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace

std::vector<std::string> LogCapture::texts(std::string_view separator) const {
  return log_capture_texts(sink_->copy(), separator, std::nullopt);
}

std::vector<std::string> LogCapture::texts(std::string_view separator, tovrin_log::Level level) const {
  return log_capture_texts(sink_->copy(), separator, level);
}

std::vector<LogCapture::Line> LogCapture::take() { return sink_->take(); }

}  // namespace tovrin_test_support
