#pragma once
// What the pipeline, the inspector and the accessibility report know of a component type without
// holding one: a constant per type.

#include <array>
#include <cstdint>
#include <string_view>

#include "tovrin_ui_contract/runtime/toolkit/access/role.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::contract {

// Accessibility role codes beyond the platform's role range.
namespace role {
inline constexpr gui::access::Role NO_NODE{182};     // the type has no node of its own
inline constexpr gui::access::Role SCOPE_ONLY{183};  // the type only opens an accessibility scope
}  // namespace role

enum class Flag : std::uint8_t {
  Overlay,        // the overlay group of the passes runs for it
  BarRule,        // a rule of a bar (the divider is one)
  OwnArena,       // senses in an arena of its own, so a body reads its sensing early
  DeclaresParts,  // declares parts whatever its shape hooks answer
  Shortcut,       // shows its command's shortcut unless the env step hides it
  KeysFirst,      // handles its keys before its parts
  ClicksOnPress,  // counts a press as its activation
  EditsValue,     // its value is edited in place and settled at the end of the run
  TextEditor,     // a text editor: senses in no enclosing arena
  CanvasControl,  // the inspector records it as a canvas control
  ClaimsLabel,    // senses over the label area its accessibility scope hands over
  WheelPasses,    // a bound value that lets the wheel pass to what scrolls it
  Veiled,         // paints its ordinary look, veiled as a whole, while disabled
  OwnsPopups,     // writes its popups' open state back when it settles
  Unfocusable,    // registers no focus stop, group or document of its own
  NotAccessParent,  // a container whose regions, label and body leave what they hold to the enclosing node
};

// Whether a shape is open, closed, or cannot be opened and closed.
enum class Expansion : std::uint8_t { Closed, Open, None };

struct Flags {
  std::uint32_t bits = 0;

  constexpr bool has(Flag f) const { return (bits >> static_cast<unsigned>(f) & 1U) != 0; }
  constexpr Flags with(Flag f) const { return {bits | 1U << static_cast<unsigned>(f)}; }
  friend constexpr bool operator==(Flags, Flags) = default;
};

struct TypeFacts {
  std::string_view type_name{};  // the full namespace path
  gui::access::Role role = role::NO_NODE;
  std::array<gui::access::Role, 3> extra_roles{};
  std::uint8_t extra_role_count = 0;
  Flags flags{};

  // The type's id word: stable across builds, since it hashes the name given here.
  constexpr std::uint64_t id() const { return runtime::type_id::fnv1a(type_name); }

  // Whether every instance reports a node of its own: neither the role nor a role it may take
  // instead leaves it without one.
  constexpr bool always_has_node() const {
    if (role >= role::NO_NODE) return false;
    for (std::uint8_t i = 0; i < extra_role_count && i < extra_roles.size(); ++i) {
      if (extra_roles[i] >= role::NO_NODE) return false;
    }
    return true;
  }
};

}  // namespace tovrin_ui_contract::contract
