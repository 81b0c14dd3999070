#pragma once
// The Fonts page: the font manager's panel below the window's shared head, with the installed fonts
// watched while it shows; the panel's options are written back into the settings when they changed.

#include <memory>
#include <utility>

#include "fonts/tab.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::fonts {

class FontsPage {
 public:
  explicit FontsPage(FontsTab tab) : tab(std::move(tab)) {}

  // On its first visit the panel's filters follow the interface language.
  void ui(gui::Ui& ui, settings::Settings& settings, const app::Look& look);

  // The font manager, which the settings dialog's Fonts page edits too.
  FontsTab tab;

 private:
  // The scope the panel is drawn in, kept from frame to frame while what it derives from holds.
  struct Scope;
  std::shared_ptr<Scope> scope_;
};

}  // namespace palevo_launcher_ui::fonts
