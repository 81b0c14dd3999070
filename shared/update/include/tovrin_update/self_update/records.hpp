#pragma once
// The small text records a self-update leaves for the next start, and the restart action.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_error/error.hpp"
#include "tovrin_update/paths.hpp"
#include "tovrin_update/process.hpp"
#include "tovrin_update/release.hpp"

namespace tovrin_update::self_update {

enum class ErrorKind {
  NotNewer,    // the release isn't newer than the running version
  NoAsset,     // the release has no file for this kind of installation and platform
  Mismatch,    // the file's name or address doesn't match the release
  Link,        // the download address isn't the one the release publishes
  FileName,    // an unexpected file name
  Checksum,    // no checksum, or the checksums couldn't be fetched
  Download,    // the download failed
  Refused,     // the caller declined to go on once the file was verified
  Unsupported,  // this kind of installation can't update itself
  Open,        // the downloaded disk image couldn't be opened
  Install,     // the new copy couldn't be put in place
  Restart,     // the restart couldn't be started
};
using Error = tovrin_error::Error<ErrorKind>;

// Whole seconds since the Unix epoch.
using Clock = std::function<std::int64_t()>;
// The system clock: 0 before the epoch.
std::int64_t system_seconds();

// Starts the relaunch command once; running consumes it.
class Restart {
 public:
  explicit Restart(process::Command command) : command_(std::move(command)) {}
  Restart(Restart&&) = default;
  Restart& operator=(Restart&&) = default;

  std::expected<void, Error> run() &&;
  const process::Command& command() const { return command_; }

 private:
  process::Command command_;
};

using Scheduled = std::expected<Restart, Error>;

namespace relaunch {
// The command that waits for the launcher `pid` to end (at most 60 seconds) and then starts
// `command_line` in its place.
Restart relaunch_after_exit(std::string_view app_id, std::int64_t pid, const std::vector<std::string>& command_line);
}  // namespace relaunch

namespace replace {
// Removes the failure and completion records and writes "self-update.txt"; failures are logged.
void mark_installed(const std::filesystem::path& data, const release::Release& release,
                    const Clock& clock = system_seconds);
// Removes "self-update.txt" when scheduling failed; gives the result back.
Scheduled unmark_unless_scheduled(Scheduled scheduled, const std::filesystem::path& data);

inline constexpr std::string_view STAGED_ESCAPES = "staged file escapes the release";
std::string unreadable(const std::filesystem::path& path, std::string_view error);
}  // namespace replace

namespace helper {
void record_done(const std::filesystem::path& data, std::string_view label);
// The failure record's text, removed once read; none when there is none.
std::optional<std::string> take_failure(const paths::Paths& paths);
// A regular file's first 4096 bytes as text, "…" marking a cut.
std::optional<std::string> read_record(const std::filesystem::path& path);
}  // namespace helper

namespace detect {
// Whether "self-update.txt" names the release's tag and is less than a day old.
bool just_updated_to(const paths::Paths& paths, const release::Release& release, const Clock& clock = system_seconds);
}  // namespace detect

}  // namespace tovrin_update::self_update
