/*
 * Turns the text of style elements into CSS rules, matches them against pugixml nodes and resolves
 * the style of one element, with helpers that find url() references in values. parse_stylesheets
 * walks the tree in document order and passes each sheet, stripped of comments, to a single
 * SheetReader, so rule order keeps growing from sheet to sheet. computed_style starts from the
 * parent's result, so a parent has to be computed before its children. It then lays presentation
 * attributes, winning sheet rules and the inline style over that. Matching is charged to a counter
 * that the caller owns, and once the budget is passed selectors stop matching instead of raising
 * an error. Broken sheet structure ends the parse, while an unsupported selector costs only itself
 * and a warning.
 */
#include "tovrin_svg/paths.hpp"

#include "unicode.hpp"

#include <algorithm>
#include <tuple>

namespace tovrin_svg::paths {

namespace {

constexpr std::size_t NPOS = std::string_view::npos;

// Serves two purposes: declarations with other names are dropped unless the caller's extras list
// them, and computed_style reads each of these names as a presentation attribute.
constexpr std::string_view BUILT_IN[] = {"display", "visibility", "fill",      "fill-rule", "stroke",
                                         "stroke-width", "color", "clip-path", "mask",      "filter"};
// at_rule skips these without a word. Other at-rules are skipped as well but leave a warning.
constexpr std::string_view KNOWN_AT_RULES[] = {"page",      "charset",       "font-face",         "keyframes",
                                               "namespace", "counter-style", "-webkit-keyframes"};
// A longer name is cut here, which bounds both the lookup and the text put into a warning.
constexpr std::size_t MAX_AT_NAME = 64;
constexpr std::size_t WARNING_SELECTOR_CHARS = 64;

using unicode::trim;

bool name_char(char c) { return unicode::is_ascii_alnum(c) || c == '_' || c == '-'; }

bool is_element(pugi::xml_node n) { return n.type() == pugi::node_element; }
bool is_text(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

// The document node above the top element is not an element, so the top element gets a null
// parent. The :root test relies on this.
pugi::xml_node parent_element(pugi::xml_node n) {
  pugi::xml_node p = n.parent();
  return is_element(p) ? p : pugi::xml_node();
}

// The work of selector matching, counted against the document's step budget: a step for every
// simple test, for every attribute and sibling node visited and for every 64 bytes of names and
// values read, so that neither long selectors nor large elements make one step expensive. Without
// a counter nothing is counted.
class Meter {
 public:
  // Only the pointer is kept, so each Meter built on the same counter carries on the same count.
  explicit Meter(std::uint64_t* counter) : counter_(counter) {}
  bool spend(std::uint64_t steps) {
    if (counter_ == nullptr) return true;
    *counter_ = unicode::saturating_add(*counter_, steps);
    // The sum saturates, so a spent counter cannot wrap round and fall below the budget again.
    return *counter_ <= MATCH_STEP_BUDGET;
  }
  // The division rounds down: 63 bytes cost nothing and 130 cost 2. Short names are paid for by
  // the step taken for the node or attribute itself.
  bool read(std::size_t bytes) { return spend(bytes / 64); }
  bool exhausted() const { return counter_ != nullptr && *counter_ > MATCH_STEP_BUDGET; }

 private:
  std::uint64_t* counter_;
};

// A null result means either that no element precedes n or that the budget ran out on the way.
// Callers have to ask exhausted() before they trust it.
pugi::xml_node previous_element(pugi::xml_node n, Meter& meter) {
  for (n = n.previous_sibling(); n && meter.spend(1); n = n.previous_sibling())
    if (is_element(n)) return n;
  return {};
}
pugi::xml_node next_element(pugi::xml_node n, Meter& meter) {
  for (n = n.next_sibling(); n && meter.spend(1); n = n.next_sibling())
    if (is_element(n)) return n;
  return {};
}

std::string_view local_name(const char* qualified, Meter& meter) {
  const std::string_view name = paths::local_name(qualified);
  // The result is ignored here; an overrun stays in the counter and is noticed by the next spend
  // or exhausted call.
  meter.read(name.size());
  return name;
}

// As with the sibling walks, null can also mean that the budget is gone.
pugi::xml_attribute first_attribute(pugi::xml_node element, std::string_view local, Meter& meter) {
  for (pugi::xml_attribute a = element.first_attribute(); a && meter.spend(1); a = a.next_attribute())
    if (local_name(a.name(), meter) == local) return a;
  return {};
}

// Next node after n in document order within root's subtree.
pugi::xml_node following(pugi::xml_node n, pugi::xml_node root) {
  if (n.first_child()) return n.first_child();
  // Climbs to the nearest ancestor with a next sibling. Stopping at root keeps the walk out of
  // root's own siblings, and using a loop keeps deep trees off the call stack.
  while (n && n != root) {
    if (n.next_sibling()) return n.next_sibling();
    n = n.parent();
  }
  return {};
}

// An error that ends the whole parse. The message carries no label; parse_stylesheets puts it in
// front.
struct Fatal {
  std::string message;
};

std::string fatal_text(std::string_view label, std::string_view message) {
  std::string out(label);
  out += ": ";
  out += message;
  return out;
}

// The first 64 characters of a piece, quoted with backslash escapes.
std::string quoted_selector(std::string_view piece) {
  std::string out = "\"";
  std::size_t chars = 0;
  for (std::size_t i = 0; i < piece.size() && chars < WARNING_SELECTOR_CHARS; ++chars) {
    // At least one byte is consumed, so the loop advances even where no sequence length is
    // reported. The limit counts these units, not bytes.
    const std::size_t n = std::max<std::size_t>(1, unicode::utf8_sequence_at(piece, i));
    const auto c = static_cast<unsigned char>(piece[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\u{";
      if (c >= 0x10) out += HEX[c >> 4];
      out += HEX[c & 0xF];
      out += '}';
    } else {
      out.append(piece.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

// The nearest position of a character at or after a point, remembered so that repeated searches
// from growing points stay linear.
class NextOf {
 public:
  NextOf(std::string_view text, char c) : text_(text), c_(c) {}
  std::size_t from(std::size_t pos) {
    // Searches again only if the remembered hit lies before pos or pos steps back behind the last
    // search. In "a{b}c{" from(0) finds 1, from(1) reuses it and from(2) searches on to 5. A miss
    // is remembered too, so an absent character costs one scan.
    if (pos < searched_from_ || (found_ != NPOS && found_ < pos)) {
      found_ = text_.find(c_, pos);
      searched_from_ = pos;
    }
    return found_;
  }

 private:
  std::string_view text_;
  char c_;
  std::size_t found_ = NPOS;
  // The largest value makes the first call search, whatever its position.
  std::size_t searched_from_ = NPOS;
};

struct Declarations {
  std::map<std::string, std::string> values;
  std::set<std::string> important;
};

// Splits a body at each ';' and keeps only supported names. A non-blank piece without a colon
// refuses the body, while blank pieces, as after a final ';', are passed over.
std::expected<Declarations, Fatal> read_declarations(std::string_view body, std::span<const std::string_view> extras) {
  Declarations out;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t semi = body.find(';', start);
    if (semi == NPOS) semi = body.size();
    const std::string_view piece = body.substr(start, semi - start);
    // After the last piece start is size + 1, which ends the loop: "fill:red" has 8 bytes, semi
    // becomes 8 and start 9.
    start = semi + 1;
    const std::size_t colon = piece.find(':');
    if (colon == NPOS) {
      if (!trim(piece).empty()) return std::unexpected(Fatal{"malformed CSS declaration"});
      continue;
    }
    const std::string name = unicode::ascii_lowered(trim(piece.substr(0, colon)));
    if (!supported(extras, name)) continue;
    // Unsupported names have been dropped by now and the map holds each name once, so the cap is
    // on distinct supported names. It is checked before the insert, so a full map refuses a
    // repeated name as well.
    if (out.values.size() >= MAX_DECLARATIONS) return std::unexpected(Fatal{"CSS rule has too many declarations"});
    auto [value, important] = strip_important(trim(piece.substr(colon + 1)));
    if (important) out.important.insert(name);
    // Taking the flag off "red !important" leaves "red " with its space, hence the second trim.
    out.values[name] = std::string(trim(value));
  }
  return out;
}

// Declared early because parse_selector needs it; the definition is in the second unnamed
// namespace, which is the same one within a translation unit.
std::optional<CompoundSelector> read_compound(std::string_view text, std::size_t& simple, bool& too_many);

// A compound is always a run of the piece, so it is read where it stands rather than copied.
std::optional<SimpleSelector> parse_selector(std::string_view piece, bool& too_many) {
  SimpleSelector sel;
  std::size_t start = NPOS;  // of the compound being read
  std::size_t depth = 0;
  // Set when white space follows a compound. It becomes a descendant combinator only if another
  // compound starts; a '>', '+' or '~' cancels it and the end of the piece ignores it. So "a > b
  // c" gives the compounds a, b, c and the combinators '>' and ' '.
  bool pending = false;
  const auto flush = [&](std::size_t end) -> bool {
    // The count starts anew for each compound, so the cap covers one compound with its negations
    // and not the whole selector.
    std::size_t simple = 0;
    auto compound = read_compound(piece.substr(start, end - start), simple, too_many);
    if (!compound) return false;
    sel.compounds.push_back(std::move(*compound));
    start = NPOS;
    return true;
  };
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c == '(' || c == '[' || c == ')' || c == ']') {
      if (c == '(' || c == '[') {
        ++depth;
      } else if (depth > 0) {
        --depth;
      }
      // A bracket can open a compound, as in "a [b]". The pending space is then turned into a
      // combinator by the next character, here the b.
      if (start == NPOS) start = i;
      continue;
    }
    if (depth == 0) {
      if (unicode::is_ascii_white_space(c)) {
        if (start == NPOS) continue;
        if (!flush(i)) return std::nullopt;
        pending = true;
        continue;
      }
      if (c == '>' || c == '+' || c == '~') {
        if (start != NPOS) {
          // Refuses a combinator at the very start and two in a row, as in "a > > b", where the
          // lists are already equally long.
          if (!flush(i)) return std::nullopt;
        } else if (sel.compounds.empty() || sel.combinators.size() == sel.compounds.size()) {
          return std::nullopt;
        }
        sel.combinators.push_back(c);
        pending = false;
        continue;
      }
    }
    if (pending) {
      sel.combinators.push_back(' ');
      pending = false;
    }
    if (start == NPOS) start = i;
  }
  if (start != NPOS && !flush(piece.size())) return std::nullopt;
  // There must be exactly one combinator between neighbouring compounds. "a >" ends with one of
  // each and is refused, as is an empty piece.
  if (sel.compounds.empty() || sel.combinators.size() + 1 != sel.compounds.size()) return std::nullopt;
  for (const auto& c : sel.compounds) sel.specificity = sel.specificity + c.specificity();
  return sel;
}

// Commas inside brackets do not split: a, b[c="d,e"] gives two pieces. A stray comma gives an
// empty piece, which parse_selector later refuses. The pieces are views into the prelude.
std::vector<std::string_view> split_selector_list(std::string_view prelude) {
  std::vector<std::string_view> pieces;
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < prelude.size(); ++i) {
    const char c = prelude[i];
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      pieces.push_back(trim(prelude.substr(start, i - start)));
      start = i + 1;
    }
  }
  pieces.push_back(trim(prelude.substr(start)));
  return pieces;
}

// Holds references only, so the rules, the warnings and the overflow count must outlive it. Using
// one reader for all sheets of a document lets rule order continue across them.
class SheetReader {
 public:
  SheetReader(std::span<const std::string_view> extras, std::vector<CssRule>& rules, std::vector<std::string>& warnings,
              std::uint64_t& overflow)
      : extras_(extras), rules_(rules), warnings_(warnings), overflow_(overflow) {}

  std::expected<void, Fatal> read(std::string_view s) {
    // The three finders belong to this text. Since pos only moves forward, a sheet with many rules
    // is still searched in linear time.
    NextOf open(s, '{'), close(s, '}'), semi(s, ';');
    std::size_t pos = 0;
    for (;;) {
      pos = unicode::skip_white_space(s, pos);
      if (pos >= s.size()) return {};
      if (s[pos] == '@') {
        auto next = at_rule(s, pos, open, semi);
        if (!next) return std::unexpected(next.error());
        pos = *next;
      } else {
        const std::size_t o = open.from(pos);
        const std::size_t c = close.from(pos);
        // A '}' ahead of the next '{' means a stray brace, which is refused like a missing one.
        if (o == NPOS || c == NPOS || c < o) return std::unexpected(Fatal{"malformed CSS rule"});
        const std::string_view prelude = trim(s.substr(pos, o - pos));
        const std::string_view body = s.substr(o + 1, c - o - 1);
        pos = c + 1;
        // A block without a selector is dropped before its declarations are read, so its contents
        // cannot raise an error.
        if (prelude.empty()) continue;
        if (auto r = qualified_rule(prelude, body); !r) return r;
      }
    }
  }

 private:
  // Returns the position just past the at-rule. Its contents are never read, so rules nested in a
  // block are not applied.
  std::expected<std::size_t, Fatal> at_rule(std::string_view s, std::size_t at, NextOf& open, NextOf& semi) {
    std::size_t i = at + 1;
    while (i < s.size() && i - at - 1 < MAX_AT_NAME && (unicode::is_ascii_alnum(s[i]) || s[i] == '-')) ++i;
    const std::string name = unicode::ascii_lowered(s.substr(at + 1, i - at - 1));
    const bool known = std::find(std::begin(KNOWN_AT_RULES), std::end(KNOWN_AT_RULES), name) != std::end(KNOWN_AT_RULES);
    const std::size_t o = open.from(at);
    const std::size_t sc = semi.from(at);
    // Whichever of ';' and '{' comes first tells a statement from a block. A ';' inside the block
    // comes after the '{' and so does not count.
    if (sc != NPOS && (o == NPOS || sc < o)) {
      if (!known) warn("CSS @" + name + " ignored (external stylesheets are not loaded)");
      return sc + 1;
    }
    if (o == NPOS) return std::unexpected(Fatal{"malformed CSS at-rule"});
    // Counts braces to find the matching end. In "@media print{a{fill:red}}" depth goes from 1 to
    // 2 at the inner brace and reaches 0 at the last one.
    std::size_t depth = 1;
    std::size_t j = o + 1;
    for (; j < s.size(); ++j) {
      if (s[j] == '{') {
        ++depth;
      } else if (s[j] == '}' && --depth == 0) {
        break;
      }
    }
    if (j >= s.size()) return std::unexpected(Fatal{"malformed CSS at-rule"});
    if (!known) warn("CSS @" + name + " block ignored; its rules are not applied");
    return j + 1;
  }

  // Makes a separate rule with its own copy of the declarations for each selector in the list, so
  // one unsupported selector leaves the others in force: "a, b:hover" gives a rule for a and a
  // warning for the rest.
  std::expected<void, Fatal> qualified_rule(std::string_view prelude, std::string_view body) {
    // Declarations are read before any selector, so a malformed one is an error even if no
    // selector would have been usable. The stripped text is a temporary, which is fine because the
    // results are copied into strings.
    auto decls = read_declarations(strip_css_comments(body), extras_);
    if (!decls) return std::unexpected(decls.error());
    for (std::string_view piece : split_selector_list(prelude)) {
      bool too_many = false;
      auto sel = parse_selector(piece, too_many);
      // Has to come before the test of sel, which is also empty in this case; otherwise an error
      // would shrink to a warning.
      if (too_many) return std::unexpected(Fatal{std::string(TOO_MANY_SIMPLE_SELECTORS)});
      if (!sel) {
        warn("unsupported CSS selector " + quoted_selector(piece) + "; its rule is not applied");
        continue;
      }
      CssRule rule;
      rule.selectors.push_back(std::move(*sel));
      rule.declarations = decls->values;
      rule.important = decls->important;
      // The index the rule is about to get: unique, rising in document order, and the last
      // tie-break in Key.
      rule.order = rules_.size();
      rules_.push_back(std::move(rule));
      // Checked after the insert, so exactly MAX_RULES rules are accepted and the next one ends
      // the parse.
      if (rules_.size() > MAX_RULES) return std::unexpected(Fatal{"CSS exceeds the 10,000-rule limit"});
    }
    return {};
  }

  void warn(std::string text) { push_warning(warnings_, overflow_, std::move(text)); }

  std::span<const std::string_view> extras_;
  std::vector<CssRule>& rules_;
  std::vector<std::string>& warnings_;
  std::uint64_t& overflow_;
};

// Testing a compound costs at least a step per simple test in it.
std::uint64_t weight(const CompoundSelector& c) {
  // Negated compounds are weighed too: a.b:not(.c) comes to 3, one each for the tag, the class and
  // the negated class.
  std::uint64_t w = (c.tag ? 1 : 0) + (c.id ? 1 : 0) + c.classes.size() + c.attributes.size() + (c.first_child ? 1 : 0) +
                    (c.last_child ? 1 : 0) + (c.root ? 1 : 0);
  for (const auto& n : c.negations) w = unicode::saturating_add(w, weight(n));
  // The floor keeps a compound without any test from being free.
  return std::max<std::uint64_t>(w, 1);
}

// Whether t occurs in v, in time linear in both.
bool contains(std::string_view v, std::string_view t) {
  // With at most 16 bytes to look for, even the worst case of find stays within a small multiple
  // of v. Longer texts take the table-based search below.
  if (t.size() <= 16) return v.find(t) != NPOS;
  std::vector<std::size_t> fail(t.size(), 0);
  // fail[i] is the length of the longest proper prefix of t that also ends at i; "abab" would give
  // 0, 0, 1, 2.
  for (std::size_t i = 1, k = 0; i < t.size(); ++i) {
    while (k > 0 && t[i] != t[k]) k = fail[k - 1];
    if (t[i] == t[k]) ++k;
    fail[i] = k;
  }
  // On a mismatch only k falls back and i never does, which is what keeps the search linear.
  for (std::size_t i = 0, k = 0; i < v.size(); ++i) {
    while (k > 0 && v[i] != t[k]) k = fail[k - 1];
    if (v[i] == t[k] && ++k == t.size()) return true;
  }
  return false;
}

bool value_test(char32_t op, std::string_view v, std::string_view t, Meter& meter) {
  // Paid before comparing; with the budget gone the test counts as failed.
  if (!meter.read(v.size() + t.size())) return false;
  switch (op) {
    case '=':
      return v == t;
    // Compares whole words, so an operand that is empty or contains white space matches nothing.
    case '~': {
      std::size_t i = 0;
      while (i < v.size()) {
        while (i < v.size() && unicode::is_ascii_white_space(v[i])) ++i;
        std::size_t e = i;
        while (e < v.size() && !unicode::is_ascii_white_space(v[e])) ++e;
        if (e > i && v.substr(i, e - i) == t) return true;
        i = e;
      }
      return false;
    }
    // Equal, or followed by a hyphen: "en" accepts "en" and "en-US" but not "english".
    case '|':
      return v == t || (v.size() > t.size() && v.starts_with(t) && v[t.size()] == '-');
    // Every string starts with, ends with and contains the empty string, so these three operators
    // rule out an empty operand themselves.
    case '^':
      return !t.empty() && v.starts_with(t);
    case '$':
      return !t.empty() && v.ends_with(t);
    case '*':
      return !t.empty() && contains(v, t);
    default:
      return false;
  }
}

// Matches whole words, case-sensitively: "btn" is not found in "btn-lg" but is found in "btn-lg
// btn".
bool has_class(std::string_view list, std::string_view cls) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && unicode::is_ascii_white_space(list[i])) ++i;
    std::size_t e = i;
    while (e < list.size() && !unicode::is_ascii_white_space(list[e])) ++e;
    if (e > i && list.substr(i, e - i) == cls) return true;
    i = e;
  }
  return false;
}

bool compound_matches(const CompoundSelector& c, pugi::xml_node element, Meter& meter) {
  // Only the part after the prefix is compared, so "rect" also selects an element written
  // "svg:rect".
  if (c.tag && *c.tag != "*" && local_name(element.name(), meter) != *c.tag) return false;
  if (c.id) {
    const pugi::xml_attribute a = first_attribute(element, "id", meter);
    if (!a || !meter.read(c.id->size()) || std::string_view(a.value()) != *c.id) return false;
  }
  if (!c.classes.empty()) {
    // A missing class attribute reads as an empty list, in which no class is found.
    const std::string_view list = first_attribute(element, "class", meter).value();
    for (const auto& cls : c.classes)
      if (!meter.read(list.size()) || !has_class(list, cls)) return false;
  }
  // If the budget runs out during the sibling walk, null looks like "no sibling" and this test
  // passes. The check at the end of the function turns that into a refusal.
  if (c.first_child && previous_element(element, meter)) return false;
  if (c.last_child && next_element(element, meter)) return false;
  if (c.root && parent_element(element)) return false;
  // Inside a negation, running out of budget returns false, which would read as "does not match"
  // and let the element through. The exhausted check prevents that.
  for (const auto& n : c.negations)
    if (compound_matches(n, element, meter) || meter.exhausted()) return false;
  for (const auto& t : c.attributes) {
    const pugi::xml_attribute a = first_attribute(element, t.name, meter);
    if (!a) return false;
    // An attribute test without a value, such as [id], asks only that the attribute is present.
    if (t.test && !value_test(t.test->first, a.value(), t.test->second, meter)) return false;
  }
  return !meter.exhausted();
}

// Spends the steps of one compound test and then tests it; false once the budget is gone.
bool test(const CompoundSelector& c, pugi::xml_node candidate, Meter& meter) {
  return meter.spend(weight(c)) && compound_matches(c, candidate, meter);
}

// Works from right to left: the last compound must fit the element itself, then each combinator
// leads to the node for the compound on its left. For "g > rect" the element is tested as rect and
// its parent as g.
bool selector_matches(const SimpleSelector& sel, pugi::xml_node element, std::uint64_t& counter) {
  Meter meter(&counter);
  if (sel.compounds.empty() || !test(sel.compounds.back(), element, meter)) return false;
  pugi::xml_node current = element;
  for (std::size_t i = sel.combinators.size(); i-- > 0;) {
    // combinators[i] stands between compounds[i] and compounds[i + 1], so compounds[i] is the one
    // still to be placed.
    const CompoundSelector& left = sel.compounds[i];
    pugi::xml_node taken;
    switch (sel.combinators[i]) {
      case ' ':
        for (pugi::xml_node n = parent_element(current); n && !taken; n = parent_element(n)) {
          if (test(left, n, meter)) taken = n;
          // Ends the climb at once when the budget is gone, instead of visiting the remaining
          // ancestors with tests that can only fail.
          if (meter.exhausted()) return false;
        }
        break;
      case '~':
        for (pugi::xml_node n = previous_element(current, meter); n && !taken; n = previous_element(n, meter)) {
          if (test(left, n, meter)) taken = n;
          if (meter.exhausted()) return false;
        }
        break;
      case '>':
      // Both look at a single node, the parent or the element just before, so there is no loop.
      case '+': {
        const pugi::xml_node n = sel.combinators[i] == '>' ? parent_element(current) : previous_element(current, meter);
        if (n && test(left, n, meter)) taken = n;
        break;
      }
      default:
        return false;
    }
    if (!taken) return false;
    current = taken;
  }
  return true;
}

// The rank of a declaration in the cascade. Fields are compared one after another, so importance
// outranks specificity, and a specificity of 1,0,0 beats 0,12,0. Only the three-way operator is
// declared, so >= works but == does not.
struct Key {
  bool important;
  Specificity specificity;
  std::uint64_t order;
  auto operator<=>(const Key& o) const {
    return std::tie(important, specificity.a, specificity.b, specificity.c, order) <=>
           std::tie(o.important, o.specificity.a, o.specificity.b, o.specificity.c, o.order);
  }
};

std::size_t hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::size_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::size_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::size_t>(c - 'A' + 10);
  // One more than the largest digit; callers test for a value below 16.
  return 16;
}

