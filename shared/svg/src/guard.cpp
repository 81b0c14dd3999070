/*
 * Screens SVG source text with plain scans, without building a tree, and refuses input that is too
 * long or whose entities, attributes or nesting go too far. check() runs the scans in a fixed
 * order, and the first one over its limit decides the error. declared() collects an entity table
 * that expanded() and reference_sum() follow recursively with a memo, while References supplies
 * the names. The table holds views into the text, so the text has to outlive it.
 */
#include "guard.hpp"

#include "unicode.hpp"

#include <algorithm>
#include <tovrin_utf8/text.hpp>

namespace tovrin_svg::guard {

namespace {

constexpr std::size_t NPOS = std::string_view::npos;
constexpr std::size_t MAX_NAME = 256;
constexpr unsigned MAX_DEPTH = 16;

// Requires p <= text.size(), since the subtraction is unsigned and would wrap.
bool at(std::string_view text, std::size_t p, std::string_view what) {
  return text.size() - p >= what.size() && text.compare(p, what.size(), what) == 0;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// Just past the next `what` searched from `from`, or NPOS.
std::size_t past(std::string_view text, std::string_view what, std::size_t from) {
  if (from > text.size()) return NPOS;
  const std::size_t f = text.find(what, from);
  return f == NPOS ? NPOS : f + what.size();
}

std::size_t past_or_end(std::string_view text, std::string_view what, std::size_t from) {
  const std::size_t e = past(text, what, from);
  return e == NPOS ? text.size() : e;
}

// Just past the closing mark of a quotation that opens at i, or the text length.
std::size_t past_quote(std::string_view text, std::size_t i) {
  const std::size_t close = text.find(text[i], i + 1);
  return close == NPOS ? text.size() : close + 1;
}

// Just past the first ">" outside quoted values from i, or the text length; sets `closed`.
std::size_t tag_end(std::string_view text, std::size_t i, bool& closed) {
  while (i < text.size()) {
    const char c = text[i];
    if (c == '>') {
      closed = true;
      return i + 1;
    }
    i = is_quote(c) ? past_quote(text, i) : i + 1;
  }
  closed = false;
  return text.size();
}

std::size_t char_boundary_forward(std::string_view s, std::size_t n) {
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  return n;
}

void record_entity(std::string_view text, std::size_t after_keyword, EntityTable& table) {
  std::string_view rest = text.substr(unicode::skip_white_space(text, after_keyword));
  if (rest.empty() || rest.front() == '%') return;  // parameter entities
  // The window is one byte longer than the longest accepted name, so white space right after a
  // 256-byte name is still seen.
  const std::string_view window = rest.substr(0, tovrin_utf8::boundary_at_or_before(rest, MAX_NAME + 1));
  std::size_t name_len = NPOS;
  for (std::size_t i = 0; i < window.size(); ++i)
    if (unicode::white_space_at(window, i) != 0) {
      name_len = i;
      break;
    }
  if (name_len == NPOS) {
    // Short and without white space, the text ends within the name, and there is no value to
    // record.
    if (rest.size() <= MAX_NAME) return;
    // Too long to be a name the expansion check accepts; recorded so that it refuses.
    table[rest.substr(0, char_boundary_forward(rest, MAX_NAME + 1))].emplace_back();
    return;
  }
  const std::string_view name = rest.substr(0, name_len);
  const std::size_t v = unicode::skip_white_space(rest, name_len);
  if (v >= rest.size() || !is_quote(rest[v])) return;  // external identifier
  const std::size_t close = rest.find(rest[v], v + 1);
  if (close == NPOS) return;
  // Repeated declarations of a name are all kept, and expanded() takes the longest.
  table[name].push_back(rest.substr(v + 1, close - v - 1));
}

std::uint64_t reference_sum(std::string_view text, const EntityTable& table, ExpansionMemo& memo, unsigned depth,
                            std::uint64_t stop_past) {
  std::uint64_t sum = 0;
  References refs(text);
  while (auto name = refs.next()) {
    sum = unicode::saturating_add(sum, expanded(*name, table, memo, depth));
    // Breaks off once the bound is passed, as the exact sum beyond it makes no difference to the
    // callers.
    if (sum > stop_past) break;
  }
  return sum;
}

}  // namespace

// Expects a declaration opener at p and returns the position just past its closing angle bracket,
// or past a square bracket that opens an internal subset; callers look at text[end - 1] to tell
// which. Element, attribute-list and notation declarations end at the first closing angle bracket,
// with quotes ignored.
std::size_t declaration_end(std::string_view text, std::size_t p) {
  if (at(text, p, "<!ELEMENT") || at(text, p, "<!ATTLIST") || at(text, p, "<!NOTATION"))
    return past_or_end(text, ">", p + 2);
  std::size_t i = p + 2;
  while (i < text.size()) {
    const char c = text[i];
    if (is_quote(c)) {
      i = past_quote(text, i);
    } else if (c == '>' || c == '[') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return text.size();
}

// Starts just past the opening square bracket. Closing brackets within quotes, comments,
// processing instructions and the three skipped declaration kinds do not end the subset. Entity
// declarations are stepped through, and the quote branch passes over their values. An unclosed
// subset runs to the end of the text.
std::size_t subset_end(std::string_view text, std::size_t q) {
  std::size_t i = q;
  while (i < text.size()) {
    const char c = text[i];
    if (is_quote(c)) {
      i = past_quote(text, i);
    } else if (c == ']') {
      return i + 1;
    } else if (c == '<') {
      if (at(text, i, "<!ELEMENT") || at(text, i, "<!ATTLIST") || at(text, i, "<!NOTATION")) {
        i = past_or_end(text, ">", i + 2);
      } else if (at(text, i, "<!--")) {
        i = past_or_end(text, "-->", i + 4);
      } else if (at(text, i, "<?")) {
        i = past_or_end(text, "?>", i + 2);
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
  return text.size();
}

EntityTable declared(std::string_view text) {
  EntityTable table;
  std::size_t e = 0;
  std::size_t p = text.find('<');
  while (p != NPOS) {
    // Before e, p lies within a declaration already measured, where comment and CDATA openers are
    // not looked for; the entity test further down still applies.
    if (p >= e) {
      if (at(text, p, "<!--")) {
        const std::size_t next = past(text, "-->", p + 4);
        // An unclosed comment swallows the rest of the text, so the scan ends with what it has.
        if (next == NPOS) break;
        p = text.find('<', next);
        continue;
      }
      if (at(text, p, "<![CDATA[")) {
        const std::size_t next = past(text, "]]>", p + 9);
        if (next == NPOS) break;
        p = text.find('<', next);
        continue;
      }
      if (at(text, p, "<!")) {
        e = declaration_end(text, p);
      } else if (at(text, p, "<?")) {
        e = past_or_end(text, "?>", p + 2);
      }
    }
    if (at(text, p + 1, "!ENTITY")) record_entity(text, p + 8, table);
    p = text.find('<', p + 1);
  }
  return table;
}

std::optional<std::string_view> References::next() {
  while (pos_ < text_.size()) {
    const std::size_t amp = text_.find('&', pos_);
    if (amp == NPOS) {
      pos_ = text_.size();
      return std::nullopt;
    }
    // Moves past the ampersand alone, so a second ampersand before the same semicolon starts a
    // name of its own.
    pos_ = amp + 1;
    // The next semicolon and white space are remembered and looked for again just when an
    // ampersand has passed them, so text full of ampersands is not rescanned from each one.
    if (!semi_known_ || (semi_ != NPOS && semi_ <= amp)) {
      semi_ = text_.find(';', amp + 1);
      semi_known_ = true;
    }
    if (semi_ == NPOS) {
      pos_ = text_.size();
      return std::nullopt;
    }
    const std::size_t length = semi_ - amp - 1;
    if (length == 0 || length > MAX_NAME) continue;
    if (!space_known_ || (space_ != NPOS && space_ <= amp)) {
      space_ = amp + 1;
      while (space_ < text_.size() && unicode::white_space_at(text_, space_) == 0) ++space_;
      if (space_ >= text_.size()) space_ = NPOS;
      space_known_ = true;
    }
    if (space_ != NPOS && space_ < semi_) continue;
    const std::string_view name = text_.substr(amp + 1, length);
    // Character references name no entity.
    if (name.front() == '#') continue;
    return name;
  }
  return std::nullopt;
}

// Gives the longest of the entity's declared values, each measured as its own length plus what its
// references expand to. If a is 4 characters long and b names a twice in 6 characters, b gives 6 +
// 4 + 4 = 14, since the reference text is counted too. Undeclared names give 0.
std::uint64_t expanded(std::string_view name, const EntityTable& table, ExpansionMemo& memo, unsigned depth) {
  if (auto m = memo.find(name); m != memo.end()) return m->second;
  const auto t = table.find(name);
  if (t == table.end()) return 0;
  // This also ends cycles: an entity that names itself arrives here at depth 16, and UINT64_MAX
  // then saturates the sums above it.
  if (depth >= MAX_DEPTH) return UINT64_MAX;
  std::uint64_t longest = 0;
  for (std::string_view value : t->second) {
    // With this bound the inner sum breaks off at saturation alone.
    const std::uint64_t inner = reference_sum(value, table, memo, depth + 1, UINT64_MAX - 1);
    longest = std::max(longest, unicode::saturating_add(value.size(), inner));
  }
  memo[name] = longest;
  return longest;
}

bool entity_holds_markup(std::string_view text) {
  for (const auto& [name, values] : declared(text))
    for (std::string_view v : values)
      if (v.find('<') != NPOS) return true;
  return false;
}

bool entities_expand_past(std::string_view text, std::uint64_t limit) {
  const EntityTable table = declared(text);
  if (table.empty()) return false;
  // References skips names longer than MAX_NAME, so their expansion would go uncounted; declaring
  // one is refused outright.
  for (const auto& entry : table)
    if (entry.first.size() > MAX_NAME) return true;
  ExpansionMemo memo;
  return reference_sum(text, table, memo, 0, limit) > limit;
}

// Takes quoted values as attributes and adds the square of their number per tag, so width weighs
// more than quantity: one tag with 100 adds 10,000, while a hundred tags with one add 100
// together.
bool too_wide(std::string_view text, std::uint64_t per_element, std::uint64_t total) {
  std::uint64_t sum = 0;
  std::size_t p = text.find('<');
  while (p != NPOS) {
    std::uint64_t n = 0;
    std::size_t end;
    if (at(text, p, "<!--")) {
      end = past(text, "-->", p + 4);
      if (end == NPOS) return false;
      p = text.find('<', end);
      continue;
    }
    if (at(text, p, "<![CDATA[")) {
      end = past(text, "]]>", p + 9);
      if (end == NPOS) return false;
      p = text.find('<', end);
      continue;
    }
    if (at(text, p, "<!DOCTYPE")) {
      end = declaration_end(text, p);
      // With an internal subset, the span runs on past its end to the bracket that closes the
      // whole declaration.
      if (text[end - 1] == '[') end = past_or_end(text, ">", subset_end(text, end));
      const std::string_view span = text.substr(p, end - p);
      // Two quote marks make one value, so four marks count as 2.
      n = static_cast<std::uint64_t>(std::count_if(span.begin(), span.end(), is_quote)) / 2;
    } else if (at(text, p, "<?") || at(text, p, "<!") || at(text, p, "</")) {
      end = past(text, ">", p + 2);
      if (end == NPOS) return false;
      p = text.find('<', end);
      continue;
    } else {
      std::size_t i = p + 1;
      end = text.size();
      while (i < text.size()) {
        const char c = text[i];
        if (c == '>') {
          end = i + 1;
          break;
        }
        if (is_quote(c)) {
          ++n;
          i = past_quote(text, i);
        } else {
          ++i;
        }
      }
    }
    sum = unicode::saturating_add(sum, unicode::saturating_mul(n, n));
    if (n > per_element || sum > total) return true;
    p = end < text.size() ? text.find('<', end) : NPOS;
  }
  return false;
}

// Estimates nesting from tags alone, apart for the internal subset and the body, and scores ten
// times the inner maximum plus the body maximum: depths of 3 and 5 give 35. Tags written in entity
// values of the subset carry the tenfold weight.
bool prescan(std::string_view text, std::uint64_t limit) {
  std::size_t head_end = 0;
  std::size_t internal_end = 0;
  std::uint64_t body = 0, body_max = 0, inner = 0, inner_max = 0;
  // Per kind (comment, CDATA, processing instruction): the head end for which no closer exists.
  std::size_t missing[3] = {NPOS, NPOS, NPOS};
  const auto score_exceeded = [&] {
    return unicode::saturating_add(unicode::saturating_mul(10, inner_max), body_max) > limit;
  };

  std::size_t p = text.find('<');
  while (p != NPOS) {
    std::size_t next = NPOS;  // where the scan goes on; NPOS ends it
    bool handled = false;
    if (p < head_end) {
      struct Kind {
        std::string_view opener, closer;
        std::size_t search_from;
      };
      const Kind kinds[3] = {{"<!--", "-->", 2}, {"<![CDATA[", "]]>", 9}, {"<?", "?>", 1}};
      for (int k = 0; k < 3 && !handled; ++k) {
        if (!at(text, p, kinds[k].opener)) continue;
        // The search for this closer has already failed up to the same head end, so it is not
        // repeated for each further opener.
        if (missing[k] == head_end) break;
        const std::size_t close = past(text.substr(0, head_end), kinds[k].closer, p + kinds[k].search_from);
        if (close != NPOS) {
          next = close;
          handled = true;
        } else {
          missing[k] = head_end;
        }
      }
      if (!handled && (at(text, p, "<!") || at(text, p, "<?"))) {
        next = p + 2;
        handled = true;
      }
    } else if (at(text, p, "<!--")) {
      next = past(text, "-->", p + 2);
      handled = true;
    } else if (at(text, p, "<?")) {
      next = past(text, "?>", p + 1);
      handled = true;
    } else if (at(text, p, "<![CDATA[")) {
      next = past(text, "]]>", p + 9);
      handled = true;
    } else if (at(text, p, "<!DOCTYPE")) {
      head_end = declaration_end(text, p);
      internal_end = text[head_end - 1] == '[' ? subset_end(text, head_end) : head_end;
      // Goes on just inside the declaration rather than after it, so that tags in its quoted
      // values and subset are seen.
      next = p + 2;
      handled = true;
    } else if (at(text, p, "<!")) {
      head_end = declaration_end(text, p);
      next = p + 2;
      handled = true;
    }
    if (!handled) {
      const bool in_subset = p < internal_end;
      if (at(text, p, "</")) {
        std::uint64_t& depth = in_subset ? inner : body;
        // A stray closing tag leaves the depth at 0 instead of wrapping.
        if (depth > 0) --depth;
        bool closed = false;
        next = tag_end(text, p + 2, closed);
        if (!closed) next = NPOS;
      } else if (in_subset) {
        inner_max = std::max(inner_max, unicode::saturating_add(inner, 1));
        const std::size_t gt = text.find('>', p + 1);
        if (gt != NPOS) {
          if (text[gt - 1] != '/') inner = unicode::saturating_add(inner, 1);
          next = gt + 1;
        }
      } else {
        // The maximum rises before the tag's end is known. A self-closing tag within one open
        // element therefore raises it to 2 while the depth stays at 1.
        body_max = std::max(body_max, unicode::saturating_add(body, 1));
        bool closed = false;
        const std::size_t end = tag_end(text, p + 1, closed);
        if (closed) {
          if (text[end - 2] != '/') body = unicode::saturating_add(body, 1);
          next = end;
        }
      }
    }
    // Tested before the loop can end, so the last tag counts as well.
    if (score_exceeded()) return true;
    if (next == NPOS || next >= text.size()) break;
    p = text.find('<', next);
  }
  return false;
}

std::expected<void, tree::Error> check(std::string_view text, const tree::ParseLimits& limits) {
  // The length test comes first and so bounds the work of the scans after it.
  if (text.size() > limits.max_bytes) return std::unexpected(tree::Error{svgz::Error{svgz::TooLarge{limits.max_bytes}}});
  if (limits.refuse_markup_entities && entity_holds_markup(text)) return std::unexpected(tree::Error{tree::EntityMarkup{}});
  if (entities_expand_past(text, limits.entity_bytes)) return std::unexpected(tree::Error{tree::EntityExpansion{}});
  if (too_wide(text, limits.attributes_per_element, limits.attributes_total))
    return std::unexpected(tree::Error{tree::TooWide{limits.attributes_per_element}});
  if (prescan(text, limits.scan_depth)) return std::unexpected(tree::Error{tree::TooDeep{limits.scan_depth}});
  return {};
}

}  // namespace tovrin_svg::guard
