/*
 * Describes as plain values which pointer to show, without drawing anything or calling the
 * platform. The outer type holds either a platform icon or a painted cursor, and a painted cursor
 * in turn holds one of its nested kinds, so a reader has to pick the alternative at both levels.
 * Equality is defaulted all the way down to badges and points, so two cursors can be compared
 * whole.
 */
#pragma once
// The pointer cursor vocabulary: the platform's cursors by name, and cursors the program paints itself.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::cursor {

// Each maps to the platform cursor of the same name.
enum class CursorIcon : std::uint8_t {
  Default, None, ContextMenu, Help, PointingHand, Progress, Wait, Cell, Crosshair, Text, VerticalText, Alias, Copy,
  Move, NoDrop, NotAllowed, Grab, Grabbing, AllScroll, ResizeHorizontal, ResizeNeSw, ResizeNwSe, ResizeVertical,
  ResizeColumn, ResizeEast, ResizeSouthEast, ResizeSouth, ResizeSouthWest, ResizeWest, ResizeNorthWest, ResizeNorth,
  ResizeNorthEast, ZoomIn, ZoomOut,
};

enum class PointerGlyph : std::uint8_t { Crosshair, Arrow };

// A type of its own, so a bare string is not taken for an icon by accident.
struct IconId {
  std::string name;
  friend bool operator==(const IconId&, const IconId&) = default;
};

// Equality looks at both fields whatever the kind: two Copy badges with different `count` values
// are unequal. Leave `count` at its default for the other kinds.
struct CursorBadge {
  enum class Kind : std::uint8_t {
    Add, Subtract, Intersect, Copy, NotAllowed, Scissors, Close, Move, Arrow, Target, Continue, Count, Corner,
  };
  enum class CountOp : std::uint8_t { Add, Move, Delete };
  Kind kind = Kind::Add;
  CountOp count = CountOp::Add;  // read only for Kind::Count
  friend bool operator==(const CursorBadge&, const CursorBadge&) = default;
};

// A cursor the program draws; how each kind is drawn belongs to the pointer art.
struct PaintedCursor {
  using Badge = std::optional<CursorBadge>;
  // Kinds without fields are still separate types, because the type alone tells the variant's
  // alternatives apart; two values of such a kind are always equal.
  struct Crosshair { friend bool operator==(const Crosshair&, const Crosshair&) = default; };
  struct Circle {
    // Compared exactly, so the slightest change of radius makes a different cursor.
    float radius = 0.0F;
    bool centre = false;
    Badge badge;
    friend bool operator==(const Circle&, const Circle&) = default;
  };
  struct Outline {
    // Rings are compared point by point in order, so the same shape begun at another point counts
    // as different.
    std::vector<std::vector<geom::Pos2>> rings;
    bool centre = false;
    Badge badge;
    friend bool operator==(const Outline&, const Outline&) = default;
  };
  struct Hand { friend bool operator==(const Hand&, const Hand&) = default; };
  struct Zoom {
    bool out = false;
    friend bool operator==(const Zoom&, const Zoom&) = default;
  };
  struct Tool {
    IconId icon;
    geom::Vec2 hotspot;  // in 24-unit icon coordinates
    Badge badge;
    friend bool operator==(const Tool&, const Tool&) = default;
  };
  // Without a badge and with the default base this is still a painted cursor, and it is not equal
  // to a `Cursor` that holds `CursorIcon::Default` directly.
  struct Badged {
    Badge badge;
    CursorIcon base = CursorIcon::Default;
    friend bool operator==(const Badged&, const Badged&) = default;
  };
  struct Turn {
    geom::Vec2 toward;
    friend bool operator==(const Turn&, const Turn&) = default;
  };
  struct Distort {
    geom::Vec2 dir;
    friend bool operator==(const Distort&, const Distort&) = default;
  };
  struct Skew {
    geom::Vec2 dir;
    friend bool operator==(const Skew&, const Skew&) = default;
  };
  struct TypeOn {
    bool path = false;
    friend bool operator==(const TypeOn&, const TypeOn&) = default;
  };
  struct Locator { friend bool operator==(const Locator&, const Locator&) = default; };
  struct Arrow {
    // None is distinct from a zero vector, so test for presence before reading the direction.
    std::optional<geom::Vec2> toward;
    bool hollow = false;
    friend bool operator==(const Arrow&, const Arrow&) = default;
  };
  struct PathText {
    bool start = false;
    bool end = false;
    friend bool operator==(const PathText&, const PathText&) = default;
  };
  struct PointerTool {
    IconId icon;
    PointerGlyph pointer = PointerGlyph::Arrow;
    Badge badge;
    friend bool operator==(const PointerTool&, const PointerTool&) = default;
  };
  struct Hidden { friend bool operator==(const Hidden&, const Hidden&) = default; };
  struct IBeam { friend bool operator==(const IBeam&, const IBeam&) = default; };

  // The first alternative is the default, so an empty `PaintedCursor` is a Crosshair and
  // reordering the list would change that. Values of different kinds are never equal: a Turn and a
  // Skew with the same vector differ.
  std::variant<Crosshair, Circle, Outline, Hand, Zoom, Tool, Badged, Turn, Distort, Skew, TypeOn, Locator, Arrow,
               PathText, PointerTool, Hidden, IBeam>
      kind;
  friend bool operator==(const PaintedCursor&, const PaintedCursor&) = default;
};

// A platform cursor or a painted one.
struct Cursor {
  // A nested kind such as Circle has to be wrapped in a `PaintedCursor` before it can be stored
  // here.
  std::variant<CursorIcon, PaintedCursor> kind = CursorIcon::Default;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

}  // namespace tovrin_behavior::cursor

template <>
struct fmt::formatter<tovrin_behavior::cursor::IconId> : fmt::formatter<std::string_view> {
  // The base class only parses the format spec; the text is written directly, so a width has no
  // effect. An icon named pen gives `IconId("pen")`.
  auto format(const tovrin_behavior::cursor::IconId& id, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "IconId(\"{}\")", id.name);
  }
};
