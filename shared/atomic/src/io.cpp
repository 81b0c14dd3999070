/*
 * Wraps the POSIX file calls so that a failure comes back as an IoError with a kind, a text and
 * the errno, rather than through errno itself. RealFs supplies the single steps a safe replacement
 * is made of: exclusive creation, flushing, permissions, renaming and removal. The free functions
 * build on the same pieces to write whole buffers, read regular files up to a limit, and keep an
 * old file under a spare name. Since errno is overwritten easily, each error is captured directly
 * after the call that failed.
 */
#include "tovrin_atomic/io.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tovrin_atomic {

// There is no default case, so a compiler with switch warnings on points out a kind added without
// a name. The return after the switch covers values outside the enum.
std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::PermissionDenied: return "PermissionDenied";
    case ErrorKind::AlreadyExists: return "AlreadyExists";
    case ErrorKind::WouldBlock: return "WouldBlock";
    case ErrorKind::NotADirectory: return "NotADirectory";
    case ErrorKind::IsADirectory: return "IsADirectory";
    case ErrorKind::DirectoryNotEmpty: return "DirectoryNotEmpty";
    case ErrorKind::ReadOnlyFilesystem: return "ReadOnlyFilesystem";
    case ErrorKind::FilesystemLoop: return "FilesystemLoop";
    case ErrorKind::StaleNetworkFileHandle: return "StaleNetworkFileHandle";
    case ErrorKind::InvalidInput: return "InvalidInput";
    case ErrorKind::InvalidData: return "InvalidData";
    case ErrorKind::TimedOut: return "TimedOut";
    case ErrorKind::WriteZero: return "WriteZero";
    case ErrorKind::StorageFull: return "StorageFull";
    case ErrorKind::NotSeekable: return "NotSeekable";
    case ErrorKind::FilesystemQuotaExceeded: return "FilesystemQuotaExceeded";
    case ErrorKind::FileTooLarge: return "FileTooLarge";
    case ErrorKind::ResourceBusy: return "ResourceBusy";
    case ErrorKind::ExecutableFileBusy: return "ExecutableFileBusy";
    case ErrorKind::Deadlock: return "Deadlock";
    case ErrorKind::CrossesDevices: return "CrossesDevices";
    case ErrorKind::TooManyLinks: return "TooManyLinks";
    case ErrorKind::InvalidFilename: return "InvalidFilename";
    case ErrorKind::ArgumentListTooLong: return "ArgumentListTooLong";
    case ErrorKind::Interrupted: return "Interrupted";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::OutOfMemory: return "OutOfMemory";
    case ErrorKind::Other: return "Other";
  }
  return "Other";
}

// EWOULDBLOCK and EOPNOTSUPP have no case because on Linux they equal EAGAIN and ENOTSUP, and a
// duplicate label would not compile. InvalidData and WriteZero never come from here; they have no
// errno in this table.
ErrorKind kind_of_errno(int e) {
  switch (e) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EAGAIN: return ErrorKind::WouldBlock;
    case ENOTDIR: return ErrorKind::NotADirectory;
    case EISDIR: return ErrorKind::IsADirectory;
    case ENOTEMPTY: return ErrorKind::DirectoryNotEmpty;
    case EROFS: return ErrorKind::ReadOnlyFilesystem;
    case ELOOP: return ErrorKind::FilesystemLoop;
    case ESTALE: return ErrorKind::StaleNetworkFileHandle;
    case EINVAL: return ErrorKind::InvalidInput;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case ENOSPC: return ErrorKind::StorageFull;
    case ESPIPE: return ErrorKind::NotSeekable;
    case EDQUOT: return ErrorKind::FilesystemQuotaExceeded;
    case EFBIG: return ErrorKind::FileTooLarge;
    case EBUSY: return ErrorKind::ResourceBusy;
    case ETXTBSY: return ErrorKind::ExecutableFileBusy;
    case EDEADLK: return ErrorKind::Deadlock;
    case EXDEV: return ErrorKind::CrossesDevices;
    case EMLINK: return ErrorKind::TooManyLinks;
    case ENAMETOOLONG: return ErrorKind::InvalidFilename;
    case E2BIG: return ErrorKind::ArgumentListTooLong;
    case EINTR: return ErrorKind::Interrupted;
    case ENOTSUP: return ErrorKind::Unsupported;
    case ENOMEM: return ErrorKind::OutOfMemory;
    default: return ErrorKind::Other;
  }
}

