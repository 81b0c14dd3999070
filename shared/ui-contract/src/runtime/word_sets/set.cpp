/*
 * Turns catalogue lookups into labels, which take over an owned string or else use the English
 * constant, and into template strings.
 */
#include "tovrin_ui_contract/runtime/word_sets/set.hpp"

#include <utility>
#include <variant>

namespace tovrin_ui_contract::runtime::words::set {

env::label::Label label_in(const Words& words, const Word& word) {
  auto text = words.get(word);
  if (auto* own = std::get_if<std::string>(&text.value)) return env::label::Label::shared(std::move(*own));
  return env::label::Label::text(word.english);
}

// Copied because the lookup result is a temporary.
std::string template_in(const Words& words, const Word& word) { return std::string(words.get(word).view()); }

}  // namespace tovrin_ui_contract::runtime::words::set
