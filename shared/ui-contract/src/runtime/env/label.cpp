/*
 * Turns a label, which may be empty, static, shared or a translatable word, into text for showing
 * or for debugging. Reading builds up in steps: plain knows the two fixed texts, english adds a
 * word's English, and text and view try a translation before they fall back on english. The debug
 * print grows from the inside out: texts are quoted, a word's fields are laid out, and the
 * variant's name is wrapped around them.
 */
#include "tovrin_ui_contract/runtime/env/label.hpp"

#include <fmt/format.h>

namespace tovrin_ui_contract::runtime::env::label {

namespace {

// A text in quotes, escaped as a debug print shows it.
std::string quoted_label_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // The unsigned value keeps UTF-8 bytes out of the escape test: as a signed char, 0xC3 would be
    // negative and so count as below 0x20.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string word_debug(const Label::Word& w, bool alternate) {
  if (!alternate) {
    return fmt::format("Word {{ id: {}, english: {}, context: {} }}", quoted_label_text(w.id),
                       quoted_label_text(w.english), quoted_label_text(w.context));
  }
  return fmt::format("Word {{\n    id: {},\n    english: {},\n    context: {},\n}}", quoted_label_text(w.id),
                     quoted_label_text(w.english), quoted_label_text(w.context));
}

std::string wrapped(std::string_view name, const std::string& content, bool alternate) {
  if (!alternate) return fmt::format("{}({})", name, content);
  // The first line is indented here and the later ones after their newline, so a word's fields,
  // already four spaces in, end up eight spaces in.
  std::string indented = "    ";
  for (const char c : content) {
    indented += c;
    if (c == '\n') indented += "    ";
  }
  return fmt::format("{}(\n{},\n)", name, indented);
}

}  // namespace

Label Label::from_cow(Cow cow) {
  if (auto* borrowed = std::get_if<std::string_view>(&cow)) return text(*borrowed);
  return shared(std::move(std::get<std::string>(cow)));
}

// Empty labels and words both give an empty view. The view of a shared text lasts only as long as
// an owner holds the string.
std::string_view Label::plain() const {
  if (const auto* s = std::get_if<Static>(&value_)) return s->text;
  if (const auto* s = std::get_if<Shared>(&value_)) return s->text ? std::string_view(*s->text) : std::string_view{};
  return {};
}

std::string_view Label::english() const {
  if (const auto* w = std::get_if<Word>(&value_)) return w->english;
  return plain();
}

std::string Label::text(const tovrin_i18n::words::Words& words) const {
  if (const auto* w = std::get_if<Word>(&value_)) {
    if (auto t = words.translated_label(*w)) return *t;
  }
  return std::string(english());
}

// The caller must hold `keep` as long as it uses the view, since a translation lives in it. A word
// without a translation sets it to null; the other labels leave it untouched.
std::string_view Label::view(const tovrin_i18n::words::Words* words, std::shared_ptr<const std::string>& keep) const {
  if (const auto* w = std::get_if<Word>(&value_); w != nullptr && words != nullptr) {
    keep = words->translated_label(*w);
    if (keep) return *keep;
  }
  return english();
}

std::string Label::debug(bool alternate) const {
  return std::visit(
      [&](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Empty>) {
          return "Empty";
        } else if constexpr (std::is_same_v<V, Static>) {
          return wrapped("Static", quoted_label_text(v.text), alternate);
        } else if constexpr (std::is_same_v<V, Shared>) {
          return wrapped("Shared", quoted_label_text(v.text ? std::string_view(*v.text) : std::string_view()), alternate);
        } else {
          return wrapped("Word", word_debug(v, alternate), alternate);
        }
      },
      value_);
}

LabelTexts label_texts(const tovrin_i18n::words::Words& words, const std::optional<Label>& first,
                       const std::optional<Label>& second) {
  LabelTexts out;
  if (first) out.first = first->text(words);
  if (second) out.second = second->text(words);
  return out;
}

}  // namespace tovrin_ui_contract::runtime::env::label