// i must not lie beyond the end of s, or the unsigned subtraction wraps. The letters match in
// either case, and the bracket has to follow directly.
bool at_url(std::string_view s, std::size_t i) {
  return s.size() - i >= 4 && unicode::ascii_lower(s[i]) == 'u' && unicode::ascii_lower(s[i + 1]) == 'r' &&
         unicode::ascii_lower(s[i + 2]) == 'l' && s[i + 3] == '(';
}

std::vector<std::size_t> url_starts(std::string_view s) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i + 4 <= s.size(); ++i)
    if (at_url(s, i)) at.push_back(i);
  return at;
}

}  // namespace

// Takes what follows the last colon, so "xlink:href" gives "href". Null is read as an empty name.
// The result is a view of the caller's text.
std::string_view local_name(const char* qualified) {
  std::string_view q = qualified != nullptr ? qualified : "";
  const std::size_t colon = q.rfind(':');
  return colon == NPOS ? q : q.substr(colon + 1);
}

// Prefixes are ignored, so where several attributes share a local name the first in the element
// wins.
pugi::xml_attribute first_attribute(pugi::xml_node element, std::string_view local) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
    if (local_name(a.name()) == local) return a;
  return {};
}

Specificity CompoundSelector::specificity() const {
  Specificity s;
  s.a = id ? 1 : 0;
  // Classes, attribute tests and the three pseudo-classes all count in b: rect.a:first-child has a
  // 0, b 2 and c 1.
  s.b = static_cast<std::uint32_t>(classes.size() + attributes.size()) + (first_child ? 1 : 0) + (last_child ? 1 : 0) +
        (root ? 1 : 0);
  s.c = tag && *tag != "*" ? 1 : 0;
  // A negation adds what its argument is worth and nothing for itself.
  for (const auto& n : negations) s = s + n.specificity();
  return s;
}

