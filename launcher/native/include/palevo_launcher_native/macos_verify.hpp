#pragma once
// Proof, by the platform's own tools, that an app copy is intact, ours, notarized and allowed.

#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_native/process.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"

namespace palevo_launcher_native::install::macos_verify {

using Runner = std::function<std::expected<process::RunOutput, std::string>(
    std::string_view program, const std::vector<std::string>& args, process::Limit limit)>;

inline constexpr process::Limit TOOL_LIMIT = std::chrono::seconds(60);

// The requirement the copy's signature must meet: the team's identity and one of the identifiers.
std::string requirement_text(std::string_view team, std::span<const std::string> identifiers);

// Success, or the first failure's sentence. Runs the tools that `tools` names through `run`.
[[nodiscard]] std::expected<void, std::string> verify_identifiers_with(std::string_view team, std::span<const std::string> identifiers,
                                                         const std::filesystem::path& app, const Runner& run,
                                                         const tovrin_tool_paths::ToolPaths& tools =
                                                             tovrin_tool_paths::ToolPaths::platform_default());

// True: assessments are disabled; false: enabled.
[[nodiscard]] std::expected<bool, std::string> assessment_status(const process::RunOutput& output);
// Whether the raw assessment printed on standard output is affirmative.
bool assessment_accepted(std::string_view bytes);

}  // namespace palevo_launcher_native::install::macos_verify
