/*
 * Measures and paints one style row: a band with the style's name and its button or job bar, and
 * below it the specimen across the full width. Measuring comes first and leaves the trailing
 * control's width for painting. Both steps build the children through the same methods and keys,
 * so what is painted matches what was measured. A click on the row's button is kept in the row,
 * and its output is made from that.
 */
#include "panel/details_rows.hpp"

#include <gui/id.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include <tovrin_i18n/message.hpp>
#include <tovrin_ui_contract/widget_source.hpp>

#include "end_controls.hpp"
#include "panel/details.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_font_manager::panel::details::rows::StyleRow);

namespace tovrin_font_manager::panel::details::rows {

using namespace tovrin_ui_contract::widget;

// File-local, under a name of this file's own: the library's sources compile in batches.
namespace style_row {
namespace {

namespace props = contract::props;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_widgets::buttons::button::Button;
using tovrin_ui_widgets::buttons::button::ButtonResponse;
using tovrin_ui_widgets::display::progress::Progress;
using tovrin_ui_contract::runtime::font_facts::stack_facts;

// These keys name the two child slots; measure and paint must use the same key for the same child.
const std::uint64_t TRAILING_KEY = gui::Id::make("style_row_trailing").value();
const std::uint64_t SAMPLE_KEY = gui::Id::make("style_row_sample").value();

using end_controls::run_of;

// Builds the trailing control of the line's action and hands it to `f`; nothing for no control.
template <class F>
void with_trailing(const StyleRow& row, F&& f) {
  // The controls are of different types, so `f` has to accept each of them. It is not called for a
  // line without an action, so callers set their default beforehand.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, Action::Install>) {
          f(row.install_button());
        } else if constexpr (std::is_same_v<A, Action::Remove>) {
          f(row.remove_button());
        } else if constexpr (std::is_same_v<A, Action::Working>) {
          f(row.progress_bar());
        }
      },
      row.line->action.kind);
}

}  // namespace
}  // namespace style_row

using namespace style_row;

Styled<StyleRowStyle> StyleRow::style(const StyleCx& cx) {
  const auto& t = cx.tokens();
  StyleRowStyle s;
  s.looks[0].ink = StateColors::all(premultiply(t.color.text.muted));
  s.looks[0].role = TextRole::Label;
  s.control = cx.by_size(t.size.control.sm, t.size.control.md);
  s.label_size = t.typography.label.size;
  s.label_line = t.typography.label.line_height;
  s.pad = t.space.pad.control;
  return {s, false};
}

// Everything but the size is kept as a pointer or view, so the line, the texts and the words must
// live until the row is finished.
StyleRow::StyleRow(const StyleLine& l, std::string_view family_name, std::string_view sample_text,
                   const DetailsWords& w, float sample_size)
    : line(&l), family(family_name), sample(sample_text), words(&w), size(sample_size) {
  common_mut().label = end_controls::kept_text(l.label);
}

Button StyleRow::install_button() const {
  return end_controls::described_button(words->install, words->install_style, "style", line->label)
      .variant(Variant{Variant::Look{Emphasis::Outline, Tone::Neutral}});
}

Button StyleRow::remove_button() const {
  return end_controls::described_button(words->remove, words->remove_style, "style", line->label)
      .variant(Variant{Variant::Look{Emphasis::Solid, Tone::Bad}});
}

Progress StyleRow::progress_bar() const {
  // Every job of a line reads "Installing", removals too.
  const auto* working = std::get_if<Action::Working>(&line->action.kind);
  // No progress is passed on when the job cannot tell it, nor if the action is not a running job.
  return end_controls::job_bar(working ? working->progress : std::nullopt, words->job_progress[0]);
}

specimen::FontSample StyleRow::sample_leaf() const {
  // Built in storage kept on the thread: a steady pass finds the label already kept.
  thread_local std::string label;
  label.clear();
  // Family "Demo", style "Bold" and sample "Abc" give the label "Demo Bold: Abc".
  label.append(family).append(" ").append(line->label).append(": ").append(sample);
  specimen::FontSample s;
  s.text = sample;
  if (fallback) s.fallback = *fallback;
  s.face = specimen::sample_face(line->face);
  // A set pointer wins even when its values are empty, so the line's own coordinates are used only
  // without one.
  s.variations = variations ? *variations : line->axis_values;
  s.size = size;
  s.label_ends_in_text = true;
  return std::move(s).label(end_controls::kept_text(label));
}

