#pragma once
// The settings text notation: the object notation of the toolkit's storage file ("app.ron") and of
// the settings record stored in it. Values keep the spelling they were written in (a bare
// identifier, a named or unnamed tuple or structure), so a record's own reader decides what it takes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_notation {

struct Value;

struct Unit {};                 // ()
struct Ident {                  // a bare identifier: a unit variant or unit structure (Stable)
  std::string name;
};
struct Option {                 // None, Some(value)
  std::shared_ptr<const Value> value;  // null for None
};
struct List {                   // [a, b]
  std::vector<Value> items;
};
struct Map {                    // {key: value}; entries in document order, repeats kept
  std::vector<std::pair<Value, Value>> entries;
};
struct Tuple {                  // (a, b) or Name(a, b); a newtype variant is a one-item tuple
  std::string name;             // empty when unnamed
  std::vector<Value> items;
};
struct Struct {                 // (field: value) or Name(field: value)
  std::string name;             // empty when unnamed
  std::vector<std::pair<std::string, Value>> fields;
};

struct Value {
  std::variant<Unit, bool, std::int64_t, std::uint64_t, double, char32_t, std::string, Ident, Option, List, Map,
               Tuple, Struct>
      v;

  Value() : v(Unit{}) {}
  template <class T>
    requires std::is_constructible_v<decltype(v), T&&>
  Value(T&& x) : v(std::forward<T>(x)) {}  // NOLINT: implicit by design
  Value(const char* s) : v(std::string(s)) {}
  Value(int i) : v(static_cast<std::int64_t>(i)) {}

  template <class T>
  bool is() const { return std::holds_alternative<T>(v); }
  template <class T>
  const T* get() const { return std::get_if<T>(&v); }

  // Lookups that answer nothing when the shape does not match.
  const std::string* string() const { return get<std::string>(); }
  const bool* boolean() const { return get<bool>(); }
  std::optional<std::int64_t> integer() const;   // either integer kind, when it fits
  std::optional<double> number() const;          // integers and floats
  const Value* field(std::string_view name) const;  // of a Struct
  const Value* lookup(std::string_view string_key) const;  // of a Map with string keys; the last repeat wins

  bool operator==(const Value& o) const;
};

Value some(Value v);
Value none();

struct ParseOptions {
  std::size_t max_depth = 128;
};

struct ParseError {
  std::string message;
  std::size_t line;    // 1-based
  std::size_t column;  // 1-based, in characters
  // "<message> at line <line> column <column>"
  std::string to_string() const;
};

// One value, then only whitespace and comments ("//" lines and nestable "/* */" blocks).
std::expected<Value, ParseError> parse(std::string_view text, const ParseOptions& options = {});

// Compact: one line, no spaces ((a:1,b:"x")). Pretty: "\n" line ends, four spaces per level,
// one item per line with a trailing comma, one space after each colon.
std::string write_compact(const Value& value);
std::string write_pretty(const Value& value);

// A string literal of the notation, quoted and escaped.
std::string quote(std::string_view text);

}  // namespace tovrin_notation
