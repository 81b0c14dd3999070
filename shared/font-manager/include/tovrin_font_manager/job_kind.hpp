#pragma once
// The kinds of a font job, apart from the jobs themselves: what shows a job's state names its kind
// without compiling the store.

#include <cstddef>

namespace tovrin_font_manager::panel::jobs {

enum class Kind { Install, Remove, Preview, SystemFonts };

// The kind's place in the lists kept in the kinds' order (a job's progress and failure words).
constexpr std::size_t index_of(Kind kind) { return static_cast<std::size_t>(kind); }

}  // namespace tovrin_font_manager::panel::jobs