StyleRow::Areas StyleRow::areas(gui::Rect rect, float band_height, float trailing, bool rtl) {
  const float w = rect.width();
  // The trailing control takes its width first and the name gets the rest, never below zero. In a
  // row 300 wide with a control of 80 the name gets 220: from 0 to 220 left to right, or from 80
  // to 300 mirrored.
  const float name_w = std::min(std::max(w, 0.0F), std::max(w - trailing, 0.0F));
  const float top = rect.min.y;
  const float band_bottom = top + band_height;
  Areas a;
  if (rtl) {
    a.name = {{rect.max.x - name_w, top}, {rect.max.x, band_bottom}};
    a.trailing = {{rect.min.x, top}, {rect.max.x - name_w, band_bottom}};
  } else {
    a.name = {{rect.min.x, top}, {rect.min.x + name_w, band_bottom}};
    a.trailing = {{rect.min.x + name_w, top}, {rect.max.x, band_bottom}};
  }
  a.sample = {{rect.min.x, band_bottom}, {rect.max.x, rect.max.y}};
  return a;
}

gui::Vec2 StyleRow::measure(MeasureCx<StyleRow>& m) const {
  const StyleRowStyle& s = m.style();
  // A row height factor of 1.5 with a label size of 14 needs 21, so a theme line height of 20
  // makes the band 1 taller than the control.
  const float band = s.band_height(stack_facts(m.ui.ctx()).row_height);
  // Laid out without a limit to learn the name's natural width, which counts only when no width is
  // offered.
  const float name_w = m.layout_at(run_of(line->label, s.text().role), std::numeric_limits<float>::infinity()).width();
  float t = 0.0F;
  with_trailing(*this, [&](auto c) { t = m.child(TRAILING_KEY, std::move(c), contract::run::CallRoom{}).x; });
  // Paint divides the band by this value and does not measure the control again, so it must be
  // stored even when it is 0.
  trailing_width = t;
  // A width known to the measuring context comes first, then one offered by the call; with
  // neither, the row sizes itself to its content.
  const std::optional<float> offered =
      m.has_width() ? std::optional(m.width()) : (m.call().kind == contract::run::RoomKind::Width || m.call().kind == contract::run::RoomKind::Size
                                           ? std::optional(m.call().a)
                                           : std::nullopt);
  // A name 100 wide, a pad of 8 and a control of 80 ask for 196.
  const float w = offered ? *offered : name_w + 2.0F * s.pad + t;
  // The specimen is measured at the whole row's width because paint gives it that width too.
  const float h = m.child(SAMPLE_KEY, sample_leaf(), contract::run::CallRoom{contract::run::RoomKind::Width, w, 0.0F}).y;
  return {w, band + h};
}

void StyleRow::paint(PaintUi& p, Cx<StyleRow>& cx) {
  // The row places its text for either direction itself.
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight);
  const StyleRowStyle& s = cx.style();
  const bool rtl = cx.mirrored();
  const Areas a = areas(cx.rect(), s.band_height(stack_facts(p.ui().ctx()).row_height), trailing_width, rtl);

  const gui::Rect name{{a.name.min.x + s.pad, a.name.min.y}, {a.name.max.x - s.pad, a.name.max.y}};
  // Taking the pad off both sides can leave less than nothing: an area 12 wide with a pad of 8
  // gives -4, and the name is then left out.
  if (name.width() > 0.0F) {
    const auto motion = cx.motion();
    TextRun run = run_of(line->label, s.text().role);
    run.colour = s.text().ink.resolve(motion.mode, tovrin_theme::stateful::Flags{cx.state_flags()},
                                      tovrin_theme::stateful::Mix{motion.hover, motion.press, motion.on});
    run.overflow = overflow::TRUNCATE_END;
    const auto laid = d.layout(run, name.width());
    const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
    // The name starts at its area's leading edge.
    const float x = rtl ? name.max.x - std::min(laid.width(), name.width()) : name.min.x;
    // Centres the name in the band: a text 20 high between 0 and 32 starts at 6.
    d.galley(laid, {x, (name.min.y + name.max.y - h) * 0.5F});
  }

  with_trailing(*this, [&](auto c) {
    auto out = p.child_with(TRAILING_KEY, a.trailing, std::move(c));
    // The progress bar's output is of another type, so this part is compiled for the two buttons
    // only.
    if constexpr (std::is_same_v<decltype(out), ButtonResponse>) {
      // Written with or without a click, so a button pass that saw none leaves no earlier press
      // behind.
      pressed = out.clicks > 0 ? std::optional<Pressed>(Pressed{}) : std::nullopt;
    }
  });
  (void)p.child_with(SAMPLE_KEY, a.sample, sample_leaf());
}

}  // namespace tovrin_font_manager::panel::details::rows
