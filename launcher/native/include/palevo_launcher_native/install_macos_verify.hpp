#pragma once
// Reading the answers of the system's security assessment tool.

#include <expected>
#include <string>
#include <string_view>

#include "palevo_launcher_native/process.hpp"

namespace palevo_launcher_native::install::macos_verify {

// Whether assessments are disabled, from a run of the tool with "--status".
std::expected<bool, std::string> assessment_status(const process::RunOutput& output);
// Whether the "--raw" output of an execute assessment reports acceptance.
bool assessment_accepted(std::string_view raw_output);

}  // namespace palevo_launcher_native::install::macos_verify
