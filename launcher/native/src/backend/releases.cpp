/*
 * Keeps each app's latest release and the download an install of it implies, both behind one
 * mutex. A size entry carries a generation that rises with each invalidation: a caller reads it
 * through size_generation, works out the download without the lock, and hands the number back to
 * settle_size, which rejects outdated work except on the last pass. Readers get copies, so later
 * changes don't reach what they hold. Events are queued while the mutex is held, so their order
 * follows the order of the changes.
 */
#include "backend/releases.hpp"

namespace palevo_launcher_native::backend {

std::optional<Release> ReleaseCache::latest(std::string_view app) const {
  std::lock_guard lock(mutex_);
  const auto it = latest_.find(std::string(app));
  if (it == latest_.end()) return std::nullopt;
  return it->second;
}

void ReleaseCache::store_latest(std::string_view app, const Release& release) {
  std::lock_guard lock(mutex_);
  const auto it = latest_.find(std::string(app));
  // Finding the same release again changes nothing, so a known size survives and a pass under way
  // isn't made to start over.
  if (it != latest_.end() && it->second == release) return;
  latest_.insert_or_assign(std::string(app), release);
  invalidate_locked(app);
}

void ReleaseCache::forget_latest(std::string_view app) {
  std::lock_guard lock(mutex_);
  if (latest_.erase(std::string(app)) > 0) invalidate_locked(app);
}

void ReleaseCache::invalidate_size(std::string_view app) {
  std::lock_guard lock(mutex_);
  invalidate_locked(app);
}

void ReleaseCache::invalidate_all_sizes() {
  std::lock_guard lock(mutex_);
  // The helper looks up a key that already exists, so the map doesn't grow while it is being
  // walked.
  for (auto& [app, entry] : sizes_) invalidate_locked(app);
}

std::uint64_t ReleaseCache::size_generation(std::string_view app) {
  std::lock_guard lock(mutex_);
  // Creates a missing entry at 0, so that invalidate_all_sizes reaches this app while its download
  // is being worked out.
  return sizes_[std::string(app)].generation;
}

bool ReleaseCache::settle_size(std::string_view app, std::uint64_t generation, bool last_pass,
                               const std::optional<PlannedFile>& planned, EventQueue& events,
                               std::vector<Event> batch) {
  std::lock_guard lock(mutex_);
  auto it = sizes_.find(std::string(app));
  if ((it == sizes_.end() || it->second.generation != generation) && !last_pass) return false;
  if (it == sizes_.end()) it = sizes_.emplace(std::string(app), DownloadSize{}).first;
  if (planned) {
    it->second.planned = std::pair{planned->file, planned->size};
    it->second.kind = planned->kind;
    it->second.size = planned->size;
  } else {
    it->second.planned.reset();
    it->second.kind.reset();
    it->second.size = 0;
  }
  events.append(std::move(batch));
  return true;
}

std::optional<std::pair<std::filesystem::path, std::uint64_t>> ReleaseCache::planned(std::string_view app) const {
  std::lock_guard lock(mutex_);
  const auto it = sizes_.find(std::string(app));
  if (it == sizes_.end()) return std::nullopt;
  return it->second.planned;
}

void ReleaseCache::forget_planned(std::string_view app, const std::filesystem::path& file, std::uint64_t size,
                                  EventQueue& events, std::vector<Event> batch) {
  std::lock_guard lock(mutex_);
  const auto it = sizes_.find(std::string(app));
  // Both file and size must match, so a late call can't clear a newer plan; on a mismatch the
  // events are dropped as well.
  if (it == sizes_.end() || !it->second.planned || it->second.planned->first != file ||
      it->second.planned->second != size)
    return;
  it->second.planned.reset();
  events.append(std::move(batch));
}

std::optional<std::pair<PackageKind, std::uint64_t>> ReleaseCache::download_size(std::string_view app) const {
  std::lock_guard lock(mutex_);
  const auto it = sizes_.find(std::string(app));
  if (it == sizes_.end() || !it->second.kind) return std::nullopt;
  return std::pair{*it->second.kind, it->second.size};
}

std::optional<DownloadSize> ReleaseCache::size_of(std::string_view app) const {
  std::lock_guard lock(mutex_);
  const auto it = sizes_.find(std::string(app));
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

// The caller holds mutex_. `planned` stays, so a partial download can still be looked up until the
// next settle.
void ReleaseCache::invalidate_locked(std::string_view app) {
  DownloadSize& entry = sizes_[std::string(app)];
  ++entry.generation;
  entry.kind.reset();
  entry.size = 0;
}

}  // namespace palevo_launcher_native::backend
