/*
 * Supplies the command definitions for arranging document windows as one fixed list, built anew on
 * each call to defs and placed in the "Application" scope.
 */
#include "docking/commands/arrange.hpp"

namespace tovrin_ui_panels::docking::commands::arrange {

using namespace tovrin_ui_contract::widget;

// Each row is positional: id, label, scope. The remaining fields keep their defaults, so a row
// that needs another kind has to name it. The id is the key and the label the text shown, so a
// label can be reworded without touching the id.
CommandDefs ArrangeCommands::defs() {
  // One constant feeds the rows, which keeps the whole set in the same scope.
  constexpr std::string_view scope = "Application";
  return build_defs({
      {"arrange.tile_all_vertically", "Tile All Vertically", scope},
      {"arrange.tile_all_horizontally", "Tile All Horizontally", scope},
      {"arrange.two_up_vertical", "2-up Vertical", scope},
      {"arrange.two_up_horizontal", "2-up Horizontal", scope},
      {"arrange.three_up_vertical", "3-up Vertical", scope},
      {"arrange.three_up_horizontal", "3-up Horizontal", scope},
      {"arrange.three_up_stacked", "3-up Stacked", scope},
      {"arrange.four_up", "4-up", scope},
      {"arrange.six_up", "6-up", scope},
      {"arrange.consolidate_all_to_tabs", "Consolidate All to Tabs", scope},
      {"arrange.cascade", "Cascade", scope},
      {"arrange.tile", "Tile", scope},
      {"arrange.float_in_window", "Float in Window", scope},
      {"arrange.float_all_in_windows", "Float All in Windows", scope},
      {"arrange.new_window_for_document", "New Window for Document", scope},
      {"arrange.match_zoom", "Match Zoom", scope},
      {"arrange.match_location", "Match Location", scope},
      {"arrange.match_rotation", "Match Rotation", scope},
      {"arrange.match_all", "Match All", scope},
  });
}

}  // namespace tovrin_ui_panels::docking::commands::arrange
