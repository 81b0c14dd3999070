#include "tovrin_ui_widgets/list/view.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/text/text_field.hpp"

// The list's rename editor is a text field, so it is defined with the text family, which builds on
// the list.
namespace tovrin_ui_widgets::list::view {

using namespace tovrin_ui_contract::widget;

template <class K>
std::optional<contract::items::RenameEditor> List<K>::rename_editor(gui::Ui& ui, gui::Id id, gui::Rect rect,
                                                                    std::string& text, std::string_view placeholder) const {
  namespace tf = text::text_field;
  tf::TextField field(std::string(placeholder), Bind<std::string>::value(text));
  field.limit = tf::Limit::none();
  // An editor in place starts with its whole text chosen, so typing replaces it. Only on the pass
  // it first shows: the field chooses all on every pass the option is set, and each typed key
  // then replaced the name typed so far.
  field.options.select_all = !ui.ctx().prev_pass_widget_rect(id).has_value();
  std::optional<tf::TextField> slot(std::move(field).id(id));
  tf::TextFieldResponse out = show_leaf(slot, ui, Placement::at(rect));
  contract::items::RenameEditor editor;
  editor.id = id;
  editor.events.assign(out.events.begin(), out.events.end());
  editor.submitted = out.submitted;
  if (out.tabbed_off) {
    editor.tab = out.tabbed_off;
  } else if (out.left_by_tab) {
    editor.tab = true;
  }
  return editor;
}

template std::optional<contract::items::RenameEditor> List<std::size_t>::rename_editor(
    gui::Ui& ui, gui::Id id, gui::Rect rect, std::string& text, std::string_view placeholder) const;

}  // namespace tovrin_ui_widgets::list::view
