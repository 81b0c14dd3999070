// The initial answer of the toolkit text edit: the toolkit's own field, frame and margins off,
// in the theme-free body font. The text-edit adapter's own work replaces this file.

#include "tovrin_ui_contract/runtime/toolkit/text_edit.hpp"

#include <gui/context.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>

#include <algorithm>

namespace tovrin_ui_contract::runtime::toolkit::text_edit {

Shown show(gui::Ui& ui, const style::tokens::UiTokens* /*tokens*/, const Spec& spec) {
  const gui::Context& ctx = ui.ctx();
  // The field is editable only with a text to write to and no read_only flag. Otherwise it shows
  // the text, or spec.view when the text pointer is null.
  gui::TextEdit edit = spec.text != nullptr && !spec.read_only
                           ? (spec.multiline ? gui::TextEdit::multiline(*spec.text) : gui::TextEdit::singleline(*spec.text))
                           : gui::TextEdit::read_only(spec.text != nullptr ? std::string_view(*spec.text) : spec.view,
                                                      spec.multiline);
  gui::FontId font = ui.style().font_of(gui::TextStyle::body());
  if (spec.mono) font.family = gui::FontFamily::monospace();
  gui::TextEditStyle style = gui::text_edit_style(ui.visuals());
  style.text_color = spec.color;
  // The caret is hidden by a transparent stroke only; its position is still reported in
  // shown.caret below.
  if (!spec.caret_visible) style.text_cursor.stroke.color = gui::Color32{0, 0, 0, 0};
  style.text_cursor.blink = false;
  // Centre wins over the other alignments. Otherwise align_end and mirrored cancel each other out:
  // end alone or mirrored alone gives Max, both or neither gives Min.
  edit.id(spec.id)
      .font(font)
      .text_color(spec.color)
      .style(style)
      .frame(false)
      .margin(gui::Margin{})
      .password(spec.password)
      .enabled(spec.enabled)
      .interactive(spec.interactive)
      .desired_width(spec.rect.width())
      .horizontal_align(spec.align_centre ? gui::Align::Center
                        : (spec.align_end != spec.mirrored) ? gui::Align::Max
                                                            : gui::Align::Min);
  if (spec.laid_out) {
    // A ready layout is shown as it is.
    edit.layouter([laid = spec.laid_out](const gui::Context&, std::string_view, float) { return laid; });
  }
  // The optional settings are applied only when given, so the toolkit's defaults hold otherwise.
  // The return key is set for multiline fields alone.
  if (spec.char_limit) edit.char_limit(*spec.char_limit);
  if (spec.hint) edit.hint_text(*spec.hint);
  if (spec.multiline) edit.return_key(spec.return_modifiers);
  // Must be read before the field is shown, since showing it can move the focus; lost_focus below
  // compares the two.
  const bool focused_before = ctx.has_focus(spec.id);
  gui::Rect place = spec.rect;
  place.min.y -= spec.scroll;
  // A single line keeps its full height when scrolled. For a rect from y 10 to 30 and a scroll of
  // 5, the place runs from 5 to 25, while a multiline field would run from 5 to 30.
  if (!spec.multiline) place.max.y = place.min.y + spec.rect.height();
  // The clip comes from the unscrolled rect, so text moved up by the scroll does not paint above
  // the field.
  const gui::Rect clip = ui.clip_rect().intersect(spec.rect);
  gui::TextEditOutput out = edit.show(ctx, ui.layer_id(), place, clip);

  Shown shown;
  shown.laid_out = out.galley;
  shown.laid_out_pos = out.galley_pos;
  if (out.cursor_range && out.galley) {
    // The cursor rect is relative to the layout, so the layout's position is added to both
    // corners. Without a cursor range or a layout the caret stays at its default.
    const gui::Rect at = gui::pos_from_cursor(*out.galley, out.cursor_range->primary);
    const gui::Vec2 by{out.galley_pos.x, out.galley_pos.y};
    shown.caret = gui::Rect{at.min + by, at.max + by};
  }
  // This is the height of the whole layout, not of the part inside the clip.
  shown.height = out.galley ? out.galley->rect.height() : 0.0F;
  shown.changed = out.response.changed();
  shown.focused = ctx.has_focus(spec.id);
  // A focus that was there before the call and is gone after it counts as lost even when the
  // response does not say so.
  shown.lost_focus = out.response.lost_focus() || (focused_before && !shown.focused);
  shown.enter = out.enter_pressed;
  shown.clicked = out.response.clicked();
  return shown;
}

void select(const gui::Context& ctx, gui::Id id, std::size_t anchor, std::size_t caret) {
  gui::text_edit_select(ctx, id, anchor, caret);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::text_edit
