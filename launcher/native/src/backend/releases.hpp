#pragma once
// The latest release found for each app and what an install of it would download. A new latest
// release makes its download size unknown again in the same step. The service takes no other lock;
// events handed to it are queued in the step that changes what they report.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/event_queue.hpp"
#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

struct DownloadSize {
  std::optional<std::pair<std::filesystem::path, std::uint64_t>> planned;
  std::optional<PackageKind> kind;  // none: unknown
  std::uint64_t size = 0;
  std::uint64_t generation = 0;
};

// The file an install would download, and its kind.
struct PlannedFile {
  std::filesystem::path file;
  std::uint64_t size = 0;
  PackageKind kind = PackageKind::Dmg;
};

class ReleaseCache {
 public:
  std::optional<Release> latest(std::string_view app) const;
  void store_latest(std::string_view app, const Release& release);
  // Forgets the app's latest release; its download size becomes unknown when there was one.
  void forget_latest(std::string_view app);

  void invalidate_size(std::string_view app);
  void invalidate_all_sizes();
  // The app's size generation, counted up by every invalidation.
  std::uint64_t size_generation(std::string_view app);
  // Keeps what the app's install would download unless an invalidation came after `generation`
  // (always on the last pass); queues `events` in the same step. True when kept.
  bool settle_size(std::string_view app, std::uint64_t generation, bool last_pass,
                   const std::optional<PlannedFile>& planned, EventQueue& events, std::vector<Event> batch);
  // The partial download kept for the app, if any.
  std::optional<std::pair<std::filesystem::path, std::uint64_t>> planned(std::string_view app) const;
  // Forgets the app's partial download if it is still `file` of `size`; queues `events` with it.
  void forget_planned(std::string_view app, const std::filesystem::path& file, std::uint64_t size,
                      EventQueue& events, std::vector<Event> batch);
  // The known download's kind and size.
  std::optional<std::pair<PackageKind, std::uint64_t>> download_size(std::string_view app) const;
  std::optional<DownloadSize> size_of(std::string_view app) const;

 private:
  void invalidate_locked(std::string_view app);

  mutable RankedMutex<LockRank::Releases> mutex_;
  std::unordered_map<std::string, Release> latest_;
  std::unordered_map<std::string, DownloadSize> sizes_;
};

}  // namespace palevo_launcher_native::backend
