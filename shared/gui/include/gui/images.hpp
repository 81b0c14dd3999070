#pragma once
// Images named by URI. The application hands over encoded bytes under a "bytes://" name; the
// first use decodes them (PNG, JPEG, or SVG through the SVG guard and renderer) into a texture that
// every later use shares. A picture whose pixel count passes the context's cap is refused before
// it is decoded, so a remote picture cannot exhaust memory; so is a JPEG of more than
// `MAX_JPEG_SCANS` scans, one of several scans whose scans go over more blocks than
// `MAX_JPEG_PASSES` passes over a grey picture at the cap (a `JPEG_ARITHMETIC_COST`th of them when
// they are arithmetic-coded), or one of several scans whose coefficients
// (2 bytes each, of every component's blocks, which the decoder keeps for the whole picture) pass
// the cap's bytes (4 a pixel), and the decoder's own memory is held to those bytes. A JPEG's warning
// (damaged data) ends its decode. Errors read "{name}: {what is wrong}".

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/texture.hpp"
#include "gui/ui.hpp"

namespace gui {

namespace images {

inline constexpr std::uint64_t DEFAULT_MAX_PIXELS = 4096ULL * 4096ULL;
// A progressive JPEG of the usual encoders has about ten scans; each scan is another pass over the
// picture's coefficients, so a few hundred of them on a large picture hold a decode for minutes.
inline constexpr std::uint64_t MAX_JPEG_SCANS = 300;
// The work of those passes is their product with the blocks each goes over: a few hundred narrow
// scans over a picture within the cap hold a decode for seconds. libjpeg's own progression of a
// colour photo at the cap goes over 8 times its grey blocks, of a grey one at the coefficients' cap 12.
inline constexpr std::uint64_t MAX_JPEG_PASSES = 32;
// An arithmetic-coded block costs the decoder up to this many times a Huffman-coded one (32 scans
// over a 4096 × 4096 picture took it 2.4 s, Huffman-coded at their costliest 0.9 s): the scans of
// an arithmetic-coded picture may go over this much fewer blocks.
inline constexpr std::uint64_t JPEG_ARITHMETIC_COST = 3;
inline constexpr std::string_view BYTES_SCHEME = "bytes://";
// Decodes off the frame kept waiting: past this many the oldest asked waits no more, and is handed
// over anew when it is asked again. A drawer asks for a few at a time; a flood holds no more.
inline constexpr std::size_t MAX_WAITING_DECODES = 16;

enum class Format : std::uint8_t { Png, Jpeg, Svg, Unknown };
// By the bytes' signature; an SVG by an XML or svg start (or the name's ".svg").
Format sniff(std::span<const std::uint8_t> bytes, std::string_view uri);

// Decodes at most `max_pixels` pixels. An SVG is drawn at `svg_size` pixels (its own size when 0).
std::expected<ColorImage, std::string> decode(std::span<const std::uint8_t> bytes, std::string_view uri,
                                              std::array<std::uint32_t, 2> svg_size, std::uint64_t max_pixels);

// Registers bytes under a "bytes://" name; registering other bytes under the name forgets the
// decoded image.
void include_bytes(const Context& ctx, std::string uri, std::shared_ptr<const std::vector<std::uint8_t>> bytes);
void forget(const Context& ctx, std::string_view uri);
void set_max_pixels(const Context& ctx, std::uint64_t max_pixels);

struct Loaded {
  TextureHandle texture;
  Vec2 size;  // pixels
};
// The texture of a named image, decoded on first use (an SVG at `size_hint` points times the
// pixels per point). Errors are kept too, so a broken picture is not decoded again every pass.
std::expected<std::shared_ptr<const Loaded>, std::string> load(const Context& ctx, std::string_view uri,
                                                               Vec2 size_hint = {});
// The JPEG decoder's scale divisor (1, 2, 4 or 8; each side becomes ceil(side / divisor)) that
// gives the smallest picture still at least `target` pixels on both sides.
std::uint32_t jpeg_divisor(std::array<std::uint32_t, 2> source, std::array<std::uint32_t, 2> target);
// The texture of a named image at the least size that still covers `target` pixels: a JPEG is
// decoded through the decoder's own scaling, so a large picture shown small never exists in full;
// anything else decodes at its own size, as `load` does. Each size is decoded once; the pixel cap
// applies to the decoded size.
std::expected<std::shared_ptr<const Loaded>, std::string> load_covering(const Context& ctx, std::string_view uri,
                                                                        std::array<std::uint32_t, 2> target);
// As `load_covering`, but nothing is decoded on the caller's thread, for pictures from elsewhere: any
// size of them may hold a decode for longer than a frame (a JPEG's work follows its scans and its
// coefficients, not its pixels). The first call hands the decode to the "pictures" queue of the
// context's executor (gui/work.hpp, newest first, `MAX_WAITING_DECODES` of them waiting), which
// wakes the window when it is done; none while it decodes; a decode that throws ends in a refusal
// too. The caller reads only the JPEG's header, once a name, for its size. The texture is made on
// the caller's thread, by the first call after the decode.
std::optional<std::expected<std::shared_ptr<const Loaded>, std::string>> load_covering_off_frame(
    const Context& ctx, std::string_view uri, std::array<std::uint32_t, 2> target);
// How many times bytes were decoded, for checking the cache.
std::uint64_t decode_count(const Context& ctx);

}  // namespace images

// Paints a named image into a rectangle with a tint; a missing or broken image paints a cross.
void paint_image(const Ui& ui, std::string_view uri, Rect rect, Color32 tint);

// A texture the application made itself, with the size it is shown at by default (points).
struct SizedTexture {
  TextureId id{};
  Vec2 size{};
  friend bool operator==(const SizedTexture&, const SizedTexture&) = default;
};

// An image widget: a named image, or a texture of the application's own.
struct Image {
  std::string uri{};
  std::optional<SizedTexture> texture{};
  std::optional<Vec2> size{};
  std::optional<float> max_width{};
  Color32 tint = WHITE;
  Sense sense = Sense::hover();

  explicit Image(std::string u) : uri(std::move(u)) {}
  static Image from_texture(SizedTexture t) {
    Image image{std::string{}};
    image.texture = t;
    return image;
  }
  Image& fit_to_exact_size(Vec2 s) { size = s; return *this; }
  Image& with_max_width(float w) { max_width = w; return *this; }
  Image& with_tint(Color32 c) { tint = c; return *this; }
  Image& with_sense(Sense s) { sense = s; return *this; }
  Response ui(Ui& ui) &&;
};

}  // namespace gui
