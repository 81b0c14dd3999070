#pragma once
// What the launcher's own widgets share: derived colours and what they tell assistive technology.

#include <optional>
#include <string_view>

#include <gui/access.hpp>
#include <gui/geometry.hpp>
#include <gui/text.hpp>

namespace gui {
class Response;
struct RichText;
class Ui;
}

namespace palevo_launcher_ui::widgets::support {

// Every channel, alpha included, times `factor`, rounded half up and held to 0..255.
gui::Color32 times(gui::Color32 color, float factor);

// The widget's node in `role`, named `label`; `selected` for nodes that stand for a choice.
void report(const gui::Response& response, gui::access::Role role, std::string_view label,
            std::optional<bool> selected = std::nullopt);

// The widget's node as a label reading `text` in the caller's case.
void report_label(const gui::Response& response, std::string_view text);

// The text as a label, wrapped at the room left unless `wrap` is false, that a screen reader hears
// where it stands.
gui::Response heard_label(gui::Ui& ui, gui::RichText text, bool wrap = true);

// A text field's node as an entry named `label` (its caption), holding `text`, with `hint` as the
// placeholder drawn while it is empty: a screen reader hears the field by its caption and reads
// the text through the Text interface.
void report_text_field(const gui::Response& response, std::string_view label, std::string_view text,
                       std::string_view hint = {});

// The widget's node as a button named `label`; `selected` for buttons that stand for a choice.
void report_button(const gui::Response& response, std::string_view label, std::optional<bool> selected = std::nullopt);

// The named image fitted into the rectangle (aspect kept, centred) with a tint; nothing when it
// cannot be drawn (missing, refused by the SVG guard or over the pixel cap).
void paint_icon(const gui::Ui& ui, std::string_view uri, gui::Rect rect, gui::Color32 tint);

// The text as the widget's tooltip; the text is copied only while the pointer is over the widget.
void tooltip(const gui::Response& response, std::string_view text);
// The text as the description of the widget's node: what its tooltip shows the pointer, heard by
// a screen reader without it.
void describe(const gui::Response& response, std::string_view text);

// A label wrapped at the room left, in one font and colour, laid out from a job kept between calls
// so that a text shown every frame takes no new memory; a cut text shows in full on hover.
gui::Response wrapped_label(gui::Ui& ui, std::string_view text, const gui::FontId& font, gui::Color32 color);

}  // namespace palevo_launcher_ui::widgets::support
