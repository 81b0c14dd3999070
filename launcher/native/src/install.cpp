/*
 * Installs an app bundle from a disk image, and moves apps to the Trash. The image is attached to
 * a private mount folder, and the bundle is copied to a hidden staging folder beside its
 * destination. That copy, not the one in the image, is checked for signing team and version and
 * then renamed into place, so a failed check leaves the installed app untouched. Staging next to
 * the target keeps the final rename within one folder. Cleanup of the staging and mount folders
 * follows both success and failure once the image is attached.
 */
#include "palevo_launcher_native/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <system_error>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>

#include "palevo_launcher_native/process.hpp"

namespace fs = std::filesystem;

namespace palevo_launcher_native::install {
namespace {

std::string system_error(int code) { return std::error_code(code, std::generic_category()).message(); }

template <class Duration>
long long since_epoch() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, so the names built from this never contain a minus sign.
  return now.count() < 0 ? 0 : static_cast<long long>(std::chrono::duration_cast<Duration>(now).count());
}

}  // namespace

// Creates and deletes a real file, because permission bits alone don't show a read-only volume or
// other limits. O_EXCL keeps it from opening a file that already exists, and a probe that can't be
// deleted counts as a failure too.
std::expected<void, Error> write_probe(const fs::path& folder) {
  fs::path probe =
      folder / fmt::format(".palevo-launcher-write-test-{}-{}", getpid(), since_epoch<std::chrono::nanoseconds>());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error(ErrorKind::Probe, system_error(errno)));
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return std::unexpected(Error(ErrorKind::Probe, system_error(errno)));
  return {};
}

}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::install::macos {
namespace {


// Six characters out of 62 give about 57 billion names. Uniqueness doesn't rest on that:
// fresh_folder lets mkdir decide. The engine is per thread, so no lock is needed.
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
    // Only a taken name is worth another try. Any other error, such as a missing parent, would
    // come back each time and is returned as an errno value.
    if (errno != EEXIST) return std::unexpected(errno);
  }
}

// Without replacing whatever is at `to`.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two codes mean the flag isn't supported here. Any other, including EEXIST, is the real
  // answer and goes to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse for us: check, then rename.
  std::error_code ec;
  // symlink_status looks at the link itself, so even a dangling link counts as something in the
  // way.
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Follows links, so a dangling link counts as absent, and so does a path that can't be examined.
bool exists_following(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

}  // namespace

std::optional<fs::path> default_applications_dir() { return default_applications_dir(detect::Roots::current()); }

// Prefers the system-wide folder when a file can really be created there, and otherwise names the
// one in the home folder. That folder may not exist yet; install_dmg creates it.
std::optional<fs::path> default_applications_dir(const detect::Roots& roots) {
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
  // A path such as "Foo.app/" has an empty filename. Joined to the Trash, an empty name or a dot
  // would point at the Trash itself, and ".." at the home folder.
  if (name.empty() || name == "." || name == "..") return std::unexpected(Error(ErrorKind::NotAnApp, "not an app"));
  fs::path trash = *home / ".Trash";
  auto fail = [&](int code) {
    return std::unexpected(
        Error(ErrorKind::Trash, fmt::format("couldn't move {} to Trash ({}). Remove it in Finder instead.",
                                            tovrin_i18n::utf8::lossy(path.native()), system_error(code))));
  };
  // A fresh account has no Trash yet; the Finder would make it owner-only.
  if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno);
  fs::path destination = trash / name;
  // The rename reports EEXIST as well, for instance for a dangling link that the first test
  // doesn't see, so both ways lead to the second name.
  int code = exists_following(destination) ? EEXIST : rename_no_replace(path, destination);
  if (code == EEXIST) {
    // A second "Foo.app" becomes something like "Foo.app 1700000000". That is tried once; if this
    // name is taken too, the error is reported and the app stays where it was.
    destination = trash / fmt::format("{} {}", tovrin_i18n::utf8::lossy(name.native()), since_epoch<std::chrono::seconds>());
    code = rename_no_replace(path, destination);
  }
  if (code != 0) return fail(code);
  return {};
}

