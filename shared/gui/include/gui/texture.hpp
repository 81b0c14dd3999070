#pragma once
// Images and the texture changes a pass hands to the renderer. The toolkit only books textures; the
// renderer uploads them from the deltas in the pass output.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/geometry.hpp"

namespace gui {

// Premultiplied RGBA pixels, row by row.
struct ColorImage {
  std::array<std::size_t, 2> size{0, 0};  // width, height
  std::vector<Color32> pixels{};

  static ColorImage filled(std::size_t width, std::size_t height, Color32 color) {
    return {{width, height}, std::vector<Color32>(width * height, color)};
  }
  friend bool operator==(const ColorImage&, const ColorImage&) = default;
};

// One byte of coverage per texel, row by row: sampled as premultiplied white of that alpha. Glyph
// coverage needs no more, and uploads a quarter of the bytes of RGBA.
struct AlphaImage {
  std::array<std::size_t, 2> size{0, 0};  // width, height
  std::vector<std::uint8_t> texels{};
  friend bool operator==(const AlphaImage&, const AlphaImage&) = default;
};

enum class TextureFilter : std::uint8_t { Nearest, Linear };
enum class TextureWrap : std::uint8_t { ClampToEdge, Repeat, MirroredRepeat };

struct TextureOptions {
  TextureFilter magnification = TextureFilter::Linear;
  TextureFilter minification = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::ClampToEdge;
  // Sampled through mipmaps, chosen this way, when set.
  std::optional<TextureFilter> mipmap_mode{};
  friend bool operator==(const TextureOptions&, const TextureOptions&) = default;
};

struct TextureId {
  enum class Kind : std::uint8_t { Managed, User };
  Kind kind = Kind::Managed;
  std::uint64_t value = 0;
  friend constexpr bool operator==(TextureId, TextureId) = default;
};

// A whole image (no position) or a region placed at `pos` in an existing texture, in colour or, for
// coverage, in `alpha` (one of the two is set). A region may first grow its texture to `grown_to`:
// the texels already there stay, new ones are transparent, and nothing else is sent again.
struct ImageDelta {
  std::shared_ptr<const ColorImage> image{};
  TextureOptions options{};
  std::optional<std::array<std::size_t, 2>> pos{};
  std::shared_ptr<const AlphaImage> alpha{};
  std::optional<std::array<std::size_t, 2>> grown_to{};

  std::array<std::size_t, 2> size() const { return image ? image->size : alpha ? alpha->size : std::array<std::size_t, 2>{}; }
  // Whether the image holds as many texels as its size says.
  bool whole() const {
    const auto s = size();
    return image ? image->pixels.size() == s[0] * s[1] : alpha && alpha->texels.size() == s[0] * s[1];
  }
};

struct TexturesDelta {
  std::vector<std::pair<TextureId, ImageDelta>> set{};  // in the order they were made
  std::vector<TextureId> free{};                       // freed after this pass is drawn

  bool empty() const { return set.empty() && free.empty(); }
  void append(TexturesDelta&& later);
};

// Books the managed textures of a context and collects the changes for the next output. Each
// texture counts its handles; it is freed when the last one lets go.
class TextureManager {
 public:
  struct Meta {
    std::string name{};
    std::array<std::size_t, 2> size{0, 0};
    TextureOptions options{};
    std::size_t retain_count = 1;
    // The texture as it stands: its last whole image and the regions placed since, so that a new
    // renderer (a window opened again) can be given it whole.
    std::optional<ImageDelta> whole{};
    std::vector<ImageDelta> regions{};
    std::size_t region_texels = 0;
  };

  // Managed id 0 stays for the default texture, whose texel (0, 0) is opaque white.
  TextureId alloc(std::string name, std::shared_ptr<const ColorImage> image, TextureOptions options);
  // A coverage texture (see AlphaImage).
  TextureId alloc_alpha(std::string name, std::shared_ptr<const AlphaImage> image, TextureOptions options);
  // One more handle of a live texture; false for an unknown one.
  bool retain(TextureId id);
  // False for an unknown texture or a region that does not fit inside it.
  bool set(TextureId id, ImageDelta delta);
  // Lets go of one handle; the texture is freed with its last.
  void free(TextureId id);
  const Meta* meta(TextureId id) const;
  std::size_t len() const { return metas_.size(); }
  TexturesDelta take_delta() { return std::exchange(delta_, {}); }
  // The next delta sets every live texture whole, for a renderer that starts from nothing.
  void resend_all();

 private:
  std::uint64_t next_ = 1;
  std::unordered_map<std::uint64_t, Meta> metas_{};
  TexturesDelta delta_{};
};

// A context's texture manager behind its own lock, shared by the context and every handle.
class SharedTextures {
 public:
  template <class F>
  decltype(auto) write(F&& f) {
    std::unique_lock lock(mutex_);
    return std::forward<F>(f)(manager_);
  }
  template <class F>
  decltype(auto) read(F&& f) const {
    std::shared_lock lock(mutex_);
    return std::forward<F>(f)(manager_);
  }

 private:
  mutable std::shared_mutex mutex_;
  TextureManager manager_;
};

// A managed texture kept alive while any copy of its handle lives.
class TextureHandle {
 public:
  TextureHandle(std::shared_ptr<SharedTextures> manager, TextureId id) : manager_(std::move(manager)), id_(id) {}
  TextureHandle(const TextureHandle& other);
  TextureHandle& operator=(const TextureHandle& other);
  TextureHandle(TextureHandle&& other) noexcept;
  TextureHandle& operator=(TextureHandle&& other) noexcept;
  ~TextureHandle();

  TextureId id() const { return id_; }
  // Size in pixels; zero once freed.
  std::array<std::size_t, 2> size() const;
  std::string name() const;
  // The whole texture becomes the image. False for an image whose pixels do not match its size.
  bool set(ColorImage image, TextureOptions options);
  // The image replaces the region whose top-left pixel is at `pos`; false when it does not fit.
  bool set_partial(std::array<std::size_t, 2> pos, ColorImage image, TextureOptions options);

 private:
  void release();
  std::shared_ptr<SharedTextures> manager_;
  TextureId id_{};
};

}  // namespace gui
