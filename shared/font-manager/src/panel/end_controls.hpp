#pragma once
// The trailing controls a family card and a details style row both show: a button described by
// the name it acts on, and a job's bar.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tovrin_i18n/message.hpp>
#include <tovrin_ui_contract/contract/props.hpp>
#include <tovrin_ui_contract/primitives/text/run.hpp>
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>

#include "leaf_label.hpp"

namespace tovrin_font_manager::panel::end_controls {

inline tovrin_ui_contract::contract::props::Label owned(std::string text) {
  return tovrin_ui_contract::contract::props::Label::shared(std::make_shared<const std::string>(std::move(text)));
}

// One line of text in one role, borrowing `text`.
inline tovrin_ui_contract::primitives::text::TextRun run_of(std::string_view text, std::uint8_t role) {
  tovrin_ui_contract::primitives::text::TextRun run;
  run.spans.push_back(tovrin_ui_contract::primitives::text::Span::of_static(text));
  run.role = role;
  return run;
}

// A button whose description names what it acts on: `templ` filled with {`name`} = `value`.
inline tovrin_ui_widgets::buttons::button::Button described_button(const word_kinds::Label& label,
                                                                   std::string_view templ, std::string_view name,
                                                                   std::string_view value) {
  return tovrin_ui_widgets::buttons::button::Button(word_kinds::leaf_label(label))
      .description(owned(tovrin_i18n::message::fill(templ, {{name, value}}, true, false)));
}

// A job's bar: its share when known, else indeterminate.
inline tovrin_ui_widgets::display::progress::Progress job_bar(std::optional<float> progress,
                                                              tovrin_ui_contract::contract::props::Label label) {
  using tovrin_ui_widgets::display::progress::Progress;
  Progress bar = progress ? Progress::fraction(*progress) : Progress::indeterminate();
  return std::move(bar).label(std::move(label));
}

}  // namespace tovrin_font_manager::panel::end_controls
