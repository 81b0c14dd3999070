/*
 * Encodes and decodes PNG images with the stb libraries, whose code is compiled in here. A
 * ColorImage holds colours multiplied by alpha while PNG holds them straight, so encode divides by
 * alpha and premultiplied multiplies again. decode_straight checks the header and the size before
 * the decoder runs, and decode and read_file build on it. Decoding errors are returned as words to
 * show; encode answers an unusable image with an empty vector, which write_file turns into an
 * error.
 */
#include "gui/png.hpp"

#include "gui/shape.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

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

// PNG stores numbers with the highest byte first: 00 00 01 02 reads as 258. The caller must make
// sure that four bytes follow at this position.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The decoder's reason as words to show: it may carry the file's own bytes (the type of a chunk it
// does not know), escaped here, and an empty one says nothing.
std::string reason_words(const char* reason) {
  if (reason == nullptr || *reason == '\0') return "damaged data";
  std::string out;
  for (const char* p = reason; *p != '\0'; ++p) {
    // A plain char may be negative for bytes from 0x80 up, which would spoil both the range test
    // and the hex digits. A line feed comes out as \x0a.
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else out += fmt::format("\\x{:02x}", c);
  }
  return out;
}

// Callback for the stb writer; context must be the byte vector that encode passes in.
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
    // With alpha 0 there is no colour to recover, and the division below would be by zero.
    if (c.a == 0) {
      straight.insert(straight.end(), {0, 0, 0, 0});
      continue;
    }
    // Half the alpha is added to round to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // A channel above its alpha would exceed 255, so it is capped before the cast could wrap it.
    auto un = [&](std::uint8_t v) {
      return static_cast<std::uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
    };
    straight.insert(straight.end(), {un(c.r), un(c.g), un(c.b), c.a});
  }
  std::vector<std::uint8_t> out;
  // The writer trusts the given size, so a pixel count that does not match it must stop here or it
  // would read past the buffer.
  if (w == 0 || h == 0 || straight.size() != w * h * 4) return out;
  stbi_write_png_to_func(append_bytes, &out, static_cast<int>(w), static_cast<int>(h), 4, straight.data(),
                         static_cast<int>(w * 4));
  return out;
}

std::expected<StraightImage, std::string> decode_straight(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  // A PNG starts with 8 signature bytes, then the first chunk's length (4) and type (4), which
  // must be IHDR, then width and height (4 each), making 24 bytes.
  if (bytes.size() < 24 || !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
    return std::unexpected(std::string("not a readable PNG image: no header"));
  }
  const std::uint64_t w = be32(bytes, 16);
  const std::uint64_t h = be32(bytes, 20);
  if (w == 0 || h == 0) return std::unexpected(std::string("the image has no pixels"));
  // Both sides are below 2^32, so the 64-bit product cannot overflow. Checking here refuses a huge
  // picture before memory is taken for its pixels.
  if (w * h > max_pixels) {
    return std::unexpected(fmt::format("the image is {} × {} pixels, more than the {} pixels allowed", w, h, max_pixels));
  }
  // The decoder takes the length as an int.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(std::string("not a readable PNG image: too many bytes"));
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  // The decoder keeps its last reason for each thread and fails without a new one on some damage
  // (a chunk's length that overflows): it must not give an earlier picture's.
  stbi__g_failure_reason = nullptr;
  // The last argument asks for four channels whatever the file holds, which the copy below relies
  // on.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (data == nullptr) {
    return std::unexpected("not a readable PNG image: " + reason_words(stbi_failure_reason()));
  }
  StraightImage img;
  img.size = {static_cast<std::size_t>(width), static_cast<std::size_t>(height)};
  img.rgba.assign(data, data + img.size[0] * img.size[1] * 4);
  stbi_image_free(data);
  return img;
}

// Sets no limit on the pixels; a caller that needs one goes through decode_straight.
std::expected<ColorImage, std::string> decode(std::span<const std::uint8_t> bytes) {
  return premultiplied(decode_straight(bytes, std::numeric_limits<std::uint64_t>::max()));
}

// Takes the whole result of decode_straight, so an error passes through unchanged.
std::expected<ColorImage, std::string> premultiplied(std::expected<StraightImage, std::string> straight) {
  if (!straight) return std::unexpected(std::move(straight.error()));
  ColorImage img;
  img.size = straight->size;
  img.pixels.reserve(img.size[0] * img.size[1]);
  const std::uint8_t* p = straight->rgba.data();
  for (std::size_t i = 0; i < img.size[0] * img.size[1]; ++i, p += 4) img.pixels.push_back(from_straight(p[0], p[1], p[2], p[3]));
  return img;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, const ColorImage& image) {
  // Encoding comes before the file is opened, so an empty image does not truncate an existing
  // file.
  auto bytes = encode(image);
  if (bytes.empty()) return std::unexpected(fmt::format("{}: an empty image cannot be written", path.string()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the test below. A
  // failed open shows there too, since the stream stays in its failed state.
  out.close();
  if (!out) return std::unexpected(fmt::format("{}: cannot be written", path.string()));
  return {};
}

std::expected<ColorImage, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("{}: cannot be opened", path.string()));
  // The parentheses around the first iterator keep this from being read as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = decode(bytes);
  if (!img) return std::unexpected(fmt::format("{}: {}", path.string(), img.error()));
  return img;
}

}  // namespace gui::png
