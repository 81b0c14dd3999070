/*
 * Prepares new font files in a private folder and swaps them into a family folder so that a failed
 * swap can be undone. Stage::make creates the folder, Stage::write fills it with flushed ".part"
 * files, and Commit::apply renames those into place while it parks replaced files in the stage.
 * The Stage must therefore outlive an unfinished Commit, whose roll-back takes the old files from
 * there. merge_entry records the result in a manifest in memory, and clear_stale_stages removes
 * folders that ended processes left behind.
 */
#include "transaction.hpp"

#include <tovrin_atomic/io.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <limits>

namespace tovrin_font_store::store::transaction {
namespace fs = std::filesystem;

namespace {

// Shared by the whole process, so two threads never try the same stage name.
std::atomic<std::uint64_t> stage_counter{0};

// Accepts decimal digits with at most one leading plus: "+12" gives 12, while "-1", "++1" and an
// empty part give nullopt. A value too large for T is refused too, such as 4294967296 for 32 bits.
template <class T>
std::optional<T> read_number(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Takes the process id from a name like "4321-7", here 4321. Both halves must be numbers, so
// "4321-7-1" is refused because "7-1" isn't one.
std::optional<std::uint32_t> stage_pid(std::string_view name) {
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto pid = read_number<std::uint32_t>(name.substr(0, dash));
  if (!pid || !read_number<std::uint64_t>(name.substr(dash + 1))) return std::nullopt;
  return pid;
}

// Whether a process with this id runs on this host (one we may not signal still runs).
bool process_alive(std::uint32_t pid) {
  // kill treats 0 and negative ids as process groups, and an id above INT_MAX could turn negative
  // in the cast, so neither may reach it.
  if (pid == 0 || pid > std::uint32_t(INT_MAX)) return false;
  if (::kill(pid_t(pid), 0) == 0) return true;
  return errno == EPERM;
}

tovrin_atomic::IoError last_error() { return tovrin_atomic::IoError::last_os_error(); }

std::string_view last_part(std::string_view path) {
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path;
}

}  // namespace

bool Stage::valid_name(std::string_view name) { return stage_pid(name).has_value(); }

Result<Stage> Stage::make(const fs::path& store_root) {
  constexpr const char* CONTEXT = "creating a temporary folder";
  const fs::path staging = store_root / ".staging";
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return std::unexpected(Error::os(CONTEXT, ec.value()));
  int last = EEXIST;
  for (std::uint32_t attempt = 0; attempt < STAGE_NAME_TRIES; ++attempt) {
    const fs::path path = staging / fmt::format("{}-{}", std::uint32_t(::getpid()), stage_counter.fetch_add(1));
    // mkdir fails on an existing name, so success means this call made the folder. A leftover from
    // an earlier process with the same id only costs a try, as the counter moves on.
    if (::mkdir(path.c_str(), 0777) == 0) return Stage(path);
    last = errno;
    if (last != EEXIST) return std::unexpected(Error::os(CONTEXT, last));
  }
  return std::unexpected(Error::os(CONTEXT, last));
}

Stage& Stage::operator=(Stage&& other) noexcept {
  if (this != &other) {
    // The folder held so far is deleted before the other one is taken over. The source is left
    // with an empty path, which its destructor skips.
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

Stage::~Stage() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);  // links inside are removed, never followed
}

Result<fs::path> Stage::write(std::string_view name, std::string_view bytes) const {
  const std::string context = fmt::format("saving {}", name);
  const fs::path part = path_ / fmt::format("{}.part", name);
  // O_EXCL makes a second write of the same name in one stage fail instead of overwriting the
  // first.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error::io(context, last_error()));
  tovrin_atomic::File file(fd);
  if (auto written = tovrin_atomic::write_all(file, std::as_bytes(std::span(bytes.data(), bytes.size()))); !written) {
    auto e = written.error();
    if (e.kind == tovrin_atomic::ErrorKind::WriteZero) e.message = "failed to write whole buffer";
    return std::unexpected(Error::io(context, std::move(e)));
  }
  // The data is flushed before the path is returned, so a later rename doesn't put a name on
  // contents that are still unwritten. On macOS plain fsync may leave data in the drive's cache,
  // hence the other call.
  for (;;) {
#if defined(__APPLE__)
    const int synced = ::fcntl(fd, F_FULLFSYNC);
#else
    const int synced = ::fsync(fd);
#endif
    if (synced == 0) break;
    if (errno != EINTR) return std::unexpected(Error::io(context, last_error()));
  }
  file.close();
  return part;
}

// Moves the staged files in one by one. An early return destroys the local Commit, which rolls
// back the moves made so far. Renames work only within one file system, so the stage and the
// family folder must share one.
Result<Commit> Commit::apply(const fs::path& family_folder, const fs::path& stage_folder, const StagedFiles& staged) {
  std::error_code ec;
  // Whether the folder is new is noted before it is created, so roll-back removes only a folder
  // that wasn't there before.
  Commit commit(family_folder, !fs::is_directory(family_folder, ec));
  fs::create_directories(family_folder, ec);
  if (ec) return std::unexpected(Error::os("creating the family folder", ec.value()));
  for (const auto& [name, part] : staged) {
    const fs::path target = family_folder / name;
    std::optional<fs::path> old;
    if (fs::exists(target, ec)) {
      old = stage_folder / fmt::format("{}.old", name);
      if (::rename(target.c_str(), old->c_str()) != 0)
        return std::unexpected(Error::io(fmt::format("replacing {}", name), last_error()));
    }
    if (::rename(part.c_str(), target.c_str()) != 0) {
      auto error = last_error();
      // This move isn't in moves_ yet, so roll-back wouldn't restore the old file; it is put back
      // here.
      if (old) ::rename(old->c_str(), target.c_str());
      return std::unexpected(Error::io(fmt::format("installing {}", name), std::move(error)));
    }
    commit.moves_.push_back({target, std::move(old)});
  }
  return commit;
}

// Marks the source as done, so only the new object can roll back. Returning from apply relies on
// this.
Commit::Commit(Commit&& other) noexcept
    : folder_(std::move(other.folder_)),
      moves_(std::move(other.moves_)),
      created_(other.created_),
      done_(std::exchange(other.done_, true)) {}

Commit::~Commit() {
  if (!done_) roll_back();
}

void Commit::roll_back() noexcept {
  // Undoes the moves in reverse order, and a file that replaced nothing is simply removed. Errors
  // are ignored, since this runs from the destructor.
  for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
    ::unlink(it->target.c_str());
    if (it->old) ::rename(it->old->c_str(), it->target.c_str());
  }
  // rmdir fails on a folder that isn't empty, so files put there by others survive.
  if (created_) ::rmdir(folder_.c_str());
}

// Adds or updates the family's entry and returns a copy of it. Files with the same name are
// replaced and the others stay, so installing B into a family that has A leaves both. The change
// is in memory only.
InstalledFamily merge_entry(Manifest& manifest, const std::vector<index::FontSource>& sources,
                            const index::Family& family, const std::vector<const index::FontFile*>& files) {
  auto entry = std::find_if(manifest.families.begin(), manifest.families.end(),
                            [&](const InstalledFamily& f) { return f.is(family.source, family.family); });
  if (entry == manifest.families.end()) {
    manifest.families.push_back(
        InstalledFamily{family.family, family.source, family.dir, family.license, std::nullopt, {}, std::nullopt});
    entry = std::prev(manifest.families.end());
  }
  entry->license = family.license;
  // A family without a license file name keeps the one recorded earlier.
  if (auto name = family.license_file_name()) entry->license_file = std::string(*name);

  // Stays empty when no source has the family's key.
  std::string commit;
  if (auto s = std::find_if(sources.begin(), sources.end(),
                            [&](const index::FontSource& s) { return s.key == family.source; });
      s != sources.end())
    commit = s->commit;

  for (const index::FontFile* file : files) {
    const std::string name(last_part(file->path));
    std::erase_if(entry->files, [&](const InstalledFile& f) { return f.name == name; });
    entry->files.push_back(InstalledFile{name, file->path, file->size, file->sha256, commit, file->postscript});
  }
  std::stable_sort(entry->files.begin(), entry->files.end(),
                   [](const InstalledFile& a, const InstalledFile& b) { return a.name < b.name; });
  // Copied now, because the sort below moves the families out and leaves entry unusable.
  InstalledFamily result = *entry;

  // Each lower-cased name is computed once and kept beside its family. Equal names are ordered by
  // source, which keeps the manifest's order stable.
  std::vector<std::pair<std::string, InstalledFamily>> keyed;
  keyed.reserve(manifest.families.size());
  for (auto& f : manifest.families) keyed.emplace_back(index::lowercase(f.family), std::move(f));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.source < b.second.source;
  });
  manifest.families.clear();
  for (auto& [key, f] : keyed) manifest.families.push_back(std::move(f));
  return result;
}

void clear_stale_stages(const fs::path& store_root, std::chrono::system_clock::time_point now) {
  const fs::path staging = store_root / ".staging";
  std::error_code ec;
  fs::directory_iterator it(staging, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path entry = it->path();
    struct ::stat st {};
    if (::lstat(entry.c_str(), &st) != 0) continue;
    const auto changed =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // A time in the future gives no usable age, so such an entry is kept, as is one exactly at the
    // limit.
    if (changed > now || now - changed <= STALE_STAGE_AGE) continue;
    std::error_code ignored;
    // lstat described the link itself, and only the link is removed, not what it points to.
    if (S_ISLNK(st.st_mode)) {
      fs::remove(entry, ignored);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) continue;
    // A long operation of a running process may leave its stage untouched for more than an hour.
    if (auto pid = stage_pid(entry.filename().string()); pid && process_alive(*pid)) continue;
    fs::remove_all(entry, ignored);
  }
}

}  // namespace tovrin_font_store::store::transaction
