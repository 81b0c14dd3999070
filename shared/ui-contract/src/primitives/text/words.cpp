/*
 * Splits UTF-8 text at Unicode white space and hands each non-empty piece to a callback as a view
 * into that text.
 */
#include "tovrin_ui_contract/primitives/text/words.hpp"

#include <unicode/uchar.h>

#include <tovrin_utf8/decode.hpp>

namespace tovrin_ui_contract::primitives::text::words {

void each_word(std::string_view text, absl::FunctionRef<void(std::string_view)> word) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const tovrin_utf8::Decoded d = tovrin_utf8::decode(text, i);
    // A decoded length of zero still advances one byte, so the loop always ends.
    const std::size_t next = i + (d.length == 0 ? 1 : d.length);
    if (d.ok && u_isUWhiteSpace(static_cast<UChar32>(d.value))) {
      if (i > start) word(text.substr(start, i - start));
      start = next;
    }
    i = next;
  }
  if (text.size() > start) word(text.substr(start));
}

}  // namespace tovrin_ui_contract::primitives::text::words
