#pragma once
// How the details sheet names and places a family's index files: file labels, the axes an index
// file declares, and which file a previewed face belongs to.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_font_store/index.hpp>

#include "axes.hpp"

namespace tovrin_font_manager::panel::details {

// One variable file that gets axis sliders; `key` is its SHA-256 text.
struct FileAxes {
  std::string key;
  std::string label;
  std::vector<axes::FontAxis> axes;
  friend bool operator==(const FileAxes&, const FileAxes&) = default;
};

// "Variable 100–900", a weight name, with " Italic" for italic files; never translated.
std::string file_label(const tovrin_font_store::index::FontFile& file);
// Four printable ASCII bytes, not starting with a space, spaces only as trailing padding.
bool valid_tag(std::string_view tag);
// The file's usable axes, each defaulting to the file's own value.
std::vector<axes::FontAxis> index_axes(const tovrin_font_store::index::FontFile& file);
// The part of an index path after its last "/".
std::string_view file_name(std::string_view path);
// The index file a previewed face belongs to: by file name, then PostScript name, then weight;
// none when no test places it.
const tovrin_font_store::index::FontFile* owning_file(const std::vector<tovrin_font_store::index::FontFile>& files,
                                                      const tovrin_font_catalog::scan::FaceInfo& face);

}  // namespace tovrin_font_manager::panel::details
