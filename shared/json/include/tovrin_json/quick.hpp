#pragma once
// A quick first reading of JSON text for a handler of nlohmann's SAX interface. nlohmann's own reader
// copies every byte twice as it reads (into its token text and its error context); this one reads
// plain text in runs and gives the handler the same events nlohmann's reader would. It gives up on
// whatever it does not read exactly as nlohmann does (a byte-order mark, an integer of more than 18
// digits, a number out of range, nesting past 128 levels) and on every error, and so does a handler
// that returns false: the caller then drops what the handler made of it and reads the text with
// nlohmann's reader, which accepts, refuses and places refusals as it always does.

#include <tovrin_utf8/decode.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace tovrin_json {

namespace quick_detail {

inline constexpr std::size_t MAX_DEPTH = 128;
// Every integer of this many digits fits both integer kinds, as nlohmann's reader stores it.
inline constexpr std::size_t MAX_DIGITS = 18;
inline constexpr std::size_t UNKNOWN_SIZE = static_cast<std::size_t>(-1);

template <class Sax>
class Reader {
 public:
  Reader(std::string_view text, Sax& sax) : at_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

  bool run() {
    bool in_object[MAX_DEPTH];
    std::size_t depth = 0;
    while (true) {
      skip_space();
      if (at_ == end_) return false;
      const char c = *at_;
      if (c == '{' || c == '[') {
        ++at_;
        const bool object = c == '{';
        if (!(object ? sax_.start_object(UNKNOWN_SIZE) : sax_.start_array(UNKNOWN_SIZE))) return false;
        skip_space();
        if (at_ == end_) return false;
        if (*at_ != (object ? '}' : ']')) {
          if (depth == MAX_DEPTH) return false;
          in_object[depth++] = object;
          if (object && !member_key()) return false;
          continue;
        }
        ++at_;
        if (!(object ? sax_.end_object() : sax_.end_array())) return false;
      } else if (!scalar()) {
        return false;
      }
      // After a value: close the containers that end here, then the next value, or the end.
      while (true) {
        skip_space();
        if (depth == 0) return at_ == end_;
        if (at_ == end_) return false;
        if (*at_ == ',') {
          ++at_;
          if (in_object[depth - 1] && !member_key()) return false;
          break;
        }
        if (*at_ != (in_object[depth - 1] ? '}' : ']')) return false;
        ++at_;
        --depth;
        if (!(in_object[depth] ? sax_.end_object() : sax_.end_array())) return false;
      }
    }
  }

 private:
  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool member_key() {
    skip_space();
    if (at_ == end_ || *at_ != '"' || !string() || !sax_.key(text_)) return false;
    skip_space();
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    return true;
  }

  bool scalar() {
    switch (*at_) {
      case '"': return string() && sax_.string(text_);
      case 't': return word("true") && sax_.boolean(true);
      case 'f': return word("false") && sax_.boolean(false);
      case 'n': return word("null") && sax_.null();
      default: return number();
    }
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - at_) < w.size() || std::memcmp(at_, w.data(), w.size()) != 0) return false;
    at_ += w.size();
    return true;
  }

  // From the opening quote; the string's value goes to `text_`.
  bool string() {
    ++at_;
    text_.clear();
    while (true) {
      const char* run = at_;
      while (at_ != end_ && plain(static_cast<unsigned char>(*at_))) ++at_;
      text_.append(run, at_);
      if (at_ == end_) return false;
      const auto b = static_cast<unsigned char>(*at_);
      if (b == '"') {
        ++at_;
        return true;
      }
      if (b == '\\') {
        if (!escape()) return false;
        continue;
      }
      if (b < 0x20) return false;
      const auto d = tovrin_utf8::decode(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0);
      if (!d.ok) return false;
      text_.append(at_, d.length);
      at_ += d.length;
    }
  }

  static bool plain(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

  bool escape() {
    ++at_;
    if (at_ == end_) return false;
    const char c = *at_++;
    switch (c) {
      case '"':
      case '\\':
      case '/': text_ += c; return true;
      case 'b': text_ += '\b'; return true;
      case 'f': text_ += '\f'; return true;
      case 'n': text_ += '\n'; return true;
      case 'r': text_ += '\r'; return true;
      case 't': text_ += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t code = 0;
    if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
      at_ += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      text_ += static_cast<char>(code);
    } else if (code < 0x800) {
      text_ += static_cast<char>(0xC0 | (code >> 6));
      text_ += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text_ += static_cast<char>(0xE0 | (code >> 12));
      text_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text_ += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text_ += static_cast<char>(0xF0 | (code >> 18));
      text_ += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text_ += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
  }

  bool hex4(std::uint32_t& out) {
    if (end_ - at_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = *at_++;
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (v < 0) return false;
      out = out << 4 | static_cast<std::uint32_t>(v);
    }
    return true;
  }

  bool digits() {
    const char* first = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return at_ != first;
  }

  // An integer is unsigned unless it has a minus sign, as nlohmann's reader keeps it.
  bool number() {
    const char* first = at_;
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    const char* integer = at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (!(*at_ >= '1' && *at_ <= '9') || !digits()) {
      return false;
    }
    const auto count = static_cast<std::size_t>(at_ - integer);
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (!digits()) return false;
      whole = false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
      whole = false;
    }
    if (whole) {
      if (count > MAX_DIGITS) return false;
      std::uint64_t v = 0;
      for (const char* d = integer; d != at_; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
      return negative ? sax_.number_integer(-static_cast<std::int64_t>(v)) : sax_.number_unsigned(v);
    }
    // Correctly rounded, as the C library's strtod that nlohmann's reader calls; out of range gives up.
    double v = 0;
    const auto [end, error] = std::from_chars(first, at_, v);
    if (error != std::errc() || end != at_) return false;
    number_.assign(first, at_);
    return sax_.number_float(v, number_);
  }

  const char* at_;
  const char* end_;
  Sax& sax_;
  std::string text_;
  std::string number_;
};

}  // namespace quick_detail

// Whether the whole of `text` was one JSON value whose every event `sax` took. When false, whatever
// `sax` was given is to be dropped and the text read by nlohmann's reader.
template <class Sax>
bool quick_sax(std::string_view text, Sax& sax) {
  return quick_detail::Reader<Sax>(text, sax).run();
}

}  // namespace tovrin_json
