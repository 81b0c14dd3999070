/*
 * Walks and changes directories through open descriptors, taking one checked name per step. Child
 * names pass the text rules first, then reach an *at call on the held descriptor, and what is
 * found there is judged by its stat data. Device and inode numbers together form the identity that
 * prune and remove compare before they unlink, so a caller records an identity first and hands it
 * back later. System failures carry errno, while broken rules return one of the fixed refusals.
 */
#include "nightly/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::nightly_fs {

using nightly_profile::failed;
using nightly_profile::os_failed;

namespace {

// The components of an absolute path, or none when it is not absolute or climbs.
std::optional<std::vector<std::string_view>> absolute_components(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::vector<std::string_view> out;
  for (auto piece : split_path(path)) {
    // Doubled slashes, a trailing slash and "." add nothing: "/a//./b/" gives "a" and "b", while
    // "/" gives an empty list, which leaves the caller at the root.
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return std::nullopt;
    out.push_back(piece);
  }
  return out;
}

std::string joined(const std::string& parent, std::string_view child) {
  // The root already ends in a slash, so "/" and "etc" give "/etc", not "//etc".
  if (parent == "/") return "/" + std::string(child);
  return parent + "/" + std::string(child);
}

Result<std::optional<EntryInfo>> classify(const struct stat& st) {
  const auto id = unix_identity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
  if (S_ISDIR(st.st_mode)) return std::optional<EntryInfo>{EntryInfo{id, true}};
  // A file with a second hard link can be changed through its other name, so it is refused along
  // with symlinks, FIFOs and devices. Directories are taken before this test because their link
  // count is often above one.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) return std::optional<EntryInfo>{EntryInfo{id, false}};
  return failed(ALIAS);
}

}  // namespace

Identity unix_identity(std::uint64_t device, std::uint64_t node) {
  return Identity{fmt::format("{}", device), fmt::format("{}", node)};
}

nlohmann::ordered_json identity_to_json(const Identity& id) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["device"] = id.device;
  out["node"] = id.node;
  return out;
}

std::string identity_to_text(const Identity& id) { return identity_to_json(id).dump(); }

Result<Identity> identity_from_json(const nlohmann::json& value) {
  if (value.is_array()) {
    if (value.size() != 2)
      return failed(ErrorKind::Damaged,
                  fmt::format("invalid length {}, expected struct Identity with 2 elements", value.size()));
    if (!value[0].is_string() || !value[1].is_string())
      return failed(ErrorKind::Damaged, "invalid type: expected a string");
    return Identity{value[0].get<std::string>(), value[1].get<std::string>()};
  }
  if (!value.is_object()) return failed(ErrorKind::Damaged, "invalid type: expected struct Identity");
  std::optional<std::string> device;
  std::optional<std::string> node;
  for (const auto& [key, member] : value.items()) {
    // Unknown keys fail before missing ones are looked for, so {"device":"1","x":"2"} reports `x`,
    // not the absent `node`.
    if (key != "device" && key != "node")
      return failed(ErrorKind::Damaged, fmt::format("unknown field `{}`, expected `device` or `node`", key));
    if (!member.is_string()) return failed(ErrorKind::Damaged, "invalid type: expected a string");
    (key == "device" ? device : node) = member.get<std::string>();
  }
  if (!device) return failed(ErrorKind::Damaged, "missing field `device`");
  if (!node) return failed(ErrorKind::Damaged, "missing field `node`");
  return Identity{*device, *node};
}

Result<void> relative(std::string_view text) {
  if (!tovrin_i18n::utf8::valid(text)) return failed(NOT_TEXTUAL);
  // A NUL would end the name early at c_str(), and the system would then act on a different name
  // from the one checked.
  if (text.empty() || text.find('\0') != std::string_view::npos || text.find(':') != std::string_view::npos ||
      text.find('\\') != std::string_view::npos)
    return failed(UNSAFE_PATH);
  for (auto piece : split_path(text)) {
    // An empty piece stands for a leading, trailing or doubled slash, so "/a", "a/" and "a//b" are
    // all refused here.
    if (piece.empty() || piece == "." || piece == "..") return failed(UNSAFE_PATH);
    // The test above has ruled out empty pieces, which back() needs.
    if (piece.back() == ' ' || piece.back() == '.') return failed(UNSAFE_PATH);
  }
  return {};
}

