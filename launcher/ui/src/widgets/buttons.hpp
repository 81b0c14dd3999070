#pragma once
// The launcher's push buttons: square, 34 points high, hover looks from the launcher palette and
// the pointing hand. Texts come translated.

#include <cstdint>
#include <memory>
#include <string_view>

#include <gui/response.hpp>

#include "widgets/glyph.hpp"

namespace gui {
class Context;
class Ui;
struct Galley;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

// The look of a labelled button.
enum class ButtonTone : std::uint8_t {
  Solid,    // filled with `solid`, the strongest action
  Outline,  // `canvas` with a `line_strong` outline: secondary actions and cancel
  Danger,   // filled with `bad`: destructive confirmations
};

// A button's label laid out: capitals in "mono-bold", 11 points, letter spacing 1.32, in `ink`,
// on one line. Buttons draw it; layouts measure it.
std::shared_ptr<const gui::Galley> button_label(const gui::Context& ctx, std::string_view text);

// A text button as wide as its label plus 16 points a side, or `min_width` when that is more (a
// NaN minimum counts as none). `label` is shown in capitals; `access_label` is what assistive
// technology announces.
gui::Response labelled_button(gui::Ui& ui, std::string_view label, std::string_view access_label, float min_width,
                              ButtonTone tone);

// A 34 × 34 icon button; `hover` is both its tooltip and its accessible name.
gui::Response glyph_button(gui::Ui& ui, Glyph glyph, std::string_view hover);

}  // namespace palevo_launcher_ui::widgets
