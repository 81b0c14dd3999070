#pragma once
// Moving journalled values to where their notes are repeated: positions and rectangles move by the
// offset's translation; a clip equal to the old outer clip becomes the new one, any other clip is
// moved and cut to it; a type with a `shifted(const Offset&)` member moves itself; values without
// geometry are copied unchanged.

#include <gui/geometry.hpp>

#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tovrin_ui_contract::runtime::shift {

struct Offset {
  gui::Rect from{};  // the outer clip when the notes were recorded
  gui::Rect to{};    // the outer clip now
  gui::Vec2 by{};

  bool is_identity() const { return by == gui::Vec2{} && from == to; }
};

// A clip rectangle, as opposed to a rectangle of content.
struct Clip {
  gui::Rect rect{};
  friend bool operator==(const Clip&, const Clip&) = default;
};

// A value that moves itself.
template <class T>
concept Shift = requires(const T& v, const Offset& o) {
  { v.shifted(o) } -> std::convertible_to<T>;
};

inline gui::Pos2 shifted(const gui::Pos2& p, const Offset& o) { return p + o.by; }
inline gui::Rect shifted(const gui::Rect& r, const Offset& o) { return {r.min + o.by, r.max + o.by}; }
inline Clip shifted(const Clip& c, const Offset& o) {
  if (c.rect == o.from) return {o.to};
  const gui::Rect cut = shifted(c.rect, o).intersect(o.to);
  if (!(cut.min.x <= cut.max.x && cut.min.y <= cut.max.y)) return {gui::Rect::nothing()};
  return {cut};
}
template <Shift T>
T shifted(const T& v, const Offset& o) {
  return v.shifted(o);
}
template <class T>
std::optional<T> shifted(const std::optional<T>& v, const Offset& o);
template <class T>
std::vector<T> shifted(const std::vector<T>& v, const Offset& o);
template <class... T>
std::tuple<T...> shifted(const std::tuple<T...>& v, const Offset& o);
template <class A, class B>
std::pair<A, B> shifted(const std::pair<A, B>& v, const Offset& o);
// Anything else has no geometry.
template <class T>
T shifted(const T& v, const Offset&) {
  return v;
}

template <class T>
std::optional<T> shifted(const std::optional<T>& v, const Offset& o) {
  if (!v) return std::nullopt;
  return shifted(*v, o);
}
template <class T>
std::vector<T> shifted(const std::vector<T>& v, const Offset& o) {
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(shifted(e, o));
  return out;
}
template <class... T>
std::tuple<T...> shifted(const std::tuple<T...>& v, const Offset& o) {
  return std::apply([&](const T&... e) { return std::tuple<T...>(shifted(e, o)...); }, v);
}
template <class A, class B>
std::pair<A, B> shifted(const std::pair<A, B>& v, const Offset& o) {
  return {shifted(v.first, o), shifted(v.second, o)};
}

}  // namespace tovrin_ui_contract::runtime::shift
