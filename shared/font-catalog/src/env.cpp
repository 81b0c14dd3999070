/*
 * Works out which directories to search for fonts and where the font store lives, from a snapshot
 * of environment variables held in a FontEnv. Once the snapshot is taken, the functions here read
 * no environment variable themselves, so a hand-filled FontEnv gives the same answers as a real
 * process. System paths are re-based under root, while paths built from home or the other
 * variables are used as they stand. Candidates are gathered per platform in a fixed order and then
 * reduced so that each directory stays at its first place.
 */
#include "tovrin_font_catalog/env.hpp"

#include "fontconfig.hpp"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_catalog::env {
namespace fs = std::filesystem;
namespace {

// A variable set to an empty string counts as unset, so later code need only test whether the
// optional holds a value.
std::optional<std::string> var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

constexpr std::string_view ASSET_PREFIX = "com_apple_MobileAsset_Font";

// Appends the entries of folder whose names begin with ASSET_PREFIX. Directory iteration has no
// fixed order, so the matches are sorted before they are appended; what out already holds keeps
// its order. A folder that can't be opened adds nothing.
void asset_dirs(const fs::path& folder, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  std::vector<fs::path> found;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.size() >= ASSET_PREFIX.size() && name.compare(0, ASSET_PREFIX.size(), ASSET_PREFIX) == 0)
      found.push_back(folder / name);
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

// Haiku is tested ahead of __unix__, so a compiler that defines both still gets Haiku's
// directories.
Platform build_platform() {
#if defined(__APPLE__)
  return Platform::MacOs;
#elif defined(_WIN32)
  return Platform::Windows;
#elif defined(__HAIKU__)
  return Platform::Haiku;
#elif defined(__unix__)
  return Platform::Unix;
#else
  return Platform::Other;
#endif
}

FontEnv FontEnv::from_process() {
  FontEnv e;
  e.home = var("HOME");
  e.xdg_data_home = var("XDG_DATA_HOME");
  e.xdg_data_dirs = var("XDG_DATA_DIRS");
  e.xdg_config_home = var("XDG_CONFIG_HOME");
  e.fontconfig_file = var("FONTCONFIG_FILE");
  e.windir = var("WINDIR");
  e.local_app_data = var("LOCALAPPDATA");
  e.store_override = var("TOVRIN_FONT_STORE");
  e.platform = build_platform();
  return e;
}

// With root "/mnt", "/usr/../share" becomes "/mnt/usr/share": ".." is dropped, not resolved, so
// the text can't climb above root. Parts with a root must be skipped too, because appending an
// absolute path with /= would replace all that was built so far.
fs::path FontEnv::rooted(std::string_view text) const {
  fs::path out = root.empty() ? fs::path("/") : root;
  for (const auto& part : fs::path(text)) {
    if (part.empty() || part == "." || part == ".." || part == "/" || part.has_root_path()) continue;
    out /= part;
  }
  return out;
}

// A relative XDG value is ignored as if unset, and the directory under home is used instead.
// data_home follows the same rule.
std::optional<fs::path> FontEnv::config_home() const {
  if (xdg_config_home && xdg_config_home->starts_with('/')) return fs::path(*xdg_config_home);
  if (home) return *home / ".config";
  return std::nullopt;
}

std::optional<fs::path> FontEnv::data_home() const {
  if (xdg_data_home && xdg_data_home->starts_with('/')) return fs::path(*xdg_data_home);
  if (home) return *home / ".local/share";
  return std::nullopt;
}

std::string fold_case(std::string_view text) {
  // UTF-8 to UTF-16 with U+FFFD for invalid sequences, lower-cased with the root locale.
  std::u16string wide;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = tovrin_utf8::decode(text, i);
    i += d.length;
    const auto c = static_cast<UChar32>(d.value);
    // UTF-16 holds these as two units: U+10400 becomes D801 DC00.
    if (c > 0xFFFF) {
      wide += char16_t(U16_LEAD(c));
      wide += char16_t(U16_TRAIL(c));
    } else {
      wide += char16_t(c);
    }
  }
  UErrorCode err = U_ZERO_ERROR;
  // Lower-casing can lengthen text, hence the spare room. Should the buffer still be too small,
  // ICU reports a failure and the text is returned unfolded.
  std::u16string lower(wide.size() * 3 + 1, u'\0');
  std::int32_t len = u_strToLower(reinterpret_cast<UChar*>(lower.data()), std::int32_t(lower.size()),
                                  reinterpret_cast<const UChar*>(wide.data()), std::int32_t(wide.size()), "", &err);
  if (U_FAILURE(err)) return std::string(text);
  std::string out;
  for (std::int32_t k = 0; k < len;) {
    UChar32 c;
    U16_NEXT(lower.data(), k, len, c);
    tovrin_i18n::utf8::append(out, static_cast<char32_t>(c));
  }
  return out;
}

