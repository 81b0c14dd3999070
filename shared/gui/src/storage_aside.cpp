#include "gui/storage_aside.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <tovrin_atomic/io.hpp>
#include <tovrin_log/log.hpp>

#include "gui/storage.hpp"

namespace gui {

namespace {
const tovrin_log::Logger ASIDE_LOG{"gui::storage"};
}

namespace {

// A copy keeps all a reader could have taken of the file; anything longer was swapped in since it was
// read (a sparse file, a link to an endless one) and only its head is kept, so the copy never fills
// the disk.
constexpr std::uint64_t KEPT_COPY_BYTES = MAX_STORAGE_BYTES;

constexpr std::string_view MALFORMED = ".malformed";

// Copies the regular file at `from` into a new file at `to`. A link there is copied as a link: the
// next save replaces the link, not what it points to, which is never opened.
tovrin_atomic::IoResult<> copy_bounded(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(from, ec))) {
    std::filesystem::copy_symlink(from, to, ec);
    if (ec) return std::unexpected(tovrin_atomic::IoError::from_errno(ec.value()));
    return {};
  }
  auto source = tovrin_atomic::open_regular(from, tovrin_atomic::Links::Refuse);
  if (!source) return std::unexpected(std::move(source.error()));
  struct ::stat st {};
  if (::fstat(source->fd(), &st) != 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
  tovrin_atomic::File copy{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (!copy.is_open()) return std::unexpected(tovrin_atomic::IoError::last_os_error());
  auto copied = [&]() -> tovrin_atomic::IoResult<> {
    // Whole buffers: some files of /proc take no other reads.
    char buffer[65536];
    for (std::uint64_t kept = 0; kept < KEPT_COPY_BYTES;) {
      const ssize_t n = ::read(source->fd(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
      if (n == 0) break;
      const auto keep = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(n), KEPT_COPY_BYTES - kept));
      if (auto written = tovrin_atomic::write_all(copy, std::as_bytes(std::span(buffer, keep))); !written)
        return written;
      kept += keep;
    }
    if (::fchmod(copy.fd(), st.st_mode & 0777) != 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
    return {};
  }();
  if (!copied) ::unlink(to.c_str());
  return copied;
}

void keep_aside(const std::filesystem::path& path, bool copy) {
  if (!copy) {
    if (auto aside = tovrin_atomic::move_aside(path, MALFORMED); aside) {
      ASIDE_LOG.warn("{}: the malformed file was kept as {}", path.string(), aside->string());
    } else if (aside.error().kind == tovrin_atomic::ErrorKind::AlreadyExists) {
      ASIDE_LOG.warn("{}: too many malformed files kept aside; this one stays in place", path.string());
    } else {
      ASIDE_LOG.warn("{}: cannot keep the malformed file aside: {}", path.string(), aside.error().message);
    }
    return;
  }
  for (int n = 1; n <= tovrin_atomic::MAX_ASIDE_NAMES; ++n) {
    const auto aside = tovrin_atomic::aside_name(path, MALFORMED, n);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (auto copied = copy_bounded(path, aside); !copied) {
      ASIDE_LOG.warn("{}: cannot keep the malformed file aside: {}", path.string(), copied.error().message);
    } else {
      ASIDE_LOG.warn("{}: a copy of the file was kept as {}", path.string(), aside.string());
    }
    return;
  }
  ASIDE_LOG.warn("{}: too many malformed files kept aside; this one stays in place", path.string());
}

}  // namespace

void keep_malformed_aside(const std::filesystem::path& path) { keep_aside(path, false); }

void keep_malformed_copy(const std::filesystem::path& path) { keep_aside(path, true); }

}  // namespace gui
