#pragma once
// The fonts panel's filter column, and what it shows besides the widgets: the language rows and
// their labels, the installed families' counts by origin, and whether a Browse filter is set.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_font_store/index.hpp>

#include "tovrin_font_manager/installed.hpp"

namespace gui {
class Ui;
}

namespace tovrin_font_manager::panel::browse {
struct FontsBrowseWords;
}

namespace tovrin_font_manager::panel::app {

class FontsPanel;
struct FontsPanelWords;

// The filter column of the current tab, then the store settings when the panel shows them.
void filter_column(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                   const FontsPanelWords& panel_words);
// The Browse tab's filters; nothing while the index is unread.
void catalogue_filters(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                       const FontsPanelWords& panel_words);
// The Installed tab's origin filter.
void installed_filters(gui::Ui& ui, FontsPanel& panel, const browse::FontsBrowseWords& words,
                       const FontsPanelWords& panel_words);

// The English name, and the autonym after " · " when it differs.
std::string language_label(const tovrin_font_store::index::Language& language);

// The language list's rows: 0 for any language, k + 1 for language k. The selected language
// stays listed right after row 0 when the query does not match it.
std::vector<std::size_t> language_rows(std::optional<std::size_t> selected, const std::vector<std::size_t>& matches);
// The same rows written into `rows`, which keeps its room.
void language_rows_into(std::vector<std::size_t>& rows, std::optional<std::size_t> selected,
                        const std::vector<std::size_t>& matches);

struct OriginCounts {
  std::uint64_t all = 0;
  std::uint64_t store = 0;
  std::uint64_t system = 0;
  bool operator==(const OriginCounts&) const = default;
};
OriginCounts origin_counts(const std::vector<installed::InstalledFamily>& families);

// A category, language, script or source chosen, or a show filter other than All.
bool browse_filters_set(const FontsPanel& panel);

}  // namespace tovrin_font_manager::panel::app
