#pragma once
// FreeType as every library here starts it: one library for each thread, and a face's tables read
// through the face's own stream for a measure of its loads.

#include <memory>

#include "tovrin_glyph_work/cost.hpp"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tovrin_glyph_work::freetype {

// This thread's FreeType library, started with its first use and done with the thread: a library is
// not to be used by two threads at once. Null when FreeType cannot start.
FT_LibraryRec_* thread_library();

// The tables of an open SFNT face, read through its stream (so a file's reads are those FreeType
// makes, under the same bounds). The face outlives the source.
std::unique_ptr<cost::Source> face_source(FT_FaceRec_* face);

}  // namespace tovrin_glyph_work::freetype
