/*
 * Reads translation tables whose rows hold a context, a source text and a translation separated by
 * tabs, and looks translations up in the result. `parse_locale` runs `read` over the common text
 * and then the app text; `read` gives each row to `check_row`, which splits, unescapes and
 * validates it. A bad row becomes a problem message with its line number and is left out, while
 * the other rows still load.
 */
#include "tovrin_i18n/catalog.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "tovrin_i18n/message.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::catalog {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

// Tab passes because it separates the columns. The test runs on the raw row, before unescaping, so
// a line break written as \n is accepted while a raw control character is not.
bool invisible(char32_t c) { return c < 0x20 ? c != '\t' : (c >= 0x7F && c <= 0x9F) || c == 0xFEFF; }

bool has_invisible(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    if (invisible(utf8::next(line, i))) return true;
  }
  return false;
}

}  // namespace

// The result has at least one piece: an empty text gives one empty piece, and a trailing separator
// gives an empty last one, so a|b| yields three. The pieces are views into `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}


// The returned view refers to the text stored in `entries` and must not outlive it.
std::optional<std::string_view> Parsed::find(std::string_view context, std::string_view source) const {
  auto map = entries.find(context);
  if (map == entries.end()) return std::nullopt;
  auto it = map->second.find(source);
  if (it == map->second.end()) return std::nullopt;
  return std::string_view{it->second};
}

std::expected<std::string, std::string> unescape(std::string_view field, UnknownEscape unknown) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out.push_back(field[i]);
      continue;
    }
    if (i + 1 == field.size()) {
      // A backslash at the end has no character to pair with; it is either an error or, when
      // unknown escapes are kept, plain text.
      if (unknown == UnknownEscape::Refuse) return std::unexpected(std::string{"trailing backslash"});
      out.push_back('\\');
      break;
    }
    char next = field[i + 1];
    if (next == 'n') {
      out.push_back('\n');
    } else if (next == 't') {
      out.push_back('\t');
    } else if (next == '\\') {
      out.push_back('\\');
    } else if (unknown == UnknownEscape::Keep) {
      // Copies just the first byte of the character after the backslash; further bytes of a
      // multibyte character follow through the plain branch in later rounds.
      out.push_back('\\');
      out.push_back(next);
    } else {
      // Decodes the whole character after the backslash so that the message shows it intact
      // instead of cut after its first byte.
      std::size_t at = i + 1;
      std::size_t end = at;
      utf8::next(field, end);
      return std::unexpected("unknown escape \\" + std::string{field.substr(at, end - at)});
    }
    ++i;
  }
  return out;
}

// Names are sorted and duplicates kept, so comparing two results ignores word order but not the
// number of uses: {a} of {b} equals {b}: {a}, while {a} {a} differs from {a}. A brace without its
// closing partner ends the scan.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  for (;;) {
    std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(text.substr(open + 1, close - open - 1));
    i = close + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the problem, or nothing when the row is good. With `forms` 3, the source {n} file|{n}
// files needs a translation of three nonempty parts separated by bars, each with the placeholder
// n.
std::optional<std::string> check_plural(std::string_view source, std::string_view translation, std::size_t forms) {
  auto english = split(source, '|');
  if (english.size() != 2) return "plural source text must be one|other";
  auto other = placeholders(english[1]);
  if (english[0].empty() || english[1].empty() || placeholders(english[0]) != other) {
    return "plural source forms must be nonempty with the same placeholders";
  }
  auto translated = split(translation, '|');
  if (translated.size() != forms ||
      std::any_of(translated.begin(), translated.end(), [](std::string_view f) { return f.empty(); })) {
    return fmt::format("expected {} nonempty plural forms", forms);
  }
  for (auto form : translated) {
    if (placeholders(form) != other) return "plural form placeholders differ from the source text";
  }
  return std::nullopt;
}

std::optional<std::string> check_matchable(std::string_view message) {
  if (!message::Template::parse(message)) return "unmatchable message template";
  return std::nullopt;
}

