#pragma once
// Folding the start of a text into a buffer the caller keeps: a prefix test over many texts (a
// list's type-ahead) folds only as much of each text as it compares, and allocates nothing per text.

#include <cstddef>
#include <string>
#include <string_view>

#include "tovrin_i18n/fold.hpp"

namespace tovrin_i18n::fold {

// The folded text of `source` into `out` (cleared first, its storage kept), as `Folder::fold` gives
// it, ending after the cluster that brings it to `limit` bytes.
void fold_prefix(const Folder& folder, std::string_view source, std::size_t limit, std::string& out);

}  // namespace tovrin_i18n::fold
