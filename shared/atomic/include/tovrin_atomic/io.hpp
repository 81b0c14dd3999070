#pragma once
// I/O errors, open files, the file-system interface through which the atomic writers act, and the
// reading of small files from folders others may plant things in.

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tovrin_atomic {

enum class ErrorKind {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  FilesystemQuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  OutOfMemory,
  Other,
};

std::string_view kind_name(ErrorKind kind);
ErrorKind kind_of_errno(int error_number);

// An I/O failure. The message is the whole text of the error, fit to be shown as it stands.
struct IoError {
  ErrorKind kind = ErrorKind::Other;
  std::string message;
  int os_error = 0;  // the system's error number, 0 when the failure did not come from the system

  // The system's error as it stands: kind from the number, message the system's own text.
  static IoError from_errno(int error_number);
  static IoError last_os_error();
  static IoError with_kind(ErrorKind kind, std::string message) { return {kind, std::move(message), 0}; }

  const std::string& to_string() const { return message; }
};

template <class T = void>
using IoResult = std::expected<T, IoError>;

// An owned file descriptor, closed when dropped.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();
  // Gives up ownership: the descriptor is the caller's to close.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Every effect of a writer on the file system passes through here, so tests can inject failures.
// Implementations carry no state.
class AtomicFs {
 public:
  virtual ~AtomicFs() = default;

  // Creates the file exclusively (AlreadyExists when anything is at the path), open for writing.
  // Mode 0666 less the umask with default_permissions, else 0600.
  virtual IoResult<File> create_new(const std::filesystem::path& path, bool default_permissions) = 0;
  // As create_new; `existing` is the regular file about to be replaced, if any, which an
  // implementation may use to create the file in its likeness.
  virtual IoResult<File> create_new_keeping(const std::filesystem::path& path, bool default_permissions,
                                            const struct ::stat* existing) = 0;
  // Flushes data and metadata to stable storage.
  virtual IoResult<> sync(File& file) = 0;
  virtual IoResult<> rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual IoResult<> hard_link(const std::filesystem::path& existing, const std::filesystem::path& link) = 0;
  virtual IoResult<> remove(const std::filesystem::path& path) = 0;
  virtual IoResult<> sync_dir(const std::filesystem::path& folder) = 0;
  virtual IoResult<> set_permissions(File& file, std::uint32_t mode) = 0;
  // Changes the group only; the owner stays.
  virtual IoResult<> set_group(File& file, std::uint32_t group) = 0;
};

// The real file system.
class RealFs : public AtomicFs {
 public:
  IoResult<File> create_new(const std::filesystem::path& path, bool default_permissions) override;
  IoResult<File> create_new_keeping(const std::filesystem::path& path, bool default_permissions,
                                    const struct ::stat* existing) override;
  IoResult<> sync(File& file) override;
  IoResult<> rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoResult<> hard_link(const std::filesystem::path& existing, const std::filesystem::path& link) override;
  IoResult<> remove(const std::filesystem::path& path) override;
  IoResult<> sync_dir(const std::filesystem::path& folder) override;
  IoResult<> set_permissions(File& file, std::uint32_t mode) override;
  IoResult<> set_group(File& file, std::uint32_t group) override;
};

// Creates the temporary file a save writes before renaming it onto its file, at the one name the
// writer gives it: whatever stands at that name (what a killed save left, or a link someone planted)
// is removed first, never opened, and the file is created exclusively with `mode` less the umask. So
// the save neither follows a link nor writes into another file, and its rename puts a regular file in
// place. A folder at the name stays, and the creation fails (IsADirectory).
IoResult<File> create_temporary(const std::filesystem::path& path, std::uint32_t mode);

// Writes every byte, repeating interrupted writes and continuing short ones; a write that takes
// no bytes fails as WriteZero.
IoResult<> write_all(File& file, std::span<const std::byte> contents);

enum class Links : bool { Refuse, Follow };

// Opens a regular file for reading without waiting on it: a FIFO would hold the open until a writer
// came, so anything but a regular file is refused (InvalidInput) on the opened descriptor; so is a
// final symbolic link with Links::Refuse (FilesystemLoop).
IoResult<File> open_regular(const std::filesystem::path& path, Links links);
// A regular file's whole contents, opened as open_regular does; more than `limit` bytes is
// FileTooLarge, whatever the file's length said when it was opened.
IoResult<std::string> read_regular(const std::filesystem::path& path, std::uint64_t limit, Links links);

// The names a file is kept aside under, none of which replaces another: FILE + suffix for the first,
// then FILE + suffix + ".2", ".3" and so on up to MAX_ASIDE_NAMES.
inline constexpr int MAX_ASIDE_NAMES = 99;
std::filesystem::path aside_name(const std::filesystem::path& file, std::string_view suffix, int n);
// Renames `file` to the first of its aside names at which nothing stands, never replacing what
// stands at one; the name it took. With every name taken, AlreadyExists.
IoResult<std::filesystem::path> move_aside(const std::filesystem::path& file, std::string_view suffix);
// Links `file` through `fs` under the first of its aside names at which nothing stands, never replacing
// what stands at one, so that it is at both names; a name that already holds this very file is taken
// as it is. The name it took; with every name taken, AlreadyExists.
IoResult<std::filesystem::path> link_aside(AtomicFs& fs, const std::filesystem::path& file, std::string_view suffix);

}  // namespace tovrin_atomic
