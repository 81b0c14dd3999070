/*
 * Builds the two forms of a strip's end control, a full button and a short icon button that keeps
 * the label, both with the same optional id and command.
 */
#include "tovrin_ui_widgets/tabs/strip/end.hpp"

#include <utility>

namespace tovrin_ui_widgets::tabs::strip::end {

namespace strip_end_local {

template <class B>
B with_id(B b, const std::optional<gui::Id>& id) {
  // The builder is consumed and handed back, so an absent id returns b as it came.
  if (id) return std::move(b).id(*id);
  return b;
}

}  // namespace strip_end_local
using namespace strip_end_local;

buttons::button::Button StripEnd::full_stamp() const {
  buttons::button::Button b = with_id(buttons::button::Button(label).icon(icon), id);
  if (command) return std::move(b).command(command);
  // Without a command it opens its menu, which its disclosure glyph tells.
  return std::move(b).popup(buttons::button::PopupKind::Menu);
}

buttons::icon_button::IconButton StripEnd::short_stamp() const {
  buttons::icon_button::IconButton b = with_id(buttons::icon_button::IconButton(icon).label(label), id);
  if (command) return std::move(b).command(command);
  return b;
}

}  // namespace tovrin_ui_widgets::tabs::strip::end
