// The system's own install, launch and self-update steps behind the back end's seams.

#include <chrono>
#include <thread>


#include "backend/jobs.hpp"
#include "backend/plan.hpp"
#include "palevo_launcher_native/install/install.hpp"
#include "install/install_job.hpp"
#include "palevo_launcher_native/install/install_destination.hpp"
#include "palevo_launcher_native/install/launch.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "palevo_launcher_native/self_update/self_update.hpp"

namespace palevo_launcher_native::backend {

// The lambdas capture nothing and only forward to the install and process functions, so the
// returned set holds no state of its own: it can be copied, and a caller can replace one member
// without touching the rest.
SystemActions SystemActions::platform_default() {
  SystemActions i;
  i.install = [](install::Request request, install::Job& job) {
    auto installed = install::install_at(std::move(request), job);
    // `job` goes in by reference, so `put_back` is copied only once `install_at` has returned, and
    // it reaches the caller for a failed install as well as a finished one. The empty record is a
    // placeholder that one of the two branches below replaces.
    InstallResult result{std::optional<manifest::Record>(), job.put_back};
    // The result can be an error, a record or an empty record. This action yields only the first
    // two: a failure moves the error across, and a success wraps the record in the optional the
    // seam asks for.
    if (!installed)
      result.result = std::unexpected(std::move(installed.error()));
    else
      result.result = std::optional<manifest::Record>(std::move(*installed));
    return result;
  };
  i.uninstall = [](const TovrinApp& app, const Installed& installed) { return install::uninstall(app, installed); };
  i.launch = [](const TovrinApp& app, const Installed& installed, const std::vector<std::string>& args) {
    return install::launch(app, installed, args);
  };
  i.reveal = [](const std::filesystem::path& path) { return process::reveal(path); };
  i.launch_binary = [](const std::filesystem::path& binary, const std::vector<std::string>& args) {
    return process::launch_binary(binary, args);
  };
  i.is_running = [](std::string_view path) { return process::is_running(path); };
  i.occupied = [](const TovrinApp& app, PackageKind kind, const std::optional<Installed>& current,
                  const std::optional<manifest::Record>& record, const protocol::InstallLocations& locations,
                  const paths::Paths& folders) {
    return install::occupied(app, kind, current, record, locations, folders);
  };
  return i;
}

// As with the system actions, the lambdas capture nothing. Where a step depends on the system, the
// seam hands over one `Platform`, and the lambda splits it into the os and arch arguments the
// self-update functions take.
SelfUpdate SelfUpdate::platform_default() {
  SelfUpdate s;
  s.current = [] { return self_update::current(); };
  s.is_self_updating = [] { return self_update::is_self_updating(); };
  s.current_version = [] { return palevo_launcher_core::version::parse(self_update::Settings::current_version()); };
  s.just_updated_to = [](const paths::Paths& folders, const Release& release) {
    return self_update::just_updated_to(folders, release);
  };
  s.installs_from = [](const Install& install, const Release& release, Platform platform) {
    return self_update::installs_from(install, release, platform.os, platform.arch);
  };
  s.update = [](const Install& install, const Release& release, std::string_view repo, Platform platform,
                const paths::Paths& folders, const tovrin_tool_paths::ToolPaths& tools, const std::shared_ptr<Stop>& stop,
                const std::function<void(const protocol::JobPhase&)>& progress,
                const tovrin_update::self_update::Ready& ready) {
    // Settings are built afresh for each update, with only the tool paths taken from the caller
    // and the rest left at their defaults. They stay alive on this frame until `update` returns.
    self_update::Settings settings;
    settings.tools = tools;
    return self_update::update(install, release, repo, platform.os, platform.arch, folders, stop, progress, ready,
                               settings);
  };
  return s;
}

}  // namespace palevo_launcher_native::backend
