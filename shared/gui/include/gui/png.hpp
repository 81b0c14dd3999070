#pragma once
// PNG files of colour images. Pixels are premultiplied in memory and straight in the file.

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

std::expected<void, std::string> write_file(const std::filesystem::path& path, const ColorImage& image);
std::expected<ColorImage, std::string> read_file(const std::filesystem::path& path);

}  // namespace gui::png
