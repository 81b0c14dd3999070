#include "gui/png.hpp"

#include "gui/shape.hpp"

#include <fstream>
#include <iterator>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <fmt/format.h>

namespace gui::png {

namespace {

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encode(const ColorImage& image) {
  const auto w = image.size[0];
  const auto h = image.size[1];
  std::vector<std::uint8_t> straight;
  straight.reserve(w * h * 4);
  for (auto c : image.pixels) {
    if (c.a == 0) {
      straight.insert(straight.end(), {0, 0, 0, 0});
      continue;
    }
    auto un = [&](std::uint8_t v) {
      return static_cast<std::uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
    };
    straight.insert(straight.end(), {un(c.r), un(c.g), un(c.b), c.a});
  }
  std::vector<std::uint8_t> out;
  if (w == 0 || h == 0 || straight.size() != w * h * 4) return out;
  stbi_write_png_to_func(append_bytes, &out, static_cast<int>(w), static_cast<int>(h), 4, straight.data(),
                         static_cast<int>(w * 4));
  return out;
}

std::expected<ColorImage, std::string> decode(std::span<const std::uint8_t> bytes) {
  int w = 0;
  int h = 0;
  int channels = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (data == nullptr) return std::unexpected(fmt::format("not a readable PNG image: {}", stbi_failure_reason()));
  ColorImage img;
  img.size = {static_cast<std::size_t>(w), static_cast<std::size_t>(h)};
  img.pixels.reserve(img.size[0] * img.size[1]);
  for (std::size_t i = 0; i < img.size[0] * img.size[1]; ++i) {
    const stbi_uc* p = data + i * 4;
    img.pixels.push_back(from_straight(p[0], p[1], p[2], p[3]));
  }
  stbi_image_free(data);
  return img;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, const ColorImage& image) {
  auto bytes = encode(image);
  if (bytes.empty()) return std::unexpected(fmt::format("{}: an empty image cannot be written", path.string()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected(fmt::format("{}: cannot be written", path.string()));
  return {};
}

std::expected<ColorImage, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("{}: cannot be opened", path.string()));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = decode(bytes);
  if (!img) return std::unexpected(fmt::format("{}: {}", path.string(), img.error()));
  return img;
}

}  // namespace gui::png
