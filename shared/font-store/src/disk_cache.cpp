/*
 * Keeps preview files in one folder under a byte budget and drops the least recently used first.
 * Each path maps to a file named by its SHA-256, and an in-memory table holds sizes and an order
 * of use. That table is built from the folder when first needed, and the files' modification times
 * carry the order from one run to the next. File contents are read and written outside the mutex,
 * which guards the table, so whoever touches the table must hold it.
 */
#include "tovrin_font_store/previews.hpp"
#include "tovrin_font_store/verify.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <tuple>

namespace tovrin_font_store::preview {
namespace {

constexpr std::string_view TEMP_PREFIX = ".tmp-";
constexpr std::string_view SUFFIX = ".woff2";
constexpr std::time_t STALE_TEMP_SECONDS = 600;

// Shared by the whole process, so two threads storing at once get different temporary names; the
// process id in the name separates processes.
std::atomic<std::uint64_t> temp_counter{0};

bool is_cache_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 64 hexadecimal digits and the suffix, 70 characters in all. The scan neither counts nor evicts a
// file with another name.
bool is_cache_name(std::string_view name) {
  return name.size() == 64 + SUFFIX.size() && name.ends_with(SUFFIX) &&
         std::all_of(name.begin(), name.begin() + 64, is_cache_hex);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> read_regular(const std::filesystem::path& file, std::uint64_t max_bytes) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a FIFO; the check
  // on the open descriptor then turns it away.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::string> out;
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= max_bytes) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // End of file before the expected size means the file shrank after fstat; what was read is
        // still returned, cut to its real length.
        ok = n == 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (ok) {
      bytes.resize(got);
      out = std::move(bytes);
    }
  }
  ::close(fd);
  return out;
}

bool older_than(const struct timespec& mtime, const struct timespec& now, std::time_t seconds) {
  // Strictly more than `seconds` ago.
  std::time_t whole = now.tv_sec - mtime.tv_sec;
  // Borrows a second when the nanoseconds go negative: from 100.9 s to 701.2 s the difference is
  // 601 s and -0.7 s, which becomes 600 s and 0.3 s, so it counts as older than 600.
  long nanos = now.tv_nsec - mtime.tv_nsec;
  if (nanos < 0) {
    --whole;
    nanos += 1'000'000'000L;
  }
  return whole > seconds || (whole == seconds && nanos > 0);
}

}  // namespace

// Adds a file or makes it the newest. The old size and stamp must go before the entry is
// overwritten, or the file would be counted twice and stay in the order under a stale stamp.
void Entries::touch(const std::string& name, std::uint64_t size) {
  const std::uint64_t stamp = ++clock_;
  if (auto it = files_.find(name); it != files_.end()) {
    total_bytes_ -= std::min(total_bytes_, it->second.size);
    by_stamp_.erase(it->second.stamp);
  }
  files_.insert_or_assign(name, File{size, stamp});
  by_stamp_.emplace(stamp, name);
  // The sum stops at UINT64_MAX instead of wrapping to a small number that would look within the
  // limit.
  total_bytes_ = size > UINT64_MAX - total_bytes_ ? UINT64_MAX : total_bytes_ + size;
}

void Entries::forget(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return;
  total_bytes_ -= std::min(total_bytes_, it->second.size);
  by_stamp_.erase(it->second.stamp);
  files_.erase(it);
}

// Deletes from the front of the stamp order until the total fits. With a limit of 100, an older
// file of 60 and a kept one of 50, the first goes and 50 remain. When only the kept file is left,
// the loop ends even if the total is still too high.
void Entries::evict(const std::filesystem::path& dir, std::uint64_t limit, const std::string* keep) {
  while (total_bytes_ > limit) {
    auto it = by_stamp_.begin();
    if (it != by_stamp_.end() && keep != nullptr && it->second == *keep) ++it;
    if (it == by_stamp_.end()) return;
    // A copy, because forget erases the entry that the iterator points to.
    const std::string name = it->second;
    ::unlink((dir / name).c_str());
    forget(name);
  }
}

DiskCache::DiskCache(std::filesystem::path dir, std::uint64_t max_bytes) : dir_(std::move(dir)), max_bytes_(max_bytes) {}

std::string DiskCache::file_name(std::string_view path) { return verify::sha256_hex(path) + std::string{SUFFIX}; }

