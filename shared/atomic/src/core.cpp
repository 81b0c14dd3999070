#include "tovrin_atomic/core.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <tovrin_utf8/text.hpp>

namespace tovrin_atomic::core {
namespace core_local {
namespace {

constexpr std::string_view TEMP_SUFFIX = ".tovrin_tmp";

std::atomic<std::uint64_t> TEMP_COUNTER{0};

std::string cut_name(std::string_view file_name) {
  std::string name = tovrin_utf8::lossy(file_name);
  name.resize(tovrin_utf8::boundary_at_or_before(name, TEMP_NAME_MAX_BYTES));
  return name;
}

// Whose temporary file a name of temp_name's is: the file's name as cut, and the process that made it.
struct Owner {
  std::string_view file;
  pid_t pid = 0;
};

std::optional<Owner> owner_of(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(TEMP_SUFFIX)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(TEMP_SUFFIX.size());
  // Read from the end, as a file's name may hold dots, dashes and digits itself.
  const auto digits_after = [&name](char separator) -> std::optional<std::string_view> {
    const auto at = name.rfind(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto digits = name.substr(at + 1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    name = name.substr(0, at);
    return digits;
  };
  if (!digits_after('-')) return std::nullopt;
  const auto pid_digits = digits_after('.');
  if (!pid_digits || name.empty()) return std::nullopt;
  Owner owner{.file = name};
  const auto [end, ec] = std::from_chars(pid_digits->data(), pid_digits->data() + pid_digits->size(), owner.pid);
  if (ec != std::errc{} || end != pid_digits->data() + pid_digits->size() || owner.pid <= 0) return std::nullopt;
  return owner;
}

// A process another user runs answers EPERM: it runs all the same.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporary files in `folder` that ended processes left, of `file` (a name as cut) alone
// when one is given.
void remove_left(AtomicFs& fs, const std::filesystem::path& folder, std::optional<std::string_view> file) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> left;
  const pid_t self = ::getpid();
  // A writer in another pid namespace reads as ended, so only this user's own files count as left:
  // another user's are never removed.
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = owner_of(entry->d_name);
    if (!owner || (file && owner->file != *file) || owner->pid == self || running(owner->pid)) continue;
    struct ::stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
      continue;
    left.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const auto& name : left) (void)fs.remove(folder / name);
}

// True only the first time this process writes into `folder`: a process killed later leaves its files
// for the next one.
bool first_write_into(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::unordered_set<std::string> folders;
  std::lock_guard guard(mutex);
  return folders.insert(folder.native()).second;
}

}  // namespace
}  // namespace core_local

std::string random_letters(std::size_t count) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
  std::string out(count, ' ');
  for (char& c : out) c = ALPHABET[pick(engine)];
  return out;
}

std::string temp_name(std::string_view file_name) {
  const auto n = core_local::TEMP_COUNTER.fetch_add(1, std::memory_order_relaxed);
  return fmt::format(".{}.{}-{}{}", core_local::cut_name(file_name), ::getpid(), n, core_local::TEMP_SUFFIX);
}

void remove_left_temps(AtomicFs& fs, const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  core_local::remove_left(fs, folder, core_local::cut_name(file.filename().native()));
}

std::expected<void, Failure> replace(AtomicFs& fs, const Request& request, std::span<const std::byte> contents) {
  if (core_local::first_write_into(request.folder)) core_local::remove_left(fs, request.folder, std::nullopt);
  const std::string file_name = request.target.filename().native();
  File file;
  std::filesystem::path temp;
  IoError last = IoError::with_kind(ErrorKind::AlreadyExists, "every temporary name was taken");
  for (std::uint32_t attempt = 0; attempt < request.create_attempts && !file.is_open(); ++attempt) {
    temp = request.folder / temp_name(file_name);
    auto created = request.create ? request.create(fs, temp) : fs.create_new(temp, false);
    if (created) {
      file = std::move(*created);
    } else if (created.error().kind == ErrorKind::AlreadyExists) {
      last = std::move(created.error());
    } else {
      return std::unexpected(Failure{Stage::CreateTemp, std::move(created.error()), temp});
    }
  }
  if (!file.is_open()) return std::unexpected(Failure{Stage::CreateTemp, std::move(last), temp});

  const auto abandon = [&](Stage stage, IoError error) {
    file.close();
    (void)fs.remove(temp);
    return std::unexpected(Failure{stage, std::move(error), temp});
  };
  if (auto written = write_all(file, contents); !written) return abandon(Stage::Write, std::move(written.error()));
  if (request.prepare) {
    if (auto prepared = request.prepare(file); !prepared) return abandon(Stage::Prepare, std::move(prepared.error()));
  }
  if (auto synced = fs.sync(file); !synced) return abandon(Stage::Sync, std::move(synced.error()));
  file.close();
  if (request.before_rename) {
    if (auto done = request.before_rename(); !done) return abandon(Stage::BeforeRename, std::move(done.error()));
  }

  auto pause = std::min(request.rename_first_pause_ms, MAX_RENAME_PAUSE_MS);
  auto retries = request.rename_retries;
  auto renamed = fs.rename(temp, request.target);
  while (!renamed && renamed.error().kind == ErrorKind::PermissionDenied && retries > 0) {
    // Another program may hold the target briefly (a scanner, a sync client).
    --retries;
    if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    renamed = fs.rename(temp, request.target);
    pause = std::min(pause * 2, MAX_RENAME_PAUSE_MS);
  }
  if (!renamed) {
    (void)fs.remove(temp);
    return std::unexpected(Failure{Stage::Rename, std::move(renamed.error()), temp});
  }

  // Makes the new directory entry itself durable; the contents already are.
  (void)fs.sync_dir(request.folder);
  return {};
}

}  // namespace tovrin_atomic::core
