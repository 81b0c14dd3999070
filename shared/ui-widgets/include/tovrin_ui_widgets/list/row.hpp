#pragma once
// The list row: the item of every virtualised list. One leaf that lays out, paints and reports its
// lead text or thumbnails, toggles, label, column cells, status, progress, links and trailing
// items, and turns presses, keys and assistive requests into one row event per pass.
//
// A row may hold borrowed painters, so it lives no longer than the pass that built it.

#include <absl/container/inlined_vector.h>
#include <gui/geometry.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_behavior/cursor.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/choice/check.hpp"
#include "tovrin_ui_widgets/display/aspect.hpp"
#include "tovrin_ui_widgets/list/row_facts.hpp"
#include "tovrin_ui_widgets/list/row_style.hpp"

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using PartRef = tovrin_behavior::part::PartRef;
using Tone = tovrin_theme::variant::Tone;
using Mods = tovrin_keymap::chord::Mods;
using Chord = tovrin_keymap::chord::Chord;
using Cursor = tovrin_behavior::cursor::Cursor;
using tovrin_ui_widgets::display::aspect::ThumbAspect;
using Payload = DragPayload;

// A painter the paint step runs at most once.
using Painter = std::move_only_function<void(PaintUi&)>;
using OnePainter = std::optional<Painter>;

struct ListRow;

// A component the row hosts: it tells its kind (one that keeps its own width or not), measures
// itself as a child of the row and paints itself once at a rectangle of the row.
class HostedPainter {
 public:
  enum class Kind : std::uint8_t { Plain = 0, KeepsWidth = 5 };
  struct Size {
    gui::Vec2 size{};
    float least = 0.0F;
  };
  virtual ~HostedPainter() = default;
  virtual Kind kind() const { return Kind::Plain; }
  virtual Size measure(MeasureCx<ListRow>& m, const PartRef& part) const = 0;
  virtual void paint(PaintUi& p, const PartRef& part, gui::Rect rect) && = 0;
};

struct Hosted {
  std::unique_ptr<HostedPainter> painter{};
  bool measured = false;
  gui::Vec2 size{};
  float least = 0.0F;
  bool keeps_width() const { return painter != nullptr && painter->kind() == HostedPainter::Kind::KeepsWidth; }
};

struct Thumb {
  bool linked = false;
  std::optional<Label> link{};  // a link badge before the thumbnail; names it with {row}
  OnePainter paint{};
};

struct MainThumb {
  friend bool operator==(MainThumb, MainThumb) = default;
};
struct ExtraThumb {
  std::size_t index = 0;
  friend bool operator==(ExtraThumb, ExtraThumb) = default;
};
using ThumbTarget = std::variant<MainThumb, ExtraThumb>;

struct RowDragSpot {
  struct Main {
    friend bool operator==(Main, Main) = default;
  };
  struct Thumb {
    std::size_t index = 0;
    friend bool operator==(Thumb, Thumb) = default;
  };
  struct Trailing {
    std::uint16_t key = 0;
    friend bool operator==(Trailing, Trailing) = default;
  };
  std::variant<Main, Thumb, Trailing> spot{};
  friend bool operator==(const RowDragSpot&, const RowDragSpot&) = default;
};

// What marks a row's label: nothing, an underline, or a dashed outline around it.
enum class LabelMark : std::uint8_t { None = 0, Underline = 1, Outline = 2 };

// Which edges a row's outline rules: all four, or both sides with the top, with neither, or with the
// bottom.
enum class RowOutline : std::uint8_t { All = 0, Top = 1, Sides = 2, Bottom = 3 };

struct ToggleCell {
  using Shown = tovrin_ui_widgets::choice::check::Checkbox::Shown;
  struct Custom {
    Label name;
  };
  struct Visibility {};
  struct Lock {};
  std::optional<Label> tip{};
  std::variant<Custom, Visibility, Lock> kind{Visibility{}};
  ColumnKey column{};
  std::optional<IconSpec> icon{};  // none: a checkbox
  std::optional<IconSpec> off_icon{};
  std::optional<gui::Color32> swatch{};
  bool show_off = false;
  bool hide_off = false;
  bool follows_row = false;
  Shown state = Shown::Unchecked;
};

