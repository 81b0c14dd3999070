#pragma once
// The installed list: the catalog's scanned faces grouped into families with their styles.

#include <tovrin_font_catalog/scan.hpp>

#include <string>
#include <vector>

namespace tovrin_font_manager::installed {

using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

struct InstalledFamily {
  std::string name;  // as the family's first face spells it
  std::vector<FaceInfo> faces;
  Source source = Source::System;
};

// Families of the system's and the font store's faces, ordered by lower-cased name, system
// families before store families of the same name; faces upright before italic, then by weight
// and width, repeats of one face dropped.
std::vector<InstalledFamily> group(const std::vector<FaceInfo>& faces);

}  // namespace tovrin_font_manager::installed
