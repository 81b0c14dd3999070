/*
 * Checks and unpacks gzipped tar archives into a staging folder, within limits on decompressed
 * size, declared size, number of entries and metadata records. Both passes read through the same
 * capped decompressor: prescan walks the raw tar headers without writing anything, and unpack
 * hands the stream to libarchive and creates the files. Entry paths are cut down to a relative
 * form and their parent folders checked before anything is created. Folders named in the archive
 * get their modes and times at the very end, after their content.
 */
#include "tree.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "text.hpp"

namespace tovrin_update::install::tree {

// "lib/x" comes before "lib", so a folder is finished before its parent. The other way round, a
// parent with mode 0555 would refuse the new subfolder, and creating it would change the parent's
// time.
bool directory_before(std::string_view a, std::string_view b) {
  // string_view compares bytes as unsigned, and a prefix sorts first; descending puts it last.
  return a.compare(b) > 0;
}

std::string invalid_entry(std::string_view error) { return fmt::format("invalid tar entry ({})", error); }
std::string entry_failed(std::string_view error) { return fmt::format("couldn't unpack archive entry ({})", error); }
std::string directory_failed(std::string_view error) {
  return fmt::format("couldn't unpack archive directory ({})", error);
}

namespace {

namespace fs = std::filesystem;
using Fail = std::unexpected<std::string>;

std::string os_error(int err) { return std::error_code(err, std::system_category()).message(); }

// One gzip member, decompressed and capped; reading past the cap reads as the end.
class Gunzip {
 public:
  // The object exists before zlib is started, so its destructor closes the file on the failure
  // path too.
  static std::expected<std::unique_ptr<Gunzip>, std::string> open(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(os_error(errno));
    auto g = std::unique_ptr<Gunzip>(new Gunzip(fd));
    // Adding 16 makes zlib expect a gzip header and trailer; MAX_WBITS allows the largest window.
    if (inflateInit2(&g->z_, 16 + MAX_WBITS) != Z_OK) return Fail(std::string("couldn't start decompressing"));
    g->ready_ = true;
    return g;
  }
  ~Gunzip() {
    // inflateEnd may run only on a stream that was started.
    if (ready_) inflateEnd(&z_);
    ::close(fd_);
  }
  // A copy would close the descriptor and end the stream twice.
  Gunzip(const Gunzip&) = delete;
  Gunzip& operator=(const Gunzip&) = delete;

  // Bytes read, 0 at the end; an error text when the data is broken.
  std::expected<std::size_t, std::string> read(unsigned char* out, std::size_t want) {
    if (total_ >= MAX_DECOMPRESSED || ended_) return 0;
    // With 10 bytes left under the cap, a request for 512 is cut to 10.
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, MAX_DECOMPRESSED - total_));
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(want);
    // Goes on until there's at least one byte of output, since inflate can use up input, such as
    // the gzip header, and produce nothing. A result of 0 therefore means the end or the cap.
    // `want` must be above 0.
    while (z_.avail_out == want) {
      if (z_.avail_in == 0) {
        ssize_t n;
        do n = ::read(fd_, in_.data(), in_.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) return Fail(os_error(errno));
        // The file stopped before the gzip trailer, so it's cut short; this isn't reported as a
        // normal end.
        if (n == 0) return Fail(std::string("unexpected end of compressed data"));
        z_.next_in = in_.data();
        z_.avail_in = static_cast<uInt>(n);
      }
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        // Bytes produced by this last call are still returned below; the next read gives 0.
        // Anything after this gzip member is ignored.
        ended_ = true;
        break;
      }
      // Z_BUF_ERROR just means that no progress was possible with the present input, so the loop
      // fetches more.
      if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail(std::string(z_.msg ? z_.msg : "corrupt compressed data"));
    }
    const std::size_t got = want - z_.avail_out;
    total_ += got;
    return got;
  }
  // read shows the cap as an ordinary end, so this is how a caller finds out that data may have
  // been cut off.
  bool cap_reached() const { return total_ >= MAX_DECOMPRESSED; }

 private:
  explicit Gunzip(int fd) : fd_(fd) {}
  int fd_;
  bool ready_ = false;
  bool ended_ = false;
  // zlib's inflate state points back to this structure, so the object must stay at one address.
  z_stream z_{};
  std::array<unsigned char, 65536> in_{};
  std::uint64_t total_ = 0;
};

