#pragma once
// The font folders a fontconfig configuration names, read without the fontconfig library:
// "dir", "remap-dir" and "include" elements only, found by a small scanner.

#include "tovrin_font_catalog/env.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_catalog::fontconfig {

struct Element {
  std::string text;
  std::string name;
  std::string attrs;
};

std::vector<Element> elements(std::string_view text);

class Reader {
 public:
  explicit Reader(const env::FontEnv& env) : env(env) {}

  void file(const std::filesystem::path& path, unsigned depth);
  void include(const std::filesystem::path& path, unsigned depth);
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& file_dir, const Element& element,
                                               bool is_include) const;

  std::vector<std::filesystem::path> dirs;
  std::optional<std::filesystem::path> host_root;
  const env::FontEnv& env;
  std::set<std::filesystem::path> seen_files;
  std::set<std::filesystem::path> seen_dirs;
  std::uint64_t entry_budget = 16'384;
};

std::vector<std::filesystem::path> fontconfig_dirs(const env::FontEnv& env);

}  // namespace tovrin_font_catalog::fontconfig
