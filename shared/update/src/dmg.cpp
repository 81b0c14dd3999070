#include "tovrin_update/install/dmg.hpp"

#include <fcntl.h>
#include <plist/plist.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "plist_node.hpp"
#include "text.hpp"
#include "tovrin_update/install.hpp"
#include "tovrin_update/process.hpp"

namespace tovrin_update::install::macos {
namespace {

namespace fs = std::filesystem;
using Fail = std::unexpected<Error>;

Fail fail(ErrorKind kind, std::string sentence) { return Fail(Error(kind, std::move(sentence))); }
using tovrin_tool_paths::Tool;
constexpr std::string_view DMG_TARGET = "tovrin_update::install::macos";

std::mutex DISK_IMAGES;

// The mount folders this process's installs are using right now.
std::mutex MOUNTS_MUTEX;
std::vector<fs::path> MOUNTS_IN_USE;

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
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;

 private:
  fs::path mount_;
};

std::string shown(const fs::path& p) { return tovrin_i18n::utf8::lossy(p.native()); }

std::string random6() {
  static constexpr std::string_view ALNUM = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, ALNUM.size() - 1);
  std::string s;
  for (int i = 0; i < 6; ++i) s += ALNUM[pick(rng)];
  return s;
}

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistFree>;

Plist parse_plist(const std::string& bytes) {
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  return Plist(root);
}

fs::path canonical_or(const fs::path& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  return ec ? p : c;
}

struct Attachment {
  fs::path image;
  std::optional<fs::path> mount;
  std::string device;
};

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
    if (!entities || plist_get_node_type(entities) != PLIST_ARRAY) continue;
    for (std::uint32_t j = 0; j < plist_array_get_size(entities); ++j) {
      plist_t e = plist_array_get_item(entities, j);
      if (plist_get_node_type(e) != PLIST_DICT) continue;
      if (auto m = plist::string_item(e, "mount-point")) a.mount = fs::path(*m);
      if (a.device.empty()) a.device = plist::string_item(e, "dev-entry").value_or("");
    }
    list.push_back(std::move(a));
  }
  return list;
}

