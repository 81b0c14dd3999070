#pragma once
// Routing one wheel or zoom event among the nested areas under the pointer that take wheel input.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::wheel {

// How far one notch scrolls a taker.
struct WheelNotch {
  enum class Kind : std::uint8_t { Points = 0, ViewShare = 1 };
  Kind kind = Kind::Points;
  float amount = 0.0F;  // points, or a share of the view
  static constexpr WheelNotch points(float p) { return {Kind::Points, p}; }
  static constexpr WheelNotch view_share(float s) { return {Kind::ViewShare, s}; }
  friend constexpr bool operator==(WheelNotch, WheelNotch) = default;
};

// Room left to scroll, toward +x/+y and toward -x/-y.
struct WheelRoom {
  geom::Vec2 positive;
  geom::Vec2 negative;
  friend constexpr bool operator==(WheelRoom, WheelRoom) = default;
};

// One area registered this frame as able to take wheel input.
template <class Owner>
struct WheelTaker {
  WheelNotch notch;
  Owner owner{};
  geom::Rect rect;
  std::optional<WheelRoom> room;  // none: unknown, counts as room
  bool horizontal = false;
  bool vertical = false;
  bool zoom = false;
  bool gated = false;       // takes input only when its owner is preferred
  bool scrolls = false;     // a vertical wheel with shift held scrolls it horizontally
  bool zooms_view = false;  // a vertical wheel over it zooms the enclosing zoom taker
  bool field = false;       // a text field
  bool value = false;       // the wheel changes a value, as on a slider
  friend bool operator==(const WheelTaker&, const WheelTaker&) = default;
};

// One event, or the part of it routed to one owner. Fields without a meaning here are copied unchanged.
struct Wheel {
  std::uint64_t stamp = 0;
  std::uint32_t source = 0;
  std::array<std::uint8_t, 4> mods{};  // the fourth is shift
  geom::Vec2 delta;
  geom::Vec2 pos;
  geom::Vec2 zoom{1.0F, 1.0F};  // (1, 1): none
  geom::Vec2 pan;
  geom::Vec2 twist;
  std::uint64_t device = 0;
  bool as_zoom = false;  // a vertical part to be applied as zoom
  std::array<std::uint8_t, 3> flags{};
  std::uint8_t kind = 0;  // 2 and above: value takers take it only when preferred

  bool shift() const { return mods[3] != 0; }
  friend bool operator==(const Wheel&, const Wheel&) = default;
};

namespace detail {

// The total order of floats as an integer key.
inline std::int32_t total_order(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

inline void merge(Wheel& into, const Wheel& part) {
  into.delta = into.delta + part.delta;
  into.pan = into.pan + part.pan;
  into.twist = into.twist + part.twist;
  into.zoom = {into.zoom.x * part.zoom.x, into.zoom.y * part.zoom.y};
  into.as_zoom = into.as_zoom || part.as_zoom;
}

}  // namespace detail

// Splits `wheel` into its vertical, horizontal and zoom parts and names the owner of each; one owner gets
// one merged part. `takers` are in registration order; the latch keeps the owner of a recent gesture.
// The same, written over `parts`, with `candidates` as room for the takers under the pointer: a
// caller that keeps both routes a wheel turned every pass without the heap.
template <class Owner>
void split_into(std::span<const WheelTaker<Owner>> takers, const Wheel& wheel, const Owner& first,
                const Owner& second, geom::Pos2 pointer, bool latched, const std::optional<Owner>& latched_owner,
                std::vector<std::pair<Owner, Wheel>>& parts, std::vector<const WheelTaker<Owner>*>& candidates) {
  using Taker = WheelTaker<Owner>;
  const auto preferred = [&](const Owner& o) { return o == first || o == second; };

  candidates.clear();
  for (auto it = takers.rbegin(); it != takers.rend(); ++it) {
    if (it->rect.contains(pointer)) candidates.push_back(&*it);
  }
  const auto area = [](const Taker* t) {
    return detail::total_order(std::fmax(t->rect.width(), 0.0F) * std::fmax(t->rect.height(), 0.0F));
  };
  // Stable, smallest first; an insertion sort, as the takers under one point are few and a
  // library stable sort takes a buffer from the heap.
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    const Taker* t = candidates[i];
    std::size_t j = i;
    for (; j > 0 && area(t) < area(candidates[j - 1]); --j) candidates[j] = candidates[j - 1];
    candidates[j] = t;
  }

  const auto eligible = [&](const Taker& t) {
    return (!t.gated && !(t.value && wheel.kind >= 2)) || preferred(t.owner);
  };
  const auto first_candidate = [&](std::size_t from, auto&& pred) -> const Taker* {
    for (std::size_t i = from; i < candidates.size(); ++i) {
      if (eligible(*candidates[i]) && pred(*candidates[i])) return candidates[i];
    }
    return nullptr;
  };

  const Taker* latch = nullptr;
  if (latched && latched_owner) {
    const Owner& l = *latched_owner;
    for (const Taker& t : takers) {
      if (!(t.owner == l)) continue;
      if (t.gated && !preferred(l)) continue;
      if (t.value && wheel.kind >= 2 && !preferred(l)) continue;
      if (t.field && l == first) continue;
      latch = &t;
      break;
    }
  }

