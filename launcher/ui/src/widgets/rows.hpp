#pragma once
// The rows settings are made of, in the settings dialog and the fonts page's own: a row with its
// label at the left and a control at the right edge (or under the label when the line is too
// narrow), a short muted note, a check box, and how every picker of the window reads. Texts come
// translated.

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <gui/id.hpp>

namespace gui {
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

namespace setting_row_detail {
void show(gui::Ui& ui, std::string_view label, float control_width, const std::function<void(gui::Ui&, gui::Id)>& control);
}  // namespace setting_row_detail

// `control` runs once, in a box `control_width` × 34 at the line's right end, or under the label
// when label, control and spacing do not fit the width; it gets the label's widget id to name as its
// accessible label. Returns what `control` returned.
template <class F>
auto setting_row(gui::Ui& ui, std::string_view label, float control_width, F&& control) {
  using R = std::invoke_result_t<F&, gui::Ui&, gui::Id>;
  if constexpr (std::is_void_v<R>) {
    setting_row_detail::show(ui, label, control_width, control);
  } else {
    std::optional<R> out;
    setting_row_detail::show(ui, label, control_width,
                             [&](gui::Ui& box, gui::Id id) { out.emplace(control(box, id)); });
    return std::move(*out);
  }
}

// A 12-point note in `ink_muted`, wrapping at the room left.
void setting_note(gui::Ui& ui, std::string_view text);

// A check box over `value`, announced with its state; dimmed and not clickable unless `enabled`.
gui::Response setting_check(gui::Ui& ui, bool& value, std::string_view text, bool enabled = true);

// Announces a drop-down showing `face` as a combo box whose value is that face, named by the
// widget `label` or by the text `name`: every picker of the window reads the same way.
void combo_node(gui::Ui& ui, const gui::Response& combo, std::string_view face, gui::Id label);
void combo_node(gui::Ui& ui, const gui::Response& combo, std::string_view face, std::string_view name);

}  // namespace palevo_launcher_ui::widgets
