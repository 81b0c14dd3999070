/*
 * Turns a row model, a style and measured widths into the rectangles of one list row, and builds
 * the text runs for its parts. widths gives each trailing item a natural and a least width; place
 * takes that result, lowers the top if asked and hands over to place_in. place_in works left to
 * right in a fixed order, because each step uses sums from earlier ones: label area, lead side,
 * trailing items, indentation, label slot. Right-to-left rows are mirrored on the way in and again
 * on the way out. No state is kept between calls.
 */
#include "list/row_place.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::row::placement {

using namespace tovrin_ui_contract::widget;

namespace row_place_local {

using overflow::TRUNCATE_END;
using overflow::WRAP;

bool contains(std::span<const ColumnKey> keys, const ColumnKey& k) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

bool toggle_column(const RowModel& row, const ColumnKey& k) {
  return std::any_of(row.toggles.begin(), row.toggles.end(), [&](const ToggleCell& t) { return t.column == k; });
}

// A column is claimed once a spill entry, toggle, text cell or status cell names it. label_column
// looks for the first column where this is false, so a new kind of cell has to be added here or
// the label could land on top of it.
bool claimed(const RowModel& row, const ColumnKey& k) {
  return contains(row.spill_columns, k) || toggle_column(row, k) ||
         std::any_of(row.text_cells.begin(), row.text_cells.end(), [&](const TextCell& c) { return c.column == k; }) ||
         std::any_of(row.status_cells.begin(), row.status_cells.end(),
                     [&](const StatusCell& c) { return c.column == k; });
}

// Room left over is often computed as a difference that can go negative; this turns such a result
// into an empty width.
float clamp0(float v) { return std::max(v, 0.0F); }

using ColumnList = absl::InlinedVector<std::pair<ColumnKey, gui::Rect>, 8>;

// One text piece of a label, resolved.
Span piece(std::string text) { return Span::owned(std::move(text)); }

// The style marks of the document variant byte: italic, underline, strike, bold.
void merge_variant(Span& sp, std::uint8_t variant) {
  // Marks are only added, never cleared, so a span that is already italic stays so when its bit is
  // 0. A variant of 0x5 adds italic and strike.
  sp.italic = sp.italic || (variant & 0x1U) != 0;
  sp.underline = sp.underline || (variant & 0x2U) != 0;
  sp.strike = sp.strike || (variant & 0x4U) != 0;
  sp.bold = sp.bold || (variant & 0x8U) != 0;
}

}  // namespace row_place_local
using namespace row_place_local;

// With duplicate keys the first match wins. Callers skip a cell whose column is absent instead of
// treating it as an error.
std::optional<std::size_t> column_index(Columns columns, const ColumnKey& key) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].first == key) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> label_column(const RowModel& row, Columns columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!claimed(row, columns[i].first)) return i;
  }
  return std::nullopt;
}

// Returns the label's own column, then the first and last column its area covers. The area grows
// from the label over directly neighbouring spill columns and stops at the first column of another
// kind. With columns spill, label, spill, toggle the result is {1, 0, 2}, or {1, 1, 2} when
// no_back_span is set.
std::optional<std::array<std::size_t, 3>> label_span(const RowModel& row, Columns columns) {
  const auto at = label_column(row, columns);
  if (!at) return std::nullopt;
  auto spills = [&](std::size_t j) {
    const ColumnKey& k = columns[j].first;
    // A toggle column ends the spread even if it is also listed as spill, so the label area does
    // not run over the toggle.
    return contains(row.spill_columns, k) && !toggle_column(row, k);
  };
  std::size_t first = *at;
  std::size_t last = *at;
  if (!row.no_back_span) {
    while (first > 0 && spills(first - 1)) --first;
  }
  while (last + 1 < columns.size() && spills(last + 1)) ++last;
  return std::array<std::size_t, 3>{*at, first, last};
}

