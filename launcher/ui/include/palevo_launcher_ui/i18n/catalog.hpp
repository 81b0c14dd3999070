#pragma once
// The launcher's reading of a translation catalog: tab-separated rows of context, English source
// and translation, forgiving of bad rows.

#include "tovrin_i18n/catalog.hpp"
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palevo_launcher_ui::i18n::catalog {

// Lets the maps be searched by std::string_view without making a std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// An "@msg" source with placeholders, ready to be matched against a finished English message.
struct Template {
  std::vector<std::string> literals;  // always one more than names; first and last may be empty
  std::vector<std::string> names;
  std::string translation;

  std::size_t literal_bytes() const;
};

// Receives each warning about a refused or replaced row.
using Warn = std::function<void(const std::string&)>;

struct Catalog {
  TextMap<std::string> plain_texts;
  TextMap<std::string> ids;
  TextMap<TextMap<std::string>> contexts;
  TextMap<std::vector<std::string>> plurals;
  TextMap<std::string> messages;
  std::vector<Template> templates;  // most literal text first

  // Warnings go to the log under palevo_launcher_ui::i18n::catalog.
  static Catalog parse(std::string_view text);
  static Catalog parse(std::string_view text, const Warn& warn);

  std::optional<std::string_view> plain(std::string_view source) const;
};

std::string unescape(std::string_view field);

// Double-quoted, with backslash escapes for quotes, backslashes and control characters.
using tovrin_i18n::catalog::quoted;

}  // namespace palevo_launcher_ui::i18n::catalog
