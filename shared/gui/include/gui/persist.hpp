/*
 * Converts values to and from the notation's value tree through one stateless codec per type, with
 * encode and decode as a matched pair. Containers and compound types call the codecs of their
 * parts, so a list of optional pairs is handled by recursion down to numbers, strings and
 * booleans. A failure in any part travels back up as nothing, so a caller gets a whole value or
 * none.
 */
#pragma once
// How a value type is written to and read from the storage file. A type becomes persistable by
// specialising `gui::Codec`; decoding answers nothing for a value of the wrong shape, so a stored
// form left by an older build is ignored instead of misread.

#include <tovrin_notation/notation.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/id.hpp"

namespace gui {

// Left undefined on purpose: a type without a specialisation then fails `Persistable` instead of
// picking up some default form.
template <class T>
struct Codec;  // static tovrin_notation::Value encode(const T&); static std::optional<T> decode(const Value&);

// The return types must match exactly, so an `encode` declared to return a list or tuple does not
// qualify. A specialisation has to be declared before the concept is first asked about its type,
// since the answer must not change later in the program.
template <class T>
concept Persistable = requires(const T& value, const tovrin_notation::Value& stored) {
  { Codec<T>::encode(value) } -> std::same_as<tovrin_notation::Value>;
  { Codec<T>::decode(stored) } -> std::same_as<std::optional<T>>;
};

template <>
struct Codec<bool> {
  static tovrin_notation::Value encode(bool v) { return v; }
  static std::optional<bool> decode(const tovrin_notation::Value& v) {
    if (const bool* b = v.boolean()) return *b;
    return std::nullopt;
  }
};

// `std::integral` admits bool too, which is stored as a boolean by its own codec and so is kept
// out here.
template <std::integral T>
  requires(!std::same_as<T, bool>)
struct Codec<T> {
  // Widened to 64 bits, so the stored form depends on the type's signedness but not its width: a
  // field may change from 32 to 64 bits and still read its old values.
  static tovrin_notation::Value encode(T v) {
    if constexpr (std::is_signed_v<T>) {
      return static_cast<std::int64_t>(v);
    } else {
      return static_cast<std::uint64_t>(v);
    }
  }
  // The number may be held unsigned or signed whatever `T` is, so both are tried. Out of range
  // gives nothing rather than a wrapped value: for an 8-bit signed `T`, 127 is read and 200 is
  // refused.
  static std::optional<T> decode(const tovrin_notation::Value& v) {
    if (const auto* u = v.get<std::uint64_t>()) {
      if (*u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(*u);
      return std::nullopt;
    }
    if (const auto* i = v.get<std::int64_t>()) {
      if constexpr (std::is_signed_v<T>) {
        if (*i >= std::numeric_limits<T>::min() && *i <= std::numeric_limits<T>::max()) return static_cast<T>(*i);
      } else {
        // The sign is tested before the cast, because -1 would turn into the largest 64-bit number
        // and pass as a valid unsigned 64-bit value.
        if (*i >= 0 && static_cast<std::uint64_t>(*i) <= std::numeric_limits<T>::max()) return static_cast<T>(*i);
      }
    }
    return std::nullopt;
  }
};

template <std::floating_point T>
struct Codec<T> {
  static tovrin_notation::Value encode(T v) { return static_cast<double>(v); }
  static std::optional<T> decode(const tovrin_notation::Value& v) {
    if (auto n = v.number()) return static_cast<T>(*n);
    return std::nullopt;
  }
};

template <>
struct Codec<std::string> {
  static tovrin_notation::Value encode(const std::string& v) { return v; }
  static std::optional<std::string> decode(const tovrin_notation::Value& v) {
    if (const auto* s = v.string()) return *s;
    return std::nullopt;
  }
};

template <>
struct Codec<Id> {
  static tovrin_notation::Value encode(Id v) { return v.value(); }
  static std::optional<Id> decode(const tovrin_notation::Value& v) {
    if (const auto* u = v.get<std::uint64_t>()) return Id::from_hash(*u);
    // A negative number is refused, as the cast would make it some unrelated large id.
    if (const auto* i = v.get<std::int64_t>(); i != nullptr && *i >= 0) return Id::from_hash(static_cast<std::uint64_t>(*i));
    return std::nullopt;
  }
};

namespace detail {
// The two overloads are inverses, told apart by their arguments: two floats are written, a stored
// value is read.
tovrin_notation::Value float_pair(float a, float b);
std::optional<std::pair<float, float>> float_pair(const tovrin_notation::Value& v);
}  // namespace detail

template <>
struct Codec<Vec2> {
  static tovrin_notation::Value encode(Vec2 v) { return detail::float_pair(v.x, v.y); }
  static std::optional<Vec2> decode(const tovrin_notation::Value& v) {
    if (auto p = detail::float_pair(v)) return Vec2{p->first, p->second};
    return std::nullopt;
  }
};

// Same stored form as `Vec2`, so either type reads what the other wrote.
template <>
struct Codec<Pos2> {
  static tovrin_notation::Value encode(Pos2 v) { return detail::float_pair(v.x, v.y); }
  static std::optional<Pos2> decode(const tovrin_notation::Value& v) {
    if (auto p = detail::float_pair(v)) return Pos2{p->first, p->second};
    return std::nullopt;
  }
};

template <>
struct Codec<Rect> {
  static tovrin_notation::Value encode(Rect r) {
    return tovrin_notation::Tuple{"", {Codec<Pos2>::encode(r.min), Codec<Pos2>::encode(r.max)}};
  }
  static std::optional<Rect> decode(const tovrin_notation::Value& v) {
    const auto* t = v.get<tovrin_notation::Tuple>();
    // Only an unnamed tuple of exactly two items counts; the size test also guards the indexing
    // below.
    if (t == nullptr || !t->name.empty() || t->items.size() != 2) return std::nullopt;
    auto min = Codec<Pos2>::decode(t->items[0]);
    auto max = Codec<Pos2>::decode(t->items[1]);
    if (!min || !max) return std::nullopt;
    return Rect{*min, *max};
  }
};

template <Persistable T>
struct Codec<std::optional<T>> {
  static tovrin_notation::Value encode(const std::optional<T>& v) {
    return v ? tovrin_notation::some(Codec<T>::encode(*v)) : tovrin_notation::none();
  }
  // The outer optional says whether decoding worked, the inner one is the value. A stored none
  // therefore gives an engaged result holding an empty optional, while a bare 5 that is not
  // wrapped as an option gives nothing.
  static std::optional<std::optional<T>> decode(const tovrin_notation::Value& v) {
    const auto* o = v.get<tovrin_notation::Option>();
    if (o == nullptr) return std::nullopt;
    if (!o->value) return std::optional<T>{};
    auto inner = Codec<T>::decode(*o->value);
    if (!inner) return std::nullopt;
    return std::optional<T>{std::move(*inner)};
  }
};

template <Persistable T>
struct Codec<std::vector<T>> {
  static tovrin_notation::Value encode(const std::vector<T>& v) {
    tovrin_notation::List list;
    list.items.reserve(v.size());
    for (const auto& item : v) list.items.push_back(Codec<T>::encode(item));
    return list;
  }
  static std::optional<std::vector<T>> decode(const tovrin_notation::Value& v) {
    const auto* list = v.get<tovrin_notation::List>();
    if (list == nullptr) return std::nullopt;
    std::vector<T> out;
    out.reserve(list->items.size());
    for (const auto& item : list->items) {
      auto decoded = Codec<T>::decode(item);
      // One unreadable item refuses the whole list, so positions never shift; an empty list is
      // still a valid, empty result.
      if (!decoded) return std::nullopt;
      out.push_back(std::move(*decoded));
    }
    return out;
  }
};

// Laid out like `Rect`, an unnamed tuple of two, so a pair of `Pos2` and a `Rect` share one stored
// form.
template <Persistable A, Persistable B>
struct Codec<std::pair<A, B>> {
  static tovrin_notation::Value encode(const std::pair<A, B>& v) {
    return tovrin_notation::Tuple{"", {Codec<A>::encode(v.first), Codec<B>::encode(v.second)}};
  }
  static std::optional<std::pair<A, B>> decode(const tovrin_notation::Value& v) {
    const auto* t = v.get<tovrin_notation::Tuple>();
    if (t == nullptr || !t->name.empty() || t->items.size() != 2) return std::nullopt;
    auto a = Codec<A>::decode(t->items[0]);
    auto b = Codec<B>::decode(t->items[1]);
    if (!a || !b) return std::nullopt;
    return std::pair<A, B>{std::move(*a), std::move(*b)};
  }
};

}  // namespace gui