std::expected<void, Error> detach_with(const fs::path& mount, const Tools& tools) {
  struct stat st {};
  if (::lstat(mount.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  const auto parent = mount.parent_path();
  struct stat pst {};
  if (parent.empty() || ::lstat(parent.c_str(), &pst) != 0) return {};
  if (st.st_dev == pst.st_dev && !attached_at(mount, tools.paths)) return {};
  return detach(mount, tools.paths);
}

bool clearable_staging(std::string_view name, std::string_view prefix, std::uint32_t& pid) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return false;
  std::uint64_t v = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > UINT32_MAX) return false;
  }
  for (char c : name.substr(dash + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  pid = static_cast<std::uint32_t>(v);
  return true;
}

std::optional<std::vector<std::uint32_t>> running_processes() {
  auto out = process::run("/bin/ps", {"-A", "-o", "pid="}, std::chrono::seconds(10));
  if (!out) return std::nullopt;
  std::vector<std::uint32_t> pids;
  for (auto line : text::lines(*out)) {
    line = text::trim(line);
    if (line.empty() || line.size() > 10) continue;
    std::uint64_t v = 0;
    bool ok = true;
    for (char c : line) ok = ok && c >= '0' && c <= '9', v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (ok && v <= UINT32_MAX) pids.push_back(static_cast<std::uint32_t>(v));
  }
  return pids;
}

// A staging folder of an older install: ".{id}-" and 6 letters or digits, holding only the bundle, a day old.
bool left_by_old_install(const app::App& app, const fs::path& path, std::string_view name, std::int64_t now) {
  const auto prefix = fmt::format(".{}-", app.id);
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
  for (char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec || it == fs::directory_iterator()) return false;
  const auto only = it->path();
  it.increment(ec);
  if (ec || it != fs::directory_iterator()) return false;
  if (only.filename() != fmt::format("{}.app", app.name) || !fs::is_directory(fs::symlink_status(only))) return false;
  struct stat st {};
  std::expected<std::int64_t, std::string> modified = std::unexpected(std::string("unreadable"));
  if (::lstat(path.c_str(), &st) == 0) modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return old_enough(modified, now);
}

// Staging folders of installs that ended partway; never fails the install.
void clear_staging(const app::App& app, const fs::path& folder) {
  const auto now = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
  const auto prefix = fmt::format(".{}-staging-", app.id);
  std::optional<std::optional<std::vector<std::uint32_t>>> running;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::uint32_t pid = 0;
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
    if (!clearable_staging(name, prefix, pid)) continue;
    if (pid == static_cast<std::uint32_t>(::getpid())) continue;
    if (!running) running = running_processes();
    if (!*running || std::find((*running)->begin(), (*running)->end(), pid) != (*running)->end()) continue;
    std::error_code rm;
    if (fs::is_regular_file(fs::symlink_status(it->path() / fmt::format(".{}-staging", app.id)))) {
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

std::optional<std::uint32_t> decimal_u32(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Mount folders of installs that ended partway; never fails the install.
void clear_mounts(const app::App& app, const fs::path& cache, const Tools& tools,
                  const Detach& detach_image) {
  std::error_code ec;
  fs::directory_iterator it(cache, ec);
  if (ec) return;
  std::vector<fs::path> in_use;
  {
    std::lock_guard lock(MOUNTS_MUTEX);
    in_use = MOUNTS_IN_USE;
  }
  const auto prefix = fmt::format("mount-{}-", app.id);
  std::optional<std::optional<std::vector<std::uint32_t>>> running;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const auto name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) continue;
    const auto pid = decimal_u32(rest.substr(0, dash));
    const auto time = rest.substr(dash + 1);
    if (!pid || time.empty() || !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (*pid == static_cast<std::uint32_t>(::getpid())) {
      if (std::find(in_use.begin(), in_use.end(), it->path()) != in_use.end()) continue;
    } else {
      if (!running) running = running_processes();
      if (!*running || std::find((*running)->begin(), (*running)->end(), *pid) != (*running)->end()) continue;
    }
    auto cleared = detach_image(it->path());
    std::error_code rm;
    if (cleared && (!fs::remove(it->path(), rm) || rm))
      cleared = fail(ErrorKind::Detach, rm ? rm.message() : std::string("it isn't empty"));
    if (cleared)
      tovrin_log::info(DMG_TARGET, "removed {}, left by an install that ended partway", shown(it->path()));
    else
      tovrin_log::warn(DMG_TARGET, "couldn't clear {}, left by an install that ended partway ({})", shown(it->path()),
                       cleared.error().text);
  }
  (void)tools;
}

bool version_matches(const version::Version& have, const version::Version& want) {
  return have.major == want.major && have.minor == want.minor && have.patch == want.patch &&
         (have.pre.empty() || have.pre == want.pre);
}

}  // namespace

bool attached_at(const fs::path& mount, const tovrin_tool_paths::ToolPaths& tools) {
  auto list = attachments(tools);
  if (!list) return false;
  const auto wanted = canonical_or(mount);
  for (const auto& a : *list)
    if (a.mount && canonical_or(*a.mount) == wanted) return true;
  return false;
}

std::expected<void, Error> detach_unmounted(const fs::path& image, const tovrin_tool_paths::ToolPaths& tools) {
  auto busy = process::running(image);
  if (!busy)
    return fail(ErrorKind::Detach,
                fmt::format("couldn't check for a running attach of the image ({})", busy.error().text));
  if (*busy) return {};
  std::string error;
  auto list = attachments(tools, &error);
  if (!list) return fail(ErrorKind::Detach, std::move(error));
  const auto canonical = canonical_or(image);
  for (const auto& a : *list) {
    if (a.mount || a.device.empty()) continue;
    if (a.image != image && a.image != canonical) continue;
    auto done = process::run(tools.path(Tool::Hdiutil).string(), {"detach", a.device, "-force", "-quiet"},
                             std::chrono::seconds(60));
    if (!done) return fail(ErrorKind::Detach, std::move(done.error().text));
  }
  return {};
}

std::optional<Installed> read_bundle(const app::App& app, const fs::path& bundle) {
  std::ifstream in(bundle / "Contents" / "Info.plist", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto root = parse_plist(bytes.str());
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  if (plist::string_item(root.get(), "CFBundleIdentifier") != app.bundle_id()) return std::nullopt;
  std::optional<std::string> text;
  for (const auto& key : {fmt::format("{}Version", app.name), std::string("CFBundleShortVersionString"),
                          std::string("CFBundleVersion")})
    if ((text = plist::string_item(root.get(), key.c_str()))) break;
  return Installed{shown(bundle), text ? version::parse(*text) : std::nullopt};
}

Outcome copy_app(const app::App& app, const fs::path& mount, const std::optional<Target>& target,
                 const std::optional<fs::path>& folder, bool force, const Signing& signing,
                 const Reporter& reporter, const Tools& tools) {
  const auto bundle_name = fmt::format("{}.app", app.name);
  const auto source = mount / bundle_name;
  if (!read_bundle(app, source)) return fail(ErrorKind::NoApp, "the disk image doesn't contain the app");

  fs::path destination_folder;
  fs::path destination;
  if (target && target->exact && target->path.has_parent_path()) {
    destination = target->path;
    destination_folder = target->path.parent_path();
  } else {
    if (folder) {
      destination_folder = *folder;
    } else {
      const fs::path probe = fmt::format("/Applications/.{}-write-test", app.id);
      if (std::ofstream(probe)) {
        std::error_code ec;
        fs::remove(probe, ec);
        destination_folder = "/Applications";
      } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return fail(ErrorKind::NoHome, "no home folder");
        destination_folder = fs::path(home) / "Applications";
        std::error_code ec;
        fs::create_directories(destination_folder, ec);
        if (ec)
          return fail(ErrorKind::Folder,
                      fmt::format("couldn't create {} ({})", shown(destination_folder), ec.message()));
      }
    }
    destination = destination_folder / bundle_name;
  }

  if (!force) {
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || !read_bundle(app, destination)))
      return fail(ErrorKind::NotOurs,
                  fmt::format("{} already exists and wasn't installed by Palevo Launcher", shown(destination)));
  }
  clear_staging(app, destination_folder);

  const auto staging = destination_folder / fmt::format(".{}-staging-{}-{}", app.id, ::getpid(), random6());
  {
    std::error_code ec;
    if (!fs::create_directory(staging, ec) || ec) {
      if (!ec) ec = std::make_error_code(std::errc::file_exists);
      return fail(ErrorKind::Folder,
                  fmt::format("couldn't create a staging folder in {} ({})", shown(destination_folder), ec.message()));
    }
    if (!std::ofstream(staging / fmt::format(".{}-staging", app.id))) {
      fs::remove_all(staging, ec);
      return fail(ErrorKind::Folder, fmt::format("couldn't create a staging folder in {} ({})",
                                                 shown(destination_folder), std::strerror(errno)));
    }
  }
  const auto staged = staging / bundle_name;

  auto outcome = [&]() -> Outcome {
    if (!tovrin_i18n::utf8::valid(source.native()) || !tovrin_i18n::utf8::valid(staged.native()))
      return fail(ErrorKind::UnusualPath, "unusual characters in a path");
    auto copied = process::run(tools.paths.path(Tool::Ditto).string(),
                               {"--norsrc", "--noextattr", "--noacl", source.string(), staged.string()},
                               std::chrono::seconds(600));
    if (!copied) return fail(ErrorKind::Copy, fmt::format("couldn't copy the app: {}", copied.error().text));
    auto read = read_bundle(app, staged);
    if (!read) return fail(ErrorKind::Copy, "the copied app is incomplete");
    if (signing.team) {
      auto checked = signature(staged, *signing.team, reporter, tools.paths.path(Tool::Codesign));
      if (std::holds_alternative<NotByTeam>(checked))
        return fail(ErrorKind::Unsigned, "the app isn't signed by its developer, so it wasn't installed");
      if (auto* i = std::get_if<Invalid>(&checked))
        return fail(ErrorKind::Signature, fmt::format("the app failed its signature check ({})", i->message));
      if (auto* f = std::get_if<Failed>(&checked))
        return fail(ErrorKind::Unchecked, fmt::format("the app's signature couldn't be checked ({})", f->message));
      if (std::holds_alternative<Cancelled>(checked)) return fail(ErrorKind::Cancelled, "cancelled");
    }
    if (signing.version && !(read->version && version_matches(*read->version, *signing.version)))
      return fail(ErrorKind::WrongVersion,
                  fmt::format("the app inside isn't version {}, so it wasn't installed", signing.version->to_string()));
    if (signing.refuse_while_running)
      if (auto free = install::not_running(app, process::running(destination)); !free)
        return fail(free.error().kind == install::ErrorKind::Running ? ErrorKind::Running : ErrorKind::RunningUnknown,
                    std::move(free.error().text));

    const auto move = [&](const fs::path& from, const fs::path& to, unsigned flags) {
      const int rc = tools.rename ? tools.rename(from, to, flags)
                                  : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
      return rc == 0 ? std::error_code() : std::error_code(errno, std::system_category());
    };
    std::error_code ec;
    if (!fs::exists(destination, ec)) {
      ec = move(staged, destination, 0);
      if (ec) return fail(ErrorKind::Replace, fmt::format("couldn't put the new copy in place ({})", ec.message()));
      return shown(destination);
    }
    // Exchange in one step where the file system can, so that the old copy is never missing.
    if (!move(staged, destination, RENAME_EXCHANGE)) {
      fs::remove_all(staged, ec);
      return shown(destination);
    }
    const auto parent = destination.parent_path();
    if (parent.empty()) return fail(ErrorKind::Replace, "the installed app has no parent folder");
    const auto backup = parent / fmt::format(".{}-backup-{}", app.id, random6());
    if (!fs::create_directory(backup, ec) || ec) {
      if (!ec) ec = std::make_error_code(std::errc::file_exists);
      return fail(ErrorKind::Folder,
                  fmt::format("couldn't create a backup folder in {} ({})", shown(parent), ec.message()));
    }
    const auto old = backup / "old";
    ec = move(destination, old, 0);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(backup, ignored);
      return fail(ErrorKind::Replace, fmt::format("couldn't move the old copy aside ({})", ec.message()));
    }
    ec = move(staged, destination, 0);
    if (!ec) {
      std::error_code ignored;
      fs::remove_all(backup, ignored);
      return shown(destination);
    }
    const auto back = move(old, destination, 0);
    if (!back) {
      std::error_code ignored;
      fs::remove(backup, ignored);
      return fail(ErrorKind::Replace, fmt::format("couldn't put the new copy in place ({})", ec.message()));
    }
    return fail(ErrorKind::Replace,
                fmt::format("couldn't put the new copy in place ({}); couldn't restore the old copy ({}); it was kept "
                            "at {}",
                            ec.message(), back.message(), shown(old)));
  }();

  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) {
    tovrin_log::warn(DMG_TARGET, "couldn't remove the staging folder {} ({})", shown(staging), ec.message());
    if (!outcome)
      return fail(outcome.error().kind, fmt::format("{}; couldn't remove the partial copy at {} ({})",
                                                    outcome.error().text, shown(staging), ec.message()));
  }
  return outcome;
}