// Pushes exactly one entry per trailing item, in row order, because place_in pairs the two lists
// by index.
Widths widths(const RowModel& row, const Words& words, TextWidth text_width, float default_width) {
  Widths out;
  for (const Trailing& t : row.trailing) {
    TrailingWidth w;
    if (const auto* text = std::get_if<trailing::Text>(&t)) {
      w.natural = text_width(lead_run(text->text.text(words), text->role));
    } else if (const auto* button = std::get_if<trailing::Button>(&t)) {
      w.optional = button->optional;
      if (const auto* label = std::get_if<Label>(&button->shows)) {
        w.natural = text_width(lead_run(label->text(words), TextRole::Body));
      } else {
        w.natural = default_width;
      }
    } else if (std::holds_alternative<trailing::Icon>(t)) {
      w.natural = default_width;
    } else if (const auto* field = std::get_if<trailing::Field>(&t)) {
      // A measured field is the one kind of item whose least width may lie below its natural
      // width, so it alone can shrink later. An unmeasured field keeps the default width of
      // TrailingWidth.
      if (field->hosted.measured) {
        w.natural = field->hosted.size.x;
        // Capping least at natural keeps the difference of the two from going negative, which the
        // proportional shrinking in place_in divides by in sum.
        w.least = std::min(field->hosted.least, w.natural);
        out.trailing.push_back(w);
        continue;
      }
    }
    w.least = w.natural;
    out.trailing.push_back(w);
  }
  if (row.lead_text) {
    out.lead.has_text = true;
    out.lead.sample = text_width(lead_run(row.lead_text->second.text(words), row.lead_role));
  }
  return out;
}

// Thumbnails take precedence over lead text, and lead text over an icon or painted lead. The order
// must agree with the way place_in fills the slot.
float lead_slot_width(const RowModel& row, const ListRowStyle& s, const LeadWidth& lead) {
  const float h = s.thumb_height(row.thumb_size);
  if (row.thumb_paint && h > 0.0F) {
    const float w = h * row.thumb_aspect;
    float total = w;
    // Each further thumbnail is preceded by a badge of small_icon width if linked, else by a gap.
    // With thumbnails 60 wide, an icon of 16 and a gap of 8, one linked and one plain extra give
    // 60 + 76 + 68 = 204. Step 15 of place_in walks the same distances.
    for (const Thumb& t : row.thumbs) total += (t.link ? s.small_icon : s.gap) + w;
    return total;
  }
  if (row.lead_text) return lead.sample;
  if (row.lead_icon || row.lead_paint) return s.small_icon;
  return 0.0F;
}

float indentation(const RowModel& row, const ListRowStyle& s) {
  // A row with a list level is indented by shifting columns in step 2 of place_in, so adding depth
  // here would indent it twice.
  if (row.list_level || !row.depth) return 0.0F;
  const auto n = static_cast<float>(*row.depth);
  // A nested row without a disclosure gets one icon width extra, in place of the disclosure slot
  // it lacks. At depth 2 with an indent of 12 and an icon of 16, an unclipped row gets 24 + 16 =
  // 40.
  const float k = !row.disclosure && *row.depth > 0 ? 1.0F : 0.0F;
  const float e = row.clipped ? 1.0F : 0.0F;
  return s.indent * (n + e) + s.small_icon * k;
}

Placed place(const RowModel& row, const ListRowStyle& s, const Widths& w, gui::Rect rect, bool rtl) {
  if (!row.top_gap) return place_in(row, row.columns, s, w, rect, rtl);
  // The top moves down, never below the bottom; a bottom that is no number lets it move all the way.
  auto lowered = [&](gui::Rect r) {
    const float top = r.min.y + s.top_gap_height;
    r.min.y = std::isnan(r.max.y) ? top : std::min(top, r.max.y);
    return r;
  };
  // The columns are copied so that the row model stays untouched; the copy lives until place_in
  // returns, which only views it.
  ColumnList columns(row.columns.begin(), row.columns.end());
  for (auto& c : columns) c.second = lowered(c.second);
  return place_in(row, columns, s, w, lowered(rect), rtl);
}

