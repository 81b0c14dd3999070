#pragma once
// The apps page: one scroll area with the table, the card groups (pinned, installed, not installed)
// or the empty state below the toolbar; and where a drag of a pinned app ends.

#include "apps_page/table.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::apps_page {

class AppsPage {
 public:
  // The listed apps as cards or as the table, as the settings ask; a click on a column title sorts
  // by it, a second one reverses the order. Sorting and pins change `settings`; opening an app's
  // details and dragging a pin change `view`.
  void ui(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view);

  Table table;
};

}  // namespace palevo_launcher_ui::apps_page
