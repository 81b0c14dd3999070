#include "disk_image.hpp"

#include "common.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovrin_macos_standins::disk_image {

namespace fs = std::filesystem;

std::string failure_text(Failure f) {
  switch (f) {
    case Failure::NotFound: return "No such file or directory";
    case Failure::NotRecognized: return "image not recognized";
    case Failure::Corrupt: return "corrupt image";
    case Failure::TooLarge: return "File too large";
    case Failure::Unsafe: return "image contains an unsafe path or link";
  }
  return "";
}

namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Splits an entry name into plain components; nothing when it is absolute or climbs with "..".
std::optional<std::vector<std::string>> components(std::string_view name) {
  if (name.starts_with('/')) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= name.size()) {
    const std::size_t j = std::min(name.find('/', i), name.size());
    const std::string_view c = name.substr(i, j - i);
    if (c == "..") return std::nullopt;
    if (!c.empty() && c != ".") parts.emplace_back(c);
    i = j + 1;
  }
  return parts;
}

fs::path join(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path p = root;
  for (const auto& c : parts) p /= c;
  return p;
}

// Every folder between root and the entry must be a real folder (never a link); missing ones are made.
bool make_parents(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path p = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    p /= parts[i];
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (errno != ENOENT || ::mkdir(p.c_str(), 0700) != 0) {
      return false;
    }
  }
  return true;
}

void set_times(const fs::path& p, archive_entry* e) {
  if (!archive_entry_mtime_is_set(e)) return;
  timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = archive_entry_mtime(e);
  ts[0].tv_nsec = ts[1].tv_nsec = archive_entry_mtime_nsec(e);
  ::utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// Follows the path below root the way the kernel would, links included; false when it leaves root.
bool stays_inside(const fs::path& root, std::vector<std::string> rel) {
  std::vector<std::string> done;
  std::vector<std::string> todo(rel.rbegin(), rel.rend());
  int hops = 0;
  while (!todo.empty()) {
    const std::string c = todo.back();
    todo.pop_back();
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (done.empty()) return false;
      done.pop_back();
      continue;
    }
    done.push_back(c);
    const fs::path p = join(root, done);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    if (++hops > 40) return false;
    std::error_code ec;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec || target.is_absolute()) return false;
    done.pop_back();
    const std::string t = target.string();
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= t.size()) {
      const std::size_t j = std::min(t.find('/', i), t.size());
      parts.emplace_back(t.substr(i, j - i));
      i = j + 1;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) todo.push_back(*it);
  }
  return true;
}

struct PendingDir {
  fs::path path;
  mode_t mode;
  std::unique_ptr<archive_entry, EntryFree> entry;
};

std::expected<void, Failure> extract_into(archive* a, const fs::path& into, Caps caps) {
  std::uint64_t bytes = 0, entries = 0;
  std::vector<PendingDir> dirs;
  std::vector<std::vector<std::string>> links;
  std::map<std::string, fs::path> files;  // entry name -> extracted regular file, for hard links
  archive_entry* e = nullptr;
  bool first = true;
  for (;;) {
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return std::unexpected(first ? Failure::NotRecognized : Failure::Corrupt);
    first = false;
    if (++entries > caps.entries) return std::unexpected(Failure::TooLarge);
    const char* name = archive_entry_pathname(e);
    if (!name) return std::unexpected(Failure::Corrupt);
    auto parts = components(name);
    if (!parts) return std::unexpected(Failure::Unsafe);
    if (parts->empty()) continue;  // the image's root folder
    if (!make_parents(into, *parts)) return std::unexpected(Failure::Unsafe);
    const fs::path dest = join(into, *parts);
    const mode_t mode = archive_entry_perm(e) & 0777;

    if (const char* hard = archive_entry_hardlink(e)) {
      auto target_parts = components(hard);
      if (!target_parts) return std::unexpected(Failure::Unsafe);
      const auto it = files.find(join(fs::path(), *target_parts).string());
      if (it == files.end()) return std::unexpected(Failure::Unsafe);
      // A copy rather than a link: the tree must hold nothing that points elsewhere.
      std::error_code ec;
      if (!fs::copy_file(it->second, dest, ec) || ec) return std::unexpected(Failure::Corrupt);
      struct stat st {};
      if (::stat(dest.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
      if (bytes > caps.bytes) return std::unexpected(Failure::TooLarge);
      continue;
    }

    switch (archive_entry_filetype(e)) {
      case AE_IFDIR: {
        struct stat st {};
        if (::lstat(dest.c_str(), &st) == 0) {
          if (!S_ISDIR(st.st_mode)) return std::unexpected(Failure::Corrupt);
        } else if (::mkdir(dest.c_str(), 0700) != 0) {
          return std::unexpected(Failure::Corrupt);
        }
        dirs.push_back({dest, mode, std::unique_ptr<archive_entry, EntryFree>(archive_entry_clone(e))});
        break;
      }
      case AE_IFREG: {
        const int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return std::unexpected(Failure::Corrupt);
        const void* buf = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
          const int d = archive_read_data_block(a, &buf, &size, &offset);
          if (d == ARCHIVE_EOF) break;
          if (d < ARCHIVE_WARN) {
            ::close(fd);
            return std::unexpected(Failure::Corrupt);
          }
          bytes += size;
          if (bytes > caps.bytes) {
            ::close(fd);
            return std::unexpected(Failure::TooLarge);
          }
          if (::pwrite(fd, buf, size, offset) != static_cast<ssize_t>(size)) {
            ::close(fd);
            return std::unexpected(Failure::Corrupt);
          }
        }
        ::fchmod(fd, mode);
        ::close(fd);
        set_times(dest, e);
        files[join(fs::path(), *parts).string()] = dest;
        break;
      }
      case AE_IFLNK: {
        const char* target = archive_entry_symlink(e);
        if (!target || !*target || target[0] == '/') return std::unexpected(Failure::Unsafe);
        if (::symlink(target, dest.c_str()) != 0) return std::unexpected(Failure::Corrupt);
        set_times(dest, e);
        links.push_back(*parts);
        break;
      }
      default:
        return std::unexpected(Failure::Unsafe);
    }
  }
  if (first) return std::unexpected(Failure::NotRecognized);
  // Links are judged once all of them exist, since a chain of links inside can still lead out.
  for (const auto& l : links)
    if (!stays_inside(into, l)) return std::unexpected(Failure::Unsafe);
  // Deepest first, so that a read-only folder is closed after everything below it was written.
  std::sort(dirs.begin(), dirs.end(), [](const auto& x, const auto& y) { return x.path.string() > y.path.string(); });
  for (const auto& d : dirs) {
    ::chmod(d.path.c_str(), d.mode);
    set_times(d.path, d.entry.get());
  }
  return {};
}

// The primary volume descriptor states the volume's size; an image file shorter than that was cut off.
bool shorter_than_declared(const fs::path& image, std::uint64_t file_size) {
  std::ifstream in(image, std::ios::binary);
  char pvd[2048];
  if (!in.seekg(16 * 2048) || !in.read(pvd, sizeof pvd)) return false;
  if (pvd[0] != 1 || std::string_view(pvd + 1, 5) != "CD001") return false;
  auto le = [&](int at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(pvd[at + i]);
    return v;
  };
  return le(80, 4) * le(128, 2) > file_size;
}

}  // namespace

