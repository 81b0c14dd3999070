/*
 * Draws a row of choice cells, with optional counts, and reports whether a click changed the
 * value. The row object supplies labels, counts and the current cell, and takes the choice;
 * nothing is kept here between frames. Each cell is measured, placed, painted and checked for a
 * click in one pass, and its rectangle is remembered. Outlines come after that pass, so they lie
 * on top of the cell fills.
 */
#include "widgets/choice.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include <absl/container/inlined_vector.h>

#include <gui/text.hpp>
#include <gui/ui.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"
#include "widgets/caps.hpp"

namespace palevo_launcher_ui::widgets::choice_detail {

namespace {

constexpr float CELL_HEIGHT = 34.0F;
constexpr float CELL_PADDING = 12.0F;  // each side of the text
constexpr float COUNT_GAP = 8.0F;
constexpr float CELL_TEXT_SIZE = 11.0F;
constexpr float CELL_LETTER_SPACING = 1.65F;
constexpr float SELECTED_COUNT_FACTOR = 0.6F;
// A row's cells are held in place up to this many, so a row drawn every frame allocates nothing.
constexpr std::size_t CELLS_IN_PLACE = 8;

struct Digits {
  // Room for the 20 digits of the largest 64-bit number. There is no terminator, so `size` marks
  // the end, and view() is valid only as long as this object.
  char text[24];
  std::size_t size;
  std::string_view view() const { return {text, size}; }
};

Digits digits_of(std::uint64_t n) {
  Digits d{};
  d.size = static_cast<std::size_t>(std::to_chars(d.text, d.text + sizeof d.text, n).ptr - d.text);
  return d;
}

}  // namespace

bool cells_apart(gui::Ui& ui, CellRow& row, float gap) {
  const std::size_t n = row.size();
  if (n == 0) return false;
  // Written as a negation so that a NaN gap counts as none, like zero or a negative one.
  const bool shared_outline = !(gap > 0.0F);
  bool changed = false;
  ui.scope([&](gui::Ui& s) {
    s.spacing_mut().item_spacing.x = std::isnan(gap) ? 0.0F : gap;
    const theme::Palette p = theme::palette(s.ctx());
    const bool rtl = s.layout().prefer_right_to_left();
    absl::InlinedVector<gui::Rect, CELLS_IN_PLACE> placed;
    placed.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      // Reversed in a right-to-left area, so the cells still read left to right.
      const std::size_t i = rtl ? n - 1 - k : k;
      const bool selected = row.is_current(i);
      const auto label = caps(s.ctx(), row.label(i), theme::MONO, p.ink, CELL_TEXT_SIZE, CELL_LETTER_SPACING);
      const auto& count = row.count(i);
      std::shared_ptr<const gui::Galley> number;
      // Declared outside the branch because the accessible name reads the digits again after
      // painting.
      Digits digits{};
      gui::Color32 count_color = p.ink_faint;
      // A label 40 wide makes a cell of 64; a count 14 wide adds itself and the gap, for 86.
      float width = label->rect.width() + 2.0F * CELL_PADDING;
      if (count) {
        if (selected) {
          count_color = support::times(p.on_solid, SELECTED_COUNT_FACTOR);
        } else if (count->color && count->number != 0) {
          count_color = *count->color;
        }
        digits = digits_of(count->number);
        number = caps(s.ctx(), digits.view(), theme::MONO, count_color, CELL_TEXT_SIZE, CELL_LETTER_SPACING);
        width += number->rect.width() + COUNT_GAP;
      }
      auto [rect, response] = s.allocate_exact_size({width, CELL_HEIGHT}, gui::Sense::click());

      if (s.is_visible()) {
        gui::Color32 text = p.ink_muted;
        if (selected) {
          s.painter().rect_filled(rect, {}, p.solid);
          text = p.on_solid;
        } else if (response.hovered()) {
          s.painter().rect_filled(rect, {}, p.well);
          text = p.ink_strong;
        }
        const float middle = rect.center().y;
        const float x = rect.min.x + CELL_PADDING;
        s.painter().galley_with_override_text_color({x, middle - label->rect.height() * 0.5F}, label, text);
        if (number) {
          const gui::Pos2 at{x + label->rect.width() + COUNT_GAP, middle - number->rect.height() * 0.5F};
          s.painter().galley(at, number, count_color);
        }
      }

      if (count) {
        std::string name(row.label(i));
        name += ' ';
        name += digits.view();
        support::report_button(response, name, selected);
      } else {
        support::report_button(response, row.label(i), selected);
      }
      support::tooltip(response, row.hover(i));
      response.on_hover_cursor(gui::CursorIcon::PointingHand);

      // Later cells of this frame see the new value.
      if (response.clicked() && row.choose(i)) changed = true;
      placed.push_back(rect);
    }

    if (!s.is_visible()) return;
    const gui::Stroke outline{1.0F, p.line};
    if (!shared_outline) {
      for (const auto& r : placed) s.painter().rect_stroke(r, {}, outline, gui::StrokeKind::Inside);
      return;
    }
    // `placed` is in drawing order, so the first cell is the rightmost one in a right-to-left
    // area; the minima and maxima give the same box either way.
    const gui::Rect first = placed.front();
    const gui::Rect last = placed.back();
    const gui::Rect box{{std::min(first.min.x, last.min.x), std::min(first.min.y, last.min.y)},
                        {std::max(first.max.x, last.max.x), std::max(first.max.y, last.max.y)}};
    s.painter().rect_stroke(box, {}, outline, gui::StrokeKind::Inside);
    for (std::size_t k = 1; k < placed.size(); ++k) {
      // The divider lies on the edge shared with the cell placed before: with cells at 0 to 64 and
      // 64 to 128, x is 64 in both directions.
      const float x = rtl ? placed[k].max.x : placed[k].min.x;
      s.painter().line_segment({x, first.min.y}, {x, first.max.y}, outline);
    }
  });
  return changed;
}

}  // namespace palevo_launcher_ui::widgets::choice_detail
