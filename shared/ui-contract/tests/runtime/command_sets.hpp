#pragma once
// Command sets and helpers shared by the command tests: the runtime's own sets as registry entries,
// small sets that exercise what the built-in ones never declare, and a portable writing of chords.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include <tovrin_keymap/keymap/binding.hpp>

namespace tovrin_ui_contract::runtime::commands::test_sets {

using registry::CommandDef;
using registry::DefSpec;
using registry::Os;
using registry::Result;
using registry::SetEntry;

inline std::vector<const SetEntry*> builtins() {
  return {&registry::ENTRY<library::EditCommands>, &registry::ENTRY<library::QuitCommand>,
          &registry::ENTRY<library::WindowCommand>, &registry::ENTRY<library::ChromeCommand>,
          &registry::ENTRY<library::NavCommand>};
}

inline std::vector<const SetEntry*> with_builtins(std::initializer_list<const SetEntry*> more) {
  auto all = builtins();
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

inline std::shared_ptr<const registry::Registry> load(std::span<const SetEntry* const> entries) {
  auto r = registry::Registry::load(entries);
  EXPECT_TRUE(r.has_value()) << (r ? std::string() : r.error().to_string());
  if (!r) return registry::Registry::empty();
  return std::make_shared<const registry::Registry>(std::move(*r));
}

// Portable text, "Cmd" for the command modifier: what the sets' tables write.
inline std::string portable(const tovrin_keymap::chord::Chord& c) {
  std::string out;
  if (c.mods.cmd) out += "Cmd+";
  if (c.mods.ctrl) out += "Ctrl+";
  if (c.mods.alt) out += "Alt+";
  if (c.mods.shift) out += "Shift+";
  out += tovrin_keymap::chord::key_name(c.key);
  return out;
}

inline std::string portable(const tovrin_keymap::keymap::binding::Binding& b) {
  static constexpr std::array<std::string_view, 3> KINDS = {"", "Double ", "Hold "};
  std::string out = b.scope ? b.scope->name() + ": " : std::string();
  out += KINDS[static_cast<std::size_t>(b.trigger.kind)];
  return out + portable(b.trigger.chord);
}

inline std::vector<std::string> portable(const std::vector<tovrin_keymap::keymap::binding::Binding>& list) {
  std::vector<std::string> out;
  for (const auto& b : list) out.push_back(portable(b));
  return out;
}

// Edits a command, holds a scope open while its hold trigger is down, and names a context scope.
struct PeekCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::tests::PeekCommands";
  static constexpr std::string_view CONTEXT_SCOPE = "canvas";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({
        {"test.peek", "Peek", "Application", std::nullopt, {"Hold Space"}},
        {"test.in_peek", "Pick While Peeking", "peeking", std::nullopt, {"P"}},
        {"test.in_canvas", "Nudge", "canvas", std::nullopt, {"N"}},
        {"test.in_list", "Rename", "list", std::nullopt, {"F2"}},
    });
  }
  static std::span<const registry::HoldScope> holds() {
    static constexpr std::array<registry::HoldScope, 1> HOLDS = {{{"test.peek", "peeking"}}};
    return HOLDS;
  }
};

// Default chords that meet the window shortcuts and quitting, which win them.
struct RivalCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::tests::RivalCommands";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({
        {"test.cut_like", "Cut Like", "Application", std::nullopt, {"Ctrl+X", "Alt+X"}},
        {"test.indent", "Indent", "list", std::nullopt, {"Tab", "Cmd+]"}},
        {"test.f6", "Next Field", "list", std::nullopt, {"F6"}},
    });
  }
  // On Windows quitting takes Cmd+X, which there is Ctrl+X.
  static Result<std::vector<registry::PlatformDefault>> platform_defaults() {
    auto quit = tovrin_keymap::keymap::binding::Binding::parse("Cmd+X");
    if (!quit) return std::unexpected(registry::CommandDefError{registry::CommandDefError::Kind::BadBinding, "window.quit", quit.error()});
    return std::vector<registry::PlatformDefault>{{"window.quit", Os::Windows, *quit}};
  }
};

}  // namespace tovrin_ui_contract::runtime::commands::test_sets
