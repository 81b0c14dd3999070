// Selectable text: a read-only toolkit editor over an already laid-out text, and the two edit
// commands such a text understands.

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <string>

#include "tovrin_ui_contract/primitives/text_adapter.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "runtime/toolkit/access/text.hpp"
#include "runtime/toolkit/clipboard.hpp"
#include "runtime/toolkit/text_edit.hpp"

namespace tovrin_ui_contract::primitives::text_adapter {

// Handles the edit commands for the editor with this id. SELECT_ALL sets the selection from 0 to
// the character count of `text`; CUT and COPY both put the selected part on the clipboard, and a
// cut removes nothing because the text is read-only. Other actions do nothing.
void select_or_copy(const gui::Context& ctx, gui::Id editor, std::string_view text, std::uint8_t edit_action) {
  namespace tc = runtime::toolkit::text_edit;
  if (edit_action == action::SELECT_ALL) {
    runtime::toolkit::text_edit::select(ctx, editor, 0, tc::char_count(text));
    return;
  }
  if (edit_action != action::CUT && edit_action != action::COPY) return;
  const auto range = runtime::toolkit::text_edit::selection(ctx, editor);
  // With no selection, or an empty one, the clipboard keeps what it had.
  if (!range || range->empty()) return;
  // The range counts characters, not bytes, so the slice goes through char_slice instead of
  // substr.
  runtime::toolkit::clipboard::copy_text(ctx, tc::char_slice(text, range->min(), range->max()));
}

void show_selectable(gui::Ui& ui, const SelectableSpec& spec) {
  const gui::Context& ctx = ui.ctx();
  const auto& laid = spec.layout.laid_out;
  // A view: the layout holds the text for the length of the call.
  const std::string_view text = spec.layout.full_text ? std::string_view(*spec.layout.full_text)
                                                      : (laid ? std::string_view(laid->text) : std::string_view());

  runtime::toolkit::text_edit::Spec s;
  s.id = spec.editor_id;
  s.text = nullptr;
  // The editor gets a view and no buffer to write to; full_text wins over the laid-out text when
  // both exist.
  s.view = text;
  const gui::Rect lr = laid ? laid->rect : gui::Rect{};
  // The editor covers the whole laid-out text, moved by the offset: offset (10, 20) with a layout
  // of 100 by 16 at (2, 0) gives (12, 20) to (112, 36).
  const gui::Pos2 min{spec.offset.x + lr.min.x, spec.offset.y + lr.min.y};
  s.rect = gui::Rect{min, {min.x + lr.width(), min.y + lr.height()}};
  s.laid_out = laid;
  s.primary_color = true;
  s.color = spec.ink;
  s.read_only = true;
  s.enabled = spec.enabled;
  s.interactive = true;
  s.multiline = spec.run != nullptr && spec.run->overflow == text::overflow::WRAP;
  s.caret_visible = false;
  s.style_kind = spec.run != nullptr ? spec.run->role : text::role::BODY;

  // Text wider than its place keeps its full-width rectangle but is shown in a child clipped to
  // spec.rect, so the overhang does not paint over neighbours.
  const bool wider = lr.width() > spec.rect.width();
  if (wider) {
    gui::Ui child = ui.new_child(gui::UiBuilder{}.rect(spec.rect));
    child.set_clip_rect(ui.clip_rect().intersect(spec.rect));
    (void)runtime::toolkit::text_edit::show(child, nullptr, s);
  } else {
    (void)runtime::toolkit::text_edit::show(ui, nullptr, s);
  }
  runtime::pointer::record_text_widget(ctx, spec.editor_id, spec.component_id);
  if (runtime::toolkit::access::create_node(ctx, spec.editor_id)) {
    runtime::toolkit::access::text::fold_widget(ctx, spec.editor_id, spec.component_id);
  }
}

}  // namespace tovrin_ui_contract::primitives::text_adapter
