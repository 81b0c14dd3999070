/*
 * Works out where the launcher keeps its data and cache, and reads and replaces files. A
 * portable.txt beside the executable puts both folders next to it; otherwise they lie under HOME.
 * Paths::new_ takes the folders as they are named, new_resolved first resolves links in the part
 * that exists, and for_channel moves a finished Paths into a nightly subtree. The write_atomic
 * overloads lead to write_through, which leaves the temporary file and rename to tovrin_atomic and
 * turns the failed stage into an error.
 */
#include "palevo_launcher_native/host/paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "tovrin_atomic/core.hpp"
#include "tovrin_atomic/io.hpp"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace palevo_launcher_native::paths {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view APP_FOLDER = "Palevo Launcher";
constexpr std::string_view PORTABLE_FOLDER = "PalevoLauncherData";

// An empty HOME counts as unset; otherwise the folders would end up relative to the working
// directory.
std::optional<fs::path> home() {
  const char* value = std::getenv("HOME");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::string quoted(const fs::path& p) { return fmt::format("\"{}\"", p.string()); }

}  // namespace

std::optional<fs::path> current_exe() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // Without a buffer this call only stores the needed size, terminator included, in size.
  _NSGetExecutablePath(nullptr, &size);
  std::string buffer(size, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
  // The buffer has room for the terminator, so it is cut back to the text before it.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return fs::path(buffer);
#else
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
#endif
}

// The marker has to be a regular file, though a link to one will do, and its contents don't
// matter. With /opt/pl/portable.txt present, /opt/pl/launcher gives /opt/pl/PalevoLauncherData,
// whether or not that folder exists yet.
std::optional<fs::path> portable_root(const std::optional<fs::path>& executable) {
  if (!executable) return std::nullopt;
  auto folder = executable->parent_path();
  if (folder.empty()) return std::nullopt;
  std::error_code ec;
  auto status = fs::status(folder / "portable.txt", ec);
  if (ec || status.type() != fs::file_type::regular) return std::nullopt;
  return folder / PORTABLE_FOLDER;
}

std::optional<fs::path> portable_root() { return portable_root(current_exe()); }

// Nothing is created or checked beyond the portable marker; write_through makes missing folders
// when a file is written.
std::expected<Paths, Error> Paths::new_(const std::optional<fs::path>& executable) {
  if (auto root = portable_root(executable)) return Paths{*root / "data", *root / "cache"};
  auto data_home = home();
  if (!data_home) return std::unexpected(Error(ErrorKind::NoFolder, "no per-user data folder on this system"));
  auto data = *data_home / "Library/Application Support" / APP_FOLDER;
  auto cache_home = home();
  if (!cache_home) return std::unexpected(Error(ErrorKind::NoFolder, "no per-user cache folder on this system"));
  return Paths{data, *cache_home / "Library/Caches" / APP_FOLDER};
}

std::expected<Paths, Error> Paths::new_resolved(const std::optional<fs::path>& executable) {
  if (auto root = portable_root(executable)) {
    auto folder = root->parent_path();
    if (folder.empty()) return std::unexpected(Error(ErrorKind::NoFolder, "the portable folder has no parent"));
    // Only the folder around the executable is resolved. The fixed name is added afterwards, so a
    // link at PalevoLauncherData itself stays as it is; the same goes for APP_FOLDER below.
    auto base = resolve_existing(folder) / PORTABLE_FOLDER;
    return Paths{base / "data", base / "cache"};
  }
  auto data_home = home();
  if (!data_home) return std::unexpected(Error(ErrorKind::NoFolder, "no per-user data folder on this system"));
  auto data = resolve_existing(*data_home / "Library/Application Support") / APP_FOLDER;
  auto cache_home = home();
  if (!cache_home) return std::unexpected(Error(ErrorKind::NoFolder, "no per-user cache folder on this system"));
  return Paths{data, resolve_existing(*cache_home / "Library/Caches") / APP_FOLDER};
}

std::expected<Paths, Error> Paths::new_() { return new_(current_exe()); }
std::expected<Paths, Error> Paths::new_resolved() { return new_resolved(current_exe()); }

// Nightly gets a subtree of its own below both folders. Apply this once to a fresh Paths, since a
// second call would nest pre-release/v1 inside itself.
Paths Paths::for_channel(Paths paths, Channel channel) {
  if (channel == Channel::Nightly) {
    paths.data = paths.data / "pre-release" / "v1";
    paths.cache = paths.cache / "pre-release" / "v1";
  }
  return paths;
}

