#pragma once
// Pictures on the desktop's clipboard, which SDL carries only as text: a PNG image ("image/png")
// put on and read from the X clipboard selection through xclip, which serves the selection from a
// process of its own after the copy. Without xclip or an X display, pictures are neither copied
// nor pasted and text is unaffected.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gui/texture.hpp>

namespace gui_sdl::image_clipboard {

inline constexpr const char* MIME = "image/png";
// The largest picture read from the clipboard, encoded and decoded.
inline constexpr std::uint64_t MAX_BYTES = 134'217'728;
inline constexpr std::uint64_t MAX_PIXELS = 64'000'000;

// Puts the image on the clipboard as a PNG; the error says why it could not.
std::expected<void, std::string> copy(const gui::ColorImage& image);
// The clipboard's picture, when it offers one as a PNG.
std::optional<std::shared_ptr<const gui::ColorImage>> paste();

}  // namespace gui_sdl::image_clipboard
