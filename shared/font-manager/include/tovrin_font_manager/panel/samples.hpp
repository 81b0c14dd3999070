#pragma once
// Built-in sample texts: one short sentence per language and the two Chinese forms, looked up by
// language code, script code or language tag. Every text returned is static.

#include <cstddef>
#include <optional>
#include <string_view>

#include <absl/container/inlined_vector.h>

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

// What a specimen shows in place of a sample its face cannot draw whole: the first of `others` the
// face draws, then the built-in sample of the face's main script, then a line of the face's own
// characters. Off, the sample is shown as it is.
struct Fallback {
  bool on = false;
  // Borrowed for the frame: the built-in texts or the index's. Held in place, so that a frame
  // makes none on the heap: candidates past ROOM are not tried.
  static constexpr std::size_t ROOM = 6;
  absl::InlinedVector<std::string_view, ROOM> others{};
  // Whether the built-in sample of the face's main script is tried before its own characters; a
  // short sample ("Aa") goes straight to them.
  bool script_sample = true;
  // How many of the face's own characters the last line shows.
  std::size_t own = 24;
};

}  // namespace tovrin_font_manager::panel::samples
