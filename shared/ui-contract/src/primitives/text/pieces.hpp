#pragma once
// Small text primitives the run layout builds on: the pieces of a cut, the name of a path, rows
// placed for their alignment, and where a role's baseline lies.

#include <gui/shape.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/primitives/text/run.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::primitives::text {

// The start of every character of [start, end) of `text`, then `end`.
std::vector<std::size_t> char_positions(std::string_view text, std::size_t start, std::size_t end);
// The byte offset of character `index`; past the end, the text's length.
std::size_t byte_of_char(std::string_view text, std::size_t index);
// The number of characters (Unicode scalars) in the text.
std::size_t char_count(std::string_view text);

// A cut of [start, end) keeping n characters: head, ellipsis, tail, the empty ones left out; the
// head loses its trailing white space. `positions` are the range's character positions; n must be
// below their count.
Cut cut_pieces(std::string_view whole, std::span<const std::size_t> positions, std::size_t start, std::size_t end,
               Overflow kind, std::size_t n);

struct PathSplit {
  std::size_t name_start = 0;
  std::size_t name_end = 0;
  bool has_dir = false;
  std::size_t dir_end = 0;  // the separator before the name
  friend bool operator==(const PathSplit&, const PathSplit&) = default;
};
// Where the last component of a slash- or backslash-separated path lies.
PathSplit path_name(std::string_view text);

// The rows placed for start, centre or end alignment, mirrored for right-to-left text and snapped
// to whole pixels; a copy when anything moves, so other holders keep theirs.
std::shared_ptr<const gui::Galley> aligned_rows(std::shared_ptr<const gui::Galley> laid_out, Align align,
                                                bool rtl, float pixels_per_point);

// The baseline of a role's text centred on y.
float line_baseline(const gui::Context& ctx, const RunLook& look, TextRole role, float y);

}  // namespace tovrin_ui_contract::primitives::text
