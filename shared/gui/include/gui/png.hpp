#pragma once
// PNG files of colour images. Pixels are premultiplied in memory and straight in the file.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "gui/texture.hpp"

namespace gui::png {

std::vector<std::uint8_t> encode(const ColorImage& image);
std::expected<ColorImage, std::string> decode(std::span<const std::uint8_t> bytes);

// The file's own straight (unmultiplied) RGBA bytes, row by row, for callers that work on the
// stored values.
struct StraightImage {
  std::array<std::size_t, 2> size{0, 0};  // width, height
  std::vector<std::uint8_t> rgba{};
};
// Refuses an image whose header claims more than `max_pixels` before anything is allocated for it.
std::expected<StraightImage, std::string> decode_straight(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);
// The same pixels premultiplied; an error passes through.
std::expected<ColorImage, std::string> premultiplied(std::expected<StraightImage, std::string> straight);

std::expected<void, std::string> write_file(const std::filesystem::path& path, const ColorImage& image);
std::expected<ColorImage, std::string> read_file(const std::filesystem::path& path);

}  // namespace gui::png
