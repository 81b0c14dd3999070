#pragma once
// What the launcher's dialog bodies share: their width, title row, muted sentences, button rows, the
// install-folder field and the app's icon.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <absl/functional/function_ref.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/images.hpp>

#include "palevo_launcher_ui/host.hpp"
#include "widgets/buttons.hpp"

namespace gui {
class Context;
struct Frame;
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::dialog_kit {

// Under a modal dialog, the window shows through this.
inline constexpr gui::Color32 BACKDROP{0, 0, 0, 100};

// The frame a modal dialog is drawn in: the canvas with a strong line and a shadow, and 24 points
// inside it unless the body reaches its edges itself.
gui::Frame modal_frame(const theme::Palette& palette, bool edge_to_edge);

// The window's content size.
gui::Vec2 window_size(const gui::Context& ctx);

// Makes the dialog's ui exactly `width` wide.
void set_width(gui::Ui& ui, float width);

// The app's icon as the catalog gives it, under "bytes://app-icons/{id}/{digest or bundled}.png".
std::optional<gui::Image> app_icon(const gui::Context& ctx, std::string_view app);
std::optional<std::string> app_icon_uri(std::string_view app);

// A dialog's title row: the icon at 40 × 40 when given, the title, and the caption unless empty;
// the title's response, read as a heading.
gui::Response title_row(gui::Ui& ui, const gui::Image* icon, std::string_view title, std::string_view caption);
// The same row, whose title is the dialog's heading and its name.
void title(gui::Ui& ui, const gui::Image* icon, std::string_view title, std::string_view caption);

// A dialog's title in the toolkit's heading style, its heading and its name.
void heading(gui::Ui& ui, std::string_view text);

// Names the dialog `ui` is drawn in by its heading `title`.
void name_dialog(const gui::Ui& ui, const gui::Response& title);

// The modal `id` on the accessibility tree: a dialog, holding the keys while it shows.
void dialog_node(const gui::Context& ctx, gui::Id id);

// A line of plain text, read as a label.
void line(gui::Ui& ui, std::string_view text);

// A wrapping sentence in the palette's muted ink, read as a label.
void muted(gui::Ui& ui, std::string_view text);

// A wrapping sentence in the body's ink, or in `color` when given, read as a label.
gui::Response sentence(gui::Ui& ui, std::string_view text, std::optional<gui::Color32> color = std::nullopt);

// A dialog's answers, one row one button high across it, in the platform's order every dialog
// shares: at the trailing edge the buttons `others` adds (Cancel, Close), then the affirmative one
// `affirmative` adds, last; `leading`, where given, at the other edge (a link). Tab reads them in
// reading order.
void button_row(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> others, absl::FunctionRef<void(gui::Ui&)> affirmative);
void button_row(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> leading, absl::FunctionRef<void(gui::Ui&)> others,
                absl::FunctionRef<void(gui::Ui&)> affirmative);
// The row most dialogs end in: Cancel, which sets `close`, then the affirmative `answer`, `width`
// points at least, in `tone`; whether the answer was pressed.
bool cancel_and(gui::Ui& ui, bool& close, std::string_view answer, float width, widgets::ButtonTone tone,
                bool enabled = true);

// A 34-point launcher button announcing its own label.
gui::Response button(gui::Ui& ui, std::string_view label, float min_width, widgets::ButtonTone tone,
                     bool enabled = true);

// The install-folder editor: `folder` is edited in place; empty stands for the system default,
// which the field shows as its hint.
void folder_field(gui::Ui& ui, std::string& folder, const std::optional<std::string>& system_default, app::Host& host);

// Keyboard focus to the first Tab stop that joined the Tab order since it was `from` long (an
// overlay's first control), or to `preferred` when it is one of them (its default button), when
// the keyboard opened the overlay; after a pointer's click focus is let go instead. Whether there
// was a stop.
bool focus_first_stop(const gui::Context& ctx, std::size_t from, std::optional<gui::Id> preferred = std::nullopt);

// Keyboard focus back to the control that opened an overlay, when it is still drawn.
void focus_back(const gui::Context& ctx, std::optional<gui::Id> opener);

}  // namespace palevo_launcher_ui::dialog_kit
