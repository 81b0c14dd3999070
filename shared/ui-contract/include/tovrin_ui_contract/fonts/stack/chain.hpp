#pragma once
// Script rules of the font chains.

#include <span>
#include <string_view>

namespace tovrin_ui_contract::fonts::stack::chain {

// Whether a face listing these covered-script entries covers the script: an equal entry, or a
// region entry that holds it ("Jpan" holds "Hani", "Hira" and "Kana"; "Kore" "Hang" and "Hani";
// "Hans" and "Hant-HK" "Hani"; "Hant" "Hani" and "Bopo").
bool covers(std::span<const std::string_view> entries, std::string_view script);

// "Hani", "Hira", "Kana", "Hang" or "Bopo".
bool is_cjk(std::string_view script);

}  // namespace tovrin_ui_contract::fonts::stack::chain
