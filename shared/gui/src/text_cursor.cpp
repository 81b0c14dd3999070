// Character, grapheme and word positions in UTF-8 text, on ICU's break rules.

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gui/text_edit.hpp"

namespace gui::text_cursor {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// A list of these is read in pairs: entry i - 1 gives where a segment begins, entry i where it
// ends and what kind it is.
struct Boundary {
  std::size_t byte = 0;
  std::int32_t status = 0;  // rule status of the segment that ends here
};

// Every break of the given kind, the text's start and end included.
std::vector<Boundary> boundaries(std::string_view text, UBreakIteratorType type) {
  std::vector<Boundary> out;
  UErrorCode err = U_ZERO_ERROR;
  // The UText reads the bytes in place, so `text` must outlive the iterator, and the break
  // positions are byte offsets.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &err);
  // Declared before `bi_guard`, so the iterator is closed before the text it reads.
  std::unique_ptr<UText, decltype(&utext_close)> ut_guard(ut, &utext_close);
  UBreakIterator* bi = ubrk_open(type, "", nullptr, 0, &err);
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> bi_guard(bi, &ubrk_close);
  if (U_SUCCESS(err)) ubrk_setUText(bi, ut, &err);
  if (U_FAILURE(err)) {
    // Without ICU every character stands alone.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || !is_continuation(text[i])) out.push_back({i, 0});
    }
    return out;
  }
  for (int32_t p = ubrk_first(bi); p != UBRK_DONE; p = ubrk_next(bi)) {
    out.push_back({static_cast<std::size_t>(p), ubrk_getRuleStatus(bi)});
  }
  // Callers rely on the last entry being the end of the text, and on the list never being empty.
  if (out.empty() || out.back().byte != text.size()) out.push_back({text.size(), 0});
  return out;
}

std::size_t char_of_byte(std::string_view text, std::size_t byte) {
  return char_count(text.substr(0, std::min(byte, text.size())));
}

// Statuses below the limit mark spaces and punctuation. "hi, you" breaks at 0, 2, 3, 4 and 7, and
// just the segments ending at 2 and 7 are words.
bool is_word(std::int32_t status) { return status >= UBRK_WORD_NONE_LIMIT; }

}  // namespace

std::size_t char_count(std::string_view text) {
  // Eight bytes at a time: a text field counts its whole text every pass, and a licence runs to
  // megabytes. A continuation byte is the one whose top bit is set and the next one clear; each
  // byte of `lanes` counts them for up to 255 words, then the lanes are summed.
  constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
  constexpr std::uint64_t EVEN = 0x00FF00FF00FF00FFULL;
  std::size_t continuations = 0;
  std::size_t i = 0;
  while (i + 8 <= text.size()) {
    std::uint64_t lanes = 0;
    for (int k = 0; k < 255 && i + 8 <= text.size(); ++k, i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      // Shifting left by one brings bit 6 of each byte under its bit 7: 0x82 is counted, 0xE2 is
      // not. The result is 0 or 1 per byte lane, which 255 rounds cannot overflow.
      lanes += (word & ~(word << 1U) & HIGH) >> 7U;
    }
    // Neighbouring lanes are added into four 16-bit sums of at most 510; the multiplication
    // gathers all four in the top 16 bits, at most 2040.
    const std::uint64_t pairs = (lanes & EVEN) + ((lanes >> 8U) & EVEN);
    continuations += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48U);
  }
  for (; i < text.size(); ++i) continuations += is_continuation(text[i]) ? 1U : 0U;
  return text.size() - continuations;
}

// Walks from the start, so the cost grows with the index. An index at or past the end gives
// text.size(): in "aéb" index 2 is byte 3 and index 9 is byte 4.
std::size_t byte_of_char(std::string_view text, std::size_t char_index) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (chars == char_index) return i;
    ++chars;
  }
  return text.size();
}

std::string char_slice(std::string_view text, std::size_t from, std::size_t to) {
  const auto a = byte_of_char(text, std::min(from, to));
  const auto b = byte_of_char(text, std::max(from, to));
  return std::string(text.substr(a, b - a));
}

std::size_t next_grapheme(std::string_view text, std::size_t char_index) {
  const auto b = byte_of_char(text, char_index);
  for (const auto& bd : boundaries(text, UBRK_CHARACTER)) {
    // Strictly greater, so a caret already on a break still moves on.
    if (bd.byte > b) return char_of_byte(text, bd.byte);
  }
  return char_count(text);
}

std::size_t prev_grapheme(std::string_view text, std::size_t char_index) {
  const auto b = byte_of_char(text, char_index);
  std::size_t best = 0;
  for (const auto& bd : boundaries(text, UBRK_CHARACTER)) {
    if (bd.byte >= b) break;
    best = bd.byte;
  }
  return char_of_byte(text, best);
}

std::size_t next_word_end(std::string_view text, std::size_t char_index) {
  const auto b = byte_of_char(text, char_index);
  for (const auto& bd : boundaries(text, UBRK_WORD)) {
    // From index 2 in "hi, you" the breaks at 3 and 4 close punctuation and a space, so the answer
    // is 7.
    if (bd.byte > b && is_word(bd.status)) return char_of_byte(text, bd.byte);
  }
  return char_count(text);
}

std::size_t prev_word_start(std::string_view text, std::size_t char_index) {
  const auto b = byte_of_char(text, char_index);
  const auto bds = boundaries(text, UBRK_WORD);
  std::size_t best = 0;
  for (std::size_t i = 1; i < bds.size(); ++i) {
    if (bds[i - 1].byte >= b) break;
    // The status belongs to the segment ending at i, the start to the entry before it. From index
    // 7 in "hi, you" this gives 4, and from 4 it gives 0.
    if (is_word(bds[i].status)) best = bds[i - 1].byte;
  }
  return char_of_byte(text, best);
}

std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t char_index) {
  const auto b = byte_of_char(text, char_index);
  const auto bds = boundaries(text, UBRK_WORD);
  for (std::size_t i = 1; i < bds.size(); ++i) {
    // At the end of the text no break lies beyond `b`, so the last segment is taken. An empty text
    // has a single entry and skips the loop.
    if (b < bds[i].byte || i + 1 == bds.size()) {
      return {char_of_byte(text, bds[i - 1].byte), char_of_byte(text, bds[i].byte)};
    }
  }
  return {0, char_count(text)};
}

std::pair<std::size_t, std::size_t> line_at(std::string_view text, std::size_t char_index) {
  const auto b = byte_of_char(text, char_index);
  const auto before = text.substr(0, b).rfind('\n');
  const auto start = before == std::string_view::npos ? 0 : before + 1;
  // Searching from `b` itself puts a caret on a newline in the line it ends: in "ab\ncd" index 2
  // gives 0 to 2, index 3 gives 3 to 5.
  auto end = text.find('\n', b);
  if (end == std::string_view::npos) end = text.size();
  return {char_of_byte(text, start), char_of_byte(text, end)};
}

}  // namespace gui::text_cursor
