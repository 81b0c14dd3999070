#pragma once
// One cell of a collection's header row: the column title, the sort mark, the remove mark and
// the resize edge.

#include <gui/geometry.hpp>

#include <cstdint>
#include <functional>
#include <optional>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::contract::items::header {

using label::props::Label;

// The lit state of a resizable column's grip, and whether the column is being resized.
struct EdgeState {
  std::uint32_t flags = 0;
  float hover = 0.0F;
  float press = 0.0F;
  float on = 0.0F;
  std::uint32_t state = 0;
  bool active = false;
};

struct RemoveMark {
  gui::Rect rect{};
  bool active = false;  // follows the cell's interaction look
};

struct HeaderTextStyleKey {
  friend bool operator==(HeaderTextStyleKey, HeaderTextStyleKey) = default;
};

class HeaderTextStyle final : public style::look::StyleOf<HeaderTextStyle> {
 public:
  style::paint::ResizeLineLook resize_line{};
  gui::Color32 active_edge{};
  float active_edge_width = 0.0F;
  float icon_size = 0.0F;
  float icon_gap = 0.0F;
  gui::Color32 text_colour{};
  gui::Color32 sorted_colour{};

};

struct HeaderText;
using HeaderPainter = std::move_only_function<void(gui::Ui&, Cx<HeaderText>&)>;

struct HeaderText : Component<HeaderText> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_contract::contract::items::header::HeaderText"};
  using Style = HeaderTextStyle;
  using StyleKey = HeaderTextStyleKey;
  static style::cache::Styled<HeaderTextStyle> style(const HeaderTextStyleKey& key, const style::cx::StyleCx& cx);
  bool shows_label() const { return true; }

  Label title{};
  std::optional<EdgeState> edge{};
  std::optional<HeaderPainter> painter{};
  std::optional<RemoveMark> remove{};
  float text_inset = 0.0F;
  bool end_aligned = false;
  std::optional<collection::columns::SortDirection> sort_mark{};

  gui::Vec2 measure(MeasureCx<HeaderText>& m) const;
  void paint(gui::Ui& ui, Cx<HeaderText>& cx);
  void paint_edge(gui::Ui& ui, Cx<HeaderText>& cx) const;
  void paint_remove(gui::Ui& ui, Cx<HeaderText>& cx) const;
};

// The width a header cell's text asks for, as its measure gives it, outside a run of the cell.
float text_width(gui::Ui& ui, const HeaderText& text);

// Where the title goes in a cell and where the sort mark goes, as paint places them.
struct CellPlan {
  gui::Rect title{};
  std::optional<gui::Rect> sort{};
};
// The title's room: the cell less both insets, the remove mark and the sort mark, never below 0.
float title_room(gui::Rect cell, float inset, float remove_width, bool sorted, float icon_size, float icon_gap);
// `title_width` is the title laid out for `title_room`.
CellPlan plan(gui::Rect cell, bool rtl, float inset, float remove_width, float title_width, bool end_aligned,
              bool sorted, float icon_size, float icon_gap);

}  // namespace tovrin_ui_contract::contract::items::header

TOVRIN_UI_CONTRACT_RUN(extern, tovrin_ui_contract::contract::items::header::HeaderText);
