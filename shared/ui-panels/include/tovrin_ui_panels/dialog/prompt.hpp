#pragma once
// The ready-made modal question: a title, a message with an optional icon, optional extras under it
// and footer buttons. `show` runs it as a dialog for the pass and answers the index of the button
// the answer stands for, also when the user dismisses it or answers with Enter.

#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_theme/variant.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_panels/dialog/modal.hpp"

namespace tovrin_ui_panels::dialog::prompt {

using namespace tovrin_ui_contract::widget;

using sections::footer::FooterButton;
using sections::footer::FooterRole;
using tovrin_theme::variant::Tone;
using tovrin_ui_contract::runtime::overlay::CloseReason;

struct Extras {
  std::optional<Label> notice{};
  Tone notice_tone = Tone::Neutral;
  std::vector<Label> lines{};
  std::optional<Label> note{};
  std::vector<Label> tail_lines{};
  std::optional<std::pair<Label, Label>> details{};  // title, text
  std::function<void(gui::Ui&)> content{};
};

struct PromptOutput {
  std::optional<std::size_t> choice{};
  gui::Response response;
  std::optional<CloseReason> closed{};
};

// A button the answer may stand for, and whether it may be chosen.
struct Candidate {
  std::optional<std::size_t> index{};
  bool may = false;
  friend bool operator==(Candidate, Candidate) = default;
};
Candidate dismissal_button(const std::vector<FooterButton>& buttons, std::optional<FooterRole> dismiss_role);
Candidate primary_button(const std::vector<FooterButton>& buttons);
// The answer of a pass from its press and close reason.
std::optional<std::size_t> choice_of(std::optional<std::size_t> pressed, std::optional<CloseReason> closed,
                                     const Candidate& dismissal, const Candidate& primary);
// The alert's spoken text: the message, with the notice after it when there is one.
std::string spoken(std::string_view message, std::optional<std::string_view> notice);

struct Prompt {
  Label title{};
  Label message{};
  std::optional<std::string> icon{};
  Extras extras{};
  std::vector<FooterButton> buttons{};
  std::optional<Bind<bool>> opened{};
  bool alert = false;
  std::optional<FooterRole> dismiss_role{};

  PromptOutput show(gui::Ui& ui) &&;
};

}  // namespace tovrin_ui_panels::dialog::prompt
