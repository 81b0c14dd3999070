#pragma once
// The launcher program's logging: the filter, one writer to standard error and the log file with
// credentials removed, the buffer of lines written before the file opens, and crash reporting.

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_log/log.hpp>

namespace palevo_launcher_app::logging {

inline constexpr std::string_view FILTER_ENV = "PALEVO_LAUNCHER_LOG";
inline constexpr std::string_view STYLE_ENV = "PALEVO_LAUNCHER_LOG_STYLE";
inline constexpr std::string_view DEFAULT_FILTER = "warn,palevo_launcher=info";
// libcurl's debug callback logs the bytes on the wire here; its trace output would carry secrets.
inline constexpr std::string_view WIRE_TARGET = "palevo_launcher::http::wire";
inline constexpr std::string_view TARGET = "palevo_launcher::logging";
inline constexpr std::uint64_t FILE_CAP = 16'777'216;
inline constexpr std::size_t EARLY_LINES = 512;
inline constexpr std::string_view LOG_FILE = "palevo-launcher.log";

// 0 is off; otherwise the facade's levels.
enum class LevelFilter : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

class Filter {
 public:
  // Comma-separated items: a level, a target prefix (everything for it) or prefix=level.
  // Items that do not read are reported on standard error and skipped.
  static Filter parse(std::string_view directives);
  // The filter of the launcher: the environment's directives or the default, then the wire cap.
  static Filter from_environment();

  // The wire target gets at most debug, replacing a directive of exactly that name.
  void cap_wire();
  // The most specific directive whose name is a prefix of the target decides; none matching drops.
  bool enabled(tovrin_log::Level level, std::string_view target) const;
  LevelFilter max_level() const;

 private:
  LevelFilter level_for(std::string_view target) const;
  std::map<std::string, LevelFilter, std::less<>> directives_;  // "" is the default
};

// "always" turns colours on; anything else leaves them off (the writer is no terminal).
bool colours_from_environment();

// One line as both outputs get it: "[<UTC time> <LEVEL> <target>] message\n", later lines of the
// message indented by four spaces.
std::string format_line(const tovrin_log::Record& record, std::chrono::system_clock::time_point when, bool colour);

// Bearer credentials, and the code-host token's value wherever it stands, become "[REDACTED]".
std::string redact(std::string_view text, const std::vector<std::string>& secrets = {});
// Registers (or with none, forgets) the code-host token, so that its value never reaches a log.
void set_token(std::optional<std::string> token);

// The shared destination of lines. Every member is guarded by `mutex`.
struct Sink {
  explicit Sink(std::uint64_t cap = FILE_CAP) : cap(cap) {}
  ~Sink();
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // Appends within the cap; the caller holds `mutex`.
  void append(std::string_view line);

  std::mutex mutex;
  std::deque<std::string> early;
  std::uint64_t dropped = 0;
  std::uint64_t written = 0;
  std::uint64_t cap;
  int fd = -1;
  bool closed = false;
};

class Tee {
 public:
  Tee(std::shared_ptr<Sink> sink, bool to_stderr) : sink_(std::move(sink)), to_stderr_(to_stderr) {}
  // Always reports the whole input as written.
  std::size_t write(std::string_view bytes);

 private:
  std::shared_ptr<Sink> sink_;
  bool to_stderr_;
};

// The handle `main` keeps to open the log file once, or to give it up.
class Logs {
 public:
  explicit Logs(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}
  // Rotates the two previous files and opens a new one in `data_folder`/logs; on failure logs
  // "no log file: ..." and gives the file up. The path of the new file, or none.
  std::optional<std::filesystem::path> open(const std::expected<std::filesystem::path, std::string>& data_folder,
                                            std::string_view version);
  // The same in the launcher's own data folder.
  std::optional<std::filesystem::path> open();
  void no_file();
  const std::shared_ptr<Sink>& sink() const { return sink_; }

 private:
  std::shared_ptr<Sink> sink_;
};

// The installed logger: the filter, the wire-trace refusal, the line format and the writer.
class Guarded : public tovrin_log::Sink {
 public:
  Guarded(Filter filter, Tee tee, bool colour) : filter_(std::move(filter)), tee_(std::move(tee)), colour_(colour) {}
  bool enabled(tovrin_log::Level level, std::string_view target) const override;
  void write(const tovrin_log::Record& record) override;

 private:
  Filter filter_;
  Tee tee_;
  bool colour_;
};

// Installs the launcher's logger into the facade and the crash reporting. None when the process
// already has it, so that a second installation opens no file.
std::optional<Logs> install();
// A terminate handler and fatal-signal handlers that write the failure into the log.
void install_panic_hook();

}  // namespace palevo_launcher_app::logging
