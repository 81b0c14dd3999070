#pragma once
// What a collection's header reports to the application, and what the application (or the header
// menu) asks of the header.

#include <cstdint>
#include <variant>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/runtime/commands/header_commands.hpp"

namespace tovrin_ui_contract::contract::collection::events {

using columns::ColumnKey;

struct ColumnEvent {
  struct Sorted {
    std::uint8_t direction = 0;  // 0 ascending, 1 descending
    ColumnKey key{};
    friend bool operator==(const Sorted&, const Sorted&) = default;
  };
  struct Resized {
    float width = 0.0F;
    ColumnKey key{};
    friend bool operator==(const Resized&, const Resized&) = default;
  };
  struct Moved {
    std::size_t to = 0;
    ColumnKey key{};
    friend bool operator==(const Moved&, const Moved&) = default;
  };
  struct Shown {
    bool shown = false;
    ColumnKey key{};
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  struct Unsorted {
    friend bool operator==(Unsorted, Unsorted) = default;
  };
  struct Reset {
    friend bool operator==(Reset, Reset) = default;
  };
  std::variant<Sorted, Resized, Moved, Shown, Unsorted, Reset> kind{Reset{}};
  friend bool operator==(const ColumnEvent&, const ColumnEvent&) = default;
};

struct ColumnRequest {
  struct SetShown {
    ColumnKey key{};
    bool shown = false;
    friend bool operator==(const SetShown&, const SetShown&) = default;
  };
  struct Reset {
    friend bool operator==(Reset, Reset) = default;
  };
  struct Command {
    items::header::ColumnCommands command{};
    friend bool operator==(Command, Command) = default;
  };
  std::variant<SetShown, Reset, Command> kind{Reset{}};
  friend bool operator==(const ColumnRequest&, const ColumnRequest&) = default;
};

}  // namespace tovrin_ui_contract::contract::collection::events
