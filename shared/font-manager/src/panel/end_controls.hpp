#pragma once
// The trailing controls a family card and a details style row both show: a button described by
// the name it acts on, and a job's bar.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_i18n/message.hpp>
#include "tovrin_font_manager/panel/word_kinds.hpp"
#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_font_manager::panel::end_controls {

using namespace tovrin_ui_contract::widget;

inline Label owned(std::string text) { return Label::shared(std::make_shared<const std::string>(std::move(text))); }

// Shared labels kept from earlier passes: cards and style rows are built every pass while their
// names, descriptions and job texts rarely change, so a steady pass fills and copies nothing.
// Holds the last KEPT_LABELS texts of the thread.
inline constexpr std::size_t KEPT_LABELS = 128;

// `text` as it is (`filled` false), or `text` filled with `values`, isolated. The entry a new text
// replaces lends it its room (its text when no label holds it any more), so a list that shows new
// names each pass, a scrolled one, fills them without the heap once its entries have grown.
inline Label kept_label(bool filled, std::string_view text, std::initializer_list<tovrin_i18n::message::Value> values) {
  struct Kept {
    bool filled = false;
    std::string text;
    std::vector<std::pair<std::string, std::string>> values;
    std::shared_ptr<std::string> made;
    std::uint64_t used = 0;
  };
  struct Memo {
    std::vector<Kept> kept;
    std::uint64_t uses = 0;
  };
  thread_local Memo memo;
  const std::uint64_t use = ++memo.uses;
  const auto same = [&](const Kept& k) {
    if (k.filled != filled || k.text != text || k.values.size() != values.size()) return false;
    return std::ranges::equal(k.values, values, [](const auto& a, const auto& b) {
      return a.first == b.first && a.second == b.second;
    });
  };
  for (Kept& k : memo.kept) {
    if (same(k)) {
      k.used = use;
      return Label::shared(k.made);
    }
  }
  if (memo.kept.size() < KEPT_LABELS) {
    memo.kept.emplace_back();
  } else {
    std::ranges::iter_swap(std::ranges::min_element(memo.kept, {}, &Kept::used), memo.kept.end() - 1);
  }
  Kept& k = memo.kept.back();
  k.filled = filled;
  k.text.assign(text);
  k.values.resize(values.size());
  std::size_t i = 0;
  for (const auto& [name, value] : values) {
    k.values[i].first.assign(name);
    k.values[i].second.assign(value);
    ++i;
  }
  // A text some label still holds stays as it is: it gets a new one.
  if (!k.made || k.made.use_count() != 1) k.made = std::make_shared<std::string>();
  if (filled) {
    tovrin_i18n::message::fill_into(*k.made, text, std::span(values.begin(), values.size()), true, false);
  } else {
    k.made->assign(text);
  }
  k.used = use;
  return Label::shared(k.made);
}
inline Label kept_fill(std::string_view templ, std::initializer_list<tovrin_i18n::message::Value> values) {
  return kept_label(true, templ, values);
}
inline Label kept_text(std::string_view text) { return kept_label(false, text, {}); }

// One line of text in one role, borrowing `text`.
inline TextRun run_of(std::string_view text, TextRole role) {
  TextRun run;
  run.spans.push_back(Span::of_static(text));
  run.role = role;
  return run;
}

// A button whose description names what it acts on: `templ` filled with {`name`} = `value`.
inline tovrin_ui_widgets::buttons::button::Button described_button(const word_kinds::Label& label,
                                                                   std::string_view templ, std::string_view name,
                                                                   std::string_view value) {
  return tovrin_ui_widgets::buttons::button::Button(label)
      .description(kept_fill(templ, {{name, value}}));
}

// A job's bar: its share when known, else indeterminate.
inline tovrin_ui_widgets::display::progress::Progress job_bar(std::optional<float> progress, Label label) {
  using tovrin_ui_widgets::display::progress::Progress;
  Progress bar = progress ? Progress::fraction(*progress) : Progress::indeterminate();
  return std::move(bar).label(std::move(label));
}

}  // namespace tovrin_font_manager::panel::end_controls
