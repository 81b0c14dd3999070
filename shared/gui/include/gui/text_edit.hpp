#pragma once
// The text edit widget: a single- or multi-line editor over a caller's string, with its cursor
// range (in characters), undo history and input-method composition kept in the context's memory
// under the widget's id. It is shown directly on a layer inside a rectangle; a placer shows it the
// same way inside what it allocated.
//
// Positions are character (Unicode scalar) indices; moves and deletions step over whole grapheme
// clusters and words as ICU breaks them. A password field never hands its clear text to anything
// but the caller's string: not to the clipboard, the layouter, the input method or accessibility.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/context.hpp"
#include "gui/focus.hpp"
#include "gui/margin.hpp"
#include "gui/response.hpp"
#include "gui/text.hpp"

namespace gui {

// A selection: `primary` is where the caret is, `secondary` where the selection was begun.
struct CCursorRange {
  CCursor primary{};
  CCursor secondary{};

  static CCursorRange one(CCursor c) { return {c, c}; }
  static CCursorRange one(std::size_t index) { return one(CCursor{index}); }
  static CCursorRange two(std::size_t anchor, std::size_t caret) { return {CCursor{caret}, CCursor{anchor}}; }
  bool is_empty() const { return primary.index == secondary.index; }
  std::size_t min() const { return std::min(primary.index, secondary.index); }
  std::size_t max() const { return std::max(primary.index, secondary.index); }
  // The same characters, whichever end the caret is at.
  bool same_span(const CCursorRange& o) const { return min() == o.min() && max() == o.max(); }
  friend bool operator==(const CCursorRange&, const CCursorRange&) = default;
};

// Undo and redo of (selection, text) pairs. Typing and deleting within a short while make one step.
class TextEditUndoer {
 public:
  struct Entry {
    CCursorRange range{};
    std::string text{};
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  enum class EditKind : std::uint8_t { Other, Typing, Deleting };

  static constexpr std::size_t MAX_UNDOS = 100;
  // Edits of one kind closer together than this (seconds) undo as one.
  static constexpr double GROUP_SECONDS = 1.0;

  // Before an edit: `before` is the state the edit starts from.
  void record(const Entry& before, EditKind kind, double time);
  // After an edit: the text it left, so that the next edit can tell whether it continues this one.
  void settle(const std::string& after) { last_after_ = after; }

  bool has_undo() const { return !undos_.empty(); }
  bool has_redo() const { return !redos_.empty(); }
  // The state to return to from `current`, which becomes redoable; none when there is nothing.
  std::optional<Entry> undo(const Entry& current);
  std::optional<Entry> redo(const Entry& current);
  void clear();

  friend bool operator==(const TextEditUndoer&, const TextEditUndoer&) = default;

 private:
  std::vector<Entry> undos_{};
  std::vector<Entry> redos_{};
  EditKind last_kind_ = EditKind::Other;
  double last_time_ = 0.0;
  std::optional<std::string> last_after_{};
};

// An input-method composition shown in the field but not yet part of its text.
struct ImeComposition {
  std::string preedit{};
  std::size_t start = 0;  // character index in the text where it is shown
  // Caret inside the preedit, in characters, when the input method gave one.
  std::optional<std::pair<std::size_t, std::size_t>> cursor{};
  friend bool operator==(const ImeComposition&, const ImeComposition&) = default;
};

// What a text edit remembers between passes, stored under its id.
struct TextEditState {
  std::optional<CCursorRange> cursor_range{};
  // The range the input method was last told about; kept by `text_edit_select` only while the
  // selection spans the same characters.
  std::optional<CCursorRange> ime_cursor_range{};
  TextEditUndoer undoer{};
  std::optional<ImeComposition> composition{};
  bool ime_enabled = false;
  // Horizontal scroll of a single-line field whose text is wider than it (points).
  float singleline_offset = 0.0F;
  // Input time of the last edit or caret move: the caret blink starts from it.
  double last_interaction_time = 0.0;

