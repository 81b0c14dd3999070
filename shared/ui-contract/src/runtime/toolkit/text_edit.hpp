#pragma once
// Editable and selectable texts are drawn and edited by the toolkit's own text edit; this is the
// thin layer between it and the framework: the font from the theme and the font stack, the
// runtime's layouter (password masking, one underlined range, optical size, line heights), the
// field's placement on its line or baseline, its look from theme tokens, and the focus rules of
// the runtime's focus model.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/keys.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovrin_ui_contract/runtime/theme/text_role.hpp"

namespace gui {
class Context;
class Ui;
struct Galley;
}  // namespace gui

namespace tovrin_ui_contract::runtime::theme::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::runtime::theme::tokens

namespace tovrin_ui_contract::runtime::toolkit::text_edit {

// The navigation keys the focused field keeps instead of leaving them to focus moves.
struct Keys {
  bool tab = false;
  bool horizontal = false;
  bool vertical = false;
  bool escape = false;
  friend constexpr bool operator==(Keys, Keys) = default;
};

struct Spec {
  std::optional<std::size_t> char_limit{};
  // Byte range laid out underlined; ignored when it cuts a character or passes the text's end.
  std::optional<std::pair<std::size_t, std::size_t>> underlined{};
  // Where the first line's baseline lies (points); none centres the line in `rect`.
  std::optional<float> baseline{};
  gui::Id id{};
  // The buffer edited; with `read_only` it is only read. Null for a read-only `view`.
  std::string* text = nullptr;
  std::string_view view{};
  // The key of the text's content (`gui::new_text_key`; 0: none): a long text unchanged since the last
  // pass is laid out and reported without being read.
  std::uint64_t content_key = 0;
  gui::Rect rect{};
  std::optional<std::string_view> hint{};  // borrowed for the call
  // A layout made by the caller, shown as it is.
  std::shared_ptr<const gui::Galley> laid_out{};
  gui::Color32 color{};
  float underline_width = 1.0F;
  // Vertical scroll of a multi-line field (points).
  float scroll = 0.0F;
  bool read_only = false;
  bool primary_color = true;
  bool enabled = true;
  bool interactive = true;
  bool multiline = false;
  bool password = false;
  bool mono = false;
  // With Enter, inserts a line break in a multi-line field.
  gui::Modifiers return_modifiers{};
  bool caret_visible = true;
  // The caret's colour (premultiplied) and width; none and 0 keep the look's own.
  std::optional<gui::Color32> caret_colour{};
  float caret_width = 0.0F;
  // By default the field keeps the horizontal arrows, as the toolkit's own field does.
  Keys keys{false, true, false, false};
  bool align_centre = false;
  bool align_end = false;
  bool mirrored = false;
  // The type style, as text runs name their roles.
  theme::TextRole style_kind = theme::TextRole::Body;
};

struct Shown {
  std::shared_ptr<const gui::Galley> laid_out{};
  gui::Pos2 laid_out_pos{};
  std::optional<gui::Rect> caret{};
  float height = 0.0F;
  // False while a long text is still being laid out in pieces: the caret and height are the
  // first piece's.
  bool whole = true;
  bool changed = false;
  bool focused = false;
  bool lost_focus = false;
  // Focused when the pass's input arrived, and that input holds a press of Enter.
  bool enter = false;
  bool clicked = false;
};

// Shows the field in a child of `ui`. Without tokens (no theme yet) the toolkit's body font and
// colours serve.
Shown show(gui::Ui& ui, const ::tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens, const Spec& spec);

// Stores the selection (anchor to caret, in characters) in the toolkit's state of the field,
// making a fresh state when it has none.
// A content key for `Spec::content_key` not handed out before (`gui::new_text_key`).
std::uint64_t new_content_key();

void select(const gui::Context& ctx, gui::Id id, std::size_t anchor, std::size_t caret);

// The field's selection as the toolkit keeps it, in characters.
struct Selection {
  std::size_t caret = 0;
  std::size_t anchor = 0;
  bool empty() const { return caret == anchor; }
  std::size_t min() const { return caret < anchor ? caret : anchor; }
  std::size_t max() const { return caret < anchor ? anchor : caret; }
  friend bool operator==(const Selection&, const Selection&) = default;
};
// None when the field has no state or no cursor.
std::optional<Selection> selection(const gui::Context& ctx, gui::Id id);

// What the field's edit history can do from the text shown now (none: the text the last edit
// left); none when the field has no state.
struct History {
  bool undo = false;
  bool redo = false;
  friend bool operator==(const History&, const History&) = default;
};
std::optional<History> history(const gui::Context& ctx, gui::Id id, std::optional<std::string_view> text);

// One step back (`undo`) or forward in the field's edit history from the text shown now: the
// text the step restores, its selection stored in the field; none when there is no step.
std::optional<std::string> step_history(const gui::Context& ctx, gui::Id id, const std::string& text, bool undo);

// Character arithmetic on UTF-8 text as the field counts it.
std::size_t char_count(std::string_view text);
// An index past the end gives the text's length.
std::size_t byte_of_char(std::string_view text, std::size_t char_index);
// The characters [from, to).
std::string char_slice(std::string_view text, std::size_t from, std::size_t to);

}  // namespace tovrin_ui_contract::runtime::toolkit::text_edit
