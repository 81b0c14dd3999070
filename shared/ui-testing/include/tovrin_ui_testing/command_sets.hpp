// The checks every library's command sets answer in the registry's table: entered twice, each set is
// listed once in type-name order; each builds the same definitions on every call and declares
// nothing besides them but its named holds; titles with an ellipsis end in U+2026. Header-only: it
// runs inside each library's gtest program.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_testing::command_sets {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

struct Expected {
  std::string_view type_name;
  std::size_t commands;
  std::vector<std::pair<std::string_view, std::string_view>> holds{};  // (id, scope)
};

// Titles ending in an ellipsis, with their lengths in bytes, in registry order.
using EllipsisTitles = std::vector<std::pair<std::string, std::size_t>>;

struct Library {
  std::string_view prefix;  // the library's namespace with "::"
  void (*enter)();          // its register_command_sets
  std::vector<Expected> sets;  // in byte order of the type names
  EllipsisTitles ellipsis_titles;
};

// Everything a definition carries, for comparing two builds.
inline std::string described(const registry::CommandDef& d) {
  std::string out = d.reference.id + "|" + d.label + "|" + d.scope.name() + "|" +
                    std::to_string(static_cast<int>(d.kind.variant)) + "|" + d.kind.group.value_or("-") + "|" +
                    std::to_string(d.board_byte) + "|" + d.icon.value_or("-") + "|" + (d.reference.value.is_null() ? "" : "arg");
  for (const auto& a : d.aliases) out += "|alias " + a;
  for (const auto& b : d.defaults) {
    out += "|" + b.trigger.chord.display_key_with(true, std::nullopt, false) + std::to_string(static_cast<int>(b.trigger.kind));
  }
  return out;
}

inline std::vector<const registry::SetEntry*> entered(std::string_view prefix) {
  std::vector<const registry::SetEntry*> out;
  for (const auto* e : registry::sets()) {
    if (e->type_name().starts_with(prefix)) out.push_back(e);
  }
  return out;
}

inline void expect_listed_once_in_order(const Library& lib) {
  lib.enter();
  lib.enter();
  const auto sets = entered(lib.prefix);
  ASSERT_EQ(sets.size(), lib.sets.size());
  for (std::size_t i = 0; i < lib.sets.size(); ++i) EXPECT_EQ(sets[i]->type_name(), lib.sets[i].type_name);
}

inline void expect_same_definitions_and_nothing_else(const Library& lib) {
  lib.enter();
  const auto sets = entered(lib.prefix);
  ASSERT_EQ(sets.size(), lib.sets.size());
  for (std::size_t i = 0; i < lib.sets.size(); ++i) {
    const registry::SetEntry& set = *sets[i];
    SCOPED_TRACE(std::string(set.type_name()));
    const auto first = set.defs();
    const auto second = set.defs();
    ASSERT_TRUE(first.has_value()) << first.error().to_string();
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(first->size(), lib.sets[i].commands);
    ASSERT_EQ(second->size(), first->size());
    for (std::size_t d = 0; d < first->size(); ++d) EXPECT_EQ(described((*first)[d]), described((*second)[d]));

    EXPECT_TRUE(set.no_default_on().empty());
    EXPECT_TRUE(set.edits().empty());
    std::vector<std::pair<std::string_view, std::string_view>> holds;
    for (const auto& h : set.holds()) holds.emplace_back(h.id, h.scope);
    EXPECT_EQ(holds, lib.sets[i].holds);
    const auto platform = set.platform_defaults();
    ASSERT_TRUE(platform.has_value()) << "a success, not an error";
    EXPECT_TRUE(platform->empty());
    EXPECT_FALSE(set.context_scope.has_value());
  }
}

// The ellipsis is the one character U+2026, never three full stops.
inline void expect_ellipsis_is_one_character(const Library& lib) {
  lib.enter();
  EllipsisTitles seen;
  for (const auto* set : entered(lib.prefix)) {
    const auto defs = set->defs();
    ASSERT_TRUE(defs.has_value());
    for (const auto& d : *defs) {
      EXPECT_EQ(d.label.find("..."), std::string::npos) << d.reference.id;
      if (d.label.ends_with("\u2026")) seen.emplace_back(d.reference.id, d.label.size());
    }
  }
  EXPECT_EQ(seen, lib.ellipsis_titles);
}

}  // namespace tovrin_ui_testing::command_sets
