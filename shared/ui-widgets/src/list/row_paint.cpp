// The row's paint step: rules, toggles, marks, the lead, thumbnails, then the text block, hosted
// components, progress, cells and trailing items; and the thumbnail leaf the painters run in.

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_ui_contract/primitives/content/doc_text.hpp"
#include "tovrin_ui_contract/widget_source.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"
#include "tovrin_ui_widgets/buttons/link.hpp"
#include "tovrin_ui_widgets/choice/check.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"
#include "tovrin_ui_widgets/display/progress.hpp"
#include "tovrin_ui_widgets/list/row.hpp"
#include "list/row_place.hpp"
#include "list/row_thumb.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::list::row::RowThumb);

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace row_paint_local {

namespace pl = placement;
namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_behavior::part::PartKey;
using Flags = tovrin_theme::stateful::Flags;

constexpr float NO_WIDTH = std::numeric_limits<float>::infinity();
// Floor for the scale, so that a zero pixels per point cannot lead to a division by zero in
// rule_thickness.
constexpr float LEAST_SCALE = 1.1920929e-7F;
// Child keys of the painters the row runs.
constexpr std::uint64_t LEAD_CHILD = 0x6c656164U;
// Thumbnail k runs under this key plus k. The low digits are zero, which leaves room for the index
// without touching the rest.
constexpr std::uint64_t THUMB_CHILD = 0x7468756d62000000ULL;

// For parts that repeat within a row. Name and index together identify the part, and measure forms
// the same pairs for hosted components.
PartRef part_at(std::string_view key, std::size_t i) { return PartRef{PartKey(key), static_cast<std::uint64_t>(i)}; }
PartRef part_of(std::string_view key) { return PartRef{PartKey(key), std::nullopt}; }

// Centred on r but not limited by it: a side longer than r sticks out evenly on both sides.
gui::Rect square(gui::Rect r, float side) {
  const gui::Pos2 c = r.center();
  return gui::Rect{{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}};
}

bool in(std::span<const ColumnKey> keys, const ColumnKey& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }

// What every stage reads.
struct Stage {
  // The references point at the model, painter and context of one paint call, so a Stage must not
  // outlive that call.
  RowModel& row;
  PaintUi& p;
  Cx<ListRow>& cx;
  const ListRowStyle& s;
  const tovrin_theme::tokens::Tokens& tokens;
  const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui_tokens;
  const tovrin_i18n::words::Words& words;
  Draw d;
  gui::Rect rect;
  bool rtl;
  float ppp;
  float thickness;  // of a rule, in points

  // Uses the motion and flags of the row as a whole; colours that follow a single part go through
  // resolve_lit.
  gui::Color32 resolve(const StateColors& c) const {
    const auto m = cx.motion();
    return c.resolve(m.mode, Flags{cx.state_flags()}, {m.hover, m.press, m.on});
  }
  // The row's ink over `base` in the row's state. The row look's rules outgrow a fresh record's
  // room, so each thread keeps one.
  gui::Color32 row_ink(StyleColor base) const {
    // The record is overwritten by every call, so it has to be resolved before the next one and no
    // reference to it may be kept.
    thread_local StateColors kept;
    row_ink_into(kept, tokens, cx.env().inherited().values, base, s.look_kind);
    return resolve(kept);
  }
  // A colour of the part's own lit state.
  gui::Color32 resolve_lit(const StateColors& c, const PartRef& part) const {
    const auto* r = cx.part(part);
    // A part without a result in this pass counts as unlit.
    const bool lit = r != nullptr && r->lit;
    const auto st = cx.part_state_lit(part, lit);
    return c.resolve(st.mode, Flags{st.flags}, {st.hover, st.press, st.on});
  }
  void rule(gui::Pos2 from, gui::Pos2 to) const {
    const auto look = rule_look(tokens, RuleKind::Divider);
    p.ui().painter().add(Rule::shapes(look, from, to, ppp));
  }
  void polyline(std::initializer_list<gui::Pos2> points, gui::Color32 ink, float width) const {
    p.ui().painter().add(gui::Shape::line(gui::Points(points), gui::PathStroke{width, ink}));
  }
  float text_width(const pl::TextRun& run) const { return d.layout(run, NO_WIDTH).width(); }
};

// The width is rounded to whole pixels, at least one, then turned back into points. At 2 pixels
// per point a width of 0.6 is 1.2, rounds to 1 pixel and comes to 0.5 points. A look that is not a
// plain line counts as one pixel.
float rule_thickness(const tovrin_theme::tokens::Tokens& t, float ppp) {
  const auto look = rule_look(t, RuleKind::Divider);
  float pixels = 1.0F;
  if (const auto* line = std::get_if<RuleLine>(&look.kind)) {
    pixels = std::max(std::round(line->width * ppp), 1.0F);
  }
  return pixels / std::max(ppp, LEAST_SCALE);
}

// Straight alpha from premultiplied, for compositing.
tovrin_theme::color::Rgba straight(gui::Color32 c) { return color::unmultiply(c); }

}  // namespace row_paint_local

