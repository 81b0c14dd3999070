#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tovrin_update::paths {

// The library's folders: the launcher's data folder and its cache folder.
struct Paths {
  std::filesystem::path data;
  std::filesystem::path cache;
};

// Replaces the file at `target` with `bytes` in one step: a new owner-only (0600) file is written
// beside it, flushed, renamed over it and the folder flushed. Missing folders are created. None of
// the replaced file's attributes are kept. Errors are complete sentences naming the path.
std::expected<void, std::string> write_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes);
std::expected<void, std::string> write_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tovrin_update::paths
