/*
 * Saves a file by writing a complete replacement beside it and renaming that over the target, so a
 * reader finds either the old contents or the new. The write first follows symbolic links to the
 * real target and splits off its folder, then checks that an existing regular file may be written.
 * It hands core::replace a request whose callbacks create the temporary file and carry over mode,
 * group and extended attributes. Those callbacks share the stat result taken at the start, by
 * reference, so it must outlive the replace call. A failure comes back with the stage it happened
 * in, which decides the wording of the message.
 */
#include "tovrin_atomic/atomic.hpp"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <tovrin_utf8/text.hpp>

#include "tovrin_atomic/core.hpp"

namespace tovrin_atomic {
namespace {

constexpr std::string_view UNCHANGED = "; the original file was not changed";

std::string_view suffix(bool existed) { return existed ? UNCHANGED : std::string_view{}; }

// readlink neither terminates its result nor reports truncation, so a completely filled buffer is
// taken as possibly cut. A 256-byte link fills the first buffer exactly and is read again with 512
// bytes.
IoResult<std::string> read_link(const std::filesystem::path& path) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// Changes the text alone: kind and errno survive, so callers can still branch on them after the
// message was rewritten.
IoError with_message(const IoError& cause, std::string message) { return {cause.kind, std::move(message), cause.os_error}; }

IoError attributes_failure(ErrorKind kind, std::string message) { return IoError::with_kind(kind, std::move(message)); }

}  // namespace

// A rename onto a symbolic link would replace the link itself, so the chain is followed to the
// path behind it. Links among the parent folders are left to the kernel. A dangling link yields
// the missing path it names, where the new file is then created. Any lstat failure ends the walk
// without an error here, leaving later steps to report it.
IoResult<std::filesystem::path> resolve_links(const std::filesystem::path& given) {
  std::filesystem::path path = given;
  for (int followed = 0;; ++followed) {
    struct ::stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Tested before the next link is read, so exactly MAX_LINKS links may be followed. A cycle
    // such as a -> b -> a ends here rather than looping forever.
    if (followed == MAX_LINKS) {
      return std::unexpected(IoError::with_kind(
          ErrorKind::InvalidInput, fmt::format("cannot save {}: too many levels of symbolic links", given.string())));
    }
    auto link = read_link(path);
    if (!link) {
      return std::unexpected(
          with_message(link.error(), fmt::format("cannot save {}: {}", given.string(), link.error().message)));
    }
    const std::filesystem::path next{*link};
    // A relative link counts from the folder that holds it: /a/b pointing to c/d becomes /a/c/d.
    // If the link's own path has no folder part, the link text can stand as it is, relative to the
    // working directory.
    if (next.is_absolute() || !path.has_parent_path()) {
      path = next;
    } else {
      path = path.parent_path() / next;
    }
  }
}

// The name checks use the resolved target, while the error quotes the path the caller gave.
IoResult<Split> split(const std::filesystem::path& given, const std::filesystem::path& target) {
  const auto name = target.filename();
  // A path ending in a slash has an empty filename, and the dot names stand for folders, so none
  // of them can be the goal of a rename.
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(
        IoError::with_kind(ErrorKind::InvalidInput, fmt::format("{}: not a file path", given.string())));
  }
  std::filesystem::path folder = target.parent_path();
  // A bare name such as notes.txt has an empty parent, which cannot be opened as a folder.
  if (folder.empty()) folder = ".";
  return Split{std::move(folder), tovrin_utf8::lossy(name.native())};
}

