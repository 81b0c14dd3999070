#pragma once
// The fonts panel's top bar and main column with its Browse and Installed lists. Each takes the
// panel state it draws and changes by reference and reaches the frame only through the panels'
// helpers.

#include <gui/id.hpp>

#include <optional>

#include "tovrin_font_manager/panel/app.hpp"

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::browse {
struct FontsBrowseWords;
}

namespace tovrin_font_manager::panel::app::columns {

// The tab strip and the search field, which carries the id `search`.
void top_bar(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words, gui::Id search);
// The toolbar, the notices and the current tab's list; the Browse result rows the cards showed.
std::optional<FontsPanel::Rows> main_column(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                                            const FontsPanelWords& panel_words, const tovrin_host::Host* host);
std::optional<FontsPanel::Rows> browse_list(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                                            const FontsPanelWords& panel_words, const tovrin_host::Host* host);
void installed_list(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                    const FontsPanelWords& panel_words, const tovrin_host::Host* host);

}  // namespace tovrin_font_manager::panel::app::columns
