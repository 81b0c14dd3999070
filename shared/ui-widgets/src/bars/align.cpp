/*
 * Builds the table of object arrangement commands: six rows that align and eight that distribute.
 * Each row is plain data, and nothing here moves an object. The set reaches the program when
 * register_command_sets enters AlignAction.
 */
#include "bars/align.hpp"

namespace tovrin_ui_widgets::bars::align {

namespace {
// The scope shared by all fourteen rows; the commit and cancel commands use "bar" instead.
constexpr std::string_view APP = "Application";
}  // namespace

tovrin_ui_contract::widget::CommandDefs AlignAction::defs() {
  // These rows stop at the fourth field and so name no key, while the bar commands add a fifth
  // with Enter or Escape.
  return tovrin_ui_contract::widget::build_defs({
      {"align.align_left_edges", "Align Left Edges", APP, "align_edge_left"},
      {"align.align_horizontal_centers", "Align Horizontal Centers", APP, "align_edge_hcenter"},
      {"align.align_right_edges", "Align Right Edges", APP, "align_edge_right"},
      {"align.align_top_edges", "Align Top Edges", APP, "align_edge_top"},
      {"align.align_vertical_centers", "Align Vertical Centers", APP, "align_edge_vcenter"},
      {"align.align_bottom_edges", "Align Bottom Edges", APP, "align_edge_bottom"},
      {"align.distribute_top_edges", "Distribute Top Edges", APP, "distribute_top"},
      {"align.distribute_vertical_centers", "Distribute Vertical Centers", APP, "distribute_vcenter"},
      {"align.distribute_bottom_edges", "Distribute Bottom Edges", APP, "distribute_bottom"},
      {"align.distribute_left_edges", "Distribute Left Edges", APP, "distribute_left"},
      {"align.distribute_horizontal_centers", "Distribute Horizontal Centers", APP, "distribute_hcenter"},
      {"align.distribute_right_edges", "Distribute Right Edges", APP, "distribute_right"},
      {"align.distribute_horizontally", "Distribute Horizontally", APP, "distribute_horizontal"},
      {"align.distribute_vertically", "Distribute Vertically", APP, "distribute_vertical"},
  });
}

}  // namespace tovrin_ui_widgets::bars::align
