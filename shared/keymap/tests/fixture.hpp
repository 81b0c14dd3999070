/*
 * Turns short texts into the references, chords, triggers, bindings and definitions that key map
 * tests need, and turns a map's bindings back into text for comparison. A text that fails to parse
 * records a test failure and yields a default value, so the test runs on.
 */
#pragma once
// Small builders for key maps in tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_keymap/keymap.hpp"

namespace tovrin_keymap::testing {

using namespace tovrin_keymap::keymap;

inline CommandRef ref(std::string_view key) {
  auto r = CommandRef::parse_key(key);
  EXPECT_TRUE(r.has_value()) << key;
  return r.value_or(CommandRef{});
}

inline Chord chord(std::string_view text) {
  auto c = Chord::parse(text);
  EXPECT_TRUE(c.has_value()) << text;
  return c.value_or(Chord{});
}

inline Trigger trigger(std::string_view text) {
  auto t = Trigger::parse(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(Trigger{});
}

inline Binding binding(std::string_view text) {
  auto b = Binding::parse(text);
  EXPECT_TRUE(b.has_value()) << text;
  return b.value_or(Binding{});
}

inline CommandDef def(std::string_view key, std::initializer_list<std::string_view> defaults,
                      std::string_view scope = "Application", CommandKind kind = {}) {
  CommandDef d;
  d.kind = std::move(kind);
  d.reference = ref(key);
  d.label = std::string(key);
  // An invalid scope name throws here instead of recording a failure, as value() is called on an
  // empty optional.
  d.scope = Scope::make(scope).value();
  for (const auto text : defaults) d.defaults.push_back(binding(text));
  return d;
}

// Gives the bindings in map order, with a scope prefix only where a binding carries its own. Word
// style writes Cmd as Ctrl.
inline std::vector<std::string> texts(const Keymap& map, const CommandRef& r) {
  std::vector<std::string> out;
  for (const auto& b : map.bindings(r)) {
    std::string t = b.scope ? b.scope->name() + ": " : "";
    // Indexed by the number of the trigger kind, so the order must follow the enum: press, double,
    // hold.
    const char* kinds[] = {"", "Double ", "Hold "};
    t += kinds[static_cast<int>(b.trigger.kind)];
    t += b.trigger.chord.display_key_with(true, std::nullopt, false);
    out.push_back(std::move(t));
  }
  return out;
}

inline Lookup<CommandRef> one(std::string_view key) { return {LookupKind::One, {ref(key)}}; }
inline Lookup<CommandRef> none() { return {}; }

}  // namespace tovrin_keymap::testing
