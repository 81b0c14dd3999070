/*
 * Scans UTF-8 text for bidirectional controls and rewrites it as one balanced isolate. `wrap`
 * reserves the result and hands over to `wrap_into`, which copies the text while a stack of open
 * controls decides which terminators to keep and which to add. `isolate_content` cuts a fixed
 * number of bytes from both ends, so `is_one_isolate` must have returned true for the text first.
 */
#include "bidi.hpp"

#include <unicode/uchar.h>

#include <array>
#include <vector>

#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::bidi {
namespace {

constexpr std::size_t CONTROL_BYTES = 3;  // every isolate, embedding and PDF control is 3 bytes long

bool is_initiator(char32_t c) { return c == LRI || c == RLI || c == FSI; }
bool is_embedding(char32_t c) { return c == LRE || c == RLE || c == LRO || c == RLO; }

// Open controls, innermost last; true marks an isolate. Shallow nesting stays on the stack so
// that wrapping allocates nothing but its result.
class OpenStack {
 public:
  bool empty() const { return size_ == 0; }
  // Needs a nonempty stack. With 64 entries the top is still `inline_[63]`; the 65th is the first
  // one in `spill_`.
  bool back() const { return size_ <= INLINE ? inline_[size_ - 1] : spill_.back(); }
  void push_back(bool isolate) {
    if (size_ < INLINE) {
      inline_[size_] = isolate;
    } else {
      spill_.push_back(isolate);
    }
    ++size_;
  }
  void pop_back() {
    // `size_` still counts the entry being removed, so this test agrees with the one in `back()`.
    if (size_ > INLINE) spill_.pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t INLINE = 64;
  std::array<bool, INLINE> inline_{};
  std::vector<bool> spill_;
  std::size_t size_ = 0;
};

}  // namespace

bool is_one_isolate(std::string_view text) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = utf8::next(text, i);
    if (is_initiator(c)) {
      ++depth;
    } else if (depth == 0) {
      return false;
    } else if (c == PDI) {
      // The PDI that closes the first initiator has to end the text: for FSI a PDI b, `i` is not
      // at the end yet and the answer is false.
      if (depth == 1) return i == text.size();
      --depth;
    }
  }
  return false;
}

std::string_view isolate_content(std::string_view text) {
  return text.substr(CONTROL_BYTES, text.size() - 2 * CONTROL_BYTES);
}

bool has_controls(std::string_view text) {
  // Each control encodes as E2 80 xx, E2 81 xx or D8 9C; those bytes cannot start elsewhere in
  // another character, so a byte scan finds exactly the controls.
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == 0xD8 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9C) return true;
    if (b != 0xE2 || i + 2 >= text.size()) continue;
    auto b1 = static_cast<unsigned char>(text[i + 1]);
    auto b2 = static_cast<unsigned char>(text[i + 2]);
    if (b1 == 0x80 && ((b2 >= 0xAA && b2 <= 0xAE) || b2 == 0x8E || b2 == 0x8F)) return true;
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return true;
  }
  return false;
}

bool has_rtl(std::string_view text) {
  if (utf8::is_ascii(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<UChar32>(utf8::next(text, i));
    if (c < 0x80) continue;
    auto d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

void wrap_into(std::string& out, char32_t initiator, std::string_view text) {
  utf8::append(out, initiator);
  // ASCII text holds no controls, so there is nothing to balance.
  if (utf8::is_ascii(text)) {
    out.append(text);
    utf8::append(out, PDI);
    return;
  }
  OpenStack open;
  std::size_t isolates = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = utf8::next(text, i);
    if (is_embedding(c)) {
      open.push_back(false);
    } else if (c == PDF) {
      // A PDF closes an embedding opened inside the innermost isolate. With nothing open, or an
      // isolate on top, it is dropped by skipping the copy below.
      if (open.empty() || open.back()) continue;
      open.pop_back();
    } else if (is_initiator(c)) {
      open.push_back(true);
      ++isolates;
    } else if (c == PDI) {
      if (isolates == 0) continue;
      // Embeddings opened inside the isolate are closed before it: RLI RLE a PDI is written as RLI
      // RLE a PDF PDI. The nonzero `isolates` guarantees that the loop meets an isolate before the
      // stack runs empty.
      while (!open.back()) {
        utf8::append(out, PDF);
        open.pop_back();
      }
      open.pop_back();
      --isolates;
    }
    // Copies the source bytes, not the decoded character, so an ill-formed part goes through
    // unchanged.
    out.append(text.substr(start, i - start));
  }
  while (!open.empty()) {
    utf8::append(out, open.back() ? PDI : PDF);
    open.pop_back();
  }
  utf8::append(out, PDI);
}

std::string wrap(char32_t initiator, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2 * CONTROL_BYTES);
  wrap_into(out, initiator, text);
  return out;
}

}  // namespace tovrin_i18n::bidi
