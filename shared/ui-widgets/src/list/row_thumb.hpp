#pragma once
// The small leaf a list row runs one of its painters in (a thumbnail's or the lead's), so the
// painter gets a painting handle of its own, clipped to its rectangle.

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

struct RowThumbStyle final : StyleOf<RowThumbStyle> {};

struct RowThumb : Component<RowThumb> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::list::row::RowThumb", .role = role::NO_NODE};
  using Style = RowThumbStyle;

  explicit RowThumb(Painter p) : painter(std::move(p)) {}
  OnePainter painter{};

  tovrin_behavior::sense::Sense sense() const { return {}; }
  void paint(PaintUi& p, Cx<RowThumb>& cx);
};

}  // namespace tovrin_ui_widgets::list::row

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::list::row::RowThumb);
