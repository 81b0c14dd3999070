// The panel library's docking and section command sets in the registry's table: entered twice,
// each is listed once in type-name order; each builds the same definitions on every call and
// declares nothing besides them; titles with an ellipsis end in U+2026.
// The tables themselves are checked by the launcher's golden.

#include <gtest/gtest.h>

#include <tovrin_ui_panels/command_sets.hpp>
#include <tovrin_ui_testing/command_sets.hpp>

namespace command_sets_test {
namespace {

namespace checks = tovrin_ui_testing::command_sets;

const checks::Library LIBRARY = {
    "tovrin_ui_panels::",
    &tovrin_ui_panels::register_command_sets,
    // In byte order of the type names.
    {
        {"tovrin_ui_panels::docking::commands::arrange::ArrangeCommands", 19},
        {"tovrin_ui_panels::docking::commands::dock::DockCommands", 14},
        {"tovrin_ui_panels::docking::commands::workspace::WorkspaceCommands", 4},
        {"tovrin_ui_panels::sections::reorderable::SectionCommands", 8},
    },
    // Titles ending in an ellipsis, with their lengths in bytes, in registry order.
    {
    {"dock.move_panel_to", 16}, {"dock.move_group_to", 16}, {"workspace.new", 16}, {"workspace.delete", 19}},
};

TEST(PanelCommandSets, EnteredTwiceEachSetIsListedOnceInTypeNameOrder) { checks::expect_listed_once_in_order(LIBRARY); }

TEST(PanelCommandSets, EachBuildsTheSameDefinitionsEveryTimeAndDeclaresNothingElse) {
  checks::expect_same_definitions_and_nothing_else(LIBRARY);
}

TEST(PanelCommandSets, EllipsisTitlesEndInTheOneCharacter) { checks::expect_ellipsis_is_one_character(LIBRARY); }

}  // namespace
}  // namespace command_sets_test
