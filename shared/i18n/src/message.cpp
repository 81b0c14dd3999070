/*
 * Checks message templates with {name} placeholders and fills them with values. Filling first
 * splits the text into literal and value segments, which are views and copy nothing. It then
 * decides once for the whole message whether values need bidirectional isolates, measures the
 * result and writes it in one pass. Template parsing is a separate path that keeps owned copies of
 * its pieces.
 */
#include "tovrin_i18n/message.hpp"

#include <array>

#include "bidi.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::message {

// Refuses a pattern that has no literal text, or two placeholders with nothing between them. "{a}"
// and "{a}{b}" both give nullopt, while "{a}, {b}" gives three pieces and a literal_len of 2.
std::optional<Template> Template::parse(std::string_view message) {
  Template t;
  std::string buffer;
  bool last_is_placeholder = false;
  std::size_t i = 0;
  while (i < message.size()) {
    std::size_t brace = message.find_first_of("{}", i);
    if (brace == std::string_view::npos) {
      buffer.append(message.substr(i));
      break;
    }
    buffer.append(message.substr(i, brace - i));
    char b = message[brace];
    // A doubled brace stands for one literal brace, so this test must come before a '{' is taken
    // as the start of a placeholder.
    if (brace + 1 < message.size() && message[brace + 1] == b) {
      buffer.push_back(b);
      i = brace + 2;
      continue;
    }
    if (b == '}') {
      buffer.push_back(b);
      i = brace + 1;
      continue;
    }
    std::size_t close = message.find('}', brace + 1);
    if (close == std::string_view::npos) {
      buffer.push_back('{');
      i = brace + 1;
      continue;
    }
    if (!buffer.empty()) {
      t.literal_len += buffer.size();
      t.pieces.emplace_back(Literal{std::move(buffer)});
      // A moved-from string has unspecified content, so it is cleared before the next literal is
      // collected.
      buffer.clear();
    } else if (last_is_placeholder) {
      // Literals are flushed only in front of a placeholder, so an empty buffer here means that
      // nothing followed the previous one. That is why the flag never needs resetting.
      return std::nullopt;
    }
    t.pieces.emplace_back(Placeholder{std::string(message.substr(brace + 1, close - brace - 1))});
    last_is_placeholder = true;
    i = close + 1;
  }
  if (!buffer.empty()) {
    t.literal_len += buffer.size();
    t.pieces.emplace_back(Literal{std::move(buffer)});
  }
  if (t.literal_len == 0) return std::nullopt;
  t.source = std::string(message);
  return t;
}

