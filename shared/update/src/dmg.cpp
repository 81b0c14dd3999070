/*
 * Installs an app bundle from a macOS disk image. install_dmg attaches the image at a mount folder
 * of its own, and copy_app copies the bundle into a staging folder beside the destination, checks
 * that copy, and has swap_into_place rename it into position. Success and failure after the attach
 * both leave through close_image. Sweeps along the way remove staging and mount folders whose
 * names carry the process id of an install that has ended. DISK_IMAGES serialises sweeping and
 * attaching, while MOUNTS_IN_USE tells the sweep which of this process's mounts are still live.
 */
#include "tovrin_update/install/dmg.hpp"

#include <fcntl.h>
#include <plist/plist.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>

#include <fmt/format.h>
#include <tovrin_atomic/core.hpp>
#include <tovrin_atomic/io.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_log/log.hpp>

#include "plist_node.hpp"
#include "text.hpp"
#include "tovrin_update/plist.hpp"
#include "tovrin_update/process.hpp"

namespace tovrin_update::install::macos {
namespace {

namespace fs = std::filesystem;
using Fail = std::unexpected<Error>;

Fail fail(ErrorKind kind, std::string sentence) { return Fail(Error(kind, std::move(sentence))); }
using tovrin_tool_paths::Tool;
constexpr std::string_view DMG_TARGET = "tovrin_update::install::macos";

// One image attaches at a time in the whole process, and stale mount folders are cleared under it.
std::mutex DISK_IMAGES;

// The mount folders this process's installs are using right now.
std::mutex MOUNTS_MUTEX;
// Read and changed under MOUNTS_MUTEX. The order has no meaning, since ~InUse fills a gap with the
// last entry.
std::vector<fs::path> MOUNTS_IN_USE;

// Registers a mount folder for the lifetime of the object, so that clear_mounts passes over it
// while the install is going on, whichever way install_dmg returns.
class InUse {
 public:
  explicit InUse(fs::path mount) : mount_(std::move(mount)) {
    std::lock_guard lock(MOUNTS_MUTEX);
    MOUNTS_IN_USE.push_back(mount_);
  }
  ~InUse() {
    std::lock_guard lock(MOUNTS_MUTEX);
    auto it = std::find(MOUNTS_IN_USE.begin(), MOUNTS_IN_USE.end(), mount_);
    if (it == MOUNTS_IN_USE.end()) return;
    *it = std::move(MOUNTS_IN_USE.back());
    MOUNTS_IN_USE.pop_back();
  }
  // A copy would unregister the same mount a second time.
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;

