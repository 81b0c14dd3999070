/*
 * Puts a text edit into a Ui's layout. `add_text_edit` runs the placer steps itself instead of
 * going through `allocate_space`, because the area the editor used is known only after `show`, and
 * the cursor has to move past that. The two shorthands fill in font, style and width and end there
 * too.
 */
#include <algorithm>
#include <cmath>

#include "gui/text_edit.hpp"
#include "gui/text_edit_style.hpp"
#include "gui/ui.hpp"

namespace gui {

TextEditStyle text_edit_style(const Visuals& v) {
  TextEditStyle s;
  s.text_color = v.text_color();
  s.hint_color = v.weak_text_color();
  s.selection_fill = v.selection.bg_fill;
  s.selection_stroke = v.selection.stroke;
  s.text_cursor = {Stroke{v.text_cursor_width, v.selection.stroke.color}, v.text_cursor_blink, v.text_cursor_on_duration,
                   v.text_cursor_off_duration};
  s.background = v.extreme_bg_color;
  // An empty inactive stroke would leave the field without an outline, so the noninteractive one
  // stands in.
  s.frame_stroke = v.widgets.inactive.bg_stroke.is_empty() ? v.widgets.noninteractive.bg_stroke : v.widgets.inactive.bg_stroke;
  s.focused_frame_stroke = v.selection.stroke;
  s.corner_radius = v.widgets.inactive.corner_radius;
  s.disabled_opacity = v.disabled_alpha;
  return s;
}

TextEditOutput Ui::add_text_edit(TextEdit edit) {
  const Vec2 spacing_ = spacing().item_spacing;
  float width = available_width();
  // A row without a right edge has infinite width; the style's width keeps the frame finite.
  if (!std::isfinite(width)) width = spacing().text_edit_width;
  const Vec2 size{width, spacing().interact_size.y};
  const Rect frame = placer_.next_space(size, spacing_);
  const Rect at = placer_.justify_and_align(frame, size);
  // The automatic id advances even past an explicit one, so the widgets after it keep theirs.
  const Id id = edit.id_.value_or(next_auto_id());
  bump_auto_id();
  edit.id(id).enabled(edit.enabled_ && enabled_ && !sizing_pass_).interactive(edit.interactive_ && !sizing_pass_);
  if (access_parent_) edit.access_parent(*access_parent_);
  // An invisible ui still runs the editor, so its room is kept, but with nothing as the clip area.
  TextEditOutput out = edit.show(ctx_, layer_id(), at, visible_ ? clip_rect() : Rect::nothing());
  const Rect used = out.response.rect();
  // The editor can outgrow its frame, so the cursor moves past both: a frame ending at y = 20 and
  // a used area ending at 60 give 60.
  const Rect whole{{std::min(frame.min.x, used.min.x), std::min(frame.min.y, used.min.y)},
                   {std::max(frame.max.x, used.max.x), std::max(frame.max.y, used.max.y)}};
  placer_.advance_after_rects(whole, used, spacing_);
  return out;
}

Response Ui::text_edit_singleline(std::string& text) {
  const float w = std::min(available_width(), spacing().text_edit_width);
  return add_text_edit(TextEdit::singleline(text).font(font(TextStyle::body())).style(text_edit_style(visuals())).desired_width(w))
      .response;
}

Response Ui::text_edit_multiline(std::string& text) {
  const float w = std::min(available_width(), spacing().text_edit_width);
  return add_text_edit(TextEdit::multiline(text).font(font(TextStyle::body())).style(text_edit_style(visuals())).desired_width(w))
      .response;
}

}  // namespace gui
