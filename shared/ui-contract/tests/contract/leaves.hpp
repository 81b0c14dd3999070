#pragma once
// Small leaves for the contract's tests: a text leaf of a fixed size that paints its rectangle, and
// one whose own update reports an activation.

#include <gui/ui.hpp>

#include <optional>

#include "tovrin_ui_contract/contract/component_source.hpp"

namespace contract_leaves {

namespace contract = tovrin_ui_contract::contract;

struct TipStyle final : tovrin_ui_contract::style::look::StyleOf<TipStyle> {
  gui::Color32 ink{};
};
struct TipKey {
  friend bool operator==(TipKey, TipKey) = default;
};

// How often a test leaf's style function ran.
inline int STYLE_CALLS = 0;

struct TipText : contract::Component<TipText> {
  static constexpr contract::TypeFacts FACTS{.type_name = "contract_leaves::TipText", .role = gui::access::Role::Window};
  using Style = TipStyle;
  using StyleKey = TipKey;
  static tovrin_ui_contract::style::cache::Styled<TipStyle> style(const TipKey&,
                                                                  const tovrin_ui_contract::style::cx::StyleCx&) {
    ++STYLE_CALLS;
    TipStyle s;
    s.ink = gui::Color32{10, 20, 30, 255};
    return {s, false};
  }

  gui::Vec2 size{80.0F, 20.0F};
  std::optional<contract::Activation> activation{};
  mutable std::optional<float>* seen_width = nullptr;  // the offered width of the first measure, for tests that ask

  gui::Vec2 measure(contract::MeasureCx<TipText>& m) const {
    if (seen_width != nullptr && m.call().kind == contract::run::RoomKind::Ideal) {
      *seen_width = m.has_width() ? std::optional<float>(m.width()) : std::nullopt;
      seen_width = nullptr;
    }
    return size;
  }
  void update(gui::Ui&, contract::Cx<TipText>& cx) const {
    if (activation) cx.activate(*activation);
  }
  void paint(gui::Ui& ui, contract::Cx<TipText>& cx) const {
    ui.painter_mut().rect_filled(cx.rect(), gui::CornerRadius{}, cx.style().ink);
  }
};

}  // namespace contract_leaves

TOVRIN_UI_CONTRACT_RUN(extern, contract_leaves::TipText);
