#pragma once
// What type-ahead reads of a typed text: its characters, each with its length in bytes.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_ui_contract::contract::items::typing {

// Ill-formed bytes count as one U+FFFD each up to the end of their maximal part.
std::vector<std::pair<char32_t, std::size_t>> characters(std::string_view text);

}  // namespace tovrin_ui_contract::contract::items::typing