std::optional<std::string> read_file(const fs::path& path, std::uint64_t cap) {
  // Only a regular file, told by the open file itself: a FIFO put in its place never holds the read.
  auto bytes = tovrin_atomic::read_regular(path, cap, tovrin_atomic::Links::Follow);
  // The reason is dropped here, so callers can't tell a missing file from an unreadable one.
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

fs::path Paths::screenshot(std::string_view app_id, std::string_view name) const {
  return cache / "screenshots" / "v1" / fs::path(app_id) / fs::path(fmt::format("{}.jpg", name));
}

// Climbs to the deepest ancestor that exists, makes it canonical and puts the missing rest back
// on. If /home/a links to /data/a and x doesn't exist, /home/a/x/y becomes /data/a/x/y. There is
// no error result: a path that can't be resolved comes back unchanged.
fs::path resolve_existing(const fs::path& path) {
  if (path.empty() || path.is_relative()) return path;
  // parent_path cuts names off as text, and cutting off a ".." would move to a different folder
  // than the one meant, so paths with dot parts are left alone.
  for (const auto& part : path) {
    if (part == "." || part == "..") return path;
  }
  fs::path candidate = path;
  while (true) {
    std::error_code ec;
    auto canonical = fs::canonical(candidate, ec);
    if (!ec) {
      auto rest = path.lexically_relative(candidate);
      // When the whole path exists the rest is ".", and adding that would leave a needless part at
      // the end.
      if (rest.empty() || rest == ".") return canonical;
      return canonical / rest;
    }
    // Only a missing name may be stepped over. After a permission error or a link loop, the part
    // left out could still lead somewhere else.
    if (ec != std::errc::no_such_file_or_directory) return path;
    std::error_code link_ec;
    // canonical also reports a dangling link as missing. The name does exist, so climbing past it
    // would treat the link as a folder yet to be made.
    if (fs::symlink_status(candidate, link_ec).type() != fs::file_type::not_found && !link_ec) return path;
    auto parent = candidate.parent_path();
    if (parent == candidate || parent.empty()) return path;
    candidate = parent;
  }
}

namespace {

// before_replace may be empty. If it is set, an error from it stops the rename, and its text ends
// up in the Replace error.
std::expected<void, Error> write_through(const fs::path& target, std::span<const std::byte> contents,
                                         tovrin_atomic::AtomicFs& atomic_fs,
                                         const std::function<std::expected<void, std::string>()>& before_replace) {
  // A target ending in a slash has no file name to rename onto.
  if (!target.has_filename()) return std::unexpected(Error(ErrorKind::NoParent, "no parent folder"));
  fs::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
      return std::unexpected(
          Error(ErrorKind::CreateFolder, fmt::format("couldn't create {} ({})", folder.string(), ec.message())));
  }
  // A bare file name leaves folder empty, which counts as relative too and becomes the working
  // directory.
  if (folder.is_relative()) {
    std::error_code ec;
    auto cwd = fs::current_path(ec);
    if (ec)
      return std::unexpected(Error(ErrorKind::CreateTemp, fmt::format("couldn't create a temporary file in {} ({})",
                                                                      folder.string(), ec.message())));
    folder = cwd / folder;
  }

  tovrin_atomic::core::Request request;
  request.folder = folder;
  request.target = folder / target.filename();
  request.create_attempts = 65536;
  request.create = [](tovrin_atomic::AtomicFs&, const fs::path& p) -> tovrin_atomic::IoResult<tovrin_atomic::File> {
    // O_EXCL makes a taken name fail instead of opening the file already there, and 0600 keeps the
    // contents to the current user from the start.
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
    return tovrin_atomic::File(fd);
  };
  if (before_replace)
    request.before_rename = [&before_replace]() -> tovrin_atomic::IoResult<> {
      if (auto done = before_replace(); !done)
        return std::unexpected(tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Other, done.error()));
      return {};
    };
  auto done = tovrin_atomic::core::replace(atomic_fs, request, contents);
  if (done) return {};

  const auto& failure = done.error();
  using tovrin_atomic::core::Stage;
  switch (failure.stage) {
    case Stage::CreateTemp: {
      // AlreadyExists here means that the attempts ran out on taken names, so naming the last one
      // would not help.
      auto inner = failure.error.kind == tovrin_atomic::ErrorKind::AlreadyExists
                       ? std::string("too many temporary files exist")
                       : fmt::format("{} at path {}", failure.error.message, quoted(failure.temp));
      return std::unexpected(Error(ErrorKind::CreateTemp,
                                   fmt::format("couldn't create a temporary file in {} ({})", folder.string(), inner)));
    }
    case Stage::Write:
    case Stage::Prepare:
    case Stage::Sync:
      return std::unexpected(
          Error(ErrorKind::Write, fmt::format("couldn't write {} ({} at path {})", failure.temp.string(),
                                              failure.error.message, quoted(failure.temp))));
    case Stage::BeforeRename:
      return std::unexpected(
          Error(ErrorKind::Replace, fmt::format("couldn't replace {} ({})", target.string(), failure.error.message)));
    case Stage::Rename:
      return std::unexpected(
          Error(ErrorKind::Replace, fmt::format("couldn't replace {} (failed to persist temporary file: {})",
                                                target.string(), failure.error.message)));
  }
  return std::unexpected(Error(ErrorKind::Replace, fmt::format("couldn't replace {}", target.string())));
}

}  // namespace

std::expected<void, Error> write_atomic(const fs::path& target, std::span<const std::byte> contents) {
  tovrin_atomic::RealFs real;
  return write_through(target, contents, real, {});
}

// Passing another AtomicFs lets the caller stand in for the real file system that the overload
// above uses.
std::expected<void, Error> write_atomic(const fs::path& target, std::string_view contents, tovrin_atomic::AtomicFs& fs,
                                        const std::function<std::expected<void, std::string>()>& before_replace) {
  return write_through(target, std::as_bytes(std::span(contents.data(), contents.size())), fs, before_replace);
}

std::expected<void, Error> write_atomic(const fs::path& target, std::string_view contents) {
  return write_atomic(target, std::as_bytes(std::span(contents.data(), contents.size())));
}

}  // namespace palevo_launcher_native::paths