  static std::optional<TextEditState> load(const Context& ctx, Id id);
  static TextEditState load_or_default(const Context& ctx, Id id);
  void store(const Context& ctx, Id id) const;
  friend bool operator==(const TextEditState&, const TextEditState&) = default;
};

// Sets the selection of the text edit `id` (a fresh state when it has none): anchor to caret, in
// characters.
void text_edit_select(const Context& ctx, Id id, std::size_t anchor, std::size_t caret);

// How the caret looks and blinks.
struct TextCursorStyle {
  Stroke stroke{2.0F, Color32{192, 222, 255, 255}};
  bool blink = true;
  float on_duration = 0.5F;   // seconds
  float off_duration = 0.5F;  // seconds
  friend bool operator==(const TextCursorStyle&, const TextCursorStyle&) = default;
};

// The colours and strokes a text edit is drawn with; a style of the placer hands its own values.
struct TextEditStyle {
  Color32 text_color{210, 210, 210, 255};
  Color32 hint_color{140, 140, 140, 255};
  Color32 selection_fill{0, 92, 128, 255};
  Stroke selection_stroke{1.0F, Color32{192, 222, 255, 255}};
  TextCursorStyle text_cursor{};
  // The frame around the field, when drawn.
  Color32 background{10, 10, 10, 255};
  Stroke frame_stroke{1.0F, Color32{60, 60, 60, 255}};
  Stroke focused_frame_stroke{1.0F, Color32{192, 222, 255, 255}};
  CornerRadius corner_radius{};
  // Opacity of a disabled field's drawing.
  float disabled_opacity = 0.5F;
  friend bool operator==(const TextEditStyle&, const TextEditStyle&) = default;
};

// Lays out the shown text (already masked in a password field) at a wrap width. The last argument is
// the text's content key (`new_text_key`) while the text is the content the caller keyed, else 0.
using TextLayouter =
    std::function<std::shared_ptr<const Galley>(const Context&, std::string_view, float, std::uint64_t)>;

// What a field shows of itself to assistive technology, written each pass it is shown. A password
// field's value is its mask.
struct TextFieldInfo {
  std::string value{};
  std::optional<std::pair<std::size_t, std::size_t>> selection{};  // (anchor, caret) in characters
  bool password = false;
  bool multiline = false;
  bool read_only = false;
  std::size_t characters = 0;
  std::uint64_t content_key = 0;  // the key of the text `value` was written from; 0: none
  friend bool operator==(const TextFieldInfo&, const TextFieldInfo&) = default;
};
std::optional<TextFieldInfo> text_field_info(const Context& ctx, Id id);

struct TextEditOutput {
  Response response;
  std::shared_ptr<const Galley> galley{};
  Pos2 galley_pos{};  // where the galley's top-left corner was drawn, in the layer's space
  Rect text_clip_rect{};
  TextEditState state{};
  std::optional<CCursorRange> cursor_range{};
  // The field had focus and the pass's input held a press of Enter.
  bool enter_pressed = false;
};

class TextEdit {
 public:
  static TextEdit singleline(std::string& text) { return TextEdit(&text, {}, false); }
  static TextEdit multiline(std::string& text) { return TextEdit(&text, {}, true); }
  // Selectable and copyable, never changed. The text is viewed, not copied: it must outlive `show`.
  static TextEdit read_only(std::string_view text, bool multiline = false) { return TextEdit(nullptr, text, multiline); }

