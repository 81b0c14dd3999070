// The canvas library's six command sets in the registry's table: entered twice, each is listed once
// in type-name order; each builds the same definitions on every call, and declares nothing besides
// them but the hand tool's hold name; titles with an ellipsis end in U+2026.
// The tables themselves are checked by the launcher's golden.

#include <gtest/gtest.h>

#include <tovrin_ui_canvas/command_sets.hpp>
#include <tovrin_ui_testing/command_sets.hpp>

namespace command_sets_test {
namespace {

namespace checks = tovrin_ui_testing::command_sets;

const checks::Library LIBRARY = {
    "tovrin_ui_canvas::",
    &tovrin_ui_canvas::register_command_sets,
    // In byte order of the type names: "canvas::" sorts before "canvas_controls::".
    {
        {"tovrin_ui_canvas::canvas::momentary::MomentaryCommands", 4, {{"canvasMomentary.hand", "canvasHand"}}},
        {"tovrin_ui_canvas::canvas::navigator::menu::NavigatorCommands", 1},
        {"tovrin_ui_canvas::canvas::opacity_keys::OpacityDigit", 20},
        {"tovrin_ui_canvas::canvas::rulers::RulerCommands", 8},
        {"tovrin_ui_canvas::canvas::tools::ViewCommands", 12},
        {"tovrin_ui_canvas::canvas_controls::guides::GuideCommands", 5},
    },
    // Titles ending in an ellipsis, with their lengths in bytes, in registry order.
    {{"canvasNavigator.options", 16}, {"canvasGuides.new", 12}},
};

TEST(CanvasCommandSets, EnteredTwiceEachSetIsListedOnceInTypeNameOrder) { checks::expect_listed_once_in_order(LIBRARY); }

TEST(CanvasCommandSets, EachBuildsTheSameDefinitionsEveryTimeAndDeclaresNothingElse) {
  checks::expect_same_definitions_and_nothing_else(LIBRARY);
}

TEST(CanvasCommandSets, EllipsisTitlesEndInTheOneCharacter) { checks::expect_ellipsis_is_one_character(LIBRARY); }

}  // namespace
}  // namespace command_sets_test
