/*
 * Updates an installed program from a release archive: unpacks it into a staging folder, arranges
 * the files in a bin and share layout if needed, then swaps them into place. The swap has two
 * phases: stage copies the new files under temporary names beside their destinations, then commit
 * renames them one by one while keeping backups of the old ones. A failure in the first phase
 * leaves the installed files as they were, and one in the second undoes the renames already made.
 * The main program is last in the list, so it changes after its companions and shared files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "text.hpp"
#include "install.hpp"
#include "tree.hpp"
#include "tovrin_update/self_update/detect.hpp"
#include "tovrin_update/self_update/records.hpp"
#include "standalone.hpp"

namespace tovrin_update::self_update::replace {
namespace {

namespace fs = std::filesystem;
using Fail = std::unexpected<Error>;
Fail fail(ErrorKind kind, std::string sentence) { return Fail(Error(kind, std::move(sentence))); }
constexpr std::string_view TARGET = "tovrin_update::self_update::replace";

std::string shown(const fs::path& p) { return tovrin_i18n::utf8::lossy(p.native()); }
std::string os_error(int err) { return std::error_code(err, std::system_category()).message(); }

// Describes a link itself rather than what it points to; no value also covers errors other than a
// missing path.
std::optional<struct stat> lstat_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  return st;
}
// Unlike lstat_of, this follows links, so a link to a regular file counts as a file.
bool is_file_following(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives names such as ".staged-aB3xY9.update". The six random characters make a clash unlikely but
// don't rule it out, so the code that creates the file must still refuse an existing one.
std::string random_name(std::string_view suffix) {
  static constexpr std::string_view ALNUM = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name = ".staged-";
  std::uniform_int_distribution<std::size_t> pick(0, ALNUM.size() - 1);
  for (int i = 0; i < 6; ++i) name += ALNUM[pick(rng)];
  name += suffix;
  return name;
}

void remove_tree(const fs::path& staging) {
  std::error_code ec;
  fs::remove_all(staging, ec);
  // Nothing left means the plain removal worked, and the slower walk isn't needed.
  if (!lstat_of(staging)) return;
  // Read-only folders from the archive block removal; open them up first.
  std::vector<fs::path> stack{staging};
  while (!stack.empty()) {
    auto folder = std::move(stack.back());
    stack.pop_back();
    auto st = lstat_of(folder);
    // Links and files are skipped here, so the chmod below doesn't reach through a link to a
    // folder outside staging.
    if (!st || !S_ISDIR(st->st_mode)) continue;
    ::chmod(folder.c_str(), 0700);
    // The folder can be listed only after the chmod has made it readable, which is why the walk
    // goes from the top down.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) stack.push_back(it->path());
    ec.clear();
  }
  fs::remove_all(staging, ec);
}

// Arranges a release whose files lie loose in its top folder the way replace_from_tree expects
// them. For an id "demo", root/demo moves to tree/bin/demo and root/demo-cli to tree/bin/demo-cli.
// The files are renamed within staging, so no data is copied. `tree` is set before the first step
// that can fail.
std::expected<void, Error> plain_files(const app::App& app, const fs::path& staging, const fs::path& root,
                                       fs::path& tree) {
  tree = staging / "tree";
  if (auto st = lstat_of(tree)) {
    std::error_code ec;
    if (S_ISDIR(st->st_mode))
      fs::remove_all(tree, ec);
    else
      fs::remove(tree, ec);
  }
  if (::mkdir(tree.c_str(), 0755) != 0) return fail(ErrorKind::Folder, os_error(errno));
  const auto& name = app.id;
  const auto id = app.bundle_id();
  const std::array<std::pair<fs::path, fs::path>, 4> moves{{
      {name, fs::path("bin") / name},
      {fmt::format("{}-cli", name), fs::path("bin") / fmt::format("{}-cli", name)},
      {fmt::format("{}.desktop", id), fs::path("share/applications") / fmt::format("{}.desktop", id)},
      {fmt::format("{}.png", id), fs::path("share/pixmaps") / fmt::format("{}.png", id)},
  }};
  for (const auto& [from, to] : moves) {
    const auto source = root / from;
    auto st = lstat_of(source);
    // The files are optional at this point, and links are passed over; the check after the loop
    // insists on the program itself.
    if (!st || !S_ISREG(st->st_mode)) continue;
    const auto folder_rel = to.parent_path().lexically_normal();
    if (folder_rel.empty() || *folder_rel.begin() == "..")
      return fail(ErrorKind::Escapes, std::string(install::tree::ESCAPES_STAGING));
    fs::path at = tree;
    for (const auto& part : folder_rel) {
      at /= part;
      // Each parent is looked at before anything is created below it, since create_directories
      // would follow a link.
      if (auto s = lstat_of(at); s && S_ISLNK(s->st_mode))
        return fail(ErrorKind::Escapes, "destination parent directory is a symlink");
    }
    std::error_code ec;
    fs::create_directories(tree / folder_rel, ec);
    if (ec) return fail(ErrorKind::Folder, ec.message());
    if (::rename(source.c_str(), (tree / to).c_str()) != 0) return fail(ErrorKind::Write, os_error(errno));
  }
  if (!is_file_following(tree / "bin" / name)) return fail(ErrorKind::NoApp, "the download doesn't contain the app");
  return {};
}

struct Pair {
  fs::path source;
  fs::path destination;
  bool main = false;
};

// Collects the regular files below root/share, keeping their path from `root` on:
// root/share/pixmaps/a.png goes to prefix/share/pixmaps/a.png. It appends to `out` and may have
// added some pairs before it fails, so a caller must drop the list on error.
std::expected<void, Error> shared_files(const fs::path& root, const fs::path& prefix, std::vector<Pair>& out) {
  const auto share = root / "share";
  struct stat st {};
  if (::lstat(share.c_str(), &st) != 0) {
    // A release without a share folder is fine and adds nothing.
    if (errno == ENOENT) return {};
    return fail(ErrorKind::Unreadable, unreadable(share, os_error(errno)));
  }
  // Because of lstat, a link named "share" is refused too.
  if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::Unreadable, fmt::format("{} isn't a folder", shown(share)));
  std::vector<fs::path> stack{share};
  while (!stack.empty()) {
    auto folder = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return fail(ErrorKind::Unreadable, unreadable(folder, ec.message()));
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) return fail(ErrorKind::Unreadable, unreadable(folder, ec.message()));
      // The type is that of the entry itself, so links are neither entered nor installed, and a
      // link back to a parent can't make the walk endless.
      auto type = it->symlink_status(ec);
      if (ec) return fail(ErrorKind::Unreadable, unreadable(it->path(), ec.message()));
      if (fs::is_directory(type)) {
        stack.push_back(it->path());
      } else if (fs::is_regular_file(type)) {
        auto rel = it->path().lexically_relative(root);
        if (rel.empty() || *rel.begin() == "..") return fail(ErrorKind::Escapes, std::string(STAGED_ESCAPES));
        out.push_back({it->path(), prefix / rel});
      }
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops; this
    // check tells an error from a complete listing.
    if (ec) return fail(ErrorKind::Unreadable, unreadable(folder, ec.message()));
  }
  return {};
}

// One file on its way through the swap. `temporary` exists from stage until its rename; `existed`
// and `backup` are filled in by commit and tell roll_back whether to restore the destination,
// remove it or leave it.
struct Staged {
  Pair pair;
  fs::path temporary;
  std::optional<fs::path> backup;  // the replaced file, kept until every rename succeeded
  bool existed = false;
};

void remove_quietly(const fs::path& p) { ::unlink(p.c_str()); }

// Copies the source to a temporary file in the destination's own folder. That keeps both on one
// file system, so commit can rename it over the old file in one step. On success the caller owns
// the temporary file and must rename or remove it; on failure it's already gone.
std::expected<fs::path, Error> stage(const Pair& pair) {
  const auto folder = pair.destination.parent_path();
  if (folder.empty()) return fail(ErrorKind::Folder, fmt::format("{} isn't in a folder", shown(pair.destination)));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ErrorKind::Folder, fmt::format("couldn't create {} ({})", shown(folder), ec.message()));
  mode_t mode = 0755;
  if (!pair.main) {
    struct stat st {};
    // The mask drops write access for group and others as well as the special bits: 0664 becomes
    // 0644 and 0775 becomes 0755. The main program doesn't depend on the archive's mode and gets
    // 0755.
    mode = ::stat(pair.source.c_str(), &st) == 0 ? (st.st_mode & 0755) : 0644;
  }
  const auto write_error = [&](int err) {
    return fmt::format("couldn't write next to {} ({})", shown(pair.destination), os_error(err));
  };
  fs::path temporary;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temporary = folder / random_name(".update");
    // O_EXCL makes the call fail on a name already in use instead of opening that file. Such a
    // clash leads to a new name, up to 100 times; other errors end the attempt at once. The file
    // stays private to its owner until its content is complete.
    out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) return fail(ErrorKind::Write, write_error(errno));
  }
  if (out < 0) return fail(ErrorKind::Write, write_error(EEXIST));
  // Cleans up for failures while `out` is still open. The message is built before this runs, so
  // closing can't change the errno it reports.
  const auto failed = [&](ErrorKind kind, std::string message) {
    ::close(out);
    remove_quietly(temporary);
    return fail(kind, std::move(message));
  };
  int in = ::open(pair.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed(ErrorKind::Unreadable, unreadable(pair.source, os_error(errno)));
  std::array<char, 8192> buf{};
  for (;;) {
    auto n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(in);
      return failed(ErrorKind::Unreadable, unreadable(pair.source, os_error(err)));
    }
    if (n == 0) break;
    // A write may take fewer bytes than asked, so the rest is offered again: after 3000 of 8192
    // bytes, the next write starts at offset 3000.
    for (ssize_t off = 0; off < n;) {
      auto w = ::write(out, buf.data() + off, static_cast<std::size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        const int err = errno;
        ::close(in);
        return failed(ErrorKind::Write, write_error(err));
      }
      off += w;
    }
  }
  ::close(in);
  // The mode passed to open is subject to the umask; fchmod sets it exactly.
  if (::fchmod(out, mode) != 0) return failed(ErrorKind::Write, os_error(errno));
  // Some file systems report a failed write only on close. The descriptor is gone even then, so
  // this path doesn't use `failed`, which would close it a second time.
  if (::close(out) != 0) {
    const int err = errno;
    remove_quietly(temporary);
    return fail(ErrorKind::Write, write_error(err));
  }
  return temporary;
}

// Puts every replaced file back and removes new files where there was none.
void roll_back(std::vector<Staged>& staged, std::size_t committed) {
  // Goes backwards from the last committed file; with `committed` at 0 the loop doesn't run.
  for (std::size_t i = committed; i-- > 0;) {
    auto& s = staged[i];
    if (s.backup) {
      if (::rename(s.backup->c_str(), s.pair.destination.c_str()) != 0)
        tovrin_log::warn(TARGET, "couldn't restore {} ({})", shown(s.pair.destination), os_error(errno));
    } else if (!s.existed) {
      remove_quietly(s.pair.destination);
    }
  }
}

// Expects a complete temporary file for each entry. The backups are kept until the last rename has
// succeeded, since any later failure needs them to restore the earlier files.
std::expected<void, Error> commit(std::vector<Staged>& staged, const Rename& rename) {
  for (std::size_t i = 0; i < staged.size(); ++i) {
    auto& s = staged[i];
    const auto destination_error = [&](int err) {
      return fmt::format("couldn't replace {} ({})", shown(s.pair.destination), os_error(err));
    };
    // Noted before the rename, because afterwards a new file and a replaced one look the same.
    s.existed = lstat_of(s.pair.destination).has_value();
    int err = 0;
    if (s.existed) {
      // A hard link keeps the old file under a second name at no cost.
      const auto backup = s.pair.destination.parent_path() / random_name(".backup");
      if (::link(s.pair.destination.c_str(), backup.c_str()) == 0) {
        s.backup = backup;
      } else {
        // Where the file system has no hard links, a copy serves.
        std::error_code ec;
        if (fs::copy_file(s.pair.destination, backup, fs::copy_options::none, ec) && !ec)
          s.backup = backup;
        else
          err = ec ? ec.value() : EIO;
      }
    }
    // Without a backup the rename isn't tried at all, so a file that couldn't be restored is never
    // replaced.
    if (err == 0 && (rename ? rename(s.temporary, s.pair.destination)
                            : ::rename(s.temporary.c_str(), s.pair.destination.c_str())) != 0)
      err = errno;
    if (err != 0) {
      // Temporaries before `i` have already become installed files. If the second of three files
      // fails, `i` is 1: temporaries 1 and 2 are removed and roll_back restores file 0.
      for (std::size_t j = i; j < staged.size(); ++j) remove_quietly(staged[j].temporary);
      // This destination still holds the old file, so its backup is just deleted. Renaming it back
      // would do nothing when it is a hard link, as rename ignores two names of the same file, and
      // the extra name would stay behind.
      if (s.backup) remove_quietly(*s.backup);
      s.backup.reset();
      roll_back(staged, i);
      return fail(ErrorKind::Replace, destination_error(err));
    }
  }
  for (auto& s : staged)
    if (s.backup) remove_quietly(*s.backup);
  return {};
}

}  // namespace

std::expected<void, Error> replace_from_tree(const app::App& app, const fs::path& root, const fs::path& target,
                                             const Rename& rename) {
  const auto& name = app.id;
  const auto bin = root / "bin";
  const auto exe = bin / name;
  // The program must be a regular file itself; a link in its place is refused.
  if (auto st = lstat_of(exe); !st || !S_ISREG(st->st_mode))
    return fail(ErrorKind::NoApp, fmt::format("release archive did not contain binary for {}", name));
  // The check above looks through a link at "bin", so the folder needs one of its own.
  if (auto st = lstat_of(bin); !st || !S_ISDIR(st->st_mode))
    return fail(ErrorKind::Unreadable, fmt::format("{} isn't a folder", shown(bin)));
  const auto target_folder = target.parent_path();
  if (target_folder.empty()) return fail(ErrorKind::Folder, "executable isn't in a folder");

  std::vector<Pair> pairs;
  std::error_code ec;
  fs::directory_iterator it(bin, ec);
  if (ec) return fail(ErrorKind::Unreadable, fmt::format("couldn't read the release's programs ({})", ec.message()));
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(ErrorKind::Unreadable, unreadable(bin, ec.message()));
    const auto entry_name = it->path().filename();
    // The main program is added after the loop to keep it last.
    if (entry_name == name) continue;
    auto type = it->symlink_status(ec);
    if (ec) return fail(ErrorKind::Unreadable, unreadable(bin, ec.message()));
    // Other programs are updated only where the installation already has them; new ones aren't
    // added.
    if (fs::is_regular_file(type) && is_file_following(target_folder / entry_name))
      pairs.push_back({it->path(), target_folder / entry_name});
  }
  if (ec) return fail(ErrorKind::Unreadable, unreadable(bin, ec.message()));
  // Without a prefix the release's shared files are left out and just the programs are replaced.
  if (auto prefix = detect::prefix_with_share(name, target_folder))
    if (auto found = shared_files(root, *prefix, pairs); !found) return found;
  pairs.push_back({exe, target, true});

  // Looked at before any copy is made, because a file can't be renamed over a folder and the
  // commit would fail halfway.
  for (const auto& p : pairs)
    if (auto st = lstat_of(p.destination); st && S_ISDIR(st->st_mode))
      return fail(ErrorKind::Replace, fmt::format("couldn't replace {} (it's a folder)", shown(p.destination)));

  std::vector<Staged> staged;
  // All copies are made before the first rename, so a full disk or an unreadable source shows up
  // while the old installation is still whole.
  for (const auto& p : pairs) {
    auto temporary = stage(p);
    if (!temporary) {
      for (const auto& s : staged) remove_quietly(s.temporary);
      return Fail(std::move(temporary.error()));
    }
    staged.push_back({p, *temporary, std::nullopt, false});
  }
  return commit(staged, rename);
}

std::expected<void, Error> replace_standalone(const app::App& app, const fs::path& cache, const fs::path& archive,
                                              const fs::path& target) {
  // The process id keeps two updaters that run at once out of each other's folder.
  const auto staging = cache / fmt::format("{}.standalone.{}", app.id, ::getpid());
  // The steps run in a lambda so that each of its returns leads to the removal of staging below.
  auto result = [&]() -> std::expected<void, Error> {
    if (auto scanned = install::tree::prescan(archive); !scanned)
      return fail(ErrorKind::Unpack, std::move(scanned.error().text));
    {
      std::error_code ec;
      // A folder of this name can be left from an earlier process with the same id.
      fs::remove_all(staging, ec);
      fs::create_directories(staging, ec);
      if (ec) return fail(ErrorKind::Folder, fmt::format("couldn't create {} ({})", shown(staging), ec.message()));
    }
    if (auto unpacked = install::tree::unpack(archive, staging); !unpacked)
      return fail(ErrorKind::Unpack, std::move(unpacked.error().text));
    auto root = install::single_top_folder(staging);
    if (!root) return fail(ErrorKind::Unreadable, std::move(root.error().text));
    fs::path tree_root = *root;
    // A release with bin/<id> is used as it is; otherwise its loose files are arranged first.
    if (!is_file_following(tree_root / "bin" / app.id)) {
      fs::path tree;
      if (auto arranged = plain_files(app, staging, *root, tree); !arranged) return arranged;
      tree_root = tree;
    }
    return replace_from_tree(app, tree_root, target);
  }();
  remove_tree(staging);
  return result;
}

}  // namespace tovrin_update::self_update::replace
