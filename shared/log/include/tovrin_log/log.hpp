#pragma once
// The one logging facade every library writes through. A target names the module that logs
// ("palevo_launcher::settings_file"); the process-wide sink decides what is kept and where it goes.

#include <fmt/format.h>

#include <memory>
#include <string_view>

namespace tovrin_log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view level_name(Level level);

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Asked before a message is formatted, so filtered lines cost nothing.
  virtual bool enabled(Level level, std::string_view target) const = 0;
  virtual void write(const Record& record) = 0;
};

// The default sink: standard error through spdlog, lines at Info and above.
std::shared_ptr<Sink> stderr_sink(Level max_level = Level::Info);

// Replaces the process-wide sink; returns the previous one. Thread-safe.
std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink);
std::shared_ptr<Sink> sink();

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

template <class... A>
void log(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (!enabled(level, target)) return;
  write(level, target, fmt::format(f, std::forward<A>(a)...));
}

template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log(Level::Error, target, f, std::forward<A>(a)...);
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log(Level::Warn, target, f, std::forward<A>(a)...);
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log(Level::Info, target, f, std::forward<A>(a)...);
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log(Level::Debug, target, f, std::forward<A>(a)...);
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log(Level::Trace, target, f, std::forward<A>(a)...);
}

// A module's logger: a target fixed once, so call sites stay short.
class Logger {
 public:
  constexpr explicit Logger(std::string_view target) : target_(target) {}
  std::string_view target() const { return target_; }
  template <class... A>
  void error(fmt::format_string<A...> f, A&&... a) const { log(Level::Error, target_, f, std::forward<A>(a)...); }
  template <class... A>
  void warn(fmt::format_string<A...> f, A&&... a) const { log(Level::Warn, target_, f, std::forward<A>(a)...); }
  template <class... A>
  void info(fmt::format_string<A...> f, A&&... a) const { log(Level::Info, target_, f, std::forward<A>(a)...); }
  template <class... A>
  void debug(fmt::format_string<A...> f, A&&... a) const { log(Level::Debug, target_, f, std::forward<A>(a)...); }
  template <class... A>
  void trace(fmt::format_string<A...> f, A&&... a) const { log(Level::Trace, target_, f, std::forward<A>(a)...); }

 private:
  std::string_view target_;
};

// A broken invariant: logs the message and aborts. Never thrown, never caught.
[[noreturn]] void fatal(std::string_view target, std::string_view message);

}  // namespace tovrin_log