// Reads until `want` bytes or the end; a short count means the end.
std::expected<std::size_t, std::string> read_full(Gunzip& g, unsigned char* out, std::size_t want) {
  std::size_t have = 0;
  while (have < want) {
    auto n = g.read(out + have, want - have);
    if (!n) return Fail(n.error());
    if (*n == 0) break;
    have += *n;
  }
  return have;
}

// Reads the 12-byte size of a tar header, written either as octal text or, with the top bit of the
// first byte set, as a big-endian binary number. The text "00000001750" gives 1000. No value means
// the field is malformed or too large for 64 bits.
std::optional<std::uint64_t> size_field(const unsigned char* f) {
  if (f[0] & 0x80) {
    // The eight last bytes fill the 64-bit result, so anything set before them wouldn't fit.
    if ((f[0] & 0x7f) != 0 || f[1] != 0 || f[2] != 0 || f[3] != 0) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 4; i < 12; ++i) v = (v << 8) | f[i];
    return v;
  }
  std::string_view s(reinterpret_cast<const char*>(f), 12);
  if (!tovrin_i18n::utf8::valid(s)) return std::nullopt;
  while (!s.empty() && (s.front() == '\0' || s.front() == ' ')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.remove_suffix(1);
  // A blank field counts as size 0.
  if (s.empty()) return 0;
  if (s.front() == '+') {
    if (s.size() == 1) return std::nullopt;
    s.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '7') return std::nullopt;
    if (v > (std::numeric_limits<std::uint64_t>::max() >> 3)) return std::nullopt;
    v = (v << 3) | static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Feeds the capped decompressed stream to the tar reader.
struct Feed {
  // Borrowed; the decompressor must outlive the tar reader that uses this feed.
  Gunzip* gz;
  // libarchive reads straight from this buffer until its next call, so it can't be a local of
  // feed_read.
  std::array<unsigned char, 65536> buffer{};
  std::string error;
};

// Follows libarchive's convention: a negative result is an error and 0 the end. Reaching the cap
// also gives 0, which is why unpack asks cap_reached afterwards.
la_ssize_t feed_read(struct archive* a, void* data, const void** out) {
  auto* feed = static_cast<Feed*>(data);
  auto n = feed->gz->read(feed->buffer.data(), feed->buffer.size());
  if (!n) {
    feed->error = n.error();
    archive_set_error(a, EIO, "%s", feed->error.c_str());
    return -1;
  }
  *out = feed->buffer.data();
  return static_cast<la_ssize_t>(*n);
}

// The entry's path inside staging: root, prefix and "." components dropped; none with "..".
std::optional<fs::path> inside(std::string_view raw) {
  fs::path out;
  for (auto part : text::split(raw, '/')) {
    if (part.empty() || part == ".") continue;
    // Even "a/../b", which would stay inside, is refused.
    if (part == "..") return std::nullopt;
    out /= std::string(part);
  }
  // "/" and "./" name the staging folder itself, which isn't an entry to create.
  if (out.empty()) return std::nullopt;
  return out;
}

// Creates entries below one staging folder. Files and links go through entry as they are read,
// folders through directory once the rest is done. Both turn the name into a relative path and
// then check its parents; any new way of writing must keep that order.
class Extractor {
 public:
  explicit Extractor(fs::path staging) : staging_(std::move(staging)) {
    std::error_code ec;
    // Resolved once, because contained compares resolved paths: if staging itself lies behind a
    // link, the unresolved path would match nothing.
    real_ = fs::canonical(staging_, ec);
    if (ec) real_ = staging_;
  }

  // Makes the parents of `rel`, refusing any that resolves outside staging.
  std::expected<void, std::string> parents(const fs::path& rel) {
    fs::path at = staging_;
    // Stops before the last component, which is the entry itself.
    for (auto it = rel.begin(); it != rel.end() && std::next(it) != rel.end(); ++it) {
      at /= *it;
      struct stat st {};
      if (::lstat(at.c_str(), &st) != 0) {
        // Missing parents get 0755 for now; if the archive lists the folder, directory sets its
        // real mode later.
        if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return Fail(fmt::format("{}: {}", at.string(), os_error(errno)));
        continue;
      }
      if (S_ISDIR(st.st_mode)) continue;
      // A link may serve as a parent only if it resolves to a place inside staging. A dangling
      // link can't be resolved and is refused as well.
      if (!S_ISLNK(st.st_mode) || !contained(at)) return Fail(fmt::format("{} leads outside the staging folder", at.string()));
    }
    return {};
  }

  bool contained(const fs::path& p) const {
    std::error_code ec;
    auto real = fs::canonical(p, ec);
    if (ec) return false;
    // Seen from /s, /s/a is "a" and passes, while /t is "../t" and doesn't.
    auto rel = real.lexically_relative(real_);
    return !rel.empty() && *rel.begin() != "..";
  }

  // Clears whatever is at `path` unless it is a real folder.
  static std::expected<void, std::string> clear(const fs::path& path) {
    struct stat st {};
    // A missing path needs no clearing, and a real folder is left for the caller's next step to
    // fail on.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    // unlink removes a link and not its target, so new content can't end up in the file an older
    // link points to.
    if (::unlink(path.c_str()) != 0) return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
    return {};
  }

  static void times(const fs::path& path, archive_entry* e) {
    if (!archive_entry_mtime_is_set(e)) return;
    timespec ts[2];
    ts[0].tv_sec = 0;
    // Leaves the access time alone. Setting times is best effort: a failure here isn't reported.
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = archive_entry_mtime(e);
    ts[1].tv_nsec = archive_entry_mtime_nsec(e);
    ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
  }

  std::expected<void, std::string> entry(struct archive* a, archive_entry* e) {
    const char* name = archive_entry_pathname(e);
    auto rel = inside(name ? name : "");
    // Entries without a usable path are skipped and don't fail the archive.
    if (!rel) return {};
    if (auto made = parents(*rel); !made) return made;
    const auto path = staging_ / *rel;
    const mode_t mode = archive_entry_perm(e) & 07777;

    // Comes before the switch because a hard link is marked by its target and not by the file
    // type.
    if (const char* hard = archive_entry_hardlink(e)) {
      std::string_view target(hard);
      if (target.starts_with('/') || target.find("..") != std::string_view::npos)
        return Fail(fmt::format("hard link {} points outside the staging folder", rel->string()));
      auto target_rel = inside(target);
      if (!target_rel) return Fail(fmt::format("hard link {} points outside the staging folder", rel->string()));
      const auto source = staging_ / *target_rel;
      struct stat st {};
      // The source has to be unpacked already, so it must come earlier in the archive. lstat
      // refuses a link as the source, and contained makes sure its folder doesn't lead out of
      // staging.
      if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !contained(source.parent_path()))
        return Fail(fmt::format("hard link {} points outside the staging folder", rel->string()));
      if (auto cleared = clear(path); !cleared) return cleared;
      if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), 0) != 0)
        return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
      return {};
    }

    switch (archive_entry_filetype(e)) {
      case AE_IFLNK: {
        // A later entry with the same path replaces the earlier one.
        if (auto cleared = clear(path); !cleared) return cleared;
        const char* target = archive_entry_symlink(e);
        // The target is stored as the archive gives it. Where it leads is checked in parents, once
        // another entry wants to go through the link.
        if (::symlink(target ? target : "", path.c_str()) != 0)
          return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
        times(path, e);
        return {};
      }
      case AE_IFREG: {
        if (auto cleared = clear(path); !cleared) return cleared;
        // With the path cleared, O_EXCL makes sure that this call creates the file. It starts
        // private to its owner, and fchmod sets the archive's mode after the data, unaffected by
        // the umask.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
        std::array<char, 65536> buf{};
        for (;;) {
          auto n = archive_read_data(a, buf.data(), buf.size());
          if (n < 0) {
            ::close(fd);
            return Fail(std::string(archive_error_string(a) ? archive_error_string(a) : "read error"));
          }
          if (n == 0) break;
          for (la_ssize_t off = 0; off < n;) {
            auto w = ::write(fd, buf.data() + off, static_cast<std::size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
              const int err = errno;
              ::close(fd);
              return Fail(fmt::format("{}: {}", path.string(), os_error(err)));
            }
            off += w;
          }
        }
        if (::fchmod(fd, mode) != 0 || ::close(fd) != 0) return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
        // Must follow the last write, which would set the time to now.
        times(path, e);
        return {};
      }
      default:
        // Devices, pipes and sockets have no place in a release.
        return {};
    }
  }

  // Runs after the files are in place, so the folder often exists already, made by parents. It
  // then just gets its mode and time.
  std::expected<void, std::string> directory(const std::string& raw, mode_t mode, std::optional<timespec> mtime) {
    auto rel = inside(raw);
    if (!rel) return {};
    if (auto made = parents(*rel); !made) return made;
    const auto path = staging_ / *rel;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      // lstat doesn't follow links, so a link at this path is refused and the chmod below acts on
      // a real folder.
      if (!S_ISDIR(st.st_mode)) return Fail(fmt::format("{} isn't a folder", path.string()));
    } else if (::mkdir(path.c_str(), 0700) != 0) {
      return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
    }
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, 0) != 0) return Fail(fmt::format("{}: {}", path.string(), os_error(errno)));
    if (mtime) {
      timespec ts[2]{{0, UTIME_OMIT}, *mtime};
      ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
    }
    return {};
  }

 private:
  fs::path staging_;
  fs::path real_;
};

