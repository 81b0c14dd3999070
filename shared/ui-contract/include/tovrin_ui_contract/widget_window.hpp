#pragma once
// What a panel asks of the window it is drawn in beyond its own run: the commands it serves and
// fires, the focus scope it stands in, the window's system, running pass and caption, the keys and
// presses nothing else took, and the overlay layers being drawn. Each takes the ui it runs in.

#include <absl/functional/function_ref.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_window/layout.hpp>

#include "tovrin_ui_contract/command_set.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::widget {

// The commands a panel serves and fires beyond its own run: its scope standing for the window, the
// commands of its set queued for it, that it handles a command of its chain, and a command fired
// from a button part of its own.
namespace window::commands {
// The panel's scope stands for the window while nothing in it has focus, so its chords work from a
// fresh window too. Named again each shown pass; it lapses with the panel.
void stand_for_window(const gui::Ui& ui, gui::Id panel);

// The oldest command queued for the panel that `belongs` accepts, taken once; none while measuring.
std::optional<CommandRef> take_where(const gui::Ui& ui, gui::Id panel, absl::FunctionRef<bool(const CommandRef&)> belongs);

// The oldest queued command of set T for the panel.
template <class T>
std::optional<T> take(const gui::Ui& ui, gui::Id panel) {
  const auto taken = take_where(ui, panel, [](const CommandRef& c) { return T::from_ref(c).has_value(); });
  if (!taken) return std::nullopt;
  return T::from_ref(*taken);
}

// The owner of the scope the ui's environment opens handles `command`, enabled; nothing outside a
// command scope.
void publish_handled(const gui::Ui& ui, const CommandRef& command);

// Fires `command` as the chain of `env` resolves it, for a button part activated `how` with the
// modifiers `mods`; whether it was queued (not when nothing on the chain or the host runs it).
bool fire(const gui::Ui& ui, const Env& env, const CommandRef& command,
          PartActivation how, std::uint32_t mods);
}  // namespace window::commands

// The keyboard focus a panel moves or reads beyond its own run.
namespace window::focus {
// The focus scope the running pass is inside, and where the keyboard focus is.
struct InScope {
  std::optional<gui::Id> scope{};
  std::optional<bool> inside{};  // the focus is inside the scope; none when nothing has focus
  bool keys_free = false;  // inside, and the focused stop takes no typed text: a bare letter is free
};
InScope in_open_scope(const gui::Ui& ui);
}  // namespace window::focus

// The window a panel is drawn in: its operating system, the running pass as a time lock counts it,
// the drag areas and buttons of its caption, and what a double press on the caption does.
namespace window::host {
tovrin_host::target::Os os(const gui::Ui& ui);

// The running pass of a viewport: its frame, its time step and whether its window has focus.
struct RunningPass {
  std::uint64_t frame = 0;
  double dt = 0.0;
  bool focused = false;
};
// None while measuring and outside a viewport's pass.
std::optional<RunningPass> running_pass(const gui::Ui& ui);

// The caption of the window, when the window reports one.
struct Caption {
  std::vector<gui::Rect> areas{};               // where a press drags the window
  std::vector<std::vector<gui::Rect>> holes{};  // per drag area, what inside it does not drag
  std::vector<gui::Rect> buttons{};             // the window buttons'
};
std::optional<Caption> caption(const gui::Ui& ui);

// What decides a double press on the caption: the window's frame, the user's setting and whether
// the window is maximised.
struct CaptionFacts {
  tovrin_window::policy::Frame frame{};
  tovrin_host::target::TitleBarAction double_press = tovrin_host::target::TitleBarAction::ToggleMaximize;
  bool maximized = false;
};
CaptionFacts caption_facts(const gui::Ui& ui);
void minimize(const gui::Ui& ui);
void set_maximized(const gui::Ui& ui, bool on);
}  // namespace window::host

// The keys and presses a panel reads beyond its own run: the Enter nothing
// took, a move of an item by keys, whether a press is held, and a press it acted on.
namespace window::input {
// Takes the Enter (the confirm intent) nothing of this pass took; whether there was one.
bool take_untaken_confirm(const gui::Ui& ui);
// Takes the move-item intent that reached the run: (toward the end, to the end).
std::optional<std::pair<bool, bool>> take_move_item(const RunCx& cx);
// Whether a pointer button, Enter or Space is held down now.
bool press_held(const gui::Ui& ui);
// A press this pass acted on, noted for the input journal; answers the modifiers held with it.
tovrin_keymap::chord::Mods note_press(const gui::Ui& ui);
}  // namespace window::input

// The overlay layers a panel asks about beyond its own run: the dialog and modal layers being drawn,
// the top layer's rectangle, a menu button's toggle and the page dialogs are kept on.
namespace window::layers {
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
void toggle_menu(const gui::Context& ctx, MemoryStage& stage, gui::Id opener);

// The page the host keeps dialogs on, when it names one.
std::optional<gui::Rect> dialog_page(const Env& env);
}  // namespace window::layers

}  // namespace tovrin_ui_contract::widget
