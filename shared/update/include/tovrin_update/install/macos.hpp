#pragma once
// Helpers of the macOS installation steps: closing a disk image, the signature check, and the age
// of leftovers.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <tovrin_tool_paths/tool_paths.hpp>

#include "tovrin_error/error.hpp"

#include "tovrin_update/protocol.hpp"
#include "tovrin_update/queue.hpp"
#include "tovrin_update/stop.hpp"

namespace tovrin_update::install::macos {

enum class ErrorKind {
  Open,          // the disk image couldn't be attached
  NoApp,         // the image holds no bundle of the app
  NoHome,        // the home folder is unknown
  Folder,        // a destination, staging, backup or mount folder couldn't be made
  NotOurs,       // something else is already at the destination
  UnusualPath,   // a path that isn't UTF-8
  Copy,          // the app couldn't be copied, or its copy is incomplete
  Unsigned,      // not signed by its developer's team
  Signature,     // its signature is invalid
  Unchecked,     // its signature couldn't be checked
  Cancelled,
  WrongVersion,  // the bundle isn't the version asked for
  Running,       // the app runs and must quit first
  RunningUnknown,  // whether the app runs couldn't be asked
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

struct Valid {
  bool operator==(const Valid&) const = default;
};
struct NotByTeam {
  bool operator==(const NotByTeam&) const = default;
};
struct Invalid {
  std::string message;
  bool operator==(const Invalid&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};
using SignatureOutcome = std::variant<Valid, NotByTeam, Invalid, Failed, Cancelled>;

struct Reporter {
  http::SharedStop stop;
  std::function<void(const protocol::JobPhase&)> phase;
};

// One signature check at a time in the whole process.
extern queue::Queue SIGNATURE_CHECKS;

// Checks that the bundle is validly signed by the team. Waits for its turn (reporting Waiting,
// cancellable) and runs the code-signing tool at `codesign`.
SignatureOutcome signature(const std::filesystem::path& bundle, std::string_view team, const Reporter& reporter,
                           const std::filesystem::path& codesign =
                               tovrin_tool_paths::ToolPaths::platform_default().path(tovrin_tool_paths::Tool::Codesign));

// The age test for leftovers of an earlier install: at least a day old, by a readable time.
bool old_enough(const std::expected<std::int64_t, std::string>& modified, std::int64_t now);

}  // namespace tovrin_update::install::macos
