/*
 * Builds two separate maps of switches, one from TOML text and one from a separated list, and
 * merges them at lookup time so the environment wins name by name. Both readers share is_flag_name
 * for the names and escape for quoting refused text in warnings. from_parts runs the file reader
 * first, which puts file warnings ahead of those from the variable. A refused entry adds a warning
 * and the reading goes on; a file that is too large or does not parse gives no file flags.
 */
#include "tovrin_flags/flags.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <toml++/toml.h>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_flags {
namespace {

constexpr std::string_view WHITESPACE = " \t\n\r\f\v";

// Text made of whitespace alone gives an empty view. The result points into the argument, so it
// must not outlive it.
std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(WHITESPACE);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(WHITESPACE) - begin + 1);
}

// Changes A to Z only, so the result does not depend on the locale and UTF-8 bytes pass through
// untouched.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Nothing means the word is not a known switch, which the caller reports; it is not the same as
// false.
std::optional<bool> parse_switch(std::string_view value) {
  const auto word = ascii_lower(trim(value));
  if (word == "1" || word == "on" || word == "yes" || word == "true") return true;
  if (word == "0" || word == "no" || word == "off" || word == "false") return false;
  return std::nullopt;
}

// Decodes one UTF-8 character at s[i]; an invalid byte reads as itself (a C1 or Latin-1 value,
// which escape() then shows as \u{..}).
char32_t next_char(std::string_view s, std::size_t& i) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  // Moving on by one byte after a bad sequence guarantees progress, so the loop in escape ends on
  // any input.
  if (!d.ok) return static_cast<unsigned char>(s[i++]);
  i += d.length;
  return d.value;
}

// Besides control characters this covers the soft hyphen, zero-width characters, line separators,
// direction marks and overrides, the byte order mark, annotation marks and surrogates: characters
// that show nothing or reorder the text around them.
bool unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xD800 && c <= 0xDFFF);
}

// The limits and checks run from the whole text down to single entries. Text without a `flags` key
// is normal and gives no warning; other top-level keys are ignored.
void read_file_part(std::string_view text, Flags& flags) {
  if (text.size() > MAX_FILE_BYTES) {
    flags.warnings.push_back(
        fmt::format("the flags file is larger than {} bytes, so every flag is at its default", MAX_FILE_BYTES));
    return;
  }
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error& e) {
    flags.warnings.push_back(
        fmt::format("the flags file does not parse, so every flag is at its default: {}", e.description()));
    return;
  }
  const toml::node* node = doc.get("flags");
  if (node == nullptr) return;
  const toml::table* table = node->as_table();
  if (table == nullptr) {
    flags.warnings.emplace_back("`flags` in the flags file is not a table");
    return;
  }
  // The table keeps its keys sorted; the file's own order is where each key was written.
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  for (const auto& [key, value] : *table) entries.emplace_back(&key, &value);
  // The order decides which entries survive the limit and the order of the warnings. The entries
  // hold pointers into doc, which must stay alive until the loop below ends.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const auto& pa = a.first->source().begin;
    const auto& pb = b.first->source().begin;
    return std::pair(pa.line, pa.column) < std::pair(pb.line, pb.column);
  });
  std::size_t taken = 0;
  for (const auto& [key, value] : entries) {
    // Counts accepted flags, so refused entries do not use up the limit. The warning appears once,
    // when a further entry follows the 256th accepted one.
    if (taken == MAX_FILE_FLAGS) {
      flags.warnings.push_back(fmt::format("more than {} flags in the file; the rest are left out", MAX_FILE_FLAGS));
      break;
    }
    const auto name = key->str();
    if (!is_flag_name(name)) {
      flags.warnings.push_back(fmt::format("`{}` in the flags file is not a flag name", escape(name)));
      continue;
    }
    // Only a TOML boolean counts; the string "yes" is refused here although the variable accepts
    // that word.
    const auto* boolean = value->as_boolean();
    if (boolean == nullptr) {
      flags.warnings.push_back(fmt::format("`{}` in the flags file is not true or false", name));
      continue;
    }
    flags.file_flags.insert_or_assign(std::string(name), boolean->get());
    ++taken;
  }
}

// Items are split at commas, semicolons and spaces. Tabs and line breaks do not split; they are
// trimmed at the ends of an item and make the name invalid inside it.
void read_env_part(std::string_view text, Flags& flags) {
  std::size_t items = 0;
  std::size_t pos = 0;
  // At the end of the text pos becomes size + 1, which stops the loop. Items past the limit are
  // dropped without a warning.
  while (pos <= text.size() && items < MAX_ENV_ITEMS) {
    const auto end = std::min(text.find_first_of(",; ", pos), text.size());
    const auto item = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (item.empty()) continue;
    // Counted before the item is checked, so refused items use up the limit, unlike in the file;
    // empty ones do not.
    ++items;
    std::string_view name = item;
    std::optional<bool> value = true;
    // The dash form is tested first, so "-A=on" gives the name "A=on", which is refused because of
    // the equals sign.
    if (item.starts_with('-')) {
      name = item.substr(1);
      value = false;
    } else if (const auto eq = item.find('='); eq != std::string_view::npos) {
      name = item.substr(0, eq);
      value = parse_switch(item.substr(eq + 1));
    }
    if (!value || !is_flag_name(name)) {
      flags.warnings.push_back(fmt::format("`{}` in {} is not a flag setting", escape(item), ENV_FLAGS));
      continue;
    }
    // A later item replaces an earlier one: "A,-A" leaves A false.
    flags.environment_flags.insert_or_assign(std::string(name), *value);
  }
}

}  // namespace

bool is_flag_name(std::string_view name) {
  return !name.empty() && name.size() <= MAX_NAME_LENGTH && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = next_char(text, i);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (unprintable(c) || (i - start == 1 && c >= 0x80)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          out.append(text.substr(start, i - start));
        }
    }
  }
  return out;
}

Flags Flags::from_parts(std::optional<std::string_view> file_text, std::optional<std::string_view> env_text) {
  Flags flags;
  if (file_text) read_file_part(*file_text, flags);
  if (env_text) read_env_part(*env_text, flags);
  return flags;
}

std::optional<bool> Flags::lookup(std::string_view name) const {
  // The map's transparent comparison lets find take the view without building a string.
  if (const auto it = environment_flags.find(name); it != environment_flags.end()) return it->second;
  if (const auto it = file_flags.find(name); it != file_flags.end()) return it->second;
  return std::nullopt;
}

std::optional<std::filesystem::path> default_path() {
  if (const char* named = std::getenv(std::string(ENV_FLAGS_FILE).c_str()); named != nullptr && *named != '\0') {
    return std::filesystem::path(named);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::filesystem::path(home) / "Library/Application Support" / "Palevo" / "flags.toml";
}

}  // namespace tovrin_flags
