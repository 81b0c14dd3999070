#pragma once
// Size sets: named, complete sets of the non-colour base values, the table of their leaves, their
// checks, and the two built-in sets.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/format.hpp"
#include "tovrin_theme/tokens.hpp"

namespace tovrin_theme::sizes {

// All zero when fresh: every number 0, a flat edge, every font Ui.
struct SizeBase {
  tokens::Edge edge;
  tokens::type_motion::TypeTokens typography;
  tokens::size::SizeTokens size;
  tokens::size::SpaceTokens space;
  tokens::RadiusSet radius;  // `sm` has no leaf and stays 0
  tokens::size::StrokeTokens stroke;

  friend bool operator==(const SizeBase&, const SizeBase&) = default;
};
TOVRIN_THEME_PRINTABLE(SizeBase, edge, typography, size, space, radius, stroke)

struct SizeSet {
  std::string id;
  std::string name;
  SizeBase base;

  // Nothing when every check passes, else every fault found.
  std::expected<void, format::FormatErrors> validate() const;
  // The order rules; appends their faults.
  void cross_rules(format::FormatErrors& errors) const;

  friend bool operator==(const SizeSet&, const SizeSet&) = default;
};
TOVRIN_THEME_PRINTABLE(SizeSet, id, name, base)

// A leaf's kind with its target field in one SizeBase.
struct LeafSlot {
  struct Number {
    float* field;
  };
  // A number that also takes "full" (999).
  struct Length {
    float* field;
  };
  struct Font {
    tokens::type_motion::FontSlot* field;
  };
  struct Edge {
    tokens::Edge* field;
  };
  std::variant<Number, Length, Font, Edge> kind;
};

struct Leaf {
  LeafSlot slot;
  std::string_view path;  // dotted, always beginning with "base."
  std::pair<float, float> range;  // inclusive; (0, 0) for font and edge leaves
};

inline constexpr std::size_t LEAF_COUNT = 130;

// The 130 leaves in table order, bound to the fields of `base`.
std::vector<Leaf> leaves(SizeBase& base);

// The built-in sets, read and checked once on first use; a built-in text that fails stops the program.
class BuiltinSizeSet {
 public:
  enum class Which { Comfortable, Compact };
  constexpr explicit BuiltinSizeSet(Which which) : which_(which) {}

  const SizeSet& get() const;
  const SizeSet& operator*() const { return get(); }
  const SizeSet* operator->() const { return &get(); }
  // The embedded document.
  std::string_view text() const;

 private:
  Which which_;
};

inline constexpr BuiltinSizeSet COMFORTABLE{BuiltinSizeSet::Which::Comfortable};
inline constexpr BuiltinSizeSet COMPACT{BuiltinSizeSet::Which::Compact};

// Reads a built-in text, stopping the program with "built-in size set: <errors>" if it fails.
SizeSet read_builtin(std::string_view text);

}  // namespace tovrin_theme::sizes
