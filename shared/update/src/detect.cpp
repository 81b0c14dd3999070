/*
 * Decides from the file system whether the running launcher may replace itself, and as what.
 * current resolves the executable and passes it to current_at, which turns away build trees, then
 * tries a macOS bundle, then a plain executable, and answers with a MacApp, a Standalone or none.
 * Before a plain executable is accepted, can_replace_share checks the shared data folders beside
 * it. Permissions are only probed, never changed, so the answer holds for the moment of the call.
 * The version lookup is separate and reads environment overrides first.
 */
#include "tovrin_update/self_update/detect.hpp"

#include <dirent.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include <tovrin_atomic/io.hpp>
#include <tovrin_json/json.hpp>

#include "text.hpp"
#include "tovrin_update/plist.hpp"

namespace tovrin_update::self_update {

platform::PackageKind package_kind(const Install& install) {
  using K = platform::PackageKind;
  // There is no catch-all overload, so a new alternative in Install fails to compile until it is
  // given a package kind here.
  struct Visitor {
    K operator()(const MacApp&) const { return K::Dmg; }
    K operator()(const MsiInstall&) const { return K::Msi; }
    K operator()(const PortableInstall&) const { return K::PortableZip; }
    K operator()(const AppImageInstall&) const { return K::AppImage; }
    K operator()(const PackageInstall& p) const { return p.kind; }
    K operator()(const FlatpakInstall&) const { return K::Flatpak; }
    K operator()(const Standalone&) const { return K::TarGz; }
  };
  return std::visit(Visitor{}, install);
}

}  // namespace tovrin_update::self_update