std::expected<Entry, std::string> check_row(std::string_view line, std::size_t plural_forms) {
  auto fields = split(line, '\t');
  if (fields.size() != 3) return std::unexpected(fmt::format("{} columns; expected 3", fields.size()));
  if (has_invisible(line)) return std::unexpected(std::string{"invisible character in the row"});
  Entry entry;
  for (auto [field, out] : {std::pair{fields[0], &entry.context}, std::pair{fields[1], &entry.source},
                            std::pair{fields[2], &entry.translation}}) {
    // Unescaping follows the split into columns, so a tab written as \t stays inside its field
    // instead of starting a new column.
    auto text = unescape(field);
    if (!text) return std::unexpected(text.error());
    *out = std::move(*text);
  }
  if (entry.source.empty() || entry.translation.empty()) {
    return std::unexpected(std::string{"empty source text or translation"});
  }
  const std::string& context = entry.context;
  std::optional<std::string> problem;
  // Rows with @id get no comparison of placeholders or ending; the checks above are the whole test
  // for them.
  if (context == "@id") {
  } else if (context == "@plural") {
    problem = check_plural(entry.source, entry.translation, plural_forms);
  } else if (context == "@msgplural") {
    problem = check_plural(entry.source, entry.translation, plural_forms);
    // Once the plural check has passed, the source is known to hold two nonempty forms, and each
    // must also parse as a message template.
    if (!problem) {
      for (auto form : split(entry.source, '|')) {
        if ((problem = check_matchable(form))) break;
      }
    }
  } else if (context.starts_with('@') && context != "@msg") {
    // A leading @ is reserved, so a misspelt special context is refused here instead of loading as
    // an ordinary one. @msg goes on to the common checks below.
    problem = "unknown reserved context " + quoted(context);
  } else {
    if (placeholders(entry.source) != placeholders(entry.translation)) {
      problem = "placeholders differ from the source text";
    } else if (entry.source.ends_with(ELLIPSIS) != entry.translation.ends_with(ELLIPSIS)) {
      problem = "trailing \u2026 differs from the source text";
    } else if (context == "@msg") {
      problem = check_matchable(entry.source);
    }
  }
  if (problem) return std::unexpected(std::move(*problem));
  return entry;
}

Read read(std::string_view text, std::size_t plural_forms) {
  Read out;
  // Left in place, the byte order mark would hide a leading # on the first line or make its row
  // fail as invisible.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::set<std::pair<std::string, std::string>, std::less<>> seen;
  for_each_line(text, [&](std::size_t number, std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    auto row = check_row(line, plural_forms);
    if (!row) {
      out.problems.push_back(fmt::format("line {}: {}", number, row.error()));
      return;
    }
    // The key is compared after unescaping. `emplace` copies both strings, so the row is still
    // whole when it is moved into `rows` below.
    if (!seen.emplace(row->context, row->source).second) {
      out.problems.push_back(
          fmt::format("line {}: defined twice (same context and source text); the first is kept", number));
      return;
    }
    out.rows.push_back(std::move(*row));
  });
  return out;
}

Parsed parse_locale(std::string_view tag, std::string_view common, std::string_view app, std::size_t plural_forms) {
  Parsed parsed;
  for (auto [name, text] : {std::pair{std::string_view{"common"}, common}, std::pair{std::string_view{"app"}, app}}) {
    Read one = read(text, plural_forms);
    for (const auto& problem : one.problems) parsed.errors.push_back(fmt::format("{}/{}: {}", tag, name, problem));
    for (auto& row : one.rows) {
      auto map = parsed.entries.find(std::string_view{row.context});
      if (map == parsed.entries.end()) map = parsed.entries.try_emplace(row.context).first;
      // The app text comes second, so its row replaces a common one with the same context and
      // source. Repeats within one text never get here, since `read` has already dropped them.
      map->second.insert_or_assign(std::move(row.source), std::move(row.translation));
    }
  }
  return parsed;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", b);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace tovrin_i18n::catalog
