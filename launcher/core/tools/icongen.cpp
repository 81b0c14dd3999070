// Draws the built-in app icons and writes them as PNG byte arrays into a C++ source file.
// Usage: palevo_icongen <output.cpp>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"

namespace {

using palevo_launcher_core::catalog::Rgb;
using palevo_launcher_core::catalog::TovrinApp;

struct Pixel {
  double r, g, b, a;
};

Pixel mix(Pixel under, Pixel over) {
  const double a = over.a + under.a * (1 - over.a);
  if (a <= 0) return {0, 0, 0, 0};
  const auto channel = [&](double u, double o) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
  return {channel(under.r, over.r), channel(under.g, over.g), channel(under.b, over.b), a};
}

Pixel of(Rgb c, double a = 1) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0, a}; }

bool in_rounded_square(double x, double y, double size, double radius) {
  const double cx = std::clamp(x, radius, size - radius);
  const double cy = std::clamp(y, radius, size - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// The shape drawn on the tile; which one depends on the app's place in the table.
bool in_glyph(double x, double y, double size, std::size_t index) {
  const double c = size / 2;
  const double dx = x - c;
  const double dy = y - c;
  const double d = std::sqrt(dx * dx + dy * dy);
  const bool ring = d >= size * 0.22 && d <= size * 0.30;
  switch (index % 4) {
    case 0: return ring || d <= size * 0.09;
    case 1: return ring || (std::abs(dx) <= size * 0.08 && std::abs(dy) <= size * 0.08);
    case 2: return ring || (std::abs(dy) <= size * 0.04 && std::abs(dx) <= size * 0.16);
    default: return ring || (std::abs(dx - dy) <= size * 0.05 && d <= size * 0.2);
  }
}

std::vector<unsigned char> draw(const TovrinApp& app, std::size_t index, int size) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
  constexpr int SAMPLES = 4;
  const double radius = size * 0.22;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Pixel sum{0, 0, 0, 0};
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          const double px = x + (sx + 0.5) / SAMPLES;
          const double py = y + (sy + 0.5) / SAMPLES;
          Pixel p{0, 0, 0, 0};
          if (in_rounded_square(px, py, size, radius)) {
            const double t = py / size;
            const Pixel top = of(app.color);
            const Pixel bottom = of(app.ink_light);
            p = {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
            if (in_glyph(px, py, size, index)) p = mix(p, Pixel{1, 1, 1, 0.92});
          }
          // Premultiplied sums keep the antialiased edge free of dark fringes.
          sum.r += p.r * p.a;
          sum.g += p.g * p.a;
          sum.b += p.b * p.a;
          sum.a += p.a;
        }
      }
      unsigned char* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      const double a = sum.a / (SAMPLES * SAMPLES);
      const auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      out[0] = a > 0 ? byte(sum.r / sum.a) : 0;
      out[1] = a > 0 ? byte(sum.g / sum.a) : 0;
      out[2] = a > 0 ? byte(sum.b / sum.a) : 0;
      out[3] = byte(a);
    }
  }
  return rgba;
}

// The encoder's state: everything its calls and its error handler touch, kept in memory so that
// the jump back from the handler finds each value as it was last stored.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::vector<unsigned char>* rgba = nullptr;
  int size = 0;
  std::vector<unsigned char>* out = nullptr;
  bool full = false;  // the output could not grow
};

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  // No exception may leave through the library's frames: a failure is its own error, after the catch.
  try {
    w->out->insert(w->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    w->full = true;
  }
  if (w->full) png_error(png, "out of memory");
}

// The library's calls in a frame of their own, which holds nothing but `w` (which they do not
// change): a jump from its error handler leaves no local undefined and skips no destructor.
bool write_png(PngWrite& w) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, append, nullptr);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(w.size), static_cast<png_uint_32>(w.size), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w.png, 9);
  png_write_info(w.png, w.info);
  for (int y = 0; y < w.size; ++y) {
    png_write_row(w.png, const_cast<png_bytep>(&(*w.rgba)[static_cast<std::size_t>(y) * w.size * 4]));
  }
  png_write_end(w.png, nullptr);
  return true;
}

bool encode(const std::vector<unsigned char>& rgba, int size, std::vector<unsigned char>& out) {
  PngWrite w;
  w.rgba = &rgba;
  w.size = size;
  w.out = &out;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
  const bool written = w.info != nullptr && write_png(w);
  png_destroy_write_struct(&w.png, &w.info);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
    return 2;
  }
  std::string source =
      "// Generated by palevo_icongen when the library is built.\n#include \"app_icons.hpp\"\n\n"
      "namespace palevo_launcher_core::details::generated {\nnamespace {\n";
  std::string table = "const std::array<Icon, 20> APP_ICONS = {{\n";
  const auto apps = palevo_launcher_core::catalog::builtin_apps();
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const TovrinApp& app = apps[i];
    const int size = app.id == "vinelo" ? 256 : 128;
    std::vector<unsigned char> png;
    if (!encode(draw(app, i, size), size, png)) {
      std::fprintf(stderr, "could not encode the icon of %s\n", std::string(app.id).c_str());
      return 1;
    }
    const std::string name = "ICON_" + std::to_string(i);
    source += "constexpr std::uint8_t " + name + "[] = {";
    for (std::size_t b = 0; b < png.size(); ++b) {
      if (b % 24 == 0) source += "\n";
      source += std::to_string(png[b]) + ",";
    }
    source += "\n};\n";
    table += "    {\"" + std::string(app.id) + "\", " + name + "},\n";
  }
  source += "}  // namespace\n\n" + table + "}};\n\n}  // namespace palevo_launcher_core::details::generated\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << source;
  return out.good() ? 0 : 1;
}