bool CompoundSelector::matches(pugi::xml_node element) const {
  // Without a counter the meter never runs out, so a false result here always means that the
  // element does not match.
  Meter unmetered(nullptr);
  return compound_matches(*this, element, unmetered);
}

// An empty result covers both unsupported syntax and too many simple selectors; the caller cannot
// tell them apart.
std::optional<CompoundSelector> parse_compound(std::string_view text) {
  std::size_t simple = 0;
  bool too_many = false;
  return read_compound(text, simple, too_many);
}

namespace {

// `simple` counts the simple selectors read so far, negations' included; past the cap reading
// stops with `too_many` set.
std::optional<CompoundSelector> read_compound(std::string_view text, std::size_t& simple, bool& too_many) {
  const auto counted = [&] {
    // The selector that reaches the cap is still accepted; the next one sets the flag.
    if (++simple <= MAX_SIMPLE_SELECTORS) return true;
    too_many = true;
    return false;
  };
  CompoundSelector out;
  bool any = false;
  std::size_t i = 0;
  const auto read_name = [&](std::size_t from) {
    std::size_t e = from;
    while (e < text.size() && name_char(text[e])) ++e;
    return e;
  };
  // A type selector can start only the compound. Its first character is a letter, '_' or '*', so
  // text that begins with a digit falls through to the loop and is refused.
  if (!text.empty() && (text[0] == '*' || text[0] == '_' || unicode::is_ascii_alnum(text[0])) &&
      !(text[0] >= '0' && text[0] <= '9')) {
    i = 1;
    while (i < text.size() && (unicode::is_ascii_alnum(text[i]) || text[i] == '*' || text[i] == '-' || text[i] == '_'))
      ++i;
    if (!counted()) return std::nullopt;
    out.tag = std::string(text.substr(0, i));
    any = true;
  }
  while (i < text.size()) {
    const char c = text[i];
    // A ':' is not counted yet, because :not itself is free and only its argument counts. The
    // other pseudo-classes are counted once their name is known.
    if (c != ':' && !counted()) return std::nullopt;
    if (c == '.' || c == '#') {
      const std::size_t e = read_name(i + 1);
      if (e == i + 1) return std::nullopt;
      std::string name(text.substr(i + 1, e - i - 1));
      if (c == '.') {
        out.classes.push_back(std::move(name));
      } else {
        if (out.id) return std::nullopt;
        out.id = std::move(name);
      }
      i = e;
    } else if (c == ':') {
      const std::size_t e = read_name(i + 1);
      // Pseudo-class names match in any case. For "::before" the name read is empty, so it ends in
      // the refusal below.
      const std::string name = unicode::ascii_lowered(text.substr(i + 1, e - i - 1));
      i = e;
      if (name != "not" && !counted()) return std::nullopt;
      if (name == "first-child") {
        out.first_child = true;
      } else if (name == "last-child") {
        out.last_child = true;
      } else if (name == "root") {
        out.root = true;
      } else if (name == "not") {
        if (i >= text.size() || text[i] != '(') return std::nullopt;
        const std::size_t close = text.find(')', i + 1);
        if (close == NPOS) return std::nullopt;
        const std::string_view arg = text.substr(i + 1, close - i - 1);
        // Refusing a :not within a :not keeps the recursion to a single level. The search for ':'
        // first spares the lowered copy in the usual case.
        if (arg.find(':') != NPOS && unicode::ascii_lowered(arg).find(":not") != std::string::npos) return std::nullopt;
        auto inner = read_compound(trim(arg), simple, too_many);
        if (!inner) return std::nullopt;
        out.negations.push_back(std::move(*inner));
        i = close + 1;
      } else {
        return std::nullopt;
      }
    } else if (c == '[') {
      const std::size_t close = text.find(']', i + 1);
      if (close == NPOS) return std::nullopt;
      const std::string_view inside = text.substr(i + 1, close - i - 1);
      AttributeTest test;
      if (const std::size_t eq = inside.find('='); eq != NPOS) {
        // For [class~="a"] the part before '=' is "class~". Its last character gives the operator
        // and the rest the name. White space is taken off first, so a gap before the '=' does not
        // hide the operator.
        std::string_view left = inside.substr(0, eq);
        while (std::size_t n = unicode::white_space_before(left, left.size())) left.remove_suffix(n);
        char32_t op = '=';
        if (!left.empty() && std::string_view("~|^$*").find(left.back()) != NPOS) {
          op = static_cast<char32_t>(left.back());
          left.remove_suffix(1);
        }
        left = trim(left);
        if (left.empty()) return std::nullopt;
        // Trimmed before the quotes go, so spaces inside the quotes stay part of the value.
        std::string_view value = trim(inside.substr(eq + 1));
        while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
        test.name = std::string(left);
        test.test = std::make_pair(op, std::string(value));
      } else {
        const std::string_view name = trim(inside);
        if (name.empty()) return std::nullopt;
        test.name = std::string(name);
      }
      out.attributes.push_back(std::move(test));
      i = close + 1;
    } else {
      return std::nullopt;
    }
    any = true;
  }
  // Empty text, such as the argument of ":not()", is not a compound.
  if (!any) return std::nullopt;
  return out;
}

}  // namespace