std::vector<std::string_view> split_path(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto slash = text.find('/', start);
    // Without a further slash the rest of the text is the last piece, so empty text still yields
    // one empty piece.
    pieces.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return pieces;
}

Result<void> name(std::string_view text) {
  // The path rules run first, so the slash test only decides between a sound path such as "a/b"
  // and a single name.
  if (auto ok = relative(text); !ok) return ok;
  if (text.find('/') != std::string_view::npos) return failed(NOT_ONE_NAME);
  return {};
}

Result<Dir> Dir::root() {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_failed(errno);
  return Dir("/", std::make_shared<File>(fd));
}

Result<Dir> Dir::open(std::string_view absolute) {
  const auto parts = absolute_components(absolute);
  if (!parts) return failed(NOT_ABSOLUTE);
  auto dir = root();
  // Going through child for each part applies O_NOFOLLOW to every component; one open of the whole
  // path would apply it to the last alone. The parts must also meet the rules of name, so "/a:b"
  // fails here although it is absolute.
  for (auto part : *parts) {
    if (!dir) return dir;
    dir = dir->child(part);
  }
  return dir;
}

Result<Dir> Dir::ensure(std::string_view absolute) {
  const auto parts = absolute_components(absolute);
  if (!parts) return failed(AMBIGUOUS);
  auto dir = root();
  for (auto part : *parts) {
    if (!dir) return dir;
    auto found = dir->info(part);
    if (!found) return std::unexpected(found.error());
    // Only a missing part is created. If another process creates it after this look, mkdir fails
    // with EEXIST and that error is returned.
    if (!*found) {
      dir = dir->mkdir(part);
    } else if ((*found)->directory) {
      dir = dir->child(part);
    } else {
      // Links and shared files have already failed inside info, so what arrives here is a plain
      // file with one link.
      return failed(NON_DIRECTORY);
    }
  }
  return dir;
}

