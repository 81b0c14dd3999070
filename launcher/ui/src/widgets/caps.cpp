/*
 * Turns caller text into laid-out captions, headings and wordmarks, and draws them with an
 * accessibility label. Captions pass through the upper-casing step into a layout job whose
 * sections give byte ranges of the cased text, and the resulting galley is then measured, given
 * space and painted. What is drawn may be cased or cut, while what is reported to assistive
 * technology stays the caller's whole text. The jobs for captions are kept per thread and must be
 * reset before each use. Wordmarks skip the casing and build a new job each time.
 */
#include "widgets/caps.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <tovrin_utf8/decode.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float HUD_SIZE = 11.0F;
constexpr float HUD_LETTER_SPACING = 1.65F;
constexpr std::string_view SUITE_WORD = "Tovrin";

// Appends to what `out` already holds. The root locale keeps the result independent of the system
// language: "i" becomes "I" even on a Turkish system.
void append_upper(std::string& out, std::string_view run) {
  if (run.empty()) return;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<std::int32_t>(run.size())));
  u.toUpper(icu::Locale::getRoot());
  u.toUTF8String(out);
}

gui::TextFormat caps_format(std::string_view family, gui::Color32 color, float size, float letter_spacing) {
  gui::TextFormat f;
  f.font_id = {size, theme::family(family)};
  f.extra_letter_spacing = letter_spacing;
  f.color = color;
  return f;
}

// A kept job emptied for the next caption, its room kept.
void caps_job_reset(gui::LayoutJob& job) {
  std::string text = std::move(job.text);
  auto sections = std::move(job.sections);
  // A fresh job drops the wrap settings of the last caption, which would otherwise cut the next
  // one; the moved-out buffers are then cleared, not freed, and put back.
  job = gui::LayoutJob{};
  text.clear();
  sections.clear();
  job.text = std::move(text);
  job.sections = std::move(sections);
}

// Painted at the rectangle's left edge, centred vertically.
void paint_left_centred(gui::Ui& ui, gui::Rect rect, const std::shared_ptr<const gui::Galley>& galley, gui::Color32 color) {
  if (!ui.is_visible()) return;
  ui.painter().galley({rect.min.x, rect.center().y - galley->rect.height() * 0.5F}, galley, color);
}

}  // namespace

void upper_into(std::string& out, std::string_view text) {
  // ASCII has no special casings: letters map one to one, without a trip through UTF-16.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (const char c : text) out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c);
    return;
  }
  // Read once, so one text is cased by one rule even if another thread sets the flag meanwhile.
  const bool georgian_caps = GEORGIAN_CAPS.load(std::memory_order_relaxed);
  std::size_t run = 0;  // start of the text not yet copied or cased
  for (std::size_t at = 0; at < text.size();) {
    const auto d = tovrin_utf8::decode(text, at);
    // With the flag off, "aბc" goes out as "A", then the three bytes of "ბ" untouched, then "C"
    // from the last call below. With the flag on nothing is split off, and that last call cases
    // the whole text. Bytes that don't decode stay in the run.
    if (!georgian_caps && d.ok && d.value >= 0x10D0 && d.value <= 0x10FF) {
      append_upper(out, text.substr(run, at - run));
      out.append(text.substr(at, d.length));
      run = at + d.length;
    }
    at += d.length;
  }
  append_upper(out, text.substr(run));
}

std::string upper(std::string_view text) {
  std::string out;
  // Only a first guess: casing can change the byte length, and the string grows if it must.
  out.reserve(text.size());
  upper_into(out, text);
  return out;
}

std::shared_ptr<const gui::Galley> caps(const gui::Context& ctx, std::string_view text, std::string_view family,
                                        gui::Color32 color, float size, float letter_spacing) {
  // Kept between calls, so a caption laid out every frame takes no new memory for its job.
  thread_local gui::LayoutJob job;
  caps_job_reset(job);
  upper_into(job.text, text);
  // Has to follow the casing, because the section's end is an offset in the cased text, which may
  // differ in length from `text`.
  job.sections.push_back({0.0F, 0, job.text.size(), caps_format(family, color, size, letter_spacing)});
  return gui::layout(ctx, job);
}

gui::Response hud(gui::Ui& ui, std::string_view text, gui::Color32 color) {
  auto galley = caps(ui.ctx(), text, theme::MONO, color, HUD_SIZE, HUD_LETTER_SPACING);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  paint_left_centred(ui, rect, galley, color);
  support::report_label(response, text);
  return response;
}

gui::Response hud_elided_spans(gui::Ui& ui, std::span<const HudSpan> spans, float max_width) {
  thread_local gui::LayoutJob job;
  thread_local std::string full;
  caps_job_reset(job);
  full.clear();
  for (const auto& span : spans) {
    // Offsets count cased bytes: spans "abc" and "de" get the sections 0 to 3 and 3 to 5.
    const std::size_t from = job.text.size();
    upper_into(job.text, span.text);
    job.sections.push_back(
        {0.0F, from, job.text.size(), caps_format(theme::MONO, span.color, HUD_SIZE, HUD_LETTER_SPACING)});
    // Joined without a separator, just like the drawn row, so any space between spans must be in
    // their texts.
    full += span.text;
  }
  const float room = ui.available_width();
  // A maximum of 200 with 150 left gives 150. An unknown (NaN) room leaves the maximum alone; a
  // NaN maximum or a negative width fails the test below and becomes 0.
  float width = std::isnan(room) ? max_width : std::min(max_width, room);
  if (!(width >= 0.0F)) width = 0.0F;
  job.wrap.max_width = width;
  job.wrap.max_rows = 1;
  // Lets the cut fall inside a word, so the row fills its width before the ellipsis.
  job.wrap.break_anywhere = true;
  job.wrap.overflow_character = U'\u2026';
  auto galley = gui::layout(ui.ctx(), job);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  paint_left_centred(ui, rect, galley, gui::PLACEHOLDER_COLOR);
  support::report_label(response, full);
  if (galley->elided) gui::on_hover_text(response, full);
  return response;
}

