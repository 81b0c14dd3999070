#pragma once
// Raw SVG file bytes to UTF-8 text: gzip members opened under a size cap, then the text encoding
// checked (UTF-8, UTF-16 with a byte order mark, or ISO 8859-1 when the XML declaration names it).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tovrin_svg::svgz {

// Either a view of bytes owned elsewhere or an owned buffer.
class Buffer {
 public:
  static Buffer borrowed(std::string_view bytes) { return Buffer(bytes); }
  static Buffer owned(std::string bytes) { return Buffer(std::move(bytes)); }

  std::string_view view() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    return std::get<std::string_view>(data_);
  }
  bool is_owned() const { return std::holds_alternative<std::string>(data_); }
  // The bytes as an owned string, copying only when they were borrowed.
  std::string into_string() && {
    if (auto* s = std::get_if<std::string>(&data_)) return std::move(*s);
    return std::string(std::get<std::string_view>(data_));
  }

 private:
  explicit Buffer(std::string_view v) : data_(v) {}
  explicit Buffer(std::string s) : data_(std::move(s)) {}
  std::variant<std::string_view, std::string> data_;
};

// Raw or decompressed bytes.
using Bytes = Buffer;
// UTF-8 text, a view of the bytes it came from when no conversion was needed.
using Text = Buffer;

struct TooLarge {
  std::uint64_t limit;
};
struct Damaged {
  std::string message;  // the decompressor's own words
};
struct Nested {
  std::uint64_t decoded;
};
struct NotText {};

struct Error {
  std::variant<TooLarge, Damaged, Nested, NotText> value;

  std::string to_string() const;
  bool operator==(const Error&) const = default;
};
bool operator==(const TooLarge&, const TooLarge&);
bool operator==(const Damaged&, const Damaged&);
bool operator==(const Nested&, const Nested&);
bool operator==(const NotText&, const NotText&);

// Opens gzip input (concatenated members included) with at most limit bytes of output; anything
// else passes through as a view when it fits the limit.
std::expected<Bytes, Error> inflate(std::string_view bytes, std::uint64_t limit);

// Checks or converts the encoding. After a conversion, an encoding named in the XML declaration is
// rewritten to "UTF-8" so that no later reader decodes the text a second time.
std::expected<Text, Error> decode(std::string_view bytes);

// inflate, then decode; the result never refers to a decompressed buffer.
std::expected<Text, Error> text(std::string_view bytes, std::uint64_t limit);

}  // namespace tovrin_svg::svgz