Placed place_in(const RowModel& row, Columns given, const ListRowStyle& s, const Widths& w, gui::Rect rect,
                bool rtl) {
  Placed p;
  const float L = rect.min.x;
  const float R = rect.max.x;
  const float top = rect.min.y;
  const float bottom = rect.max.y;
  // Slots take their height from the row rectangle; the column rectangles contribute only their
  // horizontal edges.
  auto full = [&](float a, float b) { return gui::Rect{{a, top}, {b, bottom}}; };

  // Everything is worked out left to right; a right-to-left row reads its columns mirrored first.
  ColumnList as_given(given.begin(), given.end());
  if (rtl) {
    for (auto& c : as_given) c.second = mirrored(c.second, L, R);
  }
  // Two copies are kept because step 2 moves columns, while the column lines are still drawn at
  // the edges as given.
  ColumnList columns = as_given;

  // 1. A thumbnails-only row keeps no paddings and no least label.
  const float start_pad = row.thumbs_only ? 0.0F : s.start_pad;
  const float end_pad = row.thumbs_only ? 0.0F : s.end_pad;
  const float least_label = row.thumbs_only ? 0.0F : s.least_label;

  // 2. A tree level moves the spill and toggle columns after the indentation of the first other one.
  if (row.list_level && !columns.empty()) {
    const float n = static_cast<float>(*row.list_level);
    std::optional<std::size_t> indented;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!contains(row.spill_columns, columns[i].first) && !toggle_column(row, columns[i].first)) {
        indented = i;
        break;
      }
    }
    if (indented) {
      // The moved columns are laid side by side from the indented edge, and the indented column
      // starts after them. At level 2 with an indent of 10, a 20 wide toggle and a column from 0
      // to 200, the toggle takes 20 to 40 and the column becomes 40 to 200.
      float x = columns[*indented].second.min.x + n * s.indent;
      for (auto& c : columns) {
        if (contains(row.spill_columns, c.first) || toggle_column(row, c.first)) {
          const float width = c.second.width();
          c.second.min.x = x;
          c.second.max.x = x + width;
          x += width;
        }
      }
      gui::Rect& r = columns[*indented].second;
      // Deep levels can push x past the column's right edge; the cap leaves an empty column then,
      // not an inverted one.
      r.min.x = std::min(x, r.max.x);
    }
  }

  // 3. The label area.
  const auto span = label_span(row, columns);
  float area_left = L;
  float area_right = R;
  if (span) {
    // The infinities are replaced in the first pass, since a span covers at least the label's own
    // column. Taking the minimum and maximum also copes with columns not stored in left-to-right
    // order.
    area_left = std::numeric_limits<float>::infinity();
    area_right = -std::numeric_limits<float>::infinity();
    for (std::size_t j = (*span)[1]; j <= (*span)[2]; ++j) {
      area_left = std::min(area_left, columns[j].second.min.x);
      area_right = std::max(area_right, columns[j].second.max.x);
    }
  } else if (!columns.empty()) {
    // With every column claimed, the area is what remains to the right of the furthest column
    // edge. Without columns it is the whole row.
    float edge = L;
    for (const auto& c : columns) edge = std::max(edge, c.second.max.x);
    area_left = edge;
  }
  p.label_area = full(area_left, area_right);

  // 4. Cells in their columns, and the lines after toggle columns before the label's.
  const std::optional<std::size_t> label_at = span ? std::optional<std::size_t>((*span)[0]) : std::nullopt;
  for (std::size_t i = 0; i < row.toggles.size(); ++i) {
    const auto c = column_index(columns, row.toggles[i].column);
    if (!c) continue;
    // The slot carries the index of the toggle in the row, as skipped toggles make positions in
    // the two lists differ.
    p.toggle_slots.emplace_back(i, full(columns[*c].second.min.x, columns[*c].second.max.x));
    // Without a label column, every toggle column that is found gets a line.
    if (!label_at || *c < *label_at) p.column_lines.push_back(as_given[*c].second.max.x);
  }
  for (std::size_t i = 0; i < row.text_cells.size(); ++i) {
    if (const auto c = column_index(columns, row.text_cells[i].column)) {
      p.text_cell_slots.push_back(CellSlot{i, *c, full(columns[*c].second.min.x, columns[*c].second.max.x)});
    }
  }
  for (std::size_t i = 0; i < row.status_cells.size(); ++i) {
    if (const auto c = column_index(columns, row.status_cells[i].column)) {
      p.status_cell_slots.push_back(CellSlot{i, *c, full(columns[*c].second.min.x, columns[*c].second.max.x)});
    }
  }

  // 5. The lead side's fixed widths.
  const bool reserved = !row.disclosure && row.reserve_disclosure && row.depth && *row.depth == 0 && !row.list_level;
  // A reserved disclosure takes up width but gets no slot. It applies at depth 0 only; deeper rows
  // receive the same icon width from indentation, so the two never add up.
  const float d = row.disclosure || reserved ? s.small_icon : 0.0F;
  const float a = row.clipped ? s.small_icon : 0.0F;
  const float c = row.checked ? s.small_icon + s.gap : 0.0F;
  const float F = d + a + c;

  // 6. The lead slot.
  const float h = s.thumb_height(row.thumb_size);
  const bool has_thumbs = row.thumb_paint && h > 0.0F;
  const bool has_lead = has_thumbs || row.lead_text || row.lead_icon || row.lead_paint;
  const float lead_width = lead_slot_width(row, s, w.lead);
  const float G = has_lead ? lead_width + s.gap : 0.0F;

  // 7. Indentation and 8. the room of the trailing side.
  const float I = indentation(row, s);
  // A is the room from the area's left edge to the end padding, and it can be negative in a very
  // narrow area.
  const float A = clamp0(area_right - area_left) - end_pad;

  // 9. Which trailing items are shown: every fixed one, optional ones while the label keeps its least.
  const std::size_t count = std::min(row.trailing.size(), w.trailing.size());
  // Sized to the row's items, not to count, so callers can index it by item even if fewer widths
  // were passed.
  p.trailing_slots.resize(row.trailing.size());
  float used = 0.0F;
  for (std::size_t j = 0; j < count; ++j) {
    // Fixed items are booked first, and at their least width, so an optional item earlier in the
    // list cannot take room they need.
    if (!w.trailing[j].optional) {
      p.trailing_slots[j].shown = true;
      used += w.trailing[j].least + s.gap;
    }
  }
  for (std::size_t j = 0; j < count; ++j) {
    if (!w.trailing[j].optional) continue;
    // Optional items are tested at natural width, in order, and a narrow one may still fit after a
    // wide one failed. With A 200, lead side 40, least label 60, used 50 and gap 8, an item of 40
    // leaves 62 and is shown; a next one of 10 would leave 44 and is not.
    if (A - (used + w.trailing[j].natural + s.gap) - (start_pad + I + F + G) >= least_label) {
      p.trailing_slots[j].shown = true;
      used += w.trailing[j].natural + s.gap;
    }
  }

  // 10. Shrinking the shown items and the indentation in proportion.
  absl::InlinedVector<std::pair<float, float>, 6> pairs;
  std::size_t shown = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (!p.trailing_slots[j].shown) continue;
    pairs.emplace_back(w.trailing[j].natural, w.trailing[j].least);
    ++shown;
  }
  // The indentation shrinks along with the items, down to nothing. It must stay last, as
  // shrunk.back() and the loop bound after it rely on that.
  pairs.emplace_back(I, 0.0F);
  const float fixed = least_label + start_pad + F + G + static_cast<float>(shown) * s.gap;
  float natural_sum = 0.0F;
  float spread = 0.0F;
  for (const auto& [n, l] : pairs) {
    natural_sum += n;
    spread += n - l;
  }
  // O is how far the natural widths exceed the room; zero or less means everything fits.
  const float O = fixed + natural_sum - A;
  absl::InlinedVector<float, 6> shrunk;
  for (const auto& [n, l] : pairs) {
    // If even full shrinking cannot absorb the excess, the natural widths are kept; the half unit
    // tolerates rounding. Otherwise each gives up its share: with O 10, an item of 50 with least
    // 30 and an indentation of 20, the spread is 40, giving 45 and 15.
    if (O <= 0.0F || spread <= 0.0F || O >= spread + 0.5F) {
      shrunk.push_back(n);
    } else {
      shrunk.push_back(n - (n - l) * std::min(O / spread, 1.0F));
    }
  }
  const float shrunk_indent = shrunk.back();
  float T = static_cast<float>(shown) * s.gap;
  for (std::size_t k = 0; k + 1 < shrunk.size(); ++k) T += shrunk[k];

  // 11. Overflow pushes the trailing items past the end rather than onto the label.
  const float B = !label_at ? clamp0(start_pad + F + G + least_label - (A - T)) : 0.0F;

  // 12. Trailing slots from the trailing end inwards.
  float run = 0.0F;
  // k counts shown items only, matching the order in which pairs was filled, while j counts all of
  // them.
  std::size_t k = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (!p.trailing_slots[j].shown) continue;
    const float width = clamp0(shrunk[k++]);
    // The first shown item ends up nearest the trailing end. B is nonzero only without a label
    // column: with A 100, T 80 and 64 needed for padding, lead side and least label, the items
    // move out by 44. In a label column the label gives way instead.
    const float right = area_left + A - run + B;
    p.trailing_slots[j].rect = full(right - width, right);
    run += width + s.gap;
  }

  // 13. The indentation that fits.
  const float I2 = std::min(shrunk_indent, clamp0(A - T + B - start_pad - F - G - least_label));

  // 14. The lead side.
  const float x0 = area_left + start_pad + I2 + (row.lead_first ? G : 0.0F);
  if (row.disclosure) p.disclosure_slot = full(x0, x0 + d);
  if (row.clipped) p.clip_slot = full(x0 + d, x0 + d + s.small_icon);
  if (row.checked) p.check_slot = full(x0 + d + a, x0 + d + a + s.small_icon);
  // lead_first swaps the lead slot with the disclosure, clip and check group. Both orders take F +
  // G in total, so the label starts at the same place.
  const float lead_start = area_left + start_pad + I2 + (row.lead_first ? 0.0F : F);

  // 15. The lead slot's contents.
  if (has_thumbs) {
    const float tw = h * row.thumb_aspect;
    const float mid = (top + bottom) / 2.0F;
    // Thumbnails are centred vertically on the row and keep their own height, whereas badges span
    // the full height.
    auto thumb = [&](float x) { return gui::Rect{{x, mid - h / 2.0F}, {x + tw, mid + h / 2.0F}}; };
    p.thumb_slot = thumb(lead_start);
    float x = lead_start + tw;
    for (const Thumb& t : row.thumbs) {
      ThumbSlot slot;
      if (t.link) {
        slot.badge = full(x, x + s.small_icon);
        x += s.small_icon;
      } else {
        x += s.gap;
      }
      slot.rect = thumb(x);
      x += tw;
      p.thumb_slots.push_back(slot);
    }
  } else if (has_lead) {
    p.lead_slot = full(lead_start, lead_start + lead_width);
  }

  // 16. The label slot.
  const float Q = start_pad + I2 + F + G;
  if (row.document && row.document->centred) {
    const float area_width = area_right - area_left;
    // The same margin is used on both sides, the larger of the lead side and the trailing side.
    // With an area of 300, Q 40 and trailing items starting at 200, M is 100 and the label takes
    // 100 to 200.
    const float M = std::max(Q, area_width - (A - T + B));
    p.label_slot = full(area_left + M, area_left + M + clamp0(area_width - 2.0F * M));
  } else {
    p.label_slot = full(area_left + Q, area_left + Q + clamp0(A - T + B - Q));
  }

  // 17. Widths for measuring.
  const float around = clamp0(area_left - L) + clamp0(R - area_right);
  // These widths ignore which items were shown above, so the measured size does not depend on the
  // current optional choice. The least width leaves optional items out, the natural width counts
  // all; neither includes the indentation.
  float fixed_least = 0.0F;
  float all_natural = 0.0F;
  for (std::size_t j = 0; j < count; ++j) {
    if (!w.trailing[j].optional) fixed_least += w.trailing[j].least + s.gap;
    all_natural += w.trailing[j].natural + s.gap;
  }
  const float base = around + start_pad + F + G + least_label + end_pad;
  p.least_width = clamp0(base + fixed_least);
  p.natural_width = clamp0(base + all_natural);

  if (rtl) {
    // Everything placed above has to be mirrored here, so a new kind of slot needs its own line in
    // this block.
    auto m = [&](gui::Rect r) { return mirrored(r, L, R); };
    for (auto& [i, r] : p.toggle_slots) r = m(r);
    for (auto& c : p.text_cell_slots) c.rect = m(c.rect);
    for (auto& c : p.status_cell_slots) c.rect = m(c.rect);
    for (float& x : p.column_lines) x = L + R - x;
    for (auto& t : p.thumb_slots) {
      t.rect = m(t.rect);
      if (t.badge) t.badge = m(*t.badge);
    }
    for (auto& t : p.trailing_slots) {
      if (t.shown) t.rect = m(t.rect);
    }
    p.label_area = m(p.label_area);
    p.label_slot = m(p.label_slot);
    for (auto* o : {&p.disclosure_slot, &p.clip_slot, &p.check_slot, &p.lead_slot, &p.thumb_slot}) {
      if (*o) *o = m(**o);
    }
  }
  return p;
}

