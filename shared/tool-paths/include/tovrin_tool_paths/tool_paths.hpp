#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace tovrin_tool_paths {

// The macOS command-line tools the launcher and the self-update library run.
enum class Tool { Hdiutil, Ditto, Codesign, Spctl, Scutil, Open, Osascript, Lipo };

inline constexpr std::array<Tool, 8> ALL_TOOLS{Tool::Hdiutil, Tool::Ditto,  Tool::Codesign,  Tool::Spctl,
                                               Tool::Scutil,  Tool::Open,   Tool::Osascript, Tool::Lipo};

// The file name of a tool ("hdiutil", "ditto", ...).
std::string_view tool_name(Tool tool);

// The absolute path macOS keeps a tool at ("/usr/bin/hdiutil", "/usr/sbin/spctl", ...).
std::string_view system_path(Tool tool);

// One path per tool. Callers run tools only through this table, so that a build on Linux runs the
// project's stand-in program in place of the macOS tools.
class ToolPaths {
 public:
  // The paths macOS keeps its tools at.
  static ToolPaths system();
  // The stand-in's links in `folder`: folder/hdiutil, folder/ditto, ...
  static ToolPaths standins(const std::filesystem::path& folder);
  // The stand-in's links where the build (or the install) puts them.
  static ToolPaths standins();
  // system() on macOS, standins() elsewhere.
  static ToolPaths platform_default();

  const std::filesystem::path& path(Tool tool) const { return paths_[static_cast<std::size_t>(tool)]; }

 private:
  std::array<std::filesystem::path, ALL_TOOLS.size()> paths_;
};

// The folder of the stand-in links that standins() uses.
std::filesystem::path default_standins_dir();

}  // namespace tovrin_tool_paths
