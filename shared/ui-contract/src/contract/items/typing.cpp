/*
 * Splits a text into its decoded characters, each paired with the number of bytes it takes.
 */
#include "tovrin_ui_contract/contract/items/typing.hpp"

#include <tovrin_utf8/decode.hpp>

namespace tovrin_ui_contract::contract::items::typing {

std::vector<std::pair<char32_t, std::size_t>> characters(std::string_view text) {
  std::vector<std::pair<char32_t, std::size_t>> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = tovrin_utf8::decode(text, at);
    // A decode of length 0 still advances one byte, otherwise the loop would never end.
    const std::size_t n = d.length == 0 ? 1 : d.length;
    out.emplace_back(d.value, n);
    at += n;
  }
  return out;
}

}  // namespace tovrin_ui_contract::contract::items::typing
