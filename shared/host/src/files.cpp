/*
 * Serves files for a host that has no file picker: each pick or save request is answered at once
 * with a default `Picked`, which waits under its id until it is taken or forgotten. Reads gather
 * the whole file in memory. Writes fill a temporary file beside the target and rename it over the
 * target as the last step, so a write that fails leaves the old content in place. System errors on
 * both paths turn into `FileError` values through one shared conversion.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>

#include <fmt/format.h>
#include <tovrin_atomic/io.hpp>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_host/files.hpp"

namespace tovrin_host {

std::string FileError::to_string() const {
  switch (kind) {
    case Kind::NotFound: return fmt::format("file not found: {}", path.string());
    case Kind::Denied: return fmt::format("permission denied: {}", path.string());
    case Kind::Unsupported: return "not supported";
    case Kind::Io: break;
  }
  return message;
}

namespace files {

// NotFound and Denied carry the path and no message, as `to_string` builds their text from the
// path. Other errors keep the system's message and leave the path empty.
FileError with_path(const std::error_code& error, const std::filesystem::path& path) {
  if (error == std::errc::no_such_file_or_directory) return {FileError::Kind::NotFound, path, {}};
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return {FileError::Kind::Denied, path, {}};
  }
  return {FileError::Kind::Io, {}, error.message()};
}

std::filesystem::path temporary_path(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") {
    auto out = path;
    out += ".tmp";
    return out;
  }
  std::string stem = name;
  std::string ext;
  // The last dot splits the name: "archive.tar.gz" gives "archive.tar" and "gz". A leading dot
  // does not split, so ".profile" has an empty extension and becomes ".profile..tmp".
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
    if (!tovrin_i18n::utf8::valid(ext)) ext.clear();
  }
  // The temporary file shares the target's folder because a rename cannot cross file systems.
  return path.parent_path() / (stem + "." + ext + ".tmp");
}

}  // namespace files

std::uint64_t NoPickFiles::pick(PickRequest request) {
  // Held until the answer is queued, so answers stand in id order even when threads pick at once.
  std::lock_guard ids(id_mutex_);
  const std::uint64_t id = ++last_id_;
  {
    std::lock_guard answers(answers_mutex_);
    answers_.push_back(PickAnswer{Picked{}, std::move(request), id});
  }
  return id;
}

std::uint64_t NoPickFiles::save(PickRequest request, std::vector<std::uint8_t> buffer) {
  buffer.clear();
  return pick(std::move(request));
}

std::optional<Picked> NoPickFiles::take_answer(std::uint64_t pick_id) {
  std::lock_guard answers(answers_mutex_);
  auto it = std::find_if(answers_.begin(), answers_.end(), [&](const PickAnswer& a) { return a.id == pick_id; });
  if (it == answers_.end()) return std::nullopt;
  Picked out = std::move(it->answer);
  answers_.erase(it);
  return out;
}

void NoPickFiles::forget(std::uint64_t pick_id) {
  std::lock_guard answers(answers_mutex_);
  std::erase_if(answers_, [&](const PickAnswer& a) { return a.id == pick_id; });
}

std::expected<void, FileError> NoPickFiles::answer_next(Picked) {
  return std::unexpected(FileError{FileError::Kind::Unsupported, {}, {}});
}

std::expected<std::vector<std::uint8_t>, FileError> NoPickFiles::read(const std::filesystem::path& path) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(files::with_path(std::error_code(errno, std::generic_category()), path));
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since `close` may overwrite errno.
      const int err = errno;
      ::close(fd);
      return std::unexpected(files::with_path(std::error_code(err, std::generic_category()), path));
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::expected<void, FileError> NoPickFiles::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto temp = files::temporary_path(path);
  auto created = tovrin_atomic::create_temporary(temp, 0666);
  // The error names the path the caller asked for, not the temporary one.
  if (!created)
    return std::unexpected(files::with_path(std::error_code(created.error().os_error, std::generic_category()), path));
  const int fd = created->release();
  std::size_t done = 0;
  // One call may take only part of the bytes, so the loop goes on from `done`.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(files::with_path(std::error_code(err, std::generic_category()), path));
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so this is checked before the rename
  // replaces the target.
  if (::close(fd) != 0) return std::unexpected(files::with_path(std::error_code(errno, std::generic_category()), path));
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) return std::unexpected(files::with_path(ec, path));
  return {};
}

bool NoPickFiles::exists(const std::filesystem::path& path) const {
  std::error_code ec;
  // The error code overload keeps a failed lookup from throwing. Links are followed, so a dangling
  // one counts as absent.
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace tovrin_host