// Copies one attribute at a time, so a failure can leave some already set on to_fd. The save
// relies on core::replace removing the temporary file when this step fails.
IoResult<> copy_xattrs(int from_fd, int to_fd) {
  std::vector<char> names(XATTR_NAMES_MAX_BYTES, '\0');
  const ssize_t listed = ::flistxattr(from_fd, names.data(), names.size());
  if (listed < 0) {
    // A file system without extended attributes has none to lose, so this counts as success.
    if (errno == ENOTSUP) return {};
    if (errno == ERANGE) return std::unexpected(attributes_failure(ErrorKind::Other, "the extended attribute names exceed 64 KiB"));
    return std::unexpected(IoError::last_os_error());
  }
  if (static_cast<std::size_t>(listed) > XATTR_NAMES_MAX_BYTES) {
    return std::unexpected(attributes_failure(ErrorKind::Other, "the extended attribute names exceed 64 KiB"));
  }
  const std::string_view list(names.data(), static_cast<std::size_t>(listed));
  std::size_t count = 0;
  std::size_t total = 0;
  std::size_t pos = 0;
  // The list is a run of NUL-terminated names. For "user.a" and "user.b" it is 14 bytes long: the
  // first NUL is at 6, so pos becomes 7; the second is at 13, so pos becomes 14 and the loop ends.
  while (pos < list.size()) {
    const auto end = list.find('\0', pos);
    if (end == std::string_view::npos) {
      return std::unexpected(attributes_failure(ErrorKind::InvalidInput, "an extended attribute name is not valid"));
    }
    const std::string name(list.substr(pos, end - pos));
    pos = end + 1;
    if (name.empty()) continue;
    // Tested before counting, so 1024 names pass and the next one fails. The skipped
    // PROVENANCE_XATTR counts towards the limit too.
    if (count == XATTR_MAX_COUNT) {
      return std::unexpected(attributes_failure(ErrorKind::Other, "more than 1024 extended attributes"));
    }
    ++count;
    if (name == PROVENANCE_XATTR) continue;

    const ssize_t size = ::fgetxattr(from_fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::unexpected(IoError::last_os_error());
    const auto usize = static_cast<std::size_t>(size);
    // total never passes its maximum, so the subtraction cannot wrap, whereas a sum of sizes
    // might. With 60 MiB copied, a 5 MiB value fails because 4 MiB are left.
    if (usize > XATTR_VALUE_MAX_BYTES || usize > XATTR_TOTAL_MAX_BYTES - total) {
      return std::unexpected(
          attributes_failure(ErrorKind::Other, "the extended attributes exceed 16 MiB per value or 64 MiB in total"));
    }
    const auto changed = [] {
      return std::unexpected(attributes_failure(ErrorKind::Other, "an extended attribute changed size while saving"));
    };
    std::vector<char> value(usize);
    // For an empty value this is a zero-size call, which merely reports the current size. Growth
    // then shows up as got differing from size instead of as ERANGE.
    const ssize_t got = ::fgetxattr(from_fd, name.c_str(), value.data(), value.size());
    if (got < 0) {
      // ERANGE here means the value grew since its size was asked.
      if (errno == ERANGE) return changed();
      return std::unexpected(IoError::last_os_error());
    }
    // Asking once more catches a value that was resized after it was read.
    const ssize_t again = ::fgetxattr(from_fd, name.c_str(), nullptr, 0);
    if (again < 0) return std::unexpected(IoError::last_os_error());
    if (got != size || again != size) return changed();
    if (::fsetxattr(to_fd, name.c_str(), value.data(), value.size(), 0) != 0) {
      return std::unexpected(IoError::last_os_error());
    }
    total += usize;
  }
  return {};
}

// Succeeds when there is nothing to copy, and fails when attributes are known to exist but cannot
// be carried over.
IoResult<> keep_attributes(File& new_file, const std::filesystem::path& target, const struct ::stat&) {
  // O_NONBLOCK keeps the open from hanging should a FIFO now stand at the path. O_NOFOLLOW refuses
  // a link put there since the target was resolved.
  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    File original{fd};
    struct ::stat st {};
    if (::fstat(original.fd(), &st) != 0) return std::unexpected(IoError::last_os_error());
    // The type is checked again on the open descriptor, as the path may name something else than
    // when the caller looked.
    if (S_ISREG(st.st_mode)) {
      if (auto copied = copy_xattrs(original.fd(), new_file.fd()); !copied) return copied;
    }
  } else if (errno == EACCES) {
    // Unreadable, so the values cannot be copied; fail only if there is something to lose.
    std::vector<char> names(XATTR_NAMES_MAX_BYTES, '\0');
    // Listing names needs no read permission on the file itself, so it can work where the open was
    // refused.
    const ssize_t listed = ::llistxattr(target.c_str(), names.data(), names.size());
    if (listed < 0) {
      if (errno != ENOENT && errno != EACCES && errno != ENOTSUP && errno != ERANGE) {
        return std::unexpected(IoError::last_os_error());
      }
    }
    // A list too long for the buffer still proves that attributes exist. errno is unchanged since
    // the listing, as only comparisons ran in between.
    bool blocking = listed < 0 && errno == ERANGE;
    for (std::size_t pos = 0; listed > 0 && pos < static_cast<std::size_t>(listed);) {
      const std::string_view rest(names.data() + pos, static_cast<std::size_t>(listed) - pos);
      const auto name = rest.substr(0, rest.find('\0'));
      if (!name.empty() && name != PROVENANCE_XATTR) blocking = true;
      // Steps over the name and its NUL. If the last name had no NUL, it would take the whole rest
      // and pos would land past the end, which also stops the loop.
      pos += name.size() + 1;
    }
    if (blocking) {
      return std::unexpected(attributes_failure(ErrorKind::PermissionDenied,
                                                "the file can't be read, so its extended attributes can't be copied"));
    }
  } else if (errno != ENOENT && errno != ELOOP) {
    // A target that has vanished or turned into a link is passed over above, as it offers no
    // attributes to keep.
    return std::unexpected(IoError::last_os_error());
  }
  // The creation date stays that of the new file: Linux offers no call to set a birth time.
  return {};
}

