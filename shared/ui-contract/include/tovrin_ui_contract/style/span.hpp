#pragma once
// A styled piece of interface text: its text, static or owned, and the style flags that turn into
// its text format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tovrin_ui_contract::style::span {

// Static text is referred to, never copied, also when the span is copied.
class SpanText {
 public:
  SpanText() = default;
  // The text must outlive every copy of the span.
  static SpanText of_static(std::string_view text) { return SpanText(text); }
  static SpanText owned(std::string text) { return SpanText(std::move(text)); }

  std::string_view view() const {
    if (const auto* s = std::get_if<std::string_view>(&text_)) return *s;
    return std::get<std::string>(text_);
  }
  bool is_static() const { return std::holds_alternative<std::string_view>(text_); }

 private:
  explicit SpanText(std::string_view text) : text_(text) {}
  explicit SpanText(std::string text) : text_(std::move(text)) {}
  std::variant<std::string_view, std::string> text_{std::string_view{}};
};

// The tones a span's underline may take, each in its status colour.
enum class SpanTone : std::uint8_t { Normal, Accent, Info, Good, Warn, Bad };

struct Span {
  SpanText text{};
  bool italic = false;
  bool tabular = false;    // tabular figures
  bool code = false;       // the mono type style in place of the role's
  bool muted = false;
  bool faint = false;
  bool highlight = false;  // a match's background
  bool underline = false;
  bool strike = false;
  bool bold = false;       // semibold where the type style's font is "ui"
  bool marked = false;     // in the run's mark colour
  std::optional<SpanTone> tone{};  // an underline in the tone's colour

  static Span of_static(std::string_view text) { return Span{.text = SpanText::of_static(text)}; }
  static Span owned(std::string text) { return Span{.text = SpanText::owned(std::move(text))}; }

  // The ten flags and the tone, not the text.
  bool same_style(const Span& o) const {
    return italic == o.italic && tabular == o.tabular && code == o.code && muted == o.muted && faint == o.faint &&
           highlight == o.highlight && underline == o.underline && strike == o.strike && bold == o.bold &&
           marked == o.marked && tone == o.tone;
  }
};

}  // namespace tovrin_ui_contract::style::span
