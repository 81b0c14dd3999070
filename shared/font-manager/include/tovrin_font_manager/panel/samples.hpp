#pragma once
// The built-in sample texts by language and script, and what a specimen falls back to.

#include <cstddef>
#include <optional>
#include <string_view>

#include <absl/container/inlined_vector.h>
#include <tovrin_font_store/samples.hpp>

namespace tovrin_font_manager::panel::samples {

// The font store's, where the built-in index takes its samples from too.
using tovrin_font_store::samples::for_language;
using tovrin_font_store::samples::for_script;
using tovrin_font_store::samples::language;
using tovrin_font_store::samples::PANGRAM;
using tovrin_font_store::samples::SIMPLIFIED_CHINESE;
using tovrin_font_store::samples::TRADITIONAL_CHINESE;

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
