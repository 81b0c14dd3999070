/*
 * Describes a request as plain data: Intent holds one alternative of a variant, and comparing two
 * intents compares the alternatives they hold. Most alternatives carry no fields or a few small
 * ones. A request from assistive technology nests deeper: Intent::Access holds an AccessRequest,
 * whose optional AccessData is a variant of payloads in turn. MoveMods and EditCommands pack into
 * integers, so field order and enumerator values matter there.
 */
#pragma once
// What a key, a menu or assistive technology asks of a focused component.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "tovrin_behavior/part.hpp"

namespace tovrin_behavior::intent {

enum class NavMove : std::uint8_t { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// Four bytes; as one 32-bit value `extend` is the lowest byte.
struct MoveMods {
  // 3 has no name here and from_bits lets any byte through, so code that switches on `unit` needs
  // a fallback.
  static constexpr std::uint8_t UNIT_STEP = 0;
  static constexpr std::uint8_t UNIT_WORD = 1;
  static constexpr std::uint8_t UNIT_LINE = 2;
  static constexpr std::uint8_t UNIT_DOCUMENT = 4;

  std::uint8_t extend = 0;   // Shift: the move extends a selection
  std::uint8_t command = 0;  // the whole-outline variant of a move
  std::uint8_t alt = 0;      // an Alt+arrow press in an owner that asked for such moves
  std::uint8_t unit = UNIT_STEP;

  // Shifts make the result independent of the machine's byte order. Each byte is widened to
  // unsigned 32 bits first, since a uint8_t would promote to signed int, where a unit of 128 or
  // more shifted by 24 does not fit. With extend 1 and unit UNIT_WORD the result is 0x01000001.
  constexpr std::uint32_t bits() const {
    return std::uint32_t{extend} | (std::uint32_t{command} << 8) | (std::uint32_t{alt} << 16) |
           (std::uint32_t{unit} << 24);
  }
  // Inverse of bits(): each cast keeps the low eight bits, so 0x01000001 gives back extend 1 and
  // unit 1. The braces fill the fields in declaration order, so reordering the fields breaks the
  // round trip.
  static constexpr MoveMods from_bits(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
  }
  friend constexpr bool operator==(MoveMods, MoveMods) = default;
};

// A text shared between copies, compared by content.
struct SharedText {
  // Both constructors set this, and str() and operator== dereference it unchecked. Moving from a
  // SharedText leaves it null, so assign a new value before reading that object again. The string
  // is const because other copies may share it.
  std::shared_ptr<const std::string> text;

  SharedText() : text(std::make_shared<const std::string>()) {}
  explicit SharedText(std::string s) : text(std::make_shared<const std::string>(std::move(s))) {}
  const std::string& str() const { return *text; }
  friend bool operator==(const SharedText& a, const SharedText& b) { return *a.text == *b.text; }
};

// The values are bit positions in EditCommands: Cut is bit 0, Delete bit 6. The byte there has
// room for eight commands; the bit of a ninth would be cut off by the cast in insert().
enum class EditCommand : std::uint8_t { Cut, Copy, Paste, SelectAll, Undo, Redo, Delete };

// Bit n stands for EditCommand n.
struct EditCommands {
  std::uint8_t bits = 0;
  // Brings the command's bit down to the lowest place and masks the rest. With bits 0b101 (Cut and
  // Paste), Paste gives 0b1 and is found, while Copy gives 0b10 and is not.
  constexpr bool contains(EditCommand c) const { return (bits >> static_cast<unsigned>(c)) & 1U; }
  constexpr void insert(EditCommand c) { bits = static_cast<std::uint8_t>(bits | (1U << static_cast<unsigned>(c))); }
  // Removing a command that is not in the set changes nothing.
  constexpr void remove(EditCommand c) { bits = static_cast<std::uint8_t>(bits & ~(1U << static_cast<unsigned>(c))); }
  friend constexpr bool operator==(EditCommands, EditCommands) = default;
};

// A text position of an accessibility selection.
struct TextPosition {
  std::uint64_t node = 0;
  std::size_t character = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// Alternatives with the same fields stay distinct: ScrollToPoint {1, 2} does not equal
// SetScrollOffset {1, 2}, because a variant compares which alternative it holds first.
struct AccessData {
  struct CustomAction { std::int32_t id = 0; friend bool operator==(const CustomAction&, const CustomAction&) = default; };
  struct Value { SharedText text; friend bool operator==(const Value&, const Value&) = default; };
  // A NaN here makes a request unequal even to its own copy.
  struct NumericValue { double value = 0.0; friend bool operator==(const NumericValue&, const NumericValue&) = default; };
  struct ScrollUnit { std::uint8_t unit = 0; friend bool operator==(const ScrollUnit&, const ScrollUnit&) = default; };
  struct ScrollHint { std::uint8_t hint = 0; friend bool operator==(const ScrollHint&, const ScrollHint&) = default; };
  struct ScrollToPoint { double x = 0.0; double y = 0.0; friend bool operator==(const ScrollToPoint&, const ScrollToPoint&) = default; };
  struct SetScrollOffset { double x = 0.0; double y = 0.0; friend bool operator==(const SetScrollOffset&, const SetScrollOffset&) = default; };
  struct SetTextSelection {
    // Each end names its own node, so the two may lie in different nodes, and nothing here puts
    // anchor before focus.
    TextPosition anchor;
    TextPosition focus;
    friend bool operator==(const SetTextSelection&, const SetTextSelection&) = default;
  };

