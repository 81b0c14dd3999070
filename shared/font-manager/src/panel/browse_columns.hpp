#pragma once
// The browse surface's small pieces: a filter column's radios with the number of families each
// would show, the counted captions, and the item source of the panel's tab strip.

#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_i18n/format.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_font_manager/index.hpp"
#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/app_words.hpp"
#include "panel/filter_radios.hpp"
#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::browse {

// One radio of a filter column, in display order.
template <class T>
struct Choice {
  word_kinds::Label label;
  T value{};
  std::uint64_t count = 0;  // the families this choice would show
  std::shared_ptr<const std::string> written;  // `count` as written, when kept; none writes it here
};

// The body of a filter column's radio group: each choice's radio followed by its count in the
// language's number format. Built for the category (none: all), show and source filters.
template <class T>
void radio_column(gui::Ui& ui, tovrin_ui_contract::contract::BodyCx& body, std::span<const Choice<T>> choices,
                  const tovrin_i18n::format::Format& format);
// The same in the environment's number format; plain digits where it has none.
template <class T>
void radio_column(gui::Ui& ui, tovrin_ui_contract::contract::BodyCx& body, std::span<const Choice<T>> choices);

// A count in the language's number format.
std::string written_count(const tovrin_i18n::format::Format& format, std::uint64_t n);

// The counted captions: "{n} styles" for a family's styles, "{n} families" for the results.
struct Texts {
  static std::string styles(const app::FontsPanelWords& words, const tovrin_i18n::format::Format& format, std::uint64_t n);
  static std::string families(const app::FontsPanelWords& words, const tovrin_i18n::format::Format& format,
                              std::uint64_t n);
};

// The panel's two tabs for its tab strip: Browse, then Installed.
class Tabs final : public tovrin_behavior::item_source::ItemSource<app::Tab> {
 public:
  std::size_t len() const override { return 2; }
  app::Tab key(std::size_t position) const override;
  std::optional<std::size_t> index_of(const app::Tab& tab) const override { return tab == app::Tab::Browse ? 0 : 1; }
  bool toggle_enabled(std::size_t /*position*/, std::size_t /*column*/) const override { return true; }
  std::optional<std::uint64_t> revision() const override { return 0; }
};

}  // namespace tovrin_font_manager::panel::browse
