/*
 * Measures a list row and answers small questions about its model. Measure leaves early for
 * dividers, spacers and thumbnail-only rows; for the rest it sizes the hosted components, then the
 * height, then the width, and on a pass without a shrink report it also tells the columns how wide
 * they need to be. Text runs and widths come from the placement helpers that the paint step calls
 * too, so a change there moves both. Measured sizes are kept in the model for paint, and finish
 * moves the results out.
 */
#include "tovrin_ui_widgets/list/row.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_ui_contract/primitives/content/doc_text.hpp"
#include "tovrin_ui_contract/widget_source.hpp"
#include "list/row_place.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::list::row::ListRow);

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace row_local {

namespace pl = placement;
using tovrin_behavior::sense::Sense;

constexpr float UNLIMITED = std::numeric_limits<float>::infinity();
// Floor for the pixels per point, so that the division in measure never divides by zero.
constexpr float LEAST_PPP = 1.1920929e-7F;

// A bound that is not a number is ignored.
float at_least(float base, float bound) { return std::isnan(bound) ? base : std::max(base, bound); }

float height_of(const TextLayout& laid) { return laid.laid_out ? laid.laid_out->rect.height() : 0.0F; }

}  // namespace row_local
using namespace row_local;

// The first match wins. The pointer leads into drag_spots, so it must not be kept across a change
// to that list.
const Payload* RowModel::drag_payload(const RowDragSpot& spot) const {
  for (const auto& [s, payload] : drag_spots) {
    if (s == spot) return &payload;
  }
  return nullptr;
}

// Gathers the fields that choose a style. If the style comes to depend on another field, that
// field belongs here too, or rows that differ in it would share a key. Of the list level only its
// presence counts.
ListRowStyleKey RowModel::style_key() const {
  ListRowStyleKey k;
  k.text_size = text_size;
  k.one_line = one_line;
  k.ink_level = ink_level;
  k.lead_tone = lead_tone;
  k.icon_tone = icon_tone;
  k.ruled = ruled;
  k.striped = striped;
  k.text_style = text_style;
  k.text_rows = text_rows;
  k.has_list_level = list_level.has_value();
  k.divider = divider;
  k.card = card;
  k.card_look = card_look;
  return k;
}

// Appends the button behind the trailing items added so far. Its key is fixed, so calling this
// twice would give the row two buttons with the same key.
ListRow ListRow::row_menu() && {
  trailing::Button more;
  more.shows = IconSpec{.source = IconSource{IconSource::Named{"more"}}};
  more.key = MORE_KEY;
  more.action = true;
  more.hover_only = true;
  model.trailing.emplace_back(std::move(more));
  return std::move(*this);
}

// Spacers and bare rules react to nothing. A row with its own stop joins the focus bit to the
// click bit; other rows take clicks only.
Sense ListRow::sense() const {
  if (model.spacer || model.rule_only) return Sense{};
  if (!model.own_stop) return Sense::CLICK;
  return Sense{Sense::CLICK.bits | Sense::FOCUS.bits};
}

// The width of a status cell's action as its link shows it.
float action_width(const MeasureCx<ListRow>& m, const Label& action, const tovrin_i18n::words::Words& words) {
  return m.layout_at(placement::lead_run(action.text(words), placement::TextRole::Body), UNLIMITED).width();
}

// Measures every hosted component not measured yet in this pass; later steps reuse the sizes.
void measure_hosted(const RowModel& row, MeasureCx<ListRow>& m) {
  auto measure = [&](const Hosted& h, std::string_view key, std::size_t i) {
    // An entry without a painter stays unmeasured, which is why later steps test measured before
    // they use a size.
    if (h.measured || h.painter == nullptr) return;
    // The row arrives as const, but the size is cached in the entry itself, so the const is cast
    // away to store it.
    auto& hosted = const_cast<Hosted&>(h);
    const HostedPainter::Size size =
        hosted.painter->measure(m, PartRef{tovrin_behavior::part::PartKey(key), static_cast<std::uint64_t>(i)});
    hosted.size = size.size;
    hosted.least = size.least;
    hosted.measured = true;
  };
  for (std::size_t i = 0; i < row.trailing.size(); ++i) {
    // The names "field", "below" and "cell" with the list index are the parts paint uses for the
    // same components, so both places have to change together.
    if (const auto* f = std::get_if<trailing::Field>(&row.trailing[i])) measure(f->hosted, "field", i);
  }
  for (std::size_t i = 0; i < row.hosted.size(); ++i) measure(row.hosted[i], "below", i);
  for (std::size_t i = 0; i < row.hosted_cells.size(); ++i) measure(row.hosted_cells[i].second, "cell", i);
}

