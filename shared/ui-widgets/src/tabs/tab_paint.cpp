// The tab's runs, their widths and its painting.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"
#include "tovrin_ui_widgets/display/progress.hpp"
#include "tabs/tab_text.hpp"
#include "tovrin_ui_widgets/tabs/words.hpp"

namespace tovrin_ui_widgets::tabs::tab {

using namespace tovrin_ui_contract::widget;

namespace tab_paint_local {

using Flags = tovrin_theme::stateful::Flags;
using tovrin_behavior::part::PartRef;

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
constexpr float LEAST_SCALE = 0.1F;

// A rectangle of `width` along `area` from its start side, at `x` from that side.
gui::Rect along(gui::Rect area, bool rtl, float x, float width, float top, float height) {
  if (rtl) return gui::Rect{{area.max.x - x - width, top}, {area.max.x - x, top + height}};
  return gui::Rect{{area.min.x + x, top}, {area.min.x + x + width, top + height}};
}

}  // namespace tab_paint_local
using namespace tab_paint_local;

namespace text_of {

TextRun title_run(const ShownTitle& title, TextRole role) {
  TextRun run;
  if (!title.head.empty()) run.spans.push_back(Span::of_static(title.head));
  if (title.mark_inside) run.spans.push_back(Span::of_static("*"));
  if (!title.tail.empty()) run.spans.push_back(Span::of_static(title.tail));
  run.role = role;
  return run;
}

TextRun count_run(std::string_view count) {
  TextRun run;
  run.spans.push_back(Span::of_static(count));
  run.role = TextRole::Caption;
  return run;
}

TextRun mark_run(TextRole role) {
  TextRun run;
  run.spans.push_back(Span::of_static("*"));
  run.role = role;
  return run;
}

Measured measure(const Tab& tab, const TabStyle& s, const gui::Context& ctx, const Env& env, std::string_view label,
                 bool rtl, std::shared_ptr<const std::string>& storage) {
  Measured out;
  out.title = shown_title(label, tab.model.modified, tab.model.mark_at);
  if (tab.model.count) out.count = env.view_of(*tab.model.count, storage);
  // The font stack picks the faces a role's weight asks for, as the drawn text does.
  const RunLook look{
      env.inherited().tokens.get(), {}, font_stack_facts(ctx), rtl};
  auto width = [&](const TextRun& run) { return run.layout(ctx, look, UNBOUNDED).width(); };
  out.widths.title = width(title_run(out.title, s.selected_role));
  if (!out.count.empty()) out.widths.count = width(count_run(out.count));
  if (tab.model.modified && !out.title.mark_inside) out.widths.mark = width(mark_run(s.selected_role));
  if (tab.model.attention) out.widths.dot = s.dot_size + s.gap;
  return out;
}

}  // namespace text_of

void Tab::paint(PaintUi& p, Cx<Tab>& cx) {
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::Mirrored);
  const auto& env = p.env();
  const auto& t = *d.tokens.tokens;
  const TabStyle& s = cx.style();
  const bool rtl = right_to_left(env);
  const float ppp = std::max(env.inherited().pixels_per_point, LEAST_SCALE);
  const auto m = cx.motion();
  const Flags flags{cx.state_flags()};
  auto resolve = [&](const StateColors& c) { return c.resolve(m.mode, flags, {m.hover, m.press, m.on}); };
  const bool chosen = (cx.state_flags() & Flags::SELECTED) != 0;
  const gui::Rect outer = cx.rect();
  gui::Rect content = cx.content_rect();
  // A stamp gets its whole part as content: the tab's padding still frames what it shows.
  if (cx.stamped()) {
    const auto& pad = s.metrics().pad;
    const float start = rtl ? pad[1] : pad[0];
    const float end = rtl ? pad[0] : pad[1];
    content = gui::Rect{{outer.min.x + start, outer.min.y + pad[2]}, {outer.max.x - end, outer.max.y - pad[3]}};
  }

  // A stamp runs on its host's facts, whose label is the host's: a tab stamped at a part
  // shows its own.
  std::shared_ptr<const std::string> stamp_label;
  const std::string_view label = cx.stamped() ? env.view_of(this->common().label, stamp_label) : cx.label();

