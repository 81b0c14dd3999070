/*
 * Decides whether an app bundle may be installed by running codesign and spctl and reading their
 * answers, and closes the disk image after the work on it. verify goes from input checks to an
 * optional wait for its turn, then the signature steps, Gatekeeper's status and last the policy
 * assessment; the first failure ends it. The wait goes through one queue shared by the whole
 * process. close_image takes the outcome of earlier work and hands it on, so cleaning up never
 * turns a success into a failure.
 */
#include "tovrin_update/install/macos.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>

#include <fmt/format.h>
#include <tovrin_i18n/utf8.hpp>

#include <tovrin_log/log.hpp>

#include "plist_node.hpp"
#include "text.hpp"
#include "tovrin_update/process.hpp"

namespace tovrin_update::install::macos {
namespace {

constexpr std::string_view MACOS_TARGET = "tovrin_update::install::macos";
using tovrin_tool_paths::Tool;

}  // namespace

// Shared by the verify calls that pass a reporter; a call with a null one doesn't queue here.
queue::Queue SIGNATURE_CHECKS;

std::expected<void, Error> detach(const std::filesystem::path& mount, const tovrin_tool_paths::ToolPaths& tools) {
  auto done = process::run(tools.path(tovrin_tool_paths::Tool::Hdiutil).string(), {"detach", mount.string(), "-quiet"},
                           std::chrono::seconds(60));
  if (!done) return std::unexpected(Error(ErrorKind::Detach, std::move(done.error().text)));
  return {};
}

// Detaching comes before removing the folder, because the path is a mount point until then. A
// failed detach is logged, and changes the outcome only when that is already an error: "copy
// failed" becomes "copy failed; the disk image is still attached at /tmp/m (busy)".
Outcome close_image(Outcome outcome, const std::filesystem::path& mount, const Detach& detach_image) {
  auto detached = detach_image(mount);
  if (detached) {
    std::error_code ec;
    // Only an empty folder goes; anything left in it stays.
    if (!std::filesystem::remove(mount, ec) || ec) {
      // remove returns false without an error code when the path didn't exist, so one is filled in
      // to give the log line a reason.
      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      tovrin_log::warn(MACOS_TARGET, "couldn't remove the empty folder {} ({})", mount.string(), ec.message());
    }
    return outcome;
  }
  tovrin_log::warn(MACOS_TARGET, "couldn't detach the disk image at {} ({})", mount.string(), detached.error().text);
  // The failure keeps its own kind; the stuck image is added to its sentence.
  if (!outcome)
    return std::unexpected(Error(outcome.error().kind, fmt::format("{}; the disk image is still attached at {} ({})",
                                                                   outcome.error().text, mount.string(),
                                                                   detached.error().text)));
  return outcome;
}

Outcome close_image(Outcome outcome, const std::filesystem::path& mount) {
  return close_image(std::move(outcome), mount, [](const std::filesystem::path& m) { return detach(m); });
}

namespace {

std::string_view trim_space(std::string_view s) {
  constexpr std::string_view SPACE = " \t\r\n\v\f";
  auto first = s.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  // A non-space character is known to exist here, so the second search can't fail. For "  ok "
  // first is 2 and last is 3, which gives a length of 2.
  return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

// Prefers the tool's own words; when stderr holds nothing but whitespace, the status text stands
// in.
std::string detail_of(const process::RunOutput& output) {
  std::string_view err = trim_space(output.stderr_text);
  return err.empty() ? output.status_text : std::string(err);
}

// Plain ASCII ranges don't depend on the locale, as isalnum does. Neither set contains a quote,
// backslash or space, which requirement_text relies on because it puts the values between quotes
// unescaped.
bool team_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool identifier_char(char c) { return team_char(c) || c == '-' || c == '.' || c == '_'; }

// For the root only: items fetched from a dictionary belong to its tree and are freed with it.
struct FreeAssessment {
  void operator()(plist_t p) const { plist_free(p); }
};

// A value of another type counts as set, so only a missing key or a real false passes.
bool false_or_absent(plist_t dict, const char* key) {
  plist_t value = plist_dict_get_item(dict, key);
  if (value == nullptr) return true;
  if (plist_get_node_type(value) != PLIST_BOOLEAN) return false;
  // Starts as true, so a value that isn't written reads as an override.
  std::uint8_t b = 1;
  plist_get_bool_val(value, &b);
  return b == 0;
}

std::unexpected<CheckError> refused(CheckKind kind, std::string sentence) {
  return std::unexpected(CheckError(kind, std::move(sentence)));
}

// Waits for the process's one turn of checks, reporting the wait; none when the job was cancelled.
std::optional<queue::Turn> turn_of(const Reporter& reporter) {
  // A free turn is taken at once, with no phase reported; Installing is reported only to end an
  // earlier Waiting.
  auto turn = SIGNATURE_CHECKS.try_take();
  if (turn) return turn;
  if (reporter.phase) reporter.phase(protocol::Waiting{});
  while (!turn) {
    if (reporter.stop && reporter.stop->state() == http::Stop::State::Cancelled) return std::nullopt;
    // Waiting in slices of 100 ms lets the loop look at the stop state between them, so a
    // cancelled job leaves the queue soon.
    turn = SIGNATURE_CHECKS.take_within(std::chrono::milliseconds(100));
  }
  if (reporter.phase) reporter.phase(protocol::Installing{});
  return turn;
}

}  // namespace

Runner process_runner() {
  return [](std::string_view program, const std::vector<std::string>& args, process::Limit limit) {
    process::Command command{std::string(program), args, {}};
    process::clean_appimage_env(command);
    return process::run_with_output(std::move(command), program, limit);
  };
}

// The leading "=" tells codesign that this is the requirement itself and not a file name. For team
// AB12 with a.b and a.c the text ends in: leaf[subject.OU]="AB12" and (identifier "a.b" or
// identifier "a.c"). Without the parentheses, the "or" could match an identifier without the
// certificate conditions.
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

std::expected<void, CheckError> verify(std::string_view team, std::span<const std::string> identifiers,
                                       const std::filesystem::path& app, const Runner& run,
                                       const tovrin_tool_paths::ToolPaths& tools, const Reporter* turn) {
  const std::string& path = app.native();
  if (!tovrin_i18n::utf8::valid(path))
    return refused(CheckKind::UnusualPath, "couldn't check the app's unusual path, so it wasn't installed");
  // all_of is true for an empty range, so emptiness needs its own test.
  if (team.empty() || !std::ranges::all_of(team, team_char))
    return refused(CheckKind::NoTeam, "no valid macOS signing team is configured, so the app wasn't installed");
  for (const std::string& id : identifiers) {
    if (id.empty() || !std::ranges::all_of(id, identifier_char))
      return refused(CheckKind::NoIdentity, "no valid macOS bundle identity is configured, so the app wasn't installed");
  }
  // Declared at function level so that the turn is held until verify returns, through the last
  // spctl call. It is taken after the input checks, so bad input never waits.
  std::optional<queue::Turn> held;
  if (turn) {
    held = turn_of(*turn);
    if (!held) return refused(CheckKind::Cancelled, "cancelled");
  }
  const std::string requirement = requirement_text(team, identifiers);

  struct Step {
    const char* label;
    std::vector<std::string> args;
  };
  // An intact signature alone doesn't say who signed, so the second step ties it to the team and
  // identifiers, and the third asks for notarization.
  const Step steps[] = {
      {"signature integrity", {"--verify", "--all-architectures", "--deep", "--strict", path}},
      {"developer identity", {"--verify", "--all-architectures", "--strict", "-R", requirement, path}},
      {"notarization", {"--verify", "--check-notarization", "-R=notarized", path}},
  };
  const std::string codesign = tools.path(Tool::Codesign).string();
  for (const Step& step : steps) {
    auto output = run(codesign, step.args, TOOL_LIMIT);
    // No output means the tool gave no result, which is Unchecked; a tool that ran and reported
    // failure is Refused.
    if (!output)
      return refused(CheckKind::Unchecked,
                     fmt::format("macOS verification did not succeed ({}: {}), so the app wasn't installed", step.label,
                                 output.error().text));
    if (!output->success)
      return refused(CheckKind::Refused,
                     fmt::format("macOS verification did not succeed ({}: {}), so the app wasn't installed", step.label,
                                 detail_of(*output)));
  }

  const std::string spctl = tools.path(Tool::Spctl).string();
  auto status = run(spctl, {"--status"}, TOOL_LIMIT);
  if (!status)
    return refused(CheckKind::GatekeeperUnknown,
                   fmt::format("couldn't determine Gatekeeper status ({}), so the app wasn't installed", status.error().text));
  auto disabled = assessment_status(*status);
  if (!disabled) return std::unexpected(disabled.error());
  // With assessments disabled there is no policy to ask, so the result rests on the codesign steps
  // above.
  if (*disabled) return {};

  // The raw form prints a property list, which assessment_accepted parses; the cache options keep
  // an earlier result from answering.
  auto assessed = run(spctl, {"--assess", "--type", "execute", "--ignore-cache", "--no-cache", "--raw", path}, TOOL_LIMIT);
  if (!assessed)
    return refused(CheckKind::Unchecked,
                   fmt::format("macOS verification did not succeed (macOS policy: {}), so the app wasn't installed",
                               assessed.error().text));
  if (!assessed->success)
    return refused(CheckKind::Refused,
                   fmt::format("macOS verification did not succeed (macOS policy: {}), so the app wasn't installed",
                               detail_of(*assessed)));
  // A successful exit isn't enough; the printed verdict must say yes as well.
  if (!assessment_accepted(assessed->stdout_text))
    return refused(CheckKind::NotAffirmative,
                   "macOS didn't return an affirmative policy assessment, so the app wasn't installed");
  return {};
}

// True means assessments are disabled, not enabled. Any answer but the two known texts, each alone
// on its stream, is an error rather than a guess.
std::expected<bool, CheckError> assessment_status(const process::RunOutput& output) {
  std::string_view out = trim_space(output.stdout_text);
  std::string_view err = trim_space(output.stderr_text);
  constexpr std::string_view DISABLED = "assessments disabled";
  auto failed = [&] {
    return refused(CheckKind::GatekeeperUnknown,
                   fmt::format("couldn't determine Gatekeeper status ({}), so the app wasn't installed",
                               err.empty() ? output.status_text : std::string(err)));
  };
  if ((out == DISABLED && err.empty()) || (err == DISABLED && out.empty())) {
    // Exit code 1 is accepted along with this text, and counts only if the process really exited.
    // "assessments disabled" with code 1 gives true, with code 2 an error.
    if (output.success || (output.exited && output.exit_code == 1)) return true;
    return failed();
  }
  if (!output.success) return failed();
  if (out == "assessments enabled" && err.empty()) return false;
  return refused(CheckKind::GatekeeperUnknown, "macOS returned an unknown Gatekeeper status, so the app wasn't installed");
}

// Accepts only a true boolean verdict, with an authority dictionary that names a non-empty source
// and no override set at either level.
bool assessment_accepted(std::string_view bytes) {
  // The parser takes a 32-bit length, so a longer text would be cut short by the cast below.
  if (bytes.size() > UINT32_MAX) return false;
  plist_t raw = nullptr;
  plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  // Takes ownership before the first return; after a failed parse raw is still null and nothing is
  // freed.
  std::unique_ptr<std::remove_pointer_t<plist_t>, FreeAssessment> root(raw);
  if (!raw || plist_get_node_type(raw) != PLIST_DICT) return false;
  plist_t verdict = plist_dict_get_item(raw, "assessment:verdict");
  if (!verdict || plist_get_node_type(verdict) != PLIST_BOOLEAN) return false;
  // Starts as no, so a verdict that isn't written refuses.
  std::uint8_t yes = 0;
  plist_get_bool_val(verdict, &yes);
  if (!yes) return false;
  plist_t authority = plist_dict_get_item(raw, "assessment:authority");
  if (!authority || plist_get_node_type(authority) != PLIST_DICT) return false;
  if (!false_or_absent(raw, "assessment:override")) return false;
  if (!false_or_absent(authority, "assessment:authority:override")) return false;
  const auto source = plist::string_item(authority, "assessment:authority:source");
  return source && !source->empty();
}

// An unknown time is never old enough. With now at 100000, a time of 13600 is exactly 86400
// seconds back and passes, while 13601 doesn't.
bool old_enough(const std::expected<std::int64_t, std::string>& modified, std::int64_t now) {
  if (!modified) return false;
  // Must come before the subtraction: a time in the future would wrap to a huge unsigned age and
  // pass.
  if (*modified > now) return false;
  // Unsigned, so that absurd times can't overflow.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(*modified) >= 86400;
}

}  // namespace tovrin_update::install::macos
