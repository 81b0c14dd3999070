#pragma once
// The text of anything the user reads: nothing, a text that lives as long as the program, a shared
// text, or a translatable word.

#include <memory>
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
  using Word = tovrin_i18n::words::Word;

  Label() = default;
  static Label of_static(std::string_view program_text) { return Label(Static{program_text}); }
  static Label shared(std::shared_ptr<const std::string> text) { return Label(Shared{std::move(text)}); }
  static Label shared(std::string text) { return shared(std::make_shared<const std::string>(std::move(text))); }
  static Label word(Word w) { return Label(w); }

  const std::variant<Empty, Static, Shared, Word>& variant() const { return value_; }

  // Equal only within one variant: a static and a shared label of one text differ.
  friend bool operator==(const Label&, const Label&) = default;

 private:
  template <class V>
  explicit Label(V v) : value_(std::move(v)) {}
  std::variant<Empty, Static, Shared, Word> value_{};
};

}  // namespace tovrin_ui_contract::runtime::env::label
