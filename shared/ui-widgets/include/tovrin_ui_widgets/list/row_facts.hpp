#pragma once
// What the collection that shows a row tells the row through its environment: the row facts and
// the list's document-row setting.

#include <gui/id.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::row {

using tovrin_behavior::columns::ColumnKey;
using tovrin_ui_contract::widget::RowPressed;

// A column's look in a collection: its alignment and whether its cells span.
struct ColumnLook {
  ColumnKey column{};
  bool end = false;   // end-aligned; else start
  bool span = false;  // the cell's text piece spans
};

// An application value the collection sets in the environment of the row it shows.
struct RowFacts {
  gui::Id owner{};  // the row's id
  std::vector<ColumnKey> spill_columns{};
  std::vector<float> values{};  // per column, the collection's own
  std::vector<ColumnLook> column_looks{};
  std::vector<std::pair<ColumnKey, tovrin_keymap::chord::Chord>> column_chords{};
  std::optional<RowPressed> pressed{};
  bool hover_content = false;  // the row shows its hover-only content
  bool reveal = false;
};

// How a list lays its labels out as document text.
struct DocumentRows {
  struct Proportional {
    friend bool operator==(Proportional, Proportional) = default;
  };
  struct Monospace {
    friend bool operator==(Monospace, Monospace) = default;
  };
  std::variant<Proportional, Monospace, std::string> family{};
  float size = 0.0F;  // points
  bool centred = false;
  friend bool operator==(const DocumentRows&, const DocumentRows&) = default;
};

}  // namespace tovrin_ui_widgets::list::row