namespace {

// A view into the template or into a value, so both must outlive the fill.
struct Segment {
  std::string_view text;
  bool value = false;
};

// The pieces of one fill. Most templates have a handful, which stay on the stack.
class Segments {
 public:
  // Literals merge only when they touch in memory. For "a{{b" the pieces "a" and "{" become one
  // segment, but "b" starts after the skipped second brace and gets its own. Values stay separate
  // because each may need its own isolate.
  void push(std::string_view text, bool value) {
    if (text.empty()) return;
    // Adjacent literals merge, which keeps escapes like "{{" from costing a slot each.
    Segment* last = size_ == 0 ? nullptr : &at(size_ - 1);
    if (!value && last != nullptr && !last->value && last->text.data() + last->text.size() == text.data()) {
      last->text = std::string_view(last->text.data(), last->text.size() + text.size());
      return;
    }
    if (size_ < INLINE) {
      inline_[size_] = {text, value};
    } else {
      spill_.push_back({text, value});
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  // The index must be below size(). The reference may go stale at the next push, since spill_ can
  // reallocate.
  Segment& at(std::size_t i) { return i < INLINE ? inline_[i] : spill_[i - INLINE]; }

 private:
  static constexpr std::size_t INLINE = 24;
  std::array<Segment, INLINE> inline_{};
  std::vector<Segment> spill_;
  std::size_t size_ = 0;
};

// If a name occurs twice, the first entry wins.
const Value* find_value(std::span<const Value> values, std::string_view name) {
  for (const Value& v : values) {
    if (v.first == name) return &v;
  }
  return nullptr;
}

// Without brace_escapes only '{' stops the scan, so a '}' outside a placeholder is ordinary
// literal text.
void split(std::string_view text, std::span<const Value> values, bool brace_escapes, Segments& out) {
  std::string_view stops = brace_escapes ? "{}" : "{";
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t brace = text.find_first_of(stops, i);
    if (brace == std::string_view::npos) {
      out.push(text.substr(i), false);
      return;
    }
    out.push(text.substr(i, brace - i), false);
    char b = text[brace];
    if (brace_escapes && brace + 1 < text.size() && text[brace + 1] == b) {
      out.push(text.substr(brace, 1), false);
      i = brace + 2;
      continue;
    }
    if (b == '}') {
      out.push(text.substr(brace, 1), false);
      i = brace + 1;
      continue;
    }
    std::size_t close = text.find('}', brace + 1);
    if (close == std::string_view::npos) {
      out.push(text.substr(brace), false);
      return;
    }
    const Value* v = find_value(values, text.substr(brace + 1, close - brace - 1));
    if (v != nullptr) {
      out.push(v->second, true);
    } else {
      // An unknown name keeps its braces, so "{x}" appears unchanged in the result.
      out.push(text.substr(brace, close + 1 - brace), false);
    }
    i = close + 1;
  }
}

std::string_view without_isolate(std::string_view value) {
  return bidi::is_one_isolate(value) ? bidi::isolate_content(value) : value;
}

// True if any segment, literal or value, has right-to-left text, or if a value holds bidi controls
// beyond one isolate around the whole of it. Controls in a literal do not count by themselves.
bool needs_isolation(Segments& segments) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments.at(i);
    if (utf8::is_ascii(s.text)) continue;
    if (bidi::has_rtl(s.text)) return true;
    if (s.value && bidi::has_controls(without_isolate(s.text))) return true;
  }
  return false;
}

// An upper bound of what `bidi::wrap` writes: the text, its initiator and PDI, and one closing
// control for every opener it may hold.
std::size_t wrapped_size(std::string_view value) {
  // The initiator and the PDI take three bytes each in UTF-8. A value of five bytes that holds one
  // RLE is therefore counted as 5 + 6 + 3 = 14.
  std::size_t size = value.size() + 6;
  if (utf8::is_ascii(value)) return size;
  for (std::size_t i = 0; i < value.size();) {
    char32_t c = utf8::next(value, i);
    if ((c >= bidi::LRE && c <= bidi::RLO && c != bidi::PDF) || (c >= bidi::LRI && c <= bidi::FSI)) size += 3;
  }
  return size;
}

char32_t initiator_of(std::string_view isolate) {
  std::size_t i = 0;
  return utf8::next(isolate, i);
}

}  // namespace

std::string fill(std::string_view text, std::span<const Value> values, bool isolate, bool brace_escapes) {
  std::string out;
  fill_into(out, text, values, isolate, brace_escapes);
  return out;
}

void fill_into(std::string& out, std::string_view text, std::span<const Value> values, bool isolate,
               bool brace_escapes) {
  Segments segments;
  split(text, values, brace_escapes, segments);
  bool isolating = isolate && needs_isolation(segments);

  std::size_t size = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments.at(i);
    size += (s.value && isolating) ? wrapped_size(s.text) : s.text.size();
  }
  // Earlier content of out is discarded here, while the segments are still views, so neither text
  // nor values may point into out.
  out.clear();
  out.reserve(size);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments.at(i);
    if (!s.value) {
      out.append(s.text);
    } else if (!isolating) {
      // In a message that needs no isolation, a value that arrives wrapped loses its wrapper as
      // well.
      out.append(without_isolate(s.text));
    } else if (bidi::is_one_isolate(s.text)) {
      // A value that is already one isolate keeps its own initiator, and so its chosen direction,
      // instead of being nested inside an FSI.
      bidi::wrap_into(out, initiator_of(s.text), bidi::isolate_content(s.text));
    } else {
      bidi::wrap_into(out, bidi::FSI, s.text);
    }
  }
}

std::string fill(std::string_view text, std::initializer_list<Value> values, bool isolate, bool brace_escapes) {
  return fill(text, std::span<const Value>(values.begin(), values.size()), isolate, brace_escapes);
}

}  // namespace tovrin_i18n::message