// Call with the mutex held: the first call scans the folder and fills the table, which may also
// delete files.
Entries& DiskCache::entries() {
  if (!entries_) entries_ = scan(dir_, max_bytes_);
  return *entries_;
}

std::optional<std::string> DiskCache::get(std::string_view path) {
  const std::string name = file_name(path);
  const std::filesystem::path file = dir_ / name;
  if (auto bytes = read_regular(file, MAX_PREVIEW_BYTES)) {
    {
      std::lock_guard lock{mutex_};
      entries().touch(name, bytes->size());
    }
    // The folder's modification times keep the order of last use for the next scan.
    if (int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
      ::futimens(fd, nullptr);
      ::close(fd);
    }
    return bytes;
  }
  std::lock_guard lock{mutex_};
  // A file that is gone, too large or unreadable must not go on counting towards the total.
  entries().forget(name);
  return std::nullopt;
}

// Writes to a temporary file and renames it into place, so a reader finds the old file or the
// complete new one, never half of one. Failures are silent and leave the table untouched.
void DiskCache::put(std::string_view path, std::string_view bytes) {
  if (bytes.size() > max_bytes_) return;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return;
  const std::string name = file_name(path);
  std::filesystem::path temp;
  int fd = -1;
  // A name left by an earlier process with the same id is passed over.
  for (int tries = 0; fd < 0 && tries < 8; ++tries) {
    temp = dir_ / fmt::format("{}{}-{}", TEMP_PREFIX, ::getpid(), temp_counter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return;
  }
  if (fd < 0) return;
  bool ok = write_all(fd, bytes);
  // close comes first in the expression so that it runs even after a failed write; an error it
  // reports counts as a failed write.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), (dir_ / name).c_str()) != 0) {
    ::unlink(temp.c_str());
    return;
  }
  std::lock_guard lock{mutex_};
  Entries& e = entries();
  // If entries() has just made its first scan, the renamed file is already in the table; touch
  // replaces that entry, so its size is counted once.
  e.touch(name, bytes.size());
  e.evict(dir_, max_bytes_, &name);
}

void DiskCache::remove(std::string_view path) {
  const std::string name = file_name(path);
  ::unlink((dir_ / name).c_str());
  std::lock_guard lock{mutex_};
  entries().forget(name);
}

// Asks the disk alone, so it needs no lock and does not change the order of use.
bool DiskCache::contains(std::string_view path) const {
  struct stat st{};
  return ::stat((dir_ / file_name(path)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Entries DiskCache::scan(const std::filesystem::path& dir, std::uint64_t max_bytes) {
  struct Counted {
    struct timespec mtime;
    std::string name;
    std::uint64_t size;
  };
  std::vector<Counted> counted;
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::error_code ec;
  // A folder that cannot be opened gives an end iterator, and so an empty table.
  for (std::filesystem::directory_iterator it{dir, ec}, end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& entry = it->path();
    struct stat st{};
    // lstat does not follow symbolic links, so a link is not taken for a regular file.
    if (::lstat(entry.c_str(), &st) != 0) continue;
    const std::string name = entry.filename().string();
    if (name.size() <= 4) continue;
    if (name.starts_with(TEMP_PREFIX)) {
      // A younger temporary file may still be in the middle of a put in another process, so it is
      // left alone.
      if (older_than(st.st_mtim, now, STALE_TEMP_SECONDS)) ::unlink(entry.c_str());
      continue;
    }
    if (S_ISREG(st.st_mode) && is_cache_name(name)) {
      counted.push_back(Counted{st.st_mtim, name, static_cast<std::uint64_t>(st.st_size)});
    }
  }
  // Oldest first, because touch hands out rising stamps: the file used longest ago gets the lowest
  // and is evicted first. Names settle equal times, so the order is repeatable.
  std::ranges::sort(counted, [](const Counted& a, const Counted& b) {
    return std::tie(a.mtime.tv_sec, a.mtime.tv_nsec, a.name, a.size) <
           std::tie(b.mtime.tv_sec, b.mtime.tv_nsec, b.name, b.size);
  });
  Entries entries;
  for (const Counted& c : counted) entries.touch(c.name, c.size);
  entries.evict(dir, max_bytes, nullptr);
  return entries;
}

}  // namespace tovrin_font_store::preview
