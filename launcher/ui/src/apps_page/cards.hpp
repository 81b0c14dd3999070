#pragma once
// The apps page as cards: each group's block placed by arithmetic, and one card per app with its
// header band, identity, status, versions, size, summary and action strip.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <gui/geometry.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::apps_page {

// One group's block of cards: columns of at least 320 points filling the width, rows 313 apart.
struct GridBlock {
  std::size_t columns = 1;
  float card_width = 0.0F;
  std::size_t rows = 0;
  float height = 0.0F;  // 0 for no cards
  bool operator==(const GridBlock&) const = default;
};
GridBlock grid_geometry(float width, std::size_t cards);
// Reserves the group's block and draws one card per id in it; rows out of sight keep only their
// click target.
// Their pins change `settings`; opening an app's details and dragging a pin change `view`.
void grid_block(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view,
                std::span<const std::string> ids);
void card(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view, std::string_view app,
          gui::Rect rect);

}  // namespace palevo_launcher_ui::apps_page