struct TextCell {
  Label text{};
  ColumnKey column{};
  bool wrap = false;
};

struct CellStatus {
  Label text{};
  std::optional<Label> tip{};
  std::optional<Label> action{};
  Tone tone = Tone::Neutral;
  bool shows_icon() const { return tone != Tone::Neutral; }
};

struct StatusCell {
  CellStatus status{};
  ColumnKey column{};
};

namespace trailing {
struct Text {
  Label text{};
  std::optional<Label> tip{};
  TextRole role = TextRole::Body;
};
struct Icon {
  Label tip{};
  IconSpec icon{};
};
struct DisclosureMark {
  bool expanded = false;
};
struct Button {
  Label label{};
  std::variant<IconSpec, DisclosureMark, Label> shows{};
  std::uint16_t key = 0;
  bool action = false;
  bool hover_only = false;
  bool optional = false;
};
struct Field {
  Hosted hosted{};
};
}  // namespace trailing
using Trailing = std::variant<trailing::Text, trailing::Icon, trailing::Button, trailing::Field>;

// The key of the row's "more" button.
inline constexpr std::uint16_t MORE_KEY = 0xFFFF;

struct RowLines {
  std::variant<Label, std::vector<Span>> value{};
};

// How a row's part was activated.
enum class Activation : std::uint8_t { Keyboard = 0, Pointer = 3, Assistive = 5 };

namespace event {
struct Link {
  bool linked = false;
  std::size_t thumb = 0;
  friend bool operator==(const Link&, const Link&) = default;
};
struct Thumb {
  std::uint32_t clicks = 1;
  Mods mods{};
  std::optional<std::size_t> thumb{};
  friend bool operator==(const Thumb&, const Thumb&) = default;
};
struct DragStart {
  RowDragSpot spot{};
  friend bool operator==(const DragStart&, const DragStart&) = default;
};
struct Trailing {
  Activation how = Activation::Pointer;
  std::uint16_t key = 0;
  std::uint32_t clicks = 1;
  Mods mods{};
  friend bool operator==(const Trailing&, const Trailing&) = default;
};
struct Lead {
  std::uint32_t clicks = 1;
  Mods mods{};
  friend bool operator==(const Lead&, const Lead&) = default;
};
struct StatusAction {
  ColumnKey key{};
  friend bool operator==(const StatusAction&, const StatusAction&) = default;
};
}  // namespace event
using RowEvent = std::variant<event::Link, event::Thumb, event::DragStart, event::Trailing, event::Lead,
                              event::StatusAction>;

// The empty rectangle: nothing painted yet.
constexpr gui::Rect empty_rect() { return gui::Rect::nothing(); }

struct RowOutput {
  Response response;
  std::optional<RowEvent> event{};
  gui::Rect label_rect = empty_rect();
  std::optional<gui::Rect> menu_at{};
  std::optional<std::pair<bool, bool>> disclosure_change{};  // (expanded, all groups)
};

