/*
 * Decodes UTF-8 through the tovrin_utf8 library and builds trimming and shortening on top, keeping
 * whole characters together.
 */
#include "unicode.hpp"
#include <tovrin_utf8/decode.hpp>
#include <tovrin_utf8/text.hpp>

namespace palevo_launcher_core::detail {

std::optional<Decoded> decode_utf8(std::string_view text, std::size_t pos) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(text, pos);
  if (!d.ok) return std::nullopt;
  return Decoded{d.value, d.length};
}

namespace {

// Length of the White_Space character ending at `end`, or 0.
std::size_t white_space_before(std::string_view text, std::size_t end) {
  // Tries one, two, then three bytes back. Three are enough because the highest White_Space
  // character, U+3000, takes three bytes in UTF-8.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    const auto d = decode_utf8(text, end - len);
    if (d && d->length == len) return is_white_space(d->value) ? len : 0;
  }
  return 0;
}

}  // namespace

// The result is a view into the same bytes, so it must not outlive them. A malformed byte stops
// the trimming at that end.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = decode_utf8(text, begin);
    if (!d || !is_white_space(d->value)) break;
    begin += d->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t len = white_space_before(text, end);
    if (len == 0 || end - len < begin) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::string cut_text(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);
  // The ellipsis adds three bytes, so the result can be up to n + 3 bytes long.
  std::string out(text.substr(0, tovrin_utf8::boundary_at_or_before(text, n)));
  out += "\u2026";
  return out;
}

}  // namespace palevo_launcher_core::detail
