#pragma once
// The text entry: a leaf that edits a bound string through the framework's editable text, with a
// clear button and Escape that empty a search field, a completions popup, the edit menu, leading
// pieces (a search field's magnifier) and a trailing chevron, keyboard driving of a list below it,
// the vertical place of the text in fields of several rows, and a default character limit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gui/id.hpp>
#include <gui/painter.hpp>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/text/adorn.hpp"
#include "tovrin_ui_widgets/text/style.hpp"

namespace tovrin_ui_widgets::text::text_field {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using adorn::Adornment;
using adorn::Adornments;
using style::FieldStyle;
using style::TextFieldStyleKey;

// The character limit: one line holds 1024 characters unless told otherwise, several rows any.
struct Limit {
  enum class Kind : std::uint8_t { Default, None, AtMost };
  Kind kind = Kind::Default;
  std::size_t n = 0;

  static Limit none() { return {Kind::None, 0}; }
  static Limit at_most(std::size_t count) { return {Kind::AtMost, count}; }
  // The limit the text takes for a field of one line or of several rows.
  std::optional<std::size_t> chars(bool multiline) const;
  friend bool operator==(Limit, Limit) = default;
};
inline constexpr std::size_t DEFAULT_LIMIT = 1024;

// The part names and texts the field uses.
inline constexpr std::string_view TEXT_PART = "text";
inline constexpr std::string_view CLEAR_PART = "clear";
inline constexpr std::string_view EDIT_POPUP = "edit";
inline constexpr std::string_view CLEAR_KEY_NOTE = "Escape clears the text";
inline constexpr std::string_view CLEAR_RERUN = "a search field's clear part emptied it";

// What a pass of the field answers: the edit outcome (its value only from a pass with edits, or
// mixed) and what the text reported.
struct TextFieldResponse : EditResponse<std::string> {
  std::array<bool, 4> submit_mods{};  // primary, ctrl, alt, shift; all off unless submitted
  bool submitted = false;
  bool left_by_tab = false;
  bool tab = false;
  std::optional<bool> tabbed_off{};  // Tab took the focus out of the field: forward
  std::optional<std::size_t> caret{};
  bool text_lost_focus = false;
  bool escaped = false;  // the pass ended the edit by Escape
};

struct TextField : Component<TextField> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::text::text_field::TextField",
                                   .role = gui::access::Role::TextInput,
                                   .flags = Flags{}.with(Flag::OwnsPopups).with(Flag::Overlay)};
  using Style = FieldStyle;
  using StyleKey = TextFieldStyleKey;
  using Value = std::string;
  static Styled<FieldStyle> style(const TextFieldStyleKey& key, const StyleCx& cx);

  TextField() = default;
  TextField(Label label, Bind<std::string> bind);
  TextField(std::string label, Bind<std::string> bind);
  // With the magnifier in front, the clear part at the end, and Escape emptying the text.
  static TextField search(Label label, Bind<std::string> bind);

  TextOptions options{};
  std::optional<std::uint32_t> max_rows{};
  Limit limit{};
  std::optional<Bind<std::size_t>> caret_binding{};
  Bind<std::string> value{};
  Adornments leading{};
  std::optional<std::string> empty_text = std::string();  // shown while the value is absent; what clear writes
  std::optional<gui::Id> drives{};                         // a list the keyboard drives from here
  std::optional<std::uint16_t> width_chars{};
  bool clear_part = false;
  bool clear_part_allowed = true;
  bool chevron = false;

  // The height of one line of the field's text.
  static float line(const MeasureBase& m, bool monospace, TextRole role);
  bool multiline() const { return options.multiline(); }
  // The trailing pieces for a value: the clear button while it holds text, then the chevron.
  Adornments trailing(const std::string* shown, const Env& env) const;

  TextFieldResponse show(gui::Ui& ui) &&;

  // ---- Steps ----
  TextFieldStyleKey style_key() const { return {width_chars}; }
  BindMut<std::string> binding() const { return value.binding(); }
  tovrin_behavior::sense::Sense sense() const;
  KeyFacts keys() const;
  gui::Vec2 measure(MeasureCx<TextField>& m) const;
  void parts(PartsCx& p, Cx<TextField>& cx) const;
  void update(gui::Ui& ui, Cx<TextField>& cx) const;
  // The placeholder is the node's hint, as a sighted user reads it in the empty field.
  void access(Access& a, const Cx<TextField>& cx) const;
  void paint(PaintUi& p, Cx<TextField>& cx) const;
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, Cx<TextField>& cx) const;
  std::optional<std::string> reset_value() const;
  // The reset fact carries the reset value itself: a text needs no wording.
  std::optional<std::string> reset_text(const std::string& reset) const { return reset; }
  TextFieldResponse finish(Cx<TextField>&& cx) &&;

 private:
  static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);
  void paint_well(PaintUi& p, Cx<TextField>& cx) const;
  // The places the parts step keeps in the painter for the well, beneath the text.
  mutable std::array<gui::ShapeIdx, 4> well_slots_{gui::ShapeIdx{{}, NO_SLOT}, gui::ShapeIdx{{}, NO_SLOT},
                                                   gui::ShapeIdx{{}, NO_SLOT}, gui::ShapeIdx{{}, NO_SLOT}};
};

}  // namespace tovrin_ui_widgets::text::text_field

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::text::text_field::TextField);