// The row's fields, built by the row's builders and read by its steps.
struct RowModel {
  // The row's label, kept beside the common props, which the run takes for itself.
  Label label{};
  // Text
  std::optional<std::pair<Label, Label>> lead_text{};  // (shown, width sample)
  TextRole lead_role = TextRole::Caption;
  std::optional<Label> caption{};
  bool one_line = false;
  std::vector<Span> spans{};
  std::optional<RowLines> lines{};
  bool lines_wrap = false;
  std::uint8_t lines_max = 0;
  std::optional<DocumentRows> document{};
  std::uint8_t document_variant = 0;
  LabelMark label_mark = LabelMark::None;
  bool label_hidden = false;
  std::uint8_t text_size = 0;
  std::optional<TextRole> text_style{};
  InkLevel ink_level = InkLevel::Normal;
  std::optional<std::pair<gui::Color32, std::uint8_t>> hue{};  // (colour, 0 lead icon / 1 label)
  // Lead and thumbnails
  std::optional<IconSpec> lead_icon{};
  Tone lead_tone = Tone::Neutral;
  Tone icon_tone = Tone::Neutral;
  OnePainter lead_paint{};
  bool lead_first = false;
  OnePainter thumb_paint{};
  // The few cells, thumbnails and trailing pieces of a row are held in place: rows are built
  // anew every pass.
  absl::InlinedVector<Thumb, 2> thumbs{};
  ThumbSize thumb_size = ThumbSize::None;
  ThumbAspect thumb_aspect = 1.0F;
  std::vector<std::optional<std::size_t>> thumb_marks{};
  std::vector<std::pair<ThumbTarget, Cursor>> thumb_cursors{};
  bool thumbs_only = false;
  // Structure and columns
  std::optional<std::uint32_t> depth{};
  std::optional<std::uint32_t> list_level{};
  std::optional<bool> disclosure{};
  bool disclosure_hidden = false;
  std::optional<std::string> row_name{};
  bool reserve_disclosure = false;
  bool clipped = false;
  std::optional<bool> checked{};
  absl::InlinedVector<std::pair<ColumnKey, gui::Rect>, 4> columns{};
  std::vector<ColumnLook> column_looks{};
  std::vector<ColumnKey> spill_columns{};
  bool no_back_span = false;
  std::vector<ColumnKey> quiet_columns{};
  std::vector<ColumnKey> field_columns{};
  std::vector<ColumnKey> editable_columns{};
  std::vector<std::pair<ColumnKey, Chord>> column_chords{};
  std::vector<std::pair<ColumnKey, Label>> cell_tips{};
  std::vector<ToggleCell> toggles{};
  std::vector<TextCell> text_cells{};
  absl::InlinedVector<StatusCell, 2> status_cells{};
  std::vector<Hosted> hosted{};
  std::vector<std::pair<ColumnKey, Hosted>> hosted_cells{};
  absl::InlinedVector<Trailing, 3> trailing{};
  std::optional<float> progress{};
  // Look
  bool ruled = false;
  bool bottom_rule = true;
  bool striped = false;
  bool text_rows = false;
  bool card = false;
  LookKind card_look = LookKind::Tile;  // a card's look
  std::optional<std::pair<gui::Color32, StrokeWidth>> color_bar{};  // (data colour, width)
  bool corner_mark = false;
  std::optional<RowOutline> outline{};
  bool top_gap = false;
  bool emphasized = false;
  bool accessible = true;
  bool divider = false;
  bool spacer = false;
  bool rule_only = false;
  bool reveal = false;
  // Off for a row of a list that is one Tab stop, its lead the row the arrows move: the row is then
  // no stop of its own.
  bool own_stop = true;
  // Collection state and outputs
  std::optional<RowPressed> pressed{};
  std::vector<std::pair<RowDragSpot, Payload>> drag_spots{};
  std::optional<RowEvent> event{};
  std::optional<std::pair<bool, bool>> disclosure_change{};
  std::optional<gui::Rect> menu_at{};
  gui::Rect label_rect = empty_rect();

  // The payload of a drag spot, or null.
  const Payload* drag_payload(const RowDragSpot& spot) const;
  bool is_drag_handle(std::uint16_t key) const { return drag_payload(RowDragSpot{RowDragSpot::Trailing{key}}) != nullptr; }
  ListRowStyleKey style_key() const;
};

struct ListRow : Component<ListRow> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::list::row::ListRow",
                                   .role = gui::access::Role::ListItem};
  using Style = ListRowStyle;
  using StyleKey = ListRowStyleKey;
  static Styled<ListRowStyle> style(const ListRowStyleKey& key, const StyleCx& cx) { return row_style(key, cx); }
  ListRowStyleKey style_key() const { return model.style_key(); }

  // A row spans the width it is given, so its highlight does; a row that should keep its own
  // width says `.fill(Fill::None)`.
  explicit ListRow(Label label) {
    common_mut().fill = contract::props::Fill::Width;
    common_mut().label = label;
    model.label = std::move(label);
  }
  ListRow(ListRow&&) = default;
  // A row assigned to itself keeps what it holds. The standard members do not survive that:
  // vectors and strings come out empty, and a painter slot destroys its closure and keeps the
  // dangling copy, which is destroyed again later.
  ListRow& operator=(ListRow&& other) {
    if (this != &other) {
      Component<ListRow>::operator=(std::move(other));
      model = std::move(other.model);
    }
    return *this;
  }
  [[nodiscard]] ListRow label(Label l) && {
    common_mut().label = l;
    model.label = std::move(l);
    return std::move(*this);
  }

  // Mutable: measuring keeps the hosted components' sizes and the adopted row facts for the pass.
  mutable RowModel model{};

  // ---- Builders: each sets its field (a list field gets one entry more) ----
  [[nodiscard]] ListRow lead_text(Label shown, Label sample) && {
    model.lead_text.emplace(std::move(shown), std::move(sample));
    return std::move(*this);
  }
  // Appends the row's "more" button, hover-only.
  [[nodiscard]] ListRow row_menu() &&;

