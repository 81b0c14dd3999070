/*
 * Writes a whole file in one step, so that a reader finds either the old content or the new. The
 * text overload views its input as bytes and calls the byte overload, which settles the parent
 * folder, creates it and hands the work to tovrin_atomic's replace. A failure comes back as an
 * Error whose kind follows the stage that stopped.
 */
#include "tovrin_update/paths.hpp"

#include <fmt/format.h>

#include <system_error>

#include <tovrin_atomic/core.hpp>

namespace tovrin_update::paths {

std::expected<void, Error> write_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes) {
  // Refuses an empty path, a root such as "/" and a path ending in a slash such as "a/b/", since
  // none of them names a file to replace.
  if (target.empty() || !target.has_filename() || target == target.root_path())
    return std::unexpected(Error(ErrorKind::NoFolder, "no parent folder"));
  std::filesystem::path folder = target.parent_path();
  // A bare name such as "versions.json" has an empty parent, which create_directories can't take,
  // so the current folder stands in.
  if (folder.empty()) folder = ".";

  std::error_code ec;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return std::unexpected(
        Error(ErrorKind::CreateFolder, fmt::format("couldn't create {} ({})", folder.string(), ec.message())));

  tovrin_atomic::RealFs fs;
  tovrin_atomic::core::Request request{
      .folder = folder,
      .target = target,
      // A name taken by an earlier process's leftover is stepped over; anything at a name is never opened.
      .create_attempts = 8,
  };
  auto done = tovrin_atomic::core::replace(fs, request, bytes);
  if (done) return {};
  // With CreateTemp there is no temporary file to name yet, so that message gives the folder;
  // Write and Sync name the temporary file, Rename the target.
  const auto& f = done.error();
  switch (f.stage) {
    case tovrin_atomic::core::Stage::CreateTemp:
      return std::unexpected(Error(ErrorKind::CreateTemp, fmt::format("couldn't create a temporary file in {} ({})",
                                                                      folder.string(), f.error.message)));
    case tovrin_atomic::core::Stage::Write:
    case tovrin_atomic::core::Stage::Prepare:
      return std::unexpected(
          Error(ErrorKind::Write, fmt::format("couldn't write {} ({})", f.temp.string(), f.error.message)));
    case tovrin_atomic::core::Stage::Sync:
      return std::unexpected(
          Error(ErrorKind::Sync, fmt::format("couldn't sync {} ({})", f.temp.string(), f.error.message)));
    case tovrin_atomic::core::Stage::BeforeRename:  // a step this writer does not set
    case tovrin_atomic::core::Stage::Rename:
      return std::unexpected(
          Error(ErrorKind::Replace, fmt::format("couldn't replace {} ({})", target.string(), f.error.message)));
  }
  return {};
}

std::expected<void, Error> write_atomic(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomic(target, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace tovrin_update::paths
