#pragma once
// Where an overlay layer asks to go, as its props give it: anchored beside something or fixed at a
// point, what it is anchored to, and the limits of its size. `placement.hpp` places it.

#include <gui/geometry.hpp>

#include <cstdint>
#include <optional>
#include <variant>

#include <tovrin_behavior/overlay.hpp>

namespace tovrin_ui_contract::contract::overlay::place_request {

using Align = tovrin_behavior::overlay::Align;
using Side = tovrin_behavior::overlay::Side;

// What a layer is placed against.
struct Anchor {
  struct Rectangle {
    gui::Rect rect{};
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
  };
  // The active opener's rectangle.
  struct OpenerRect {
    friend bool operator==(OpenerRect, OpenerRect) = default;
  };
  struct Point {
    gui::Pos2 pos{};
    friend bool operator==(const Point&, const Point&) = default;
  };
  // The pointer where the layer first appeared.
  struct Pointer {
    friend bool operator==(Pointer, Pointer) = default;
  };
  // A point inside the rectangle, by alignment.
  struct InRect {
    gui::Rect rect{};
    Align h = Align::Start;
    Align v = Align::Start;
    friend bool operator==(const InRect&, const InRect&) = default;
  };
  // The overlay being drawn around this one.
  struct Parent {
    friend bool operator==(Parent, Parent) = default;
  };

  std::variant<Rectangle, OpenerRect, Point, Pointer, InRect, Parent> kind{OpenerRect{}};

  static Anchor rectangle(gui::Rect r) { return {Rectangle{r}}; }
  static Anchor opener_rect() { return {OpenerRect{}}; }
  static Anchor point(gui::Pos2 p) { return {Point{p}}; }
  static Anchor pointer() { return {Pointer{}}; }
  static Anchor in_rect(gui::Rect r, Align h, Align v) { return {InRect{r, h, v}}; }
  static Anchor parent() { return {Parent{}}; }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

struct Anchored {
  std::optional<gui::Rect> keep{};  // kept clear of the offset, by the placer
  Anchor anchor{};
  gui::Vec2 offset{};
  bool align_within = false;  // lined up within the anchor on the cross axis
  bool at_point = false;
  Align cross_align = Align::Start;
  Side side = Side::Below;  // preferred; start and end follow the reading direction
  friend bool operator==(const Anchored&, const Anchored&) = default;
};

// The point of the layer given by the alignments sits at `pos`.
struct Fixed {
  std::optional<gui::Pos2> pos{};
  Align h_align = Align::Centre;
  Align v_align = Align::Centre;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};

struct Place {
  std::variant<Anchored, Fixed> kind{Anchored{}};

  const Anchored* anchored() const { return std::get_if<Anchored>(&kind); }
  Anchored* anchored() { return std::get_if<Anchored>(&kind); }
  const Fixed* fixed() const { return std::get_if<Fixed>(&kind); }
  friend bool operator==(const Place&, const Place&) = default;
};

struct SizeLimits {
  std::optional<gui::Vec2> max{};
  gui::Vec2 min{};
  friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

// The smallest width of an overlay's content.
struct MinWidth {
  struct None {
    friend bool operator==(None, None) = default;
  };
  // The anchor's width, when placed below or above it (or fixed).
  struct MatchAnchor {
    friend bool operator==(MatchAnchor, MatchAnchor) = default;
  };
  struct Fixed {
    float width = 0.0F;
    friend bool operator==(Fixed, Fixed) = default;
  };
  std::variant<None, MatchAnchor, Fixed> kind{None{}};
  friend bool operator==(const MinWidth&, const MinWidth&) = default;
};

// What limits the room of an overlay's content.
struct SizeMode {
  struct Room {
    friend bool operator==(Room, Room) = default;
  };
  struct Preferred {
    friend bool operator==(Preferred, Preferred) = default;
  };
  // Fractions of the region's width and height.
  struct Fraction {
    float width = 1.0F;
    float height = 1.0F;
    friend bool operator==(Fraction, Fraction) = default;
  };
  std::variant<Room, Preferred, Fraction> kind{Room{}};
  friend bool operator==(const SizeMode&, const SizeMode&) = default;
};

}  // namespace tovrin_ui_contract::contract::overlay::place_request
