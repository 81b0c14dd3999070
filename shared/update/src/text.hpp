#pragma once
// Small text helpers the library's modules share.

#include <string>
#include <string_view>
#include <vector>

#include <tovrin_i18n/utf8.hpp>

namespace tovrin_update::text {

std::vector<std::string_view> split(std::string_view s, char sep);
// Trims Unicode white space from both ends (the text is taken as UTF-8).
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);
// Lines split at "\n", a "\r" before it belonging to the break; a last line without "\n" counts.
std::vector<std::string_view> lines(std::string_view s);

}  // namespace tovrin_update::text
