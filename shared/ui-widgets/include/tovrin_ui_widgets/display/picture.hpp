#pragma once
// A picture: an image its owner builds on demand, an SVG document given as text, or a drawing done
// by a closure; sized from a theme size, its own pixel size or the offered width, fitted centred
// into its rectangle keeping its aspect ratio, and kept in the frame's picture store.
//
// An `Svg` picture is keyed by where its text lies and how long it is, not by its content: an owner
// that changes the text in place (same address and length) bumps `revision`.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <absl/functional/function_ref.h>

#include <gui/texture.hpp>

#include "tovrin_ui_contract/pictures.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::display::picture {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;

// An image the owner builds on demand, stored under the component's id and `key`.
struct Built {
  std::uint64_t key = 0;
  absl::FunctionRef<gui::ColorImage()> make;
};
// A drawing the owner does every frame in the content rectangle.
struct Drawn {
  std::move_only_function<void(const Draw&, gui::Rect)> draw;
};
// What a fetched picture asks its source for: kind 0 wants a picture whose longer side is `side`
// pixels.
struct PictureRequest {
  std::uint32_t kind = 0;
  std::uint32_t side = 0;
  float pixels_per_point = 1.0F;
};

// A picture to show at once.
struct Ready {
  gui::ColorImage image;
};
// A job run once on a loader lane with the loader's cancel token.
struct Job {
  PictureLoadJob job;
};
// There is no picture to show.
struct Nothing {};
using Prepared = std::variant<Ready, Job, Nothing>;

// What a fetched picture's owner implements.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The version of the picture `id` names for the request; another version makes the stored one stale.
  virtual std::uint64_t key(std::uint64_t id, const PictureRequest& request) const = 0;
  virtual Prepared prepare(std::uint64_t id, const PictureRequest& request) = 0;
};

using FetchLoader = PictureLoader;

// A picture the loader fetches or decodes in the background; loader and source are referenced for
// the frame.
struct Fetched {
  std::uint64_t id = 0;
  const FetchLoader* loader = nullptr;
  PictureSource* source = nullptr;
};

// An SVG document as UTF-8 text (not compressed), referenced for the frame.
struct Svg {
  std::string_view text;
};
using Source = std::variant<Built, Drawn, Fetched, Svg>;

enum class ThumbSize : std::uint8_t { None = 0, Small = 1, Medium = 2, Large = 3 };
enum class SizeKind : std::uint8_t { IconSized = 0, Thumb = 1, Sample = 2, Natural = 3, Fill = 4 };

struct PictureSize {
  SizeKind kind = SizeKind::IconSized;
  ThumbSize thumb = ThumbSize::None;  // counts for `Thumb` and `Sample` only
};

struct PictureStyleKey {
  PictureSize size{};
  friend bool operator==(const PictureStyleKey& a, const PictureStyleKey& b) {
    if (a.size.kind != b.size.kind) return false;
    const bool thumbs = a.size.kind == SizeKind::Thumb || a.size.kind == SizeKind::Sample;
    return !thumbs || a.size.thumb == b.size.thumb;
  }
};

class PictureStyle final : public StyleOf<PictureStyle> {
 public:
  float size = 0.0F;
};

// The text rasterised into exactly width x height pixels, fitted and centred; none when a side is
// outside 1 to 4096, the text does not parse (compressed text included) or does not draw.
std::optional<gui::ColorImage> rasterise_svg(std::string_view text, std::uint32_t width, std::uint32_t height);

// The store key of an SVG text at a pixel size: its address and length, not its content.
std::uint64_t svg_key(std::string_view text, std::uint32_t width, std::uint32_t height);

// A fetched picture's request hash: its version key and requested side.
std::uint64_t request_hash(std::uint64_t version, std::uint32_t side);

struct Picture : Component<Picture> {
  static constexpr TypeFacts FACTS{
      .type_name = "tovrin_ui_widgets::display::picture::Picture<'_>",
      .role = Role::Image,
      .extra_roles = {role::NO_NODE, gui::access::Role::Unknown, gui::access::Role::Unknown},
      .extra_role_count = 1};
  using Style = PictureStyle;
  using StyleKey = PictureStyleKey;
  static Styled<PictureStyle> style(const PictureStyleKey& key, const StyleCx& cx);
  PictureStyleKey style_key() const { return {size_}; }

  explicit Picture(Source source) : source_(std::move(source)) {}
  static Picture svg(std::string_view text) { return Picture(Svg{text}); }
  static Picture built(std::uint64_t key, absl::FunctionRef<gui::ColorImage()> make) {
    return Picture(Built{key, make});
  }
  static Picture fetched(std::uint64_t id, const FetchLoader& loader, PictureSource& source) {
    return Picture(Fetched{id, &loader, &source});
  }

  // A width over a height that is not a positive finite number counts as absent.
  [[nodiscard]] Picture aspect(float a) && {
    aspect_ = std::isfinite(a) && a > 0.0F ? std::optional(a) : std::nullopt;
    return std::move(*this);
  }
  [[nodiscard]] Picture revision(std::uint64_t r) && { revision_ = r; return std::move(*this); }
  [[nodiscard]] Picture size(PictureSize s) && { size_ = s; return std::move(*this); }
  // A transparency checkerboard behind a fetched picture.
  [[nodiscard]] Picture checker(bool on) && { checker_ = on; return std::move(*this); }

  // The width in points the picture takes at a height.
  float width(float height) const;

  gui::Vec2 measure(MeasureCx<Picture>& m) const;
  void paint(PaintUi& p, Cx<Picture>& cx);
  tovrin_behavior::sense::Sense sense(const Cx<Picture>& cx) const;
  void access(Access& a, const Cx<Picture>& cx) const;

 private:
  Source source_;
  std::optional<float> aspect_{};
  std::uint64_t revision_ = 0;
  PictureSize size_{};
  bool checker_ = false;
};

}  // namespace tovrin_ui_widgets::display::picture

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::picture::Picture);
