#pragma once
// The project's one strict JSON reader. Unlike nlohmann's own parse it can refuse a member given
// twice, caps nesting, and reports line and column for every refusal. Integer kinds are kept
// (signed, unsigned, float) as nlohmann stores them.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovrin_json {

// Which members of a document's objects a reader builds. The others are read past without being
// built: their syntax and nesting are checked, nothing else (not even members given twice inside
// them), so a member the reader would ignore costs its text however many values it holds.
class Shape {
 public:
  // The value built whole, whatever it holds.
  static Shape whole() { return Shape(Kind::Whole, {}); }
  // An object of which only these members are built: the `plain` ones whole, the `shaped` ones
  // each to its own shape.
  static Shape members(std::initializer_list<std::string_view> plain,
                       std::vector<std::pair<std::string, Shape>> shaped = {});
  // An object whose members, whatever their names, are each built to one shape (a map's values).
  static Shape each(Shape value) { return Shape(Kind::Each, {{std::string(), std::move(value)}}); }

  // The shape of a member; none when the member is not built. An array's elements take the shape of
  // the array, as do the values of a shape that is not an object's.
  const Shape* member(std::string_view name) const;

 private:
  enum class Kind { Whole, Members, Each };
  Shape(Kind kind, std::vector<std::pair<std::string, Shape>> inner) : kind_(kind), inner_(std::move(inner)) {}
  Kind kind_;
  std::vector<std::pair<std::string, Shape>> inner_;
};

struct Options {
  bool allow_duplicate_members = false;
  // Arrays and objects nested deeper than this are refused.
  std::size_t max_depth = 128;
  // What of the document is built; none builds it all. Not used by the located reading.
  const Shape* shape = nullptr;
};

enum class ErrorKind { Syntax, DuplicateMember, TooDeep };

struct ParseError {
  ErrorKind kind;
  std::string message;  // what went wrong, without the position
  std::size_t line;     // 1-based
  std::size_t column;   // 1-based, in bytes
  std::size_t offset;   // bytes read when the fault was seen

  // "<message> at line <line> column <column>"
  std::string to_string() const;
};

std::expected<nlohmann::json, ParseError> parse(std::string_view text, const Options& options = {});
// Keeps the members' order as written.
std::expected<nlohmann::ordered_json, ParseError> parse_ordered(std::string_view text, const Options& options = {});

// Where a value stands in its text, in bytes read when the reader met it: a container's `at` is
// its opening bracket and its `end` its closing one; a scalar's two are the same.
struct Span {
  std::size_t at;
  std::size_t end;
};

// A document with the place of each of its values, so that a refusal found later can say where.
template <class Json>
struct Located {
  Json doc;
  Span root{};
  // The values inside `doc`, by address: they stay where they are when `doc` moves.
  std::unordered_map<const Json*, Span> inner;

  // Where `node`, a value of `doc`, stands; none for a value from elsewhere.
  std::optional<Span> span(const Json& node) const {
    if (&node == &doc) return root;
    const auto it = inner.find(&node);
    if (it == inner.end()) return std::nullopt;
    return it->second;
  }
};

// As parse_ordered, read in one pass that notes every value's place; members given twice are
// always refused.
std::expected<Located<nlohmann::ordered_json>, ParseError> parse_ordered_located(std::string_view text,
                                                                               const Options& options = {});

// Line and column (both 1-based) of a byte offset in text.
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset);

}  // namespace tovrin_json
