#pragma once
// The fixed parts of unpacking a release archive into a staging tree: the order in which set-aside
// directory entries are made, and the failure messages.

#include <string>
#include <string_view>

namespace tovrin_update::install::tree {

inline constexpr std::string_view ESCAPES_STAGING = "destination escapes staging tree";

// True when directory `a` is unpacked before `b`: descending raw path bytes, so that every
// directory comes after the entries below it.
bool directory_before(std::string_view a, std::string_view b);

std::string invalid_entry(std::string_view error);
std::string entry_failed(std::string_view error);
std::string directory_failed(std::string_view error);

}  // namespace tovrin_update::install::tree