Result<Dir> Dir::child(std::string_view child_name) const {
  if (auto ok = name(child_name); !ok) return std::unexpected(ok.error());
  const std::string c(child_name);
  const int fd = ::openat(fd_->fd(), c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_failed(errno);
  // The joined path is only text; lookups go through the descriptor and stay on the same directory
  // even if it is renamed.
  return Dir(joined(path_, child_name), std::make_shared<File>(fd));
}

Result<Dir> Dir::walk(std::string_view relative_path) const {
  // Empty means this directory itself. It has to be handled first, since relative refuses empty
  // text.
  if (relative_path.empty()) return *this;
  if (auto ok = relative(relative_path); !ok) return std::unexpected(ok.error());
  Result<Dir> dir = *this;
  for (auto piece : split_path(relative_path)) {
    dir = dir->child(piece);
    if (!dir) return dir;
  }
  return dir;
}

Result<Dir> Dir::mkdir(std::string_view child_name) const {
  if (auto ok = name(child_name); !ok) return std::unexpected(ok.error());
  const std::string c(child_name);
  // An existing entry of any kind makes this fail with EEXIST, so success means the directory is
  // new.
  if (::mkdirat(fd_->fd(), c.c_str(), 0700) != 0) return os_failed(errno);
  return child(child_name);
}

Result<File> Dir::file(std::string_view child_name, bool create_new) const {
  if (auto ok = name(child_name); !ok) return std::unexpected(ok.error());
  const std::string c(child_name);
  // O_EXCL refuses a name that exists, even as a dangling link. O_NONBLOCK keeps the open from
  // waiting on a FIFO, so the type check below gets its turn.
  const int flags = create_new ? (O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                               : (O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int fd = ::openat(fd_->fd(), c.c_str(), flags, 0600);
  if (fd < 0) return os_failed(errno);
  // Ownership passes to File before the checks, so each early return closes the descriptor.
  File file(fd);
  struct stat st{};
  if (::fstat(fd, &st) != 0) return os_failed(errno);
  if (!S_ISREG(st.st_mode)) return failed(NOT_REGULAR);
  return file;
}

Result<File> Dir::update(std::string_view child_name, bool create) const {
  if (auto ok = name(child_name); !ok) return std::unexpected(ok.error());
  const std::string c(child_name);
  // Neither O_EXCL nor O_TRUNC is set: with create, an existing file is opened with its contents
  // intact.
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
  const int fd = ::openat(fd_->fd(), c.c_str(), flags, 0600);
  if (fd < 0) return os_failed(errno);
  File file(fd);
  struct stat st{};
  if (::fstat(fd, &st) != 0) return os_failed(errno);
  // Stricter than file, which accepts a regular file with several links; here a second link is
  // refused because writes would show through it.
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return failed(NOT_PRIVATE);
  return file;
}

Result<std::optional<EntryInfo>> Dir::info(std::string_view child_name) const {
  if (auto ok = name(child_name); !ok) return std::unexpected(ok.error());
  const std::string c(child_name);
  struct stat st{};
  if (::fstatat(fd_->fd(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // Absence is a successful, empty result, which callers can tell apart from a failed lookup.
    if (errno == ENOENT) return std::optional<EntryInfo>{};
    return os_failed(errno);
  }
  return classify(st);
}

Result<Identity> Dir::id() const {
  struct stat st{};
  if (::fstat(fd_->fd(), &st) != 0) return os_failed(errno);
  return unix_identity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

Result<Identity> Dir::file_id(const File& file) {
  struct stat st{};
  if (::fstat(file.fd(), &st) != 0) return os_failed(errno);
  return unix_identity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

Result<void> Dir::sync() const {
  // Linux has no F_FULLFSYNC; fsync of the directory is its strongest barrier.
  while (::fsync(fd_->fd()) != 0) {
    if (errno != EINTR) return os_failed(errno);
  }
  return {};
}

Result<bool> Dir::prune(std::string_view child_name, const Identity& expected) const {
  auto found = info(child_name);
  if (!found) return std::unexpected(found.error());
  // True means the name is gone, including when it was never there; false means the directory
  // still has entries and stays.
  if (!*found) return true;
  if (!(*found)->directory || (*found)->id != expected) return failed(ARRIVING_DIRECTORY);
  const std::string c(child_name);
  if (::unlinkat(fd_->fd(), c.c_str(), AT_REMOVEDIR) == 0) return true;
  // POSIX lets a system report a non-empty directory with either code.
  if (errno == EEXIST || errno == ENOTEMPTY) return false;
  return os_failed(errno);
}

Result<void> Dir::remove(std::string_view child_name, const Identity& expected, bool directory) const {
  auto found = info(child_name);
  if (!found) return std::unexpected(found.error());
  // A missing entry counts as removed, so repeating a finished removal succeeds.
  if (!*found) return {};
  // The kind must match as well as the identity, since it also selects the unlinkat flag. Unlike
  // in prune, a non-empty directory ends as an error.
  if ((*found)->id != expected || (*found)->directory != directory) return failed(ARRIVING_OBJECT);
  const std::string c(child_name);
  if (::unlinkat(fd_->fd(), c.c_str(), directory ? AT_REMOVEDIR : 0) != 0) return os_failed(errno);
  return {};
}

Result<void> Dir::replace(std::string_view from, std::string_view to) const {
  if (auto ok = name(from); !ok) return ok;
  if (auto ok = name(to); !ok) return ok;
  const std::string f(from);
  const std::string t(to);
  // An existing file at `to` is replaced in one step, so its name never goes missing. Flushing the
  // directory is left to sync.
  if (::renameat(fd_->fd(), f.c_str(), fd_->fd(), t.c_str()) != 0) return os_failed(errno);
  return {};
}

Result<std::vector<std::string>> Dir::entries() const {
  // A descriptor of its own: the stream owns it and moves its offset.
  const int fd = ::openat(fd_->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_failed(errno);
  DIR* stream = ::fdopendir(fd);
  if (!stream) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    ::close(fd);
    return os_failed(code);
  }
  std::vector<std::string> names;
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (!entry) break;
    const std::string_view n(entry->d_name);
    if (n != "." && n != "..") names.emplace_back(n);
  }
  const int code = errno;
  ::closedir(stream);
  // A read that failed midway returns the error instead of a partial list.
  if (code != 0) return os_failed(code);
  return names;
}

}  // namespace palevo_launcher_native::nightly_fs