  TextEdit& id(Id id) {
    id_ = id;
    return *this;
  }
  TextEdit& font(FontId font) {
    font_ = std::move(font);
    return *this;
  }
  TextEdit& text_color(Color32 color) {
    text_color_ = color;
    return *this;
  }
  TextEdit& hint_text(std::string hint) {
    hint_ = std::move(hint);
    return *this;
  }
  // A hint borrowed until `show` returns: a hint shown every pass copies nothing.
  TextEdit& hint_view(std::string_view hint) {
    hint_view_ = hint;
    return *this;
  }
  // The hint's own font; without one the hint takes the text's.
  TextEdit& hint_font(FontId font) {
    hint_font_ = std::move(font);
    return *this;
  }
  TextEdit& layouter(TextLayouter layouter) {
    layouter_ = std::move(layouter);
    return *this;
  }
  // The caller's text is the content `key` stands for (`new_text_key`; 0: none): until the editor
  // changes the text, its layout and what assistive technology reads are found by the key alone.
  TextEdit& content_key(std::uint64_t key) {
    content_key_ = key;
    return *this;
  }
  TextEdit& char_limit(std::size_t limit) {
    char_limit_ = limit;
    return *this;
  }
  TextEdit& password(bool on) {
    password_ = on;
    return *this;
  }
  // A field that is not interactive takes no pointer or keyboard input.
  TextEdit& interactive(bool on) {
    interactive_ = on;
    return *this;
  }
  TextEdit& enabled(bool on) {
    enabled_ = on;
    return *this;
  }
  TextEdit& desired_width(float width) {
    desired_width_ = width;
    return *this;
  }
  TextEdit& desired_rows(std::size_t rows) {
    desired_rows_ = rows;
    return *this;
  }
  TextEdit& min_size(Vec2 size) {
    min_size_ = size;
    return *this;
  }
  TextEdit& margin(Margin margin) {
    margin_ = margin;
    return *this;
  }
  TextEdit& frame(bool on) {
    frame_ = on;
    return *this;
  }
  TextEdit& horizontal_align(Align align) {
    halign_ = align;
    return *this;
  }
  TextEdit& vertical_align(Align align) {
    valign_ = align;
    return *this;
  }
  // The navigation keys the field keeps while focused; by default the horizontal arrows, and the
  // vertical ones too in a multi-line field.
  TextEdit& event_filter(EventFilter filter) {
    filter_ = filter;
    return *this;
  }
  // The modifiers that, with Enter, break the line in a multi-line field (none: plain Enter).
  // Without a return key Enter never breaks lines.
  TextEdit& return_key(std::optional<Modifiers> modifiers) {
    return_key_ = modifiers;
    return *this;
  }
  TextEdit& style(TextEditStyle style) {
    style_ = std::move(style);
    return *this;
  }
  TextEdit& caret_visible(bool visible) {
    caret_visible_ = visible;
    return *this;
  }
  TextEdit& clip_text(bool clip) {
    clip_text_ = clip;
    return *this;
  }
  TextEdit& access_parent(Id parent) {
    access_parent_ = parent;
    return *this;
  }

  // Shows the field with its top-left corner at `max_rect`'s, as wide as `desired_width` (else
  // `max_rect`'s width) and at least as high as `max_rect`, growing to its text. Rectangles are in
  // the layer's space; `clip` bounds what is drawn and where the pointer reaches the field.
  TextEditOutput show(const Context& ctx, LayerId layer, Rect max_rect, Rect clip = Rect::everything());

 private:
  // The placer keeps the caller's id and switches, adding only its own.
  friend class Ui;

  TextEdit(std::string* text, std::string_view read_only_text, bool multiline)
      : text_(text), read_only_text_(read_only_text), multiline_(multiline) {
    filter_.horizontal_arrows = true;
    filter_.vertical_arrows = multiline;
    if (multiline) return_key_ = Modifiers{};
  }

  std::string* text_;
  std::string_view read_only_text_;
  bool multiline_;
  std::optional<Id> id_{};
  FontId font_{};
  std::optional<Color32> text_color_{};
  std::optional<std::string> hint_{};
  std::optional<std::string_view> hint_view_{};
  std::optional<FontId> hint_font_{};
  TextLayouter layouter_{};
  std::uint64_t content_key_ = 0;
  std::optional<std::size_t> char_limit_{};
  bool password_ = false;
  bool interactive_ = true;
  bool enabled_ = true;
  std::optional<float> desired_width_{};
  std::optional<std::size_t> desired_rows_{};
  Vec2 min_size_{};
  Margin margin_{};
  bool frame_ = true;
  Align halign_ = Align::Min;
  std::optional<Align> valign_{};
  EventFilter filter_{};
  std::optional<Modifiers> return_key_{};
  TextEditStyle style_{};
  bool caret_visible_ = true;
  bool clip_text_ = true;
  std::optional<Id> access_parent_{};
};

// Character and cluster arithmetic on UTF-8 text, as the text edit uses it.
namespace text_cursor {

std::size_t char_count(std::string_view text);
// The byte offset of a character index; an index past the end gives the text's length.
std::size_t byte_of_char(std::string_view text, std::size_t char_index);
// The characters [from, to) as a string.
std::string char_slice(std::string_view text, std::size_t from, std::size_t to);
// Neighbouring grapheme cluster boundaries (ICU character breaks).
std::size_t next_grapheme(std::string_view text, std::size_t char_index);
std::size_t prev_grapheme(std::string_view text, std::size_t char_index);
// The end of the word at or after the index, and the start of the word before it (ICU word breaks).
std::size_t next_word_end(std::string_view text, std::size_t char_index);
std::size_t prev_word_start(std::string_view text, std::size_t char_index);
// The word (or run between words) that holds the index.
std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t char_index);
// The line (between line breaks) that holds the index.
std::pair<std::size_t, std::size_t> line_at(std::string_view text, std::size_t char_index);

}  // namespace text_cursor

}  // namespace gui
