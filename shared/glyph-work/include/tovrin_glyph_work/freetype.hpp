#pragma once
// FreeType as every library here starts it: one library for each thread, and a face's tables read
// through the face's own stream for a measure of its loads.

#include <cstdint>
#include <memory>

#include "tovrin_glyph_work/cost.hpp"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

namespace tovrin_glyph_work::freetype {

// This thread's FreeType library, started with its first use and done with the thread: a library is
// not to be used by two threads at once. Null when FreeType cannot start.
FT_LibraryRec_* thread_library();

// The tables of an open SFNT face, read through its stream (so a file's reads are those FreeType
// makes, under the same bounds). The face outlives the source.
std::unique_ptr<cost::Source> face_source(FT_FaceRec_* face);

// The tables of face `index` of the font or collection FreeType would open from `stream`, read
// through it before FreeType opens the face, as FreeType finds them: a face that costs too much to
// open is then never opened. None when the stream holds no such face, or one FreeType converts
// before reading (WOFF). The stream outlives the source.
std::unique_ptr<cost::Source> stream_source(FT_StreamRec_* stream, std::uint32_t index);

}  // namespace tovrin_glyph_work::freetype
