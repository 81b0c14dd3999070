#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tovrin_error/error.hpp"

namespace tovrin_update::paths {

// The library's folders: the launcher's data folder and its cache folder.
struct Paths {
  std::filesystem::path data;
  std::filesystem::path cache;
};

enum class ErrorKind {
  NoFolder,      // the target names no file in a folder
  CreateFolder,  // a missing folder could not be made
  CreateTemp,    // no new file could be made beside the target
  Write,
  Sync,
  Replace,  // the new file could not be renamed over the target
};
using Error = tovrin_error::Error<ErrorKind>;

// Replaces the file at `target` with `bytes` in one step: a new owner-only (0600) file is written
// beside it, flushed, renamed over it and the folder flushed. Missing folders are created. None of
// the replaced file's attributes are kept. Errors are complete sentences naming the path.
std::expected<void, Error> write_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes);
std::expected<void, Error> write_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tovrin_update::paths
