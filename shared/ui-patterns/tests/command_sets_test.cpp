// The pattern library's seven command sets in the registry's table: entered twice, each is listed
// once in type-name order; each builds the same definitions on every call and declares nothing
// besides them; titles with an ellipsis end in U+2026.
// The tables themselves are checked by the launcher's golden.

#include <gtest/gtest.h>

#include <tovrin_ui_patterns/command_sets.hpp>
#include <tovrin_ui_testing/command_sets.hpp>

namespace command_sets_test {
namespace {

namespace checks = tovrin_ui_testing::command_sets;

const checks::Library LIBRARY = {
    "tovrin_ui_patterns::",
    &tovrin_ui_patterns::register_command_sets,
    // In byte order of the type names.
    {
        {"tovrin_ui_patterns::patterns::blend_keys::BlendShortcut", 26},
        {"tovrin_ui_patterns::patterns::blend_keys::BlendStep", 2},
        {"tovrin_ui_patterns::patterns::dock::panes::PaneCommands", 6},
        {"tovrin_ui_patterns::patterns::panels::tour::TourCommands", 2},
        {"tovrin_ui_patterns::patterns::presets::browser::PresetItemCommands", 4},
        {"tovrin_ui_patterns::patterns::presets::named::NamedPresetCommands", 3},
        {"tovrin_ui_patterns::patterns::presets::panel_menu::PresetCommands", 6},
    },
    // Titles ending in an ellipsis, with their lengths in bytes, in registry order.
    {
    {"presetItem.rename", 9}, {"presetItem.rename_group", 15}, {"namedPreset.new", 6}, {"namedPreset.rename", 9},
    {"presets.new_group", 12}, {"presets.load", 7},          {"presets.replace", 10}, {"presets.save", 7}},
};

TEST(PatternCommandSets, EnteredTwiceEachSetIsListedOnceInTypeNameOrder) { checks::expect_listed_once_in_order(LIBRARY); }

TEST(PatternCommandSets, EachBuildsTheSameDefinitionsEveryTimeAndDeclaresNothingElse) {
  checks::expect_same_definitions_and_nothing_else(LIBRARY);
}

TEST(PatternCommandSets, EllipsisTitlesEndInTheOneCharacter) { checks::expect_ellipsis_is_one_character(LIBRARY); }

}  // namespace
}  // namespace command_sets_test
