/*
 * Holds string entries in memory and, for FileStorage, also in a file as one map of strings. open
 * reads the file and starts empty when it cannot be used. set_string marks real changes in dirty_,
 * and flush then writes the whole map to a temporary file and renames it over the old one. Errors
 * carry words to show or log.
 */
#include "gui/storage.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <tovrin_atomic/io.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_notation/notation.hpp>

namespace gui {

namespace {

const tovrin_log::Logger STORAGE_LOG{"gui::storage"};

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

std::optional<std::string> MemoryStorage::get_string(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void MemoryStorage::set_string(std::string_view key, std::string value) {
  entries_.insert_or_assign(std::string(key), std::move(value));
}

// The entries come sorted by key, so the same entries always give the same text.
std::string write_storage_text(const std::map<std::string, std::string, std::less<>>& entries) {
  tovrin_notation::Map map;
  map.entries.reserve(entries.size());
  for (const auto& [k, v] : entries) map.entries.emplace_back(k, v);
  return tovrin_notation::write_pretty(map);
}

// All or nothing: one key or value that is not a string refuses the whole text.
std::expected<std::map<std::string, std::string, std::less<>>, StorageError> read_storage_text(std::string_view text) {
  auto parsed = tovrin_notation::parse(text, {.max_depth = 128});
  if (!parsed) return std::unexpected(StorageError{parsed.error().to_string()});
  const auto* map = parsed->get<tovrin_notation::Map>();
  if (map == nullptr) return std::unexpected(StorageError{"the storage is not a map of strings"});
  std::map<std::string, std::string, std::less<>> out;
  for (const auto& [k, v] : map->entries) {
    const auto* key = k.string();
    const auto* value = v.string();
    if (key == nullptr || value == nullptr) {
      return std::unexpected(StorageError{"the storage is not a map of strings"});
    }
    out.insert_or_assign(*key, *value);  // a repeated key: the later entry wins
  }
  return out;
}

// Has three results: the text, an empty optional when there is nothing to start from, or an error
// that open logs.
std::expected<std::optional<std::string>, StorageError> read_storage_file(const std::filesystem::path& path) {
  auto text = tovrin_atomic::read_regular(path, MAX_STORAGE_BYTES, tovrin_atomic::Links::Follow);
  if (text) return std::optional<std::string>(std::move(*text));
  switch (text.error().kind) {
    case tovrin_atomic::ErrorKind::FileTooLarge:
      return std::unexpected(StorageError{fmt::format("the file is larger than {} bytes", MAX_STORAGE_BYTES)});
    case tovrin_atomic::ErrorKind::InvalidInput: {
      std::error_code ec;
      // A directory at the path counts as no stored text. The overload with an error code does not
      // throw, and if the check itself fails the error below is returned.
      if (std::filesystem::is_directory(path, ec)) return std::optional<std::string>();
      return std::unexpected(StorageError{"not a regular file"});
    }
    // Every other kind of failure counts as no stored text, so open starts empty without a
    // warning.
    default: return std::optional<std::string>();
  }
}

// Failures do not reach the caller: a file that is refused or does not parse leaves a warning in
// the log and an empty storage for the same path.
FileStorage FileStorage::open(std::filesystem::path path) {
  FileStorage storage(std::move(path));
  auto text = read_storage_file(storage.path_);
  if (!text) {
    STORAGE_LOG.warn("{}: {}", storage.path_.string(), text.error().message);
    return storage;
  }
  if (!*text) return storage;
  auto entries = read_storage_text(**text);
  if (!entries) {
    STORAGE_LOG.warn("{}: {}", storage.path_.string(), entries.error().message);
    return storage;
  }
  storage.entries_ = std::move(*entries);
  return storage;
}

void FileStorage::set_string(std::string_view key, std::string value) {
  auto it = entries_.find(key);
  // Setting the value already held leaves dirty_ alone, so it does not cause a write.
  if (it != entries_.end() && it->second == value) return;
  MemoryStorage::set_string(key, std::move(value));
  dirty_ = true;
}

std::expected<void, StorageError> FileStorage::flush() {
  if (!dirty_) return {};
  auto fail = [this](std::string_view what, int err) {
    return std::unexpected(StorageError{fmt::format("{}: {}: {}", path_.string(), what, errno_text(err))});
  };
  // A bare file name has no parent, and there is then no folder to create.
  if (path_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) return fail("cannot create the folder", ec.value());
  }
  const std::string text = write_storage_text(entries_);
  // The temporary file sits in the same folder because rename works only within one file system.
  auto tmp = path_;
  tmp += ".tmp";
  auto created = tovrin_atomic::create_temporary(tmp, 0600);
  if (!created) return fail("cannot write", created.error().os_error);
  // From here the descriptor is a plain number that each way out must close by hand.
  const int fd = created->release();
  std::size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from done until all are out.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      // A signal interrupted the call before any byte was written, so it is simply tried again.
      if (errno == EINTR) continue;
      // Saved first, since close and unlink may overwrite errno.
      const int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail("cannot write", err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Durable before the rename, so a crash leaves the old file or the new one, never a torn one.
  int err = ::fsync(fd) != 0 ? errno : 0;
  // Closes even when fsync failed, and keeps the first of the two errors.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot write", err);
  }
  // If the rename fails, the old file is still whole and only the temporary one is removed.
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace", err);
  }
  // Cleared only after the rename, so after a failure the next flush tries again.
  dirty_ = false;
  return {};
}

}  // namespace gui