#define TOVRIN_ROW_SET(name, type)        \
  [[nodiscard]] ListRow name(type v) && { \
    model.name = std::move(v);            \
    return std::move(*this);              \
  }
#define TOVRIN_ROW_PUSH(name, type)       \
  [[nodiscard]] ListRow name(type v) && { \
    model.name.push_back(std::move(v));   \
    return std::move(*this);              \
  }
#define TOVRIN_ROW_FLAG(name)                     \
  [[nodiscard]] ListRow name(bool on = true) && { \
    model.name = on;                              \
    return std::move(*this);                      \
  }
  TOVRIN_ROW_SET(lead_role, TextRole)
  TOVRIN_ROW_SET(caption, Label)
  TOVRIN_ROW_FLAG(one_line)
  TOVRIN_ROW_PUSH(spans, Span)
  TOVRIN_ROW_SET(lines, RowLines)
  TOVRIN_ROW_FLAG(lines_wrap)
  TOVRIN_ROW_SET(lines_max, std::uint8_t)
  TOVRIN_ROW_SET(document, DocumentRows)
  TOVRIN_ROW_SET(document_variant, std::uint8_t)
  TOVRIN_ROW_SET(label_mark, LabelMark)
  TOVRIN_ROW_FLAG(label_hidden)
  TOVRIN_ROW_SET(text_size, std::uint8_t)
  TOVRIN_ROW_SET(text_style, TextRole)
  TOVRIN_ROW_SET(ink_level, InkLevel)
  TOVRIN_ROW_SET(lead_icon, IconSpec)
  TOVRIN_ROW_SET(lead_tone, Tone)
  TOVRIN_ROW_SET(icon_tone, Tone)
  TOVRIN_ROW_SET(lead_paint, Painter)
  TOVRIN_ROW_FLAG(lead_first)
  TOVRIN_ROW_SET(thumb_paint, Painter)
  TOVRIN_ROW_PUSH(thumbs, Thumb)
  TOVRIN_ROW_SET(thumb_size, ThumbSize)
  TOVRIN_ROW_SET(thumb_aspect, ThumbAspect)
  TOVRIN_ROW_PUSH(thumb_marks, std::optional<std::size_t>)
  TOVRIN_ROW_FLAG(thumbs_only)
  TOVRIN_ROW_SET(depth, std::uint32_t)
  TOVRIN_ROW_SET(disclosure, bool)
  TOVRIN_ROW_FLAG(disclosure_hidden)
  TOVRIN_ROW_SET(row_name, std::string)
  TOVRIN_ROW_FLAG(clipped)
  TOVRIN_ROW_SET(checked, bool)
  TOVRIN_ROW_FLAG(no_back_span)
  TOVRIN_ROW_PUSH(column_looks, ColumnLook)
  TOVRIN_ROW_PUSH(spill_columns, ColumnKey)
  TOVRIN_ROW_PUSH(quiet_columns, ColumnKey)
  TOVRIN_ROW_PUSH(field_columns, ColumnKey)
  TOVRIN_ROW_PUSH(editable_columns, ColumnKey)
  TOVRIN_ROW_PUSH(toggles, ToggleCell)
  TOVRIN_ROW_PUSH(text_cells, TextCell)
  TOVRIN_ROW_PUSH(status_cells, StatusCell)
  TOVRIN_ROW_PUSH(hosted, Hosted)
  TOVRIN_ROW_PUSH(trailing, Trailing)
  TOVRIN_ROW_SET(progress, float)
  TOVRIN_ROW_FLAG(ruled)
  TOVRIN_ROW_FLAG(striped)
  TOVRIN_ROW_FLAG(card)
  TOVRIN_ROW_SET(card_look, LookKind)
  TOVRIN_ROW_FLAG(corner_mark)
  TOVRIN_ROW_SET(outline, RowOutline)
  TOVRIN_ROW_FLAG(top_gap)
  TOVRIN_ROW_FLAG(emphasized)
  TOVRIN_ROW_FLAG(accessible)
  TOVRIN_ROW_FLAG(divider)
  TOVRIN_ROW_FLAG(spacer)
  TOVRIN_ROW_FLAG(reveal)
  TOVRIN_ROW_FLAG(own_stop)
  TOVRIN_ROW_SET(pressed, RowPressed)
  // What the list's dress step sets.
  TOVRIN_ROW_FLAG(text_rows)
  TOVRIN_ROW_SET(list_level, std::uint32_t)
  TOVRIN_ROW_FLAG(bottom_rule)
  TOVRIN_ROW_FLAG(reserve_disclosure)
  TOVRIN_ROW_FLAG(rule_only)
