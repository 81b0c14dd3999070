#pragma once

#include "signing.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The part of the code requirement language the launcher writes:
//   expr    := and ("or" and)*
//   and     := unary ("and" unary)*
//   unary   := "!" unary | "(" expr ")" | "anchor" "apple" ["generic"] | "notarized"
//            | "identifier" ["="] string
//            | ("certificate" | "cert") position "[" key "]" ("exists" | "=" string)
//   position:= "leaf" | "root" | digits        key := "field." oid | "subject." name
//   string  := '"' chars '"' (backslash escapes the next character) | bare word
namespace tovrin_macos_standins::requirement {

// A parsed requirement.
struct Node;
using Expr = std::unique_ptr<Node>;
struct Node {
  enum class Kind { Or, And, Not, AnchorApple, AnchorAppleGeneric, Notarized, Identifier, CertExists, CertEquals };
  Kind kind;
  std::vector<Expr> children;
  std::string position;  // "leaf", "root" or a number
  std::string key;       // "field.<oid>" or "subject.<name>"
  std::string value;
};

std::expected<Expr, std::string> parse(std::string_view text);

// What a requirement is tested against.
struct Subject {
  const signing::Signer* signer = nullptr;  // nothing: the signer is not trusted
  std::string identifier;
  bool notarized = false;
};

bool satisfied(const Node& e, const Subject& s);

}  // namespace tovrin_macos_standins::requirement