// The three numbers must match, and a final release may stand in for an expected pre-release.
// Expecting 1.2.0-beta.1 accepts 1.2.0 but not 1.2.0-beta.2; expecting 1.2.0 rejects 1.2.0-beta.1.
// An unknown staged version is rejected.
bool version_accepted(const std::optional<palevo_launcher_core::version::Version>& staged,
                      const palevo_launcher_core::version::Version& expected) {
  if (!staged) return false;
  if (staged->major != expected.major || staged->minor != expected.minor || staged->patch != expected.patch)
    return false;
  return staged->pre.empty() || staged->pre == expected.pre;
}

// Both paths must lie on one file system, as rename can't cross to another. On success nothing
// useful is left at staged. On failure the old copy is at target again, or the error says where it
// was kept.
std::expected<void, Error> swap_into_place(const fs::path& staged, const fs::path& target) {
  if (!exists_following(target)) {
    if (::rename(staged.c_str(), target.c_str()) != 0)
      return std::unexpected(
          Error(ErrorKind::Swap, fmt::format("couldn't put the new copy in place ({})", system_error(errno))));
    return {};
  }

  // The exchange is one atomic step, so target names a complete app at every moment. The code
  // further down, for file systems without it, has a short gap with no app there.
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // The old copy now sits where the staged one was.
    std::error_code ignored;
    // The new copy is already in place, so trouble deleting the old one doesn't turn the install
    // into a failure.
    fs::remove_all(staged, ignored);
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return std::unexpected(
        Error(ErrorKind::Swap, fmt::format("couldn't put the new copy in place ({})", system_error(errno))));

  fs::path parent = target.parent_path();
  if (parent.empty()) return std::unexpected(Error(ErrorKind::Swap, "the installed app has no parent folder"));
  // Made in the target's own folder, so moving the old copy aside and back are plain renames.
  auto backup = fresh_folder(parent, ".palevo-launcher-backup-");
  if (!backup)
    return std::unexpected(
        Error(ErrorKind::Swap, fmt::format("couldn't create a backup folder in {} ({})",
                                           tovrin_i18n::utf8::lossy(parent.native()), system_error(backup.error()))));
  fs::path old = *backup / "old";
  std::error_code ignored;
  if (::rename(target.c_str(), old.c_str()) != 0) {
    int code = errno;
    // remove deletes only an empty folder, so it can't take an app with it; errno was saved first
    // because this call may change it.
    fs::remove(*backup, ignored);
    return std::unexpected(
        Error(ErrorKind::Swap, fmt::format("couldn't move the old copy aside ({})", system_error(code))));
  }
  if (::rename(staged.c_str(), target.c_str()) == 0) {
    fs::remove_all(*backup, ignored);
    return {};
  }
  // The message is built before the next rename can overwrite errno; the user needs the first
  // reason even if the restore works.
  std::string first = system_error(errno);
  if (::rename(old.c_str(), target.c_str()) == 0) {
    fs::remove(*backup, ignored);
    return std::unexpected(Error(ErrorKind::Swap, fmt::format("couldn't put the new copy in place ({})", first)));
  }
  // Both renames failed, so the backup folder is left alone: it holds the only old copy, and the
  // message gives its path.
  return std::unexpected(Error(
      ErrorKind::Swap,
      fmt::format("couldn't put the new copy in place ({}); couldn't restore the old copy ({}); it was kept at {}",
                  first, system_error(errno), tovrin_i18n::utf8::lossy(old.native()))));
}

