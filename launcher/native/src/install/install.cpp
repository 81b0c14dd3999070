/*
 * Tests whether a folder can be written to, picks the macOS applications folder, moves an app to
 * the Trash and installs an app from a disk image. write_probe decides the default folder: the
 * system one if a file can be created there, otherwise Applications in the home folder.
 * install_dmg falls back on that default when there is neither an app bundle to replace nor a
 * folder given, then hands a filled request to the updater library. The Trash code works through
 * one open folder descriptor, so its checks and the rename concern the same folder.
 */
#include "palevo_launcher_native/install/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>


namespace fs = std::filesystem;

namespace palevo_launcher_native::install {
namespace {

std::string system_error(int code) { return std::error_code(code, std::generic_category()).message(); }

template <class Duration>
long long since_epoch() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, so names built from this never hold a minus sign.
  return now.count() < 0 ? 0 : static_cast<long long>(std::chrono::duration_cast<Duration>(now).count());
}

}  // namespace

// Permission bits don't tell whether a write would succeed, on a read-only mount for example, so a
// real file is created and removed.
std::expected<void, Error> write_probe(const fs::path& folder) {
  // The process id and the nanosecond time keep probes apart. O_EXCL below turns a name that
  // already exists into an error, so the unlink can't hit a file that was there before.
  fs::path probe =
      folder / fmt::format(".palevo-launcher-write-test-{}-{}", getpid(), since_epoch<std::chrono::nanoseconds>());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error(ErrorKind::Probe, system_error(errno)));
  ::close(fd);
  // A folder where the file can be created but not removed fails the probe too.
  if (::unlink(probe.c_str()) != 0) return std::unexpected(Error(ErrorKind::Probe, system_error(errno)));
  return {};
}

}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::install::macos {
namespace {

// Into the folder open at `dir`, without replacing whatever is at `name` there.
int rename_no_replace(const fs::path& from, int dir, const fs::path& name) {
  // With RENAME_NOREPLACE the test and the rename are one step, so nothing can take the name in
  // between. The result is 0 or an errno value.
  if (::renameat2(AT_FDCWD, from.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL and ENOSYS are how a file system or kernel without the flag answers. Other errors, such
  // as EEXIST or EXDEV for a different volume, go straight to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse for us: check, then rename.
  struct stat st {};
  // Links aren't followed, so a dangling link counts as taking the name; followed, it would look
  // absent and renameat would replace it.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(AT_FDCWD, from.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

bool exists_following(int dir, const fs::path& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, 0) == 0;
}

// The Trash folder itself, never a link: one that others could write to or that another user
// owns could hand the app to someone else, so it is refused (EPERM).
int open_trash(const fs::path& trash, int& code) {
  // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or a plain file. On success the caller
  // owns the descriptor and has to close it.
  int fd = ::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
    return -1;
  }
  struct stat st {};
  // fstat asks the opened folder and not the path, so swapping the path afterwards can't change
  // the answer. Modes 0700 and 0755 pass; 0775 has the group write bit and is refused.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    code = EPERM;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<fs::path> default_applications_dir() { return default_applications_dir(detect::Roots::current()); }

std::optional<fs::path> default_applications_dir(const detect::Roots& roots) {
  // A failed probe isn't reported, it just moves the choice to the home folder. That folder is
  // neither probed nor created here; install_dmg creates it.
  if (write_probe(roots.system_applications)) return roots.system_applications;
  if (!roots.home) return std::nullopt;
  return *roots.home / "Applications";
}

std::expected<void, Error> move_to_trash(const fs::path& path) {
  return move_to_trash(path, detect::Roots::current().home);
}

std::expected<void, Error> move_to_trash(const fs::path& path, const std::optional<fs::path>& home) {
  if (!home) return std::unexpected(Error(ErrorKind::NoHome, "no home folder"));
  fs::path name = path.filename();
  // filename() is empty for "/" and for a path that ends in a slash, and the dot names stand for
  // folders. All are refused before the Trash is touched.
  if (name.empty() || name == "." || name == "..") return std::unexpected(Error(ErrorKind::NotAnApp, "not an app"));
  fs::path trash = *home / ".Trash";
  auto fail = [&](int code) {
    return std::unexpected(
        Error(ErrorKind::Trash, fmt::format("couldn't move {} to Trash ({}). Remove it in Finder instead.",
                                            tovrin_i18n::utf8::lossy(path.native()), system_error(code))));
  };
  // A fresh account has no Trash yet; the Finder would make it owner-only.
  if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno);
  int code = 0;
  const int dir = open_trash(trash, code);
  if (dir < 0) return fail(code);
  // A dangling link in the Trash looks absent to exists_following, but rename_no_replace then
  // returns EEXIST, so both cases reach the renaming below.
  code = exists_following(dir, name) ? EEXIST : rename_no_replace(path, dir, name);
  // A taken name gets the time in seconds added: "App.app" becomes "App.app 1700000000". There is
  // one such retry, and a clash on that name too is returned as the failure.
  if (code == EEXIST) {
    const fs::path renamed =
        fmt::format("{} {}", tovrin_i18n::utf8::lossy(name.native()), since_epoch<std::chrono::seconds>());
    code = rename_no_replace(path, dir, renamed);
  }
  ::close(dir);
  if (code != 0) return fail(code);
  return {};
}

std::expected<fs::path, InstallError> install_dmg(const detect::TovrinApp& app, const fs::path& image,
                                                  const std::optional<detect::Installed>& current,
                                                  const std::optional<fs::path>& install_folder,
                                                  const std::optional<fs::path>& replace_approved,
                                                  const paths::Paths& paths, const Check& check,
                                                  const Environment& env) {
  using Kind = tovrin_update::install::macos::ErrorKind;
  tovrin_update::install::macos::Request request{.app = detect::macos::bundle_of(app),
                                                 .image = image,
                                                 .cache = paths.cache,
                                                 .target = std::nullopt,
                                                 .folder = {},
                                                 .replace_approved = replace_approved,
                                                 .team = check.team,
                                                 .version = check.expected};
  // An existing bundle is replaced where it sits, whatever install_folder says:
  // "/Applications/App.app" becomes the target and "/Applications" the folder. A copy of another
  // origin sets no target and goes on to the folder choice.
  if (current && current->origin == palevo_launcher_core::status::Origin::AppBundle) {
    request.target = fs::path(current->location);
    request.folder = request.target->parent_path();
  } else if (install_folder) {
    request.folder = *install_folder;
  } else {
    auto folder = default_applications_dir(env.roots);
    if (!folder) return std::unexpected(InstallError(Kind::Folder, "no home folder"));
    // /Applications is part of macOS, while the one in the home folder may not be there yet.
    // create_directories reports no error for a folder that already exists.
    if (*folder != "/Applications") {
      std::error_code made;
      fs::create_directories(*folder, made);
      if (made)
        return std::unexpected(InstallError(
            Kind::Folder, fmt::format("couldn't create {} ({})", tovrin_i18n::utf8::lossy(folder->native()), made.message())));
    }
    request.folder = *folder;
  }
  // Tool paths and the function that runs them come from the environment argument, so the caller
  // decides what is started.
  tovrin_update::install::macos::Tools tools;
  tools.paths = env.tools;
  tools.run = env.run;
  auto installed = tovrin_update::install::macos::install_dmg(request, {}, tools);
  if (!installed) return std::unexpected(std::move(installed.error()));
  return fs::path(*installed);
}

}  // namespace palevo_launcher_native::install::macos