void eyebrow(gui::Ui& ui, std::string_view number, std::string_view label) {
  const gui::Layout row = ui.layout().prefer_right_to_left() ? gui::Layout::right_to_left(gui::Align::Center)
                                                             : gui::Layout::left_to_right(gui::Align::Center);
  const gui::Vec2 size{ui.available_rect_before_wrap().width(), ui.spacing().interact_size.y};
  ui.allocate_ui_with_layout(size, row, [&](gui::Ui& inner) {
    // The row claims the full width even when its text is shorter.
    inner.set_min_width(size.x);
    inner.set_min_height(size.y);
    // The pieces must touch: the gaps around the slash come from the spaces in " / ".
    inner.spacing_mut().item_spacing.x = 0.0F;
    const theme::Palette p = theme::palette(inner.ctx());
    // Drawn in three pieces, heard as one heading: a screen reader reads "01 / Features" once.
    gui::Rect whole = gui::Rect::nothing();
    // Placed in the row's direction, so in a right-to-left area the number is rightmost and the
    // label leftmost.
    for (const auto& [text, color] : {std::pair{number, p.ink_faint}, std::pair{std::string_view(" / "), p.ink_faint},
                                      std::pair{label, p.ink_muted}}) {
      const auto galley = caps(inner.ctx(), text, theme::MONO, color, HUD_SIZE, HUD_LETTER_SPACING);
      // Takes space without reporting anything, so the single heading below is the only thing
      // announced.
      const gui::Rect rect = inner.allocate_space(galley->rect.size()).second;
      paint_left_centred(inner, rect, galley, color);
      whole = whole.union_with(rect);
    }
    thread_local std::string heard;
    heard.assign(number).append(" / ").append(label);
    support::report(inner.interact(whole, inner.id().with(std::string_view("eyebrow")), gui::Sense::hover()),
                    gui::access::Role::Heading, heard);
  });
}

gui::RichText heading(std::string text, gui::Color32 color, float size) {
  return gui::RichText(std::move(text))
      .with_family(theme::family(theme::DISPLAY))
      .with_size(size)
      .with_color(color)
      .with_letter_spacing(-0.02F * size);
}

namespace {

// The wordmark's job: the name in the display face, a trailing "Tovrin" in `tail_color`.
gui::LayoutJob wordmark_job(const palevo_launcher_core::catalog::TovrinApp& app, gui::Color32 ink,
                            gui::Color32 tail_color, float size) {
  std::string_view lead = app.name;
  std::string_view tail;
  // "Notes Tovrin" splits into "Notes " and "Tovrin", the space staying with the lead. A name that
  // is only "Tovrin" has an empty lead, and a name without that exact ending is all lead; empty
  // parts add no section.
  if (lead.ends_with(SUITE_WORD)) {
    tail = lead.substr(lead.size() - SUITE_WORD.size());
    lead.remove_suffix(SUITE_WORD.size());
  }
  gui::LayoutJob job;
  const float spacing = -0.03F * size;
  if (!lead.empty()) job.append(lead, 0.0F, caps_format(theme::DISPLAY, ink, size, spacing));
  if (!tail.empty()) job.append(tail, 0.0F, caps_format(theme::DISPLAY, tail_color, size, spacing));
  return job;
}

}  // namespace

float wordmark_width(const gui::Context& ctx, const palevo_launcher_core::catalog::TovrinApp& app, float size) {
  // Uses the same job as wordmark_in, so both agree on the width; colours don't affect it and are
  // left at their defaults.
  return gui::layout(ctx, wordmark_job(app, {}, {}, size))->rect.width();
}

void wordmark_in(gui::Ui& ui, const palevo_launcher_core::catalog::TovrinApp& app, bool accent, float size, bool cut) {
  const theme::Palette p = theme::palette(ui.ctx());
  gui::Color32 tail_color = p.ink_muted;
  if (accent) {
    const auto ink = p.dark ? app.ink_dark : app.ink_light;
    tail_color = {ink.r, ink.g, ink.b, 255};
  }
  gui::LayoutJob job = wordmark_job(app, p.ink_strong, tail_color, size);
  if (!cut) {
    support::report_label(ui.add(gui::Label(std::move(job))), app.name);
    return;
  }
  // A negative room, or a NaN one given this argument order, becomes 0.
  job.wrap.max_width = std::max(0.0F, ui.available_width());
  job.wrap.max_rows = 1;
  const auto galley = gui::layout(ui.ctx(), job);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  if (ui.is_visible()) ui.painter().galley(rect.min, galley, p.ink_strong);
  // Heard whole where the row cuts it.
  support::report_label(response, app.name);
  if (galley->elided) support::tooltip(response, app.name);
}

}  // namespace palevo_launcher_ui::widgets
