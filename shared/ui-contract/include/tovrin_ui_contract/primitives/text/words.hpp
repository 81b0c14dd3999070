#pragma once
// Words of a text: the stretches between Unicode white space (the White_Space property), which the
// least width of wrapping text is measured over.

#include <string_view>

#include <absl/functional/function_ref.h>

namespace tovrin_ui_contract::primitives::text::words {

// Calls `word` with every non-empty stretch of `text` between white space, in order. Ill-formed
// bytes count as part of a word.
void each_word(std::string_view text, absl::FunctionRef<void(std::string_view)> word);

}  // namespace tovrin_ui_contract::primitives::text::words
