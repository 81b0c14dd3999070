#pragma once
// An app's menu behind the "…" button: versions, notes, another try, the installed copy's actions,
// direct downloads, web links, pins and hiding.

#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::app_actions {

// The "…" button and, while it is open, its menu. `links`: the web links; `reorder`: "Move up"
// and "Move down" for a pinned app.
// Pinning and hiding change `settings`.
void menu(gui::Ui& ui, const app::Records& records, settings::Settings& settings, const model::AppEntry& entry,
          model::AppStatus status, bool links, bool reorder);

struct MenuDownload {
  std::string label;  // "Debian package (.deb) · 1 MB"
  std::string url;
  bool operator==(const MenuDownload&) const = default;
};
// The release's files for this system, kind by kind, when the back end doesn't install.
std::vector<MenuDownload> menu_downloads(const app::Apps& apps, const model::AppEntry& entry);
void menu_pin(gui::Ui& ui, const app::Records& records, settings::Settings& settings, std::string_view app,
              bool reorder);

}  // namespace palevo_launcher_ui::app_actions
