#pragma once
// The standard widgets. Each is a small builder value that places itself with `Ui::add`.

#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.hpp"

namespace gui {

// Text with an optional style and colour, for widgets that show text.
struct RichText {
  std::string text{};
  std::optional<TextStyle> style{};
  std::optional<Color32> color{};
  std::optional<float> size{};  // points, overriding the style's size
  std::optional<FontFamily> family{};  // overriding the style's family
  float extra_letter_spacing = 0.0F;   // points after every character
  bool strong = false;
  bool weak = false;
  bool underline = false;

  RichText() = default;
  RichText(std::string t) : text(std::move(t)) {}  // NOLINT: plain text converts
  RichText(const char* t) : text(t) {}              // NOLINT
  RichText& text_style(TextStyle s) { style = std::move(s); return *this; }
  RichText& heading() { style = TextStyle::heading(); return *this; }
  RichText& small() { style = TextStyle::small(); return *this; }
  RichText& monospace() { style = TextStyle::monospace(); return *this; }
  RichText& make_strong() { strong = true; return *this; }
  RichText& make_weak() { weak = true; return *this; }
  RichText& with_color(Color32 c) { color = c; return *this; }
  RichText& with_size(float s) { size = s; return *this; }
  RichText& with_family(FontFamily f) { family = std::move(f); return *this; }
  RichText& with_letter_spacing(float points) { extra_letter_spacing = points; return *this; }

  // The layout job for this text in a ui, at `wrap` width.
  LayoutJob into_job(const Ui& ui, TextStyle fallback, Color32 fallback_color, TextWrapping wrap) const;
};

enum class TextWrapMode : std::uint8_t { Extend, Wrap, Truncate };

struct Label {
  RichText text{};
  // Sections of the caller's own formats in place of `text`; the label's wrapping still applies.
  std::optional<LayoutJob> job{};
  std::optional<TextWrapMode> wrap_mode{};
  std::optional<Sense> sense{};
  // A text the pointer shows in a tooltip when the label is elided.
  bool show_full_text_on_hover = true;

  explicit Label(RichText t) : text(std::move(t)) {}
  explicit Label(LayoutJob j) : text(j.text), job(std::move(j)) {}
  Label& wrap() { wrap_mode = TextWrapMode::Wrap; return *this; }
  Label& extend() { wrap_mode = TextWrapMode::Extend; return *this; }
  // One row, cut with an ellipsis where the room ends.
  Label& truncate() { wrap_mode = TextWrapMode::Truncate; return *this; }
  Label& with_sense(Sense s) { sense = s; return *this; }
  Response ui(Ui& ui) &&;
};

struct Button {
  RichText text{};
  std::optional<Vec2> min_size{};
  std::optional<Color32> fill{};
  std::optional<Stroke> stroke{};
  bool frame = true;
  bool small = false;
  bool selected = false;
  std::optional<CornerRadius> corner_radius{};
  std::optional<std::string> image_uri{};
  Vec2 image_size{};

  explicit Button(RichText t) : text(std::move(t)) {}
  // A button showing an image before its text.
  static Button image_and_text(std::string uri, Vec2 size, RichText t) {
    Button b(std::move(t));
    b.image_uri = std::move(uri);
    b.image_size = size;
    return b;
  }
  Button& with_min_size(Vec2 s) { min_size = s; return *this; }
  Button& with_fill(Color32 c) { fill = c; return *this; }
  Button& with_stroke(Stroke s) { stroke = s; return *this; }
  Button& with_frame(bool f) { frame = f; return *this; }
  Button& make_small() { small = true; return *this; }
  Button& with_selected(bool s) { selected = s; return *this; }
  Button& with_corner_radius(CornerRadius r) { corner_radius = r; return *this; }
  Response ui(Ui& ui) &&;
};

struct SelectableLabel {
  bool selected = false;
  RichText text{};
  SelectableLabel(bool sel, RichText t) : selected(sel), text(std::move(t)) {}
  Response ui(Ui& ui) &&;
};

struct Checkbox {
  bool* checked = nullptr;
  RichText text{};
  Checkbox(bool& c, RichText t) : checked(&c), text(std::move(t)) {}
  Response ui(Ui& ui) &&;
};

struct RadioButton {
  bool checked = false;
  RichText text{};
  RadioButton(bool c, RichText t) : checked(c), text(std::move(t)) {}
  Response ui(Ui& ui) &&;
};

// ---- Links ----

// Whether a link may be opened: http and https links with a host, and links of the application's
// own scheme (set with `set_app_link_scheme`); nothing with white space or control characters.
bool is_safe_link(std::string_view url, std::string_view app_scheme);
void set_app_link_scheme(const Context& ctx, std::string scheme);
std::string app_link_scheme(const Context& ctx);

// Text that opens an address when clicked. A link that fails the safe-link rule shows as plain
// text and opens nothing.
struct Hyperlink {
  std::string url{};
  RichText text{};
  bool new_tab = false;
  explicit Hyperlink(std::string u) : url(u), text(std::move(u)) {}
  Hyperlink(RichText t, std::string u) : url(std::move(u)), text(std::move(t)) {}
  Hyperlink& open_in_new_tab(bool v) { new_tab = v; return *this; }
  Response ui(Ui& ui) &&;
};

// A turning arc that shows work under way; asks for repaints while shown.
struct Spinner {
  std::optional<float> size{};
  std::optional<Color32> color{};
  Spinner& with_size(float s) { size = s; return *this; }
  Spinner& with_color(Color32 c) { color = c; return *this; }
  Response ui(Ui& ui) &&;
};

struct Separator {
  float spacing = 6.0F;
  Response ui(Ui& ui) &&;
};

// ---- Hover text and tooltips ----

// Shows `text` in a tooltip beside the pointer once the widget has been hovered for the style's
// tooltip delay.
const Response& on_hover_text(const Response& response, std::string text);
const Response& on_hover_ui(const Response& response, const std::function<void(Ui&)>& add);
// The same, only while the widget is disabled.
const Response& on_disabled_hover_text(const Response& response, std::string text);
// A tooltip of the caller's contents at the pointer, for this pass.
void show_tooltip_at_pointer(const Context& ctx, Id id, const std::function<void(Ui&)>& add);

// ---- Animation ----

// Values that move towards their target over the style's animation time, kept under an id.
// A value shown for the first time starts at its target.
float animate_bool(const Context& ctx, Id id, bool value);
float animate_bool_with_time(const Context& ctx, Id id, bool value, float seconds);
float animate_value_with_time(const Context& ctx, Id id, float target, float seconds);

// ---- Input ----

// Puts a press of `key` at the front of the current pass's input events, with the modifiers held now.
void push_key_press(const Context& ctx, Key key);

}  // namespace gui
