#pragma once
// The details page of each suite app, the built-in app icons, and the small JPEG header reader that
// screenshots pass before they are accepted.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace palevo_launcher_core::details {

struct Feature {
  std::string_view title;
  std::string_view text;
};

struct Shot {
  std::string_view key;  // names a picture of this app for the screenshot loader
  std::string_view caption;
};

// Texts and lists are views of data that lives as long as the process.
struct AppDetails {
  std::string_view id;
  std::string_view headline;
  std::string_view about;  // paragraphs separated by a blank line
  std::span<const Feature> features;
  std::span<const Shot> shots;
  std::string_view platforms;
};

// The built-in details of an id (exact bytes), or none.
const AppDetails* builtin_details(std::string_view id);
// The built-in details, in the order of the app table.
std::span<const AppDetails> builtin_details_all();

// The built-in PNG icon of an id (exact bytes), or none.
std::optional<std::span<const std::uint8_t>> builtin_icon(std::string_view id);

// (width, height) from the frame header of a baseline, extended or progressive JPEG; none for
// anything it does not understand. Never decodes image data.
std::optional<std::pair<std::uint16_t, std::uint16_t>> jpeg_dimensions(std::span<const std::uint8_t> bytes);

}  // namespace palevo_launcher_core::details
