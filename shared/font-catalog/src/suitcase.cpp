/*
 * Finds the resource fork that belongs to a font file and cuts the "sfnt" resources out of it. A
 * platform-specific lookup first yields a file and a byte range, read_fork then loads at most the
 * given number of bytes from that range, and fonts_of_fork parses them in memory with no further
 * file access. All multi-byte numbers are big-endian. A damaged fork gives the fonts gathered
 * before the damage, not an error.
 */
#include "suitcase.hpp"

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin_font_catalog::suitcase {
namespace {

constexpr std::uint64_t MAX_FONTS = 256;
constexpr std::uint64_t MAX_TOTAL = 268'435'456;
constexpr std::uint64_t MAX_TYPES = 4096;

// The caller must have checked that off + bytes lies within d. The bytes 01 02 read as 0x0102,
// that is 258.
std::uint32_t be(std::string_view d, std::uint64_t off, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | std::uint8_t(d[off + std::uint64_t(i)]);
  return v;
}

class Fd {
 public:
  // Never waits on a FIFO put in a file's place, which cannot be read at an offset anyway.
  explicit Fd(const std::filesystem::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reaching the end of the file early still returns true, with out cut to the bytes obtained, so a
// caller that needs an exact length must compare sizes.
bool read_at(int fd, std::uint64_t offset, std::string& out, std::uint64_t len) {
  out.resize(len);
  std::uint64_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd, out.data() + done, len - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += std::uint64_t(n);
  }
  out.resize(done);
  return true;
}

}  // namespace

std::filesystem::path apple_double_path(const std::filesystem::path& path) {
  return path.parent_path() / ("._" + path.filename().string());
}

#ifdef __APPLE__
std::optional<ForkPlace> fork_place(const std::filesystem::path& path) {
  auto fork = path / "..namedfork/rsrc";
  struct stat st {};
  if (::stat(fork.c_str(), &st) != 0) return std::nullopt;
  return ForkPlace{fork, 0, std::uint64_t(st.st_size)};
}
#else
std::optional<ForkPlace> fork_place(const std::filesystem::path& path) {
  // The named file must exist: a companion of a missing file is no fork of anything.
  struct stat st {};
  if (path.filename().empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  auto companion = apple_double_path(path);
  Fd fd(companion);
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::uint64_t size = std::uint64_t(st.st_size);
  std::string head;
  read_at(fd.get(), 0, head, 26);
  if (head.size() < 26 || be(head, 0, 4) != 0x00051607 || be(head, 4, 4) != 0x00020000) return std::nullopt;
  std::uint64_t entries = be(head, 24, 2);
  std::string list;
  read_at(fd.get(), 26, list, entries * 12);
  // A list cut short by the end of the file is refused whole, which keeps every 12-byte entry read
  // below in range.
  if (list.size() != entries * 12) return std::nullopt;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (be(list, i * 12, 4) != 2) continue;
    std::uint64_t off = be(list, i * 12 + 4, 4), len = be(list, i * 12 + 8, 4);
    // Testing off first keeps size - off from wrapping: with size 100 and off 90, a len of 20
    // exceeds the remaining 10 and is refused.
    if (off > size || len > size - off) return std::nullopt;
    return ForkPlace{companion, off, len};
  }
  return std::nullopt;
}
#endif

std::uint64_t fork_len(const std::filesystem::path& path) {
  auto place = fork_place(path);
  return place ? place->length : 0;
}

std::optional<std::string> read_fork(const std::filesystem::path& path, std::uint64_t max) {
  auto place = fork_place(path);
  if (!place) return std::nullopt;
  Fd fd(place->file);
  if (fd.get() < 0) return std::nullopt;
  std::string out;
  if (!read_at(fd.get(), place->offset, out, std::min(place->length, max))) return std::nullopt;
  return out;
}

std::vector<std::string> fonts_of_fork(std::string_view fork) {
  std::vector<std::string> fonts;
  const std::uint64_t l = fork.size();
  if (l < 8) return fonts;
  const std::uint64_t m = be(fork, 4, 4);
  if (m > l || l - m < 26) return fonts;
  const std::uint64_t map_len = l - m;
  const std::uint64_t t = be(fork, m + 24, 2);
  if (t + 2 > map_len) return fonts;
  // The stored count is one less than the real one: 0 means one type, while 0xFFFF wraps to 0 in
  // 16 bits and means an empty list.
  const std::uint64_t types = std::uint16_t(be(fork, m + t, 2) + 1);
  const std::uint64_t d = be(fork, 0, 4);
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < std::min(types, MAX_TYPES); ++i) {
    std::uint64_t entry = t + 2 + 8 * i;
    if (entry + 4 > map_len) return fonts;
    if (fork.substr(m + entry, 4) != "sfnt") continue;
    if (entry + 8 > map_len) return fonts;
    std::uint64_t count = std::uint16_t(be(fork, m + entry + 4, 2) + 1);
    std::uint64_t r = be(fork, m + entry + 6, 2);
    for (std::uint64_t k = 0; k < count; ++k) {
      std::uint64_t ref = t + r + 12 * k;
      if (ref + 8 > map_len) return fonts;
      // Bytes 5 to 7 of a 12-byte reference hold the offset from the data area's start at d, so 8
      // readable bytes are enough.
      std::uint64_t o = be(fork, m + ref + 5, 3);
      std::uint64_t s = d + o + 4;
      // With s within the fork, the four length bytes just before it are readable and l - s below
      // cannot wrap.
      if (s > l) return fonts;
      if (fonts.size() >= MAX_FONTS) return fonts;
      std::uint64_t n = be(fork, d + o, 4);
      total += n;
      // Several references may name the same data, so the copies are bounded by their sum, not by
      // the fork's size.
      if (total > MAX_TOTAL) return fonts;
      if (n > l - s) return fonts;
      fonts.emplace_back(fork.substr(s, n));
    }
  }
  return fonts;
}

std::vector<std::string> read_fonts(const std::filesystem::path& path) {
  auto fork = read_fork(path);
  if (!fork) return {};
  return fonts_of_fork(*fork);
}

}  // namespace tovrin_font_catalog::suitcase