 private:
  fs::path mount_;
};

std::string shown(const fs::path& p) { return tovrin_i18n::utf8::lossy(p.native()); }

// Frees the whole tree from its root. Nodes fetched from the tree are borrowed, so they must not
// be freed on their own or used after the root is gone.
struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Input that can't be parsed leaves the root null and gives an empty Plist, so callers test the
// result before use.
Plist parse_plist(const std::string& bytes) {
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  return Plist(root);
}

// Resolves links where it can and falls back to the path as given, for instance when it doesn't
// exist.
fs::path canonical_or(const fs::path& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  return ec ? p : c;
}

// Looks at the entry without following it: a link to a folder gives false, and so does a missing
// path.
bool is_folder_itself(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// One attached image as hdiutil lists it. An image can be attached with no mount, and that is the
// state detach_unmounted looks for.
struct Attachment {
  fs::path image;
  std::optional<fs::path> mount;
  std::string device;
};

// None means hdiutil itself failed, with its words put in `error` when the caller asks for them.
// Output that isn't the expected property list gives an empty or shorter list instead.
std::optional<std::vector<Attachment>> attachments(const tovrin_tool_paths::ToolPaths& tools,
                                                   std::string* error = nullptr) {
  auto out = process::run(tools.path(Tool::Hdiutil).string(), {"info", "-plist"}, std::chrono::seconds(30));
  if (!out) {
    if (error) *error = std::move(out.error().text);
    return std::nullopt;
  }
  auto root = parse_plist(*out);
  std::vector<Attachment> list;
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return list;
  plist_t images = plist_dict_get_item(root.get(), "images");
  if (!images || plist_get_node_type(images) != PLIST_ARRAY) return list;
  for (std::uint32_t i = 0; i < plist_array_get_size(images); ++i) {
    plist_t image = plist_array_get_item(images, i);
    if (plist_get_node_type(image) != PLIST_DICT) continue;
    Attachment a;
    a.image = plist::string_item(image, "image-path").value_or("");
    plist_t entities = plist_dict_get_item(image, "system-entities");
    // An image without an entity list is left out altogether, as it has neither a device nor a
    // mount to report.
    if (!entities || plist_get_node_type(entities) != PLIST_ARRAY) continue;
    for (std::uint32_t j = 0; j < plist_array_get_size(entities); ++j) {
      plist_t e = plist_array_get_item(entities, j);
      if (plist_get_node_type(e) != PLIST_DICT) continue;
      // The last mount point among the entities wins, but the first non-empty device does.
      // Entities /dev/disk4 and then /dev/disk4s1 mounted at M give device /dev/disk4 and mount M.
      if (auto m = plist::string_item(e, "mount-point")) a.mount = fs::path(*m);
      if (a.device.empty()) a.device = plist::string_item(e, "dev-entry").value_or("");
    }
    list.push_back(std::move(a));
  }
  return list;
}

// Detaches only where something seems to be mounted. A path that is missing, is a link or isn't a
// folder counts as already detached, so this can be called again after a failed attach.
std::expected<void, Error> detach_with(const fs::path& mount, const Tools& tools) {
  struct stat st {};
  if (::lstat(mount.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  const auto parent = mount.parent_path();
  struct stat pst {};
  if (parent.empty() || ::lstat(parent.c_str(), &pst) != 0) return {};
  // A mounted volume has another device number than the folder above it, which settles the
  // question without running hdiutil. The slower listing is asked only when the two numbers are
  // equal.
  if (st.st_dev == pst.st_dev && !attached_at(mount, tools.paths)) return {};
  return detach(mount, tools.paths);
}

// Takes bare digits: no sign, no spaces, no empty text.
std::optional<std::uint32_t> decimal_u32(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v never exceeds 32 bits before the next multiplication and the
    // 64-bit sum can't overflow. 4294967295 passes and 4294967296 gives none.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Empty text passes, so callers check the length themselves. The cast matters because isalnum is
// undefined for negative char values.
bool letters_and_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// ".palevo-launcher-staging-{pid}-" and 6 letters or digits: the process id of the install that made it.
std::optional<std::uint32_t> staging_pid(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  // For "412-a1B2c3" the dash is at 3 and 10 - 3 - 1 leaves 6 characters, so the result is 412. A
  // second dash would land in the suffix and fail the letters-and-digits test.
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || name.size() - dash - 1 != 6 || !letters_and_digits(name.substr(dash + 1)))
    return std::nullopt;
  return decimal_u32(name.substr(0, dash));
}

// None means ps failed, which callers must keep apart from a list that lacks a process. Lines that
// aren't a plain number are skipped.
std::optional<std::vector<std::uint32_t>> running_processes() {
  auto out = process::run("/bin/ps", {"-A", "-o", "pid="}, std::chrono::seconds(10));
  if (!out) return std::nullopt;
  std::vector<std::uint32_t> pids;
  for (auto line : text::lines(*out)) {
    if (auto pid = decimal_u32(text::trim(line))) pids.push_back(*pid);
  }
  return pids;
}

// The process ids that run, asked once and only when needed; none when they can't be listed.
class RunningSet {
 public:
  // True only when a list was obtained and the process isn't in it. If ps failed the answer is
  // false, so folders stay in place. An id that another process has since taken also counts as
  // running.
  bool ended(std::uint32_t pid) {
    if (!listed_) listed_ = running_processes();
    return *listed_ && std::find((*listed_)->begin(), (*listed_)->end(), pid) == (*listed_)->end();
  }

 private:
  // The outer optional says whether ps was asked, the inner one whether it answered. A failure is
  // therefore remembered too and ps isn't run again.
  std::optional<std::optional<std::vector<std::uint32_t>>> listed_;
};

// A staging folder of an older install: ".palevo-launcher-" and 6 letters or digits, holding only a
// bundle of the app, a day old.
bool left_by_old_install(const Bundle& app, const fs::path& path, std::string_view name, std::int64_t now) {
  const auto prefix = fmt::format(".{}-", OWNER);
  // The exact length keeps newer names out: "staging-412-a1B2c3" and "backup-a1B2c3" after the
  // prefix are both longer than 6 and contain dashes.
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 6 || !letters_and_digits(name.substr(prefix.size())))
    return false;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec || it == fs::directory_iterator()) return false;
  // Copied before the iterator moves on, because the entry it refers to changes with the
  // increment.
  const auto only = it->path();
  it.increment(ec);
  // A second entry means the folder holds something besides the bundle, so it is left alone.
  if (ec || it != fs::directory_iterator()) return false;
  const auto bundle_name = only.filename().string();
  const bool a_bundle = std::any_of(app.names.begin(), app.names.end(),
                                    [&](const std::string& n) { return bundle_name == fmt::format("{}.app", n); });
  if (!a_bundle || !is_folder_itself(only)) return false;
  struct stat st {};
  // Starts as an error so that a failing lstat reaches old_enough as an unreadable time and not as
  // time zero.
  std::expected<std::int64_t, std::string> modified = std::unexpected(std::string("unreadable"));
  if (::lstat(path.c_str(), &st) == 0) modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return old_enough(modified, now);
}

// Staging folders of installs that ended partway; never fails the install.
void clear_staging(const Bundle& app, const fs::path& folder) {
  const auto now = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
  const auto prefix = fmt::format(".{}-staging-", OWNER);
  const auto marker = fmt::format(".{}-staging", OWNER);
  RunningSet running;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // is_directory follows links, so the second test is what keeps a link to a folder from being
    // treated as a staging folder.
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    const auto name = it->path().filename().string();
    if (left_by_old_install(app, it->path(), name, now)) {
      std::error_code rm;
      fs::remove_all(it->path(), rm);
      if (!rm)
        tovrin_log::info(DMG_TARGET, "removed {}, left by an install that ended partway", shown(it->path()));
      else if (fs::exists(fs::symlink_status(it->path())))
        tovrin_log::warn(DMG_TARGET, "couldn't remove {}, left by an install that ended partway ({})", shown(it->path()),
                         rm.message());
      continue;
    }
    const auto pid = staging_pid(name, prefix);
    // This process's own id is skipped, since another install here may be using that folder. ended
    // comes last, so ps runs only once a name has matched.
    if (!pid || *pid == static_cast<std::uint32_t>(::getpid()) || !running.ended(*pid)) continue;
    std::error_code rm;
    // The marker shows that copy_app made the folder, and only then is it removed with its
    // contents. Without it the plain remove below succeeds only on an empty folder, such as one
    // left between mkdir and the marker.
    if (fs::is_regular_file(fs::symlink_status(it->path() / marker))) {
      fs::remove_all(it->path(), rm);
      if (rm) {
        tovrin_log::warn(DMG_TARGET, "couldn't remove {}, left by an install that ended partway ({})", shown(it->path()),
                         rm.message());
        continue;
      }
    } else if (!fs::remove(it->path(), rm) || rm) {
      continue;
    }
    tovrin_log::info(DMG_TARGET, "removed {}, left by an install that ended partway", shown(it->path()));
  }
}

// Mount folders of installs that ended partway; never fails the install.
void clear_mounts(const Bundle& app, const fs::path& cache, const Detach& detach_image) {
  std::error_code ec;
  fs::directory_iterator it(cache, ec);
  if (ec) return;
  std::vector<fs::path> in_use;
  {
    std::lock_guard lock(MOUNTS_MUTEX);
    // Copied so that MOUNTS_MUTEX isn't held during the slow detach calls below, which would block
    // other installs from registering.
    in_use = MOUNTS_IN_USE;
  }
  const auto prefix = fmt::format("mount-{}-", app.id);
  RunningSet running;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const auto name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    // What follows the prefix must be a process id, a dash and digits, as in "412-1700000000".
    // This is the name install_dmg builds, and the two must change together.
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) continue;
    const auto pid = decimal_u32(rest.substr(0, dash));
    const auto time = rest.substr(dash + 1);
    if (!pid || time.empty() || !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // A folder of this process that isn't registered belongs to an install that has already
    // returned, so it can be cleared without asking ps.
    if (*pid == static_cast<std::uint32_t>(::getpid())) {
      if (std::find(in_use.begin(), in_use.end(), it->path()) != in_use.end()) continue;
    } else if (!running.ended(*pid)) {
      continue;
    }
    auto cleared = detach_image(it->path());
    std::error_code rm;
    // Not recursive on purpose of order: the detach comes first, and a folder that still shows a
    // volume's files is not empty, so the remove fails instead of reaching into the volume.
    if (cleared && (!fs::remove(it->path(), rm) || rm))
      cleared = fail(ErrorKind::Detach, rm ? rm.message() : std::string("it isn't empty"));
    if (cleared)
      tovrin_log::info(DMG_TARGET, "removed {}, left by an install that ended partway", shown(it->path()));
    else
      tovrin_log::warn(DMG_TARGET, "couldn't clear {}, left by an install that ended partway ({})", shown(it->path()),
                       cleared.error().text);
  }
}

// A new folder in `parent`: the prefix and six random letters and digits, drawn again while taken.
std::expected<fs::path, std::error_code> fresh_folder(const fs::path& parent, std::string_view prefix) {
  // mkdir both tests and claims the name in one step, so two installs can't end up with the same
  // folder. Only a taken name leads to another draw; other errors end the loop.
  for (;;) {
    const fs::path folder = parent / fmt::format("{}{}", prefix, tovrin_atomic::core::random_letters());
    if (::mkdir(folder.c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) return std::unexpected(std::error_code(errno, std::system_category()));
  }
}

// A rename supplied in `tools` has to keep the system call's contract, 0 on success and errno set
// on failure, because swap_into_place reads errno right after it.
int rename_with(const Tools& tools, const fs::path& from, const fs::path& to, unsigned flags) {
  return tools.rename ? tools.rename(from, to, flags) : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// Copies the app's bundle from the attached image at `mount` into place; the installed bundle's path.
Outcome copy_app(const Request& request, const fs::path& mount, const Reporter& reporter, const Tools& tools) {
  const Bundle& app = request.app;
  std::optional<fs::path> source;
  // The order of app.names decides when the image holds several matching bundles. A link with a
  // matching name is passed over.
  for (const auto& name : app.names) {
    const auto candidate = mount / fmt::format("{}.app", name);
    if (is_folder_itself(candidate)) {
      source = candidate;
      break;
    }
  }
  if (!source) return fail(ErrorKind::NoApp, "the disk image does not contain an app directory");
  if (!read_bundle(app, *source)) return fail(ErrorKind::NoApp, "the disk image doesn't contain the app");

  // An explicit target wins, and its file name may differ from the bundle's. Otherwise Foo.app
  // from the image goes to Foo.app in request.folder.
  const fs::path destination = request.target ? *request.target : request.folder / source->filename();
  const fs::path destination_folder = destination.parent_path();
  const auto not_ours = [&] {
    return fail(ErrorKind::NotOurs,
                fmt::format("{} already exists and wasn't installed by Palevo Launcher", shown(destination)));
  };
  if (request.replace_approved) {
    // Approval covers one exact path and replaces the identity check below. The paths are compared
    // as written, without resolving links.
    if (destination.compare(*request.replace_approved) != 0) return not_ours();
  } else {
    struct stat st {};
    // Without approval a free destination passes, while an existing one must be a real bundle with
    // one of the app's identifiers. A link is refused even if it leads to such a bundle.
    if (::lstat(destination.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || !read_bundle(app, destination)))
      return not_ours();
  }
  clear_staging(app, destination_folder);

  // Made in the destination's own folder because a rename can't cross file systems. The process id
  // in the name is what staging_pid reads back in a later sweep.
  auto made = fresh_folder(destination_folder, fmt::format(".{}-staging-{}-", OWNER, ::getpid()));
  if (!made)
    return fail(ErrorKind::Folder, fmt::format("couldn't create a staging folder in {} ({})", shown(destination_folder),
                                               made.error().message()));
  const fs::path staging = *made;
  // Written before the copy starts, so that a folder abandoned halfway through the copy can be
  // recognised and removed by clear_staging.
  if (!std::ofstream(staging / fmt::format(".{}-staging", OWNER))) {
    const std::error_code why(errno, std::system_category());
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return fail(ErrorKind::Folder,
                fmt::format("couldn't create a staging folder in {} ({})", shown(destination_folder), why.message()));
  }
  const auto staged = staging / source->filename();

  // Run as a lambda so that its returns all pass through the removal of the staging folder below.
  auto outcome = [&]() -> Outcome {
    if (!tovrin_i18n::utf8::valid(source->native()) || !tovrin_i18n::utf8::valid(staged.native()))
      return fail(ErrorKind::UnusualPath, "unusual characters in a path");
    auto copied = process::run(tools.paths.path(Tool::Ditto).string(),
                               {"--norsrc", "--noextattr", "--noacl", source->string(), staged.string()},
                               std::chrono::seconds(600));
    if (!copied) return fail(ErrorKind::Copy, fmt::format("couldn't copy the app: {}", copied.error().text));
    if (!is_folder_itself(staged)) return fail(ErrorKind::Copy, "the copied app is not an app directory");
    auto read = read_bundle(app, staged);
    if (!read) return fail(ErrorKind::Copy, "the copied app is incomplete");
    if (!request.team)
      return fail(ErrorKind::Unverified, "no macOS signing team was supplied, so the app wasn't installed");
    // The staged copy is checked rather than the bundle in the image, as it is the very folder
    // that swap_into_place moves afterwards.
    if (auto checked = verify(*request.team, app.identifiers, staged, tools.run, tools.paths,
                              reporter.stop ? &reporter : nullptr);
        !checked)
      return fail(checked.error().kind == CheckKind::Cancelled ? ErrorKind::Cancelled : ErrorKind::Unverified,
                  std::move(checked.error().text));
    if (request.version) {
      // A missing or unparsable version becomes none, which version_accepted refuses. Without a
      // requested version the check is skipped.
      const auto have = read->version ? version::parse(*read->version) : std::nullopt;
      if (!version_accepted(have, *request.version))
        return fail(ErrorKind::WrongVersion, fmt::format("the app inside isn't version {}, so it wasn't installed",
                                                         request.version->to_string()));
    }
    if (auto swapped = swap_into_place(staged, destination, tools); !swapped) return Fail(std::move(swapped.error()));
    return shown(destination);
  }();

  std::error_code ec;
  // Also picks up an old copy that swap_into_place exchanged into the staging folder but couldn't
  // remove.
  fs::remove_all(staging, ec);
  // A failed clean-up doesn't undo an install that succeeded. It is logged, and it is added to the
  // sentence only when the install failed anyway.
  if (ec) {
    tovrin_log::warn(DMG_TARGET, "couldn't remove the staging folder {} ({})", shown(staging), ec.message());
    if (!outcome)
      return fail(outcome.error().kind, fmt::format("{}; couldn't remove the partial copy at {} ({})",
                                                    outcome.error().text, shown(staging), ec.message()));
  }
  return outcome;
}

}  // namespace

// Both sides are resolved first, so a path through a link matches the one hdiutil reports. False
// also covers a list that couldn't be read.
bool attached_at(const fs::path& mount, const tovrin_tool_paths::ToolPaths& tools) {
  auto list = attachments(tools);
  if (!list) return false;
  const auto wanted = canonical_or(mount);
  for (const auto& a : *list)
    if (a.mount && canonical_or(*a.mount) == wanted) return true;
  return false;
}

// Detaches an image that is attached but mounted nowhere, a state that detach_with can't find
// through the mount folder.
std::expected<void, Error> detach_unmounted(const fs::path& image, const tovrin_tool_paths::ToolPaths& tools) {
  auto busy = process::running(image);
  if (!busy)
    return fail(ErrorKind::Detach,
                fmt::format("couldn't check for a running attach of the image ({})", busy.error().text));
  // With an attach of this image still running, nothing is touched and the result is success.
  if (*busy) return {};
  std::string error;
  auto list = attachments(tools, &error);
  if (!list) return fail(ErrorKind::Detach, std::move(error));
  const auto canonical = canonical_or(image);
  for (const auto& a : *list) {
    // A mounted image may be in use elsewhere and is left alone. Without a device there is nothing
    // to hand to hdiutil.
    if (a.mount || a.device.empty()) continue;
    // The listed path may be the one given or the resolved one, so either form counts as a match.
    if (a.image != image && a.image != canonical) continue;
    auto done = process::run(tools.path(Tool::Hdiutil).string(), {"detach", a.device, "-force", "-quiet"},
                             std::chrono::seconds(60));
    if (!done) return fail(ErrorKind::Detach, std::move(done.error().text));
  }
  return {};
}

std::optional<BundleFacts> read_bundle(const Bundle& app, const fs::path& path) {
  // A FIFO put in the bundle would hold the read.
  auto bytes =
      tovrin_atomic::read_regular(path / "Contents" / "Info.plist", plist::MAX_INFO_PLIST_BYTES, tovrin_atomic::Links::Follow);
  if (!bytes) return std::nullopt;
  const auto dict = plist::read_dictionary(*bytes);
  if (!dict) return std::nullopt;
  // Gives a pointer into `dict`, valid as long as that is, or null both for a missing key and for
  // a key without a text value.
  const auto text = [&](const std::string& key) -> const std::optional<std::string>* {
    const auto it = dict->find(key);
    return it != dict->end() && it->second ? &it->second : nullptr;
  };
  const auto* identifier = text("CFBundleIdentifier");
  if (!identifier ||
      std::find(app.identifiers.begin(), app.identifiers.end(), **identifier) == app.identifiers.end())
    return std::nullopt;
  const std::optional<std::string>* version = nullptr;
  // The app's own "{name}Version" keys come before the two standard ones. A bundle with none of
  // them is still accepted, with no version in its facts.
  for (const auto& name : app.names)
    if ((version = text(fmt::format("{}Version", name)))) break;
  if (!version) version = text("CFBundleShortVersionString");
  if (!version) version = text("CFBundleVersion");
  return BundleFacts{path, version ? *version : std::nullopt};
}

// The three numbers must be equal, and a pre-release tag may be absent from the bundle but not
// different. For 2.1.0-beta.1, both 2.1.0 and 2.1.0-beta.1 pass and 2.1.0-beta.2 doesn't; for
// 2.1.0, a bundle at 2.1.0-beta.1 fails.
bool version_accepted(const std::optional<version::Version>& bundle, const version::Version& expected) {
  return bundle && bundle->major == expected.major && bundle->minor == expected.minor &&
         bundle->patch == expected.patch && (bundle->pre.empty() || bundle->pre == expected.pre);
}

// `staged` and `destination` must be on one file system. On failure the old copy is still at the
// destination, or the error names where it was kept.
std::expected<void, Error> swap_into_place(const fs::path& staged, const fs::path& destination, const Tools& tools) {
  const auto move = [&](const fs::path& from, const fs::path& to, unsigned flags) {
    return rename_with(tools, from, to, flags) == 0 ? std::error_code() : std::error_code(errno, std::system_category());
  };
  std::error_code ec;
  if (!fs::exists(destination, ec)) {
    ec = move(staged, destination, 0);
    if (ec) return fail(ErrorKind::Replace, fmt::format("couldn't put the new copy in place ({})", ec.message()));
    return {};
  }
  // Exchanged in one step where the file system can, so that the old copy is never missing.
  if (!move(staged, destination, RENAME_EXCHANGE)) {
    // After the exchange the staged path holds the old copy, so this deletes the old one and not
    // the new.
    fs::remove_all(staged, ec);
    return {};
  }
  const auto parent = destination.parent_path();
  if (parent.empty()) return fail(ErrorKind::Replace, "the installed app has no parent folder");
  // Reached when the exchange failed for whatever reason. The backup sits in the same parent so
  // that both moves remain plain renames.
  const auto backup = fresh_folder(parent, fmt::format(".{}-backup-", OWNER));
  if (!backup)
    return fail(ErrorKind::Folder,
                fmt::format("couldn't create a backup folder in {} ({})", shown(parent), backup.error().message()));
  const auto old = *backup / "old";
  // From here until the next move succeeds nothing is at the destination, which is why a failure
  // there has to bring the old copy back.
  ec = move(destination, old, 0);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(*backup, ignored);
    return fail(ErrorKind::Replace, fmt::format("couldn't move the old copy aside ({})", ec.message()));
  }
  ec = move(staged, destination, 0);
  if (!ec) {
    std::error_code ignored;
    fs::remove_all(*backup, ignored);
    return {};
  }
  const auto back = move(old, destination, 0);
  if (!back) {
    std::error_code ignored;
    // Not recursive: the backup folder is empty once the old copy has moved out.
    fs::remove(*backup, ignored);
    return fail(ErrorKind::Replace, fmt::format("couldn't put the new copy in place ({})", ec.message()));
  }
  // The backup folder is kept because it now holds the sole old copy. Neither test in
  // clear_staging matches its name, so later installs leave it there too.
  return fail(ErrorKind::Replace,
              fmt::format("couldn't put the new copy in place ({}); couldn't restore the old copy ({}); it was kept at {}",
                          ec.message(), back.message(), shown(old)));
}

Outcome install_dmg(const Request& request, const Reporter& reporter, const Tools& tools) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would give a negative number, whose minus sign clear_mounts wouldn't
  // accept as digits, so the value is held at 0 or above.
  const auto nanos = std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), 0);
  const auto mount = request.cache / fmt::format("mount-{}-{}-{}", request.app.id, ::getpid(), nanos);
  // Registered before the folder exists and before clear_mounts takes its copy of the list, so
  // this install's sweep doesn't remove its own mount. It lasts until after close_image.
  const InUse registered(mount);
  std::error_code ec;
  fs::create_directories(mount, ec);
  if (ec)
    return fail(ErrorKind::Folder,
                fmt::format("couldn't create a folder to open the disk image in ({})", ec.message()));
  if (!tovrin_i18n::utf8::valid(request.image.native()) || !tovrin_i18n::utf8::valid(mount.native())) {
    fs::remove(mount, ec);
    return fail(ErrorKind::UnusualPath, "unusual characters in the cache folder's path");
  }
  const Detach detach_image = [&](const fs::path& m) { return detach_with(m, tools); };
  std::expected<std::string, process::Error> attached;
  {
    // Held through the sweep, the attempts and the waits between them, but released before the
    // copy, so another install can attach while this one copies.
    std::lock_guard lock(DISK_IMAGES);
    clear_mounts(request.app, request.cache, detach_image);
    static constexpr std::array<int, 6> WAITS{1, 2, 4, 8, 16, 32};
    // Seven attempts at most: the six waits add up to 63 seconds, and the attempt numbered 6 ends
    // the loop without waiting. Before a wait, whatever the failed attach left behind is detached,
    // mounted or not.
    for (std::size_t attempt = 0;; ++attempt) {
      attached = process::run(tools.paths.path(Tool::Hdiutil).string(),
                              {"attach", "-nobrowse", "-readonly", "-noautoopen", "-noverify", "-mountpoint",
                               mount.string(), request.image.string()},
                              std::chrono::seconds(300));
      if (attached || attempt == WAITS.size()) break;
      (void)detach_image(mount);
      (void)detach_unmounted(request.image, tools.paths);
      tools.sleep(std::chrono::seconds(WAITS[attempt]));
    }
  }
  if (!attached) {
    auto sentence = fmt::format("couldn't open the disk image: {}", attached.error().text);
    // The last failed attempt skipped the clean-up inside the loop, so a device it left attached
    // without a mount is dealt with here.
    if (auto stray = detach_unmounted(request.image, tools.paths); !stray) {
      tovrin_log::warn(DMG_TARGET, "couldn't detach the disk image {} ({})", shown(request.image), stray.error().text);
      sentence = fmt::format("{}; the disk image may still be attached ({})", sentence, stray.error().text);
    }
    return close_image(fail(ErrorKind::Open, std::move(sentence)), mount, detach_image);
  }
  return close_image(copy_app(request, mount, reporter, tools), mount, detach_image);
}

}  // namespace tovrin_update::install::macos
