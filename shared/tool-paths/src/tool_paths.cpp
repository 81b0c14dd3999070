/*
 * Builds the table that gives each tool the program to run, either from fixed macOS locations or
 * from links in one folder. Both builders walk ALL_TOOLS and index by the enum's value, so the
 * enum has to count up from 0 without gaps and ALL_TOOLS has to name each tool once.
 */
#include "tovrin_tool_paths/tool_paths.hpp"

namespace tovrin_tool_paths {

std::string_view tool_name(Tool tool) {
  switch (tool) {
    case Tool::Hdiutil: return "hdiutil";
    case Tool::Ditto: return "ditto";
    case Tool::Codesign: return "codesign";
    case Tool::Spctl: return "spctl";
    case Tool::Scutil: return "scutil";
    case Tool::Open: return "open";
    case Tool::Osascript: return "osascript";
    case Tool::Lipo: return "lipo";
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new tool has no name.
  return "";
}

std::string_view system_path(Tool tool) {
  switch (tool) {
    case Tool::Hdiutil: return "/usr/bin/hdiutil";
    case Tool::Ditto: return "/usr/bin/ditto";
    case Tool::Codesign: return "/usr/bin/codesign";
    case Tool::Spctl: return "/usr/sbin/spctl";
    case Tool::Scutil: return "/usr/sbin/scutil";
    case Tool::Open: return "/usr/bin/open";
    case Tool::Osascript: return "/usr/bin/osascript";
    case Tool::Lipo: return "/usr/bin/lipo";
  }
  return "";
}

ToolPaths ToolPaths::system() {
  ToolPaths t;
  for (Tool tool : ALL_TOOLS) t.paths_[static_cast<std::size_t>(tool)] = std::filesystem::path(system_path(tool));
  return t;
}

ToolPaths ToolPaths::standins(const std::filesystem::path& folder) {
  ToolPaths t;
  for (Tool tool : ALL_TOOLS) t.paths_[static_cast<std::size_t>(tool)] = folder / tool_name(tool);
  return t;
}

ToolPaths ToolPaths::standins() { return standins(default_standins_dir()); }

ToolPaths ToolPaths::platform_default() {
#ifdef __APPLE__
  return system();
#else
  return standins();
#endif
}

// The macro must be defined when this is compiled.
std::filesystem::path default_standins_dir() { return TOVRIN_MACOS_STANDINS_DIR; }

}  // namespace tovrin_tool_paths