// The index must be valid for cells. Icon and action get their room before the text, so the text
// is shortened first. In a cell 100 wide with padding 4, gap 4, icon 16 and action 30, a text of
// 60 is cut to 38 and the action ends exactly at the padding.
StatusSlots status_slots(std::span<const StatusCell> cells, std::size_t index, gui::Rect cell, const ListRowStyle& s,
                         bool rtl, TextRole role, const Words& words, const StatusMeasurer& measurer) {
  const CellStatus& status = cells[index].status;
  const float left = cell.min.x + s.cell_pad;
  const float W = clamp0(cell.max.x - cell.min.x - 2.0F * s.cell_pad);
  auto span = [&](float a, float b) { return gui::Rect{{a, cell.min.y}, {b, cell.max.y}}; };
  StatusSlots out;
  float used = 0.0F;
  if (status.shows_icon()) {
    const float icon = std::min(s.small_icon, W);
    out.icon = span(left, left + icon);
    used = std::min(icon + s.gap, W);
  }
  float action = 0.0F;
  if (status.action) action = clamp0(std::min(measurer.action_width(index), W - used));
  const float text_room = W - used - (status.action ? action + s.gap : 0.0F);
  const float text = clamp0(std::min(measurer.text_width(lead_run(status.text.text(words), role)), text_room));
  out.text = span(left + used, left + used + text);
  if (status.action) {
    // An empty text drops its gap, so the action follows the icon directly.
    const float at = left + used + text + (text > 0.0F ? s.gap : 0.0F);
    out.action = span(at, at + action);
  }
  if (rtl) {
    out.text = mirrored(out.text, cell.min.x, cell.max.x);
    if (out.icon) out.icon = mirrored(*out.icon, cell.min.x, cell.max.x);
    if (out.action) out.action = mirrored(*out.action, cell.min.x, cell.max.x);
  }
  return out;
}

