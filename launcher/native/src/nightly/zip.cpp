// Unpacking a nightly build's zip into a transaction's preparation, one registered node at a
// time, streamed through a small buffer and capped by the sizes the archive declares.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>


#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "nightly/unix.hpp"
#include <tovrin_codepage/codepage.hpp>
#include <tovrin_i18n/case.hpp>
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::nightly_unix {

namespace fs = std::filesystem;
namespace nt = nightly_transaction;
using nightly_profile::failed;
using nightly_profile::os_failed;

namespace {

constexpr std::size_t BUFFER = 8192;

std::unexpected<nightly_profile::Error> invalid(std::string_view what) {
  return std::unexpected(
      nightly_profile::Error(nightly_profile::ErrorKind::Damaged, fmt::format("invalid Zip archive: {}", what)));
}

// One entry as the central directory states it, before any data is read.
struct CentralEntry {
  std::string raw_name;
  std::optional<std::uint32_t> unix_mode;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const unsigned char* p) { return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

Result<std::string> read_at(int fd, std::uint64_t offset, std::size_t length) {
  std::string out(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const auto n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failed(errno);
    }
    if (n == 0) return invalid("truncated file");
    done += static_cast<std::size_t>(n);
  }
  return out;
}

// The central directory: its entries in local-header order, the order the data is streamed in.
Result<std::vector<CentralEntry>> central_directory(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return os_failed(errno);
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  if (file_size < 22) return invalid("no end of central directory");
  const auto tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, 65'535 + 22));
  auto tail = read_at(fd, file_size - tail_size, tail_size);
  if (!tail) return std::unexpected(tail.error());
  const auto* t = reinterpret_cast<const unsigned char*>(tail->data());
  std::optional<std::size_t> eocd;
  for (std::size_t i = tail_size - 22 + 1; i-- > 0;) {
    if (u32(t + i) == 0x06054b50) {
      eocd = i;
      break;
    }
  }
  if (!eocd) return invalid("no end of central directory");
  const auto* e = t + *eocd;
  std::uint64_t count = u16(e + 10);
  std::uint64_t cd_size = u32(e + 12);
  std::uint64_t cd_offset = u32(e + 16);
  if (u16(e + 4) != 0 || u16(e + 6) != 0) return invalid("multi-disk archives are unsupported");
  if (count == 0xffff || cd_size == 0xffffffff || cd_offset == 0xffffffff) {
    const auto eocd_at = file_size - tail_size + *eocd;
    if (eocd_at < 20) return invalid("no Zip64 locator");
    auto locator = read_at(fd, eocd_at - 20, 20);
    if (!locator) return std::unexpected(locator.error());
    const auto* l = reinterpret_cast<const unsigned char*>(locator->data());
    if (u32(l) != 0x07064b50) return invalid("no Zip64 locator");
    auto record = read_at(fd, u64(l + 8), 56);
    if (!record) return std::unexpected(record.error());
    const auto* r = reinterpret_cast<const unsigned char*>(record->data());
    if (u32(r) != 0x06064b50) return invalid("bad Zip64 end of central directory");
    count = u64(r + 32);
    cd_size = u64(r + 40);
    cd_offset = u64(r + 48);
  }
  if (count > MAX_ZIP_ENTRIES) return failed(TOO_MANY_ZIP_ENTRIES);
  if (cd_offset > file_size || cd_size > file_size - cd_offset) return invalid("central directory outside the file");
  auto cd = read_at(fd, cd_offset, static_cast<std::size_t>(cd_size));
  if (!cd) return std::unexpected(cd.error());

  std::vector<CentralEntry> entries;
  const auto* p = reinterpret_cast<const unsigned char*>(cd->data());
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (cd->size() - at < 46 || u32(p + at) != 0x02014b50) return invalid("bad central directory entry");
    const auto* h = p + at;
    const std::size_t name_len = u16(h + 28);
    const std::size_t extra_len = u16(h + 30);
    const std::size_t comment_len = u16(h + 32);
    if (cd->size() - at - 46 < name_len + extra_len + comment_len) return invalid("bad central directory entry");
    CentralEntry entry;
    entry.raw_name.assign(reinterpret_cast<const char*>(h + 46), name_len);
    const std::uint32_t mode = u32(h + 38) >> 16;
    if ((u16(h + 4) >> 8) == 3 && mode != 0) entry.unix_mode = mode;
    entry.size = u32(h + 24);
    const std::uint64_t compressed = u32(h + 20);
    entry.offset = u32(h + 42);
    // Zip64 sizes and offsets stand in an extra field, in this order, for each member saturated above.
    const auto* x = h + 46 + name_len;
    for (std::size_t k = 0; k + 4 <= extra_len;) {
      const auto id = u16(x + k);
      const std::size_t len = u16(x + k + 2);
      if (k + 4 + len > extra_len) break;
      if (id == 0x0001) {
        std::size_t v = k + 4;
        auto take = [&](std::uint64_t& field) {
          if (field != 0xffffffff || v + 8 > k + 4 + len) return;
          field = u64(x + v);
          v += 8;
        };
        std::uint64_t c = compressed;
        take(entry.size);
        take(c);
        take(entry.offset);
      }
      k += 4 + len;
    }
    entries.push_back(std::move(entry));
    at += 46 + name_len + extra_len + comment_len;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CentralEntry& a, const CentralEntry& b) { return a.offset < b.offset; });
  return entries;
}

