#pragma once
// The apps toolbar above the apps and the Fonts pages: the page switch, the check for updates, the
// hidden apps, the view toggle, the search field, the sort picker and the update-all button, with a
// compact second row when the window is too narrow for the right-hand group; and its own pieces.
// Texts come translated.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "palevo_launcher_ui/i18n/marker.hpp"
#include "palevo_launcher_ui/settings_record.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::bar {

struct ViewEntry {
  settings::ViewMode mode;
  std::string_view text;  // hover text and accessible name
};

// The two view cells, cards left of table on screen whatever the layout's direction, touching and
// outlined together. A click writes `view`; the result says whether it changed.
bool view_toggle(gui::Ui& ui, settings::ViewMode& view, const std::array<ViewEntry, 2>& entries,
                 const theme::Palette& palette);

// An entry of the cards view's sort picker and what choosing it stores.
struct SortEntry {
  std::string_view label;  // English source text
  settings::SortKey key;
  bool descending;
};
inline constexpr std::array<SortEntry, 4> SORT_ENTRIES{{
    {TR("Name (A\u2013Z)"), settings::SortKey::Name, false},
    {TR("Name (Z\u2013A)"), settings::SortKey::Name, true},
    {TR("Recently updated"), settings::SortKey::Released, true},
    {TR("Frequently used"), settings::SortKey::Frequent, true},
}};
// The index of the entry marked as selected: any key the cards view orders by name reads as
// "Name (A–Z)".
std::size_t selected_sort(settings::SortKey key, bool descending);

// "Update 1 app", else "Update all ({count})"; a frame text, kept until the window's next frame.
std::string_view update_all_label(std::size_t count);

}  // namespace palevo_launcher_ui::bar

namespace palevo_launcher_ui::apps_page {

// The toolbar's rows; `banner`: the launcher's update banner stands above.
void toolbar(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::View& view, app::Queues& queues,
             const app::Reports& reports, bool banner);

}  // namespace palevo_launcher_ui::apps_page
