#pragma once
// Isolating text for the Unicode bidirectional algorithm, so that a value of one direction does
// not reorder the sentence around it.

#include <string>
#include <string_view>

namespace tovrin_i18n::bidi {

inline constexpr char32_t LRE = U'\u202A';
inline constexpr char32_t RLE = U'\u202B';
inline constexpr char32_t PDF = U'\u202C';
inline constexpr char32_t LRO = U'\u202D';
inline constexpr char32_t RLO = U'\u202E';
inline constexpr char32_t LRI = U'\u2066';
inline constexpr char32_t RLI = U'\u2067';
inline constexpr char32_t FSI = U'\u2068';
inline constexpr char32_t PDI = U'\u2069';
inline constexpr char32_t LRM = U'\u200E';
inline constexpr char32_t RLM = U'\u200F';
inline constexpr char32_t ALM = U'\u061C';

// Whether the whole text is one isolate: an initiator, balanced content and its own PDI last.
bool is_one_isolate(std::string_view text);

// The text as one balanced isolate opened by `initiator` (LRI, RLI or FSI): unmatched
// terminators are dropped and open embeddings and isolates are closed before the final PDI.
std::string wrap(char32_t initiator, std::string_view text);

// `wrap` written onto the end of `out`.
void wrap_into(std::string& out, char32_t initiator, std::string_view text);

// Whether the text holds an embedding, override, isolate or mark control.
bool has_controls(std::string_view text);

// Whether the text holds a letter of bidirectional class R or AL.
bool has_rtl(std::string_view text);

// The content of a text that `is_one_isolate`, without its initiator and final PDI.
std::string_view isolate_content(std::string_view text);

}  // namespace tovrin_i18n::bidi