// Code page 437, the names of zips that do not flag theirs as UTF-8; its first half is ASCII.
std::string cp437(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (const char c : raw) {
    const auto b = static_cast<std::uint8_t>(c);
    tovrin_i18n::utf8::append(out, b < 0x80 ? char32_t{b} : tovrin_codepage::oem_byte(437, b));
  }
  return out;
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

// libarchive converts names to the thread's character set; a UTF-8 one lets them through unchanged.
class Utf8Names {
 public:
  Utf8Names() : locale_(::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~Utf8Names() {
    if (locale_) {
      ::uselocale(previous_);
      ::freelocale(locale_);
    }
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

std::string reader_error(struct archive* a) {
  const char* text = archive_error_string(a);
  std::string out = text ? text : "the Zip reader failed";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

Result<void> copy_data(struct archive* a, int fd, std::uint64_t declared) {
  std::array<char, BUFFER> buffer{};
  std::uint64_t written = 0;
  const std::uint64_t ceiling = declared + 1;
  std::uint64_t read_total = 0;
  while (read_total < ceiling) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), ceiling - read_total));
    const auto n = archive_read_data(a, buffer.data(), want);
    if (n < 0) {
      if (archive_errno(a) == EINTR) continue;
      return nightly_profile::failed(ErrorKind::Damaged, reader_error(a));
    }
    if (n == 0) break;
    read_total += static_cast<std::uint64_t>(n);
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      const auto w = ::write(fd, chunk.data(), chunk.size());
      if (w < 0) {
        if (errno == EINTR) continue;
        return os_failed(errno);
      }
      if (w == 0) return failed(ErrorKind::System, "failed to write whole buffer");
      chunk.remove_prefix(static_cast<std::size_t>(w));
      written += static_cast<std::uint64_t>(w);
    }
  }
  if (written != declared) return failed(UNEXPECTED_UNPACKED_SIZE);
  return {};
}

}  // namespace

Result<Inventory> extract_zip(nt::Preparation& prep, const fs::path& archive) {
  const int raw_fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw_fd < 0) return os_failed(errno);
  nightly_fs::File file(raw_fd);
  auto entries = central_directory(file.fd());
  if (!entries) return std::unexpected(entries.error());

  Utf8Names names_as_utf8;
  std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_fd(a.get(), file.fd(), 65'536) != ARCHIVE_OK) {
    return nightly_profile::failed(ErrorKind::Damaged, reader_error(a.get()));
  }

  Inventory inventory;
  for (const auto& entry : *entries) {
    struct archive_entry* header = nullptr;
    const int rc = archive_read_next_header(a.get(), &header);
    if (rc == ARCHIVE_EOF) return invalid("fewer entries than its central directory lists");
    if (rc < ARCHIVE_WARN) return nightly_profile::failed(ErrorKind::Damaged, reader_error(a.get()));
    if (const char* seen = archive_entry_pathname(header)) {
      const std::string_view got(seen);
      if (got != entry.raw_name && got != entry.raw_name + "/") return invalid("entries out of order");
    }

    const std::uint32_t mode = entry.unix_mode.value_or(0100644);
    const bool directory = !entry.raw_name.empty() && (entry.raw_name.back() == '/' || entry.raw_name.back() == '\\');
    const std::uint32_t type = mode & 0170000;
    if (!(type == 0 || type == 0100000 || (type == 0040000 && directory)))
      return failed(LINK_OR_SPECIAL);
    std::string name = tovrin_i18n::utf8::valid(entry.raw_name) ? entry.raw_name : cp437(entry.raw_name);
    if (directory) {
      while (!name.empty() && name.back() == '/') name.pop_back();
    }
    if (auto ok = safe_relative(name); !ok) return std::unexpected(ok.error());
    if (!inventory.seen.insert(tovrin_i18n::utf8::lower(name)).second) return failed(COLLIDING_PATHS);
    if (entry.size > MAX_UNPACKED_BYTES || inventory.total > MAX_UNPACKED_BYTES - entry.size)
      return failed(ARCHIVE_TOO_LARGE);
    inventory.total += entry.size;
    inventory.names.push_back(name);

    if (directory) {
      if (auto ok = prep.directories("unpacked/" + name); !ok) return std::unexpected(ok.error());
      continue;
    }
    inventory.files.push_back(name);
    const auto node_path = "unpacked/" + name;
    if (auto ok = nightly_fs::relative(node_path); !ok) return std::unexpected(ok.error());
    const auto slash = node_path.rfind('/');
    if (slash == std::string::npos) return failed(MISSING_PREPARATION_PARENT);
    const auto leaf = node_path.substr(slash + 1);
    if (leaf.empty()) return failed(MISSING_PREPARATION_FILENAME);
    auto parent = prep.directories(node_path.substr(0, slash));
    if (!parent) return std::unexpected(parent.error());
    if (auto ok = prep.admit_node(node_path); !ok) return std::unexpected(ok.error());
    auto out = parent->file(leaf, true);
    if (!out) return std::unexpected(out.error());
    nt::fault::point("staged file created");
    auto id = nightly_fs::Dir::file_id(*out);
    if (!id) return std::unexpected(id.error());
    const nt::Node node{node_path, *id, false};
    if (auto ok = prep.register_(node); !ok) {
      out = nightly_fs::File();
      return std::unexpected(nt::Preparation::registration_failed(*parent, leaf, node, ok.error()));
    }
    if (auto ok = copy_data(a.get(), out->fd(), entry.size); !ok) return std::unexpected(ok.error());
    if (::fchmod(out->fd(), (mode & 0111) ? 0755 : 0644) != 0) return os_failed(errno);
    while (::fsync(out->fd()) != 0) {
      if (errno != EINTR) return os_failed(errno);
    }
  }
  return inventory;
}

}  // namespace palevo_launcher_native::nightly_unix