std::expected<void, Failure> extract(const fs::path& image, const fs::path& into, Caps caps) {
  struct stat st {};
  if (::stat(image.c_str(), &st) != 0) return std::unexpected(Failure::NotFound);
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return std::unexpected(Failure::NotRecognized);
  if (shorter_than_declared(image, static_cast<std::uint64_t>(st.st_size))) return std::unexpected(Failure::Corrupt);
  std::unique_ptr<archive, ReadFree> a(archive_read_new());
  archive_read_support_format_iso9660(a.get());
  if (archive_read_open_filename(a.get(), image.c_str(), 65536) != ARCHIVE_OK)
    return std::unexpected(Failure::NotRecognized);
  auto r = extract_into(a.get(), into, caps);
  if (!r) (void)remove_contents(into);
  return r;
}

std::expected<void, std::string> write(const fs::path& folder, const fs::path& image) {
  std::unique_ptr<archive, WriteFree> w(archive_write_new());
  archive_write_set_format_iso9660(w.get());
  // Rock Ridge keeps modes, links and long names; without Joliet the names stay as given.
  archive_write_set_option(w.get(), "iso9660", "rockridge", "strict");
  archive_write_set_option(w.get(), "iso9660", "joliet", nullptr);
  archive_write_set_option(w.get(), "iso9660", "volume-id", "TOVRIN");
  if (archive_write_open_filename(w.get(), image.c_str()) != ARCHIVE_OK)
    return std::unexpected(std::string(archive_error_string(w.get())));
  std::unique_ptr<archive, ReadFree> disk(archive_read_disk_new());
  archive_read_disk_set_symlink_physical(disk.get());
  archive_read_disk_set_standard_lookup(disk.get());
  if (archive_read_disk_open(disk.get(), folder.c_str()) != ARCHIVE_OK)
    return std::unexpected(std::string(archive_error_string(disk.get())));
  const std::string prefix = folder.string();
  for (;;) {
    std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
    const int r = archive_read_next_header2(disk.get(), e.get());
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return std::unexpected(std::string(archive_error_string(disk.get())));
    archive_read_disk_descend(disk.get());
    const std::string full = archive_entry_sourcepath(e.get());
    std::string rel = full.size() > prefix.size() ? full.substr(prefix.size()) : "";
    while (rel.starts_with('/')) rel.erase(0, 1);
    if (rel.empty()) continue;
    archive_entry_set_pathname(e.get(), rel.c_str());
    if (archive_write_header(w.get(), e.get()) < ARCHIVE_WARN)
      return std::unexpected(std::string(archive_error_string(w.get())));
    if (archive_entry_filetype(e.get()) == AE_IFREG) {
      auto bytes = read_file(full);
      if (!bytes) return std::unexpected(full + ": " + bytes.error());
      if (archive_write_data(w.get(), bytes->data(), bytes->size()) < 0)
        return std::unexpected(std::string(archive_error_string(w.get())));
    }
  }
  if (archive_write_close(w.get()) != ARCHIVE_OK) return std::unexpected(std::string(archive_error_string(w.get())));
  return {};
}

}  // namespace tovrin_macos_standins::disk_image
