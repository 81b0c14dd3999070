#pragma once
// The themes compiled into the program. The first, "tovrin.palevo", is the system's default.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "tovrin_theme/theme.hpp"

namespace tovrin_theme::builtins {

// A theme text and the file stem that names it in messages.
struct ThemeText {
  std::string_view stem;
  std::string_view text;
};

inline constexpr std::size_t BUILTIN_COUNT = 12;
extern const std::array<ThemeText, BUILTIN_COUNT> TEXTS;

// Reads every text in order; a text that fails to read stops the program, naming its stem.
std::vector<theme::ThemeDef> read_all(std::span<const ThemeText> texts);

// The shared list, read on first access from any thread and kept for the rest of the run.
class BuiltinThemes {
 public:
  const std::vector<theme::ThemeDef>& get() const;
  const std::vector<theme::ThemeDef>& operator*() const { return get(); }
  const std::vector<theme::ThemeDef>* operator->() const { return &get(); }
  const theme::ThemeDef& operator[](std::size_t i) const { return get()[i]; }
  std::size_t size() const { return get().size(); }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }
};

inline constexpr BuiltinThemes BUILTINS{};

}  // namespace tovrin_theme::builtins
