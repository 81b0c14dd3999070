/*
 * Prepares the settings of a list popup tied to its opener: anchored_overlay sets focus, dismissal
 * and width, and body_props mounts that overlay as a layer with a padded column inside.
 */
#include "tovrin_ui_widgets/list/popup.hpp"

#include <utility>

namespace tovrin_ui_widgets::list::popup {

namespace overlay = tovrin_ui_contract::contract::overlay;
namespace container = tovrin_ui_contract::contract::container;

overlay::props::Overlay anchored_overlay(std::optional<float> width) {
  namespace policy = tovrin_ui_contract::runtime::focus::policy;
  overlay::props::Overlay o;
  o.focus.initial = policy::Initial::FirstPreferred;
  o.focus.trap = true;
  o.focus.returns_focus = true;
  o.focus.escape_mode = policy::EscapeMode::Eager;
  o.dismiss.on_opener_gone = true;
  o.dismiss.on_commands = true;
  // A press outside closes it and acts on what it lands on, drawn live beside it.
  o.dismiss.outside = overlay::props::Outside::Close;
  // Sets the anchor only if the placement is of the anchored form; any other form stays as it is.
  if (auto* a = o.place.anchored()) a->anchor = overlay::place_request::Anchor::opener_rect();
  // The popup is at least as wide as its anchor, unless a given width replaces that rule on the
  // next line.
  o.min_width.kind = overlay::place_request::MinWidth::MatchAnchor{};
  if (width) o.min_width.kind = overlay::place_request::MinWidth::Fixed{*width};
  o.scroll = true;
  o.reports = true;
  return o;
}

container::ContainerProps body_props(overlay::props::Overlay overlay) {
  container::ContainerProps p;
  p.mount = container::Mount::layer(std::move(overlay));
  p.layout = container::BodyLayout{container::BodyLayout::Column{}};
  p.spacing = container::GAP_ROW;
  p.pad = 2;
  return p;
}

}  // namespace tovrin_ui_widgets::list::popup