std::string strip_css_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("/*", pos);
    if (open == NPOS) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, open - pos));
    // Searching from open + 2 keeps the star of the opening mark from also serving as the closing
    // one.
    const std::size_t close = text.find("*/", open + 2);
    // An unclosed comment swallows the rest of the text.
    if (close == NPOS) return out;
    pos = close + 2;
  }
}

std::pair<std::string, bool> strip_important(std::string_view value) {
  value = trim(value);
  constexpr std::string_view IMPORTANT = "!important";
  if (value.size() >= IMPORTANT.size()) {
    // The mark is recognised in any case, but only at the very end of the value. White space
    // before it stays in the result, so callers trim again.
    const std::string_view tail = value.substr(value.size() - IMPORTANT.size());
    if (unicode::ascii_lowered(tail) == IMPORTANT) return {std::string(value.substr(0, value.size() - IMPORTANT.size())), true};
  }
  return {std::string(value), false};
}

// Compares exactly, so names from style text must be lowered beforehand.
bool supported(std::span<const std::string_view> extras, std::string_view name) {
  return std::find(std::begin(BUILT_IN), std::end(BUILT_IN), name) != std::end(BUILT_IN) ||
         std::find(extras.begin(), extras.end(), name) != extras.end();
}

void push_warning(std::vector<std::string>& warnings, std::uint64_t& overflow, std::string text) {
  // A text already in the list is neither added nor counted. Texts turned away by the cap are not
  // remembered, so each repeat of one adds to overflow again.
  if (std::find(warnings.begin(), warnings.end(), text) != warnings.end()) return;
  if (warnings.size() < MAX_WARNINGS) {
    warnings.push_back(std::move(text));
  } else {
    overflow = unicode::saturating_add(overflow, 1);
  }
}

