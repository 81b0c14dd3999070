#pragma once
// Helpers of the macOS installation steps: closing a disk image, the one signature check of every app
// put in place, and the age of leftovers.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_tool_paths/tool_paths.hpp>

#include "tovrin_error/error.hpp"

#include "tovrin_update/process.hpp"
#include "tovrin_update/protocol.hpp"
#include "tovrin_update/queue.hpp"
#include "tovrin_update/stop.hpp"

namespace tovrin_update::install::macos {

enum class ErrorKind {
  Open,          // the disk image couldn't be attached
  NoApp,         // the image holds no bundle of the app
  Folder,        // a destination, staging, backup or mount folder couldn't be made
  NotOurs,       // something else is already at the destination
  UnusualPath,   // a path that isn't UTF-8
  Copy,          // the app couldn't be copied, or its copy is incomplete
  Unverified,    // no signing team, or the copy failed its signature, notarization or assessment
  Cancelled,
  WrongVersion,  // the bundle isn't the version asked for
  Replace,       // the new copy couldn't be put in place
  Detach,        // the disk image couldn't be detached
};
using Error = tovrin_error::Error<ErrorKind>;

// The installed bundle's path as shown.
using Outcome = std::expected<std::string, Error>;
using Detach = std::function<std::expected<void, Error>(const std::filesystem::path& mount)>;

// Detaches the image attached at `mount` with the disk-image tool.
std::expected<void, Error> detach(const std::filesystem::path& mount,
                                  const tovrin_tool_paths::ToolPaths& tools =
                                      tovrin_tool_paths::ToolPaths::platform_default());

// Detaches the image and removes the empty mount folder. A detach failure is added to a failed
// outcome and only logged after a successful one.
Outcome close_image(Outcome outcome, const std::filesystem::path& mount, const Detach& detach_image);
Outcome close_image(Outcome outcome, const std::filesystem::path& mount);

struct Reporter {
  std::shared_ptr<http::Stop> stop;
  std::function<void(const protocol::JobPhase&)> phase;
};

// One signature check at a time in the whole process, for the checks that wait their turn.
extern queue::Queue SIGNATURE_CHECKS;

// Runs a checking tool to its end; the error is the runner's sentence.
using Runner = std::function<std::expected<process::RunOutput, process::Error>(
    std::string_view program, const std::vector<std::string>& args, process::Limit limit)>;
// The library's own process runner.
Runner process_runner();

inline constexpr process::Limit TOOL_LIMIT = std::chrono::seconds(60);

// The requirement the copy's signature must meet: the team's identity and one of the identifiers.
std::string requirement_text(std::string_view team, std::span<const std::string> identifiers);

enum class CheckKind {
  UnusualPath,        // the app's path is not UTF-8, so the tools can't be given it
  NoTeam,             // no usable signing team is configured
  NoIdentity,         // no usable bundle identifier is configured
  Refused,            // a signature check or the policy assessment said no
  Unchecked,          // a checking tool couldn't be run to its end
  GatekeeperUnknown,  // the assessment setting could not be read or was not understood
  NotAffirmative,     // the policy assessment did not say yes
  Cancelled,          // while waiting for its turn
};
using CheckError = tovrin_error::Error<CheckKind>;

// Proof by the platform's tools that the copy at `app` is intact, signed by `team` under one of the
// identifiers, notarized and allowed by the assessment policy: success, or the first failure's
// sentence. With a reporter, the check first waits for its turn in SIGNATURE_CHECKS (reporting
// Waiting) and is cancelled by the reporter's stop.
std::expected<void, CheckError> verify(std::string_view team, std::span<const std::string> identifiers,
                                       const std::filesystem::path& app, const Runner& run,
                                       const tovrin_tool_paths::ToolPaths& tools, const Reporter* turn = nullptr);

// True: assessments are disabled; false: enabled.
std::expected<bool, CheckError> assessment_status(const process::RunOutput& output);
// Whether the raw assessment printed on standard output is affirmative.
bool assessment_accepted(std::string_view bytes);

// The age test for leftovers of an earlier install: at least a day old, by a readable time.
bool old_enough(const std::expected<std::int64_t, std::string>& modified, std::int64_t now);

}  // namespace tovrin_update::install::macos
