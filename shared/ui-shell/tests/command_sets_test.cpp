// The shell library's three command sets in the registry's table: entered twice, each is listed
// once in type-name order; each builds the same definitions on every call and declares nothing
// besides them. The tables themselves are checked by the launcher's golden.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_ui_shell/command_sets.hpp>
#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace command_sets_test {
namespace {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

struct Expected {
  std::string_view type_name;
  std::size_t commands;
  std::vector<std::pair<std::string_view, std::string_view>> holds{};
};

// In byte order of the type names.
const std::vector<Expected> SETS = {
    {"tovrin_ui_shell::shell::screen_mode::ScreenModeCommands", 7},
    {"tovrin_ui_shell::shell::start::StartPinnedCommands", 2},
    {"tovrin_ui_shell::shell::start::StartRecentCommands", 4},
};

// No shell title ends in an ellipsis.
const std::vector<std::pair<std::string, std::size_t>> LABEL_BYTES = {};

// Everything a definition carries, for comparing two builds.
std::string described(const registry::CommandDef& d) {
  std::string out = d.reference.id + "|" + d.label + "|" + d.scope.name() + "|" +
                    std::to_string(static_cast<int>(d.kind.variant)) + "|" + d.kind.group.value_or("-") + "|" +
                    std::to_string(d.board_byte) + "|" + d.icon.value_or("-") + "|" + (d.reference.value.is_null() ? "" : "arg");
  for (const auto& a : d.aliases) out += "|alias " + a;
  for (const auto& b : d.defaults) {
    out += "|" + b.trigger.chord.display_key_with(true, std::nullopt, false) + std::to_string(static_cast<int>(b.trigger.kind));
  }
  return out;
}

std::vector<const registry::SetEntry*> entered() {
  std::vector<const registry::SetEntry*> out;
  for (const auto* e : registry::sets()) {
    if (e->type_name().starts_with("tovrin_ui_shell::")) out.push_back(e);
  }
  return out;
}

TEST(ShellCommandSets, EnteredTwiceEachSetIsListedOnceInTypeNameOrder) {
  tovrin_ui_shell::register_command_sets();
  tovrin_ui_shell::register_command_sets();
  const auto sets = entered();
  ASSERT_EQ(sets.size(), SETS.size());
  for (std::size_t i = 0; i < SETS.size(); ++i) EXPECT_EQ(sets[i]->type_name(), SETS[i].type_name);
}

TEST(ShellCommandSets, EachBuildsTheSameDefinitionsEveryTimeAndDeclaresOnlyTheHandsHold) {
  tovrin_ui_shell::register_command_sets();
  const auto sets = entered();
  ASSERT_EQ(sets.size(), SETS.size());
  for (std::size_t i = 0; i < SETS.size(); ++i) {
    const registry::SetEntry& set = *sets[i];
    SCOPED_TRACE(std::string(set.type_name()));
    const auto first = set.defs();
    const auto second = set.defs();
    ASSERT_TRUE(first.has_value()) << first.error().to_string();
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(first->size(), SETS[i].commands);
    ASSERT_EQ(second->size(), first->size());
    for (std::size_t d = 0; d < first->size(); ++d) EXPECT_EQ(described((*first)[d]), described((*second)[d]));

    EXPECT_TRUE(set.no_default_on().empty());
    EXPECT_TRUE(set.edits().empty());
    std::vector<std::pair<std::string_view, std::string_view>> holds;
    for (const auto& h : set.holds()) holds.emplace_back(h.id, h.scope);
    EXPECT_EQ(holds, SETS[i].holds);
    const auto platform = set.platform_defaults();
    ASSERT_TRUE(platform.has_value()) << "a success, not an error";
    EXPECT_TRUE(platform->empty());
    EXPECT_FALSE(set.context_scope.has_value());
  }
}

// The ellipsis is the one character U+2026, never three full stops.
TEST(ShellCommandSets, EllipsisTitlesEndInTheOneCharacter) {
  tovrin_ui_shell::register_command_sets();
  std::vector<std::pair<std::string, std::size_t>> seen;
  for (const auto* set : entered()) {
    const auto defs = set->defs();
    ASSERT_TRUE(defs.has_value());
    for (const auto& d : *defs) {
      EXPECT_EQ(d.label.find("..."), std::string::npos) << d.reference.id;
      if (d.label.ends_with("\u2026")) seen.emplace_back(d.reference.id, d.label.size());
    }
  }
  EXPECT_EQ(seen, LABEL_BYTES);
}

}  // namespace
}  // namespace command_sets_test