// Joins the leading run of text and CDATA nodes and stops at the first node of another kind. Empty
// when the element has no children or does not begin with text.
std::optional<std::string> sheet_text(pugi::xml_node style) {
  if (!is_text(style.first_child())) return std::nullopt;
  std::string text;
  for (pugi::xml_node t = style.first_child(); t && is_text(t); t = t.next_sibling()) text += t.value();
  return text;
}

// Collects the rules of each applicable style element under root, root included. An error carries
// the label and discards the rules gathered so far, while warnings already added stay in the
// caller's list.
std::expected<std::vector<CssRule>, std::string> parse_stylesheets(pugi::xml_node root,
                                                                   std::span<const std::string_view> extras,
                                                                   std::string_view label,
                                                                   std::vector<std::string>& warnings) {
  std::vector<CssRule> rules;
  std::uint64_t overflow = 0;
  SheetReader reader(extras, rules, warnings, overflow);
  for (pugi::xml_node n = root; n; n = following(n, root)) {
    if (!is_element(n) || local_name(n.name()) != "style") continue;
    if (const pugi::xml_attribute media = first_attribute(n, "media")) {
      const std::string_view m = trim(media.value());
      // Only a missing or blank medium, "all" or "screen" lets a sheet through; a list such as
      // "screen, print" is skipped whole.
      if (!m.empty() && m != "all" && m != "screen") continue;
    }
    const std::string sheet = sheet_text(n).value_or(std::string());
    // Measured per sheet and before comments are removed, so comments use up the allowance too.
    if (sheet.size() > MAX_SHEET_BYTES) return std::unexpected(fatal_text(label, "CSS stylesheet exceeds the 1 MiB limit"));
    if (auto r = reader.read(strip_css_comments(sheet)); !r) return std::unexpected(fatal_text(label, r.error().message));
  }
  // Added directly and not through push_warning, so the summary appears even though the list is
  // full.
  if (overflow > 0) warnings.push_back("…and " + std::to_string(overflow) + " more CSS warnings");
  return rules;
}