namespace {

using tovrin_tool_paths::Tool;

// One image attaches at a time in the whole launcher.
std::mutex DISK_IMAGES;

bool valid_utf8(const fs::path& path) { return tovrin_i18n::utf8::valid(path.native()); }

// Joins two kinds of failure into one text: the program couldn't be run, or it ran and
// output_result rejected its output.
std::expected<void, std::string> run_tool(const Environment& env, Tool tool, const std::vector<std::string>& args,
                                          process::Limit limit) {
  std::string program = env.tools.path(tool).string();
  auto output = env.run(program, args, limit);
  if (!output) return std::unexpected(std::move(output.error().text));
  auto result = process::output_result(program, *output);
  if (!result) return std::unexpected(std::move(result.error().text));
  return {};
}

// Doesn't follow links, so a link to a directory is turned down and the copy can't be led outside
// the expected place.
bool is_directory_itself(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// Former identifiers are accepted along with the current one, so a bundle signed under an earlier
// identifier can still pass verification.
std::vector<std::string> identifiers_of(const detect::TovrinApp& app) {
  std::vector<std::string> ids{app.bundle_id()};
  for (std::string_view former : app.former_bundles) ids.emplace_back(former);
  return ids;
}

}  // namespace

// The order matters: team, signature and version are settled before swap_into_place touches the
// target. A missing team stops the install, while a missing expected version only skips the
// version check.
std::expected<void, Error> check_and_swap(const detect::TovrinApp& app, const fs::path& staged, const fs::path& target,
                                          const detect::Installed& staged_state, const Check& check,
                                          const Environment& env) {
  if (!check.team)
    return std::unexpected(
        Error(ErrorKind::Unverified, "no macOS signing team was supplied, so the app wasn't installed"));
  auto ids = identifiers_of(app);
  if (auto verified = macos_verify::verify_identifiers_with(*check.team, ids, staged, env.run, env.tools); !verified)
    return std::unexpected(Error(ErrorKind::Unverified, std::move(verified.error().text)));
  if (check.expected && !version_accepted(staged_state.version, *check.expected))
    return std::unexpected(
        Error(ErrorKind::Unverified,
              fmt::format("the app inside isn't version {}, so it wasn't installed", check.expected->to_string())));
  return swap_into_place(staged, target);
}

void detach(const fs::path& mount, const Environment& env) {
  if (!valid_utf8(mount)) return;
  std::error_code ec;
  // The added "." resolves only if mount is a directory, so a file or a missing path ends here
  // without starting the tool.
  if (!fs::is_directory(fs::status(mount / ".", ec))) return;
  // The plain detach goes first, since it refuses while files are in use; -force follows only if
  // that fails. Neither result is passed on, because callers use this for cleanup.
  if (run_tool(env, Tool::Hdiutil, {"detach", mount.string(), "-quiet"}, std::chrono::seconds(60))) return;
  (void)run_tool(env, Tool::Hdiutil, {"detach", mount.string(), "-force", "-quiet"}, std::chrono::seconds(60));
}

std::expected<fs::path, Error> install_dmg(const detect::TovrinApp& app, const fs::path& image,
                                           const std::optional<detect::Installed>& current,
                                           const std::optional<fs::path>& install_folder,
                                           const std::optional<fs::path>& replace_approved, const paths::Paths& paths,
                                           const Check& check, const Environment& env) {
  std::error_code ec;
  // Identifier, process id and nanoseconds keep mount folders of parallel installs and earlier
  // runs apart.
  fs::path mount = paths.cache / fmt::format("mount-{}-{}-{}", app.id, getpid(), since_epoch<std::chrono::nanoseconds>());
  fs::create_directories(mount, ec);
  if (ec)
    return std::unexpected(
        Error(ErrorKind::Image, fmt::format("couldn't create a folder to open the disk image in ({})", ec.message())));
  // The paths are passed to the tools as text, so names that aren't valid UTF-8 are turned away
  // before anything is attached.
  if (!valid_utf8(image) || !valid_utf8(mount)) {
    fs::remove(mount, ec);
    return std::unexpected(Error(ErrorKind::Image, "unusual characters in the cache folder's path"));
  }

  const std::vector<std::string> attach_args{"attach", "-nobrowse",  "-readonly",   "-noautoopen", "-noverify",
                                             "-mountpoint", mount.string(), image.string()};
  std::expected<void, std::string> attached;
  {
    // Held through the retries and their pauses, so another install may wait for minutes here. It
    // is released once attaching is settled; the copy runs outside it.
    std::lock_guard lock(DISK_IMAGES);
    attached = run_tool(env, Tool::Hdiutil, attach_args, std::chrono::seconds(300));
    // Up to five attempts, with pauses of 1, 2, 4 and 8 seconds. The detach clears a half-finished
    // mount that would block the next attempt.
    for (int retry = 0; !attached && retry < 4; ++retry) {
      detach(mount, env);
      std::this_thread::sleep_for(std::chrono::seconds(1 << retry));
      attached = run_tool(env, Tool::Hdiutil, attach_args, std::chrono::seconds(300));
    }
  }
  if (!attached) {
    fs::remove(mount, ec);
    return std::unexpected(Error(ErrorKind::Image, fmt::format("couldn't open the disk image: {}", attached.error())));
  }

  std::optional<fs::path> staging;
  // Run as a lambda so that each early return inside still reaches the cleanup below it. staging
  // lives outside for the same reason.
  auto installed = [&]() -> std::expected<fs::path, Error> {
    std::optional<fs::path> found;
    // The first listed name that is a real directory wins, so the order of name_list matters when
    // an image holds several.
    for (std::string_view name : detect::name_list(app)) {
      fs::path candidate = mount / fmt::format("{}.app", name);
      if (is_directory_itself(candidate)) {
        found = candidate;
        break;
      }
    }
    if (!found) return std::unexpected(Error(ErrorKind::NoApp, "the disk image does not contain an app directory"));
    if (!detect::macos::read_bundle(app, *found))
      return std::unexpected(Error(ErrorKind::NoApp, "the disk image doesn't contain the app"));

    fs::path target;
    // An app already installed as a bundle is updated where it is, even if install_folder names
    // another place.
    if (current && current->origin == palevo_launcher_core::status::Origin::AppBundle) {
      target = current->location;
    } else {
      fs::path folder;
      if (install_folder) {
        folder = *install_folder;
      } else {
        auto default_dir = default_applications_dir(env.roots);
        if (!default_dir) return std::unexpected(Error(ErrorKind::NoHome, "no home folder"));
        folder = *default_dir;
        // Only the fallback folder is created here. A folder chosen by the caller must already
        // exist, or making the staging folder fails.
        if (folder != "/Applications") {
          std::error_code made;
          fs::create_directories(folder, made);
          if (made)
            return std::unexpected(Error(
                ErrorKind::Folder,
                fmt::format("couldn't create {} ({})", tovrin_i18n::utf8::lossy(folder.native()), made.message())));
        }
      }
      target = folder / found->filename();
    }

    auto foreign = [&] {
      return std::unexpected(
          Error(ErrorKind::Foreign, fmt::format("{} already exists and wasn't installed by Palevo Launcher",
                                                tovrin_i18n::utf8::lossy(target.native()))));
    };
    if (replace_approved) {
      // Approval covers one exact path: a yes for /Applications/Foo.app doesn't extend to the same
      // name under the home folder. The paths are compared as written, without resolving links.
      if (target.compare(*replace_approved) != 0) return foreign();
    } else {
      std::error_code seen;
      auto status = fs::symlink_status(target, seen);
      // Without approval, only a real bundle recognised as this app may be replaced. Links are
      // refused, dangling ones included, because symlink_status sees the link itself.
      if (fs::exists(status) && (fs::is_symlink(status) || !detect::macos::read_bundle(app, target))) return foreign();
    }

    fs::path folder = target.parent_path();
    auto made = fresh_folder(folder, ".palevo-launcher-");
    if (!made)
      return std::unexpected(
          Error(ErrorKind::Stage, fmt::format("couldn't create a staging folder in {} ({})",
                                              tovrin_i18n::utf8::lossy(folder.native()), system_error(made.error()))));
    // Recorded as soon as the folder exists, so that the cleanup finds it whichever later step
    // fails.
    staging = *made;
    fs::path staged = *staging / found->filename();
    if (!valid_utf8(*found) || !valid_utf8(staged))
      return std::unexpected(Error(ErrorKind::Stage, "unusual characters in a path"));

    // The options leave out resource forks, extended attributes and access lists, so the staged
    // copy carries none of that from the image.
    if (auto copied = run_tool(env, Tool::Ditto, {"--norsrc", "--noextattr", "--noacl", found->string(), staged.string()},
                               std::chrono::seconds(600));
        !copied)
      return std::unexpected(Error(ErrorKind::Stage, fmt::format("couldn't copy the app: {}", copied.error())));
    if (!is_directory_itself(staged))
      return std::unexpected(Error(ErrorKind::Stage, "the copied app is not an app directory"));
    // Read from the copy rather than the image, so the version compared in check_and_swap belongs
    // to the files that get installed.
    auto state = detect::macos::read_bundle(app, staged);
    if (!state) return std::unexpected(Error(ErrorKind::Stage, "the copied app is incomplete"));
    if (auto swapped = check_and_swap(app, staged, target, *state, check, env); !swapped)
      return std::unexpected(std::move(swapped.error()));
    return target;
  }();

  // Takes the staged copy after a failure, or whatever the swap left there after a success.
  if (staging) fs::remove_all(*staging, ec);
  detach(mount, env);
  // Must follow the detach and must stay remove, not remove_all: if the image is still attached,
  // the call just fails instead of reaching into its contents.
  fs::remove(mount, ec);
  return installed;
}

}  // namespace palevo_launcher_native::install::macos
