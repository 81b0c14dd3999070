/*
 * Measures building a keymap of the largest allowed size and matching one key press against it.
 * Both benchmarks use the same generated definitions and scopes, with the reserved chords of
 * Linux.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <vector>

#include "tovrin_keymap/keymap.hpp"
#include "tovrin_keymap/matcher.hpp"
#include "tovrin_keymap/reserved.hpp"

namespace {

using namespace tovrin_keymap;
using keymap::Keymap;
using keymap::Platform;

// 4,096 commands with four bindings each, spread over chords, panels and one context.
std::vector<keymap::CommandDef> definitions() {
  static const char* const MODS[] = {"", "Ctrl+", "Ctrl+Shift+", "Alt+", "Ctrl+Alt+", "Shift+", "Ctrl+Alt+Shift+", "Alt+Shift+"};
  std::vector<keymap::CommandDef> defs;
  defs.reserve(4096);
  for (int i = 0; i < 4096; ++i) {
    keymap::CommandDef d;
    d.reference = {fmt::format("bench.command.{}", i), i % 3 == 0 ? nlohmann::json{{"step", i}} : nlohmann::json()};
    d.label = fmt::format("Command {}", i);
    // Panels 0, 4, 8 and 12 get no commands, because those remainders of 16 fall to Application.
    // The names must match those registered in scopes().
    d.scope = *scope::Scope::make(i % 4 == 0 ? "Application" : fmt::format("panel{}", i % 16));
    for (int b = 0; b < 4; ++b) {
      // The first 71 keys are the letters, digits and F1 to F35. For i = 20 and b = 3, 83 % 71
      // gives M and modifier 3 gives Alt+, so the text is Alt+M. Keys repeat after 71 commands
      // with the modifiers shifted by one.
      const auto key = chord::key_name(static_cast<chord::Key>((i * 4 + b) % 71));
      d.defaults.push_back(*keymap::Binding::parse(fmt::format("{}{}", MODS[(i / 71 + b) % 8], key)));
    }
    defs.push_back(std::move(d));
  }
  return defs;
}

scope::Scopes scopes() {
  scope::Scopes s;
  for (int p = 0; p < 16; ++p) s = std::move(s).with_panel(fmt::format("panel{}", p));
  return std::move(s).with_context("modal");
}

void BM_BuildKeymap(benchmark::State& state) {
  const auto defs = definitions();
  const auto reserved = reserved::system(Platform::Linux);
  for (auto _ : state) {
    // The constructor takes its arguments by value, so copying the definitions and creating the
    // scopes count towards the measured time.
    auto map = Keymap(defs, scopes(), Platform::Linux).with_reserved(reserved);
    benchmark::DoNotOptimize(map.generation());
  }
}
BENCHMARK(BM_BuildKeymap)->Unit(benchmark::kMillisecond);

void BM_MatchPress(benchmark::State& state) {
  const auto map = Keymap(definitions(), scopes(), Platform::Linux).with_reserved(reserved::system(Platform::Linux));
  layout::Layout layout;
  layout.observe(chord::Key::A, {}, "a");
  // The modifiers are cmd, ctrl, alt and shift in that order, which makes this Ctrl+Shift+K.
  const layout::KeyPress press{std::nullopt, chord::Mods{false, true, false, true}, std::nullopt, chord::Key::K,
                               chord::Key::K};
  matcher::Matcher matcher;
  double time = 0;
  for (auto _ : state) {
    time += 1.0;  // never a double press
    const matcher::PressInput input{press, scope::Site{{}, "panel5", false}, {}, time, false};
    auto hit = matcher.press_where(layout, map, input, matcher::Matcher::single());
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_MatchPress)->Unit(benchmark::kMicrosecond);

}  // namespace
