/*
 * Decides whether an app bundle may be installed by running codesign and spctl on it and reading
 * what they report. The signing team and bundle identifiers are checked first, because they become
 * part of a code requirement that codesign evaluates. Three codesign checks follow, then
 * Gatekeeper's status, then its assessment of the app, whose property list must hold an explicit
 * approval. The first step that fails ends the run with an error. Where Gatekeeper is reported as
 * disabled, the assessment is left out and the codesign checks decide.
 */
#include "palevo_launcher_native/macos_verify.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::install::macos_verify {
namespace {

using tovrin_tool_paths::Tool;

std::string_view trim(std::string_view s) {
  constexpr std::string_view SPACE = " \t\r\n\v\f";
  // For text of nothing but whitespace `first` is npos, and substr would throw, hence the early
  // return. The result is a view into the argument and must not outlive it.
  auto first = s.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

std::string detail_of(const process::RunOutput& output) {
  std::string_view err = trim(output.stderr_text);
  return err.empty() ? output.status_text : std::string(err);
}

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct Free {
  void operator()(plist_t p) const { plist_free(p); }
};

// A missing key counts as false, but a value of another type doesn't: an override given as the
// string "false" leads to refusal. `b` starts at 1 so that a value left unread also counts as set.
bool false_or_absent(plist_t dict, const char* key) {
  plist_t value = plist_dict_get_item(dict, key);
  if (value == nullptr) return true;
  if (plist_get_node_type(value) != PLIST_BOOLEAN) return false;
  std::uint8_t b = 1;
  plist_get_bool_val(value, &b);
  return b == 0;
}

}  // namespace

// The leading `=` tells codesign that the argument is the requirement itself, not a file name.
// Team and identifiers are put between quotes without escaping, so their characters must be
// limited beforehand, as verify_identifiers_with does. For a.b and a.c the end reads `and
// (identifier "a.b" or identifier "a.c")`: one matching identifier is enough, while the
// certificate conditions must all hold.
std::string requirement_text(std::string_view team, std::span<const std::string> identifiers) {
  std::string out =
      "=anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
      "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU]=\"";
  out += team;
  out += "\" and (";
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (i > 0) out += " or ";
    out += fmt::format("identifier \"{}\"", identifiers[i]);
  }
  out += ")";
  return out;
}

std::expected<void, Error> verify_identifiers_with(std::string_view team, std::span<const std::string> identifiers,
                                                         const std::filesystem::path& app, const Runner& run,
                                                         const tovrin_tool_paths::ToolPaths& tools) {
  const std::string& path = app.native();
  if (!tovrin_i18n::utf8::valid(path))
    return std::unexpected(Error(ErrorKind::UnusualPath, "couldn't check the app's unusual path, so it wasn't installed"));
  // The test for an empty team is needed because all_of is true for an empty range. With letters
  // and digits only, no quote can end the string in the requirement early.
  if (team.empty() || !std::ranges::all_of(team, alnum))
    return std::unexpected(Error(ErrorKind::NoTeam, "no valid macOS signing team is configured, so the app wasn't installed"));
  for (const std::string& id : identifiers) {
    bool ok = !id.empty() && std::ranges::all_of(id, [](char c) { return alnum(c) || c == '-' || c == '.' || c == '_'; });
    if (!ok)
      return std::unexpected(
          Error(ErrorKind::NoIdentity, "no valid macOS bundle identity is configured, so the app wasn't installed"));
  }
  std::string requirement = requirement_text(team, identifiers);

  struct Check {
    const char* label;
    std::vector<std::string> args;
  };
  const Check checks[] = {
      {"signature integrity", {"--verify", "--all-architectures", "--deep", "--strict", path}},
      {"developer identity", {"--verify", "--all-architectures", "--strict", "-R", requirement, path}},
      {"notarization", {"--verify", "--check-notarization", "-R=notarized", path}},
  };
  const std::string codesign = tools.path(Tool::Codesign).string();
  for (const Check& check : checks) {
    auto output = run(codesign, check.args, TOOL_LIMIT);
    // Without a value in `output` the run itself returned an error, whose text is shown; otherwise
    // the tool ran without success and its own output explains why.
    if (!output || !output->success) {
      return std::unexpected(Error(
          ErrorKind::Refused, fmt::format("macOS verification did not succeed ({}: {}), so the app wasn't installed",
                                          check.label, output ? detail_of(*output) : output.error().text)));
    }
  }

  const std::string spctl = tools.path(Tool::Spctl).string();
  auto status = run(spctl, {"--status"}, TOOL_LIMIT);
  if (!status)
    return std::unexpected(Error(
        ErrorKind::GatekeeperUnknown,
        fmt::format("couldn't determine Gatekeeper status ({}), so the app wasn't installed", status.error().text)));
  auto disabled = assessment_status(*status);
  if (!disabled) return std::unexpected(disabled.error());
  if (*disabled) return {};

  // `--raw` makes spctl print a property list, which assessment_accepted reads; a successful exit
  // alone doesn't approve the app.
  auto assessed =
      run(spctl, {"--assess", "--type", "execute", "--ignore-cache", "--no-cache", "--raw", path}, TOOL_LIMIT);
  if (!assessed || !assessed->success) {
    return std::unexpected(
        Error(ErrorKind::Refused,
              fmt::format("macOS verification did not succeed (macOS policy: {}), so the app wasn't installed",
                          assessed ? detail_of(*assessed) : assessed.error().text)));
  }
  if (!assessment_accepted(assessed->stdout_text))
    return std::unexpected(Error(ErrorKind::NotAffirmative,
                                 "macOS didn't return an affirmative policy assessment, so the app wasn't installed"));
  return {};
}