  const auto has_room = [](const Taker& t, float d, bool vertical) {
    if (!t.room) return true;
    const geom::Vec2 r = d > 0.0F ? t.room->positive : t.room->negative;
    return (vertical ? r.y : r.x) > 0.0F;
  };

  geom::Vec2 delta = wheel.delta;
  std::optional<Owner> zoom_view;
  std::optional<Owner> vertical;
  std::optional<Owner> horizontal;
  std::optional<Owner> zoom;

  if (delta.y != 0.0F) {
    std::size_t at = 0;
    for (; at < candidates.size(); ++at) {
      const Taker& t = *candidates[at];
      if (eligible(t) && (t.vertical || t.zooms_view)) break;
    }
    if (at < candidates.size() && candidates[at]->zooms_view && !candidates[at]->vertical) {
      if (const Taker* z = first_candidate(at + 1, [](const Taker& t) { return t.zoom; })) zoom_view = z->owner;
    }
    if (latched && zoom_view && !(latch != nullptr && latch->owner == *zoom_view && !latch->vertical)) {
      zoom_view.reset();
    }

    if (zoom_view) {
      vertical = zoom_view;
    } else if (latch != nullptr && latch->vertical) {
      vertical = latch->owner;
    } else if (const Taker* t = first_candidate(0, [&](const Taker& c) {
                 return c.vertical && has_room(c, delta.y, true) && !(latched && c.value);
               })) {
      vertical = t->owner;
    }

    if (!zoom_view && wheel.shift() && delta.x == 0.0F) {
      const Taker* found = latch != nullptr && latch->vertical
                               ? latch
                               : first_candidate(0, [](const Taker& c) { return c.vertical; });
      if (found != nullptr && found->scrolls) {
        delta = {delta.y, 0.0F};
        vertical.reset();
      }
    }
  }

  if (delta.x != 0.0F) {
    if (latch != nullptr && latch->horizontal) {
      horizontal = latch->owner;
    } else if (const Taker* t = first_candidate(0, [&](const Taker& c) {
                 return c.horizontal && has_room(c, delta.x, false) && !(latched && c.value);
               })) {
      horizontal = t->owner;
    }
  }

  const geom::Vec2 none{};
  if (wheel.zoom != geom::Vec2{1.0F, 1.0F} || wheel.pan != none || wheel.twist != none) {
    if (const Taker* t = first_candidate(0, [](const Taker& c) { return c.zoom; })) zoom = t->owner;
  }

  parts.clear();
  const auto add = [&parts](const Owner& owner, const Wheel& part) {
    for (auto& [o, w] : parts) {
      if (o == owner) {
        detail::merge(w, part);
        return;
      }
    }
    parts.emplace_back(owner, part);
  };
  Wheel base = wheel;
  base.zoom = {1.0F, 1.0F};
  base.pan = none;
  base.twist = none;
  base.as_zoom = false;
  if (vertical) {
    Wheel part = base;
    part.delta = {0.0F, delta.y};
    part.as_zoom = zoom_view.has_value();
    add(*vertical, part);
  }
  if (horizontal) {
    Wheel part = base;
    part.delta = {delta.x, 0.0F};
    add(*horizontal, part);
  }
  if (zoom) {
    Wheel part = wheel;
    part.delta = none;
    part.as_zoom = false;
    add(*zoom, part);
  }
}

template <class Owner>
std::vector<std::pair<Owner, Wheel>> split_at(std::span<const WheelTaker<Owner>> takers, const Wheel& wheel,
                                              const Owner& first, const Owner& second, geom::Pos2 pointer,
                                              bool latched, const std::optional<Owner>& latched_owner) {
  std::vector<std::pair<Owner, Wheel>> parts;
  std::vector<const WheelTaker<Owner>*> candidates;
  split_into<Owner>(takers, wheel, first, second, pointer, latched, latched_owner, parts, candidates);
  return parts;
}

}  // namespace tovrin_behavior::wheel

template <>
struct fmt::formatter<tovrin_behavior::wheel::WheelNotch> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::wheel::WheelNotch n, format_context& ctx) const {
    using K = tovrin_behavior::wheel::WheelNotch::Kind;
    return fmt::format_to(ctx.out(), "{}({})", n.kind == K::Points ? "Points" : "ViewShare", n.amount);
  }
};

template <>
struct fmt::formatter<tovrin_behavior::wheel::WheelRoom> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::wheel::WheelRoom r, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "WheelRoom {{ positive: {}, negative: {} }}", r.positive, r.negative);
  }
};

template <class Owner>
struct fmt::formatter<tovrin_behavior::wheel::WheelTaker<Owner>> : fmt::formatter<std::string_view> {
  auto format(const tovrin_behavior::wheel::WheelTaker<Owner>& t, format_context& ctx) const {
    auto out = fmt::format_to(ctx.out(),
                              "WheelTaker {{ owner: {}, rect: {}, horizontal: {}, vertical: {}, zoom: {}, gated: {}, "
                              "scrolls: {}, notch: {}, room: ",
                              t.owner, t.rect, t.horizontal, t.vertical, t.zoom, t.gated, t.scrolls, t.notch);
    out = t.room ? fmt::format_to(out, "Some({})", *t.room) : fmt::format_to(out, "None");
    return fmt::format_to(out, ", zooms_view: {}, field: {}, value: {} }}", t.zooms_view, t.field, t.value);
  }
};