std::unexpected<Error> failure(ErrorKind kind, std::string sentence) {
  return std::unexpected(Error(kind, std::move(sentence)));
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

}  // namespace

// Steps from header to header, skipping the content, to find malformed sizes and oversized
// metadata records before a tar reader handles them. It isn't a full check: where the data ends
// early or a header can't be read, it returns success and leaves the verdict to unpack, which
// reads the same archive again.
std::expected<void, Error> prescan(const fs::path& archive) {
  auto gz = Gunzip::open(archive);
  if (!gz) return failure(ErrorKind::Unreadable, std::move(gz.error()));
  std::array<unsigned char, 8192> chunk{};
  for (;;) {
    std::array<unsigned char, 512> header{};
    auto got = read_full(**gz, header.data(), header.size());
    if (!got || *got < header.size()) return {};
    // A block of zeros marks the end of a tar archive.
    if (std::all_of(header.begin(), header.end(), [](unsigned char c) { return c == 0; })) return {};
    // The tar header has the size at offset 124 and the type at 156.
    auto size = size_field(header.data() + 124);
    if (!size) return failure(ErrorKind::Invalid, "invalid tar header");
    const char type = static_cast<char>(header[156]);
    // Types 'K' and 'L' are GNU long link and file names, 'g' and 'x' are pax headers.
    if ((type == 'K' || type == 'L' || type == 'g' || type == 'x') && *size > MAX_METADATA)
      return failure(ErrorKind::TooLarge, "archive has an oversized metadata record");
    // Content is padded to whole 512-byte blocks: 1000 becomes 1024, while 1024 and 0 stay as they
    // are.
    std::uint64_t skip = *size / 512 * 512 + (*size % 512 ? 512 : 0);
    // Rounding up a size this close to the maximum would wrap to a small number, so the skip takes
    // the maximum and runs to the end of the data.
    if (*size > std::numeric_limits<std::uint64_t>::max() - 511) skip = std::numeric_limits<std::uint64_t>::max();
    while (skip > 0) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(skip, chunk.size()));
      auto n = (*gz)->read(chunk.data(), want);
      if (!n) return failure(ErrorKind::Unreadable, std::move(n.error()));
      if (*n == 0) return {};
      skip -= *n;
    }
  }
}