  std::variant<CustomAction, Value, NumericValue, ScrollUnit, ScrollHint, ScrollToPoint, SetScrollOffset,
               SetTextSelection>
      kind;
  friend bool operator==(const AccessData&, const AccessData&) = default;
};

// A request from assistive technology.
struct AccessRequest {
  static constexpr std::uint8_t CLICK = 0;

  std::optional<part::PartRef> part;
  std::uint8_t action = CLICK;  // the platform accessibility layer's action numbers
  // Nothing here ties the payload to `action`: a reader has to check that it is present and which
  // alternative it holds.
  std::optional<AccessData> data;
  friend bool operator==(const AccessRequest&, const AccessRequest&) = default;
};

struct Intent {
  struct Activate { friend bool operator==(Activate, Activate) = default; };
  struct Confirm { friend bool operator==(Confirm, Confirm) = default; };
  struct CommandEnter { friend bool operator==(CommandEnter, CommandEnter) = default; };
  struct Dismiss { friend bool operator==(Dismiss, Dismiss) = default; };
  struct Move {
    NavMove move = NavMove::Left;
    MoveMods mods;
    friend bool operator==(Move, Move) = default;
  };
  // The defaults describe deleting one character backward. EditCommand::Delete is a separate
  // request and travels in Edit.
  struct Delete {
    static constexpr std::uint8_t CHARACTER = 0;
    static constexpr std::uint8_t WORD = 1;
    static constexpr std::uint8_t LINE = 2;
    bool forward = false;
    bool shifted = false;
    std::uint8_t unit = CHARACTER;
    friend bool operator==(Delete, Delete) = default;
  };
  struct Space { friend bool operator==(Space, Space) = default; };
  struct ControlSpace { friend bool operator==(ControlSpace, ControlSpace) = default; };
  struct Flagged { bool flag = false; friend bool operator==(Flagged, Flagged) = default; };
  struct Rename { friend bool operator==(Rename, Rename) = default; };
  struct ContextMenu { friend bool operator==(ContextMenu, ContextMenu) = default; };
  struct Reset { friend bool operator==(Reset, Reset) = default; };
  struct Text { SharedText text; friend bool operator==(const Text&, const Text&) = default; };
  // Tab and Shift+Tab that the focused control keeps for itself; the key routing makes and reads them.
  struct TabKept { friend bool operator==(TabKept, TabKept) = default; };
  struct BackTabKept { friend bool operator==(BackTabKept, BackTabKept) = default; };
  struct Edit { EditCommand command = EditCommand::Cut; friend bool operator==(Edit, Edit) = default; };
  struct SwitchTab { bool next = false; friend bool operator==(SwitchTab, SwitchTab) = default; };
  struct Reorder {
    bool forward = false;
    bool to_end = false;
    friend bool operator==(Reorder, Reorder) = default;
  };
  struct AltDown { friend bool operator==(AltDown, AltDown) = default; };
  struct AltUp { friend bool operator==(AltUp, AltUp) = default; };
  struct Access { AccessRequest request; friend bool operator==(const Access&, const Access&) = default; };
  // A decimal digit typed into a stop that takes digits apart from its text.
  struct Digit { std::uint8_t value = 0; friend bool operator==(Digit, Digit) = default; };

  // The order gives index() its numbers: Activate is 0, Move 4, Digit 21. An alternative added in
  // the middle shifts those after it, and the first one is what a default-built Intent holds.
  std::variant<Activate, Confirm, CommandEnter, Dismiss, Move, Delete, Space, ControlSpace, Flagged, Rename,
               ContextMenu, Reset, Text, TabKept, BackTabKept, Edit, SwitchTab, Reorder, AltDown, AltUp, Access, Digit>
      kind;

  // Tells the kind only: moves to the left and to the right both give 4, and == tells them apart.
  std::size_t index() const { return kind.index(); }
  friend bool operator==(const Intent&, const Intent&) = default;
};

}  // namespace tovrin_behavior::intent
