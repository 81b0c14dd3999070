/*
 * Turns settings text into Value trees and back. Reader is a recursive-descent parser over one
 * string view with a single position: value() picks a branch from the next character, container
 * methods call back into it through sequence(), and document() turns the first recorded failure
 * into a line and column. Writer visits the same variants and appends to one string, compact or
 * indented. Text written by either writer goes back through the same grammar, so a change to
 * quoting, float spelling or brackets on one side needs its match on the other.
 */
#include "tovrin_notation/notation.hpp"

#include <fmt/format.h>
#include <tovrin_i18n/utf8.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_notation {

// ---- Value -------------------------------------------------------------------------------------

std::optional<std::int64_t> Value::integer() const {
  if (auto i = get<std::int64_t>()) return *i;
  // Unsigned values fit up to 9223372036854775807; one more, 9223372036854775808, answers nothing
  // instead of wrapping to a negative number. Doubles answer nothing too, even whole ones such as
  // 2.0.
  if (auto u = get<std::uint64_t>(); u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(*u);
  return std::nullopt;
}

std::optional<double> Value::number() const {
  if (auto d = get<double>()) return *d;
  // Integers beyond 2^53 in magnitude may be rounded here, as a double has 53 bits of precision;
  // use integer() where the exact value matters.
  if (auto i = get<std::int64_t>()) return static_cast<double>(*i);
  if (auto u = get<std::uint64_t>()) return static_cast<double>(*u);
  return std::nullopt;
}

const Value* Value::field(std::string_view name) const {
  // Repeated field names are all kept by the reader, and the first one is answered here, unlike
  // lookup(), where the last repeat wins. The pointer refers into this Value and dies with it or
  // when its fields change.
  if (auto s = get<Struct>())
    for (const auto& [k, v] : s->fields)
      if (k == name) return &v;
  return nullptr;
}

const Value* Value::lookup(std::string_view key) const {
  const Value* found = nullptr;
  // The scan runs to the end instead of stopping at a match, so that a later repeat replaces an
  // earlier one. Keys that are not strings are passed over: in {1:2,"a":3,"a":4}, "a" answers 4.
  if (auto m = get<Map>())
    for (const auto& [k, v] : m->entries)
      if (auto s = k.string(); s && *s == key) found = &v;
  return found;
}

namespace {
// Compares the contents, not the pointers: two None are equal, None never equals Some, and two
// Some are equal when their inner values are.
bool same_option(const Option& a, const Option& b) {
  if (!a.value || !b.value) return !a.value && !b.value;
  return *a.value == *b.value;
}
}  // namespace

bool Value::operator==(const Value& o) const {
  // Kinds must match before values are compared, so the signed 1 and the unsigned 1 differ, as do
  // 1 and 1.0. This check also guarantees that the std::get below finds the same alternative and
  // cannot throw.
  if (v.index() != o.v.index()) return false;
  return std::visit(
      [&](const auto& a) -> bool {
        using T = std::decay_t<decltype(a)>;
        // Containers compare in order: maps with the same entries in another order are unequal. A
        // NaN anywhere inside makes two values unequal, even a value and its own copy.
        const auto& b = std::get<T>(o.v);
        if constexpr (std::is_same_v<T, Unit>) return true;
        else if constexpr (std::is_same_v<T, Ident>) return a.name == b.name;
        else if constexpr (std::is_same_v<T, Option>) return same_option(a, b);
        else if constexpr (std::is_same_v<T, List>) return a.items == b.items;
        else if constexpr (std::is_same_v<T, Map>) return a.entries == b.entries;
        else if constexpr (std::is_same_v<T, Tuple>) return a.name == b.name && a.items == b.items;
        else if constexpr (std::is_same_v<T, Struct>) return a.name == b.name && a.fields == b.fields;
        else return a == b;
      },
      v);
}

// Copies of the resulting Value share one inner value through the pointer; it is const, so no copy
// can change what another sees.
Value some(Value v) { return Option{std::make_shared<const Value>(std::move(v))}; }
Value none() { return Option{}; }

std::string ParseError::to_string() const { return fmt::format("{} at line {} column {}", message, line, column); }

// ---- Reader ------------------------------------------------------------------------------------

namespace {

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Decodes one UTF-8 character at text[i]; 0 length means invalid.
std::pair<char32_t, std::size_t> decode_utf8(std::string_view t, std::size_t i) {
  // Callers rely on the zero length to tell a decoding failure from a valid U+0000, which has
  // value 0 but length 1.
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(t, i);
  if (!d.ok) return {0, 0};
  return {d.value, d.length};
}

// Holds a byte offset; the line and column are worked out in error(), so successful parsing never
// counts them.
struct Failure {
  std::string message;
  std::size_t at;
};

// Every parsing method returns false only after a failure has been recorded, and document()
// depends on that when it calls error(). The reader keeps a view of the text and a reference to
// the options, so both must outlive it, and it serves for one document.
class Reader {
 public:
  Reader(std::string_view t, const ParseOptions& o) : t_(t), o_(o) {}

  std::expected<Value, ParseError> document() {
    Value v;
    // The last skip() consumes whitespace and comments after the value, so that whatever then
    // remains is truly extra text, as the 2 in "1 2".
    if (!skip() || !value(v, 0) || !skip()) return std::unexpected(error());
    if (i_ != t_.size()) {
      fail("trailing characters after the value");
      return std::unexpected(error());
    }
    return v;
  }

 private:
  bool fail(std::string message) { return fail_at(std::move(message), i_); }
  bool fail_at(std::string message, std::size_t at) {
    // The first failure wins: it is the one closest to the cause, and later calls made while
    // unwinding cannot replace it.
    if (!failure_) failure_ = Failure{std::move(message), at};
    return false;
  }

  ParseError error() const {
    const std::size_t at = std::min(failure_->at, t_.size());
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < at;) {
      if (t_[k] == '\n') {
        ++line;
        column = 1;
        ++k;
        continue;
      }
      auto [c, n] = decode_utf8(t_, k);
      // An undecodable byte counts as one character, which also keeps the loop moving when the
      // length is 0.
      k += n ? n : 1;
      ++column;
    }
    return ParseError{failure_->message, line, column};
  }

  bool at_end() const { return i_ >= t_.size(); }
  // Past the end this gives '\0', so lookahead needs no bounds checks. A NUL byte in the text
  // looks the same, which is why loops and end-of-text errors ask at_end() instead.
  char peek(std::size_t ahead = 0) const { return i_ + ahead < t_.size() ? t_[i_ + ahead] : '\0'; }

  // Whitespace and comments; block comments nest.
  bool skip() {
    while (!at_end()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++i_;
      } else if (c == '/' && peek(1) == '/') {
        while (!at_end() && peek() != '\n') ++i_;
      } else if (c == '/' && peek(1) == '*') {
        const std::size_t start = i_;
        i_ += 2;
        std::size_t depth = 1;
        while (depth > 0) {
          if (at_end()) return fail_at("unclosed block comment", start);
          if (peek() == '/' && peek(1) == '*') {
            ++depth;
            i_ += 2;
          } else if (peek() == '*' && peek(1) == '/') {
            --depth;
            i_ += 2;
          } else {
            ++i_;
          }
        }
      } else {
        // A lone '/' also ends up here and is left for the caller, which reports it as an
        // unexpected character or a missing separator.
        break;
      }
    }
    return true;
  }

  bool expect(char c) {
    if (!skip()) return false;
    if (peek() != c) return fail(fmt::format("expected '{}'", c));
    ++i_;
    return true;
  }

  // The depth is the number of containers already open around this value. With max_depth 1, "[1]"
  // is accepted, as the list opens at depth 0, while the inner list of "[[1]]" is refused at depth
  // 1. This bounds the recursion, so each branch that recurses has to make the check.
  bool value(Value& out, std::size_t depth) {
    if (!skip()) return false;
    if (at_end()) return fail("unexpected end of text, expected a value");
    const char c = peek();
    if (c == '"') {
      std::string s;
      if (!string(s)) return false;
      out = std::move(s);
      return true;
    }
    // Must come before the identifier branch, since 'r' also starts a name; "red" has neither a
    // quote nor a hash next and falls through to it.
    if (c == 'r' && (peek(1) == '"' || peek(1) == '#')) {
      std::string s;
      if (!raw_string(s)) return false;
      out = std::move(s);
      return true;
    }
    if (c == '\'') return character(out);
    if (c == '[' || c == '{' || c == '(') {
      if (depth >= o_.max_depth) return fail(fmt::format("nesting deeper than {} levels", o_.max_depth));
      if (c == '[') return list(out, depth + 1);
      if (c == '{') return map(out, depth + 1);
      return parenthesised(std::string(), out, depth + 1);
    }
    if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) return number(out);
    if (is_ident_start(c)) {
      std::string name;
      if (!identifier(name)) return false;
      // These words are settled before any "(" is looked for, so "true(1)" reads as true and
      // leaves "(1)" to the caller, which refuses it.
      if (name == "true" || name == "false") {
        out = name == "true";
        return true;
      }
      if (name == "inf" || name == "NaN") {
        out = name == "inf" ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        return true;
      }
      if (name == "None") {
        out = none();
        return true;
      }
      // Space and comments may stand between a name and its bracket, so "Name (1)" reads the same
      // as "Name(1)".
      if (!skip()) return false;
      if (name == "Some") {
        // Some has its own bracket handling and does not pass through parenthesised(), so it
        // counts a level itself; otherwise "Some(Some(...))" could nest without limit.
        if (depth >= o_.max_depth) return fail(fmt::format("nesting deeper than {} levels", o_.max_depth));
        Value inner;
        if (!expect('(') || !value(inner, depth + 1)) return false;
        if (!skip()) return false;
        // One trailing comma is allowed, as in "Some(1,)", but a second item fails at the closing
        // bracket.
        if (peek() == ',') ++i_;
        if (!expect(')')) return false;
        out = some(std::move(inner));
        return true;
      }
      if (peek() == '(') {
        if (depth >= o_.max_depth) return fail(fmt::format("nesting deeper than {} levels", o_.max_depth));
        return parenthesised(std::move(name), out, depth + 1);
      }
      out = Ident{std::move(name)};
      return true;
    }
    return fail(fmt::format("unexpected character '{}'", c));
  }

  bool identifier(std::string& out) {
    // Raw identifiers (r#name) allow names that are otherwise keywords.
    if (peek() == 'r' && peek(1) == '#' && is_ident_start(peek(2))) i_ += 2;
    if (!is_ident_start(peek())) return fail("expected an identifier");
    const std::size_t start = i_;
    while (!at_end() && is_ident_char(peek())) ++i_;
    out.assign(t_.substr(start, i_ - start));
    return true;
  }

  // Reads exactly the given number of digits and leaves the position on the offending character
  // when one is not hexadecimal. "41" gives 4 * 16 + 1 = 65, the letter A.
  bool hex_escape(std::size_t digits, char32_t& out) {
    out = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const char h = peek();
      int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
      if (d < 0) return fail("invalid hexadecimal digit in escape");
      out = out * 16 + static_cast<char32_t>(d);
      ++i_;
    }
    return true;
  }

  bool escape(std::string& out) {
    // Most errors are reported at the backslash rather than where reading stopped, so the whole
    // escape is pointed at.
    const std::size_t start = i_;
    ++i_;  // backslash
    if (at_end()) return fail_at("unfinished escape", start);
    const char e = peek();
    ++i_;
    switch (e) {
      case '"': out += '"'; return true;
      case '\'': out += '\''; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case '0': out += '\0'; return true;
      case 'x': {
        char32_t c;
        if (!hex_escape(2, c)) return false;
        // The value is appended as a single byte, and a lone byte above 0x7F would not be valid
        // UTF-8.
        if (c > 0x7F) return fail_at("\\x escape above 0x7F", start);
        out += static_cast<char>(c);
        return true;
      }
      case 'u': {
        char32_t c = 0;
        if (peek() == '{') {
          ++i_;
          std::size_t n = 0;
          while (peek() != '}') {
            // Six digits are enough for 10FFFF and keep the sum within 24 bits, so it cannot
            // overflow before the range check below.
            if (++n > 6) return fail_at("invalid unicode escape", start);
            char32_t d;
            if (!hex_escape(1, d)) return false;
            c = c * 16 + d;
          }
          ++i_;
        } else if (!hex_escape(4, c)) {
          return false;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return fail_at("invalid unicode escape", start);
        tovrin_i18n::utf8::append(out, c);
        return true;
      }
      default: return fail_at(fmt::format("unknown escape '\\{}'", e), start);
    }
  }

  bool string(std::string& out) {
    const std::size_t start = i_;
    ++i_;
    while (true) {
      if (at_end()) return fail_at("unclosed string", start);
      const char c = peek();
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      // Whole characters are copied after decoding, so the result is valid UTF-8. A literal line
      // break inside the quotes is kept as it is.
      auto [ch, n] = decode_utf8(t_, i_);
      if (n == 0) return fail("invalid UTF-8 in string");
      out.append(t_.substr(i_, n));
      i_ += n;
      (void)ch;
    }
  }

  bool raw_string(std::string& out) {
    const std::size_t start = i_;
    ++i_;  // r
    std::size_t hashes = 0;
    while (peek() == '#') {
      ++hashes;
      ++i_;
    }
    if (peek() != '"') return fail("expected '\"' in raw string");
    ++i_;
    // The string ends at the first quote followed by as many hashes as opened it: r##"a"#b"##
    // holds a"#b, because the quote in the middle has one hash where two are needed.
    const std::string close = "\"" + std::string(hashes, '#');
    const auto end = t_.find(close, i_);
    if (end == std::string_view::npos) return fail_at("unclosed raw string", start);
    const auto body = t_.substr(i_, end - i_);
    // The search for the closing quote works on bytes, so the body gets its own UTF-8 check;
    // adding k to the start of the body places the error at the bad byte.
    for (std::size_t k = 0; k < body.size();) {
      auto [c, n] = decode_utf8(body, k);
      if (n == 0) return fail_at("invalid UTF-8 in string", i_ + k);
      k += n;
    }
    out.assign(body);
    i_ = end + close.size();
    return true;
  }

  bool character(Value& out) {
    const std::size_t start = i_;
    ++i_;
    std::string s;
    if (peek() == '\\') {
      if (!escape(s)) return false;
    } else {
      if (at_end()) return fail_at("unclosed character", start);
      auto [c, n] = decode_utf8(t_, i_);
      if (n == 0) return fail("invalid UTF-8 in character");
      s.append(t_.substr(i_, n));
      i_ += n;
    }
    if (peek() != '\'') return fail_at("a character holds exactly one character", start);
    ++i_;
    // Plain and escaped characters both arrive here as UTF-8 in s, and decoding it again yields
    // the code point from one path for both.
    auto [c, n] = decode_utf8(s, 0);
    if (s.empty() || n != s.size()) return fail_at("a character holds exactly one character", start);
    out = c;
    return true;
  }

  bool number(Value& out) {
    const std::size_t start = i_;
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      ++i_;
    }
    // Reached after a sign, as a bare "inf" or "NaN" starts with a letter and is read as a name in
    // value().
    if (peek() == 'i' && t_.substr(i_, 3) == "inf") {
      i_ += 3;
      out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      return true;
    }
    if (peek() == 'N' && t_.substr(i_, 3) == "NaN") {
      i_ += 3;
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    int base = 10;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'b' || peek(1) == 'o')) {
      base = peek(1) == 'x' ? 16 : peek(1) == 'b' ? 2 : 8;
      i_ += 2;
    }
    std::string digits;
    bool is_float = false;
    while (!at_end()) {
      const char c = peek();
      // Underscores are dropped wherever they stand among the digits, so 1_000 is collected as
      // "1000".
      if (c == '_') {
        ++i_;
        continue;
      }
      // For base 2 the limit is '2' and for base 8 it is '8'. A digit out of range ends the
      // number, so "0b12" reads as 1 and the 2 left over is refused by the caller.
      const bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                    : c >= '0' && c < static_cast<char>('0' + std::min(base, 10));
      if (digit) {
        // In base 16 the letter e is a digit and is taken here, which is why the exponent test
        // below asks for base 10.
        digits += c;
      } else if (base == 10 && (c == '.' || c == 'e' || c == 'E')) {
        is_float = true;
        digits += c;
        // A sign belongs to the number only straight after the exponent letter. It is taken
        // together with it, so "1e-5" is collected whole.
        if ((c == 'e' || c == 'E') && (peek(1) == '+' || peek(1) == '-')) {
          digits += peek(1);
          ++i_;
        }
      } else {
        break;
      }
      ++i_;
    }
    if (digits.empty()) return fail_at("invalid number", start);
    if (is_float) {
      // A leading plus is left out because from_chars does not accept one; the minus was consumed
      // earlier and is put back.
      const std::string text = (negative ? "-" : "") + digits;
      double d = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      // The collecting loop lets through texts such as "1.2.3"; from_chars stops at the second
      // point, and the comparison with the end refuses them.
      if (ec != std::errc() || p != text.data() + text.size()) return fail_at("invalid number", start);
      out = d;
      return true;
    }
    std::uint64_t mag = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mag, base);
    if (ec != std::errc() || p != digits.data() + digits.size()) return fail_at("integer out of range", start);
    if (negative) {
      // The negative range reaches one further than the positive: 9223372036854775808 is allowed
      // here and becomes the smallest signed value. Subtracting from 0 in unsigned arithmetic
      // wraps without overflow, so 5 becomes 2^64 - 5, which converts to -5.
      if (mag > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
        return fail_at("integer out of range", start);
      out = static_cast<std::int64_t>(0 - mag);
    } else if (mag <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(mag);
    } else {
      // The unsigned kind is used only above the signed range, so equal integers read from text
      // always have the same kind and compare equal.
      out = mag;
    }
    return true;
  }

  // Items separated by commas, an optional trailing comma, then the closing bracket.
  template <class Item>
  bool sequence(char close, Item&& item) {
    // The position must be on the opening bracket, which is skipped unchecked. The item callback
    // reads one item and returns false after recording a failure. "[1,]" is accepted, while "[,]"
    // fails when the item meets the comma.
    ++i_;
    while (true) {
      if (!skip()) return false;
      if (peek() == close) {
        ++i_;
        return true;
      }
      if (at_end()) return fail(fmt::format("expected '{}'", close));
      if (!item()) return false;
      if (!skip()) return false;
      if (peek() == ',') {
        ++i_;
      } else if (peek() != close) {
        return fail(fmt::format("expected ',' or '{}'", close));
      }
    }
  }

  bool list(Value& out, std::size_t depth) {
    List l;
    if (!sequence(']', [&] {
          l.items.emplace_back();
          return value(l.items.back(), depth);
        }))
      return false;
    out = std::move(l);
    return true;
  }

  bool map(Value& out, std::size_t depth) {
    Map m;
    if (!sequence('}', [&] {
          Value k, v;
          // A key may be any value, including a list or another map, and key and value are both
          // read at the map's own depth.
          if (!value(k, depth) || !expect(':') || !value(v, depth)) return false;
          m.entries.emplace_back(std::move(k), std::move(v));
          return true;
        }))
      return false;
    out = std::move(m);
    return true;
  }

  // After "(": a structure when the first item is "name:", else a tuple; "()" alone is the unit.
  bool parenthesised(std::string name, Value& out, std::size_t depth) {
    // Looking ahead for "name:" moves the position, so it is put back on the bracket before
    // sequence() reads the items from the start. The first name is thus read twice.
    const std::size_t save = i_;
    ++i_;
    if (!skip()) return false;
    // "Name()" does not take this path: it becomes a tuple with that name and no items, so the
    // name is kept.
    if (peek() == ')' && name.empty()) {
      ++i_;
      out = Unit{};
      return true;
    }
    bool is_struct = false;
    if (is_ident_start(peek())) {
      const std::size_t mark = i_;
      std::string field;
      if (!identifier(field) || !skip()) return false;
      is_struct = peek() == ':';
      i_ = mark;
    }
    i_ = save;
    if (is_struct) {
      Struct s{std::move(name), {}};
      if (!sequence(')', [&] {
            std::string field;
            if (!skip() || !identifier(field) || !expect(':')) return false;
            // The field is added first and its value read in place. Nested containers fill vectors
            // of their own, so the reference to the last element stays valid meanwhile.
            s.fields.emplace_back(std::move(field), Value{});
            return value(s.fields.back().second, depth);
          }))
        return false;
      out = std::move(s);
      return true;
    }
    Tuple t{std::move(name), {}};
    if (!sequence(')', [&] {
          t.items.emplace_back();
          return value(t.items.back(), depth);
        }))
      return false;
    out = std::move(t);
    return true;
  }

  std::string_view t_;
  const ParseOptions& o_;
  std::size_t i_ = 0;
  std::optional<Failure> failure_;
};

