#pragma once
// Where the launcher keeps its files, and the writer of its own state files.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovrin_error/error.hpp"

namespace tovrin_atomic {
class AtomicFs;
}

namespace palevo_launcher_native::paths {

enum class ErrorKind {
  NoFolder,      // the system names no per-user folder, or the portable folder has no parent
  NoParent,      // the target names no file
  CreateFolder,  // the target's folder could not be made
  CreateTemp,    // no temporary file could be made beside the target
  Write,         // the temporary file could not be written or flushed
  Replace,       // the temporary file could not take the target's place
};
using Error = tovrin_error::Error<ErrorKind>;

// Ordinary releases, or the nightly channel with folders of its own.
enum class Channel { Release, Nightly };

struct Paths {
  std::filesystem::path data;   // records that must survive
  std::filesystem::path cache;  // what can be fetched or rebuilt

  // The portable folders when "portable.txt" lies beside the executable, else the per-user ones.
  [[nodiscard]] static std::expected<Paths, Error> new_();
  // As new_, with the part of each folder that exists in canonical form.
  [[nodiscard]] static std::expected<Paths, Error> new_resolved();
  // The same, for an executable at `executable` (none: its location is unknown).
  [[nodiscard]] static std::expected<Paths, Error> new_(const std::optional<std::filesystem::path>& executable);
  [[nodiscard]] static std::expected<Paths, Error> new_resolved(const std::optional<std::filesystem::path>& executable);

  static Paths for_channel(Paths paths, Channel channel);

  std::filesystem::path screenshot(std::string_view app_id, std::string_view name) const;
  // The cache's download folder, and the file a download of that name is kept in.
  std::filesystem::path downloads() const { return cache / "downloads"; }
  std::filesystem::path download(std::string_view file_name) const { return downloads() / file_name; }

  bool operator==(const Paths&) const = default;
};

// The running executable's path, when the platform can tell.
std::optional<std::filesystem::path> current_exe();

// The executable's folder + "PalevoLauncherData" when "portable.txt" is a regular file there.
std::optional<std::filesystem::path> portable_root();
std::optional<std::filesystem::path> portable_root(const std::optional<std::filesystem::path>& executable);

// An absolute path with the part that exists replaced by its canonical form; anything doubtful
// comes back unchanged.
std::filesystem::path resolve_existing(const std::filesystem::path& path);

// The whole file; none when it isn't a regular file (a link to one is followed), can't be read, or
// holds more than `cap` bytes.
std::optional<std::string> read_file(const std::filesystem::path& path, std::uint64_t cap);
// The most a kept file of the cache folder is read at: the signed catalog as the app and the release
// sides keep it, the feed throttle and the request budget.
inline constexpr std::uint64_t CACHE_CAP = 6'291'712;

// Replaces the whole file through a temporary file beside it; the result is owner-only and a link
// at the target is replaced, not followed.
[[nodiscard]] std::expected<void, Error> write_atomic(const std::filesystem::path& target,
                                                      std::span<const std::byte> contents);
[[nodiscard]] std::expected<void, Error> write_atomic(const std::filesystem::path& target, std::string_view contents);
// As write_atomic, flushing and renaming through `fs`, with `before_replace` run once the new contents
// are on disk and just before they take the target's place: a failure there (its words) leaves the
// target as it was.
[[nodiscard]] std::expected<void, Error> write_atomic(
    const std::filesystem::path& target, std::string_view contents, tovrin_atomic::AtomicFs& fs,
    const std::function<std::expected<void, std::string>()>& before_replace);

}  // namespace palevo_launcher_native::paths
