#include "tovrin_font_manager/panel/browse_columns.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "leaf_label.hpp"

// The filter columns' radios and groups, once in the library.
TOVRIN_FONT_MANAGER_FILTER_RADIOS(, std::optional<tovrin_font_manager::index::Category>)
TOVRIN_FONT_MANAGER_FILTER_RADIOS(, tovrin_font_manager::panel::app::Show)
TOVRIN_FONT_MANAGER_FILTER_RADIOS(, tovrin_font_manager::panel::app::Origin)

namespace tovrin_font_manager::panel::browse {

std::string written_count(const tovrin_i18n::format::Format& format, std::uint64_t n) {
  tovrin_i18n::format::Decimal value;
  value.integer = std::to_string(n);
  return format.write(value);
}

template <class T>
void radio_column(gui::Ui& ui, tovrin_ui_contract::contract::BodyCx& /*body*/, std::span<const Choice<T>> choices,
                  const tovrin_i18n::format::Format& format) {
  namespace layout = tovrin_ui_widgets::layout_components;
  namespace text = tovrin_ui_widgets::display::text;
  namespace radio = tovrin_ui_widgets::choice::radio;
  using tovrin_ui_contract::contract::BodyCx;
  (void)layout::Stack().show(ui, [&](gui::Ui& column, BodyCx&) {
    for (const Choice<T>& c : choices) {
      auto count = std::make_shared<const std::string>(written_count(format, c.count));
      (void)layout::Row().show(column, [&](gui::Ui& row, BodyCx&) {
        (void)radio::Radio<T>(c.value, word_kinds::leaf_label(c.label)).show(row);
        (void)text::Text(tovrin_ui_contract::contract::props::Label::shared(count))
            .role(text::TextRole::Body)
            .shade(text::TextShade::Normal)
            .show(row);
      });
    }
  });
}

template void radio_column<std::optional<index::Category>>(gui::Ui&, tovrin_ui_contract::contract::BodyCx&,
                                                            std::span<const Choice<std::optional<index::Category>>>,
                                                            const tovrin_i18n::format::Format&);
template void radio_column<app::Show>(gui::Ui&, tovrin_ui_contract::contract::BodyCx&, std::span<const Choice<app::Show>>,
                                      const tovrin_i18n::format::Format&);
template void radio_column<app::Origin>(gui::Ui&, tovrin_ui_contract::contract::BodyCx&,
                                        std::span<const Choice<app::Origin>>, const tovrin_i18n::format::Format&);

std::string Texts::styles(const app::FontsPanelWords& words, const tovrin_i18n::format::Format& format, std::uint64_t n) {
  return words.styles.text(n, written_count(format, n));
}

std::string Texts::families(const app::FontsPanelWords& words, const tovrin_i18n::format::Format& format,
                            std::uint64_t n) {
  return words.families.text(n, written_count(format, n));
}

app::Tab Tabs::key(std::size_t position) const {
  if (position == 0) return app::Tab::Browse;
  if (position == 1) return app::Tab::Installed;
  tovrin_log::fatal("tovrin_font_manager::panel::browse",
                    fmt::format("index out of bounds: the len is 2 but the index is {}", position));
}

}  // namespace tovrin_font_manager::panel::browse
