#include "tovrin_update/install/macos.hpp"

#include <fmt/format.h>

#include <system_error>

#include <tovrin_log/log.hpp>

#include "text.hpp"
#include "tovrin_update/process.hpp"

namespace tovrin_update::install::macos {
namespace {

constexpr std::string_view MACOS_TARGET = "tovrin_update::install::macos";

bool alphanumeric(std::string_view s) {
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

queue::Queue SIGNATURE_CHECKS;

std::expected<void, Error> detach(const std::filesystem::path& mount, const tovrin_tool_paths::ToolPaths& tools) {
  auto done = process::run(tools.path(tovrin_tool_paths::Tool::Hdiutil).string(), {"detach", mount.string(), "-quiet"},
                           std::chrono::seconds(60));
  if (!done) return std::unexpected(Error(ErrorKind::Detach, std::move(done.error().text)));
  return {};
}

Outcome close_image(Outcome outcome, const std::filesystem::path& mount, const Detach& detach_image) {
  auto detached = detach_image(mount);
  if (detached) {
    std::error_code ec;
    // Only an empty folder goes; anything left in it stays.
    if (!std::filesystem::remove(mount, ec) || ec) {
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

SignatureOutcome signature(const std::filesystem::path& bundle, std::string_view team, const Reporter& reporter,
                           const std::filesystem::path& codesign) {
  if (!tovrin_i18n::utf8::valid(bundle.native())) return Failed{"unusual characters in the app's path"};
  if (team.empty() || !alphanumeric(team)) return NotByTeam{};
  const auto requirement = fmt::format("=anchor apple generic and certificate leaf[subject.OU] = \"{}\"", team);

  auto turn = SIGNATURE_CHECKS.try_take();
  if (!turn) {
    if (reporter.phase) reporter.phase(protocol::Waiting{});
    while (!turn) {
      if (reporter.stop && reporter.stop->state() == http::Stop::CANCELLED) return Cancelled{};
      turn = SIGNATURE_CHECKS.take_within(std::chrono::milliseconds(100));
    }
    if (reporter.phase) reporter.phase(protocol::Installing{});
  }

  auto outcome = process::run_detailed(codesign.string(), {"--verify", "--deep", "-R", requirement, bundle.string()},
                                       std::chrono::seconds(600));
  if (std::holds_alternative<process::Finished>(outcome)) return Valid{};
  if (auto* e = std::get_if<process::Exited>(&outcome)) {
    if (e->code == 3) return NotByTeam{};
    if (e->code == 1) return Invalid{e->message};
    return Failed{e->message};
  }
  return Failed{std::get<process::Failed>(outcome).message};
}

bool old_enough(const std::expected<std::int64_t, std::string>& modified, std::int64_t now) {
  if (!modified) return false;
  if (*modified > now) return false;
  // Unsigned, so that absurd times can't overflow.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(*modified) >= 86400;
}

}  // namespace tovrin_update::install::macos
