/*
 * Splits, trims and lower-cases text without regard to the locale. Apart from the lower-casing,
 * the results are views into the caller's text, so that text must outlive them. Trimming decodes
 * UTF-8 to recognize Unicode white space, while splitting and lower-casing work on single bytes.
 */
#include "text.hpp"

#include <cstdint>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_update::text {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t sequence_length(std::string_view s, std::size_t i, char32_t* out = nullptr) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  if (!d.ok) return 0;
  // Written only on success, so check the length before using it.
  if (out) *out = d.value;
  return d.length;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// Empty parts are kept: "a//b" gives "a", "" and "b", and empty text gives one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp;
    auto n = sequence_length(s, i, &cp);
    // An invalid sequence counts as text and ends the trimming, so damaged bytes are never
    // dropped.
    if (n == 0 || !is_space(cp)) break;
    i += n;
  }
  return s.substr(i);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  while (!s.empty()) {
    // Decodes backwards from the end, because a white-space character may be several bytes long.
    const tovrin_utf8::Decoded last = tovrin_utf8::decode_before(s, s.size());
    if (!last.ok || !is_space(last.value)) break;
    s.remove_suffix(last.length);
  }
  return s;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) { return a.size() == b.size() && ascii_lower(a) == ascii_lower(b); }

std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // A final "\n" starts no further line: "a\r\nb\n" gives "a" and "b", and empty text gives
  // nothing.
  while (start < s.size()) {
    auto at = s.find('\n', start);
    std::string_view line = s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    // A "\r" at the end of a last line without "\n" stays in the line.
    if (at != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace tovrin_update::text
