#include "requirement.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>

namespace tovrin_macos_standins::requirement {

namespace {

struct Token {
  enum class Kind { Word, String, Punct, End } kind;
  std::string text;
};

bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '*';
}

std::expected<std::vector<Token>, std::string> lex(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '(' || c == ')' || c == '[' || c == ']' || c == '=' || c == '!') {
      out.push_back({Token::Kind::Punct, std::string(1, c)});
      ++i;
    } else if (c == '"') {
      std::string v;
      ++i;
      for (;;) {
        if (i >= s.size()) return std::unexpected(std::string("unterminated string"));
        if (s[i] == '\\' && i + 1 < s.size()) {
          v.push_back(s[i + 1]);
          i += 2;
        } else if (s[i] == '"') {
          ++i;
          break;
        } else {
          v.push_back(s[i++]);
        }
      }
      out.push_back({Token::Kind::String, v});
    } else if (word_char(c)) {
      std::size_t j = i;
      while (j < s.size() && word_char(s[j])) ++j;
      out.push_back({Token::Kind::Word, std::string(s.substr(i, j - i))});
      i = j;
    } else {
      return std::unexpected(fmt::format("unexpected character '{}'", c));
    }
  }
  out.push_back({Token::Kind::End, ""});
  return out;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> t) : t_(std::move(t)) {}

  std::expected<Expr, std::string> whole() {
    auto e = expr();
    if (!e) return e;
    if (peek().kind != Token::Kind::End) return std::unexpected(fmt::format("unexpected \"{}\"", peek().text));
    return e;
  }

 private:
  const Token& peek() const { return t_[i_]; }
  bool word(std::string_view w) const { return peek().kind == Token::Kind::Word && peek().text == w; }
  bool punct(std::string_view p) const { return peek().kind == Token::Kind::Punct && peek().text == p; }
  std::string found() const { return peek().kind == Token::Kind::End ? "the end" : "\"" + peek().text + "\""; }
  std::unexpected<std::string> expected(std::string_view what) const {
    return std::unexpected(fmt::format("expected {} but found {}", what, found()));
  }

  static Expr node(Node::Kind k) { return std::make_unique<Node>(Node{k, {}, {}, {}, {}}); }

  std::expected<Expr, std::string> binary(Node::Kind kind, std::string_view op,
                                          std::expected<Expr, std::string> (Parser::*next)()) {
    auto first = (this->*next)();
    if (!first || !word(op)) return first;
    Expr n = node(kind);
    n->children.push_back(std::move(*first));
    while (word(op)) {
      ++i_;
      auto more = (this->*next)();
      if (!more) return more;
      n->children.push_back(std::move(*more));
    }
    return n;
  }

  std::expected<Expr, std::string> expr() { return binary(Node::Kind::Or, "or", &Parser::conjunction); }
  std::expected<Expr, std::string> conjunction() { return binary(Node::Kind::And, "and", &Parser::unary); }

  std::expected<std::string, std::string> string() {
    if (peek().kind != Token::Kind::String && peek().kind != Token::Kind::Word) return expected("a string");
    return t_[i_++].text;
  }

  std::expected<Expr, std::string> unary() {
    if (punct("!")) {
      ++i_;
      auto inner = unary();
      if (!inner) return inner;
      Expr n = node(Node::Kind::Not);
      n->children.push_back(std::move(*inner));
      return n;
    }
    if (punct("(")) {
      ++i_;
      auto inner = expr();
      if (!inner) return inner;
      if (!punct(")")) return expected("\")\"");
      ++i_;
      return inner;
    }
    if (word("anchor")) {
      ++i_;
      if (!word("apple")) return expected("\"apple\"");
      ++i_;
      if (word("generic")) {
        ++i_;
        return node(Node::Kind::AnchorAppleGeneric);
      }
      return node(Node::Kind::AnchorApple);
    }
    if (word("notarized")) {
      ++i_;
      return node(Node::Kind::Notarized);
    }
    if (word("identifier")) {
      ++i_;
      if (punct("=")) ++i_;
      auto v = string();
      if (!v) return std::unexpected(v.error());
      Expr n = node(Node::Kind::Identifier);
      n->value = *v;
      return n;
    }
    if (word("certificate") || word("cert")) {
      ++i_;
      if (peek().kind != Token::Kind::Word) return expected("a certificate position");
      const std::string pos = t_[i_++].text;
      if (pos != "leaf" && pos != "root" && !std::all_of(pos.begin(), pos.end(), ::isdigit))
        return std::unexpected(fmt::format("\"{}\" is not a certificate position", pos));
      if (!punct("[")) return expected("\"[\"");
      ++i_;
      if (peek().kind != Token::Kind::Word ||
          !(peek().text.starts_with("field.") || peek().text.starts_with("subject.")))
        return expected("a certificate field");
      const std::string key = t_[i_++].text;
      if (!punct("]")) return expected("\"]\"");
      ++i_;
      Expr n = node(Node::Kind::CertExists);
      n->position = pos == "0" ? "leaf" : pos;
      n->key = key;
      if (word("exists")) {
        ++i_;
        return n;
      }
      if (!punct("=")) return expected("\"exists\" or \"=\"");
      ++i_;
      auto v = string();
      if (!v) return std::unexpected(v.error());
      n->kind = Node::Kind::CertEquals;
      n->value = *v;
      return n;
    }
    return expected("a requirement");
  }

  std::vector<Token> t_;
  std::size_t i_ = 0;
};

const std::vector<std::string>* fields(const signing::Signer& s, const std::string& position) {
  if (position == "leaf") return &s.leaf_fields;
  if (position == "1") return &s.intermediate_fields;
  return nullptr;
}

}  // namespace

std::expected<Expr, std::string> parse(std::string_view text) {
  auto tokens = lex(text);
  if (!tokens) return std::unexpected(tokens.error());
  return Parser(std::move(*tokens)).whole();
}

bool satisfied(const Node& e, const Subject& s) {
  switch (e.kind) {
    case Node::Kind::Or:
      return std::any_of(e.children.begin(), e.children.end(), [&](const Expr& c) { return satisfied(*c, s); });
    case Node::Kind::And:
      return std::all_of(e.children.begin(), e.children.end(), [&](const Expr& c) { return satisfied(*c, s); });
    case Node::Kind::Not: return !satisfied(*e.children.front(), s);
    case Node::Kind::AnchorApple: return s.signer && s.signer->anchor == "apple";
    case Node::Kind::AnchorAppleGeneric:
      return s.signer && (s.signer->anchor == "apple generic" || s.signer->anchor == "apple");
    case Node::Kind::Notarized: return s.notarized;
    case Node::Kind::Identifier: return s.identifier == e.value;
    case Node::Kind::CertExists:
    case Node::Kind::CertEquals: {
      if (!s.signer) return false;
      if (e.key == "subject.OU")
        return e.position == "leaf" && !s.signer->team.empty() &&
               (e.kind == Node::Kind::CertExists || s.signer->team == e.value);
      if (e.kind == Node::Kind::CertEquals || !e.key.starts_with("field.")) return false;
      const auto* f = fields(*s.signer, e.position);
      return f && std::find(f->begin(), f->end(), e.key.substr(6)) != f->end();
    }
  }
  return false;
}

}  // namespace tovrin_macos_standins::requirement
