#pragma once
// The library's strict reading of translation catalogs: every row is checked, and a row that
// fails a check is refused and reported so that its English text shows instead.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin_i18n::catalog {

// Lets the maps be searched by std::string_view without making a std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

struct Entry {
  std::string context;
  std::string source;
  std::string translation;
  bool operator==(const Entry&) const = default;
};

struct Parsed {
  TextMap<TextMap<std::string>> entries;  // context → source → translation
  std::vector<std::string> errors;        // "<tag>/<catalog>: <problem>"

  std::optional<std::string_view> find(std::string_view context, std::string_view source) const;
};

// One catalog read: its accepted rows in order and its problems, each "line N: ...".
struct Read {
  std::vector<Entry> rows;
  std::vector<std::string> problems;
};

// What an escape other than \n, \t and \\ means, and a backslash that ends the field: the catalog
// checks refuse the field; the window, which must show something, keeps both as written.
enum class UnknownEscape { Refuse, Keep };
// Never fails with `Keep`.
std::expected<std::string, std::string> unescape(std::string_view field, UnknownEscape unknown = UnknownEscape::Refuse);

// Calls `line(number, text)` for each line of a catalog text, numbered from 1, without its "\n" or
// "\r\n"; a last line without a line end counts.
template <typename F>
void for_each_line(std::string_view text, F&& line) {
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view one = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(++number, one);
  }
}

// The fields of a catalog line or the forms of a plural text, empty ones kept.
std::vector<std::string_view> split(std::string_view text, char separator);

// Placeholder names, sorted, repetitions kept.
std::vector<std::string> placeholders(std::string_view text);

std::optional<std::string> check_plural(std::string_view source, std::string_view translation, std::size_t forms);
std::optional<std::string> check_matchable(std::string_view message);

// Checks one line (without its line end); the accepted row or the problem.
std::expected<Entry, std::string> check_row(std::string_view line, std::size_t plural_forms);

// Reads one catalog text; `plural_forms` is what the locale's plural rows must give.
Read read(std::string_view text, std::size_t plural_forms);

// Reads a locale's "common" and then its "app" catalog into one record; a later row replaces an
// earlier one with the same context and source.
Parsed parse_locale(std::string_view tag, std::string_view common, std::string_view app, std::size_t plural_forms);

// Double-quoted, with backslash escapes for quotes, backslashes and control characters.
std::string quoted(std::string_view text);

}  // namespace tovrin_i18n::catalog