#undef TOVRIN_ROW_SET
#undef TOVRIN_ROW_PUSH
#undef TOVRIN_ROW_FLAG
  [[nodiscard]] ListRow color_bar(gui::Color32 colour, StrokeWidth width) && {
    model.color_bar.emplace(colour, width);
    return std::move(*this);
  }
  [[nodiscard]] ListRow hue(gui::Color32 colour, std::uint8_t target) && {
    model.hue.emplace(colour, target);
    return std::move(*this);
  }
  [[nodiscard]] ListRow column(ColumnKey key, gui::Rect rect) && {
    model.columns.emplace_back(std::move(key), rect);
    return std::move(*this);
  }
  [[nodiscard]] ListRow column_chord(ColumnKey key, Chord chord) && {
    model.column_chords.emplace_back(std::move(key), chord);
    return std::move(*this);
  }
  [[nodiscard]] ListRow cell_tip(ColumnKey key, Label tip) && {
    model.cell_tips.emplace_back(std::move(key), std::move(tip));
    return std::move(*this);
  }
  [[nodiscard]] ListRow hosted_cell(ColumnKey key, Hosted hosted) && {
    model.hosted_cells.emplace_back(std::move(key), std::move(hosted));
    return std::move(*this);
  }
  [[nodiscard]] ListRow thumb_cursor(ThumbTarget target, Cursor cursor) && {
    model.thumb_cursors.emplace_back(target, cursor);
    return std::move(*this);
  }
  [[nodiscard]] ListRow drag_spot(RowDragSpot spot, Payload payload) && {
    model.drag_spots.emplace_back(spot, std::move(payload));
    return std::move(*this);
  }

  // ---- Steps ----
  tovrin_behavior::sense::Sense sense() const;
  // EMPHASIZED while the row is emphasized.
  std::uint32_t state_bits() const { return model.emphasized ? EMPHASIZED : 0U; }
  gui::Vec2 measure(MeasureCx<ListRow>& m) const;
  void parts(PartsCx& p, Cx<ListRow>& cx);
  void update(gui::Ui& ui, Cx<ListRow>& cx);
  void access(Access& a, Cx<ListRow>& cx);
  void paint(PaintUi& p, Cx<ListRow>& cx);
  RowOutput finish(Cx<ListRow>&& cx) &&;
};

// Whether a hover-only trailing button shows this pass: the row is marked or revealed, the pointer
// is over it, the button has the keyboard focus, or the popup it opened is open.
bool hover_only_shown(const RowModel& row, const Cx<ListRow>& cx, std::uint16_t key);
// The opener id under which the popup of the row's trailing button `key` (its menu) is opened.
gui::Id menu_opener(gui::Id row, std::uint16_t key);
// The row is marked: the collection's facts of this row ask for its hover-only content.
bool marked(const Cx<ListRow>& cx);

}  // namespace tovrin_ui_widgets::list::row

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::list::row::ListRow);
