#pragma once
// The faults of the theme and size-set readers and checks: a key path and a kind with its payload.

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tovrin_theme/id.hpp"

namespace tovrin_theme::format {

inline constexpr std::size_t MAX_DOCUMENT_BYTES = 262144;

struct ErrorKind {
  struct TooLarge {
    std::size_t bytes;
  };
  struct NotJson {
    std::string fault;  // the JSON reader's text, with " at line L column C" when known
  };
  struct NotObject {};
  struct WrongSchema {
    std::string found;
    std::string expected;
  };
  struct NewerVersion {
    std::uint64_t version;
  };
  struct BadVersion {};
  struct Missing {};
  struct WrongType {
    std::string expected;
  };
  struct BadValue {
    std::string expected;
  };
  struct NotColour {};
  struct BadId {
    id::IdError error;
  };
  struct BadAppId {};
  struct UnknownToken {};
  struct ModeLeftOut {};
  struct SeedsOutsideTheme {};
  struct DanglingReference {
    std::string name;
  };
  struct ReferenceCycle {
    std::vector<std::string> paths;
  };
  struct NeverSettles {
    std::vector<std::string> paths;
  };
  struct OutOfRange {
    float min;
    float max;
  };
  struct MustBe {
    std::string rule;
  };
  struct NotOpaque {};

  using Kind = std::variant<TooLarge, NotJson, NotObject, WrongSchema, NewerVersion, BadVersion, Missing, WrongType,
                            BadValue, NotColour, BadId, BadAppId, UnknownToken, ModeLeftOut, SeedsOutsideTheme,
                            DanglingReference, ReferenceCycle, NeverSettles, OutOfRange, MustBe, NotOpaque>;
  Kind kind;

  // Every kind converts implicitly, so errors read as `{path, ErrorKind::Missing{}}`.
  template <class K>
    requires(!std::is_same_v<std::decay_t<K>, ErrorKind> && std::is_constructible_v<Kind, K>)
  ErrorKind(K k) : kind(std::move(k)) {}

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  template <class K>
  const K* as() const& {
    return std::get_if<K>(&kind);
  }
  template <class K>
  const K* as() const&& = delete;

  std::string message() const;
};

struct FormatError {
  std::vector<std::string> path;  // key segments as written; a token path stays one segment
  ErrorKind kind;

  // Segments joined by "."; a segment holding a "." is wrapped in double quotes.
  std::string path_string() const;
  std::string message() const { return kind.message(); }
  // "path: message", or the message alone for an empty path.
  std::string to_string() const;
};
std::ostream& operator<<(std::ostream& os, const FormatError& e);

using FormatErrors = std::vector<FormatError>;
// Each error's display, one a line, no line feed after the last.
std::string to_string(const FormatErrors& errors);

}  // namespace tovrin_theme::format
