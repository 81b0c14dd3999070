#pragma once
// The core that every atomic writer of the project shares: a temporary file beside the target,
// the whole contents, a flush to stable storage, one rename onto the target and a flush of the
// folder. The core names the temporary files, so that it can tell those a killed save left; each
// writer keeps its own modes, metadata rules and messages on top.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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
  // Each attempt takes a fresh name of `temp_name`'s for the target's name.
  std::uint32_t create_attempts = 1;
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

inline constexpr std::size_t TEMP_NAME_MAX_BYTES = 128;

// `count` random ASCII letters and digits, for names that only need to differ: exclusive creation,
// not the draw, keeps two writers apart.
std::string random_letters(std::size_t count = 6);

// The name of every temporary file the writer makes: ".<name>.<pid>-<counter>.tovrin_tmp", the file's
// name as UTF-8 (invalid sequences replaced by U+FFFD) cut to whole characters within
// TEMP_NAME_MAX_BYTES, this process's id, and a process-wide counter that moves on with every call.
// It tells whose file it is and which process made it.
std::string temp_name(std::string_view file_name);

// Removes what saves of `file` killed between their write and their rename left beside it: regular
// files of this process's user (its effective uid) named by `temp_name` for its name whose process has
// ended; never this process's, a running one's, another user's, a link, a folder or a name of another
// form. What can't be removed stays for a later call.
void remove_left_temps(AtomicFs& fs, const std::filesystem::path& file);

// Writes `contents` to a new temporary file, flushes it, renames it onto the target and flushes
// the folder. After a failure the target is as it was and the temporary file is removed (unless
// that removal fails too). A failure to flush the folder after the rename is not reported: the
// write has happened. Before this process's first write into a folder, what killed saves of any file
// left there is removed, as `remove_left_temps` removes a file's.
std::expected<void, Failure> replace(AtomicFs& fs, const Request& request, std::span<const std::byte> contents);

}  // namespace tovrin_atomic::core
