// The shell library's three command sets in the registry's table: entered twice, each is listed
// once in type-name order; each builds the same definitions on every call and declares nothing
// besides them. The tables themselves are checked by the launcher's golden.

#include <gtest/gtest.h>

#include <tovrin_ui_shell/command_sets.hpp>
#include <tovrin_ui_testing/command_sets.hpp>

namespace command_sets_test {
namespace {

namespace checks = tovrin_ui_testing::command_sets;

const checks::Library LIBRARY = {
    "tovrin_ui_shell::",
    &tovrin_ui_shell::register_command_sets,
    // In byte order of the type names.
    {
        {"tovrin_ui_shell::shell::screen_mode::ScreenModeCommands", 7},
        {"tovrin_ui_shell::shell::start::StartPinnedCommands", 2},
        {"tovrin_ui_shell::shell::start::StartRecentCommands", 4},
    },
    // No shell title ends in an ellipsis.
    {},
};

TEST(ShellCommandSets, EnteredTwiceEachSetIsListedOnceInTypeNameOrder) { checks::expect_listed_once_in_order(LIBRARY); }

TEST(ShellCommandSets, EachBuildsTheSameDefinitionsEveryTimeAndDeclaresNothingElse) {
  checks::expect_same_definitions_and_nothing_else(LIBRARY);
}

TEST(ShellCommandSets, EllipsisTitlesEndInTheOneCharacter) { checks::expect_ellipsis_is_one_character(LIBRARY); }

}  // namespace
}  // namespace command_sets_test