// Words a failure to create, write or sync the temporary file. The folder is blamed for a missing
// path or a refusal because the temporary file lives in it.
IoError write_error(const std::filesystem::path& given, const std::filesystem::path& folder, const IoError& error,
                    bool existed) {
  const auto path = given.string();
  switch (error.kind) {
    case ErrorKind::NotFound:
      return with_message(error, fmt::format("cannot save {}: the folder {} does not exist ({}){}", path,
                                             folder.string(), error.message, suffix(existed)));
    case ErrorKind::PermissionDenied:
    case ErrorKind::ReadOnlyFilesystem:
      return with_message(error, fmt::format("cannot save {}: the folder {} is not writable ({}){}", path,
                                             folder.string(), error.message, suffix(existed)));
    case ErrorKind::AlreadyExists:
      return with_message(error, fmt::format("cannot save {}: the file already exists{}", path, suffix(existed)));
    case ErrorKind::StorageFull:
      return with_message(error,
                          fmt::format("cannot save {}: the disk is full ({}){}", path, error.message, suffix(existed)));
    default:
      return with_message(error, fmt::format("cannot save {}: {}{}", path, error.message, suffix(existed)));
  }
}

IoError rename_error(const std::filesystem::path& given, const IoError& error, bool existed) {
  const auto path = given.string();
  // Either the kind or the raw errno is enough, so an AtomicFs that fills in just one of them gets
  // this message too.
  if (error.kind == ErrorKind::CrossesDevices || error.os_error == EXDEV) {
    return with_message(error,
                        fmt::format("cannot save {}: the temporary file is on a different volume than the destination "
                                    "({}){}",
                                    path, error.message, suffix(existed)));
  }
  // By the rename stage the folder has already accepted a new file, so a refusal is put down to
  // the target. core::replace has used up its retries by then.
  if (error.kind == ErrorKind::PermissionDenied) {
    return with_message(error, fmt::format("cannot save {}: the file is locked or read-only ({}){}", path,
                                           error.message, suffix(existed)));
  }
  return with_message(error, fmt::format("cannot save {}: {}{}", path, error.message, suffix(existed)));
}

// Used when the write check on an existing file fails, before a temporary file exists, so the
// unchanged note always applies.
IoError read_only_error(const std::filesystem::path& given, const IoError& error) {
  if (error.kind == ErrorKind::PermissionDenied || error.kind == ErrorKind::ReadOnlyFilesystem) {
    return with_message(error,
                        fmt::format("cannot save {}: the file is read-only ({}){}", given.string(), error.message, UNCHANGED));
  }
  return with_message(error, fmt::format("cannot save {}: {}{}", given.string(), error.message, UNCHANGED));
}

IoError attributes_error(const std::filesystem::path& given, const IoError& error) {
  return with_message(error, fmt::format("cannot save {}: the original's extended attributes cannot be kept ({}){}",
                                         given.string(), error.message, UNCHANGED));
}

IoError permissions_error(const std::filesystem::path& given, const IoError& error) {
  return with_message(error,
                      fmt::format("cannot save {}: the new file cannot be given the original's permissions ({}){}",
                                  given.string(), error.message, UNCHANGED));
}