gui::Vec2 ListRow::measure(MeasureCx<ListRow>& m) const {
  RowModel& row = model;
  const ListRowStyle& s = m.style();
  const auto& env = m.env();
  const auto& words = env.words();
  pl::adopt_facts(row, env.inherited().values.find<RowFacts>(), m.id());

  // 2. A divider is its rule and the margins around it; 3. a spacer is nothing.
  if (row.divider) {
    const float ppp = env.inherited().pixels_per_point;
    // An own width is rounded to whole pixels, with one as the least. At 2 pixels per point a
    // width of 1.2 is 2.4, rounds to 2 pixels and comes to 1 point.
    const float pixels = s.divider_thickness.mode == RuleMode::Own
                             ? std::max(std::round(s.divider_thickness.width * ppp), 1.0F)
                             : 1.0F;
    return {0.0F, 2.0F * s.divider_margin + pixels / std::max(ppp, LEAST_PPP)};
  }
  if (row.spacer) return {};

  // 4. The base height.
  const float top_gap = row.top_gap ? s.top_gap_height : 0.0F;
  const float thumb_h = s.thumb_height(row.thumb_size);
  // With a thumbnail the row follows its height plus padding, but never below the least height for
  // such rows.
  float base = thumb_h > 0.0F ? std::max(thumb_h + s.thumb_pad, s.thumb_row_least) : s.row_height;
  const bool caption_line = row.caption && !row.one_line;
  if (caption_line) base = std::max(base, s.line_height + s.caption_height + s.gap);

  // 5. The width the row's cells take in their columns.
  float C = 0.0F;
  // A cell whose column is not among the row's columns adds nothing to C.
  auto add_column = [&](const ColumnKey& key) {
    if (const auto i = pl::column_index(row.columns, key)) C += row.columns[*i].second.width();
  };
  for (const auto& t : row.toggles) add_column(t.column);
  for (const auto& t : row.text_cells) add_column(t.column);
  for (const auto& t : row.status_cells) add_column(t.column);

  // 6. Hosted sizes, then the trailing widths.
  measure_hosted(row, m);
  auto text_width = [&](const pl::TextRun& run) { return m.layout_at(run, UNLIMITED).width(); };
  const pl::Widths w = pl::widths(row, words, text_width, s.small_icon);

  // 7. A thumbnails-only row is its lead zone.
  if (row.thumbs_only) return {C + pl::lead_slot_width(row, s, w.lead), top_gap + thumb_h};

  // 8. Placed without columns in the offered width.
  const float offered = m.has_width() ? m.width() : 0.0F;
  // A trial placement from zero without columns, used for the label slot and for the least and
  // natural widths. The columns' share is taken off afterwards: a slot of 300 with C at 120 wraps
  // at 180.
  const pl::Placed p = pl::place_in(row, {}, s, w, gui::Rect{{0.0F, 0.0F}, {offered, base}}, right_to_left(m.env()));
  const float wrap = m.has_width() ? std::max(0.0F, p.label_slot.width() - C) : UNLIMITED;

  // 9. The text block.
  float block = s.line_height;
  float hosted_h = 0.0F;
  // The components stand side by side, so the tallest one sets the height.
  for (const Hosted& h : row.hosted) {
    if (h.measured) hosted_h = std::max(hosted_h, h.size.y + s.gap);
  }
  if (row.progress || row.lines || !row.hosted.empty()) {
    float lines_h = 0.0F;
    if (row.lines) {
      pl::TextRun run = pl::TextRun::with_role(pl::lines_run(*row.lines, words), s.lines_role());
      run.overflow = row.lines_wrap ? overflow::MAX_ROWS : overflow::WRAP;
      run.max_rows = row.lines_wrap ? row.lines_max : 0;
      lines_h = height_of(m.layout_at(run, wrap));
    }
    block = lines_h + (caption_line ? s.caption_height : 0.0F) + s.line_height +
            (row.progress ? s.caption_height : 0.0F) + hosted_h + s.gap;
  }
  float height = std::max(base, block);

  // 10. A document label's own height.
  const std::string label = row.label.text(words);
  float document_width = 0.0F;
  // Laid out without a width limit, so the width found here is the document's full one, which the
  // natural width below reuses.
  if (row.document) {
    tovrin_ui_contract::primitives::content::DocText doc;
    tovrin_ui_contract::primitives::content::DocRun run = pl::document_run(row, label);
    doc.runs.push_back(std::move(run));
    doc.width = UNLIMITED;
    const auto laid = doc.layout(m.ui.ctx(), m.tokens(), right_to_left(m.env()));
    height = at_least(height, height_of(laid) + s.gap);
    document_width = laid.width();
  }

  // 11. Wrapping text cells in their columns.
  for (std::size_t i = 0; i < row.text_cells.size(); ++i) {
    const TextCell& cell = row.text_cells[i];
    if (!cell.wrap) continue;
    const auto c = pl::column_index(row.columns, cell.column);
    if (!c) continue;
    pl::TextRun run = pl::lead_run(cell.text.text(words), s.status_role());
    run.overflow = overflow::WRAP;
    // Paint takes the same padding off both sides of its slot; wrapping at another width here
    // could reserve the wrong number of lines.
    const float width = std::max(0.0F, row.columns[*c].second.width() - 2.0F * s.cell_pad);
    height = at_least(height, height_of(m.layout_at(run, width)) + s.cell_vpad);
  }
  // Added last, so the gap comes on top of whichever content was tallest.
  height += top_gap;

  // 13. The least width, or the natural one.
  if (m.room.report_kind == ShrinkMode::Least) return {C + p.least_width, height};
  const float room = m.has_width() ? m.width() : UNLIMITED;
  float natural = 0.0F;
  if (row.document) {
    natural = document_width;
  } else {
    natural = m.layout_at(pl::TextRun::with_role(pl::label_run(row, label), s.label_role()), room).width();
  }
  if (row.caption) {
    natural = std::max(natural, m.layout_at(pl::lead_run(row.caption->text(words), s.lines_role()), room).width());
  }
  float side_by_side = 0.0F;
  std::size_t shown = 0;
  for (const Hosted& h : row.hosted) {
    if (!h.measured) continue;
    // The gap counts only between neighbours: widths 40 and 60 with a gap of 4 need 104.
    side_by_side += h.size.x + (shown++ > 0 ? s.gap : 0.0F);
  }
  natural = std::max({natural, side_by_side, s.least_label});
  // The least label is taken out of the placement's natural width, since natural already holds the
  // real label. With 150, a least label of 40 and a label of 90 the sum is 90 + 110 = 200, before
  // indentation.
  natural += (p.natural_width - s.least_label) + pl::indentation(row, s);

  // 14. What the row's cells need of their columns.
  if (m.room.report_kind == tovrin_ui_contract::contract::run::NO_REPORT) {
    const gui::Context& ctx = m.ui.ctx();
    if (const auto span = pl::label_span(row, row.columns)) {
      float others = 0.0F;
      // A label can span several columns. What the others already provide is subtracted, and only
      // the label's own column is asked for the rest: a need of 200 with 80 in the others reports
      // 120.
      for (std::size_t j = (*span)[1]; j <= (*span)[2]; ++j) {
        if (j != (*span)[0]) others += row.columns[j].second.width();
      }
      report_cell_width(ctx, row.columns[(*span)[0]].first, std::max(0.0F, natural - others));
    }
    auto cell_text_width = [&](const Label& l) { return text_width(pl::lead_run(l.text(words), s.status_role())); };
    for (const TextCell& cell : row.text_cells) {
      if (!pl::column_index(row.columns, cell.column)) continue;
      report_cell_width(ctx, cell.column, cell_text_width(cell.text) + 2.0F * s.cell_pad);
    }
    for (const auto& [column, h] : row.hosted_cells) {
      if (!h.measured || !pl::column_index(row.columns, column)) continue;
      float width = h.size.x + 2.0F * s.cell_pad;
      // In a field column the component shares the cell with the cell's text, so the text and a
      // gap are added to its width.
      if (std::find(row.field_columns.begin(), row.field_columns.end(), column) != row.field_columns.end()) {
        const auto cell = std::find_if(row.text_cells.begin(), row.text_cells.end(),
                                       [&](const TextCell& t) { return t.column == column; });
        if (cell != row.text_cells.end()) width += cell_text_width(cell->text) + s.gap;
      }
      report_cell_width(ctx, column, width);
    }
    for (const StatusCell& cell : row.status_cells) {
      if (!pl::column_index(row.columns, cell.column)) continue;
      float width = (cell.status.shows_icon() ? s.small_icon + s.gap : 0.0F) + cell_text_width(cell.status.text) +
                    2.0F * s.cell_pad;
      if (cell.status.action) width += s.gap + action_width(m, *cell.status.action, words);
      report_cell_width(ctx, cell.column, width);
    }
  }
  return {C + natural, height};
}

// Belongs after paint, which stores the label rectangle in the model.
RowOutput ListRow::finish(Cx<ListRow>&& cx) && {
  RowOutput out{std::move(cx).response()};
  out.event = std::move(model.event);
  out.label_rect = model.label_rect;
  out.menu_at = model.menu_at;
  out.disclosure_change = model.disclosure_change;
  return out;
}

}  // namespace tovrin_ui_widgets::list::row
