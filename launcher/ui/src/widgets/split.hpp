#pragma once
// Two actions for one app in a fixed width: side by side with one point between them, or one above
// the other at full width, with labels shortened to fit.

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include <gui/response.hpp>

#include "widgets/buttons.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

// The arrangement `split_layout` decided. Labels are views of the caller's texts.
struct SplitLayout {
  // The two widths add up to the width given less the one point between them.
  struct Side {
    std::string_view main_label;
    std::string_view second_label;
    float main_width = 0.0F;
    float second_width = 0.0F;
    friend bool operator==(const Side&, const Side&) = default;
  };
  struct Stacked {
    float width = 0.0F;
    std::string_view main_label;
    std::string_view second_label;
    friend bool operator==(const Stacked&, const Stacked&) = default;
  };
  struct Neither {
    friend bool operator==(const Neither&, const Neither&) = default;
  };

  std::variant<Side, Stacked, Neither> kind{Neither{}};

  friend bool operator==(const SplitLayout&, const SplitLayout&) = default;
};

// What the caller says about one half: its full text (the accessible label), tone and state.
struct SplitPart {
  std::string_view text;
  ButtonTone tone = ButtonTone::Solid;
  bool enabled = true;
};

// Picks the arrangement for `width` points: the long main form beside each candidate second text
// in order of preference, then the short main form; failing that, when `may_stack`, the two
// stacked at full width; else `Neither`. Every text is measured once.
SplitLayout split_layout(const gui::Context& ctx, const std::array<std::string_view, 2>& main,
                         std::span<const std::string_view> candidates, bool may_stack, float width);

// Draws the two halves as labelled buttons for a `Side` or `Stacked` layout; a half that is not
// enabled is drawn in a disabled scope. The responses are the main half's, then the second's.
std::pair<gui::Response, gui::Response> split_button(gui::Ui& ui, const SplitPart& main, const SplitPart& second,
                                                     const SplitLayout& layout);

}  // namespace palevo_launcher_ui::widgets