using namespace row_paint_local;

// The painter is taken out before it runs, so painting the same leaf again draws nothing.
void RowThumb::paint(PaintUi& p, Cx<RowThumb>& cx) {
  if (!painter) return;
  Painter run = std::move(*std::exchange(painter, std::nullopt));
  gui::Ui& ui = p.ui();
  const gui::Rect saved = ui.clip_rect();
  // Intersecting, and not replacing, keeps the painter inside the clip of what encloses the row as
  // well as inside its own rectangle. The saved clip is put back afterwards, so later drawing is
  // not cut.
  ui.set_clip_rect(saved.intersect(cx.content_rect()));
  run(p);
  ui.set_clip_rect(saved);
}

// The row's hue for a target (0 lead icon, 1 label), readable on what is under the row.
std::optional<gui::Color32> hued(const Stage& st, std::uint8_t target) {
  const RowModel& row = st.row;
  // An empty result makes the caller use its usual ink, which is how a faint row stays faint
  // despite a hue.
  if (!row.hue || row.hue->second != target || row.ink_level == InkLevel::Faint) return std::nullopt;
  // The fill can be see-through, so it is laid over the panel colour and the ink is chosen against
  // that mix. The resolved fill is premultiplied and the mixing works on straight alpha, hence the
  // conversion here and the one back for ink_of.
  const auto fill = straight(st.resolve(st.s.fill()));
  const auto under = st.tokens.color.surface.panel;
  const auto background = compose_over(under, fill);
  const StyleCx scx(st.ui_tokens, {}, ControlSize::Small, {});
  const gui::Color32 ink = scx.ink_of(row.hue->first, premultiply(background));
  return st.row_ink(ink);
}

void paint_text_block(Stage& st, const pl::Placed& placed, std::optional<gui::Color32> label_hue,
                      std::optional<float> document_height);