// Facts of another owner are ignored entirely. Matching ones replace the column settings even when
// empty, but the row's own pressed value wins and reveal can only be switched on.
void adopt_facts(RowModel& row, const RowFacts* facts, gui::Id owner) {
  if (facts == nullptr || facts->owner != owner) return;
  row.spill_columns = facts->spill_columns;
  row.column_chords = facts->column_chords;
  row.column_looks = facts->column_looks;
  if (!row.pressed && facts->pressed) row.pressed = facts->pressed;
  if (facts->reveal) row.reveal = true;
}

TextRun lead_run(std::string text, TextRole role) {
  TextRun run;
  run.spans.push_back(piece(std::move(text)));
  return TextRun::with_role(std::move(run), role);
}

// Family and size are set only for a row with a document; otherwise the defaults of DocRun stay.
// The variant bits apply either way.
tovrin_ui_contract::primitives::content::DocRun document_run(const RowModel& row, std::string text) {
  namespace fonts = tovrin_ui_contract::fonts;
  tovrin_ui_contract::primitives::content::DocRun run;
  if (row.document) {
    const auto& fam = row.document->family;
    run.family = std::holds_alternative<DocumentRows::Monospace>(fam) ? fonts::FontRef::monospace()
                 : std::holds_alternative<std::string>(fam) ? fonts::FontRef::named(std::get<std::string>(fam))
                                                            : fonts::FontRef::proportional();
    run.size = row.document->size;
  }
  run.text = std::move(text);
  run.italic = (row.document_variant & 0x1U) != 0;
  run.underline = (row.document_variant & 0x2U) != 0;
  run.strike = (row.document_variant & 0x4U) != 0;
  return run;
}

