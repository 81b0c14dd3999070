#pragma once
// A count badge: a small leaf with its style, measure, paint and accessibility.

#include <cstdint>
#include <limits>
#include <string>

#include "tovrin_ui_contract/widget.hpp"

namespace badge_example {

using namespace tovrin_ui_contract::widget;

// What the style function resolves, once per environment, variant and size.
struct BadgeStyle final : StyleOf<BadgeStyle> {
  gui::Color32 fill{};
  gui::Color32 ink{};
  StyleMetrics block{};  // the measure step adds its paddings around the content
  StyleMetrics metrics() const override { return block; }
};

struct Badge : Component<Badge> {
  static constexpr TypeFacts FACTS{.type_name = "badge_example::Badge", .role = Role::Status};
  using Style = BadgeStyle;
  // Every badge looks alike, so the style takes no key.
  static Styled<BadgeStyle> style(const StyleCx& cx) {
    const auto& t = cx.tokens();
    BadgeStyle s;
    s.fill = premultiply(t.color.accent.solid);
    s.ink = premultiply(t.color.text.on_accent);
    const float gap = t.space.gap.inline_;
    s.block.pad = {gap, gap, gap / 2.0F, gap / 2.0F};
    return {s, false};
  }

  explicit Badge(std::uint32_t n) : count(n) {}
  std::uint32_t count;

  TextRun text() const {
    TextRun run;
    run.spans.push_back(Span::owned(std::to_string(count)));
    return run;
  }

  // The content's size: the count on one line in the environment's fonts.
  gui::Vec2 measure(MeasureCx<Badge>& m) const {
    const auto laid = m.layout_at(text(), std::numeric_limits<float>::infinity());
    return {laid.width(), laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
  }

  // A pill in the accent colour with the count on its centre line.
  void paint(PaintUi& p, Cx<Badge>& cx) const {
    const auto d = p.draw();
    const gui::Rect r = cx.rect();
    d.painter.rect_filled(r, gui::CornerRadius::same(static_cast<std::uint8_t>(r.height() / 2.0F)), cx.style().fill);
    TextRun run = text();
    run.colour = cx.style().ink;
    run.align = Align::Centre;
    d.text_on_centre_line(r, run);
  }

  // Assistive technology reads the count as the status's value.
  void access(Access& a) const { a.value_text = std::to_string(count); }
};

}  // namespace badge_example

TOVRIN_UI_COMPONENT(badge_example::Badge);