// ---- Writer ------------------------------------------------------------------------------------

std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string s = fmt::format("{}", d);
  // A whole double is formatted without a point, and "1" would be read back as an integer; the
  // ".0" keeps its kind. Text such as "1e+20" already reads as a float.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}

  void value(const Value& v, std::size_t level) {
    // Each alternative of the variant has an overload of write() with its exact type; a new
    // alternative needs one as well, or a conversion could pick another.
    std::visit([&](const auto& x) { write(x, level); }, v.v);
  }
  std::string out;

 private:
  void write(const Unit&, std::size_t) { out += "()"; }
  void write(bool b, std::size_t) { out += b ? "true" : "false"; }
  void write(std::int64_t i, std::size_t) { out += fmt::format("{}", i); }
  void write(std::uint64_t u, std::size_t) { out += fmt::format("{}", u); }
  void write(double d, std::size_t) { out += float_text(d); }
  void write(char32_t c, std::size_t) {
    out += '\'';
    if (c == '\'' || c == '\\')
      out += '\\', out += static_cast<char>(c);
    else if (c < 0x20 || c == 0x7F)
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    else
      tovrin_i18n::utf8::append(out, c);
    out += '\'';
  }
  void write(const std::string& s, std::size_t) { out += quote(s); }
  void write(const Ident& i, std::size_t) { out += i.name; }
  void write(const Option& o, std::size_t level) {
    if (!o.value) {
      out += "None";
      return;
    }
    out += "Some(";
    // The level is passed on unchanged, as Some puts its content on the same line and adds no
    // indentation.
    value(*o.value, level);
    out += ')';
  }
  void write(const List& l, std::size_t level) {
    items('[', ']', l.items.size(), level, [&](std::size_t k) { value(l.items[k], level + 1); });
  }
  void write(const Map& m, std::size_t level) {
    items('{', '}', m.entries.size(), level, [&](std::size_t k) {
      value(m.entries[k].first, level + 1);
      out += pretty_ ? ": " : ":";
      value(m.entries[k].second, level + 1);
    });
  }
  void write(const Tuple& t, std::size_t level) {
    out += t.name;
    items('(', ')', t.items.size(), level, [&](std::size_t k) { value(t.items[k], level + 1); });
  }
  void write(const Struct& s, std::size_t level) {
    out += s.name;
    items('(', ')', s.fields.size(), level, [&](std::size_t k) {
      out += s.fields[k].first;
      out += pretty_ ? ": " : ":";
      value(s.fields[k].second, level + 1);
    });
  }

  // For [1,2] the compact form puts commas between items, giving "[1,2]". The pretty form ends
  // every item with a comma, which the reader accepts before the closing bracket, and indents
  // items by 4 * (level + 1) spaces and the bracket by 4 * level. Empty containers stay on one
  // line in both.
  template <class F>
  void items(char open, char close, std::size_t n, std::size_t level, F&& each) {
    out += open;
    if (n == 0) {
      out += close;
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (pretty_) {
        out += '\n';
        out.append(4 * (level + 1), ' ');
      } else if (k > 0) {
        out += ',';
      }
      each(k);
      if (pretty_) out += ',';
    }
    if (pretty_) {
      out += '\n';
      out.append(4 * level, ' ');
    }
    out += close;
  }

  bool pretty_;
};

}  // namespace

std::expected<Value, ParseError> parse(std::string_view text, const ParseOptions& options) {
  return Reader(text, options).document();
}

std::string write_compact(const Value& value) {
  Writer w(false);
  w.value(value, 0);
  // A member is not moved automatically on return, so std::move avoids copying the whole text.
  return std::move(w.out);
}

std::string write_pretty(const Value& value) {
  Writer w(true);
  w.value(value, 0);
  return std::move(w.out);
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace tovrin_notation