// Writes files and links as they come and holds the folders back. On failure the entries already
// written stay in `staging`, so the caller has to remove it.
std::expected<void, Error> unpack(const fs::path& archive, const fs::path& staging) {
  auto gz = Gunzip::open(archive);
  if (!gz) return failure(ErrorKind::Unreadable, std::move(gz.error()));
  // Declared before `a`, and so destroyed after it, because the reader keeps a pointer to the
  // feed.
  Feed feed{gz->get()};
  std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
  // No decompression filter is enabled, as the feed already delivers plain tar data.
  archive_read_support_format_tar(a.get());
  archive_read_support_format_gnutar(a.get());
  if (archive_read_open(a.get(), &feed, nullptr, feed_read, nullptr) != ARCHIVE_OK)
    return failure(ErrorKind::Invalid,
                   invalid_entry(archive_error_string(a.get()) ? archive_error_string(a.get()) : "unreadable"));

  Extractor out(staging);
  struct Dir {
    std::string path;
    mode_t mode;
    std::optional<timespec> mtime;
  };
  std::vector<Dir> dirs;
  std::uint64_t count = 0;
  std::uint64_t declared = 0;
  for (;;) {
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    // Warnings let the entry through; anything worse ends the unpacking.
    if (rc < ARCHIVE_WARN) {
      const char* why = archive_error_string(a.get());
      return failure(ErrorKind::Invalid, invalid_entry(why ? why : "unreadable"));
    }
    if (++count > MAX_ENTRIES) return failure(ErrorKind::TooLarge, "archive has too many entries");
    const auto size = archive_entry_size_is_set(e) ? static_cast<std::uint64_t>(archive_entry_size(e)) : 0;
    // The sum stops at the maximum instead of wrapping, so huge sizes can't bring it back under
    // the limit.
    declared = size > std::numeric_limits<std::uint64_t>::max() - declared ? std::numeric_limits<std::uint64_t>::max()
                                                                             : declared + size;
    // Tested on the header's size, before any of this entry's data is written.
    if (declared > MAX_DECLARED) return failure(ErrorKind::TooLarge, "archive exceeds maximum unpacked size");
    // Applied now, a read-only mode would block the files still to come, and each of them would
    // change the folder's time.
    if (archive_entry_filetype(e) == AE_IFDIR && !archive_entry_hardlink(e)) {
      std::optional<timespec> mtime;
      if (archive_entry_mtime_is_set(e)) mtime = timespec{archive_entry_mtime(e), archive_entry_mtime_nsec(e)};
      dirs.push_back({archive_entry_pathname(e) ? archive_entry_pathname(e) : "", static_cast<mode_t>(archive_entry_perm(e) & 07777), mtime});
      continue;
    }
    if (auto done = out.entry(a.get(), e); !done) return failure(ErrorKind::Unpack, entry_failed(done.error()));
  }
  std::sort(dirs.begin(), dirs.end(), [](const Dir& x, const Dir& y) { return directory_before(x.path, y.path); });
  for (const auto& d : dirs)
    if (auto done = out.directory(d.path, d.mode, d.mtime); !done)
      return failure(ErrorKind::Unpack, directory_failed(done.error()));
  // The cap looks like the end of the archive to the reader, so the loop can finish normally on a
  // cut stream. This check turns that into an error.
  if ((*gz)->cap_reached()) return failure(ErrorKind::TooLarge, "archive exceeds maximum size");
  return {};
}

}  // namespace tovrin_update::install::tree
