#pragma once
// The charmaps FreeType builds as it opens a face: each encoding record of the `cmap` table makes
// one, its subtable validated again for each record that names it.

#include "tables.hpp"

namespace tovrin_glyph_work::cost::charmaps {

// Whether building the face's charmaps costs FreeType no more than an open may: false once the
// records and the subtables they name come past it, or reading them takes more than `steps`.
bool build_within(Source& source, tables::Steps& steps);

}  // namespace tovrin_glyph_work::cost::charmaps
