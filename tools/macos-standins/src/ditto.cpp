#include "tools.hpp"

#include <fmt/core.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace tovrin_macos_standins::ditto {

namespace fs = std::filesystem;

namespace {

struct Copier {
  std::optional<std::uint64_t> fail_after;
  std::uint64_t files = 0;
  std::string error;

  bool fail(const fs::path& p, int err) {
    error = fmt::format("ditto: {}: {}", p.string(), errno_text(err));
    return false;
  }

  static void times(const fs::path& p, const struct stat& st) {
    const timespec ts[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW);
  }

  bool file(const fs::path& from, const fs::path& to, const struct stat& st) {
    if (fail_after && files >= *fail_after) return fail(to, ENOSPC);
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return fail(from, errno);
    struct stat dst {};
    if (::lstat(to.c_str(), &dst) == 0 && !S_ISREG(dst.st_mode)) {
      ::close(in);
      return fail(to, S_ISDIR(dst.st_mode) ? EISDIR : EEXIST);
    }
    ::unlink(to.c_str());
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
      const int e = errno;
      ::close(in);
      return fail(to, e);
    }
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int e = errno;
        ::close(in);
        ::close(out);
        return fail(from, e);
      }
      if (n == 0) break;
      if (::write(out, buf, static_cast<std::size_t>(n)) != n) {
        const int e = errno;
        ::close(in);
        ::close(out);
        return fail(to, e);
      }
    }
    ::close(in);
    ::fchmod(out, st.st_mode & 07777);
    ::close(out);
    times(to, st);
    ++files;
    return true;
  }

  bool link(const fs::path& from, const fs::path& to, const struct stat& st) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(from, ec);
    if (ec) return fail(from, ec.value());
    struct stat dst {};
    if (::lstat(to.c_str(), &dst) == 0) {
      if (S_ISDIR(dst.st_mode)) return fail(to, EISDIR);
      ::unlink(to.c_str());
    }
    if (::symlink(target.c_str(), to.c_str()) != 0) return fail(to, errno);
    times(to, st);
    return true;
  }

  bool tree(const fs::path& from, const fs::path& to, const struct stat& st) {
    struct stat dst {};
    if (::lstat(to.c_str(), &dst) == 0) {
      if (!S_ISDIR(dst.st_mode)) return fail(to, ENOTDIR);
    } else if (::mkdir(to.c_str(), 0700) != 0) {
      return fail(to, errno);
    }
    std::error_code ec;
    std::vector<fs::path> names;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename());
    if (ec) return fail(from, ec.value());
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
      if (!any(from / n, to / n)) return false;
    ::chmod(to.c_str(), st.st_mode & 07777);
    times(to, st);
    return true;
  }

  bool any(const fs::path& from, const fs::path& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return fail(from, errno);
    if (S_ISDIR(st.st_mode)) return tree(from, to, st);
    if (S_ISREG(st.st_mode)) return file(from, to, st);
    if (S_ISLNK(st.st_mode)) return link(from, to, st);
    return fail(from, ENOTSUP);
  }
};

}  // namespace

Result run(const config::Config& c, Args args) {
  std::vector<std::string> paths;
  for (const auto& a : args) {
    if (a == "--norsrc" || a == "--noextattr" || a == "--noacl" || a == "--noqtn" || a == "--rsrc" ||
        a == "--extattr" || a == "--acl" || a == "-V" || a == "-v") {
      // Resource forks, extended attributes, ACLs and quarantine do not exist in the stand-in's world.
    } else if (a.starts_with("-") && a.size() > 1) {
      return Result::fail(1, fmt::format("ditto: unknown option \"{}\"\nusage: ditto [options] src [...] dst", a));
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() < 2) return Result::fail(1, "usage: ditto [options] src [...] dst");
  const fs::path dst = paths.back();
  paths.pop_back();

  Copier copier{c.faults.ditto_fail_after_files, 0, {}};
  for (const auto& s : paths) {
    struct stat st {};
    if (::lstat(s.c_str(), &st) != 0)
      return Result::fail(1, fmt::format("ditto: Cannot get the real path for source '{}'", s));
    std::error_code ec;
    if (!S_ISDIR(st.st_mode) && paths.size() > 1 && !fs::is_directory(dst, ec))
      return Result::fail(1, fmt::format("ditto: {}: Not a directory", dst.string()));
    fs::path to = dst;
    if (S_ISDIR(st.st_mode)) {
      fs::create_directories(dst.parent_path().empty() ? fs::path(".") : dst.parent_path(), ec);
    } else if (fs::is_directory(dst, ec)) {
      to = dst / fs::path(s).filename();
    } else {
      fs::create_directories(dst.parent_path().empty() ? fs::path(".") : dst.parent_path(), ec);
    }
    if (!copier.any(s, to)) return Result::fail(1, copier.error);
  }
  return Result::ok();
}

}  // namespace tovrin_macos_standins::ditto