// Spans on the row replace the passed text completely. The marks are merged into the copies in
// run, so the row's spans do not change.
TextRun label_run(const RowModel& row, std::string_view text) {
  TextRun run;
  if (!row.spans.empty()) {
    run.spans.assign(row.spans.begin(), row.spans.end());
  } else {
    run.spans.push_back(piece(std::string(text)));
  }
  for (auto& sp : run.spans) {
    merge_variant(sp, row.document_variant);
    if (row.label_mark == LabelMark::Underline) sp.underline = true;
  }
  run.role = TextRole::Label;
  return run;
}

TextRun cell_run(const RowModel& row, const ListRowStyle& s, std::size_t cell, const Words& words) {
  const TextCell& c = row.text_cells[cell];
  const bool quiet = contains(row.quiet_columns, c.column);
  TextRun run = lead_run(c.text.text(words), quiet ? s.quiet_role() : s.status_role());
  const auto look = std::find_if(row.column_looks.begin(), row.column_looks.end(),
                                 [&](const ColumnLook& l) { return l.column == c.column; });
  if (look != row.column_looks.end()) {
    // Index 0 relies on lead_run building a run with one span. Without a look for the column, the
    // alignment keeps its default.
    run.spans[0].highlight = run.spans[0].highlight || look->span;
    run.align = look->end ? Align::End : Align::Start;
  }
  run.overflow = c.wrap ? WRAP : TRUNCATE_END;
  return run;
}

TextRun lines_run(const RowLines& lines, const Words& words) {
  TextRun run;
  if (const auto* label = std::get_if<Label>(&lines.value)) {
    run.spans.push_back(piece(label->text(words)));
  } else {
    const auto& pieces = std::get<std::vector<Span>>(lines.value);
    run.spans.assign(pieces.begin(), pieces.end());
  }
  return run;
}

// Gives the plain text of what lines_run builds; the pieces are joined with no separator.
std::string lines_text(const RowLines& lines, const Words& words) {
  if (const auto* label = std::get_if<Label>(&lines.value)) return label->text(words);
  std::string out;
  for (const Span& sp : std::get<std::vector<Span>>(lines.value)) out += sp.text.view();
  return out;
}

}  // namespace tovrin_ui_widgets::list::row::placement