// Directories are compared by canonical path, so a symlink and its target count as one, but the
// path is returned as it was given. One that can't be resolved, such as a missing directory, is
// compared by its spelling and kept.
std::vector<fs::path> dedup_dirs(std::vector<fs::path> dirs, bool fold) {
  std::set<std::string> seen;
  std::vector<fs::path> out;
  for (auto& d : dirs) {
    std::error_code ec;
    fs::path canon = fs::canonical(d, ec);
    std::string key = ec ? d.string() : canon.string();
    if (fold) key = fold_case(key);
    if (seen.insert(std::move(key)).second) out.push_back(std::move(d));
  }
  return out;
}

std::vector<fs::path> font_dirs(const FontEnv& env) {
  std::vector<fs::path> dirs;
  switch (env.platform) {
    case Platform::MacOs:
      dirs.push_back(env.rooted("/System/Library/Fonts"));
      dirs.push_back(env.rooted("/Library/Fonts"));
      dirs.push_back(env.rooted("/Network/Library/Fonts"));
      if (env.home) dirs.push_back(*env.home / "Library/Fonts");
      dirs.push_back(env.rooted("/System/Library/Assets"));
      asset_dirs(env.rooted("/System/Library/AssetsV2"), dirs);
      asset_dirs(env.rooted("/System/Library/AssetsV2/PreinstalledAssetsV2/InstallWithOs"), dirs);
      break;
    case Platform::Windows:
      dirs.push_back((env.windir ? *env.windir : fs::path("C:\\Windows")) / "Fonts");
      if (env.local_app_data) dirs.push_back(*env.local_app_data / "Microsoft\\Windows\\Fonts");
      break;
    case Platform::Unix: {
      for (const char* d : {"/usr/share/fonts", "/usr/local/share/fonts", "/run/host/fonts", "/run/host/local-fonts",
                            "/run/host/user-fonts"})
        dirs.push_back(env.rooted(d));
      if (env.home) {
        // When XDG_DATA_HOME is unset, data_home() leads to this same directory again; dedup_dirs
        // drops the repeat.
        dirs.push_back(*env.home / ".local/share/fonts");
        dirs.push_back(*env.home / ".fonts");
      }
      if (auto data = env.data_home()) dirs.push_back(*data / "fonts");
      std::string list = env.xdg_data_dirs.value_or("/usr/local/share:/usr/share");
      std::size_t start = 0;
      // For "/a:/b" the pieces are "/a" and "/b". A trailing colon leaves start equal to the size,
      // which gives one last empty piece that is skipped below, as relative entries are.
      while (start <= list.size()) {
        std::size_t colon = list.find(':', start);
        std::string piece = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!piece.empty() && piece.front() == '/') dirs.push_back(env.rooted(piece) / "fonts");
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
      for (auto& d : fontconfig::fontconfig_dirs(env)) dirs.push_back(std::move(d));
      break;
    }
    case Platform::Haiku:
      dirs.push_back(env.rooted("/boot/system/data/fonts"));
      dirs.push_back(env.rooted("/boot/system/non-packaged/data/fonts"));
      if (env.home) {
        dirs.push_back(*env.home / "config/data/fonts");
        dirs.push_back(*env.home / "config/non-packaged/data/fonts");
      }
      break;
    case Platform::Other:
      break;
  }
  return dedup_dirs(std::move(dirs), env.platform == Platform::Windows);
}

// The override wins on every platform, even one with no default. An empty result means that the
// variable the default is built from was not set.
std::optional<fs::path> font_store_dir(const FontEnv& env) {
  if (env.store_override) return *env.store_override;
  switch (env.platform) {
    case Platform::MacOs:
      if (env.home) return *env.home / "Library/Application Support" / "Tovrin Fonts";
      return std::nullopt;
    case Platform::Windows:
      if (env.local_app_data) return *env.local_app_data / "Tovrin Fonts";
      return std::nullopt;
    case Platform::Unix:
    case Platform::Haiku:
      if (auto d = env.data_home()) return *d / "tovrin-fonts";
      return std::nullopt;
    case Platform::Other:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tovrin_font_catalog::env
