#pragma once
// The text of anything the user reads: nothing, a text that lives as long as the program, a shared
// text, or a translatable word. Component props, messages, word sets and notices all carry it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tovrin_i18n/words.hpp>

namespace tovrin_ui_contract::runtime::env::label {

class Label {
 public:
  struct Empty {
    friend bool operator==(Empty, Empty) = default;
  };
  struct Static {
    std::string_view text;
    friend bool operator==(Static, Static) = default;
  };
  struct Shared {
    std::shared_ptr<const std::string> text;
    // The same object at once, else by length and bytes.
    friend bool operator==(const Shared& a, const Shared& b) {
      if (a.text == b.text) return true;
      if (!a.text || !b.text) return false;
      return *a.text == *b.text;
    }
  };
  // A word key shows its translation, else its default (English) text.
  using Word = tovrin_i18n::words::Word;
  // A text borrowed for the whole program, or one the caller owns.
  using Cow = std::variant<std::string_view, std::string>;

  Label() = default;
  static Label text(std::string_view program_text) { return Label(Static{program_text}); }
  static Label shared(std::shared_ptr<const std::string> text) { return Label(Shared{std::move(text)}); }
  static Label shared(std::string text) { return shared(std::make_shared<const std::string>(std::move(text))); }
  static Label key(std::string_view id, std::string_view english) { return Label(Word{id, english, {}}); }
  static Label word(Word w) { return Label(w); }
  static Label from_cow(Cow text);

  const std::variant<Empty, Static, Shared, Word>& variant() const { return value_; }
  bool empty() const { return std::holds_alternative<Empty>(value_); }
  const std::string_view* static_text() const {
    const auto* s = std::get_if<Static>(&value_);
    return s != nullptr ? &s->text : nullptr;
  }
  const std::shared_ptr<const std::string>* shared_text() const {
    const auto* s = std::get_if<Shared>(&value_);
    return s != nullptr ? &s->text : nullptr;
  }
  const Word* word_key() const { return std::get_if<Word>(&value_); }

  // A static or shared label's text, empty for a word; with a word's English text.
  std::string_view plain() const;
  std::string_view english() const;
  // The text to show: a word's translation in `words` when there is one, else its English text.
  std::string text(const tovrin_i18n::words::Words& words) const;
  // The same without a copy where none is needed: a static or shared text as it is, a word's
  // translation held in `keep` (none without `words`, which gives the English text).
  std::string_view view(const tovrin_i18n::words::Words* words, std::shared_ptr<const std::string>& keep) const;

  // "Empty", or the variant's name with its content in parentheses; `alternate` puts the content
  // on its own indented line.
  std::string debug(bool alternate = false) const;

  // Equal only within one variant: a static and a shared label of one text differ.
  friend bool operator==(const Label&, const Label&) = default;

 private:
  template <class V>
  explicit Label(V v) : value_(std::move(v)) {}
  std::variant<Empty, Static, Shared, Word> value_{};
};

// What validity verdicts and notices carry.
struct Message {
  Label label{};
  friend bool operator==(const Message&, const Message&) = default;
};

// The texts of up to two optional labels, absent ones skipped.
struct LabelTexts {
  std::optional<std::string> first;
  std::optional<std::string> second;
};
LabelTexts label_texts(const tovrin_i18n::words::Words& words, const std::optional<Label>& first,
                       const std::optional<Label>& second);

}  // namespace tovrin_ui_contract::runtime::env::label
