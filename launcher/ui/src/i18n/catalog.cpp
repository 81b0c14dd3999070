/*
 * Reads a translation catalog from tab-separated text into lookup tables. A line holds a context,
 * a source text and a translation, and the context decides which table takes the entry: plain
 * texts, ids, messages, plurals or a table of that context's own. A line of the wrong shape is
 * reported through warn and skipped, so it doesn't cost the rest of the catalog. A message with
 * placeholders is also kept as a Template, cut into literals and names so that finished messages
 * can be matched against it.
 */
#include "palevo_launcher_ui/i18n/catalog.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <tovrin_i18n/catalog.hpp>
#include <tovrin_utf8/decode.hpp>

namespace palevo_launcher_ui::i18n::catalog {
namespace {

// Decodes one UTF-8 sequence ending at `end` (exclusive), returning its start; ill-formed bytes
// count as one character each.
std::size_t previous_start(std::string_view text, std::size_t end, char32_t& out) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode_before(text, end);
  out = d.value;
  return end - d.length;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Only the end is trimmed, because a leading tab marks the empty context field of a plain text. A
// trailing tab goes too, so a line whose translation is empty is left with too few fields and
// parse refuses it.
std::string_view trim_end(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0) {
    char32_t c = 0;
    std::size_t start = previous_start(line, end, c);
    if (!is_white_space(c)) break;
    end = start;
  }
  return line.substr(0, end);
}

// Nothing when the source can't be matched: a "{" without a later "}", or two placeholders
// side by side.
std::optional<Template> make_template(std::string_view source) {
  // There is one literal more than there are names: "Copied {n} of {total} files" gives "Copied ",
  // " of " and " files" with n and total.
  Template t;
  std::size_t i = 0;
  for (;;) {
    std::size_t open = source.find('{', i);
    if (open == std::string_view::npos) {
      t.literals.emplace_back(source.substr(i));
      break;
    }
    std::size_t close = source.find('}', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    t.literals.emplace_back(source.substr(i, open - i));
    t.names.emplace_back(source.substr(open + 1, close - open - 1));
    i = close + 1;
  }
  // Only the inner literals are tested. An empty one would leave nothing to show where one value
  // stops and the next starts, while the first and last are anchored to the ends of the text and
  // may be empty.
  for (std::size_t j = 1; j + 1 < t.literals.size(); ++j) {
    if (t.literals[j].empty()) return std::nullopt;
  }
  return t;
}

// When several lines share a key, the last one wins and each repeat is reported.
template <typename V>
void insert(TextMap<V>& map, std::string key, V value, std::size_t line, std::string_view context,
            const Warn& warn) {
  auto [it, fresh] = map.try_emplace(std::move(key), std::move(value));
  if (!fresh) {
    warn(fmt::format("i18n catalog: line {}: duplicate key {} {}", line, quoted(context), quoted(it->first)));
    // try_emplace leaves value unmoved when the key is already there, so it can still be moved
    // from here.
    it->second = std::move(value);
  }
}

}  // namespace

std::size_t Template::literal_bytes() const {
  std::size_t total = 0;
  for (const auto& literal : literals) total += literal.size();
  return total;
}

std::string unescape(std::string_view field) {
  return *tovrin_i18n::catalog::unescape(field, tovrin_i18n::catalog::UnknownEscape::Keep);
}

Catalog Catalog::parse(std::string_view text, const Warn& warn) {
  Catalog catalog;
  tovrin_i18n::catalog::for_each_line(text, [&](std::size_t number, std::string_view line) {
    line = trim_end(line);
    if (line.empty() || line.front() == '#') return;

    auto fields = tovrin_i18n::catalog::split(line, '\t');
    if (fields.size() != 3) {
      warn(fmt::format("i18n catalog: line {}: expected 3 tab-separated fields, got {}", number, fields.size()));
      return;
    }
    // Fields are split before escapes are resolved, so an escape that yields a tab can't add a
    // field.
    std::string context = unescape(fields[0]);
    std::string source = unescape(fields[1]);
    std::string translation = unescape(fields[2]);

    if (context.empty()) {
      insert(catalog.plain_texts, std::move(source), std::move(translation), number, context, warn);
    } else if (context == "@id") {
      insert(catalog.ids, std::move(source), std::move(translation), number, context, warn);
    } else if (context == "@msg") {
      if (source.find('{') != std::string::npos) {
        if (auto made = make_template(source)) {
          // Copied, not moved, because insert below still needs the translation for the messages
          // table.
          made->translation = translation;
          catalog.templates.push_back(std::move(*made));
        } else {
          warn(fmt::format("i18n catalog: line {}: @msg template can't be matched: {}", number, quoted(source)));
        }
      }
      insert(catalog.messages, std::move(source), std::move(translation), number, context, warn);
    } else if (context == "@plural") {
      auto forms = tovrin_i18n::catalog::split(translation, '|');
      if (forms.size() >= 4) {
        warn(fmt::format("i18n catalog: line {}: @plural expects 1 to 3 forms separated by '|', got {}", number,
                         forms.size()));
        return;
      }
      std::vector<std::string> owned(forms.begin(), forms.end());
      insert(catalog.plurals, std::move(source), std::move(owned), number, context, warn);
    } else {
      auto it = catalog.contexts.find(std::string_view{context});
      if (it == catalog.contexts.end()) it = catalog.contexts.try_emplace(context).first;
      insert(it->second, std::move(source), std::move(translation), number, context, warn);
    }
  });
  // message_in takes the first template that matches, so the most specific must come first:
  // "Failed: {f} is missing" has 19 literal bytes and is tried before "Failed: {e}" with 8. Equal
  // ones keep their order in the text.
  std::stable_sort(catalog.templates.begin(), catalog.templates.end(),
                   [](const Template& a, const Template& b) { return a.literal_bytes() > b.literal_bytes(); });
  return catalog;
}

std::optional<std::string_view> Catalog::plain(std::string_view source) const {
  auto it = plain_texts.find(source);
  if (it == plain_texts.end()) return std::nullopt;
  return std::string_view{it->second};
}

}  // namespace palevo_launcher_ui::i18n::catalog