IoError IoError::from_errno(int error_number) {
  return {kind_of_errno(error_number), std::strerror(error_number), error_number};
}

// Call this before anything else that may set errno, cleanup included.
IoError IoError::last_os_error() { return from_errno(errno); }

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a file to itself would close the very descriptor it is meant to
  // keep. The source is left at -1, so closing it later does nothing.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Can be called repeatedly, as the descriptor is set to -1 when it is closed. core::replace relies
// on this when a step fails after the file was already closed.
void File::close() {
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

namespace {

// O_EXCL fails with EEXIST if anything stands at the path, even a dangling link, so an existing
// file is never opened or truncated. The umask still takes bits away from mode.
IoResult<File> create_exclusive(const std::filesystem::path& path, mode_t mode) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return File{fd};
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

// 0666 leaves the choice to the umask: with 022 the file gets 0644. 0600 keeps the contents to the
// owner until the final mode is set.
mode_t new_file_mode(bool default_permissions) { return default_permissions ? 0666 : 0600; }

// Rounds of removal and creation before a name that keeps being planted again is given up on.
constexpr int TEMPORARY_ROUNDS = 8;

// The full flush where the system has one (F_FULLFSYNC); a plain fsync where it has not or where
// the file system refuses it.
IoResult<> full_sync(int fd) {
#ifdef F_FULLFSYNC
  for (;;) {
    if (::fcntl(fd, F_FULLFSYNC) == 0) return {};
    if (errno == EINTR) continue;
    if (errno != ENOTSUP && errno != ENOTTY) return std::unexpected(IoError::last_os_error());
    break;
  }
#endif
  // Only an interruption is retried. After a real write-back error a second fsync may report
  // success although data was lost, so the first failure is returned.
  for (;;) {
    if (::fsync(fd) == 0) return {};
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

}  // namespace

IoResult<File> RealFs::create_new(const std::filesystem::path& path, bool default_permissions) {
  return create_exclusive(path, new_file_mode(default_permissions));
}

// The original's stat is not used here: the file starts with a plain mode, and the writer sets
// group and permissions later through set_group and set_permissions.
IoResult<File> RealFs::create_new_keeping(const std::filesystem::path& path, bool default_permissions,
                                          const struct ::stat*) {
  return create_exclusive(path, new_file_mode(default_permissions));
}

IoResult<> RealFs::sync(File& file) { return full_sync(file.fd()); }

// Replaces an existing file at the new path in one step. Both paths must be on the same file
// system, or this fails with EXDEV.
IoResult<> RealFs::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

// Unlike rename, link never replaces what is there: it fails with EEXIST, which link_aside uses to
// find a free name.
IoResult<> RealFs::hard_link(const std::filesystem::path& existing, const std::filesystem::path& link) {
  if (::link(existing.c_str(), link.c_str()) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

// Removes a symbolic link itself, not what it points to.
IoResult<> RealFs::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

IoResult<> RealFs::sync_dir(const std::filesystem::path& folder) {
  // Folders cannot be opened for writing, but a read-only descriptor is enough to flush their
  // entries.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(IoError::last_os_error());
  File dir{fd};
  return full_sync(dir.fd());
}

// fchmod ignores the umask, so the mode is applied as given, unlike the mode passed at creation.
IoResult<> RealFs::set_permissions(File& file, std::uint32_t mode) {
  for (;;) {
    if (::fchmod(file.fd(), static_cast<mode_t>(mode)) == 0) return {};
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

IoResult<> RealFs::set_group(File& file, std::uint32_t group) {
  // An owner of -1 means leave it unchanged. An ordinary user can assign only groups they belong
  // to, so callers should expect a refusal.
  if (::fchown(file.fd(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

// Removes whatever file or link stands at the path and creates a new one exclusively, so the
// result is never an older file reopened. The first removal usually finds nothing, hence ENOENT is
// accepted. After the eighth round the AlreadyExists error is returned.
IoResult<File> create_temporary(const std::filesystem::path& path, std::uint32_t mode) {
  for (int round = 1;; ++round) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(IoError::last_os_error());
    auto created = create_exclusive(path, static_cast<mode_t>(mode));
    // Planted again between the removal and the creation.
    if (created || created.error().kind != ErrorKind::AlreadyExists || round == TEMPORARY_ROUNDS) return created;
  }
}

// A write may take fewer bytes than offered: if 60 of 100 go through, the next round offers the
// remaining 40. On failure the part already written stays in the file. Empty contents succeed
// without a call.
IoResult<> write_all(File& file, std::span<const std::byte> contents) {
  while (!contents.empty()) {
    const ssize_t n = ::write(file.fd(), contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    // Zero bytes accepted for a non-empty buffer would otherwise repeat forever.
    if (n == 0) return std::unexpected(IoError::with_kind(ErrorKind::WriteZero, "failed to write whole buffer"));
    contents = contents.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

IoResult<File> open_regular(const std::filesystem::path& path, Links links) {
  // Opening a FIFO for reading would wait for a writer without O_NONBLOCK, before its type could
  // be checked. O_NOCTTY keeps a terminal from becoming the controlling one.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
  int fd = -1;
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(IoError::last_os_error());
  File file{fd};
  struct ::stat st {};
  // Checks the open descriptor rather than the path, so the file checked is the one later read,
  // even if the path is replaced meanwhile.
  if (::fstat(file.fd(), &st) != 0) return std::unexpected(IoError::last_os_error());
  if (!S_ISREG(st.st_mode)) return std::unexpected(IoError::with_kind(ErrorKind::InvalidInput, "not a regular file"));
  return file;
}

// Returns the whole contents or an error, never a part.
IoResult<std::string> read_regular(const std::filesystem::path& path, std::uint64_t limit, Links links) {
  auto file = open_regular(path, links);
  if (!file) return std::unexpected(std::move(file.error()));
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file->fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (n == 0) return out;
    // Counts the bytes really read instead of trusting a reported size, so a file growing during
    // the read is stopped too. With a limit of 100000, chunks of 65536 and 34464 bytes just fit;
    // one byte more fails.
    if (out.size() + std::uint64_t(n) > limit)
      return std::unexpected(IoError::with_kind(ErrorKind::FileTooLarge, "the file is larger than expected"));
    out.append(buffer, std::size_t(n));
  }
}

// Appends to the full name without a separator: a.txt with suffix .bak gives a.txt.bak for n = 1
// and a.txt.bak.2 for n = 2.
std::filesystem::path aside_name(const std::filesystem::path& file, std::string_view suffix, int n) {
  std::filesystem::path aside = file;
  aside += std::string(suffix);
  if (n > 1) aside += "." + std::to_string(n);
  return aside;
}

// Leaves nothing at the original path on success, and returns the name the file now has.
IoResult<std::filesystem::path> move_aside(const std::filesystem::path& file, std::string_view suffix) {
  for (int n = 1; n <= MAX_ASIDE_NAMES; ++n) {
    auto aside = aside_name(file, suffix, n);
    // RENAME_NOREPLACE makes the kernel refuse a taken name within the rename itself, so an older
    // aside file is kept and the next number is tried.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(IoError::last_os_error());
    // A file system that cannot rename without replacing: only a name where nothing stands is taken.
    struct ::stat st {};
    // lstat also sees a dangling link as a taken name.
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    return std::unexpected(IoError::last_os_error());
  }
  return std::unexpected(IoError::with_kind(ErrorKind::AlreadyExists, "every name to keep it aside under is taken"));
}

// Gives the file a second name while it stays at its own path, so that path is never empty, unlike
// with move_aside. It holds the old contents once a rename puts a new file there.
IoResult<std::filesystem::path> link_aside(AtomicFs& fs, const std::filesystem::path& file, std::string_view suffix) {
  struct ::stat kept {};
  if (::lstat(file.c_str(), &kept) != 0) return std::unexpected(IoError::last_os_error());
  for (int n = 1; n <= MAX_ASIDE_NAMES; ++n) {
    auto aside = aside_name(file, suffix, n);
    auto linked = fs.hard_link(file, aside);
    if (linked) return aside;
    // Other failures, such as a file system without hard links, would repeat under any name, so
    // they end the search at once.
    if (linked.error().kind != ErrorKind::AlreadyExists) return std::unexpected(std::move(linked.error()));
    // Linked there by an earlier run that stopped before the file's new contents took its place.
    struct ::stat there {};
    // Inode numbers are unique only within one file system, so the device must match as well.
    // Returning this name keeps repeated runs from using up further numbers for the same file.
    if (::lstat(aside.c_str(), &there) == 0 && there.st_dev == kept.st_dev && there.st_ino == kept.st_ino) return aside;
  }
  return std::unexpected(IoError::with_kind(ErrorKind::AlreadyExists, "every name to keep it aside under is taken"));
}

}  // namespace tovrin_atomic