std::expected<bool, Error> assessment_status(const process::RunOutput& output) {
  std::string_view out = trim(output.stdout_text);
  std::string_view err = trim(output.stderr_text);
  constexpr std::string_view DISABLED = "assessments disabled";
  auto failed = [&] {
    return std::unexpected(Error(ErrorKind::GatekeeperUnknown,
                                 fmt::format("couldn't determine Gatekeeper status ({}), so the app wasn't installed",
                                             err.empty() ? output.status_text : std::string(err))));
  };
  // The phrase must be all that one stream holds, with the other empty. Exit code 1 is accepted
  // for it beside success, while code 2, for example, ends as an unknown status.
  if ((out == DISABLED && err.empty()) || (err == DISABLED && out.empty())) {
    if (output.success || (output.exited && output.exit_code == 1)) return true;
    return failed();
  }
  if (!output.success) return failed();
  if (out == "assessments enabled" && err.empty()) return false;
  return std::unexpected(
      Error(ErrorKind::GatekeeperUnknown, "macOS returned an unknown Gatekeeper status, so the app wasn't installed"));
}

bool assessment_accepted(std::string_view bytes) {
  // The parser takes a 32-bit length; without this limit the cast would cut a larger size short
  // and only part of the text would be parsed.
  if (bytes.size() > UINT32_MAX) return false;
  plist_t raw = nullptr;
  plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  // Owns the whole tree. The nodes fetched from it below are borrowed, so they aren't freed one by
  // one.
  std::unique_ptr<std::remove_pointer_t<plist_t>, Free> root(raw);
  if (!raw || plist_get_node_type(raw) != PLIST_DICT) return false;
  plist_t verdict = plist_dict_get_item(raw, "assessment:verdict");
  if (!verdict || plist_get_node_type(verdict) != PLIST_BOOLEAN) return false;
  std::uint8_t yes = 0;
  plist_get_bool_val(verdict, &yes);
  if (!yes) return false;
  plist_t authority = plist_dict_get_item(raw, "assessment:authority");
  if (!authority || plist_get_node_type(authority) != PLIST_DICT) return false;
  if (!false_or_absent(raw, "assessment:override")) return false;
  if (!false_or_absent(authority, "assessment:authority:override")) return false;
  plist_t source = plist_dict_get_item(authority, "assessment:authority:source");
  if (!source || plist_get_node_type(source) != PLIST_STRING) return false;
  char* text = nullptr;
  plist_get_string_val(source, &text);
  // plist_get_string_val hands over a copy that the caller frees, so the text is tested before it
  // is released.
  bool filled = text != nullptr && *text != '\0';
  free(text);
  return filled;
}

}  // namespace palevo_launcher_native::install::macos_verify