ComputedStyle computed_style(pugi::xml_node element, const ComputedStyle& parent, const std::vector<CssRule>& rules,
                             std::span<const std::string_view> extras, std::uint64_t& counter) {
  ComputedStyle style = parent;
  // display is the one value not taken over from the parent; it must come from the element's own
  // attribute, rule or inline style.
  style.erase("display");

  const auto presentation = [&](std::string_view name) {
    // An attribute that is present but empty still replaces the inherited value.
    if (const pugi::xml_attribute a = first_attribute(element, name)) style[std::string(name)] = std::string(trim(a.value()));
  };
  for (std::string_view name : BUILT_IN) presentation(name);
  for (std::string_view name : extras) presentation(name);

  // Names and values are views into the rules, which must stay unchanged until the winners have
  // been copied into style.
  std::map<std::string_view, std::pair<Key, std::string_view>> winners;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const CssRule& rule = rules[r];
    if (counter > MATCH_STEP_BUDGET) {
      // Nothing can match any more; the remaining tests are still counted.
      counter = unicode::saturating_add(counter, rules.size() - r);
      break;
    }
    for (const SimpleSelector& sel : rule.selectors) {
      if (!selector_matches(sel, element, counter)) continue;
      for (const auto& [name, value] : rule.declarations) {
        const Key key{rule.important.contains(name), sel.specificity, rule.order};
        auto w = winners.find(name);
        if (w == winners.end()) {
          // The explicit view matters: passing value itself would make the pair hold a temporary
          // string, and the stored view would dangle.
          winners.emplace(name, std::make_pair(key, std::string_view(value)));
        } else if (key >= w->second.first) {
          w->second = {key, value};
        }
      }
    }
  }
  // Remembered so that a plain inline declaration cannot override an important rule further down.
  std::set<std::string_view> important_winners;
  for (const auto& [name, w] : winners) {
    style[std::string(name)] = std::string(w.second);
    if (w.first.important) important_winners.insert(name);
  }

  const std::string_view inline_text = first_attribute(element, "style").value();
  std::map<std::string, std::pair<std::string, bool>> inline_decls;
  std::size_t start = 0;
  while (start <= inline_text.size() && !inline_text.empty()) {
    std::size_t semi = inline_text.find(';', start);
    if (semi == NPOS) semi = inline_text.size();
    const std::string_view piece = inline_text.substr(start, semi - start);
    start = semi + 1;
    const std::size_t colon = piece.find(':');
    // Unlike in a sheet, a piece without a colon is skipped here and the rest of the attribute
    // still applies.
    if (colon == NPOS) continue;
    std::string name = unicode::ascii_lowered(trim(piece.substr(0, colon)));
    if (!supported(extras, name)) continue;
    auto [value, important] = strip_important(trim(piece.substr(colon + 1)));
    auto it = inline_decls.find(name);
    // Within the attribute a later declaration replaces an earlier one, unless only the earlier
    // one is important: "fill:red !important;fill:blue" stays red.
    if (it != inline_decls.end() && it->second.second && !important) continue;
    inline_decls[std::move(name)] = {std::string(trim(value)), important};
  }
  for (auto& [name, decl] : inline_decls) {
    // An important inline declaration passes this test and so beats an important rule as well.
    if (!decl.second && important_winners.contains(name)) continue;
    style[name] = std::move(decl.first);
  }
  return style;
}

