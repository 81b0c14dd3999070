#pragma once
// The apps page as a table: the header with its sortable column titles, and one row per listed app
// with its name block, status badge, versions, release date, author and action strip.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/geometry.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/settings_record.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Context;
class TableRow;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::apps_page {

// What the page hands the table for one frame.
struct TableFrame {
  float name_line = 0.0F;     // a row of the display face at 16 points
  float tagline_line = 0.0F;  // a row of the proportional face at 12 points
  float left = 0.0F;          // the page's content area, for the rules
  float right = 0.0F;
  gui::Rect clip;  // the page's clip rectangle
  std::int64_t now = 0;
  float slot = 0.0F;     // one icon button and its gap
  float pin_gap = 0.0F;  // `slot` when the first listed app is pinned
};

// One row's six cells: the records they read and what their controls change, and the row's own facts.
struct RowContext {
  const app::Records& records;
  settings::Settings& settings;
  app::View& view;
  const model::AppEntry& entry;
  std::string_view app;
  std::size_t index = 0;
  std::size_t last = 0;
  const theme::Palette& palette;
  const TableFrame& frame;
  model::AppStatus status;
};

class Table {
 public:
  // The header and one row per listed id; the sortable column clicked this frame, if any.
  // Its rows' pins change `settings`; opening an app's details and dragging a pin change `view`.
  std::optional<settings::SortKey> ui(gui::Ui& ui, const app::Records& records, settings::Settings& settings,
                                      app::View& view, std::span<const std::string> ids, const theme::Palette& palette,
                                      const TableFrame& frame);

 private:
  // The table's rows of this frame, kept so that a frame takes no new memory for them, and the
  // app whose row holds keyboard focus: built in full wherever it is scrolled to.
  struct Rows {
    std::vector<const model::AppEntry*> listed;
    std::vector<model::AppStatus> statuses;
    std::vector<float> heights;
    std::string focus_app;
    // What the App (its names), Status, Version, Released and Author columns hold at their widest,
    // and the App column with its taglines, and the stamp of the texts and fonts they were
    // measured in.
    std::array<float, 6> needs{};
    std::uint64_t needs_stamp = 0;
  };
  Rows kept;
  // Measures what the columns hold (`kept.needs`) for the listed rows.
  void measure(const gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings,
               const theme::Palette& palette);
};

// 83 points for a row whose update and open buttons stack, else 62.
float table_row_height(const gui::Context& ctx, const app::Apps& apps, const settings::Settings& settings,
                       const model::AppEntry& entry, model::AppStatus status);
// The status the table shows: checking until the first detection.
model::AppStatus table_status(const app::Apps& apps, const model::AppEntry& entry);

}  // namespace palevo_launcher_ui::apps_page
