#pragma once
// Content keys for long texts: a number that stands for one content of a text, so that the layout
// cache finds the text's layout without hashing or comparing the text itself. Whoever keys a text
// takes a new key for any change of it; one key never stands for two contents.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "gui/text.hpp"

namespace gui {

// A key not handed out before in this process; never 0, which stands for no key.
std::uint64_t new_text_key();

// `layout_in_pieces` of `job` with `text`, borrowed, as its text: the job's own text is empty and its
// sections index into `text`. Found by the key, the text's length and the rest of the job; the text
// is copied only when it is laid out.
PiecewiseLayout layout_in_pieces_keyed(const Context& ctx, const LayoutJob& job, std::string_view text,
                                       std::uint64_t key, std::chrono::microseconds budget);

}  // namespace gui