std::string decode_css_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    ++i;
    // A backslash at the very end has nothing to escape and becomes the replacement character.
    if (i >= text.size()) {
      tovrin_i18n::utf8::append(out, 0xFFFD);
      break;
    }
    if (hex_value(text[i]) < 16) {
      std::uint32_t cp = 0;
      std::size_t n = 0;
      // Reads at most six digits. One white space after them is part of the escape, so "\75 rl("
      // decodes to "url(", and a CR LF pair counts as one.
      while (n < 6 && i < text.size() && hex_value(text[i]) < 16) {
        cp = cp * 16 + static_cast<std::uint32_t>(hex_value(text[i]));
        ++i;
        ++n;
      }
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        i += 2;
      } else if (i < text.size() && unicode::is_ascii_white_space(text[i])) {
        ++i;
      }
      // Zero, values beyond Unicode and surrogates have no valid UTF-8 form, so they become
      // U+FFFD.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
      tovrin_i18n::utf8::append(out, cp);
      continue;
    }
    if (text[i] == '\n' || text[i] == '\f') {
      ++i;  // an escaped line break continues a string
      continue;
    }
    if (text[i] == '\r') {
      i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // Any other escaped character stands for itself. Of a multi-byte character only the first byte
    // is copied here; the rest follow through the ordinary branch.
    out += text[i++];
  }
  return out;
}

