#pragma once
// The stylesheet half of the guard: reads a document's style elements into a bounded rule list,
// reports what it leaves unapplied as warnings, and computes one element's style at a time for a
// fixed set of properties. A small CSS subset with every limit counted while reading.

#include <pugixml.hpp>

#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_svg::paths {

inline constexpr std::uint64_t MATCH_STEP_BUDGET = 5'000'000;
inline constexpr std::size_t MAX_SHEET_BYTES = 1'048'576;
inline constexpr std::size_t MAX_RULES = 10'000;
inline constexpr std::size_t MAX_DECLARATIONS = 32;
inline constexpr std::size_t MAX_WARNINGS = 64;
// Type, class, id, attribute and pseudo-class tests in one compound selector, those inside :not()
// included. The renderer tests every one of them against every element it styles.
inline constexpr std::size_t MAX_SIMPLE_SELECTORS = 32;
inline constexpr std::string_view TOO_MANY_SIMPLE_SELECTORS = "CSS compound selector has more than 32 simple selectors";

// The extra property names the guard adds to the built-in ten.
inline constexpr std::string_view MARKER_PROPERTIES[] = {"marker", "marker-start", "marker-mid", "marker-end"};
// The same with the font size, alone or in the font shorthand, which the drawing limits read for text.
inline constexpr std::string_view GUARD_PROPERTIES[] = {"marker",    "marker-start", "marker-mid",
                                                        "marker-end", "font-size",    "font"};

struct Specificity {
  std::uint32_t a = 0;  // ids
  std::uint32_t b = 0;  // classes, attribute tests, pseudo-classes
  std::uint32_t c = 0;  // type selectors

  Specificity operator+(const Specificity& o) const { return {a + o.a, b + o.b, c + o.c}; }
  auto operator<=>(const Specificity&) const = default;
};

struct AttributeTest {
  std::string name;
  // Operator ('=', '~', '|', '^', '$' or '*') and value; none asks only for presence.
  std::optional<std::pair<char32_t, std::string>> test;
};

struct CompoundSelector {
  std::vector<std::string> classes;
  std::vector<AttributeTest> attributes;
  std::vector<CompoundSelector> negations;
  std::optional<std::string> tag;
  std::optional<std::string> id;
  bool first_child = false;
  bool last_child = false;
  bool root = false;

  Specificity specificity() const;
  bool matches(pugi::xml_node element) const;
};

struct SimpleSelector {
  std::vector<CompoundSelector> compounds;  // left to right
  std::vector<char> combinators;            // ' ', '>', '+' or '~'; one fewer than compounds
  Specificity specificity;
};

struct CssRule {
  std::vector<SimpleSelector> selectors;  // exactly one after parsing
  std::map<std::string, std::string> declarations;
  std::set<std::string> important;
  std::uint64_t order = 0;
};

using ComputedStyle = std::map<std::string, std::string>;

// Reads the style elements of root's subtree (root included). On a fatal error returns
// "<label>: <message>"; warnings filed so far stay in the list.
std::expected<std::vector<CssRule>, std::string> parse_stylesheets(pugi::xml_node root,
                                                                   std::span<const std::string_view> extras,
                                                                   std::string_view label,
                                                                   std::vector<std::string>& warnings);

// Never fails; adds the selector tests and combinator steps it spends to counter, which is shared
// by every element of one document. Past the budget selectors stop matching.
ComputedStyle computed_style(pugi::xml_node element, const ComputedStyle& parent, const std::vector<CssRule>& rules,
                             std::span<const std::string_view> extras, std::uint64_t& counter);

std::optional<CompoundSelector> parse_compound(std::string_view text);
std::string strip_css_comments(std::string_view text);
// The value without a trailing "!important" (ASCII case-insensitive), and whether it had one.
std::pair<std::string, bool> strip_important(std::string_view value);
bool supported(std::span<const std::string_view> extras, std::string_view name);
void push_warning(std::vector<std::string>& warnings, std::uint64_t& overflow, std::string text);

// The text of a style element: its leading text and CDATA children, which the document model holds
// as one text node; nothing when the first child is not text.
std::optional<std::string> sheet_text(pugi::xml_node style);

// CSS escapes resolved ("\72" and "\r" both give "r"), as a renderer reads them.
std::string decode_css_escapes(std::string_view text);
// Whether a text calls url(), in any letter case and through escapes.
bool mentions_url(std::string_view text);
// The ids that a property value's url(#id) references point at, in order.
std::vector<std::string> url_ids(std::string_view value);

// An element's local name and its first attribute of a local name; prefixes are never looked at.
std::string_view local_name(const char* qualified);
pugi::xml_attribute first_attribute(pugi::xml_node element, std::string_view local);

}  // namespace tovrin_svg::paths
