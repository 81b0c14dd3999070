#pragma once
// A count badge: a small leaf with its style, style key, measure, paint and accessibility.

#include <gui/access.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace badge_example {

namespace contract = tovrin_ui_contract::contract;
namespace draw = tovrin_ui_contract::primitives::draw;
namespace look = tovrin_ui_contract::style::look;
namespace style = tovrin_ui_contract::style;

// What the style function resolves, once per style key, environment, variant and size.
struct BadgeStyle final : look::StyleOf<BadgeStyle> {
  gui::Color32 fill{};
  gui::Color32 ink{};
  look::StyleMetrics block{};  // the measure step adds its paddings around the content
  look::StyleMetrics metrics() const override { return block; }
};

// Every badge looks alike: the key holds nothing.
struct BadgeKey {
  friend bool operator==(BadgeKey, BadgeKey) = default;
};

struct Badge : contract::Component<Badge> {
  static constexpr contract::TypeFacts FACTS{.type_name = "badge_example::Badge",
                                             .role = gui::access::Role::Status};
  using Style = BadgeStyle;
  using StyleKey = BadgeKey;
  static style::cache::Styled<BadgeStyle> style(const BadgeKey&, const style::cx::StyleCx& cx) {
    const auto& t = cx.tokens();
    BadgeStyle s;
    s.fill = style::color::premultiply(t.color.accent.solid);
    s.ink = style::color::premultiply(t.color.text.on_accent);
    const float gap = t.space.gap.inline_;
    s.block.pad = {gap, gap, gap / 2.0F, gap / 2.0F};
    return {s, false};
  }

  explicit Badge(std::uint32_t n) : count(n) {}
  std::uint32_t count;

  draw::TextRun text() const {
    draw::TextRun run;
    run.spans.push_back(style::span::Span::owned(std::to_string(count)));
    return run;
  }

  // The content's size: the count on one line in the environment's fonts.
  gui::Vec2 measure(contract::MeasureCx<Badge>& m) const {
    const auto laid = m.layout_at(text(), std::numeric_limits<float>::infinity());
    return {laid.width(), laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
  }

  // A pill in the accent colour with the count on its centre line.
  void paint(gui::Ui& ui, contract::Cx<Badge>& cx) const {
    const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
    if (!env || !env.inherited().tokens) return;
    const gui::Rect r = cx.rect();
    ui.painter().rect_filled(r, gui::CornerRadius::same(static_cast<std::uint8_t>(r.height() / 2.0F)), cx.style().fill);
    draw::SharedNotes notes;
    const draw::Draw d{ui.painter(), notes, *env.inherited().tokens};
    draw::TextRun run = text();
    run.colour = cx.style().ink;
    run.align = 1;
    d.text_on_centre_line(r, run);
  }

  // Assistive technology reads the count as the status's value.
  void access(tovrin_ui_contract::runtime::access::Access& a) const { a.value_text = std::to_string(count); }

  contract::Response finish(contract::Cx<Badge>&& cx) && { return std::move(cx).response(); }
};

}  // namespace badge_example

extern template class tovrin_ui_contract::contract::Typed<badge_example::Badge>;
extern template class tovrin_ui_contract::contract::TypedPass<badge_example::Badge>;
