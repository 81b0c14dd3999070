#pragma once
// The text of a typing run in a text or number field.

#include <optional>
#include <string>
#include <utility>

#include "tovrin_behavior/codec.hpp"

namespace tovrin_behavior::typing {

// What a failed commit left behind.
template <class V>
struct Escaped {
  std::string text;
  V value{};
  friend bool operator==(const Escaped&, const Escaped&) = default;
};

template <codec::Codec C>
struct TypingRun {
  using V = typename C::Value;

  V start{};  // the value when the run opened
  std::optional<std::string> text;  // present exactly while the run is open
  std::optional<Escaped<V>> escaped;
  bool edited = false;

  bool is_open() const { return text.has_value(); }

  void open(const C& codec, V value) {
    if (is_open()) return;
    text = codec.format(value);
    start = std::move(value);
    edited = false;
    escaped.reset();
  }

  // None when no run is open. An invalid text keeps the run open and is kept in `escaped`.
  std::optional<codec::Parsed> commit_tagged(const C& codec)
    requires requires(const C& c, const std::string& t, const V& v) {
      { c.parse_tagged(t, v) } -> std::same_as<codec::Parsed>;
    }
  {
    if (!is_open()) return std::nullopt;
    codec::Parsed parsed = codec.parse_tagged(*text, start);
    if (std::holds_alternative<codec::Parsed::Invalid>(parsed.kind)) {
      edited = true;
      escaped = Escaped<V>{*text, start};
    } else {
      text.reset();
      edited = false;
    }
    return parsed;
  }

  friend bool operator==(const TypingRun&, const TypingRun&) = default;
};

}  // namespace tovrin_behavior::typing
