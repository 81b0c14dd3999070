#pragma once
// The overlay layers a panel asks about beyond its own run: the dialog and modal layers being drawn,
// the top layer's rectangle, a menu button's toggle and the page dialogs are kept on.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>

#include <tovrin_ui_contract/widget.hpp>

namespace gui {
class Context;
class Ui;
}

namespace tovrin_ui_panels::window::layers {

// The dialog layer the running pass draws in; none outside one.
std::optional<gui::Id> running_dialog(const gui::Ui& ui);
// The innermost modal layer being drawn, this pass or the last; none outside one.
std::optional<gui::Id> modal_drawing(const gui::Ui& ui);
// Whether `layer` is the top modal layer.
bool is_top_modal(const gui::Ui& ui, gui::Id layer);

// The layer being drawn, when it is also the top key-capturing one, and its rectangle.
struct Drawn {
  gui::Id id{};
  gui::Rect rect{};
};
std::optional<Drawn> top_drawing(const gui::Ui& ui);

// A press of the menu button `opener` flips the menu it opens, once a frame however often the
// frame reruns; the press counts as the opener's, so no open layer takes it for a press outside.
void toggle_menu(const gui::Context& ctx, tovrin_ui_contract::widget::MemoryStage& stage, gui::Id opener);

// The page the host keeps dialogs on, when it names one.
std::optional<gui::Rect> dialog_page(const tovrin_ui_contract::widget::Env& env);

}  // namespace tovrin_ui_panels::window::layers
