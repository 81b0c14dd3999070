#pragma once
// Glyph coverage tables: the code points a font has glyphs for, as ascending, non-overlapping
// inclusive ranges. Each range is a pair (gap, extent) of unsigned LEB128 numbers: it starts at
// cursor + gap and ends at start + extent; the cursor, 0 at first, moves to end + 1.

#include <cstdint>
#include <span>

namespace tovrin_fonts_build::coverage {

// Whether the table holds the code point. A table that is cut short or overflows 32 bits holds
// nothing from that point on. One forward pass, no allocation.
bool contains(std::span<const std::uint8_t> table, std::uint32_t code_point);

}  // namespace tovrin_fonts_build::coverage
