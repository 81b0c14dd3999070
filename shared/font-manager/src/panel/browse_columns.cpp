/*
 * Draws the filter columns' radio rows with their counts, and writes counts as text in a
 * language's number format. Counts reach a row in one of two ways: already written, as
 * `Counts::of` produces them and keeps them between calls, or as a number that the row has written
 * while it is drawn. Both ways lead to `written_count` when a format is at hand. The captions and
 * the tab strip's positions are served here too.
 */
#include "panel/browse_columns.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "end_controls.hpp"
#include "written_count.hpp"

// The filter columns' radios and groups, once in the library.
TOVRIN_FONT_MANAGER_FILTER_RADIOS_SOURCE(std::optional<tovrin_font_manager::index::Category>)
TOVRIN_FONT_MANAGER_FILTER_RADIOS_SOURCE(tovrin_font_manager::panel::app::Show)
TOVRIN_FONT_MANAGER_FILTER_RADIOS_SOURCE(tovrin_font_manager::panel::app::Origin)

namespace tovrin_font_manager::panel::browse {

using namespace tovrin_ui_contract::widget;

// Fills only the integer digits of the decimal and leaves its other parts at their defaults;
// grouping and digit shapes are up to `format`.
std::string written_count(const tovrin_i18n::format::Format& format, std::uint64_t n) {
  tovrin_i18n::format::Decimal value;
  value.integer = std::to_string(n);
  return format.write(value);
}

}  // namespace tovrin_font_manager::panel::browse

namespace tovrin_font_manager::panel::written {

// Returns one text per count and writes again only what changed: after {12, 5}, a call with {12,
// 7} in the same format keeps the first string and makes the second. The span points into this
// object, so the next call may replace the strings it shows; copy a `shared_ptr` to hold one
// longer. A null format gives plain digits.
std::span<const std::shared_ptr<const std::string>> Counts::of(
    const std::shared_ptr<const tovrin_i18n::format::Format>& format, std::span<const std::uint64_t> counts) {
  // The texts live in storage of fixed size, so more than `MOST` counts would write past its end.
  if (counts.size() > MOST) {
    tovrin_log::fatal("tovrin_font_manager::panel::written", fmt::format("{} counts, at most {}", counts.size(), MOST));
  }
  // Compares pointers, not contents: an equal format in a new object rewrites every text.
  const bool same_format = format == format_;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The test against `size_` matters after a shorter call. Going from three counts to two in a
    // new format leaves the third text in the old format, and it must not be reused when the list
    // grows to three again.
    if (same_format && i < size_ && texts_[i] && counts_[i] == counts[i]) continue;
    counts_[i] = counts[i];
    texts_[i] = std::make_shared<const std::string>(format ? browse::written_count(*format, counts[i])
                                                           : std::to_string(counts[i]));
  }
  format_ = format;
  size_ = counts.size();
  return {texts_.data(), size_};
}

}  // namespace tovrin_font_manager::panel::written

namespace tovrin_font_manager::panel::browse {

// File-local, under a name of this file's own: the library's sources compile in batches.
namespace browse_columns_rows {
namespace {

// `count` turns a number into text and is called only for choices that bring no written text, so a
// list with every count kept formats nothing here.
template <class T, class Count>
void radio_rows(gui::Ui& ui, std::span<const Choice<T>> choices, Count&& count) {
  namespace layout = tovrin_ui_widgets::layout_components;
  namespace text = tovrin_ui_widgets::display::text;
  namespace radio = tovrin_ui_widgets::choice::radio;
  using tovrin_ui_contract::contract::BodyCx;
  (void)layout::Stack().show(ui, [&](gui::Ui& column, BodyCx&) {
    for (const Choice<T>& c : choices) {
      // Kept between passes: counts change only with the results.
      const auto written = c.written ? Label::shared(c.written)
                                     : tovrin_font_manager::panel::end_controls::kept_text(count(c.count));
      (void)layout::Row().show(column, [&](gui::Ui& row, BodyCx&) {
        (void)radio::Radio<T>(c.value, c.label).show(row);
        (void)text::Text(written)
            .role(text::TextRole::Body)
            .shade(text::TextShade::Normal)
            .show(row);
      });
    }
  });
}

}  // namespace
}  // namespace browse_columns_rows

template <class T>
void radio_column(gui::Ui& ui, tovrin_ui_contract::contract::BodyCx& /*body*/, std::span<const Choice<T>> choices,
                  const tovrin_i18n::format::Format& format) {
  browse_columns_rows::radio_rows<T>(ui, choices, [&](std::uint64_t n) { return written_count(format, n); });
}

// Reads the environment once for the whole column; the rows then share it.
template <class T>
void radio_column(gui::Ui& ui, tovrin_ui_contract::contract::BodyCx& /*body*/, std::span<const Choice<T>> choices) {
  const auto env = Env::of(ui);
  browse_columns_rows::radio_rows<T>(ui, choices, [&](std::uint64_t n) { return written::count(env, n); });
}

// The template bodies are in this source, so every type used elsewhere needs an instantiation
// here. Each use makes both overloads; a filter with a new value type needs its own line below, or
// linking fails.
#define TOVRIN_FONT_MANAGER_RADIO_COLUMN(T)                                                                       \
  template void radio_column<T>(gui::Ui&, tovrin_ui_contract::contract::BodyCx&, std::span<const Choice<T>>,     \
                                const tovrin_i18n::format::Format&);                                              \
  template void radio_column<T>(gui::Ui&, tovrin_ui_contract::contract::BodyCx&, std::span<const Choice<T>>);
TOVRIN_FONT_MANAGER_RADIO_COLUMN(std::optional<index::Category>)
TOVRIN_FONT_MANAGER_RADIO_COLUMN(app::Show)
TOVRIN_FONT_MANAGER_RADIO_COLUMN(app::Origin)
#undef TOVRIN_FONT_MANAGER_RADIO_COLUMN

std::string Texts::styles(const app::FontsPanelWords& words, const tovrin_i18n::format::Format& format, std::uint64_t n) {
  // Passes the number beside its written form: the number can choose the wording, while the
  // written form supplies the digits shown.
  return words.styles.text(n, written_count(format, n));
}

std::string Texts::families(const app::FontsPanelWords& words, const tovrin_i18n::format::Format& format,
                            std::uint64_t n) {
  return words.families.text(n, written_count(format, n));
}

// The reverse of `index_of`, so both must agree with each other and with `len`. Position 0 is
// Browse and 1 is Installed; any other position is a caller's error and ends in `fatal`.
app::Tab Tabs::key(std::size_t position) const {
  if (position == 0) return app::Tab::Browse;
  if (position == 1) return app::Tab::Installed;
  tovrin_log::fatal("tovrin_font_manager::panel::browse",
                    fmt::format("index out of bounds: the len is 2 but the index is {}", position));
}

}  // namespace tovrin_font_manager::panel::browse
