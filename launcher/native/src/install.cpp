#include "palevo_launcher_native/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "utf8.hpp"

namespace fs = std::filesystem;

namespace palevo_launcher_native::install {
namespace {

std::string system_error(int code) { return std::error_code(code, std::generic_category()).message(); }

template <class Duration>
long long since_epoch() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return now.count() < 0 ? 0 : static_cast<long long>(std::chrono::duration_cast<Duration>(now).count());
}

}  // namespace

std::expected<void, std::string> write_probe(const fs::path& folder) {
  fs::path probe =
      folder / fmt::format(".palevo-launcher-write-test-{}-{}", getpid(), since_epoch<std::chrono::nanoseconds>());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(system_error(errno));
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return std::unexpected(system_error(errno));
  return {};
}

}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::install::macos {
namespace {


std::string random_part() {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
  std::string out(6, ' ');
  for (char& c : out) c = ALPHABET[pick(engine)];
  return out;
}

// A fresh folder; mkdir's refusal of an existing name keeps a name from being reused.
std::expected<fs::path, int> fresh_folder(const fs::path& parent, std::string_view prefix) {
  for (;;) {
    fs::path folder = parent / fmt::format("{}{}", prefix, random_part());
    if (::mkdir(folder.c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) return std::unexpected(errno);
  }
}

// Without replacing whatever is at `to`.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse for us: check, then rename.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool exists_following(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

}  // namespace

std::optional<fs::path> default_applications_dir() { return default_applications_dir(detect::Roots::current()); }

std::optional<fs::path> default_applications_dir(const detect::Roots& roots) {
  if (write_probe(roots.system_applications)) return roots.system_applications;
  if (!roots.home) return std::nullopt;
  return *roots.home / "Applications";
}

std::expected<void, std::string> move_to_trash(const fs::path& path) {
  return move_to_trash(path, detect::Roots::current().home);
}

std::expected<void, std::string> move_to_trash(const fs::path& path, const std::optional<fs::path>& home) {
  if (!home) return std::unexpected("no home folder");
  fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::unexpected("not an app");
  fs::path trash = *home / ".Trash";
  auto fail = [&](int code) {
    return std::unexpected(fmt::format("couldn't move {} to Trash ({}). Remove it in Finder instead.",
                                       detail::utf8_lossy(path.native()), system_error(code)));
  };
  fs::path destination = trash / name;
  int code = exists_following(destination) ? EEXIST : rename_no_replace(path, destination);
  if (code == EEXIST) {
    destination = trash / fmt::format("{} {}", detail::utf8_lossy(name.native()), since_epoch<std::chrono::seconds>());
    code = rename_no_replace(path, destination);
  }
  if (code != 0) return fail(code);
  return {};
}

bool version_accepted(const std::optional<palevo_launcher_core::version::Version>& staged,
                      const palevo_launcher_core::version::Version& expected) {
  if (!staged) return false;
  if (staged->major != expected.major || staged->minor != expected.minor || staged->patch != expected.patch)
    return false;
  return staged->pre.empty() || staged->pre == expected.pre;
}

std::expected<void, std::string> swap_into_place(const fs::path& staged, const fs::path& target) {
  if (!exists_following(target)) {
    if (::rename(staged.c_str(), target.c_str()) != 0)
      return std::unexpected(fmt::format("couldn't put the new copy in place ({})", system_error(errno)));
    return {};
  }

  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // The old copy now sits where the staged one was.
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return std::unexpected(fmt::format("couldn't put the new copy in place ({})", system_error(errno)));

  fs::path parent = target.parent_path();
  if (parent.empty()) return std::unexpected("the installed app has no parent folder");
  auto backup = fresh_folder(parent, ".palevo-launcher-backup-");
  if (!backup)
    return std::unexpected(fmt::format("couldn't create a backup folder in {} ({})",
                                       detail::utf8_lossy(parent.native()), system_error(backup.error())));
  fs::path old = *backup / "old";
  std::error_code ignored;
  if (::rename(target.c_str(), old.c_str()) != 0) {
    int code = errno;
    fs::remove(*backup, ignored);
    return std::unexpected(fmt::format("couldn't move the old copy aside ({})", system_error(code)));
  }
  if (::rename(staged.c_str(), target.c_str()) == 0) {
    fs::remove_all(*backup, ignored);
    return {};
  }
  std::string first = system_error(errno);
  if (::rename(old.c_str(), target.c_str()) == 0) {
    fs::remove(*backup, ignored);
    return std::unexpected(fmt::format("couldn't put the new copy in place ({})", first));
  }
  return std::unexpected(fmt::format("couldn't put the new copy in place ({}); couldn't restore the old copy ({}); it was kept at {}",
                                     first, system_error(errno), detail::utf8_lossy(old.native())));
}

}  // namespace palevo_launcher_native::install::macos
