#pragma once
// The user's system font folder, into which the store copies families for every application:
// which folder it is, where a copy lies, which files are the store's own, and the refresh after
// a change.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrin_font_store/threads.hpp"

namespace tovrin_font_catalog::env {
struct FontEnv;
}

namespace tovrin_font_store::store::os_fonts {

enum class Mechanism { Copy, Present };
enum class State { Adding, Active };

// One file of a family in the system font folder, as the record of copies keeps it.
struct LedgerFile {
  std::string store_file;
  std::filesystem::path path;
  std::string sha256;
  std::vector<std::string> postscript;
  Mechanism mechanism = Mechanism::Copy;
  State state = State::Active;
  std::optional<std::string> replacing;
  std::optional<std::string> registry;
  bool operator==(const LedgerFile&) const = default;
};

struct OsFontFolder {
  std::filesystem::path path;
  bool own_subfolder = false;
  bool run_fc_cache = false;
  bool broadcast_change = false;
  // The fontconfig cache tool `refresh` starts; looked up in PATH when it has no "/".
  std::string fc_cache_program = "fc-cache";

  // The folder of the user the environment describes, or why the store can't add fonts there.
  static std::variant<OsFontFolder, std::string> for_env(const tovrin_font_catalog::env::FontEnv& env);

  std::filesystem::path path_for(std::string_view dir, std::string_view name) const;
  bool owns(std::string_view dir, const LedgerFile& file) const;
  // Strictly below the folder through plain names, with no symbolic link on the way.
  bool no_links(const std::filesystem::path& path) const;
  // Tells the platform that fonts in the folder changed, on work `start` runs; returns at once.
  void refresh(const threads::Start& start) const;

  bool operator==(const OsFontFolder&) const = default;
};

// Whether the Flatpak metadata text grants writing to `data_home`/fonts.
bool flatpak_grants_fonts(std::string_view metadata, const std::filesystem::path& data_home,
                          const std::optional<std::filesystem::path>& home);

}  // namespace tovrin_font_store::store::os_fonts