namespace tovrin_update::self_update::detect {
namespace {

namespace fs = std::filesystem;

// These bits lie above R_OK, W_OK and X_OK and so combine with them. Outside macOS, denied must
// translate both before calling access(), which doesn't know them.
constexpr int APPEND_OK = 0x2000;
constexpr int DELETE_OK = 0x1000;
constexpr std::size_t METADATA_MAX = 1'048'576;

bool regular_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool is_dir(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
std::optional<struct stat> stat_follow(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return st;
}
std::optional<struct stat> stat_link(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// Only a refusal counts as denied: missing rights or a read-only file system. Other failures, such
// as a path that doesn't exist, give false, so callers pass paths they have already found.
bool access_denied(const fs::path& p, int mode) {
  if (::access(p.c_str(), mode) == 0) return false;
  return errno == EPERM || errno == EACCES || errno == EROFS;
}

// macOS's extended rights, in POSIX terms elsewhere: adding to a folder needs write and search on
// it; deleting an item needs them on its folder.
bool denied(const fs::path& p, int mode) {
#ifdef __APPLE__
  return access_denied(p, mode);
#else
  // The parent is checked first and the bit then dropped. DELETE_OK | APPEND_OK on /a/b thus asks
  // for write and search on /a, then for the same on /a/b.
  if (mode & DELETE_OK) {
    if (p.has_parent_path() && access_denied(p.parent_path(), W_OK | X_OK)) return true;
    mode &= ~DELETE_OK;
  }
  if (mode & APPEND_OK) mode = (mode & ~APPEND_OK) | W_OK | X_OK;
  return access_denied(p, mode);
#endif
}

// Compares whole components, not characters: /usr/local/optional does not start with
// /usr/local/opt, though its text does.
bool starts_with_components(const fs::path& p, const fs::path& prefix) {
  auto a = p.begin();
  for (auto b = prefix.begin(); b != prefix.end(); ++b, ++a) {
    if (a == p.end() || *a != *b) return false;
  }
  return true;
}

// The dot must not come first, so "Tool.app" matches and a folder named just ".app" does not. Case
// matters.
bool has_app_extension(const fs::path& p) {
  const auto name = p.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && name.substr(dot + 1) == "app";
}

std::optional<std::string> bundle_identifier(const fs::path& bundle) {
  // A FIFO put in the bundle is refused, never waited on; a file past the cap is no property list.
  const auto bytes = tovrin_atomic::read_regular(bundle / "Contents" / "Info.plist",
                                                 tovrin_update::plist::MAX_INFO_PLIST_BYTES, tovrin_atomic::Links::Follow);
  if (!bytes) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::string> out;
  if (plist_get_node_type(root) == PLIST_DICT) {
    plist_t id = plist_dict_get_item(root, "CFBundleIdentifier");
    // The item belongs to the tree and goes with plist_free below; the string is a separate copy
    // that must be freed here.
    if (id && plist_get_node_type(id) == PLIST_STRING) {
      char* value = nullptr;
      plist_get_string_val(id, &value);
      if (value) {
        out = value;
        std::free(value);
      }
    }
  }
  plist_free(root);
  return out;
}

// The test runner's archive in `folder` lists `executable` as one of its binaries.
bool test_archive_lists(const fs::path& folder, const fs::path& executable) {
  // The metadata holds paths from the place where the archive was built. Each binary's path is cut
  // off at the recorded root and put under `folder` instead: with root /b/out, the entry
  // /b/out/debug/t1 looked up from /tmp/x becomes /tmp/x/debug/t1, which must equal the
  // executable.
  const auto bytes =
      tovrin_atomic::read_regular(folder / TEST_ARCHIVE_METADATA, METADATA_MAX, tovrin_atomic::Links::Refuse);
  if (!bytes) return false;
  auto json = tovrin_json::parse(*bytes);
  if (!json || !json->is_object()) return false;
  const auto meta = json->find("build-meta");
  if (meta == json->end() || !meta->is_object()) return false;
  const auto target = meta->find("target-directory");
  if (target == meta->end() || !target->is_string()) return false;
  fs::path root = target->get<std::string>();
  // The build directory, when given, takes the place of the target directory as the root to cut
  // off.
  if (auto build = meta->find("build-directory"); build != meta->end() && build->is_string())
    root = build->get<std::string>();
  const auto binaries = json->find("binaries");
  if (binaries == json->end() || !binaries->is_object()) return false;
  for (const auto& [name, entry] : binaries->items()) {
    if (!entry.is_object()) continue;
    const auto bin = entry.find("binary-path");
    if (bin == entry.end() || !bin->is_string()) continue;
    const fs::path path = bin->get<std::string>();
    if (!starts_with_components(path, root)) continue;
    fs::path rest;
    auto it = path.begin();
    // Cannot run past the end: the prefix test above proved that the path has at least as many
    // components as the root.
    for (auto r = root.begin(); r != root.end(); ++r) ++it;
    bool plain = true;
    for (; it != path.end(); ++it) {
      // A remainder with "." or ".." is skipped, so a match always lies below `folder` by its
      // plain components.
      if (*it == "." || *it == ".." || *it == "/" || it->empty()) {
        plain = false;
        break;
      }
      rest /= *it;
    }
    if (!plain || rest.empty()) continue;
    if (std::ranges::equal(folder / rest, executable)) return true;
  }
  return false;
}

// Looks in the executable's folder and each one above it, up to the root. A build information file
// is enough by itself; a profile folder also needs a CACHEDIR.TAG one or two levels higher, as in
// out/debug/build.ninja with out/CACHEDIR.TAG. This keeps an unrelated folder with a similar file
// from passing as a build tree.
bool development_build(const fs::path& executable) {
  for (fs::path d = executable.parent_path();; d = d.parent_path()) {
    if (regular_file(d / BUILD_INFO_FILE)) return true;
    if (d.has_parent_path() && d.parent_path() != d) {
      const auto parent = d.parent_path();
      const bool profile = regular_file(d / PROFILE_LOCK_FILE) ||
                           (is_dir(d / PROFILE_FINGERPRINT_FOLDER) && is_dir(d / "deps") && is_dir(d / "build"));
      if (profile) {
        if (regular_file(parent / "CACHEDIR.TAG")) return true;
        if (parent.has_parent_path() && parent.parent_path() != parent &&
            regular_file(parent.parent_path() / "CACHEDIR.TAG"))
          return true;
      }
    }
    if (test_archive_lists(d, executable)) return true;
    if (!d.has_parent_path() || d.parent_path() == d) return false;
  }
}

// Lists a folder within the budget; entries the listing can't report are skipped.
std::vector<fs::path> list(const fs::path& folder, std::size_t& budget) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // The budget belongs to the caller and is counted down, so several calls can share one limit. An
  // unreadable folder gives an empty list, not an error.
  for (; !ec && it != fs::directory_iterator() && budget > 0; it.increment(ec)) {
    out.push_back(it->path());
    --budget;
  }
  return out;
}

// Meant for folders with the sticky bit, where only the owner of the entry, the owner of the
// folder or root may rename or delete an entry. The caller tests that bit. The link itself is
// examined, not its target, since the link is what would be replaced; folders are never reported.
bool foreign_owned_file(const fs::path& entry, const struct stat& folder_st) {
  auto st = stat_link(entry);
  if (!st || S_ISDIR(st->st_mode)) return false;
  const auto me = ::geteuid();
  return st->st_uid != me && folder_st.st_uid != me && me != 0;
}

// Climbs from `p` until a folder exists: the place where the missing ones would have to be
// created. Reaching `stop_at` gives none, even when that folder exists.
std::optional<fs::path> nearest_existing_folder(fs::path p, const std::optional<fs::path>& stop_at = std::nullopt) {
  while (true) {
    if (stop_at && p == *stop_at) return std::nullopt;
    if (is_dir(p)) return p;
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    p = p.parent_path();
  }
}

std::optional<std::string> unicode_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v || !tovrin_i18n::utf8::valid(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

// "my-app" gives "MY_APP_PRETEND_VERSION". The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::string pretend_var(std::string_view app_id) {
  std::string out;
  for (char c : app_id) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out + "_PRETEND_VERSION";
}

// The shared variable is read only when the app's own is unset or not UTF-8. An app variable that
// is set but doesn't parse leads straight to the built-in version.
std::optional<version::Version> current_version(const app::App& app, std::string_view built_in) {
  auto value = unicode_env(pretend_var(app.id));
  if (!value) value = unicode_env("PALEVO_LAUNCHER_PRETEND_VERSION");
  if (value) {
    if (auto v = version::parse(*value)) return v;
  }
  return version::parse(built_in);
}

// For /usr/local/bin the answer is /usr/local, provided /usr/local/share/<id> is a folder.
std::optional<fs::path> prefix_with_share(std::string_view app_id, const fs::path& folder) {
  if (folder.filename() != "bin" || !folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
  const auto prefix = folder.parent_path();
  if (is_dir(prefix / "share" / std::string(app_id))) return prefix;
  return std::nullopt;
}

void walk_folders(const fs::path& root, std::vector<fs::path>& out) {
  std::size_t budget = SCAN_BUDGET;
  std::vector<fs::path> stack{root};
  std::set<fs::path> seen;
  while (!stack.empty()) {
    auto folder = std::move(stack.back());
    stack.pop_back();
    // Listed before the budget and repeat checks, so a folder that isn't descended into is still
    // reported to the caller.
    out.push_back(folder);
    if (budget == 0) continue;
    std::error_code ec;
    auto canonical = fs::canonical(folder, ec);
    // is_dir follows links, so a link to a parent folder would otherwise lead round in circles;
    // each real folder is opened once.
    if (ec || !seen.insert(canonical).second) continue;
    for (const auto& entry : list(folder, budget))
      if (is_dir(entry)) stack.push_back(entry);
  }
}

bool can_replace_share(const app::App& app, const fs::path& executable) {
  if (!executable.has_parent_path()) return true;
  const auto folder = executable.parent_path();
  const auto& id = app.id;
  // In a sticky folder, files of the app's own that belong to someone else can't be replaced. With
  // id "tool", "tool" and "tool-helper" count as its own, but "tool-1.2" doesn't because of the
  // dot.
  if (auto st = stat_follow(folder); st && (st->st_mode & S_ISVTX)) {
    std::size_t budget = SCAN_BUDGET;
    for (const auto& entry : list(folder, budget)) {
      const auto name = tovrin_i18n::utf8::lossy(entry.filename().native());
      const bool mine = name == id || (name.starts_with(id + "-") && name.find('.', id.size() + 1) == std::string::npos);
      if (mine && foreign_owned_file(entry, *st)) return false;
    }
  }
  const auto prefix = prefix_with_share(id, folder);
  // Without shared data beside the executable there is nothing more to check.
  if (!prefix) return true;
  const auto share = *prefix / "share";
  const auto bundle = app.bundle_id();
  std::vector<fs::path> folders;
  // An existing tree adds all the folders the walk finds; a missing one adds the nearest folder
  // above it, where it would be created.
  const auto add_tree = [&](const fs::path& p) {
    if (is_dir(p)) {
      walk_folders(p, folders);
    } else if (auto n = nearest_existing_folder(p)) {
      folders.push_back(*n);
    }
  };
  add_tree(share / id);
  add_tree(share / "doc" / id);
  const auto hicolor = share / "icons" / "hicolor";
  if (is_dir(hicolor)) {
    folders.push_back(hicolor);
    std::size_t budget = SCAN_BUDGET;
    for (const auto& size : list(hicolor, budget)) {
      const auto apps = size / "apps";
      // A size folder matters only if it already holds an icon named after the bundle or the id.
      // One match is enough, so its "apps" folder is added once.
      for (const auto& stem : {bundle, id}) {
        bool found = false;
        for (const char* ext : {".png", ".svg"})
          if (stat_link(apps / (stem + ext))) found = true;
        if (found) {
          folders.push_back(apps);
          break;
        }
      }
    }
  } else if (auto n = nearest_existing_folder(hicolor)) {
    folders.push_back(*n);
  }
  for (const char* sub : {"applications", "metainfo", "mime/packages"})
    if (auto n = nearest_existing_folder(share / sub)) folders.push_back(*n);
  // Stopping at `share` means a missing "pixmaps" adds no folder, unlike the three above.
  if (auto n = nearest_existing_folder(share / "pixmaps", share)) folders.push_back(*n);

  // Several missing trees often lead to the same parent; sorting brings the repeats together so
  // that each folder is checked once.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const auto& g : folders) {
    // Every folder must allow creating and removing entries; a sticky one must also hold no file
    // of the app's that another user owns.
    if (denied(g, W_OK | X_OK)) return false;
    auto st = stat_follow(g);
    if (!st || !(st->st_mode & S_ISVTX)) continue;
    std::size_t budget = SCAN_BUDGET;
    for (const auto& entry : list(g, budget)) {
      const auto name = tovrin_i18n::utf8::lossy(entry.filename().native());
      const bool mine = starts_with_components(entry, share / id) || starts_with_components(entry, share / "doc" / id) ||
                        name.starts_with(id) || name.starts_with(bundle + ".");
      if (mine && foreign_owned_file(entry, *st)) return false;
    }
  }
  return true;
}

std::optional<Install> current_at(const app::App& app, const fs::path& given, bool dev_override) {
  std::error_code ec;
  // Links are resolved first, so a link in /usr/local/bin that points into /usr/local/Cellar is
  // recognised below as managed. If that fails, the path is used as given.
  fs::path x = fs::canonical(given, ec);
  if (ec) x = given;

  if (!dev_override && development_build(x)) return std::nullopt;

  std::optional<fs::path> bundle;
  // Starts with the executable itself and takes the innermost ".app" on the way up.
  for (fs::path p = x;; p = p.parent_path()) {
    if (has_app_extension(p)) {
      bundle = p;
      break;
    }
    if (!p.has_parent_path() || p.parent_path() == p) break;
  }
  // The identifier must be this app's. An unreadable Info.plist gives none, which equals no
  // identifier, so such a bundle isn't accepted.
  if (bundle && bundle_identifier(*bundle) == app.bundle_id()) {
    MacApp result{*bundle};
    if (dev_override) return result;
    if (!bundle->has_parent_path() || bundle->parent_path() == *bundle) return result;
    // macOS may run a quarantined app from a temporary, read-only translocated path, and replacing
    // that copy would leave the user's own untouched.
    if (starts_with_components(*bundle, "/private/var/folders") &&
        std::any_of(bundle->begin(), bundle->end(), [](const fs::path& c) { return c == "AppTranslocation"; }))
      return std::nullopt;
    // Replacing the bundle needs room for a new entry in its parent, and the right to remove and
    // add to the bundle itself.
    if (denied(bundle->parent_path(), APPEND_OK)) return std::nullopt;
    if (denied(*bundle, DELETE_OK | APPEND_OK)) return std::nullopt;
    return result;
  }

  // Files under these folders belong to a package manager, which must do the updating. This
  // applies with `dev_override` too.
  for (const char* managed : {"/opt/homebrew", "/usr/local/Cellar", "/usr/local/Homebrew", "/usr/local/opt", "/opt/local", "/nix"})
    if (starts_with_components(x, managed)) return std::nullopt;
  // An executable inside some other app's bundle isn't treated as standalone, since replacing it
  // would alter that bundle.
  if (bundle) return std::nullopt;
  if (!regular_file(x)) return std::nullopt;
  Standalone result{x};
  if (dev_override) return result;
  if (x.has_parent_path()) {
    const auto folder = x.parent_path();
    if (denied(folder, W_OK | X_OK)) return std::nullopt;
    auto fst = stat_follow(folder);
    auto xst = stat_link(x);
    const auto me = ::geteuid();
    // The same sticky-folder rule as in foreign_owned_file, applied to the executable itself; root
    // is exempt.
    if (fst && xst && xst->st_uid != me && fst->st_uid != me && (fst->st_mode & S_ISVTX) && me != 0)
      return std::nullopt;
  }
  if (!can_replace_share(app, x)) return std::nullopt;
  return result;
}

std::optional<Install> current(const app::App& app) {
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  // Only the variable's presence counts, so even "0" turns the override on.
  return current_at(app, exe, std::getenv("TOVRIN_UPDATE_DEV") != nullptr);
}

// Repeats the whole detection, folder scans included, on every call; nothing is cached.
bool is_self_updating(const app::App& app) { return current(app).has_value(); }

}  // namespace tovrin_update::self_update::detect
