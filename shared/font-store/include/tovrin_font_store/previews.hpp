#pragma once
// The preview service client: eight workers that fetch subsets in priority order, check them as fonts and keep
// the WOFF2 files in a size-bounded disk cache. The workers run where the store's client starts its work.

#include "tovrin_font_store/http.hpp"
#include "tovrin_font_store/preview.hpp"
#include "tovrin_font_store/service.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin_font_store::preview {

inline constexpr std::uint64_t MAX_PREVIEW_BYTES = 8 * 1024 * 1024;
inline constexpr std::uint64_t MAX_CACHE_BYTES = 50 * 1024 * 1024;
// A subset of at most 256 characters never comes near this; a header claiming more is not a preview.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 32 * 1024 * 1024;
inline constexpr unsigned WORKERS = 8;

// The TrueType or OpenType bytes inside a WOFF2 file, or none when it is not one or would decode to more than
// `max_bytes`.
std::optional<std::string> decode_woff2(std::string_view woff2, std::uint64_t max_bytes = MAX_DECODED_BYTES);

using Result = std::expected<std::string, PreviewError>;

struct Preview {
  PreviewKey key;
  Result result;  // the decompressed font
};

// Least-recently-used index of the cache folder.
class Entries {
 public:
  void touch(const std::string& name, std::uint64_t size);
  void forget(const std::string& name);
  // Deletes the least recently used files, never `keep`, until the folder holds at most `limit` bytes.
  void evict(const std::filesystem::path& dir, std::uint64_t limit, const std::string* keep);

  std::uint64_t total_bytes() const { return total_bytes_; }
  bool holds(const std::string& name) const { return files_.contains(name); }
  std::size_t size() const { return files_.size(); }

 private:
  struct File {
    std::uint64_t size;
    std::uint64_t stamp;
  };
  std::unordered_map<std::string, File> files_;
  std::map<std::uint64_t, std::string> by_stamp_;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t clock_ = 0;
};

// Fetched WOFF2 files by the SHA-256 of their relative paths. Safe to share between threads.
class DiskCache {
 public:
  explicit DiskCache(std::filesystem::path dir, std::uint64_t max_bytes = MAX_CACHE_BYTES);

  std::optional<std::string> get(std::string_view path);
  void put(std::string_view path, std::string_view bytes);
  void remove(std::string_view path);
  bool contains(std::string_view path) const;

  // The folder's counted files, oldest first, trimmed to `max_bytes`; stale temporary files are deleted.
  static Entries scan(const std::filesystem::path& dir, std::uint64_t max_bytes);
  static std::string file_name(std::string_view path);

  const std::filesystem::path& dir() const { return dir_; }
  std::uint64_t max_bytes() const { return max_bytes_; }

 private:
  Entries& entries();  // the lock is held

  std::filesystem::path dir_;
  std::uint64_t max_bytes_;
  std::mutex mutex_;
  std::optional<Entries> entries_;
};

struct Pending {
  std::uint32_t priority;
  std::uint64_t sequence;
};

struct Running {
  std::uint64_t job;
  http::Cancel cancel;
};

// The work record that the owner and the workers share.
struct State {
  std::unordered_map<PreviewKey, Pending> pending;
  std::unordered_map<PreviewKey, Running> running;
  std::uint64_t next_number = 0;
  bool started = false;
  bool closing = false;
};

struct Shared {
  std::mutex mutex;
  std::condition_variable signal;
  State state;
};

// Answers in the order the workers published them.
struct Outbox {
  std::mutex mutex;
  std::deque<Preview> queue;
};

// The owner's hold on the work record: workers wait while it lives.
class Locked {
 public:
  explicit Locked(Shared& shared) : lock_(shared.mutex), state_(&shared.state) {}
  State& operator*() const { return *state_; }
  State* operator->() const { return state_; }

 private:
  std::unique_lock<std::mutex> lock_;
  State* state_;
};

class Previews {
 public:
  using Wake = std::function<void()>;

  explicit Previews(std::shared_ptr<const service::PreviewStore> store);
  Previews(const Previews&) = delete;
  Previews& operator=(const Previews&) = delete;
  // Stops the workers without waiting for them; nothing is published afterwards.
  ~Previews();

  // Set before the first request: the workers take their copy when they start.
  void set_wake(Wake wake);
  void request(const PreviewKey& key, std::uint32_t priority);
  std::vector<Preview> poll();
  Locked lock() { return Locked{*shared_}; }

  const std::shared_ptr<DiskCache>& cache() const { return cache_; }
  const service::PreviewStore& store() const { return *store_; }

 private:
  std::shared_ptr<Outbox> outbox_;
  std::shared_ptr<const service::PreviewStore> store_;
  std::shared_ptr<const Fetch> fetch_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<DiskCache> cache_;
  std::shared_ptr<const Wake> wake_;
  threads::Start start_;
};

}  // namespace tovrin_font_store::preview
