/*
 * Decides whether and where fonts can be added for the user, and guards the paths used there.
 * OsFontFolder::for_env picks the folder for the platform or returns a sentence saying why there
 * is none; inside a Flatpak it relies on flatpak_grants_fonts to read the granted permissions.
 * path_for defines where a file belongs, and owns checks a ledger entry against that same rule, so
 * the two must change together. refresh updates the font cache afterwards, and its failure is
 * never reported.
 */
#include "tovrin_font_store/os_fonts.hpp"

#include "source.hpp"
#include "tovrin_font_store/store.hpp"

#include "store_files.hpp"

#include <tovrin_font_catalog/env.hpp>
#include <tovrin_spawn/spawn.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>
#include <tovrin_utf8/text.hpp>


namespace tovrin_font_store::store::os_fonts {
namespace fs = std::filesystem;
using tovrin_font_catalog::env::FontEnv;
using tovrin_font_catalog::env::Platform;

namespace {

constexpr std::uint64_t MAX_FLATPAK_INFO_BYTES = 1'048'576;

std::optional<std::string> var(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset.
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool absolute(std::string_view text) { return text.starts_with('/'); }

// `path` lies at or below `folder`, whole components compared.
bool at_or_below(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (const auto& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    // Whole components must match, so /data/fonts2 is not below /data/fonts. Nothing is resolved
    // on disk.
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

}  // namespace

// Collects the grants from each filesystems= line, then looks for a writable one that covers the
// fonts folder. With data_home /home/u/.local/share, "filesystems=home:ro;xdg-data/fonts:create;"
// gives true: home covers the folder but is read-only, while the second entry names it and is
// writable.
bool flatpak_grants_fonts(std::string_view metadata, const fs::path& data_home, const std::optional<fs::path>& home) {
  const std::string text = tovrin_utf8::lossy(metadata, tovrin_utf8::Replacement::EachByte);
  std::vector<std::pair<std::string, bool>> granted;  // location, writable
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto newline = text.find('\n', start);
    const std::string_view line =
        std::string_view(text).substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    std::string trimmed = trim_white_space(line);
    if (trimmed.starts_with("filesystems=")) {
      std::string_view rest = std::string_view(trimmed).substr(12);
      std::size_t item_start = 0;
      while (item_start <= rest.size()) {
        const auto semicolon = rest.find(';', item_start);
        std::string item = trim_white_space(rest.substr(
            item_start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - item_start));
        // Moved on before the test for an empty item, whose continue would otherwise loop forever.
        // After the last item it becomes one past the size, which ends the loop.
        item_start = semicolon == std::string_view::npos ? rest.size() + 1 : semicolon + 1;
        if (item.empty()) continue;
        const bool negation = item.front() == '!';
        if (negation) item.erase(0, 1);
        std::string location = item;
        bool writable = true;
        // Only the suffix ro makes a grant read-only; rw, create or no suffix leave it writable.
        if (const auto colon = item.rfind(':'); colon != std::string::npos) {
          location = item.substr(0, colon);
          writable = item.substr(colon + 1) != "ro";
        }
        while (!location.empty() && location.back() == '/') location.pop_back();
        // A later entry replaces an earlier one for the same location, and one with an exclamation
        // mark just removes it. Locations are compared as text, so !home doesn't cancel ~/fonts.
        std::erase_if(granted, [&](const auto& g) { return g.first == location; });
        if (!negation && !location.empty()) granted.emplace_back(location, writable);
      }
    }
    if (newline == std::string::npos) break;
    start = newline + 1;
  }

  const fs::path fonts = data_home / "fonts";
  for (const auto& [location, writable] : granted) {
    if (!writable) continue;
    // Stays empty for a location not handled below, or for home when no home folder is known; such
    // a grant is ignored.
    std::optional<fs::path> folder;
    if (location == "xdg-data")
      folder = data_home;
    else if (location == "host")
      folder = fs::path("/");
    else if (location == "home")
      folder = home;
    else if (location.starts_with("xdg-data/"))
      folder = data_home / location.substr(9);
    else if (location.starts_with("~/")) {
      if (home) folder = *home / location.substr(2);
    } else if (absolute(location))
      folder = fs::path(location);
    if (folder && at_or_below(fonts, *folder)) return true;
  }
  return false;
}

// Returns either a usable folder or the reason why there is none, as text for the caller.
std::variant<OsFontFolder, std::string> OsFontFolder::for_env(const FontEnv& env) {
  constexpr const char* NO_HOME = "there is no home folder";
  switch (env.platform) {
    case Platform::MacOs:
      if (var("APP_SANDBOX_CONTAINER_ID"))
        return std::string("a sandboxed app (such as the Mac App Store build) can't add fonts to ~/Library/Fonts");
      if (env.home) return OsFontFolder{*env.home / "Library/Fonts", false, false, false};
      return std::string(NO_HOME);
    case Platform::Unix: {
      if (var("SNAP")) return std::string("the Snap build can't write the user font folder");
      if (env.sandbox_host) {
        std::optional<fs::path> data_home;
        // Inside the sandbox XDG_DATA_HOME points to the app's private data, so the host's value
        // is used instead. A relative value is ignored in favour of .local/share in the home
        // folder.
        if (auto host = var("HOST_XDG_DATA_HOME"); host && absolute(*host))
          data_home = fs::path(*host);
        else if (env.home)
          data_home = *env.home / ".local/share";
        else
          return std::string(NO_HOME);
        const fs::path info = (env.root.empty() ? fs::path("/") : env.root) / ".flatpak-info";
        const auto metadata = read_small_file(info, MAX_FLATPAK_INFO_BYTES, tovrin_atomic::Links::Follow);
        // Metadata that can't be read counts as no permission.
        if (!metadata || !flatpak_grants_fonts(*metadata, *data_home, env.home))
          return std::string(
              "the Flatpak has no write access to the user font folder (--filesystem=xdg-data/fonts:create)");
        return OsFontFolder{*data_home / "fonts/Tovrin", true, false, false};
      }
      auto data_home = env.data_home();
      if (!data_home) return std::string(NO_HOME);
      return OsFontFolder{*data_home / "fonts/Tovrin", true, true, false};
    }
    case Platform::Windows: {
      constexpr const char* NO_LOCAL = "there is no local app data folder";
      // Every path through this case ends in a refusal; the checks only decide which reason is
      // given.
      if (env.local_app_data) {
        if (!absolute(env.local_app_data->string())) return std::string(NO_LOCAL);
      } else if (!env.home || !absolute(env.home->string())) {
        return std::string(NO_LOCAL);
      }
      return std::string("the Windows font registry exists only on Windows");
    }
    case Platform::Haiku:
    case Platform::Other:
      break;
  }
  return std::string("this system has no user font folder the store can add to");
}

// With a subfolder of its own the result is path/dir/name. Otherwise the file lies among the
// user's other fonts and the prefix marks it: dir inter and name A.ttf give Tovrin-inter-A.ttf.
fs::path OsFontFolder::path_for(std::string_view dir, std::string_view name) const {
  if (own_subfolder) return path / dir / name;
  return path / fmt::format("Tovrin-{}-{}", dir, name);
}

// settle and remove_if_unchanged call this before they move or delete anything. The names are
// checked before they are joined, and the recorded path must equal the one path_for builds, so an
// edited ledger can't point them at another file.
bool OsFontFolder::owns(std::string_view dir, const LedgerFile& file) const {
  return file.mechanism == Mechanism::Copy && source::safe_dir(dir) && safe_file_name(file.store_file) &&
         file.path == path_for(dir, file.store_file) && no_links(file.path);
}

// True if given lies below path and no checked component is a link. Components that don't exist
// yet pass, as there is nothing to follow.
bool OsFontFolder::no_links(const fs::path& given) const {
  auto g = given.begin();
  for (const auto& part : path) {
    if (part.empty()) continue;
    if (g == given.end() || *g != part) return false;
    ++g;
  }
  std::vector<fs::path> rest;
  for (; g != given.end(); ++g) {
    const fs::path& part = *g;
    // Without this, a part such as .. could lead back out of the folder although the path starts
    // correctly.
    if (part.empty() || part == "." || part == ".." || part.has_root_path()) return false;
    rest.push_back(part);
  }
  if (rest.empty()) return false;
  std::vector<fs::path> checks;
  // The folder itself is checked only when it is the store's own; a shared font folder may be a
  // link set up by the user.
  if (own_subfolder) checks.push_back(path);
  fs::path step = path;
  for (const auto& part : rest) {
    step /= part;
    checks.push_back(step);
  }
  // For path /d/fonts/Tovrin and file inter/A.ttf this tests /d/fonts/Tovrin, then inter in it,
  // then A.ttf. Folders above path are not tested.
  for (const auto& p : checks) {
    struct ::stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
  }
  return true;
}

void OsFontFolder::refresh(const threads::Start& start) const {
  if (!run_fc_cache) return;
  // The parent is refreshed, for example fonts rather than fonts/Tovrin.
  fs::path target = path.parent_path();
  if (target.empty()) target = path;
  std::string program = fc_cache_program;
  try {
    // The task holds its own copies of the program and the folder, so it doesn't depend on this
    // object still existing when it runs.
    start("fc-cache", [program = std::move(program), target = target.string()] {
      // Started directly, never through a shell: the folder path is an argument, not a command.
      const tovrin_spawn::Spawn refresh{.program = program,
                                        .args = {target},
                                        .search_path = true,
                                        .in = tovrin_spawn::Stream::null(),
                                        .out = tovrin_spawn::Stream::null(),
                                        .err = tovrin_spawn::Stream::null()};
      // Waiting collects the finished child, which would otherwise remain as a zombie process; its
      // result is ignored.
      if (auto pid = tovrin_spawn::spawn(refresh)) tovrin_spawn::wait(*pid);
    });
  } catch (const std::system_error&) {
    // No thread: the folder refresh is advisory.
  }
}

}  // namespace tovrin_font_store::store::os_fonts
