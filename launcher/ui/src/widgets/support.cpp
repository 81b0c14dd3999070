/*
 * Draws labels and icons, and writes the accessibility nodes that go with widgets. The reporting
 * functions find a node by the response's id, so the widget has to be added first; `heard_label`
 * and `wrapped_label` do both steps in that order. `describe` touches only the description, so it
 * can be combined with any of the reports.
 */
#include "support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <gui/access_tree.hpp>
#include <gui/images.hpp>
#include <gui/response.hpp>
#include <gui/widgets.hpp>

namespace palevo_launcher_ui::widgets::support {

namespace {

// Adding 0.5 before the truncating cast rounds: 101 × 0.5 gives 50.5, then 51. Both bounds are
// applied before the cast, because converting a float outside the target's range is undefined.
std::uint8_t times_channel(std::uint8_t c, float factor) {
  const float v = static_cast<float>(c) * factor + 0.5F;
  // The negated comparison also catches NaN, which `v <= 0` would let through to the cast.
  if (!(v > 0.0F)) return 0;
  return static_cast<std::uint8_t>(std::min(v, 255.0F));
}

}  // namespace

gui::Color32 times(gui::Color32 c, float factor) {
  return {times_channel(c.r, factor), times_channel(c.g, factor), times_channel(c.b, factor), times_channel(c.a, factor)};
}

void report(const gui::Response& response, gui::access::Role role, std::string_view label,
            std::optional<bool> selected) {
  // One captured pointer keeps the callback inside std::function's own room: reports run for
  // every widget of every frame, mostly with no tree being built.
  const struct {
    gui::access::Role role;
    std::string_view label;
    std::optional<bool> selected;
  } facts{role, label, selected};
  // The callback borrows `facts` from this stack frame, so it has to run before `with_node`
  // returns.
  gui::access::with_node(response.ctx(), response.id(), [f = &facts](gui::access::Node& node) {
    node.role = f->role;
    node.label = std::string(f->label);
    // Left untouched when not given, so that a plain button is not announced as an unselected
    // choice.
    if (f->selected) node.selected = *f->selected;
  });
}

void report_label(const gui::Response& response, std::string_view text) {
  report(response, gui::access::Role::Label, text, std::nullopt);
}

gui::Response heard_label(gui::Ui& ui, gui::RichText text, bool wrap) {
  // Copied first, because `text` is moved into the label before the report needs its words.
  const std::string said = text.text;
  gui::Label label(std::move(text));
  if (wrap) label.wrap();
  const gui::Response r = ui.add(std::move(label));
  report_label(r, said);
  return r;
}

gui::Response wrapped_label(gui::Ui& ui, std::string_view text, const gui::FontId& font, gui::Color32 color) {
  thread_local gui::LayoutJob job;
  // The string is taken out of the old job, refilled and moved into the new one, so its buffer is
  // reused once it is large enough.
  std::string kept = std::move(job.text);
  kept.assign(text);
  job = gui::LayoutJob::simple(std::move(kept), font, color, std::max(0.0F, ui.available_width()));
  // As the toolkit's wrapping label: a wrapping row offers a text the whole row.
  float room = ui.available_width();
  if (ui.layout().is_horizontal() && ui.layout().main_wrap) room = ui.max_rect().width();
  // An unbounded room means no wrapping at all; a negative one, left by a row that overflowed,
  // counts as 0.
  job.wrap.max_width = std::isfinite(room) ? std::max(0.0F, room) : std::numeric_limits<float>::infinity();
  // The job is rebuilt on each call, so this alignment does not carry over to a later text.
  if (ui.layout().prefer_right_to_left()) job.halign = gui::Align::Max;
  const auto galley = gui::layout(ui.ctx(), job);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  if (ui.is_visible()) ui.painter().galley(rect.min, galley, color);
  report_label(response, text);
  if (galley->elided) tooltip(response, text);
  return response;
}

void report_text_field(const gui::Response& response, std::string_view label, std::string_view text,
                       std::string_view hint) {
  const struct {
    std::string_view label, text, hint;
  } facts{label, text, hint};
  // The node gets the text as its value and the caption as its name; without a hint the
  // placeholder is not touched.
  gui::access::with_node(response.ctx(), response.id(), [f = &facts](gui::access::Node& node) {
    node.role = gui::access::Role::TextInput;
    node.label = std::string(f->label);
    node.value = std::string(f->text);
    if (!f->hint.empty()) node.placeholder = std::string(f->hint);
  });
}

void report_button(const gui::Response& response, std::string_view label, std::optional<bool> selected) {
  report(response, gui::access::Role::Button, label, selected);
}

void paint_icon(const gui::Ui& ui, std::string_view uri, gui::Rect rect, gui::Color32 tint) {
  if (!ui.is_visible()) return;
  const auto loaded = gui::images::load(ui.ctx(), uri, rect.size());
  if (!loaded) return;
  const gui::Vec2 px = (*loaded)->size;
  gui::Rect fit = rect;
  // An image with a zero side would divide by zero below; it gets the whole rectangle instead.
  if (px.x > 0.0F && px.y > 0.0F) {
    // The smaller ratio makes both sides fit: a 24 × 12 image in an 18 × 18 rectangle has ratios
    // 0.75 and 1.5, and is drawn 18 × 9, 4.5 points from the top.
    const float scale = std::min(rect.width() / px.x, rect.height() / px.y);
    const gui::Vec2 size = px * scale;
    fit = gui::Rect::from_min_size(rect.center() - size * 0.5F, size);
  }
  ui.painter().image((*loaded)->texture.id(), fit, gui::Rect{{0, 0}, {1, 1}}, tint);
}

void tooltip(const gui::Response& response, std::string_view text) {
  if (text.empty() || !response.contains_pointer()) return;
  gui::on_hover_text(response, std::string(text));
}

void describe(const gui::Response& response, std::string_view text) {
  if (text.empty()) return;
  gui::access::with_node(response.ctx(), response.id(),
                         [text](gui::access::Node& node) { node.description = std::string(text); });
}

}  // namespace palevo_launcher_ui::widgets::support
