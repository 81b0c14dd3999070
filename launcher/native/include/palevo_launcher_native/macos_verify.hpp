#pragma once
// Proof, by the platform's own tools, that an app copy is intact, ours, notarized and allowed.

#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_native/error.hpp"
#include "palevo_launcher_native/process.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"

namespace palevo_launcher_native::install::macos_verify {

using Runner = std::function<std::expected<process::RunOutput, process::Error>(
    std::string_view program, const std::vector<std::string>& args, process::Limit limit)>;

inline constexpr process::Limit TOOL_LIMIT = std::chrono::seconds(60);

// The requirement the copy's signature must meet: the team's identity and one of the identifiers.
std::string requirement_text(std::string_view team, std::span<const std::string> identifiers);

enum class ErrorKind {
  UnusualPath,         // the app's path is not UTF-8, so the tools can't be given it
  NoTeam,              // no usable signing team is configured
  NoIdentity,          // no usable bundle identifier is configured
  Refused,             // a signature check or the policy assessment failed
  GatekeeperUnknown,   // the assessment setting could not be read or was not understood
  NotAffirmative,      // the policy assessment did not say yes
};
using Error = palevo_launcher_native::Error<ErrorKind>;

// Success, or the first failure's sentence. Runs the tools that `tools` names through `run`.
[[nodiscard]]
std::expected<void, Error> verify_identifiers_with(std::string_view team, std::span<const std::string> identifiers,
                                                         const std::filesystem::path& app, const Runner& run,
                                                         const tovrin_tool_paths::ToolPaths& tools =
                                                             tovrin_tool_paths::ToolPaths::platform_default());

// True: assessments are disabled; false: enabled.
[[nodiscard]] std::expected<bool, Error> assessment_status(const process::RunOutput& output);
// Whether the raw assessment printed on standard output is affirmative.
bool assessment_accepted(std::string_view bytes);

}  // namespace palevo_launcher_native::install::macos_verify
