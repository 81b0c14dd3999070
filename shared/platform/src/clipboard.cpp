#include "tovrin_platform/clipboard.hpp"

#include <SDL.h>

#include <span>
#include <string>

#include <tovrin_hash/siphash13.hpp>

namespace tovrin_platform::clipboard {

std::uint64_t data_hash(const std::vector<std::uint8_t>& data) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(data.size());
  h.write(std::as_bytes(std::span(data)));
  return h.finish();
}

namespace {

bool is_text(std::string_view mime) {
  return mime == "text/plain" || mime == "text/plain;charset=utf-8" || mime == "text/plain;charset=UTF-8" ||
         mime == "UTF8_STRING";
}

}  // namespace

std::expected<std::size_t, ClipboardError> SdlClipboard::write(const std::vector<types::Flavor>& flavors) {
  for (std::size_t i = 0; i < flavors.size(); ++i) {
    if (!is_text(flavors[i].mime)) continue;
    const std::string text(flavors[i].data.begin(), flavors[i].data.end());
    if (text.find('\0') != std::string::npos) return std::unexpected(ClipboardError{"the text holds a NUL character"});
    if (SDL_SetClipboardText(text.c_str()) != 0) return std::unexpected(ClipboardError{SDL_GetError()});
    return i;
  }
  return std::unexpected(ClipboardError{"no flavor the clipboard takes"});
}

std::expected<std::optional<types::Flavor>, ClipboardError> SdlClipboard::read(std::string_view mime) {
  if (!is_text(mime) || SDL_HasClipboardText() == SDL_FALSE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::unexpected(ClipboardError{SDL_GetError()});
  auto flavor = types::Flavor::text(text);
  SDL_free(text);
  return flavor;
}

bool SdlClipboard::has(std::string_view mime) { return is_text(mime) && SDL_HasClipboardText() == SDL_TRUE; }

std::vector<std::string> SdlClipboard::formats() {
  if (SDL_HasClipboardText() == SDL_TRUE) return {"text/plain"};
  return {};
}

namespace facade {

std::expected<bool, ClipboardError> Clipboard::write(const std::vector<types::Flavor>& flavors) {
  if (!writing_) return true;
  auto position = backend_->write(flavors);
  if (!position) return std::unexpected(position.error());
  if (*position < flavors.size()) {
    last_ = LastWrite{flavors[*position].mime, data_hash(flavors[*position].data)};
  } else {
    last_.reset();
  }
  return false;
}

}  // namespace facade

}  // namespace tovrin_platform::clipboard