Outcome install_dmg(const app::App& app, const fs::path& image, const std::optional<Target>& target,
                    const std::optional<fs::path>& folder, bool force, const paths::Paths& paths,
                    const Signing& signing, const Reporter& reporter, const Tools& tools) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), 0);
  const auto mount = paths.cache / fmt::format("mount-{}-{}-{}", app.id, ::getpid(), nanos);
  const InUse registered(mount);
  std::error_code ec;
  fs::create_directories(mount, ec);
  if (ec)
    return fail(ErrorKind::Folder,
                fmt::format("couldn't create a folder to open the disk image in ({})", ec.message()));
  if (!tovrin_i18n::utf8::valid(image.native()) || !tovrin_i18n::utf8::valid(mount.native())) {
    fs::remove(mount, ec);
    return fail(ErrorKind::UnusualPath, "unusual characters in the cache folder's path");
  }
  const Detach detach_image = [&](const fs::path& m) { return detach_with(m, tools); };
  std::expected<std::string, process::Error> attached;
  {
    std::lock_guard lock(DISK_IMAGES);
    clear_mounts(app, paths.cache, tools, detach_image);
    static constexpr std::array<int, 6> WAITS{1, 2, 4, 8, 16, 32};
    for (std::size_t attempt = 0;; ++attempt) {
      attached = process::run(tools.paths.path(Tool::Hdiutil).string(),
                              {"attach", "-nobrowse", "-readonly", "-noautoopen", "-noverify", "-mountpoint",
                               mount.string(), image.string()},
                              std::chrono::seconds(300));
      if (attached || attempt == WAITS.size()) break;
      (void)detach_image(mount);
      (void)detach_unmounted(image, tools.paths);
      tools.sleep(std::chrono::seconds(WAITS[attempt]));
    }
  }
  if (!attached) {
    auto sentence = fmt::format("couldn't open the disk image: {}", attached.error().text);
    if (auto stray = detach_unmounted(image, tools.paths); !stray) {
      tovrin_log::warn(DMG_TARGET, "couldn't detach the disk image {} ({})", shown(image), stray.error().text);
      sentence = fmt::format("{}; the disk image may still be attached ({})", sentence, stray.error().text);
    }
    return close_image(fail(ErrorKind::Open, std::move(sentence)), mount, detach_image);
  }
  return close_image(copy_app(app, mount, target, folder, force, signing, reporter, tools), mount, detach_image);
}

}  // namespace tovrin_update::install::macos
