#pragma once
// The core that every atomic writer of the project shares: a temporary file beside the target,
// the whole contents, a flush to stable storage, one rename onto the target and a flush of the
// folder. Each writer keeps its own naming, modes, metadata rules and messages on top.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "tovrin_atomic/io.hpp"

namespace tovrin_atomic::core {

// Where a write stopped.
enum class Stage {
  CreateTemp,  // no temporary file exists; kind AlreadyExists means every attempted name was taken
  Write,
  Prepare,
  Sync,
  BeforeRename,
  Rename,
};

struct Failure {
  Stage stage;
  IoError error;
  // The temporary file's path; at CreateTemp the last name tried, where nothing was created.
  std::filesystem::path temp;
};

struct Request {
  std::filesystem::path folder;  // the target's folder, which holds the temporary file
  std::filesystem::path target;
  std::uint32_t create_attempts = 1;
  // Required: a fresh temporary file name for each attempt.
  std::function<std::string()> temp_name;
  // Creates the temporary file exclusively; AlreadyExists moves on to the next name. When empty,
  // AtomicFs::create_new makes an owner-only file.
  std::function<IoResult<File>(AtomicFs&, const std::filesystem::path&)> create;
  // Optional: runs after the contents are written, before the flush (modes, owners, attributes).
  std::function<IoResult<>(File&)> prepare;
  // Optional: runs once the new contents are flushed, just before they take the target's place (a step
  // the old contents must outlive, such as keeping them under another name).
  std::function<IoResult<>()> before_rename;
  // A rename refused with PermissionDenied is retried this many times, pausing between tries
  // from the first pause on, doubling, at most 200 ms.
  std::uint64_t rename_first_pause_ms = 0;
  std::uint32_t rename_retries = 0;
};

inline constexpr std::uint64_t MAX_RENAME_PAUSE_MS = 200;

// `count` random ASCII letters and digits, for names that only need to differ: exclusive creation,
// not the draw, keeps two writers apart.
std::string random_letters(std::size_t count = 6);
// ".tmp" and six random letters and digits.
std::string random_temp_name();

// Writes `contents` to a new temporary file, flushes it, renames it onto the target and flushes
// the folder. After a failure the target is as it was and the temporary file is removed (unless
// that removal fails too). A failure to flush the folder after the rename is not reported: the
// write has happened.
std::expected<void, Failure> replace(AtomicFs& fs, const Request& request, std::span<const std::byte> contents);

}  // namespace tovrin_atomic::core
