// Draws the developer-build icons: each app's built-in colour icon with a night badge in its
// lower right corner (a white-rimmed dark disc holding an amber crescent), and the launcher's own
// tile with the same badge. Writes one PNG per app id into the given folder.
// Usage: palevo_nightly_icongen <output folder> <app id>...

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/details.hpp"

namespace {

constexpr std::string_view LAUNCHER_ID = "palevo-launcher";
constexpr int LAUNCHER_SIZE = 128;

struct Pixel {
  double r, g, b, a;
};

Pixel over(Pixel under, Pixel top) {
  const double a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  const auto channel = [&](double u, double o) { return (o * top.a + u * under.a * (1 - top.a)) / a; };
  return {channel(under.r, top.r), channel(under.g, top.g), channel(under.b, top.b), a};
}

Pixel rgb(unsigned hex, double a = 1) {
  return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a};
}

double dist(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// The badge's colour at a point of a tile of `size`, in units of the tile; transparent outside it.
Pixel badge(double x, double y, double size) {
  const double cx = size * 0.74;
  const double cy = size * 0.74;
  const double d = dist(x, y, cx, cy);
  if (d > size * 0.25) return {0, 0, 0, 0};
  if (d > size * 0.21) return rgb(0xFFFFFF);
  // The crescent: a disc with a smaller one cut from its upper right.
  const bool moon = d <= size * 0.13 && dist(x, y, cx + size * 0.065, cy - size * 0.05) > size * 0.105;
  return moon ? rgb(0xFFC23D) : rgb(0x1A1C24);
}

// The launcher's own tile: a dark rounded square with four small tiles.
Pixel launcher_tile(double x, double y, double size) {
  const double radius = size * 0.22;
  const double cx = std::clamp(x, radius, size - radius);
  const double cy = std::clamp(y, radius, size - radius);
  if (dist(x, y, cx, cy) > radius) return {0, 0, 0, 0};
  const double t = y / size;
  const Pixel top = rgb(0x3A4150);
  const Pixel bottom = rgb(0x171A21);
  Pixel p{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
  for (const double gx : {0.26, 0.52}) {
    for (const double gy : {0.26, 0.52}) {
      if (x >= size * gx && x <= size * (gx + 0.2) && y >= size * gy && y <= size * (gy + 0.2)) p = over(p, rgb(0xFFFFFF, 0.92));
    }
  }
  return p;
}

// Straight RGBA in, straight RGBA out: the base sampled at pixel centres, the shapes supersampled.
std::vector<unsigned char> draw(std::string_view id, const std::vector<unsigned char>& base, int size) {
  constexpr int SAMPLES = 4;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * size + x) * 4;
      Pixel sum{0, 0, 0, 0};
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          const double px = x + (sx + 0.5) / SAMPLES;
          const double py = y + (sy + 0.5) / SAMPLES;
          Pixel p = id == LAUNCHER_ID ? launcher_tile(px, py, size)
                                      : Pixel{base[at] / 255.0, base[at + 1] / 255.0, base[at + 2] / 255.0, base[at + 3] / 255.0};
          p = over(p, badge(px, py, size));
          // Premultiplied sums keep the antialiased edges free of dark fringes.
          sum.r += p.r * p.a;
          sum.g += p.g * p.a;
          sum.b += p.b * p.a;
          sum.a += p.a;
        }
      }
      const auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      rgba[at] = sum.a > 0 ? byte(sum.r / sum.a) : 0;
      rgba[at + 1] = sum.a > 0 ? byte(sum.g / sum.a) : 0;
      rgba[at + 2] = sum.a > 0 ? byte(sum.b / sum.a) : 0;
      rgba[at + 3] = byte(sum.a / (SAMPLES * SAMPLES));
    }
  }
  return rgba;
}

// A square RGBA picture from PNG bytes; false when it is no square PNG.
bool decode(std::span<const std::uint8_t> bytes, std::vector<unsigned char>& rgba, int& size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  if (image.width != image.height) {
    png_image_free(&image);
    return false;
  }
  rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return false;
  size = static_cast<int>(image.width);
  return true;
}

bool write(const std::string& path, const std::vector<unsigned char>& rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  if (png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr) == 0) return false;
  std::vector<unsigned char> out(length);
  if (png_image_write_to_memory(&image, out.data(), &length, 0, rgba.data(), 0, nullptr) == 0) return false;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(length));
  return file.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <app id>...\n", argv[0]);
    return 2;
  }
  for (int arg = 2; arg < argc; ++arg) {
    const std::string_view id = argv[arg];
    std::vector<unsigned char> base;
    int size = LAUNCHER_SIZE;
    if (id != LAUNCHER_ID) {
      const auto png = palevo_launcher_core::details::builtin_icon(id);
      if (!png || !decode(*png, base, size)) {
        std::fprintf(stderr, "no square built-in icon for %s\n", std::string(id).c_str());
        return 1;
      }
    }
    const std::string path = std::string(argv[1]) + "/" + std::string(id) + ".png";
    if (!write(path, draw(id, base, size), size)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
