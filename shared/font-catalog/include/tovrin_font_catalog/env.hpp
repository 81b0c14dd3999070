#pragma once
// Where the catalog looks for installed fonts: the environment that matters, the platform's
// font folders and the font store folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_catalog::env {

enum class Platform : std::uint8_t { MacOs = 0, Windows = 1, Unix = 2, Haiku = 3, Other = 4 };

// The platform this program is built for.
Platform build_platform();

struct FontEnv {
  std::filesystem::path root = "/";
  std::optional<std::filesystem::path> home;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> xdg_data_dirs;
  std::optional<std::string> xdg_config_home;
  std::optional<std::filesystem::path> fontconfig_file;
  std::optional<std::filesystem::path> windir;
  std::optional<std::filesystem::path> local_app_data;
  std::optional<std::filesystem::path> store_override;
  bool sandbox_host = false;
  Platform platform = Platform::Other;

  static FontEnv from_process();

  std::filesystem::path rooted(std::string_view text) const;
  std::optional<std::filesystem::path> config_home() const;
  std::optional<std::filesystem::path> data_home() const;
};

std::vector<std::filesystem::path> font_dirs(const FontEnv& env);
std::optional<std::filesystem::path> font_store_dir(const FontEnv& env);

// Drops later folders whose canonical path (lower-cased with `fold`) was met before.
std::vector<std::filesystem::path> dedup_dirs(std::vector<std::filesystem::path> dirs, bool fold);

// Full Unicode lower-casing of a path's text, invalid UTF-8 replaced.
std::string fold_case(std::string_view text);

}  // namespace tovrin_font_catalog::env
