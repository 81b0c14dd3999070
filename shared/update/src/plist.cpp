/*
 * Reads the top level of a property list in its binary, XML or old ASCII form, into a map from key
 * to text. The first bytes decide the form: libplist parses the first two, and AsciiPlist the
 * third. A value that isn't a string keeps its key but has no text, so a caller can tell it from
 * an absent key. Input that can't be parsed and input whose root is no dictionary give different
 * errors.
 */
#include <plist/plist.h>

#include <cctype>
#include <cstdint>
#include <memory>

#include "plist_node.hpp"
#include "tovrin_update/plist.hpp"

namespace tovrin_update::plist {
namespace {

struct FreePlistTree {
  void operator()(plist_t p) const { plist_free(p); }
};

// Copies the strings out, so the tree may be freed once this returns. The caller keeps ownership
// of root.
std::expected<TopLevel, Unread> from_node(plist_t root) {
  if (root == nullptr) return std::unexpected(Unread::Unparsable);
  if (plist_get_node_type(root) != PLIST_DICT) return std::unexpected(Unread::NotDictionary);
  TopLevel out;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(root, &it);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(root, it, &key, &value);
    // The iterator signals its end with a null key.
    if (key == nullptr) break;
    out.emplace(key, string_of(value));
    // libplist allocates the key for the caller, while the value still belongs to the tree and
    // must not be freed here.
    free(key);
  }
  free(it);
  return out;
}

// The older ASCII form: { key = value; ... } with quoted or bare strings, ( lists ), < data >.
class AsciiPlist {
 public:
  // The text is viewed, not copied, so it has to outlive the parser.
  explicit AsciiPlist(std::string_view text) : s_(text) {}

  // Parses the whole text or gives none. "{ A = 1; B = (x, y); }" yields A with the text "1" and B
  // with no text.
  std::optional<TopLevel> root() {
    skip();
    if (!eat('{')) return std::nullopt;
    TopLevel out;
    for (;;) {
      skip();
      if (eat('}')) break;
      auto key = string();
      if (!key) return std::nullopt;
      skip();
      if (!eat('=')) return std::nullopt;
      skip();
      std::optional<std::string> text;
      // Text is kept for strings; anything else goes through value, which checks the syntax and
      // moves past it.
      if (at('"') || at('\'') || bare(peek())) {
        text = string();
        if (!text) return std::nullopt;
      } else if (!value(0)) {
        return std::nullopt;
      }
      skip();
      if (!eat(';')) return std::nullopt;
      // When a key is repeated, the last value wins.
      out.insert_or_assign(std::move(*key), std::move(text));
    }
    skip();
    // Only spaces and comments may follow the closing brace.
    if (i_ != s_.size()) return std::nullopt;
    return out;
  }

 private:
  // Bounds the recursion of value, so deeply nested input fails to parse instead of using up the
  // stack.
  static constexpr int MAX_DEPTH = 128;

  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  // The end of the text reads as '\0', which bare refuses.
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  bool eat(char c) {
    if (!at(c)) return false;
    ++i_;
    return true;
  }
  // The cast is needed because isalnum is undefined for a negative char.
  static bool bare(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' || c == '/' ||
           c == ':' || c == '-' || c == '+';
  }

  // Runs between tokens and never inside a string. That is why a bare value like a//b stays whole,
  // while // at the start of a token opens a comment.
  void skip() {
    while (i_ < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
        ++i_;
      } else if (s_.substr(i_, 2) == "//") {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (s_.substr(i_, 2) == "/*") {
        auto end = s_.find("*/", i_ + 2);
        i_ = end == std::string_view::npos ? s_.size() : end + 2;
      } else {
        break;
      }
    }
  }

  // Quoted text may be empty, but a bare string needs at least one character; none means there is
  // no string here or its quote is never closed.
  std::optional<std::string> string() {
    if (at('"') || at('\'')) {
      char quote = s_[i_++];
      std::string out;
      while (i_ < s_.size() && s_[i_] != quote) {
        char c = s_[i_++];
        if (c == '\\') {
          if (i_ >= s_.size()) return std::nullopt;
          char e = s_[i_++];
          switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            // Any other escaped character stands for itself, which covers quotes and the
            // backslash.
            default: out += e;
          }
        } else {
          out += c;
        }
      }
      if (!eat(quote)) return std::nullopt;
      return out;
    }
    std::size_t start = i_;
    while (i_ < s_.size() && bare(s_[i_])) ++i_;
    if (i_ == start) return std::nullopt;
    return std::string(s_.substr(start, i_ - start));
  }

  // Moves past one value of any type and reports whether it was well formed, keeping nothing.
  bool value(int depth) {
    if (depth > MAX_DEPTH) return false;
    skip();
    if (eat('{')) {
      for (;;) {
        skip();
        if (eat('}')) return true;
        if (!string()) return false;
        skip();
        if (!eat('=') || !value(depth + 1)) return false;
        skip();
        if (!eat(';')) return false;
      }
    }
    if (eat('(')) {
      skip();
      if (eat(')')) return true;
      for (;;) {
        if (!value(depth + 1)) return false;
        skip();
        if (eat(')')) return true;
        if (!eat(',')) return false;
        skip();
        // A comma before the closing bracket is allowed, as in (a, b, ).
        if (eat(')')) return true;
      }
    }
    if (eat('<')) {
      while (i_ < s_.size() && (std::isxdigit(static_cast<unsigned char>(s_[i_])) ||
                                std::isspace(static_cast<unsigned char>(s_[i_]))))
        ++i_;
      return eat('>');
    }
    return string().has_value();
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::expected<TopLevel, Unread> read_dictionary(std::string_view bytes) {
  // libplist takes a 32-bit length; this check keeps the casts below from cutting the size short.
  if (bytes.size() > UINT32_MAX) return std::unexpected(Unread::Unparsable);
  if (bytes.starts_with("bplist00")) {
    // Starting from null lets from_node answer Unparsable when the parser leaves no tree.
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    std::unique_ptr<std::remove_pointer_t<plist_t>, FreePlistTree> owned(root);
    return from_node(root);
  }
  std::string_view text = bytes;
  // A UTF-8 byte order mark would otherwise hide the first real character from the test below.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::unexpected(Unread::Unparsable);
  if (text[first] == '<') {
    plist_t root = nullptr;
    plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &root);
    std::unique_ptr<std::remove_pointer_t<plist_t>, FreePlistTree> owned(root);
    return from_node(root);
  }
  auto ascii = AsciiPlist(text).root();
  if (!ascii) return std::unexpected(Unread::Unparsable);
  return std::move(*ascii);
}

}  // namespace tovrin_update::plist