// The steps are in drawing order, so what comes later lies over what came before. Painters are
// moved out of the model as they are reached, so a row can be painted only once with its full
// content.
void ListRow::paint(PaintUi& p, Cx<ListRow>& cx) {
  RowModel& row = model;
  const Draw drawn = p.draw(Ink::Normal, {}, PaintUi::Reading::Mirrored);
  const auto env = p.env();
  const auto& ui_tokens = drawn.tokens;
  const bool rtl = right_to_left(p.env());
  // Clamped before it enters the Stage, so that no later step works with a scale of zero.
  const float ppp = std::max(env.inherited().pixels_per_point, LEAST_SCALE);
  Stage st{row,
           p,
           cx,
           cx.style(),
           *ui_tokens.tokens,
           ui_tokens,
           env.words(),
           drawn,
           cx.rect(),
           rtl,
           ppp,
           rule_thickness(*ui_tokens.tokens, ppp)};
  const ListRowStyle& s = st.s;
  const gui::Rect r = st.rect;
  const float mid = (r.min.y + r.max.y) / 2.0F;

  // 1–3. Special rows.
  if (row.divider || row.rule_only) {
    // These rows are one centred line and nothing else. The return comes before placement, so
    // label_rect keeps the value it had.
    st.rule({r.min.x, mid}, {r.max.x, mid});
    return;
  }
  if (row.spacer) return;

  // 4. Placement, once for the whole step.
  auto width = [&](const pl::TextRun& run) { return st.text_width(run); };
  const pl::Placed placed = pl::place(row, s, pl::widths(row, st.words, width, s.small_icon), r, rtl);
  // Kept in the model for finish, which hands it to the caller.
  row.label_rect = placed.label_slot;

  // 5–6. Grid lines.
  if (row.ruled && row.bottom_rule) st.rule({r.min.x, r.max.y - st.thickness / 2.0F}, {r.max.x, r.max.y - st.thickness / 2.0F});
  if (row.ruled) {
    for (const float x : placed.column_lines) {
      // Moves the line half its thickness past the column edge in reading direction: with an edge
      // at 100 and a thickness of 1 it is drawn at 100.5, or at 99.5 when mirrored.
      const float at = rtl ? x - st.thickness / 2.0F : x + st.thickness / 2.0F;
      st.rule({at, r.min.y}, {at, r.max.y});
    }
  }

  // 7. Toggle cells.
  for (const auto& [i, slot] : placed.toggle_slots) {
    const ToggleCell& cell = row.toggles[i];
    // Filled first, so that the checkbox or icon lands on top of the swatch.
    if (cell.swatch) p.ui().painter().rect_filled(slot, {}, st.d.data.color(st.tokens, *cell.swatch));
    const PartRef part = part_at("toggle", i);
    if (!cell.icon) {
      // A checkbox without a part result this pass is skipped.
      if (cx.part(part) == nullptr) continue;
      stamp(p, part, choice::check::Checkbox::showing(cell.state));
      continue;
    }
    const IconSpec* icon = &*cell.icon;
    // An unchecked cell shows its off icon if show_off is set or the part is lit, and hide_off
    // overrules both. Without an off icon nothing more is drawn, though the swatch is already
    // there.
    if (cell.state == ToggleCell::Shown::Unchecked) {
      const auto* res = cx.part(part);
      const bool lit = res != nullptr && res->lit;
      if (cell.hide_off || (!cell.show_off && !lit) || !cell.off_icon) continue;
      icon = &*cell.off_icon;
    }
    IconSpec spec = *icon;
    // On a swatch a colour named by the icon is dropped for the ink meant for strong grounds.
    // Elsewhere the on or off ink is used and follows the lit state of this toggle alone, not that
    // of the row.
    if (cell.swatch) {
      spec.colour.reset();
      spec.ink = Ink::OnStrong;
    } else {
      spec.colour = st.resolve_lit(cell.state == ToggleCell::Shown::Checked ? s.on_ink() : s.off_ink(), part);
    }
    st.d.icon(square(slot, s.icon_size), spec);
  }

  // 8. The row ink strokes everything below unless another colour is named.
  const gui::Color32 ink = st.resolve(s.ink());

  // 9. Colour bar at the label area's start edge.
  if (row.color_bar) {
    const float w = row.color_bar->second.points(st.tokens, ppp);
    const gui::Rect a = placed.label_area;
    // When mirrored, the start edge is the right one, so the bar is measured leftwards from max.x.
    const gui::Rect bar = rtl ? gui::Rect{{a.max.x - w, a.min.y}, a.max} : gui::Rect{a.min, {a.min.x + w, a.max.y}};
    p.ui().painter().rect_filled(bar, {}, st.d.data.color(st.tokens, row.color_bar->first));
  }

  // 10. Corner mark at the top end corner.
  if (row.corner_mark) {
    const float c = s.corner_size;
    // A triangle with its right angle in the corner and both short sides c long.
    gui::Points pts = rtl ? gui::Points{{r.min.x, r.min.y}, {r.min.x + c, r.min.y}, {r.min.x, r.min.y + c}}
                          : gui::Points{{r.max.x, r.min.y}, {r.max.x - c, r.min.y}, {r.max.x, r.min.y + c}};
    p.ui().painter().add(gui::Shape::convex_polygon(std::move(pts), ink, {}));
  }

  // 11. Edge outline on physical sides.
  if (row.outline) {
    const RowOutline o = *row.outline;
    const float h = st.thickness / 2.0F;
    // The two sides are drawn for any outline, but top and bottom only for their own value or All.
    // A run of rows can so share one frame, with Top on the first row, Bottom on the last and
    // another value between them.
    if (o == RowOutline::All || o == RowOutline::Top) st.rule({r.min.x, r.min.y + h}, {r.max.x, r.min.y + h});
    if (o == RowOutline::All || o == RowOutline::Bottom) st.rule({r.min.x, r.max.y - h}, {r.max.x, r.max.y - h});
    st.rule({r.min.x + h, r.min.y}, {r.min.x + h, r.max.y});
    st.rule({r.max.x - h, r.min.y}, {r.max.x - h, r.max.y});
  }

  // 12. Hues, 13. the document label's height.
  const std::optional<gui::Color32> label_hue = hued(st, 1);
  std::optional<float> document_height;
  // The layout without a width limit serves only to learn the height of the first line, by which
  // the text block centres the label. If it yields no rows the height stays empty, and the label
  // is drawn as ordinary text.
  if (row.document) {
    tovrin_ui_contract::primitives::content::DocText doc;
    tovrin_ui_contract::primitives::content::DocRun run = pl::document_run(row, row.label.text(st.words));
    doc.runs.push_back(std::move(run));
    doc.width = NO_WIDTH;
    const auto laid = doc.layout(cx.ctx(), ui_tokens, rtl);
    if (laid.laid_out && !laid.laid_out->rows.empty()) document_height = laid.laid_out->rows.front().rect.height();
  }

  // 14. Lead text, else the lead painter.
  bool lead_drawn = false;
  if (placed.lead_slot && row.lead_text) {
    pl::TextRun run = pl::lead_run(row.lead_text->first.text(st.words), row.lead_role);
    run.colour = st.resolve(s.muted_ink());
    const gui::Rect slot = *placed.lead_slot;
    const auto laid = st.d.layout(run, slot.width());
    const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
    // The text rests against the slot's end edge: the right one normally, the left one when
    // mirrored.
    const float x = rtl ? slot.min.x : slot.max.x - laid.width();
    st.d.galley(laid, {x, slot.center().y - h / 2.0F});
    lead_drawn = true;
  }
  const std::optional<gui::Color32> icon_hue = hued(st, 0);
  // Set only if the painter really ran in the slot, so that the lead icon further down is not
  // drawn over it.
  bool lead_painter = false;
  if (!lead_drawn && row.lead_paint) {
    // The painter leaves the model before the slot is checked, so without a slot it is dropped
    // unrun. With one it gets the slot's width but the full height of the row.
    Painter painter = std::move(*std::exchange(row.lead_paint, std::nullopt));
    if (placed.lead_slot) {
      lead_painter = true;
      p.child_with(LEAD_CHILD, gui::Rect{{placed.lead_slot->min.x, r.min.y}, {placed.lead_slot->max.x, r.max.y}},
                   RowThumb(std::move(painter)));
    }
  }

  // 15. Disclosure.
  if (row.disclosure && placed.disclosure_slot && !row.disclosure_hidden) {
    stamp(p, part_of("disclosure"),
           controls::disclosure::Disclosure(*row.disclosure, row.row_name ? Label::shared(*row.row_name) : row.label));
  }

  // 16. Clipping mark: a down-then-forward arrow, mirrored.
  if (placed.clip_slot) {
    const gui::Rect slot = *placed.clip_slot;
    // With a height that is not a number, the width alone sets the side.
    const float side = std::isnan(slot.height()) ? slot.width() : std::min(slot.width(), slot.height());
    const gui::Rect sq = square(slot, side);
    // u counts from the start edge and v from the top, both as fractions of the side, so one set
    // of points serves both directions. In a mark of 20, u = 0.2 lies 4 from the left, or 4 from
    // the right when mirrored.
    auto at = [&](float u, float v) {
      return gui::Pos2{rtl ? sq.max.x - u * side : sq.min.x + u * side, sq.min.y + v * side};
    };
    const float w = st.tokens.stroke.medium;
    st.polyline({at(0.2F, 0.2F), at(0.2F, 0.7F), at(0.8F, 0.7F)}, ink, w);
    st.polyline({at(0.6F, 0.45F), at(0.85F, 0.7F), at(0.6F, 0.95F)}, ink, w);
  }

  // 17. Check mark, never mirrored.
  if (placed.check_slot && row.checked.value_or(false)) {
    const gui::Rect sq = square(*placed.check_slot, s.small_icon);
    auto at = [&](float u, float v) { return gui::Pos2{sq.min.x + u * s.small_icon, sq.min.y + v * s.small_icon}; };
    st.polyline({at(0.22F, 0.52F), at(0.42F, 0.72F), at(0.78F, 0.30F)}, ink, st.tokens.stroke.medium);
  }

  // 18. Lead icon.
  if (placed.lead_slot && !lead_painter && !row.lead_text && row.lead_icon) {
    // The hue goes before the icon ink, but a colour already named on the icon goes before both.
    const gui::Color32 c = icon_hue ? *icon_hue : st.resolve(s.icon_ink());
    if (!row.lead_icon->colour) row.lead_icon->colour = c;
    st.d.icon(square(*placed.lead_slot, s.icon_size), *row.lead_icon);
  }

  // 19. Thumbnails with frames, group brackets and link badges.
  absl::InlinedVector<gui::Rect, 4> rects;
  // The row's own thumbnail comes first if it has a slot, and this shifts the list by one:
  // rects[k] then belongs to thumbs[k - 1] and not to thumbs[k].
  if (placed.thumb_slot) rects.push_back(*placed.thumb_slot);
  for (const auto& t : placed.thumb_slots) rects.push_back(t.rect);
  for (std::size_t k = 0; k < rects.size(); ++k) {
    OnePainter* source = nullptr;
    if (placed.thumb_slot) {
      // A slot with no thumbnail behind it gets a null source; it runs no painter but still
      // receives its frame.
      source = k == 0 ? &row.thumb_paint : (k - 1 < row.thumbs.size() ? &row.thumbs[k - 1].paint : nullptr);
    } else if (k < row.thumbs.size()) {
      source = &row.thumbs[k].paint;
    }
    if (source != nullptr && *source) {
      Painter painter = std::move(**source);
      source->reset();
      const float i = s.thumb_inset;
      // The picture is inset on all sides, and the frame is stroked afterwards on the full
      // rectangle.
      const gui::Rect inner{{rects[k].min.x + i, rects[k].min.y + i}, {rects[k].max.x - i, rects[k].max.y - i}};
      p.child_with(THUMB_CHILD + k, inner, RowThumb(std::move(painter)));
    }
    p.ui().painter().add(gui::Shape::rect_stroke(rects[k], {}, gui::Stroke{st.tokens.stroke.thin, s.thumb_frame},
                                                 gui::StrokeKind::Inside));
  }
  // Painters left without a slot are dropped unrun.
  row.thumb_paint.reset();
  for (Thumb& t : row.thumbs) t.paint.reset();

  auto is_marked = [&](std::size_t k) {
    const std::optional<std::size_t> want = k == 0 ? std::nullopt : std::optional<std::size_t>(k - 1);
    return std::find(row.thumb_marks.begin(), row.thumb_marks.end(), want) != row.thumb_marks.end();
  };
  // Marked neighbours are joined into one bracket: with 1, 2 and 4 marked, one bracket surrounds 1
  // and 2 and another surrounds 4. Setting k to the end of the run keeps a rectangle from being
  // bracketed twice.
  for (std::size_t k = 0; k < rects.size();) {
    if (!is_marked(k)) {
      ++k;
      continue;
    }
    gui::Rect u = rects[k];
    std::size_t e = k + 1;
    for (; e < rects.size() && is_marked(e); ++e) {
      u = gui::Rect{{std::min(u.min.x, rects[e].min.x), std::min(u.min.y, rects[e].min.y)},
                    {std::max(u.max.x, rects[e].max.x), std::max(u.max.y, rects[e].max.y)}};
    }
    const float o = s.bracket_outset;
    const float g = s.gap;
    const float l = u.min.x - o, t = u.min.y - o, rr = u.max.x + o, b = u.max.y + o;
    const float w = st.tokens.stroke.medium;
    // Only the corners are drawn. Each line comes g along one side, turns in the corner and goes g
    // along the other, all of it set outwards by the outset.
    st.polyline({{l + g, t}, {l, t}, {l, t + g}}, ink, w);
    st.polyline({{rr - g, t}, {rr, t}, {rr, t + g}}, ink, w);
    st.polyline({{rr, b - g}, {rr, b}, {rr - g, b}}, ink, w);
    st.polyline({{l + g, b}, {l, b}, {l, b - g}}, ink, w);
    k = e;
  }
  // Stops at the shorter of the two lists, as the badge needs both a slot and the thumbnail's link
  // state. Its colour follows the lit state of the "link" part with the same index.
  for (std::size_t i = 0; i < placed.thumb_slots.size() && i < row.thumbs.size(); ++i) {
    if (!placed.thumb_slots[i].badge || !row.thumbs[i].link) continue;
    IconSpec badge{.source = IconSource{IconSource::Named{row.thumbs[i].linked ? "link" : "unlink"}}};
    badge.colour = st.resolve_lit(row.thumbs[i].linked ? s.on_ink() : s.off_ink(), part_at("link", i));
    st.d.icon(square(*placed.thumb_slots[i].badge, s.small_icon), badge);
  }

  // 20. The text block and everything after it.
  paint_text_block(st, placed, label_hue, document_height);
}