  // 1. Geometry, as the parts step found it.
  std::shared_ptr<const std::string> storage;
  const text_of::Measured texts = text_of::measure(*this, s, cx.ctx(), env, label, rtl, storage);
  const TabPlaces placed = place(s, content, rtl, close_on_right(env), model.icon.has_value(), has_close(), texts.widths);
  // A cut text's whole is the tab's tip while hovered; a whole one gives none.
  if (placed.elided) {
    std::string own;
    if (const auto* tip = cx.tooltip()) {
      own = env.text_of(tip->main);
    }
    p.note_elided_text(std::make_shared<const std::string>(elided_tooltip(label, texts.count, own)));
  }
  auto top_of = [&](float height) {
    return model.mode == StripMode::Whole ? content.min.y : content.center().y - height / 2.0F;
  };
  const gui::Rect area = placed.text;
  const gui::Rect title_rect = along(area, rtl, 0.0F, placed.title_shown, top_of(s.line_height), s.line_height);
  float x = placed.title_shown;
  std::optional<gui::Rect> count_rect;
  if (!texts.count.empty()) {
    x += placed.count_gap;
    count_rect = along(area, rtl, x, placed.count_shown, top_of(s.second_line_height), s.second_line_height);
    x += placed.count_shown;
  }
  std::optional<gui::Rect> mark_rect;
  if (texts.widths.mark > 0.0F) {
    const float w = std::max(std::min(texts.widths.mark, area.width() - x), 0.0F);
    mark_rect = along(area, rtl, x, w, title_rect.min.y, content.max.y - title_rect.min.y);
    x += w;
  }
  std::optional<gui::Rect> dot_rect;
  if (model.attention) dot_rect = along(area, rtl, x + s.gap, s.dot_size, content.min.y, content.height());

  const gui::Painter& painter = p.ui().painter();
  // 2. The separator at the end edge.
  if (s.separator) {
    const RuleLook rule = rule_look(t, RuleKind::Divider);
    float pixels = 1.0F;
    if (const auto* line = std::get_if<RuleLine>(&rule.kind)) pixels = std::max(std::round(line->width * ppp), 1.0F);
    const float half = pixels / ppp / 2.0F;
    const float at = rtl ? outer.min.x + half : outer.max.x - half;
    painter.add(Rule::shapes(rule, {at, outer.min.y}, {at, outer.max.y}, ppp));
  }
  // 3. The pill.
  if (s.pill) {
    const float h = std::min(s.pill->height, outer.height());
    const float mid = outer.center().y;
    painter.rect_filled(gui::Rect{{outer.min.x, mid - h / 2.0F}, {outer.max.x, mid + h / 2.0F}}, s.pill->radius,
                        resolve(s.pill->fill));
  }
  // 4. The indicator of the chosen tab.
  if (s.indicator && chosen) {
    const float h = std::min(s.indicator_thickness, outer.height());
    painter.rect_filled(gui::Rect{outer.min, {outer.max.x, outer.min.y + h}}, gui::CornerRadius{}, s.indicator_colour);
  }
  // 5. The underline below the chosen title.
  if (model.mode == StripMode::Whole && chosen) {
    const float y = title_rect.max.y + s.underline_offset;
    painter.line_segment({title_rect.min.x, y}, {title_rect.max.x, y},
                         gui::Stroke{s.indicator_thickness, s.underline_colour});
  }
  // 6. The title.
  const gui::Color32 title_ink = resolve(s.title_look().ink);
  {
    TextRun run = text_of::title_run(texts.title, chosen ? s.selected_role : s.unselected_role);
    run.overflow = model.mode == StripMode::Overflow ? overflow::CLIP : overflow::TRUNCATE_END;
    run.colour = title_ink;
    d.text(title_rect, run);
  }
  // 7. The count.
  if (count_rect) {
    TextRun run = text_of::count_run(texts.count);
    run.overflow = overflow::TRUNCATE_END;
    run.colour = resolve(s.count_look().ink);
    d.text(*count_rect, run);
  }
  // 8. The mark as its own run.
  if (mark_rect) {
    TextRun run = text_of::mark_run(chosen ? s.selected_role : s.unselected_role);
    run.colour = title_ink;
    d.text(*mark_rect, run);
  }
  // 9. The attention dot.
  if (dot_rect) {
    const gui::Pos2 c = dot_rect->center();
    painter.circle_filled(c, s.dot_size / 2.0F, s.dot_fill);
    painter.circle_stroke(c, s.dot_size / 2.0F, gui::Stroke{s.dot_stroke, s.dot_ring});
  }
  // 10. The icon, tinted like the title unless it has a colour of its own.
  if (model.icon && placed.icon) {
    if (!model.icon->colour) model.icon->colour = resolve(s.icon_look.ink);
    const gui::Pos2 c = placed.icon->center();
    const float h = s.icon_size / 2.0F;
    d.icon(gui::Rect{{c.x - h, c.y - h}, {c.x + h, c.y + h}}, *model.icon);
  }
  // 11. The close button, stamped at the close part.
  if (has_close()) {
    // The filled name lives through the stamp's run: the stamp borrows it.
    std::string filled;
    if (!model.close_label) filled = env.words().set<words::TabWords>()->close_name(label);
    CommonLabel name = model.close_label ? *model.close_label : CommonLabel::text(filled);
    IconSpec close_icon{.source = IconSource{IconSource::Named{"close"}}};
    stamp_with(p, PartRef{text_of::CLOSE, std::nullopt},
                buttons::icon_button::IconButton(std::move(close_icon)).label(std::move(name)), Ink::Normal);
  }
  // 12. The progress bar, stamped at the progress part.
  if (model.progress) {
    stamp(p, PartRef{text_of::PROGRESS, std::nullopt},
           display::progress::Progress::fraction(*model.progress).label(CommonLabel::text(label)));
  }
}

}  // namespace tovrin_ui_widgets::tabs::tab
