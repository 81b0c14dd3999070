#pragma once
// The value types the environment itself defines.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tovrin_ui_contract/runtime/env/app_values.hpp"

namespace tovrin_ui_contract::runtime::env::values {

// The content sits in a bar: menus' bar companion layers set it; a new layer or room clears it.
struct InBar {
  bool value = false;

  // SipHash-1-3 of the one byte; always present.
  static std::optional<std::uint64_t> style_hash(const InBar& v);
  static void write_key(const InBar& v, app_values::KeySink sink) { app_values::write_le(sink, v.value ? 1 : 0, 1); }
  friend bool operator==(InBar, InBar) = default;
};

// The line a row's children sit on.
struct RowLine {
  std::optional<float> first;
  std::optional<float> second;
  std::uint64_t mark = 0;
  bool settled = false;  // the line was remembered from an earlier pass
  bool active = false;

  // Floats compare as numbers, so a NaN never matches.
  friend bool operator==(const RowLine&, const RowLine&) = default;
};

// How a column's cells align their content; collections hand it to their rows.
enum class ColumnAlign : std::uint8_t { Start, Center, End };

// What of a collection row is pressed: the row, a keyed cell, or the row through its own control
// (marking whether it was the lead).
struct RowPressed {
  struct Plain {
    friend bool operator==(Plain, Plain) = default;
  };
  struct Keyed {
    std::variant<std::uint32_t, std::string> key;
    friend bool operator==(const Keyed&, const Keyed&) = default;
  };
  struct Own {
    bool lead = false;
    friend bool operator==(Own, Own) = default;
  };
  std::variant<Plain, Keyed, Own> value{};
  friend bool operator==(const RowPressed&, const RowPressed&) = default;
};

// The identifier of a part-sensing arena.
struct ArenaId {
  std::uint64_t value = 0;
  // "ArenaId(<value>)".
  std::string debug() const;
  friend bool operator==(ArenaId, ArenaId) = default;
};

}  // namespace tovrin_ui_contract::runtime::env::values
