// The developer-builds channel: a second back end on the channel's own folders.

#include "backend/jobs.hpp"
#include "palevo_launcher_native/http.hpp"

namespace palevo_launcher_native::backend {

std::unique_ptr<protocol::Backend> make_nightly_context(const std::shared_ptr<Shared>& shared) {
  const Shared& s = *shared;
  Settings settings = s.settings;
  settings.paths = paths::Paths::for_channel(s.settings.paths, paths::Channel::Developer);
  settings.source.reset();
  settings.pins.reset();
  auto developer = std::make_shared<Shared>(std::move(settings), true, s.lifecycle);
  return std::make_unique<NativeBackend>(std::move(developer));
}

void replay_nightly(const std::shared_ptr<Shared>&) {}

void check_nightly_at(const std::shared_ptr<Shared>&, bool, std::int64_t) {}

void detect_nightly_records(const std::shared_ptr<Shared>&) {}

void invalidate_lookup_state(Shared&) {}

void developer_reveal(const std::shared_ptr<Shared>& shared, std::string app) {
  shared->emit(protocol::events::DeveloperBuildRevealFailed{std::move(app), "No owned nightly copy is recorded."});
}

void discard_task(const std::shared_ptr<Shared>& shared, std::string app, std::filesystem::path planned,
                  std::uint64_t size, std::uint64_t revision) {
  Shared& s = *shared;
  std::lock_guard partial(s.partial_lock);
  std::lock_guard life(s.lifecycle->jobs_mutex);
  std::lock_guard own(s.jobs_mutex);
  if (s.jobs.contains(app) || s.lifecycle->jobs.contains(s.job_key(app)) || s.job_revision(app) != revision) return;
  http::discard(planned, size);
  std::lock_guard sizes(s.sizes_mutex);
  const auto it = s.sizes.find(app);
  if (it == s.sizes.end() || !it->second.planned || it->second.planned->first != planned ||
      it->second.planned->second != size)
    return;
  it->second.planned.reset();
  {
    std::lock_guard events(s.events_mutex);
    s.events.push_back(protocol::events::PartialDownload{app, std::nullopt});
    s.events.push_back(protocol::events::DownloadKept{app, false});
  }
  s.wake();
}

void agents_worker(const std::shared_ptr<Shared>&, Command) {}

}  // namespace palevo_launcher_native::backend