bool mentions_url(std::string_view text) {
  // Decoding comes first so that a url( spelled with escapes is found as well. The decoded string
  // must live as long as s, which may be a view of it.
  const std::string decoded = text.find('\\') == NPOS ? std::string() : decode_css_escapes(text);
  const std::string_view s = text.find('\\') == NPOS ? text : std::string_view(decoded);
  for (std::size_t i = 0; i + 4 <= s.size(); ++i)
    if (at_url(s, i)) return true;
  return false;
}

// Gives the ids of same-document references in order, repeats included: url("#a") url(#b) gives a
// and b, while url(x.svg#a) is skipped because its target does not begin with '#'.
std::vector<std::string> url_ids(std::string_view value) {
  const std::string s = decode_css_escapes(value);
  std::vector<std::string> ids;
  const std::vector<std::size_t> starts = url_starts(s);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
    // "url(" cannot overlap itself, so starts are at least four bytes apart and this length never
    // goes below zero.
    std::string_view piece = std::string_view(s).substr(starts[k] + 4, end - starts[k] - 4);
    piece = piece.substr(unicode::skip_white_space(piece, 0));
    while (!piece.empty() && (piece.front() == '"' || piece.front() == '\'')) piece.remove_prefix(1);
    if (piece.empty() || piece.front() != '#') continue;
    piece.remove_prefix(1);
    // Without a closing quote or bracket, stop is npos and the id runs to the end of the piece, so
    // an unclosed url(#a still gives a.
    const std::size_t stop = piece.find_first_of("\"')");
    const std::string_view id = trim(piece.substr(0, stop));
    if (!id.empty()) ids.emplace_back(id);
  }
  return ids;
}

}  // namespace tovrin_svg::paths
