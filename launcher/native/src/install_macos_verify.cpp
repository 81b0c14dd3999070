/*
 * Reads the output of macOS's Gatekeeper tools: one function tells whether assessments are
 * switched off, the other whether an assessment accepted an app. Both take output that was already
 * collected and run nothing themselves. Unclear output never counts as disabled or accepted.
 */
#include "palevo_launcher_native/install_macos_verify.hpp"

#include <plist/plist.h>

#include <fmt/format.h>

namespace palevo_launcher_native::install::macos_verify {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// True means assessments are disabled, false that they are enabled. "assessments disabled" also
// counts with exit code 1, but "assessments enabled" with that code falls through to the error.
std::expected<bool, std::string> assessment_status(const process::RunOutput& output) {
  // Some systems answer on standard error with exit code 1.
  const auto out = trimmed(output.stdout_text).empty() ? trimmed(output.stderr_text) : trimmed(output.stdout_text);
  if (out == "assessments disabled" && (output.success || (output.exited && output.exit_code == 1))) return true;
  if (out == "assessments enabled" && output.success) return false;
  if (!output.success) {
    const auto detail = trimmed(output.stderr_text).empty() ? std::string_view(output.status_text) : trimmed(output.stderr_text);
    return std::unexpected(fmt::format("couldn't determine Gatekeeper status ({}), so the app wasn't installed", detail));
  }
  return std::unexpected(std::string("macOS returned an unknown Gatekeeper status, so the app wasn't installed"));
}

// Accepts only a dictionary whose verdict is a true boolean; unparsable data, a missing key or
// another type gives false.
bool assessment_accepted(std::string_view raw_output) {
  plist_t root = nullptr;
  plist_from_memory(raw_output.data(), static_cast<uint32_t>(raw_output.size()), &root);
  if (!root) return false;
  bool accepted = false;
  if (plist_get_node_type(root) == PLIST_DICT) {
    plist_t verdict = plist_dict_get_item(root, "assessment:verdict");
    if (verdict && plist_get_node_type(verdict) == PLIST_BOOLEAN) {
      uint8_t value = 0;
      plist_get_bool_val(verdict, &value);
      accepted = value != 0;
    }
  }
  // The verdict node belongs to root, so its value has to be read before this call.
  plist_free(root);
  return accepted;
}

}  // namespace palevo_launcher_native::install::macos_verify
