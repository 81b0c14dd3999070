#pragma once
// The small leaf a list row runs one of its painters in (a thumbnail's or the lead's), so the
// painter gets a painting handle of its own, clipped to its rectangle.

#include <tovrin_ui_contract/runtime/access.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace tovrin_ui_widgets::list::row {

struct RowThumbStyle final : look::StyleOf<RowThumbStyle> {};

struct RowThumbStyleKey {
  friend bool operator==(RowThumbStyleKey, RowThumbStyleKey) = default;
};

struct RowThumb : contract::Component<RowThumb> {
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::list::row::RowThumb",
                                             .role = contract::role::NO_NODE};
  using Style = RowThumbStyle;
  using StyleKey = RowThumbStyleKey;
  static tovrin_ui_contract::style::cache::Styled<RowThumbStyle> style(const RowThumbStyleKey&,
                                                                       const tovrin_ui_contract::style::cx::StyleCx&) {
    return {RowThumbStyle{}, false};
  }

  explicit RowThumb(Painter p) : painter(std::move(p)) {}
  OnePainter painter{};

  tovrin_behavior::sense::Sense sense() const { return {}; }
  void paint(PaintUi& p, Cx<RowThumb>& cx);
};

}  // namespace tovrin_ui_widgets::list::row

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::list::row::RowThumb>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::list::row::RowThumb>;
