#pragma once
// The column header of a collection: merges the declared columns, the user's remembered column
// state and an application-bound layout every pass; answers which columns show, in what order and
// how wide; and turns the user's gestures and the application's requests into changes of the
// remembered state plus the events handed back to the application. Sorting belongs to the
// application: the header shows the sort it is given and only reports requests.

#include <absl/functional/function_ref.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/contract/collection/events.hpp"
#include "tovrin_ui_contract/contract/items/types.hpp"
#include "tovrin_ui_contract/runtime/commands/header_commands.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_i18n::words {
class Words;
}  // namespace tovrin_i18n::words

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::collection::props {
struct CollectionProps;
}  // namespace tovrin_ui_contract::contract::collection::props

namespace tovrin_ui_contract::contract::items::header {

struct HeaderText;

using runtime::commands::header_commands::ColumnCommands;
using collection::columns::ColumnAlign;
using collection::columns::ColumnKey;
using collection::columns::ColumnLayout;
using collection::columns::ColumnSpec;
using collection::columns::SortDirection;
using collection::events::ColumnEvent;
using collection::events::ColumnRequest;

// The open header menu: on a column, or on the header's empty room.
struct HeaderMenu {
  std::optional<ColumnKey> column{};
  std::array<float, 2> anchor{};
  std::uint64_t frame = 0;
  friend bool operator==(const HeaderMenu&, const HeaderMenu&) = default;
};

// The user's column state, kept while the collection is shown.
struct HeaderMemory {
  ColumnLayout layout{};
  std::optional<ColumnKey> keyboard_resize{};
  std::optional<std::pair<ColumnKey, float>> pointer_resize{};  // the column and the grab offset
  std::optional<HeaderMenu> menu{};
  friend bool operator==(const HeaderMemory&, const HeaderMemory&) = default;
};

// A header cell as the engine placed it.
struct HeaderCell {
  std::size_t column = 0;  // visible index
  gui::Rect rect{};
  std::uint64_t hash = 0;  // `hash_of` the column's key
  std::optional<gui::Rect> remove{};
};

struct HeaderFacts {
  std::vector<ColumnKey> hidden{};
  std::vector<ColumnCommands> commands{};
  std::optional<HeaderMenu> menu{};
  bool menu_opened = false;
};

// Where a dragged column would drop: the gap, and the line to draw there.
struct ColumnGap {
  std::size_t gap = 0;
  gui::Pos2 from{};
  gui::Pos2 to{};
  friend bool operator==(const ColumnGap&, const ColumnGap&) = default;
};

// Measures a header cell through the component pipeline; the engine gives it.
using MeasureText = absl::FunctionRef<float(HeaderText&&)>;

struct Header {
  HeaderMemory memory{};
  std::vector<ColumnSpec> specs{};  // visible, in display order
  std::vector<ColumnKey> extra_keys{};
  std::vector<float> content{};
  std::vector<HeaderCell> cells{};
  // The header band and its empty room past the cells, as the parts step placed them this pass.
  gui::Rect band{};
  std::optional<gui::Rect> room{};
  std::vector<ColumnEvent> events{};
  std::vector<ColumnKey> hideable_keys{};
  std::optional<std::pair<ColumnKey, float>> fit{};
  std::optional<std::pair<ColumnKey, SortDirection>> sort{};
  float header_height = 0.0F;
  float unit = 0.0F;
  float standard_width = 0.0F;
  float least = 0.0F;  // the narrowest any column may become
  float unit_copy = 0.0F;
  float text_inset = 0.0F;
  bool layout_bound = false;
  bool show_header = false;
  bool menu_opened = false;

  // Once per pass, before anything else. `bound` replaces the remembered layout.
  void read(runtime::memory::MemoryStage& stage, gui::Id collection, const collection::props::CollectionProps& props,
            const ColumnLayout* bound, std::span<const ColumnKey> extra);
  // The auto columns' measured content from layout memory.
  void read_content(const gui::Context& ctx, gui::Id collection);
  std::vector<float> widths(float available) const;
  // As `widths`, into the caller's list (kept for its capacity).
  void widths_into(float available, std::vector<float>& out) const;
  std::vector<std::pair<ColumnKey, float>> columns(float available) const;
  std::vector<std::tuple<ColumnKey, ColumnAlign, bool>> aligns() const;
  void aligns_into(std::vector<std::tuple<ColumnKey, ColumnAlign, bool>>& out) const;
  float least_width() const;
  float content_width() const;
  float label_width(MeasureText measure, const tovrin_i18n::words::Words& words, std::size_t index) const;
  void apply_fit(MeasureText measure, const tovrin_i18n::words::Words& words, float content_width);
  void resize(const ColumnKey& key, float width, float old_width);
  void move_to(const ColumnKey& key, std::size_t target);
  // `cell` is a valid position in `cells`.
  void run(ColumnCommands command, std::size_t cell, bool right_to_left);
  void sort_by(const ColumnKey& key);
  std::optional<SortDirection> sort_of(const ColumnKey& key) const;
  std::optional<ColumnGap> gap_at(bool right_to_left, float x) const;
  HeaderFacts facts(bool right_to_left) const;
  std::vector<std::pair<ColumnKey, tovrin_keymap::chord::Chord>> toggle_keys() const;
  std::optional<std::pair<std::string, bool>> cell_name(const gui::Context& ctx, gui::Id item,
                                                        const ColumnKey& key,
                                                        const tovrin_i18n::words::Words& words) const;
  void apply_requests(const gui::Context& ctx, std::span<const ColumnRequest> requests, bool right_to_left);

  // The engine's write-back: stores `memory` into the collection's slot when it changed.
  void write_back(runtime::memory::MemoryStage& stage, gui::Id collection) const;

  // The visible index of a key.
  std::optional<std::size_t> visible(const ColumnKey& key) const;
  // Whether a column command can run on the column of laid-out cell `cell`.
  bool applies(ColumnCommands command, std::size_t cell, bool right_to_left) const {
    return cell < cells.size() && cells[cell].column < specs.size() && command_applies(command, cell, right_to_left);
  }

 private:
  std::optional<std::size_t> cell_of(const ColumnKey& key) const;
  bool command_applies(ColumnCommands command, std::size_t cell, bool right_to_left) const;
  std::string title_of(const ColumnSpec& spec, const tovrin_i18n::words::Words& words) const;
};


// SipHash-1-3 (zero key) of a column key's fixed byte layout.
std::uint64_t hash_of(const ColumnKey& key);

// The layout-memory record of a column's measured content.
gui::Id content_id(gui::Id collection, const ColumnKey& key);

}  // namespace tovrin_ui_contract::contract::items::header
