#pragma once
// Built-in sample texts: one short sentence per language and the two Chinese forms, looked up by
// language code, script code or language tag. Every text returned is static.

#include <optional>
#include <string_view>

namespace tovrin_font_manager::panel::samples {

inline constexpr std::string_view SIMPLIFIED_CHINESE = "天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。";
inline constexpr std::string_view TRADITIONAL_CHINESE = "天地玄黃，宇宙洪荒。日月盈昃，辰宿列張。";
// The English sentence; callers fall back to it.
inline constexpr std::string_view PANGRAM = "The quick brown fox jumps over the lazy dog";

// A two-letter language code, matched exactly.
std::optional<std::string_view> language(std::string_view code);
// A four-letter script code, matched exactly ("Latn", not "latn").
std::optional<std::string_view> for_script(std::string_view code);
// A tag whose parts are joined by "_" (zh_Hant_TW, sr_Cyrl); "-" is not a separator.
std::optional<std::string_view> for_language(std::string_view tag);

}  // namespace tovrin_font_manager::panel::samples
