/*
 * Builds the command definitions of the "section" scope by handing build_defs one table of id,
 * title and scope; an id repeats the scope as its prefix, so "section.fold" has to change together
 * with the scope string.
 */
#include "sections/reorderable.hpp"

namespace tovrin_ui_panels::sections::reorderable {

using namespace tovrin_ui_contract::widget;

CommandDefs SectionCommands::defs() {
  constexpr std::string_view scope = "section";
  return build_defs({
      {"section.hide", "Hide Section", scope},
      {"section.fold", "Fold Section", scope},
      {"section.unfold", "Unfold Section", scope},
      {"section.pin", "Pin Section", scope},
      {"section.unpin", "Unpin Section", scope},
      {"section.move_up", "Move Section Up", scope},
      {"section.move_down", "Move Section Down", scope},
      {"section.reset", "Reset Sections", scope},
  });
}

}  // namespace tovrin_ui_panels::sections::reorderable