// Returns errors already worded for the user and naming the path as given, even when the links led
// elsewhere.
IoResult<> WriteOptions::atomic_write_custom(AtomicFs& fs, std::uint64_t first_rename_pause_ms,
                                             std::uint32_t rename_retries, const std::filesystem::path& path,
                                             std::span<const std::byte> contents) const {
  auto target = resolve_links(path);
  if (!target) return std::unexpected(std::move(target.error()));
  auto parts = split(path, *target);
  if (!parts) return std::unexpected(std::move(parts.error()));

  struct ::stat existing {};
  // Any stat failure counts as absent; if the cause is a real obstacle, creating the temporary
  // file or renaming it reports it.
  const bool present = ::stat(target->c_str(), &existing) == 0;
  const bool regular = present && S_ISREG(existing.st_mode);
  if (regular) {
    // Proves the file may be replaced before anything is created beside it.
    const int fd = ::open(target->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(read_only_error(path, IoError::last_os_error()));
    ::close(fd);
  }

  core::Request request;
  request.folder = parts->folder;
  request.target = *target;
  request.create_attempts = TEMP_ATTEMPTS;
  request.create = [&](AtomicFs& f, const std::filesystem::path& temp) {
    // Default permissions apply only to a target that does not exist yet. A replacement starts
    // without them, and prepare gives it the original's mode once the contents are written.
    return f.create_new_keeping(temp, !present && default_permissions, regular ? &existing : nullptr);
  };
  // core::replace runs this after writing and before syncing, so the mode and attributes are set
  // by the time the file is flushed.
  request.prepare = [&](File& file) -> IoResult<> {
    if (present) {
      struct ::stat now {};
      if (::fstat(file.fd(), &now) != 0) return std::unexpected(permissions_error(path, IoError::last_os_error()));
      if ((now.st_mode & 07777) != (existing.st_mode & 07777)) {
        auto mode = static_cast<std::uint32_t>(existing.st_mode & 07777);
        if ((mode & 070) != 0 && existing.st_gid != now.st_gid) {
          // A group the user cannot assign must not leave its members access to the new file.
          if (!fs.set_group(file, existing.st_gid)) mode &= ~std::uint32_t{070};
        }
        if (auto set = fs.set_permissions(file, mode); !set) {
          return std::unexpected(permissions_error(path, set.error()));
        }
      }
    }
    if (regular) {
      if (auto kept = keep_attributes(file, *target, existing); !kept) {
        return std::unexpected(attributes_error(path, kept.error()));
      }
    }
    return {};
  };
  request.rename_first_pause_ms = first_rename_pause_ms;
  request.rename_retries = rename_retries;

  auto replaced = core::replace(fs, request, contents);
  if (replaced) return {};
  auto& failure = replaced.error();
  switch (failure.stage) {
    case core::Stage::CreateTemp:
      // Each attempt met a taken name. The message names the folder, since the target itself is
      // not what was in the way.
      if (failure.error.kind == ErrorKind::AlreadyExists) {
        return std::unexpected(IoError::with_kind(
            ErrorKind::AlreadyExists, fmt::format("{}: could not create a temporary file", parts->folder.string())));
      }
      return std::unexpected(write_error(path, parts->folder, failure.error, present));
    case core::Stage::Write:
    case core::Stage::Sync:
      return std::unexpected(write_error(path, parts->folder, failure.error, present));
    case core::Stage::Prepare:
    case core::Stage::BeforeRename:  // a step this writer does not set
      // The prepare callback has already worded its errors, so another prefix would say "cannot
      // save" twice.
      return std::unexpected(std::move(failure.error));
    case core::Stage::Rename:
      return std::unexpected(rename_error(path, failure.error, present));
  }
  return {};
}

IoResult<> atomic_write_custom(AtomicFs& fs, std::uint64_t first_rename_pause_ms, std::uint32_t rename_retries,
                               const std::filesystem::path& path, std::span<const std::byte> contents) {
  // A file that did not exist gets the default permissions; an existing one keeps its own mode
  // either way.
  return WriteOptions{.default_permissions = true}.atomic_write_custom(fs, first_rename_pause_ms, rename_retries,
                                                                       path, contents);
}

}  // namespace tovrin_atomic
