#pragma once
// The toolkit's text edit as the framework shows it: one field over a writable text (or a
// read-only view), placed in a rectangle, with what the text adapter needs back.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gui {
class Context;
class Ui;
struct Galley;
}  // namespace gui

namespace tovrin_ui_contract::style::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::style::tokens

namespace tovrin_ui_contract::runtime::toolkit::text_edit {

struct Spec {
  std::optional<std::size_t> char_limit{};
  std::optional<std::pair<std::size_t, std::size_t>> underlined{};  // byte range of the shown text
  std::optional<float> baseline{};
  gui::Id id{};
  std::string* text = nullptr;  // the edited text; null for a read-only view of `view`
  std::string_view view{};
  gui::Rect rect{};
  std::optional<std::string> hint{};
  std::shared_ptr<const gui::Galley> laid_out{};
  gui::Color32 color{};
  float scroll = 0.0F;
  bool read_only = false;
  bool primary_color = true;
  bool enabled = true;
  bool interactive = true;
  bool multiline = false;
  bool password = false;
  bool mono = false;
  // With Enter these break the line of a multi-line field; none: Enter never does.
  std::optional<bool> return_shift{};
  bool caret_visible = true;
  bool align_centre = false;
  bool align_end = false;
  bool mirrored = false;
  std::uint8_t style_kind = 3;
};

struct Shown {
  std::shared_ptr<const gui::Galley> laid_out{};
  gui::Pos2 laid_out_pos{};
  std::optional<gui::Rect> caret{};
  float height = 0.0F;
  bool changed = false;
  bool focused = false;
  bool lost_focus = false;
  bool enter = false;
  bool clicked = false;
};

Shown show(gui::Ui& ui, const style::tokens::UiTokens* tokens, const Spec& spec);
// Stores the selection (anchor to caret, in characters) in the toolkit's state of the field.
void select(const gui::Context& ctx, gui::Id id, std::size_t anchor, std::size_t caret);

}  // namespace tovrin_ui_contract::runtime::toolkit::text_edit
