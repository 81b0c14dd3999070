// `NativeBackend`: the window's calls, answered by the channel the back end was made for over the
// services both channels share.

#include <tovrin_log/log.hpp>

#include "channels/channel.hpp"

namespace palevo_launcher_native::backend {

// A null lifecycle makes the channel create its own. A nightly back end that shares the main one's
// comes through the other constructor instead.
NativeBackend::NativeBackend(Settings settings, bool nightly_channel)
    : NativeBackend(nightly_channel ? make_nightly_channel(std::move(settings), nullptr)
                                    : make_main_channel(std::move(settings), nullptr)) {}

// shared_ is read out of channel_, so channel_ must be initialised first, which the order of the
// members in the class decides.
NativeBackend::NativeBackend(std::unique_ptr<Channel> channel)
    : channel_(std::move(channel)), shared_(channel_->shared_) {
  // The records must be loaded before blocked() is asked, and before any job or detection reads
  // them.
  shared_->records.load();
  // Told at start, not at the first refused job; the nightly channel keeps its records itself.
  if (!shared_->nightly_channel && shared_->records.blocked())
    shared_->emit(protocol::events::InstallRecordProblem{shared_->records.problem()});
}

// Defined here, where Channel is a complete type, as the unique_ptr needs in order to delete it.
NativeBackend::~NativeBackend() = default;

bool NativeBackend::has_active_jobs() {
  return shared_->jobs.any();
}

bool NativeBackend::wait_idle(std::chrono::milliseconds limit) { return shared_->tasks.wait_idle(limit); }

std::unique_ptr<protocol::Backend> NativeBackend::nightly_context() { return channel_->nightly_context(); }

bool NativeBackend::nightly_available() { return channel_->nightly_available(); }

std::vector<Event> NativeBackend::poll() { return shared_->events.take(); }

std::optional<PackageKind> NativeBackend::launcher_kind() {
  Shared& s = *shared_;
  const SelfUpdate::Install* install = s.install_facts.install();
  if (!install) return std::nullopt;
  return tovrin_update::self_update::package_kind(*install);
}

protocol::Capabilities NativeBackend::capabilities() { return channel_->capabilities(); }

// Always has a value in this back end; the optional comes from the interface.
std::optional<Platform> NativeBackend::platform() { return shared_->settings.platform; }

std::optional<std::pair<PackageKind, std::uint64_t>> NativeBackend::download_size(std::string_view app) {
  return shared_->download_size(app);
}

std::int64_t NativeBackend::now() { return shared_->now(); }

BackendOptions NativeBackend::options() const { return shared_->current_options(); }

std::optional<Installed> NativeBackend::installed(std::string_view app) const { return shared_->detected_copy(app); }

void NativeBackend::check(bool manual) { channel_->check(manual); }
void NativeBackend::detect_all() { channel_->detect_all(); }
void NativeBackend::replay_cache() { channel_->replay_cache(); }
// The handler runs on the calling thread. Handlers with long work, such as listing releases, spawn
// a worker and answer later through events.
void NativeBackend::send(Command command) { channel_->handle(std::move(command)); }

}  // namespace palevo_launcher_native::backend
