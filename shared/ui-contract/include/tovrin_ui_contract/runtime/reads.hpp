#pragma once
// Reads noted earlier in the pass: what a component read (`BindKey`), so that a later writer of the
// same value in the pass can tell.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <variant>

#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::reads {

namespace key {
// A bound value held at a place.
struct Place {
  std::uint64_t place = 0;
  type_id::TypeId value_type{};
  friend bool operator==(const Place&, const Place&) = default;
};
// A bound value occupying [start, start + size) bytes inside a tracked owner.
struct Tracked {
  std::uint64_t owner = 0;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  type_id::TypeId value_type{};
  friend bool operator==(const Tracked&, const Tracked&) = default;
};
// The value in the reading component's own memory record.
struct Record {
  gui::Id widget{};
  friend bool operator==(const Record&, const Record&) = default;
};
// A value kept in widget memory under a save key (the id made from it).
struct Kept {
  gui::Id widget{};
  friend bool operator==(const Kept&, const Kept&) = default;
};
// A saved value of widget memory.
struct Saved {
  gui::Id widget{};
  friend bool operator==(const Saved&, const Saved&) = default;
};
// A command's state on the command board.
struct Command {
  std::uint32_t command = 0;
  std::optional<gui::Id> scope{};
  friend bool operator==(const Command&, const Command&) = default;
};
// The command board's state of the focused edit.
struct FocusedEdit {
  std::uint32_t edit = 0;
  friend bool operator==(const FocusedEdit&, const FocusedEdit&) = default;
};
}  // namespace key

// What was read; the variant's index is the key's tag. Equal when tag and every field are.
using BindKey = std::variant<key::Place, key::Tracked, key::Record, key::Kept, key::Saved, key::Command, key::FocusedEdit>;

}  // namespace tovrin_ui_contract::runtime::reads
