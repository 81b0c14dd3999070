// The Flatpak: a copy whose updates its repository holds is updated there, and only a copy the
// launcher may update can go back.

#include <fmt/format.h>

#include "install/format_code.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode FLATPAK_CODE;

namespace flatpak {
namespace {

using palevo_launcher_core::status::Origin;

bool held(const TovrinApp&, const Installed& copy) { return copy.origin == Origin::Flatpak && copy.updates_held; }

std::optional<std::string> repository_hint(const TovrinApp& app, const Installed& copy, bool override_hints,
                                           const std::optional<std::string>&) {
  if (!copy.updates_held || override_hints) return std::nullopt;
  return fmt::format("{} was installed from a Flatpak repository. Update it with flatpak update {} {}", app.name,
                     packages::flatpak_scope(copy.package_id), copy.package_name.value_or(app.bundle_id()));
}

std::optional<std::string> held_by_repository(const TovrinApp& app, const Installed& copy) {
  if (!held(app, copy)) return std::nullopt;
  return repository_hint(app, copy, false, std::nullopt);
}

std::expected<void, process::Error> flatpak_run(const TovrinApp& app, const Installed& copy,
                                                const std::vector<std::string>& args, const Environment& env,
                                                const tovrin_tool_paths::ToolPaths&) {
  process::Command command = process::flatpak_command();
  command.arg("run");
  for (auto& a : process::env_args(env)) command.arg(std::move(a));
  command.arg(copy.package_name.value_or(app.bundle_id()));
  for (const auto& a : args) command.arg(a);
  return process::spawn_detached(std::move(command));
}

bool goes_back(const install::Request& request, const install::Job&) {
  return request.current && request.current->origin == Origin::Flatpak && !request.current->updates_held;
}

}  // namespace
}  // namespace flatpak

const FormatCode FLATPAK_CODE{
    .held_elsewhere = flatpak::held,
    .hint = flatpak::repository_hint,
    .refuses = flatpak::held_by_repository,
    .goes_back = flatpak::goes_back,
    .open = flatpak::flatpak_run,
};

}  // namespace palevo_launcher_native::package_formats
