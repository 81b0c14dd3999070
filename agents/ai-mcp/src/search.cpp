/*
 * Ranks tools against a query and shortens their descriptions. `words` turns the query into
 * lower-case tokens, and `score` compares them with a tool's lower-cased name, title and
 * description, split by the same tokeniser. Nothing is kept between calls.
 */
#include "search.hpp"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <tovrin_i18n/case.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_ai_mcp::apps::search {

namespace {

// An underscore is no word character, so "list_apps" yields the tokens "list" and "apps".
bool is_word_char(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Calls f(token) for each maximal run of word characters, in place.
template <class F>
void for_each_token(std::string_view s, F&& f) {
  constexpr auto NONE = std::string_view::npos;
  std::size_t start = NONE;
  for (std::size_t at = 0; at < s.size();) {
    const auto d = tovrin_utf8::decode(s, at);
    if (d.ok && is_word_char(static_cast<UChar32>(d.value))) {
      if (start == NONE) start = at;
    } else if (start != NONE) {
      // A true result from `f` ends the scan early.
      if (f(s.substr(start, at - start))) return;
      start = NONE;
    }
    at += d.length;
  }
  // A token that runs to the end of the text has no separator to close it.
  if (start != NONE) f(s.substr(start));
}

bool is_white(UChar32 c) { return u_isUWhiteSpace(c); }

std::string_view string_member(const nlohmann::json& tool, const char* key) {
  if (!tool.is_object()) return {};
  auto it = tool.find(key);
  if (it == tool.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for_each_token(text, [&](std::string_view t) {
    out.push_back(tovrin_i18n::utf8::lower(t));
    return false;
  });
  return out;
}

// Counts decoded characters, not bytes, so the cut never splits one: 3000 two-byte letters give
// 4000 bytes. The result points into `text`.
std::string_view head(std::string_view text) {
  std::size_t i = 0;
  for (int chars = 0; i < text.size() && chars < 2000; ++chars) i += tovrin_utf8::decode(text, i).length;
  return text.substr(0, i);
}

// Expects lower-case words, as `words` makes them. Each adds its best match: 3 for a whole name or
// title token, 2 for part of the name or the start of a title token, 1 for the start of a
// description token, else 0. "list" and "app" against the name "list_apps" give 3 + 2 = 5. An
// empty query gives 1.
std::uint32_t score(const std::vector<std::string>& ws, const nlohmann::json& tool) {
  if (ws.empty()) return 1;
  const std::string name = tovrin_i18n::utf8::lower(head(string_member(tool, "name")));
  // The space keeps the name's last token and the title's first from joining.
  const std::string label = name + " " + tovrin_i18n::utf8::lower(head(string_member(tool, "title")));
  const std::string description = tovrin_i18n::utf8::lower(head(string_member(tool, "description")));
  std::uint32_t total = 0;
  for (const auto& w : ws) {
    std::uint32_t points = 0;
    bool equal = false, prefix = false;
    for_each_token(label, [&](std::string_view t) {
      equal = equal || t == w;
      prefix = prefix || t.starts_with(w);
      // Stopping here may leave `prefix` unset, which is harmless because `equal` is tested first.
      return equal;
    });
    if (equal) {
      points = 3;
    } else if (name.find(w) != std::string::npos || prefix) {
      points = 2;
    } else {
      bool described = false;
      for_each_token(description, [&](std::string_view t) { return described = t.starts_with(w); });
      points = described ? 1 : 0;
    }
    // Compares before adding, so the sum stays at the maximum instead of wrapping.
    total = total > std::numeric_limits<std::uint32_t>::max() - points ? std::numeric_limits<std::uint32_t>::max()
                                                                        : total + points;
  }
  return total;
}

std::string summary(std::string_view d) {
  // The stop itself is kept; a text that starts with a line feed ends up empty after trimming.
  if (auto stop = d.find_first_of(".\n"); stop != std::string_view::npos) d = d.substr(0, stop + 1);
  // Trim Unicode white space at both ends.
  const auto white = [](const tovrin_utf8::Decoded& c) { return c.ok && is_white(static_cast<UChar32>(c.value)); };
  while (!d.empty()) {
    const auto c = tovrin_utf8::decode(d, 0);
    if (!white(c)) break;
    d.remove_prefix(c.length);
  }
  while (!d.empty()) {
    const auto c = tovrin_utf8::decode_before(d, d.size());
    if (!white(c)) break;
    d.remove_suffix(c.length);
  }
  std::size_t i = 0, cut = 0;
  for (int chars = 0; i < d.size();) {
    // Remembers where 159 characters end, leaving room for the ellipsis: 160 characters are
    // returned whole, 161 become 159 plus the ellipsis.
    if (chars == 159) cut = i;
    i += tovrin_utf8::decode(d, i).length;
    if (++chars > 160) return std::string(d.substr(0, cut)) + "\u2026";
  }
  return std::string(d);
}

}  // namespace tovrin_ai_mcp::apps::search
