#pragma once
// One toolkit input-method event in the form the input-method engine takes it.

#include <gui/event.hpp>
#include <gui/ime.hpp>  // the engine keeps the toolkit's input-method context records

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tovrin_ui_contract::runtime::toolkit::ime {

// The identity of a reset request and of its acknowledgement: (context, serial).
using Words = std::pair<std::uint64_t, std::uint64_t>;

struct Raw {
  enum class Kind : std::uint8_t {
    Preedit = 0,
    PreeditRange = 1,  // with a caret range in bytes of `text`
    Commit = 2,
    Selection = 3,
    SelectionFlagged = 4,
    Acknowledged = 5,  // the host carried out the reset named by `words`
    Notice = 6,
    Empty = 7,  // the input method was enabled or disabled
  };
  Kind kind = Kind::Empty;
  std::string text{};
  std::size_t start = 0;
  std::size_t end = 0;
  Words words{};
  // An acknowledgement or notice: the host confirming a reset, not input for an editor.
  bool confirms() const { return kind == Kind::Acknowledged || kind == Kind::Notice; }
  friend bool operator==(const Raw&, const Raw&) = default;
};

// The record of an input-method event; none for every other event.
std::optional<Raw> raw_of(const gui::Event& event);

}  // namespace tovrin_ui_contract::runtime::toolkit::ime