// While the text is drawn, y is the top of the next line; together with lines_height it later
// tells where the hosted components begin. A thumbnail-only row skips the text, but the
// components, cells and trailing items below still run. Painters are moved out of the model here
// as well.
void paint_text_block(Stage& st, const pl::Placed& placed, std::optional<gui::Color32> label_hue,
                      std::optional<float> document_height) {
  RowModel& row = st.row;
  const ListRowStyle& s = st.s;
  PaintUi& p = st.p;
  const gui::Rect S = placed.label_slot;
  const bool rtl = st.rtl;
  const auto label_col = pl::label_column(row, row.columns);
  // A quiet column changes both the ink and the text role of the label, though a hue still goes
  // before the quiet ink.
  const bool label_quiet = label_col && in(row.quiet_columns, row.columns[*label_col].first);
  // Serves both places a caption can take, beside the label and below it. It dereferences
  // row.caption, so it may be called only where the caption is known to exist.
  auto caption_run = [&] {
    pl::TextRun run = pl::lead_run(row.caption->text(st.words), s.lines_role());
    run.colour = st.resolve(s.muted_ink());
    run.overflow = overflow::TRUNCATE_END;
    return run;
  };

  float y = S.min.y;
  float lines_height = 0.0F;
  if (!row.thumbs_only) {
    float H = 0.0F;
    for (const Hosted& h : row.hosted) {
      // The same rule for the tallest component as in measure, so the block is centred with the
      // height that was reserved for it.
      if (h.painter && h.measured) H = std::max(H, h.size.y + s.gap);
    }
    std::optional<TextLayout> lines;
    float L = 0.0F;
    if (row.lines) {
      pl::TextRun run = pl::TextRun::with_role(pl::lines_run(*row.lines, st.words), s.lines_role());
      run.colour = st.resolve(s.muted_ink());
      run.overflow = row.lines_wrap ? overflow::MAX_ROWS : overflow::WRAP;
      run.max_rows = row.lines_wrap ? row.lines_max : 0;
      lines = st.d.layout(run, S.width());
      lines_height = lines->laid_out ? lines->laid_out->rect.height() : 0.0F;
      L = lines_height + s.gap;
    }
    // One caption height stays free at the bottom for the progress bar, and the text is centred in
    // what remains.
    const float B = row.progress ? S.max.y - s.caption_height : S.max.y;
    const bool caption_line = row.caption && !row.one_line;
    const float C = caption_line ? s.caption_height : 0.0F;
    // Centres the whole block but never starts above the slot. With 60 available, no hosted parts
    // or lines, a caption of 14 and a line of 20, the text starts (60 - 34) / 2 = 13 down. A block
    // taller than the slot starts at its top and runs over the bottom.
    y = S.min.y + std::max((B - S.min.y - (H + L + C + s.line_height)) / 2.0F, 0.0F);

    float I = 0.0F;
    // A one-line row has its caption at the end of the label's line. It is laid out first because
    // its width plus a gap, held in I, is what the label has to give up.
    if (row.caption && row.one_line) {
      const auto laid = st.d.layout(caption_run(), S.width());
      const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
      st.d.galley(laid, {rtl ? S.min.x : S.max.x - laid.width(), y + (s.line_height - h) / 2.0F});
      I = laid.width() + s.gap;
    }

    // A component hosted in the label's own column takes the label's place, so the label is not
    // drawn beneath it.
    const bool label_hosted =
        label_col && std::any_of(row.hosted_cells.begin(), row.hosted_cells.end(),
                                 [&](const auto& h) { return h.first == row.columns[*label_col].first; });
    if (!row.label_hidden && !label_hosted) {
      const gui::Color32 colour = label_hue ? *label_hue : st.resolve(label_quiet ? s.quiet_cell_ink() : s.ink());
      const float aw = std::max(S.width() - I, 0.0F);
      const gui::Rect area{{rtl ? S.min.x + I : S.min.x, y}, {(rtl ? S.min.x + I : S.min.x) + aw, y + s.line_height}};
      const std::string label = row.label.text(st.words);
      if (row.document && document_height) {
        tovrin_ui_contract::primitives::content::DocText doc;
        tovrin_ui_contract::primitives::content::DocRun run = pl::document_run(row, label);
        run.colour = colour;
        doc.runs.push_back(std::move(run));
        doc.width = area.width();
        // Centres the document's line on the height of an ordinary text line, so it sits level
        // with what stands beside it.
        const float top = y + (s.line_height - *document_height) / 2.0F;
        st.d.doc(gui::Rect{{area.min.x, top}, {area.max.x, top + *document_height}}, doc);
      } else {
        pl::TextRun run = pl::label_run(row, label);
        run.role = label_quiet ? s.quiet_role() : s.label_role();
        run = pl::TextRun::with_role(std::move(run), run.role);
        run.colour = colour;
        run.overflow = overflow::TRUNCATE_END;
        // The dashes run under the text and only as wide as the text, so this branch needs the
        // exact position and places the text by hand.
        if (row.label_mark == LabelMark::Outline) {
          const auto laid = st.d.layout(run, area.width());
          const float tw = laid.width();
          const float th = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
          float f = run.align == Align::Start ? 0.0F : run.align == Align::Centre ? 0.5F : 1.0F;
          // Start and end change places in a mirrored row, unless the run is kept left to right.
          // Centred text stays at 0.5 either way.
          if (rtl && !run.keep_ltr && run.align != Align::Centre) f = 1.0F - f;
          const float x = area.min.x + f * std::max(area.width() - tw, 0.0F);
          st.d.galley(laid, {x, y});
          const auto& stroke = st.tokens.stroke;
          for (auto& shape : dashed(
                   {{x, y + th}, {x + tw, y + th}}, gui::Stroke{stroke.thin, colour},
                   DashPattern{stroke.dash, stroke.dash_gap, 0.0F})) {
            p.ui().painter().add(std::move(shape));
          }
        } else {
          const auto laid = st.d.text(area, run);
          p.note_elided(laid);
        }
      }
    }
    // Moves on even if the label is hidden or replaced, so the caption and the lines keep their
    // place.
    y += s.line_height;
    if (caption_line) {
      const auto [laid, at] = st.d.place_text(gui::Rect{{S.min.x, y}, {S.max.x, y + s.caption_height}}, caption_run());
      st.d.galley(laid, at);
      y += s.caption_height;
    }
    // This is the gap already counted in L when the block was centred.
    if (lines) st.d.galley(*lines, {rtl ? S.max.x - lines->width() : S.min.x, y + s.gap});
  }

  // Hosted components below the text.
  const float yh = row.thumbs_only ? S.min.y : y + lines_height + (row.lines ? s.gap : 0.0F);
  float offset = 0.0F;
  for (std::size_t i = 0; i < row.hosted.size(); ++i) {
    Hosted& h = row.hosted[i];
    // The painter leaves the model whether or not it gets painted. An unmeasured component is
    // dropped, as it has no size to be placed with.
    std::unique_ptr<HostedPainter> painter = std::move(h.painter);
    if (!painter || !h.measured) continue;
    // Each component gets its measured width while there is room. In a slot of 100 with a gap of
    // 4, widths of 70 and 50 become 70 and 26, and a third one gets zero.
    const float w = std::min(h.size.x, std::max(S.width() - offset, 0.0F));
    const float x = rtl ? S.max.x - offset - w : S.min.x + offset;
    std::move(*painter).paint(p, part_at("below", i), gui::Rect{{x, yh + s.gap}, {x + w, yh + s.gap + h.size.y}});
    offset += w + s.gap;
  }

  // Progress: the display widget's bar at the row's part.
  if (row.progress) stamp(p, part_of("progress"), display::progress::Progress::fraction(*row.progress));

  // Text cells.
  const gui::Rect r = st.rect;
  for (const auto& slot : placed.text_cell_slots) {
    const TextCell& cell = row.text_cells[slot.cell];
    const bool hosted_col = std::any_of(row.hosted_cells.begin(), row.hosted_cells.end(),
                                        [&](const auto& h) { return h.first == cell.column; });
    // A hosted component normally replaces the text of its column. Only in a field column do both
    // appear, the text at the end and the component in the rest.
    const bool field = hosted_col && in(row.field_columns, cell.column);
    if (hosted_col && !field) continue;
    const gui::Color32 colour = st.resolve(in(row.quiet_columns, cell.column) ? s.quiet_cell_ink() : s.cell_ink());
    gui::Rect area{{slot.rect.min.x + s.cell_pad, r.min.y},
                   {slot.rect.min.x + s.cell_pad + std::max(slot.rect.width() - 2.0F * s.cell_pad, 0.0F), r.max.y}};
    // In the label's own column the text uses the label slot, which is also the area the hosted
    // cell takes further down.
    if (field && label_col && *label_col == slot.column) area = gui::Rect{{S.min.x, r.min.y}, {S.max.x, r.max.y}};
    pl::TextRun run = pl::cell_run(row, s, slot.cell, st.words);
    run.colour = colour;
    if (field) {
      // The text gets just the width it needs at the end edge. The hosted cell below works this
      // width out again to stay clear of the text, so the two calculations have to agree.
      const float w = std::min(st.text_width(run), area.width());
      area = rtl ? gui::Rect{area.min, {area.min.x + w, area.max.y}} : gui::Rect{{area.max.x - w, area.min.y}, area.max};
    }
    const auto laid = st.d.layout(run, area.width());
    const float th = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
    // Wrapped text is centred by its real height, or starts at the top if it is too tall. A single
    // line is centred by the common line height instead, so cells in one row share the same top.
    const float ty = cell.wrap ? area.min.y + std::max((area.height() - th) / 2.0F, 0.0F)
                               : (area.min.y + area.max.y) / 2.0F - s.line_height / 2.0F;
    // f is the share of the spare width that goes to the left of the text. End-aligned text 60
    // wide in an area of 100 starts at 40, or at 0 when mirrored.
    float f = run.align == Align::Start ? 0.0F : run.align == Align::Centre ? 0.5F : 1.0F;
    if (rtl && run.align != Align::Centre) f = 1.0F - f;
    const float tx = area.min.x + f * std::max(area.width() - laid.width(), 0.0F);
    // Wrapped text in an editable column is drawn as a part of its own, numbered by column and not
    // by the cell's index.
    if (cell.wrap && in(row.editable_columns, cell.column)) {
      p.selectable_text(part_at("text-cell", slot.column), run, gui::Rect{{tx, ty}, {tx + laid.width(), ty + th}});
    } else {
      st.d.galley(laid, {tx, ty});
    }
  }

  // Status cells.
  for (const auto& slot : placed.status_cell_slots) {
    const CellStatus& status = row.status_cells[slot.cell].status;
    const gui::Color32 tone =
        tone_ink(st.tokens, status.tone, token(st.tokens, ColorToken::TextNormal));
    const gui::Color32 colour = st.row_ink(tone);
    auto width = [&](const pl::TextRun& run) { return st.text_width(run); };
    // Paint takes the link's width from the rectangle its part has in this pass; a part without a
    // result counts as zero wide.
    auto action_width = [&](std::size_t i) {
      const auto* res = st.cx.part(part_at("status-action", i));
      return res != nullptr ? res->rect.max.x - res->rect.min.x : 0.0F;
    };
    const pl::StatusSlots ss = pl::status_slots(row.status_cells, slot.cell, gui::Rect{{slot.rect.min.x, r.min.y}, {slot.rect.max.x, r.max.y}},
                                                s, rtl, s.status_role(), st.words, pl::StatusMeasurer{width, action_width});
    if (status.shows_icon() && ss.icon) {
      // Any tone other than good, warn and bad gets the info icon.
      const char* name = status.tone == Tone::Good ? "success" : status.tone == Tone::Warn ? "warning"
                         : status.tone == Tone::Bad ? "error" : "info";
      IconSpec icon{.colour = colour, .source = IconSource{IconSource::Named{name}}};
      st.d.icon(square(*ss.icon, s.icon_size), icon);
    }
    pl::TextRun run = pl::lead_run(status.text.text(st.words), s.status_role());
    run.colour = colour;
    run.overflow = overflow::TRUNCATE_END;
    const auto [laid, at] = st.d.place_text(ss.text, run);
    st.d.galley(laid, at);
    if (status.action && ss.action) stamp(p, part_at("status-action", slot.cell), buttons::link::Link(*status.action));
  }

  // Hosted cells.
  for (std::size_t k = 0; k < row.hosted_cells.size(); ++k) {
    auto& [column, h] = row.hosted_cells[k];
    std::unique_ptr<HostedPainter> painter = std::move(h.painter);
    if (!painter || !h.measured) continue;
    gui::Rect area;
    // The label's column uses the label slot, other columns their width less the padding. For a
    // column the row does not have, the component is dropped, its painter being already moved out.
    if (label_col && row.columns[*label_col].first == column) {
      area = S;
    } else if (const auto c = pl::column_index(row.columns, column)) {
      const gui::Rect col = row.columns[*c].second;
      area = gui::Rect{{col.min.x + s.cell_pad, S.min.y},
                       {col.min.x + s.cell_pad + std::max(col.width() - 2.0F * s.cell_pad, 0.0F), S.max.y}};
    } else {
      continue;
    }
    if (in(row.field_columns, column)) {
      const auto cell = std::find_if(row.text_cells.begin(), row.text_cells.end(), [&](const TextCell& t) { return t.column == column; });
      if (cell != row.text_cells.end()) {
        const float fw = std::min(st.text_width(pl::cell_run(row, s, static_cast<std::size_t>(cell - row.text_cells.begin()), st.words)),
                                  area.width());
        // What the component gives up to the text: in an area of 100 with text of 30 and a gap of
        // 4 it gives 34 and keeps 66. The gap is capped by what is left, so the area never becomes
        // negative.
        const float give = fw + std::min(s.gap, area.width() - fw);
        area = rtl ? gui::Rect{{area.min.x + give, area.min.y}, area.max} : gui::Rect{area.min, {area.max.x - give, area.max.y}};
      }
    }
    // A component that keeps its width gets at most its measured one and is centred in the area;
    // any other is stretched across it. The height is capped by the label slot in both cases.
    const float w = painter->kind() == HostedPainter::Kind::KeepsWidth ? std::min(h.size.x, area.width()) : area.width();
    const float hh = std::min(h.size.y, S.height());
    const float cx = area.center().x;
    const float cy = S.center().y;
    std::move(*painter).paint(p, part_at("cell", k), gui::Rect{{cx - w / 2.0F, cy - hh / 2.0F}, {cx + w / 2.0F, cy + hh / 2.0F}});
  }

  // Trailing items.
  for (std::size_t j = 0; j < std::min(row.trailing.size(), placed.trailing_slots.size()); ++j) {
    const auto& slot = placed.trailing_slots[j];
    // Items left out keep their place in the count, so the part numbers of the fields after them
    // do not shift.
    if (!slot.shown) continue;
    Trailing& item = row.trailing[j];
    const gui::Rect sq = square(slot.rect, s.small_icon);
    auto plain_text = [&](const Label& l, pl::TextRole role) {
      pl::TextRun run = pl::lead_run(l.text(st.words), role);
      const auto [laid, at] = st.d.place_text(slot.rect, run);
      st.d.galley(laid, at);
    };
    auto plain_icon = [&](const IconSpec& icon) {
      IconSpec spec = icon;
      if (!spec.colour) spec.colour = st.resolve(s.trailing_ink());
      st.d.icon(sq, spec);
    };
    if (const auto* t = std::get_if<trailing::Text>(&item)) {
      plain_text(t->text, t->role);
    } else if (const auto* i = std::get_if<trailing::Icon>(&item)) {
      plain_icon(i->icon);
    } else if (const auto* b = std::get_if<trailing::Button>(&item)) {
      // Skipping the button leaves the slots of the other items where placement put them, so they
      // do not move when it appears.
      if (b->hover_only && !hover_only_shown(row, st.cx, b->key)) continue;
      const PartRef part = part_at("trailing", b->key);
      if (const auto* l = std::get_if<Label>(&b->shows)) {
        plain_text(*l, pl::TextRole::Body);
      } else if (const auto* d = std::get_if<trailing::DisclosureMark>(&b->shows)) {
        stamp(p, part, controls::disclosure::Disclosure(d->expanded, b->label));
      } else if (row.is_drag_handle(b->key)) {
        // Labels and disclosure marks were handled above, so an icon is what remains. std::get
        // throws for any other form, so a new one needs a branch of its own before this point.
        plain_icon(std::get<IconSpec>(b->shows));
      } else {
        stamp(p, part, buttons::icon_button::IconButton(std::get<IconSpec>(b->shows)));
      }
    } else if (auto* f = std::get_if<trailing::Field>(&item)) {
      std::unique_ptr<HostedPainter> painter = std::move(f->hosted.painter);
      if (!painter) continue;
      const float w = painter->kind() == HostedPainter::Kind::KeepsWidth ? std::min(f->hosted.size.x, slot.rect.width()) : slot.rect.height();
      const float c = slot.rect.center().x;
      std::move(*painter).paint(p, part_at("field", j), gui::Rect{{c - w / 2.0F, slot.rect.min.y}, {c + w / 2.0F, slot.rect.max.y}});
    }
  }
}

}  // namespace tovrin_ui_widgets::list::row
