#pragma once
// The process-wide log sink taken for a test's scope, keeping every line written meanwhile.

#include <tovrin_log/log.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_test_support {

class LogCapture {
 public:
  struct Line {
    tovrin_log::Level level;
    std::string target;
    std::string message;
  };

  // Keeps the lines at `max_level` and more severe; the sink it replaced comes back on destruction.
  explicit LogCapture(tovrin_log::Level max_level = tovrin_log::Level::Trace);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // In the order written; safe while other threads still log.
  std::vector<Line> lines() const;
  std::vector<Line> lines(std::string_view target) const;
  std::vector<std::string> messages() const;
  std::vector<std::string> messages(tovrin_log::Level level) const;
  std::vector<std::string> messages(std::string_view target) const;
  // Each line as its target, `separator`, then its message.
  std::vector<std::string> texts(std::string_view separator) const;
  std::vector<std::string> texts(std::string_view separator, tovrin_log::Level level) const;
  // The lines so far, leaving none kept.
  std::vector<Line> take();

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<tovrin_log::Sink> previous_;
};

}  // namespace tovrin_test_support
