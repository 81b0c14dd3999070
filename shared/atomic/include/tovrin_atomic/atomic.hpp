#pragma once
// Replaces a file's whole contents so that a reader or a crash sees the complete old file or the
// complete new one, while the replaced file keeps its permission bits, group and extended
// attributes. A symbolic link at the path stays a link; the file it points to is replaced.
// Every failure is an IoError whose message begins "cannot save " and names the file.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tovrin_atomic/io.hpp"

namespace tovrin_atomic {

inline constexpr int MAX_LINKS = 39;
inline constexpr std::uint32_t TEMP_ATTEMPTS = 8;
inline constexpr std::size_t XATTR_NAMES_MAX_BYTES = 64 * 1024;
inline constexpr std::size_t XATTR_MAX_COUNT = 1024;
inline constexpr std::size_t XATTR_VALUE_MAX_BYTES = 16 * 1024 * 1024;
inline constexpr std::size_t XATTR_TOTAL_MAX_BYTES = 64 * 1024 * 1024;
// Set by macOS on downloaded files; it must not travel to the new file.
inline constexpr std::string_view PROVENANCE_XATTR = "com.apple.provenance";

struct WriteOptions {
  // For a file that did not exist: true gives mode 0666 less the umask, false gives 0600.
  // A replaced file always keeps the permission bits of the one it replaces.
  bool default_permissions = true;

  IoResult<> atomic_write_custom(AtomicFs& fs, std::uint64_t first_rename_pause_ms, std::uint32_t rename_retries,
                                 const std::filesystem::path& path, std::span<const std::byte> contents) const;
};

// As WriteOptions{.default_permissions = true}.atomic_write_custom.
IoResult<> atomic_write_custom(AtomicFs& fs, std::uint64_t first_rename_pause_ms, std::uint32_t rename_retries,
                               const std::filesystem::path& path, std::span<const std::byte> contents);

// The steps of a write, in the order they run.

// Follows symbolic links from `given` (at most MAX_LINKS) to the path that is really written.
IoResult<std::filesystem::path> resolve_links(const std::filesystem::path& given);

struct Split {
  std::filesystem::path folder;
  std::string name;  // the file name as UTF-8, invalid sequences replaced by U+FFFD
};
// The resolved target's folder ("." for a bare name) and file name; `given` names it in errors.
IoResult<Split> split(const std::filesystem::path& given, const std::filesystem::path& target);

// Gives `new_file` the extended attributes of the regular file at `target` (its metadata in
// `existing`).
IoResult<> keep_attributes(File& new_file, const std::filesystem::path& target, const struct ::stat& existing);
// Copies every extended attribute but PROVENANCE_XATTR between open files, within the limits above.
IoResult<> copy_xattrs(int from_fd, int to_fd);

// The user-facing sentences. `existed` says whether the target existed before the write, which
// adds "; the original file was not changed".
IoError write_error(const std::filesystem::path& given, const std::filesystem::path& folder, const IoError& error,
                    bool existed);
IoError rename_error(const std::filesystem::path& given, const IoError& error, bool existed);
IoError read_only_error(const std::filesystem::path& given, const IoError& error);
IoError attributes_error(const std::filesystem::path& given, const IoError& error);
IoError permissions_error(const std::filesystem::path& given, const IoError& error);

}  // namespace tovrin_atomic
