#pragma once

#include <string_view>

namespace palevo_launcher_core::hosted_catalog::generated {

// The PEM text of the public key that the maker's signed documents are checked against.
extern const std::string_view PINNED_KEY_TEXT;

}  // namespace palevo_launcher_core::hosted_catalog::generated
